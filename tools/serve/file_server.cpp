// zenthor-serve, the program behind `zenthor serve`: a host's local test of a file list and its
// files (and the demo's file host). Listens on 127.0.0.1 only; never answers a path outside the
// folder or through a link, and only to requests that name it (see own_host.hpp). A connection gets
// a time limit for each request head and the pool of workers is large, so that clients trickling
// their requests cannot keep others waiting.

#include "tools/serve/file_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "core/foundation/file_io.hpp"
#include "core/platform/file_handle.hpp"
#include "core/platform/file_status.hpp"
#include "core/platform/path_text.hpp"
#include "core/platform/stream_socket.hpp"
#include "tools/command.hpp"
#include "tools/interrupt.hpp"
#include "tools/serve/byte_ranges.hpp"
#include "tools/serve/connection_stream.hpp"
#include "tools/serve/own_host.hpp"
#include "tools/serve_options.hpp"
#include "tools/served_path.hpp"
#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 256 * 1024;
// How long a client may take to send one request head.
constexpr std::chrono::seconds kHeadTimeLimit{10};
// How long a kept-alive connection may sit idle between requests.
constexpr std::chrono::seconds kIdleTimeLimit{5};
// Workers: each connection holds one while it lasts (at most the limits above when idle).
constexpr std::size_t kWorkers = 64;

// The library's server with its own connection loop: every request head is read against a
// deadline, and the library's range handling is switched off (ranges are answered below).
class FileServer : public httplib::Server {
 public:
  FileServer() {
    new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    ConnectionStream stream(sock, [this] { return !is_valid_socket(); });
    bool ok = true;
    for (std::size_t left = keep_alive_max_count_; left > 0 && is_valid_socket(); --left) {
      if (!stream.has_buffered() && !wait_for_request(sock)) break;
      stream.start_request(ConnectionStream::Clock::now() + kHeadTimeLimit);
      bool closed = false;
      ok = process_request(stream, left == 1, closed,
                           [](httplib::Request& req) { req.ranges.clear(); });
      if (!ok || closed) break;
    }
    platform::shutdown_and_close(sock);
    return ok;
  }

  bool is_valid_socket() const { return svr_sock_ != INVALID_SOCKET; }

  // Waits for the next request in short steps, so that stopping the server ends the wait.
  bool wait_for_request(socket_t sock) const {
    const auto until = std::chrono::steady_clock::now() + kIdleTimeLimit;
    while (is_valid_socket() && std::chrono::steady_clock::now() < until) {
      if (wait_readable(sock, std::chrono::milliseconds(100))) return true;
    }
    return false;
  }
};

// An open file streamed in chunks, so a large file never sits in memory.
struct OpenFile {
  platform::FileHandle file;
  std::vector<std::byte> buffer;
};

void refuse(httplib::Response& res) {
  res.status = 403;
  res.set_content("refused\n", "text/plain");
}

void no_file_list(std::string_view suffix, httplib::Response& res) {
  res.status = 404;
  res.set_content(suffix.empty() ? "no file list\n" : "no signature\n", "text/plain");
}

// The file list (and its signature, `suffix` ".sig", beside it) is checked like every other
// file: the default one inside the folder by the same path rule, one named elsewhere by the
// host at least for being a link itself.
void serve_file_list(const fs::path& root, const std::optional<fs::path>& named,
                     std::string_view suffix, httplib::Response& res) {
  const std::string default_name = "manifest.json" + std::string(suffix);
  fs::path file_list = root / default_name;
  if (named) {
    file_list = *named;
    file_list += std::string(suffix);
    const auto status = platform::link_status(file_list);
    if (status && status->kind == platform::FileKind::Link) return refuse(res);
  } else if (auto resolved = resolve_served_path(root, "/" + default_name); !resolved) {
    if (resolved.error() == ServedPathProblem::Refused) return refuse(res);
    return no_file_list(suffix, res);
  }
  // Read through a handle that refuses a pipe or device without waiting on it: a FIFO put at
  // the name never holds a worker.
  Result<std::string> bytes = read_file(file_list);
  if (!bytes) return no_file_list(suffix, res);
  res.set_content(std::move(*bytes), suffix.empty() ? "application/json" : "text/plain");
}

void serve_asset(const fs::path& root, const httplib::Request& req, httplib::Response& res) {
  auto resolved = resolve_served_path(root, req.path);
  if (!resolved) {
    const bool refused = resolved.error() == ServedPathProblem::Refused;
    res.status = refused ? 403 : 404;
    res.set_content(refused ? "refused\n" : "not found\n", "text/plain");
    return;
  }
  // The open refuses anything but a regular file without waiting on it, whatever was put at the
  // name since it was looked at.
  auto opened = platform::FileHandle::open_for_reading(*resolved);
  auto status = opened ? opened->status() : std::unexpected(opened.error());
  if (!status) {
    res.status = 404;
    res.set_content("not found\n", "text/plain");
    return;
  }
  const std::uint64_t size = status->size;
  auto file = std::make_shared<OpenFile>(OpenFile{std::move(*opened), {}});
  res.set_header("Accept-Ranges", "bytes");
  std::uint64_t offset = 0;
  std::uint64_t length = size;
  if (req.has_header("Range")) {
    const ByteRangeAnswer answer = parse_byte_ranges(req.get_header_value("Range"), size);
    if (answer.kind == ByteRangeAnswer::Kind::Unsatisfiable) {
      res.status = 416;
      res.set_header("Content-Range", fmt::format("bytes */{}", size));
      return;
    }
    if (answer.kind == ByteRangeAnswer::Kind::Partial) {
      res.status = 206;
      res.set_header("Content-Range",
                     fmt::format("bytes {}-{}/{}", answer.first, answer.last, size));
      offset = answer.first;
      length = answer.last - answer.first + 1;
    }
  }
  if (length == 0) {
    res.set_content("", "application/octet-stream");
    return;
  }
  res.set_content_provider(
      static_cast<std::size_t>(length), "application/octet-stream",
      [file, offset](std::size_t at, std::size_t left, httplib::DataSink& sink) {
        file->buffer.resize(std::min(left, kChunk));
        auto got = file->file.read_at(offset + at, file->buffer);
        if (!got || *got == 0) return false;
        return sink.write(reinterpret_cast<const char*>(file->buffer.data()), *got);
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
  const fs::path root = platform::path_from_utf8(options.server_folder);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    print_error(options.server_folder + " is not a folder");
    return kExitFailed;
  }
  std::optional<fs::path> named_file_list;
  if (options.file_list) named_file_list = platform::path_from_utf8(*options.file_list);

  FileServer server;
  server.Get("/manifest.json", [&](const httplib::Request&, httplib::Response& res) {
    serve_file_list(root, named_file_list, "", res);
  });
  server.Get("/manifest.json.sig", [&](const httplib::Request&, httplib::Response& res) {
    serve_file_list(root, named_file_list, ".sig", res);
  });
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    serve_asset(root, req, res);
  });
  server.set_logger(log_request);

  int port = options.port;
  server.set_pre_routing_handler([&port](const httplib::Request& req, httplib::Response& res) {
    if (names_this_server(req.get_header_value("Host"), port)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = 421;
    res.set_content("this server answers only to localhost and 127.0.0.1\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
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
                  platform::path_to_utf8(root), port));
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
