#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zenthor::test {

class TlsFront;

// A web server for one test on 127.0.0.1 at a port chosen by the system, plain HTTP or HTTPS
// (with the certificate of test_certificates()). Each path gets its own handler, so a test can
// serve files, answer with any status, or misbehave (stall, cut the body). Unknown paths get
// 404. Runs from construction until stop() or destruction. (In the Windows build the TLS of an
// HTTPS server is a relay on the Linux side; see tls_front.hpp.)
class HttpServer {
 public:
  enum class Scheme { Http, Https };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit HttpServer(Scheme scheme = Scheme::Http);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Answers GET (and HEAD) for exactly `path`; replaces an earlier handler. Safe while running.
  void on_get(const std::string& path, Handler handler);
  // Serves fixed bytes with status 200 (ranges are honoured).
  void serve(const std::string& path, std::string body,
             std::string content_type = "application/octet-stream");

  int port() const { return port_; }
  // "http://127.0.0.1:{port}{path}" (or https).
  std::string url(std::string_view path = "") const;
  // Requests received so far, all paths together.
  int request_count() const { return requests_.load(); }
  // Requests received for one path.
  int request_count(const std::string& path) const;

  // For handlers that play a peer which stops sending: blocks until the server stops.
  void stall_until_stopped();
  // Answers `path` with status 200 and its headers, then sends nothing more until the server
  // stops (a body that never starts, the connection kept open).
  void serve_headers_then_stall(const std::string& path);

  // Releases stalled handlers, closes the listening socket and waits for the server thread.
  void stop();

 private:
  void dispatch(const httplib::Request& request, httplib::Response& response);

  Scheme scheme_;
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<TlsFront> tls_front_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_{0};

  mutable std::mutex mutex_;
  std::map<std::string, Handler> handlers_;  // guarded by mutex_
  std::map<std::string, int> path_counts_;   // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::condition_variable stopped_;
};

}  // namespace zenthor::test
