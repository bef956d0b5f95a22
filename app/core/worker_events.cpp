// The per-frame handling of the job threads' messages.

#include <array>
#include <charconv>
#include <string_view>
#include <type_traits>

#include "app/core/launcher_app.hpp"
#include "app/core/overloaded.hpp"
#include "core/foundation/log.hpp"
#include "core/foundation/version.hpp"
#include "core/workflow/download_tally.hpp"

namespace zenthor {

namespace {

// A version text as (major, minor, patch): leading "v"s skipped, each piece's leading digits.
std::array<std::uint64_t, 3> version_number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::array<std::uint64_t, 3> parts{};
  for (auto& part : parts) {
    const auto dot = text.find('.');
    std::string_view piece = text.substr(0, dot);
    std::size_t digits = 0;
    while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') ++digits;
    if (std::from_chars(piece.data(), piece.data() + digits, part).ec != std::errc()) part = 0;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

void LauncherApp::poll_workers() {
  watch_game();
  drain_check();
  drain_abandoned_check();
  drain_download();
  drain_status_poller();
  drain_launcher_update();
  drain_cod4x();
  drain_backup();
}

void LauncherApp::drain_check() {
  auto* checking = state_.phase.get_if<AppPhase::Checking>();
  if (!checking) return;
  auto message = checking->results.try_recv();
  if (!message) return;
  finish_check(std::move(*message));
}

void LauncherApp::drain_abandoned_check() {
  if (!abandoned_check_) return;
  auto message = abandoned_check_->try_recv();
  if (!message) return;
  abandoned_check_.reset();
  std::visit([this](auto& result) { state_.hash_cache = std::move(result.hash_cache); }, *message);
}

void LauncherApp::finish_check(CheckMessage message) {
  std::visit([this](auto& result) { state_.hash_cache = std::move(result.hash_cache); }, message);

  if (stale_check_) {
    stale_check_ = false;
    state_.phase.value = AppPhase::NoGameFolder{};
    start_check();
    return;
  }

  if (auto* failure = std::get_if<CheckFailure>(&message)) {
    state_.phase.value = AppPhase::Failed{std::move(failure->message)};
    return;
  }

  auto& outcome = std::get<CheckOutcome>(message);
  restart_status_poller(outcome.manifest);
  update_launcher_offer(outcome.manifest);
  if (outcome.refreshed) {
    set_status(StatusColour::Success, "The server folder changed, file list refreshed (" +
                                          std::to_string(outcome.manifest.files.size()) +
                                          " files)");
  }
  state_.phase.value = AppPhase::Ready{std::move(outcome.manifest), std::move(outcome.plan),
                                       std::move(outcome.offline_note)};
}

void LauncherApp::drain_download() {
  auto* downloading = state_.phase.get_if<AppPhase::Downloading>();
  if (!downloading) return;
  DownloadProgress& progress = downloading->progress;

  std::optional<DownloadEvent::Finished> finished;
  HashCache* cache = state_.hash_cache ? &*state_.hash_cache : nullptr;
  const auto root = state_.files_root.value_or(std::filesystem::path());
  while (auto event = downloading->events.try_recv()) {
    tally_download_event(*event, root, cache, progress.failures);
    std::visit(
        Overloaded{
            [&](DownloadEvent::Started& started) {
              progress.in_flight[started.path] = {started.resume_from, started.total};
            },
            [&](DownloadEvent::Progress& update) {
              auto file = progress.in_flight.find(update.path);
              if (file != progress.in_flight.end()) file->second.done = update.bytes;
            },
            [&](DownloadEvent::FileDone& done) {
              auto file = progress.in_flight.find(done.path);
              if (file != progress.in_flight.end()) {
                progress.completed_bytes += file->second.total;
                progress.in_flight.erase(file);
              }
              ++progress.files_done;
            },
            [&](DownloadEvent::FileFailed& failed) { progress.in_flight.erase(failed.path); },
            [&](DownloadEvent::Finished& end) { finished = end; },
        },
        event->value);
  }
  progress.rate.add(clock_.now(), progress.done_bytes());
  if (!finished) return;

  finish_download(*finished, cache);
  std::string summary = download_summary(*finished, progress.failures);

  if (finished->cancelled) {
    set_status(StatusColour::Warning, std::move(summary));
    start_check();
  } else if (progress.failures.empty()) {
    set_status(StatusColour::Success, std::move(summary));
    if (progress.play_after) {
      const Manifest manifest = progress.manifest;  // the phase changes below
      play(manifest);
    }
    start_check();
  } else {
    state_.phase.value = AppPhase::Failed{std::move(summary)};
  }
}

void LauncherApp::restart_status_poller(const Manifest& manifest) {
  std::string address = server_address(manifest);
  auto& slot = state_.server_status;
  if (status_poller_ && slot.address == address) return;
  // The previous poller stops at once; its results are no longer read.
  auto [results_tx, results_rx] = make_channel<PollResult>();
  status_poller_.emplace(address, std::move(results_tx));
  status_results_ = std::move(results_rx);
  slot.address = std::move(address);
  slot.value = ServerStatusSlot::Asking{};
}

void LauncherApp::drain_status_poller() {
  if (!status_results_) return;
  std::optional<PollResult> latest;
  while (auto result = status_results_->try_recv()) latest = std::move(*result);
  if (!latest) return;
  auto& slot = state_.server_status;
  if (*latest) {
    slot.value = std::move(**latest);
  } else {
    slot.value = ServerStatusSlot::NotResponding{std::move(latest->error())};
  }
}

void LauncherApp::update_launcher_offer(const Manifest& manifest) {
  auto& update = state_.launcher_update;
  const auto& block = manifest.launcher;
  if (!block || !(version_number(block->version) > version_number(kVersion))) {
    update.value = LauncherUpdateState::None{};
    update.offer.reset();
    return;
  }
  const bool unchanged = !std::holds_alternative<LauncherUpdateState::None>(update.value) &&
                         update.offer && *update.offer == *block;
  if (unchanged) return;
  log_line("launcher v" + block->version + " offered by the manifest");
  update.offer = *block;
  update.value = LauncherUpdateState::Offered{};
}

void LauncherApp::drain_launcher_update() {
  auto* downloading = std::get_if<LauncherUpdateState::Downloading>(&state_.launcher_update.value);
  if (!downloading) return;
  std::optional<LauncherUpdateState::Ready> ready;
  std::optional<LauncherUpdateState::Failed> failed;
  while (auto event = downloading->events.try_recv()) {
    std::visit(
        Overloaded{
            [&](DownloadEvent::Started& started) { downloading->bytes_done = started.resume_from; },
            [&](DownloadEvent::Progress& update) { downloading->bytes_done = update.bytes; },
            [&](DownloadEvent::FileDone&) {
              ready = LauncherUpdateState::Ready{downloading->target};
            },
            [&](DownloadEvent::FileFailed& failure) {
              failed = LauncherUpdateState::Failed{failure.message};
            },
            [](DownloadEvent::Finished&) {},
        },
        event->value);
    if (ready || failed) break;
  }
  if (ready) {
    log_line("launcher update ready at " + ready->path.string());
    state_.launcher_update.value = std::move(*ready);
  } else if (failed) {
    log_line("launcher update failed: " + failed->message);
    state_.launcher_update.value = std::move(*failed);
  }
}

void LauncherApp::drain_cod4x() {
  auto& install = state_.cod4x_install;
  if (auto* downloading = std::get_if<Cod4xInstallState::Downloading>(&install.value)) {
    std::optional<std::string> failure;
    while (auto event = downloading->events.try_recv()) {
      if (auto* started = std::get_if<DownloadEvent::Started>(&event->value)) {
        downloading->bytes_done = started->resume_from;
      } else if (auto* update = std::get_if<DownloadEvent::Progress>(&event->value)) {
        downloading->bytes_done = update->bytes;
      } else if (auto* failed = std::get_if<DownloadEvent::FileFailed>(&event->value)) {
        failure = failed->message;
        break;
      }
    }
    if (failure) {
      log_line("CoD4x installer failed: " + *failure);
      install.value = Cod4xInstallState::Failed{std::move(*failure)};
    }
  }
}

}  // namespace zenthor
