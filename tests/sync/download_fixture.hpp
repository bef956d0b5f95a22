#pragma once

// Shared pieces of the download tests: file contents and digests, a throwaway profile with a
// destination folder, a loopback mirror and the event channel of a run.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/channel.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"
#include "core/platform/sha256.hpp"
#include "core/platform/udp_socket.hpp"
#include "core/sync/download_event.hpp"
#include "core/sync/download_one.hpp"
#include "core/sync/download_run.hpp"
#include "tests/support/channel_wait.hpp"
#include "tests/support/eventually.hpp"
#include "tests/support/mirror_server.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::test {

// Deterministic bytes that differ with the seed, so a mixed-up file shows.
inline std::string file_content(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  std::uint32_t state = 2166136261u ^ seed;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The listed digest of `bytes`, from the system's own SHA-256 (the file hash tests check it
// against a second implementation).
inline std::string sha256_hex(const std::string& bytes) {
  auto digest = platform::Sha256::start();
  EXPECT_TRUE(digest.has_value());
  if (!digest) return {};
  digest->update(platform::as_bytes(bytes));
  auto value = digest->finish();
  EXPECT_TRUE(value.has_value());
  if (!value) return {};
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : *value) {
    text += hex[byte >> 4];
    text += hex[byte & 15];
  }
  return text;
}

inline FileEntry entry_for(const std::string& path, const std::string& content) {
  return FileEntry{.path = path, .size = content.size(), .sha256 = sha256_hex(content)};
}

inline std::uintmax_t size_or_zero(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

class DownloadFixture : public ::testing::Test {
 protected:
  // Short enough that a stalled test ends soon, long enough for a loaded machine.
  HttpClientProfile http{.user_agent = "zenthor-tests",
                         .connect_timeout = std::chrono::seconds(10),
                         .idle_timeout = std::chrono::seconds(20),
                         .extra_ca_pem = {}};

  DownloadContext context_for(std::vector<std::string> mirrors, bool executable = false) {
    return DownloadContext{.dest_dir = dest,
                           .mirrors = std::move(mirrors),
                           .executable = executable,
                           .cancel = cancel,
                           .events = channel.first,
                           .http = http};
  }

  Result<std::string> fetch(const FileEntry& job, std::vector<std::string> mirrors,
                            bool executable = false) {
    HttpClient client(http);
    return download_one(context_for(std::move(mirrors), executable), client, job);
  }

  // A run of `jobs` from the test mirror into dest with `workers` connections.
  void start(std::vector<FileEntry> jobs, std::size_t workers) {
    start_download_run(DownloadRequest{.jobs = std::move(jobs),
                                       .mirrors = {server.base_url()},
                                       .dest_dir = dest,
                                       .workers = workers,
                                       .http = http},
                       std::move(channel.first), cancel);
  }

  // Every message of the run, up to Finished; waits until the run's threads let go of the
  // channel, so that nothing of the run outlives the test.
  std::vector<DownloadEvent> wait_for_finish() {
    std::vector<DownloadEvent> events;
    EXPECT_TRUE(receive_until_disconnected(channel.second, events));
    return events;
  }

  // Waits for the next report of bytes in a partial file; appends every message up to it, that
  // report included, to `events`. The file's path, or nothing when none came.
  std::optional<std::string> wait_for_bytes(std::vector<DownloadEvent>& events) {
    auto report = wait_for_message(
        channel.second,
        [](const DownloadEvent& event) {
          const auto* progress = std::get_if<DownloadEvent::Progress>(&event.value);
          return progress != nullptr && progress->bytes > 0;
        },
        &events);
    if (!report) return std::nullopt;
    std::string path = std::get<DownloadEvent::Progress>(report->value).path;
    events.push_back(std::move(*report));
    return path;
  }

  // Every message queued so far.
  std::vector<DownloadEvent> drain() {
    std::vector<DownloadEvent> events;
    while (auto event = channel.second.try_recv()) events.push_back(std::move(*event));
    return events;
  }

  template <typename T>
  static std::vector<T> only(const std::vector<DownloadEvent>& events) {
    std::vector<T> picked;
    for (const auto& event : events) {
      if (auto* value = std::get_if<T>(&event.value)) picked.push_back(*value);
    }
    return picked;
  }

  std::filesystem::path destination(const std::string& path) const {
    return dest / std::filesystem::path(path);
  }
  std::filesystem::path partial(const std::string& path) const {
    return destination(path + ".part");
  }

  TempProfile profile;
  std::filesystem::path dest = profile.root() / "game" / "mods-base";
  MirrorServer server;
  CancelFlag cancel;
  std::pair<Sender<DownloadEvent>, Receiver<DownloadEvent>> channel = make_channel<DownloadEvent>();
};

}  // namespace zenthor::test
