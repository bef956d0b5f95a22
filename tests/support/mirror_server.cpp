/*
 * Serves files over HTTP/1.1 on a loopback socket, one thread per connection, with behaviours for
 * download tests: ranges honoured or ignored, bodies paced in chunks, cut short, stalled or held
 * mid-body. The accept thread hands each connection to serve(), which reads the head, records the
 * request and raises active_. It may then wait for company (hold_answers_until) and at the gate
 * (hold_answers) before answer() replies. All shared state sits under mutex_, and changed_ is
 * notified after each change so waiters re-check. The destructor sets stopping_ and raises stop_,
 * ending every wait, then joins all threads.
 */
#include "tests/support/mirror_server.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace zenthor::test {
namespace {

using Clock = std::chrono::steady_clock;
using sockets::send_all;

// Used on header names, so "Range" and "range" match alike; the cast to unsigned char keeps
// tolower defined for bytes above 127.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Strips spaces and tabs at the front, and spaces, tabs and \r at the end, so " bytes=5-" becomes
// "bytes=5-".
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The bytes asked for by "bytes=N-" or "bytes=N-M" (the last one, when given, inclusive);
// nothing for other forms.
struct AskedRange {
  std::size_t first = 0;
  std::optional<std::size_t> last;
};

// Worked cases: "bytes=100-" gives first 100 and no last, and "bytes=100-199" gives 100 and 199.
// "bytes=200-100", "bytes=-500", "bytes=1-2,5-6" and "items=0-" give nothing, and answer() then
// treats the request as if no range were asked.
std::optional<AskedRange> asked_range(const std::optional<std::string>& range) {
  if (!range || !range->starts_with("bytes=")) return std::nullopt;
  std::string_view rest = std::string_view(*range).substr(6);
  AskedRange asked;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), asked.first);
  // A number running to the end of the text, such as "bytes=5", has no dash and is rejected.
  if (ec != std::errc() || end == rest.data() + rest.size() || *end != '-') return std::nullopt;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
  if (rest.empty()) return asked;
  std::size_t last = 0;
  auto [stop, last_ec] = std::from_chars(rest.data(), rest.data() + rest.size(), last);
  if (last_ec != std::errc() || stop != rest.data() + rest.size() || last < asked.first) {
    return std::nullopt;
  }
  asked.last = last;
  return asked;
}

// Any status besides the four named goes out with the reason "Status", e.g. "HTTP/1.1 500 Status".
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
  listener_ = sockets::listen_on_loopback(port_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

MirrorServer::~MirrorServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // Raised for good: it ends every wait below.
  stop_.raise();
  acceptor_.join();
  // The connection threads are swapped out under the lock and joined outside it, since each still
  // needs mutex_ to finish serve(). The accept thread is already joined, so no new threads can be
  // added.
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto& thread : connections) thread.join();
  // Closed only after the accept thread that waits on it has been joined.
  sockets::close_socket(listener_);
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
  // requests() returns a copy, so the filtering runs without holding mutex_.
  for (auto& request : requests()) {
    if (request.path == "/" + path) matching.push_back(request);
  }
  return matching;
}

std::size_t MirrorServer::max_concurrent() const {
  std::lock_guard lock(mutex_);
  return max_active_;
}

// A count of 0, the starting value, turns the wait off. Otherwise each request waits until count
// answers are active at once, or until deadline has passed since its own arrival, whichever comes
// first.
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
    // This flag is set only here and never cleared, so HoldMidBody answers that start after a
    // release pass straight through.
    mid_body_released_ = true;
  }
  changed_.notify_all();
}

// held_at_gate_ counts requests held at the gate and answers paused mid-body alike. The call
// returns false when fewer than count are held within 30 s.
bool MirrorServer::wait_until_held(std::size_t count) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return held_at_gate_ >= count; });
}

void MirrorServer::wait_at_gate() {
  std::unique_lock lock(mutex_);
  // A gate closed after a request has passed this check does not hold that request.
  if (!gate_closed_) return;
  ++held_at_gate_;
  changed_.notify_all();
  // stopping_ lets the destructor free held requests so their threads can be joined.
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
    const sockets::Wait ready = sockets::wait_readable(listener_, stop_, std::nullopt);
    // Any result other than Ready, Stopped or Failed just loops again.
    if (ready == sockets::Wait::Stopped || ready == sockets::Wait::Failed) return;
    if (ready != sockets::Wait::Ready) continue;
    const sockets::Socket client = sockets::accept_connection(listener_);
    if (client == sockets::kNoSocket) continue;
    std::lock_guard lock(mutex_);
    // Checked under the lock that guards connections_, so no thread is added once the destructor
    // has begun stopping.
    if (stopping_) {
      sockets::close_socket(client);
      return;
    }
    connections_.emplace_back([this, client] {
      serve(client);
      sockets::close_socket(client);
    });
  }
}

bool MirrorServer::pause(sockets::Socket client, std::chrono::milliseconds duration) {
  return sockets::wait_while_connected(client, stop_, duration);
}

void MirrorServer::serve(sockets::Socket fd) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line that ends the head, giving up silently on 10 s of silence, a closed
  // or failed socket, or a head over 64 KiB. Any body bytes sent after the head are ignored.
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (sockets::wait_readable(fd, stop_, std::chrono::seconds(10)) != sockets::Wait::Ready) return;
    const std::ptrdiff_t n = sockets::receive_some(fd, buffer, sizeof buffer);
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
  // The target is kept raw, query string included, and must equal a put() key "/"+path exactly;
  // "GET /a/b.bin HTTP/1.1" gives "/a/b.bin".
  std::string target(request_line.substr(first_space + 1, second_space - first_space - 1));
  std::optional<std::string> range;
  for (std::size_t at = line_end + 2; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    // An empty line (end == at) ends the headers. When there are several Range lines, the last one
    // wins.
    if (end == std::string_view::npos || end == at) break;
    std::string_view line = text.substr(at, end - at);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && lower(line.substr(0, colon)) == "range") {
      range = std::string(trim(line.substr(colon + 1)));
    }
    at = end + 2;
  }

  // Taken once the head is read, so the wait_for_company deadline counts from this request's
  // arrival.
  auto arrived = Clock::now();
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({target, range});
    // active_ covers each request from here until its answer ends, including time spent held, so
    // max_active_ reports the highest overlap seen.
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
  // Returns at the deadline even when too few requests came. When the count is reached, the notify
  // in serve() wakes every request waiting here.
  changed_.wait_until(lock, arrived + hold_deadline_,
                      [&] { return stopping_ || active_ >= hold_count_; });
}

void MirrorServer::answer(sockets::Socket fd, const std::string& target,
                          const std::optional<std::string>& range) {
  MirrorFile file;
  {
    std::lock_guard lock(mutex_);
    auto found = files_.find(target);
    if (found == files_.end()) {
      // An unknown path gives a 404 through the same branch as a file configured with a status.
      file.behaviour = MirrorBehaviour::Status;
      file.status = 404;
    } else {
      // Copied under the lock so put() can replace the entry while this answer is being sent.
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
  std::size_t to = size;  // one past the last byte sent
  int status = 200;
  auto asked = asked_range(range);
  if (asked && file.behaviour != MirrorBehaviour::IgnoreRange) {
    if (asked->first >= size) {
      send_all(fd, status_line(416) + "Content-Range: bytes */" + std::to_string(size) +
                       "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    from = asked->first;
    // A last byte beyond the end is clamped: with 10 bytes, "bytes=4-99" sends bytes 4 to 9 as a
    // 206 with "bytes 4-9/10".
    if (asked->last && *asked->last < size) to = *asked->last + 1;
    status = 206;
  }
  // Even a request with no range gets 206 here, with a Content-Range over the whole body, e.g.
  // "bytes 0-9/10".
  if (file.behaviour == MirrorBehaviour::PartialWithoutRange) status = 206;

  std::string headers = status_line(status);
  headers += "Content-Length: " + std::to_string(to - from) + "\r\n";
  if (status == 206) {
    headers += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to - 1) + "/" +
               std::to_string(size) + "\r\n";
  }
  // Connection: close keeps each connection to one request; the thread closes the socket after
  // serve() returns.
  headers += "Accept-Ranges: bytes\r\nConnection: close\r\n\r\n";
  if (!send_all(fd, headers)) return;

  std::string_view body = std::string_view(file.content).substr(from, to - from);
  bool cut_short = file.behaviour == MirrorBehaviour::EndEarly ||
                   file.behaviour == MirrorBehaviour::Stall ||
                   file.behaviour == MirrorBehaviour::HoldMidBody;
  std::string_view rest;
  if (cut_short) {
    // The limit counts from the start of the range being sent. From byte 4 of a 10-byte file with
    // limit 3, bytes 4 to 6 are sent while Content-Length still announces 6.
    std::size_t first = std::min(body.size(), file.limit);
    if (file.behaviour == MirrorBehaviour::HoldMidBody) rest = body.substr(first);
    body = body.substr(0, first);
  }

  // A chunk of 0 sends the body in one piece. Pauses come only between chunks, and a false result
  // from pause() ends the answer.
  std::size_t chunk = file.chunk == 0 ? body.size() : file.chunk;
  while (!body.empty()) {
    std::size_t n = std::min(chunk, body.size());
    if (!send_all(fd, body.substr(0, n))) return;
    body.remove_prefix(n);
    if (!body.empty() && file.pause.count() > 0 && !pause(fd, file.pause)) return;
  }

  if (file.behaviour == MirrorBehaviour::HoldMidBody) {
    // The rest of the body follows only after release_answers() or destruction.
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
