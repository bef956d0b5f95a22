#pragma once

// The one HTTP client profile every download uses (file list, mod files, installers, updates):
// user agent "ZenthorLauncher/{version}", 15 s to connect (TLS handshake included), 60 s without
// a received byte ends a transfer, no redirects followed, every status handed to the caller,
// TLS verified against the system's trusted roots. Verification cannot be turned off.
//
// A client is not shared between threads; make one per fetch or per download worker, from the
// profile its caller was given.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/error.hpp"

namespace zenthor {

struct HttpClientProfile {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds idle_timeout{60'000};
  // PEM certificates trusted in addition to the system's roots (a test's own CA).
  std::string extra_ca_pem;
};

// The launcher's own profile. Whoever starts a fetch or a download passes the profile along;
// tests build theirs (shorter time-outs, their own CA) from this one.
HttpClientProfile launcher_http_profile();

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string url;
  std::vector<HttpHeader> headers;
  // Called for each header line of every answer, interim ones included, as name and value with
  // the white space around them removed.
  std::function<void(std::string_view name, std::string_view value)> on_header;
  // Called once when the status line and headers are in; return false to stop before the body
  // (get() then still returns the status).
  std::function<bool(long status)> on_status;
  // Called for each block of the body as it arrives; return false to abort the transfer
  // (get() then fails with "aborted"; the caller knows its own reason).
  std::function<bool(std::string_view block)> on_body;
  // Checked while waiting for data, so a cancel also ends a stalled transfer.
  const CancelFlag* cancel = nullptr;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientProfile profile);
  ~HttpClient();
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;

  // Sends a GET and streams the answer. Returns the HTTP status of the response, whatever it
  // is, or the transport's error (resolution, connection, TLS, time-out, abort, cancel).
  Result<long> get(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zenthor
