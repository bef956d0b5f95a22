#include "tests/support/mirror_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zenthor::test {
namespace {

using Clock = std::chrono::steady_clock;

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The first byte asked for by "bytes=N-" or "bytes=N-M"; nothing for other forms.
std::optional<std::size_t> range_start(const std::optional<std::string>& range) {
  if (!range || !range->starts_with("bytes=")) return std::nullopt;
  std::string_view rest = std::string_view(*range).substr(6);
  std::size_t start = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
  if (ec != std::errc() || end == rest.data() + rest.size() || *end != '-') return std::nullopt;
  return start;
}

std::string status_line(int status) {
  const char* reason = status == 200   ? "OK"
                       : status == 206 ? "Partial Content"
                       : status == 404 ? "Not Found"
                       : status == 416 ? "Range Not Satisfiable"
                                       : "Status";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

}  // namespace

MirrorServer::MirrorServer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("mirror server: socket failed");
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("mirror server: bind/listen failed");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    ::close(listen_fd_);
    throw std::runtime_error("mirror server: pipe failed");
  }
  acceptor_ = std::thread([this] { accept_loop(); });
}

MirrorServer::~MirrorServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The pipe stays readable from now on, which wakes every poll below.
  char byte = 1;
  [[maybe_unused]] auto ignored = ::write(wake_pipe_[1], &byte, 1);
  acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& thread : connections) thread.join();
  ::close(listen_fd_);
  ::close(wake_pipe_[0]);
  ::close(wake_pipe_[1]);
}

std::string MirrorServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void MirrorServer::put(const std::string& path, MirrorFile file) {
  std::lock_guard lock(mutex_);
  files_["/" + path] = std::move(file);
}

void MirrorServer::put(const std::string& path, std::string content) {
  put(path, MirrorFile{.content = std::move(content)});
}

std::vector<MirrorRequest> MirrorServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<MirrorRequest> MirrorServer::requests_for(const std::string& path) const {
  std::vector<MirrorRequest> matching;
  for (auto& request : requests()) {
    if (request.path == "/" + path) matching.push_back(request);
  }
  return matching;
}

std::size_t MirrorServer::max_concurrent() const {
  std::lock_guard lock(mutex_);
  return max_active_;
}

void MirrorServer::hold_answers_until(std::size_t count, std::chrono::milliseconds deadline) {
  std::lock_guard lock(mutex_);
  hold_count_ = count;
  hold_deadline_ = deadline;
}

void MirrorServer::hold_answers() {
  std::lock_guard lock(mutex_);
  gate_closed_ = true;
}

void MirrorServer::release_answers() {
  {
    std::lock_guard lock(mutex_);
    gate_closed_ = false;
    mid_body_released_ = true;
  }
  changed_.notify_all();
}

bool MirrorServer::wait_until_held(std::size_t count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_at_gate_ >= count; });
}

void MirrorServer::wait_at_gate() {
  std::unique_lock lock(mutex_);
  if (!gate_closed_) return;
  ++held_at_gate_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || !gate_closed_; });
  --held_at_gate_;
}

void MirrorServer::hold_mid_body() {
  std::unique_lock lock(mutex_);
  ++held_at_gate_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return stopping_ || mid_body_released_; });
  --held_at_gate_;
}

void MirrorServer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    connections_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

bool MirrorServer::pause(int fd, std::chrono::milliseconds duration) {
  auto until = Clock::now() + duration;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return true;
    pollfd fds[2] = {{fd, POLLRDHUP, 0}, {wake_pipe_[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) return false;  // the client went away or the server stops
  }
}

void MirrorServer::serve(int fd) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, 10'000) <= 0 || fds[1].revents != 0) return;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
    if (head.size() > 64 * 1024) return;
  }

  // "GET /path HTTP/1.1" then "Name: value" lines.
  std::string_view text(head);
  std::size_t line_end = text.find("\r\n");
  std::string_view request_line = text.substr(0, line_end);
  std::size_t first_space = request_line.find(' ');
  std::size_t second_space = request_line.find(' ', first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return;
  std::string target(request_line.substr(first_space + 1, second_space - first_space - 1));
  std::optional<std::string> range;
  for (std::size_t at = line_end + 2; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos || end == at) break;
    std::string_view line = text.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && lower(line.substr(0, colon)) == "range") {
      range = std::string(trim(line.substr(colon + 1)));
    }
    at = end + 2;
  }

  auto arrived = Clock::now();
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({target, range});
    ++active_;
    max_active_ = std::max(max_active_, active_);
  }
  changed_.notify_all();
  wait_for_company(arrived);
  wait_at_gate();
  answer(fd, target, range);
  {
    std::lock_guard lock(mutex_);
    --active_;
  }
  changed_.notify_all();
}

void MirrorServer::wait_for_company(Clock::time_point arrived) {
  std::unique_lock lock(mutex_);
  if (hold_count_ == 0) return;
  changed_.wait_until(lock, arrived + hold_deadline_,
                      [&] { return stopping_ || active_ >= hold_count_; });
}

void MirrorServer::answer(int fd, const std::string& target,
                          const std::optional<std::string>& range) {
  MirrorFile file;
  {
    std::lock_guard lock(mutex_);
    auto found = files_.find(target);
    if (found == files_.end()) {
      file.behaviour = MirrorBehaviour::Status;
      file.status = 404;
    } else {
      file = found->second;
    }
  }

  if (file.behaviour == MirrorBehaviour::Status) {
    std::string body = "no such file\n";
    send_all(fd, status_line(file.status) + "Content-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body);
    return;
  }

  const std::size_t size = file.content.size();
  std::size_t from = 0;
  int status = 200;
  auto start = range_start(range);
  if (start && file.behaviour != MirrorBehaviour::IgnoreRange) {
    if (*start >= size) {
      send_all(fd, status_line(416) + "Content-Range: bytes */" + std::to_string(size) +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    from = *start;
    status = 206;
  }
  if (file.behaviour == MirrorBehaviour::PartialWithoutRange) status = 206;

  std::string headers = status_line(status);
  headers += "Content-Length: " + std::to_string(size - from) + "\r\n";
  if (status == 206) {
    headers += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) +
               "/" + std::to_string(size) + "\r\n";
  }
  headers += "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
  if (!send_all(fd, headers)) return;

  std::string_view body = std::string_view(file.content).substr(from);
  bool cut_short = file.behaviour == MirrorBehaviour::EndEarly ||
                   file.behaviour == MirrorBehaviour::Stall ||
                   file.behaviour == MirrorBehaviour::HoldMidBody;
  std::string_view rest;
  if (cut_short) {
    std::size_t first = std::min(body.size(), file.limit);
    if (file.behaviour == MirrorBehaviour::HoldMidBody) rest = body.substr(first);
    body = body.substr(0, first);
  }

  std::size_t chunk = file.chunk == 0 ? body.size() : file.chunk;
  while (!body.empty()) {
    std::size_t n = std::min(chunk, body.size());
    if (!send_all(fd, body.substr(0, n))) return;
    body.remove_prefix(n);
    if (!body.empty() && file.pause.count() > 0 && !pause(fd, file.pause)) return;
  }

  if (file.behaviour == MirrorBehaviour::HoldMidBody) {
    hold_mid_body();
    send_all(fd, rest);
  }
  if (file.behaviour == MirrorBehaviour::Stall) {
    // Silent until the client gives up or the server stops.
    while (pause(fd, std::chrono::milliseconds(1000))) {
    }
  }
  // EndEarly: closing now leaves the announced length unmet.
}

}  // namespace zenthor::test
