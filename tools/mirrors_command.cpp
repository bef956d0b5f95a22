// zenthor mirrors: a host checks every mirror of a file list before publishing it. Each listed
// file is looked for on each mirror (fallback mirrors too), and the launcher and CoD4x downloads
// at their addresses: there, the listed size, ranges honoured, and unless --quick the listed
// SHA-256, read in full, several files at once.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include "core/manifest/fetch.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_source.hpp"
#include "core/manifest/source.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/terminal.hpp"
#include "core/sync/local_paths.hpp"
#include "tools/command.hpp"
#include "tools/live_line.hpp"
#include "tools/mirror_check.hpp"
#include "tools/mirrors_report.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace {

struct MirrorsOptions {
  std::string file_list;
  bool quick = false;
  bool json = false;
  int jobs = 4;
};

std::string lower_case(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// One file to look at: where, and which entry of which report it fills.
struct Task {
  std::size_t source = 0;
  std::size_t file = 0;
  Source where;
};

// Every mirror with every listed file, then the list's own downloads.
std::vector<SourceReport> plan_reports(const Manifest& manifest, std::vector<Task>& tasks) {
  std::vector<ListedFile> listed;
  for (const FileEntry& entry : manifest.files) {
    listed.push_back(ListedFile{entry.path, entry.size, entry.sha256});
  }
  std::vector<SourceReport> reports;
  const auto add_mirror = [&](const std::string& mirror, bool fallback) {
    const Source source = classify_source(mirror);
    reports.push_back(SourceReport{
        .kind = fallback ? SourceReport::Kind::FallbackMirror : SourceReport::Kind::Mirror,
        .address = mirror,
        .title = (fallback ? "Fallback mirror " : "Mirror ") + mirror,
        .files = listed,
        .verdicts = std::vector<FileVerdict>(listed.size())});
    for (std::size_t i = 0; i < listed.size(); ++i) {
      Source where = source;
      if (source.kind == SourceKind::Web) {
        where.location += "/" + listed[i].path;
      } else {
        where.location = platform::path_to_utf8(
            join_relative(platform::path_from_utf8(source.location), listed[i].path));
      }
      tasks.push_back(Task{reports.size() - 1, i, std::move(where)});
    }
  };
  for (const std::string& mirror : manifest.mirrors) add_mirror(mirror, false);
  for (const std::string& mirror : manifest.fallback_mirrors) add_mirror(mirror, true);

  // The list's own downloads, each at its address.
  const auto add_download = [&](const std::string& title, const std::string& url, ListedFile file) {
    reports.push_back(SourceReport{.kind = SourceReport::Kind::Download,
                                   .address = url,
                                   .title = title + " " + url,
                                   .files = {std::move(file)},
                                   .verdicts = std::vector<FileVerdict>(1)});
    tasks.push_back(Task{reports.size() - 1, 0, classify_source(url)});
  };
  if (const auto& launcher = manifest.launcher) {
    add_download("Launcher " + launcher->version + " download", launcher->url,
                 ListedFile{"launcher", launcher->size, lower_case(launcher->sha256)});
  }
  if (const auto& cod4x = manifest.cod4x) {
    const std::string version = cod4x->version.empty() ? "" : " " + cod4x->version;
    add_download("CoD4x installer" + version + " download", cod4x->url,
                 ListedFile{"cod4x", cod4x->size, lower_case(cod4x->sha256)});
  }
  return reports;
}

// How far the checks are, shared by the workers and the line that shows it.
struct Progress {
  std::atomic<std::size_t> files_done{0};
  std::atomic<std::uint64_t> bytes_read{0};
  std::mutex mutex;
  std::condition_variable all_done;
  std::size_t workers_left = 0;
};

// Runs the tasks on progress.workers_left threads, each with its own HTTP client.
void run_tasks(const std::vector<Task>& tasks, std::vector<SourceReport>& reports,
               const MirrorsOptions& options, Progress& progress) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    HttpClient client(launcher_http_profile());
    const BytesRead on_read = [&](std::uint64_t bytes) { progress.bytes_read += bytes; };
    for (std::size_t i = next++; i < tasks.size(); i = next++) {
      const Task& task = tasks[i];
      const ListedFile& file = reports[task.source].files[task.file];
      // Each task fills its own entry: no two workers write the same one.
      reports[task.source].verdicts[task.file] =
          task.where.kind == SourceKind::Web
              ? check_web_file(client, task.where.location, file, options.quick, on_read)
              : check_local_file(platform::path_from_utf8(task.where.location), file, options.quick,
                                 on_read);
      ++progress.files_done;
    }
    std::lock_guard lock(progress.mutex);
    if (--progress.workers_left == 0) progress.all_done.notify_all();
  };
  const std::size_t count = progress.workers_left;  // read before any worker can change it
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
}

int run_mirrors(const MirrorsOptions& options) {
  Result<Manifest> manifest =
      fetch_manifest(list_source(options.file_list), launcher_http_profile());
  if (!manifest) {
    print_error("Could not load the file list from " + options.file_list + ": " +
                manifest.error().to_string());
    return kExitFailed;
  }
  std::vector<Task> tasks;
  std::vector<SourceReport> reports = plan_reports(*manifest, tasks);
  std::uint64_t total_bytes = 0;
  for (const Task& task : tasks) total_bytes += reports[task.source].files[task.file].size;

  Progress progress;
  // Set before any worker starts, so that the wait below cannot see none left too early.
  progress.workers_left = std::clamp<std::size_t>(static_cast<std::size_t>(options.jobs), 1,
                                                  std::max<std::size_t>(tasks.size(), 1));
  const bool live = platform::stdout_is_terminal() && !options.json;
  std::thread checks([&] { run_tasks(tasks, reports, options, progress); });
  LiveLine line(live);
  const auto show = [&] {
    std::string text =
        fmt::format("Checking mirrors: {} of {} files", progress.files_done.load(), tasks.size());
    if (!options.quick) {
      text += fmt::format(" \u00b7 {} of {}", format_size(progress.bytes_read.load()),
                          format_size(total_bytes));
    }
    line.show(text);
  };
  {
    // Redrawn a few times a second until the workers are done (the first frame at once).
    std::unique_lock lock(progress.mutex);
    do {
      lock.unlock();
      show();
      lock.lock();
    } while (!progress.all_done.wait_for(lock, std::chrono::milliseconds(250),
                                         [&] { return progress.workers_left == 0; }));
  }
  checks.join();
  line.clear();

  if (options.json) {
    print_line(reports_json(options.file_list, reports));
  } else {
    for (const SourceReport& report : reports) print_report(report);
  }
  return print_closing(reports, options.json) ? kExitOk : kExitFailed;
}

}  // namespace

Command add_mirrors_command(CLI::App& app) {
  auto options = std::make_shared<MirrorsOptions>();
  CLI::App* command = app.add_subcommand(
      "mirrors",
      "Check every mirror of a file list (fallback mirrors too) and its launcher and CoD4x "
      "downloads: each listed file there, of the listed size, byte ranges honoured, and its "
      "SHA-256. Exit status 1 when any is wrong.");
  command->add_option("FILE_LIST", options->file_list, "The file list: a URL or a local file")
      ->required();
  command->add_flag("--quick", options->quick,
                    "Check presence, size and ranges only, without reading whole files");
  command->add_flag("--json", options->json, "Print the result as one JSON object");
  command->add_option("--jobs", options->jobs, "Files checked at once")
      ->capture_default_str()
      ->check(CLI::Range(1, 16));
  return Command{command, [options] { return run_mirrors(*options); }};
}

}  // namespace zenthor::cli
