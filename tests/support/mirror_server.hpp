#pragma once

// A plain-HTTP file mirror on 127.0.0.1 (port chosen by the system) for download tests. Each
// file can be told to misbehave the way real mirrors do: ignore Range, answer 206 to a request
// without one, promise more bytes than it sends, answer an error status, stall mid-body, or
// dribble its body slowly. It records every request so tests can check what was asked for, and
// how many requests were being answered at once. One connection serves one request.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_sockets.hpp"

namespace zenthor::test {

enum class MirrorBehaviour {
  Normal,               // honours "Range: bytes=N-" and "bytes=N-M"; 200 otherwise
  IgnoreRange,          // always 200 with the whole file
  PartialWithoutRange,  // always 206 with the whole file, even without a Range request
  EndEarly,             // announces the whole length, sends `limit` bytes, then closes
  Status,               // answers `status` with a short text body
  Stall,                // sends the headers and `limit` bytes, then nothing until the client leaves
  HoldMidBody,          // sends the headers and `limit` bytes, is held until release_answers(),
                        // then sends the rest
};

struct MirrorFile {
  std::string content;
  MirrorBehaviour behaviour = MirrorBehaviour::Normal;
  std::size_t limit = 0;  // EndEarly, Stall, HoldMidBody: body bytes sent before the misbehaviour
  int status = 404;       // Status
  // Dribbling: the body goes out in `chunk` bytes with `pause` between chunks (0 = at once).
  std::size_t chunk = 0;
  std::chrono::milliseconds pause{0};
};

struct MirrorRequest {
  std::string path;                  // the request target, e.g. "/mods/zenthor/a.iwd"
  std::optional<std::string> range;  // the Range header's value
};

class MirrorServer {
 public:
  MirrorServer();
  ~MirrorServer();  // stops listening, ends stalled answers, joins every thread
  MirrorServer(const MirrorServer&) = delete;
  MirrorServer& operator=(const MirrorServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}", the mirror text for a file list.
  std::string base_url() const;

  // Serves `file` at "/{path}" (path as in the file list). Unknown paths get 404.
  void put(const std::string& path, MirrorFile file);
  void put(const std::string& path, std::string content);

  // Every request so far, in arrival order.
  std::vector<MirrorRequest> requests() const;
  std::vector<MirrorRequest> requests_for(const std::string& path) const;
  // The largest number of requests that were being answered at the same time.
  std::size_t max_concurrent() const;
  // Holds each answer until `count` requests are being answered at once or `deadline` passed
  // since the request came in, so that a test sees how many transfers a client really runs.
  void hold_answers_until(std::size_t count, std::chrono::milliseconds deadline);

  // A gate for races: while closed, every request is held before its answer (headers and all)
  // until release_answers(), so a test can change the client's files in between.
  void hold_answers();
  void release_answers();
  // HoldMidBody answers count as held from their pause on, whether or not the gate was closed.
  // Waits until `count` requests are held at the gate; false if that did not happen within 30 s
  // (a bound for a broken test, not a pause a passing test waits out).
  bool wait_until_held(std::size_t count);

 private:
  void accept_loop();
  void serve(sockets::Socket client);
  void answer(sockets::Socket client, const std::string& target,
              const std::optional<std::string>& range);
  void wait_for_company(std::chrono::steady_clock::time_point arrived);
  void wait_at_gate();
  void hold_mid_body();
  // Waits up to `duration`; false when the server stops or the client went away meanwhile.
  bool pause(sockets::Socket client, std::chrono::milliseconds duration);

  sockets::StopSignal stop_;
  sockets::Socket listener_ = sockets::kNoSocket;
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, MirrorFile> files_;
  std::vector<MirrorRequest> requests_;
  std::size_t active_ = 0;
  std::size_t max_active_ = 0;
  std::size_t hold_count_ = 0;
  std::chrono::milliseconds hold_deadline_{0};
  bool gate_closed_ = false;
  std::size_t held_at_gate_ = 0;
  bool mid_body_released_ = false;
  std::vector<std::thread> connections_;
};

}  // namespace zenthor::test
