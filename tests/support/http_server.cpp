/*
 * Runs a cpp-httplib server on its own thread and routes every GET through dispatch(). dispatch()
 * counts the request and, under mutex_, looks up the handler registered for the exact path. The
 * handler is copied out and run after the lock is released, so a blocking handler, such as one in
 * stall_until_stopped(), does not hold up on_get(), request_count() or stop(). When make_tls_front
 * returns a front, port_ becomes the front's port, so url() sends clients through it.
 */
#include "tests/support/http_server.hpp"

#include <stdexcept>

#include "tests/support/tls_front.hpp"

namespace zenthor::test {

HttpServer::HttpServer(Scheme scheme) : scheme_(scheme) {
  const bool https = scheme == Scheme::Https;
  server_ = make_test_server(https);
  // The pattern matches every path; the real routing by exact path happens in dispatch().
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    dispatch(request, response);
  });
  // Binding before listening makes the port known, and a bind failure thrown, inside the
  // constructor.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server cannot bind a loopback port");
  // The socket listens from here on, so clients may connect before the thread runs.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only takes effect once the accept loop runs.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  try {
    tls_front_ = make_tls_front(https, port_);
  } catch (...) {
    // stop() joins the server thread; leaving the constructor by an exception with a joinable
    // std::thread would call std::terminate.
    stop();
    throw;
  }
  if (tls_front_) port_ = tls_front_->port();
}

HttpServer::~HttpServer() { stop(); }

void HttpServer::on_get(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[path] = std::move(handler);
}

void HttpServer::serve(const std::string& path, std::string body, std::string content_type) {
  on_get(path, [body = std::move(body), content_type = std::move(content_type)](
                   const httplib::Request&, httplib::Response& response) {
    response.set_content(body, content_type.c_str());
  });
}

std::string HttpServer::url(std::string_view path) const {
  return (scheme_ == Scheme::Https ? "https://127.0.0.1:" : "http://127.0.0.1:") +
         std::to_string(port_) + std::string(path);
}

int HttpServer::request_count(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = path_counts_.find(path);
  return it == path_counts_.end() ? 0 : it->second;
}

void HttpServer::stall_until_stopped() {
  std::unique_lock lock(mutex_);
  stopped_.wait(lock, [this] { return stopping_; });
}

void HttpServer::serve_headers_then_stall(const std::string& path) {
  on_get(path, [this](const httplib::Request&, httplib::Response& response) {
    // The headers go out before the provider is first asked for the body.
    response.set_chunked_content_provider("application/octet-stream",
                                          [this](std::size_t, httplib::DataSink&) {
                                            stall_until_stopped();
                                            return false;
                                          });
  });
}

void HttpServer::stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so a handler checking the predicate in stall_until_stopped() cannot miss
    // the notify that follows.
    stopping_ = true;
  }
  stopped_.notify_all();
  tls_front_.reset();
  // After the first stop() the thread is no longer joinable, so the destructor's second call only
  // repeats the flag and the notify.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

void HttpServer::dispatch(const httplib::Request& request, httplib::Response& response) {
  // The atomic total is counted before any lookup, so it includes requests for unknown paths, just
  // as path_counts_ does.
  ++requests_;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    ++path_counts_[request.path];
    if (const auto it = handlers_.find(request.path); it != handlers_.end()) handler = it->second;
  }
  if (!handler) {
    response.status = 404;
    response.set_content("not found", "text/plain");
    return;
  }
  handler(request, response);
}

}  // namespace zenthor::test
