// zenthor-serve, the program behind `zenthor serve`: a host's local test of a file list and its
// files (and the demo's file host). Listens on 127.0.0.1 only; never answers a path outside the
// folder or through a link.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "core/foundation/file_io.hpp"
#include "tools/command.hpp"
#include "tools/serve/file_server.hpp"
#include "tools/interrupt.hpp"
#include "tools/serve_options.hpp"
#include "tools/served_path.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// An open file streamed in chunks, so a large file never sits in memory.
struct OpenFile {
  std::ifstream stream;
  std::vector<char> buffer;
};

void serve_file_list(const fs::path& file_list, httplib::Response& res) {
  Result<std::string> bytes = read_file(file_list);
  if (!bytes) {
    res.status = 404;
    res.set_content("no file list\n", "text/plain");
    return;
  }
  res.set_content(std::move(*bytes), "application/json");
}

void serve_asset(const fs::path& root, const httplib::Request& req, httplib::Response& res) {
  auto resolved = resolve_served_path(root, req.path);
  if (!resolved) {
    const bool refused = resolved.error() == ServedPathProblem::Refused;
    res.status = refused ? 403 : 404;
    res.set_content(refused ? "refused\n" : "not found\n", "text/plain");
    return;
  }
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(*resolved, ec);
  auto file = std::make_shared<OpenFile>();
  file->stream.open(*resolved, std::ios::binary);
  if (ec || !file->stream) {
    res.status = 404;
    res.set_content("not found\n", "text/plain");
    return;
  }
  res.set_header("Accept-Ranges", "bytes");
  for (const auto& [first, last] : req.ranges) {
    if (first >= 0 && static_cast<std::uintmax_t>(first) >= size) {
      res.status = 416;
      res.set_header("Content-Range", fmt::format("bytes */{}", size));
      return;
    }
  }
  if (size == 0) {
    res.set_content("", "application/octet-stream");
    return;
  }
  res.set_content_provider(static_cast<std::size_t>(size), "application/octet-stream",
                           [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             const std::size_t want = std::min(length, kChunk);
                             file->buffer.resize(kChunk);
                             file->stream.clear();
                             file->stream.seekg(static_cast<std::streamoff>(offset));
                             file->stream.read(file->buffer.data(),
                                               static_cast<std::streamsize>(want));
                             const std::streamsize got = file->stream.gcount();
                             if (got <= 0) return false;
                             return sink.write(file->buffer.data(), static_cast<std::size_t>(got));
                           });
}

void log_request(const httplib::Request& req, const httplib::Response& res) {
  static std::mutex mutex;
  const std::string range = req.has_header("Range") ? " " + req.get_header_value("Range") : "";
  std::lock_guard lock(mutex);
  print_line(fmt::format("{} {}{} -> {}", req.method, req.path, range, res.status));
}

}  // namespace

int run_serve(const ServeOptions& options) {
  const fs::path root(options.server_folder);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    print_error(options.server_folder + " is not a folder");
    return kExitFailed;
  }
  const fs::path file_list = options.file_list ? fs::path(*options.file_list) : root / "manifest.json";

  httplib::Server server;
  server.Get("/manifest.json", [&](const httplib::Request&, httplib::Response& res) {
    serve_file_list(file_list, res);
  });
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    serve_asset(root, req, res);
  });
  server.set_logger(log_request);

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    print_error(fmt::format("Could not listen on 127.0.0.1:{} (is another server using it?)",
                            options.port));
    return kExitFailed;
  }

  watch_interrupts();
  print_line(
      fmt::format("Serving {} at http://127.0.0.1:{}/ (file list at /manifest.json). "
                  "Press Ctrl-C to stop.",
                  root.string(), port));
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    while (!done.load() && !interrupted()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server.stop();
  });
  const bool listened = server.listen_after_bind();
  done.store(true);
  stopper.join();
  if (!listened && !interrupted()) {
    print_error("The server stopped unexpectedly");
    return kExitFailed;
  }
  print_line("Stopped.");
  return kExitOk;
}

}  // namespace zenthor::cli
