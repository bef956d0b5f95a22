/*
 * Runs HTTP GETs on one libcurl easy handle, which Impl creates together with its trust settings
 * and keeps across calls. Each get() resets the handle, sets its options and points every callback
 * at a Transfer on its own stack, which lives only for that call. During the transfer,
 * on_connected checks the connection's trust before the request is sent. on_header and on_write
 * hand the final status over once and pass headers and body blocks to the request's callbacks,
 * while on_progress ends idle or cancelled transfers. Once easy_perform returns, get() reads the
 * Transfer's flags in a fixed order to choose between a status and an error.
 */
#include "core/manifest/http_client.hpp"

#include <mutex>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/foundation/version.hpp"
#include "core/manifest/curl_library.hpp"
#include "core/manifest/curl_trust.hpp"
#include "core/manifest/uri.hpp"

namespace zenthor {

namespace {

using Clock = std::chrono::steady_clock;

// The receive buffer size asked of curl: 256 KiB.
constexpr long kBufferSize = 256 * 1024;

// What one transfer's callbacks share with get().
struct Transfer {
  const CurlLibrary* curl = nullptr;
  const HttpRequest* request = nullptr;
  CURL* easy = nullptr;
  const CurlTrust* trust = nullptr;
  std::string_view host;
  // Set by on_connected when the trust check refuses the connection; get() reports it before any
  // other outcome.
  std::optional<Error> untrusted;
  std::chrono::milliseconds idle_timeout{};
  // Idle time counts only once connected, so a slow connect falls under the connect time-out
  // instead.
  bool connected = false;
  Clock::time_point last_activity;
  // Lets report_status hand the status over at most once per transfer, even though both the header
  // and the write callbacks call it.
  bool status_reported = false;
  bool stopped_after_status = false;
  bool body_aborted = false;
  bool timed_out = false;
  bool cancelled = false;
  long status = 0;

  bool cancel_requested() const {
    return request->cancel != nullptr && request->cancel->is_cancelled();
  }

  // Hands the final status to the caller once; false when the caller wants no body.
  bool report_status() {
    if (status_reported) return true;
    long code = 0;
    curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    // Each header block ends in a blank line, so a 100 Continue followed by a 200 calls this
    // twice: the first call returns here with 100, and the second reports 200.
    if (code < 200) return true;  // an interim answer such as 100 Continue
    status_reported = true;
    status = code;
    if (request->on_status && !request->on_status(code)) {
      stopped_after_status = true;
      // The callback then returns 0, which curl treats as a write error and which ends the
      // transfer; this flag tells get() that the stop was wanted.
      return false;
    }
    return true;
  }
};

int on_connected(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  if (auto trusted = t->trust->check_connection(*t->curl, t->easy, t->host); !trusted) {
    t->untrusted = std::move(trusted).error();
    // Aborting here, once connected but before the request goes out, means no request is sent to a
    // host the trust check refused.
    return CURL_PREREQFUNC_ABORT;
  }
  t->connected = true;
  t->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t total = size * count;
  t->last_activity = Clock::now();
  std::string_view line(data, total);
  // A blank line ends a header block, the point at which the status and all headers of that answer
  // are in.
  if (line == "\r\n" || line == "\n") {
    if (!t->report_status()) return 0;
    return total;
  }
  const std::size_t colon = line.find(':');
  // Lines without a colon, such as the status line, never reach on_header. For example,
  // "Content-Length:  42\r\n" gives the name "Content-Length" and the value "42".
  if (t->request->on_header && colon != std::string_view::npos) {
    const auto trimmed = [](std::string_view text) {
      const std::size_t first = text.find_first_not_of(" \t\r\n");
      if (first == std::string_view::npos) return std::string_view();
      return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    };
    t->request->on_header(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return total;
}

std::size_t on_write(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t total = size * count;
  t->last_activity = Clock::now();
  // report_status does nothing once it has run. When it has not, it makes sure on_status sees the
  // status before the first body block.
  if (!t->report_status()) return 0;
  // The block is handed over before a cancel is honoured, so bytes already received are kept.
  if (t->request->on_body && !t->request->on_body(std::string_view(data, total))) {
    t->body_aborted = true;
    return 0;
  }
  if (t->cancel_requested()) {
    t->cancelled = true;
    return 0;
  }
  return total;
}

// curl calls this at least about once a second, also while nothing arrives: the place for the
// idle time-out (curl's own low-speed check fires several seconds late) and for a cancel.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancel_requested()) {
    t->cancelled = true;
    return 1;
  }
  // With a 60 s idle time-out, a transfer whose last header or body block came 60 s ago ends on
  // the next call. Returning 1 makes curl abort the transfer.
  if (t->connected && Clock::now() - t->last_activity >= t->idle_timeout) {
    t->timed_out = true;
    return 1;
  }
  return 0;
}

// 60000 ms reads as "60 s", and 1500 ms as "1500 ms".
std::string describe_duration(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return fmt::format("{} s", duration.count() / 1000);
  return fmt::format("{} ms", duration.count());
}

// Frees the request's header list when get() returns, on every return path.
struct HeaderList {
  const CurlLibrary* curl = nullptr;
  curl_slist* list = nullptr;
  ~HeaderList() { curl->slist_free_all(list); }
};

}  // namespace

struct HttpClient::Impl {
  HttpClientProfile profile;
  const CurlLibrary* curl = nullptr;
  CURL* easy = nullptr;
  std::optional<CurlTrust> trust;
  std::optional<Error> setup_error;

  // Setup failures are stored in setup_error rather than thrown, so each get() returns them. A
  // later failure replaces an earlier one.
  explicit Impl(HttpClientProfile p) : profile(std::move(p)) {
    auto library = curl_library();
    if (!library) {
      setup_error = std::move(library).error();
      return;
    }
    curl = *library;
    easy = curl->easy_init();
    if (easy == nullptr) setup_error = Error("could not create an HTTP client");
    auto made = CurlTrust::make(profile.extra_ca_pem);
    if (made) {
      trust = std::move(*made);
    } else {
      setup_error = std::move(made).error();
    }
  }

  ~Impl() {
    if (easy != nullptr) curl->easy_cleanup(easy);
  }
};

HttpClientProfile launcher_http_profile() {
  HttpClientProfile profile;
  // kVersion is appended to the product name; the other fields keep their defaults (15 s connect,
  // 60 s idle, no extra CA).
  profile.user_agent = std::string("ZenthorLauncher/") + kVersion;
  return profile;
}

HttpClient::HttpClient(HttpClientProfile profile)
    : impl_(std::make_unique<Impl>(std::move(profile))) {}
HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

Result<long> HttpClient::get(const HttpRequest& request) {
  // A client whose setup failed never touches curl; every call returns the same stored error.
  if (impl_->setup_error) return fail(*impl_->setup_error);
  CURL* easy = impl_->easy;
  const CurlLibrary& curl = *impl_->curl;
  const HttpClientProfile& profile = impl_->profile;

  // A reset keeps the connection cache, so a worker's next file reuses the connection.
  curl.easy_reset(easy);
  // The handle points at this Transfer only during easy_perform, which is why it can live on this
  // stack frame.
  Transfer t;
  t.curl = &curl;
  t.request = &request;
  t.trust = &*impl_->trust;
  if (auto parsed = uri::parse_uri(request.url); parsed && parsed->authority) {
    t.host = parsed->authority->bare_host();
  }
  t.easy = easy;
  t.idle_timeout = profile.idle_timeout;
  t.last_activity = Clock::now();

  HeaderList headers{&curl};
  for (const HttpHeader& header : request.headers) {
    headers.list = curl.slist_append(headers.list, (header.name + ": " + header.value).c_str());
  }
  char error_text[CURL_ERROR_SIZE] = {};

  curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
  curl.easy_setopt(easy, CURLOPT_USERAGENT, profile.user_agent.c_str());
  // Only http and https are allowed, redirects included. With FOLLOWLOCATION off, a 3xx answer
  // comes back to the caller as its status.
  curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps curl from using signals for its time-outs, which matters when several download workers
  // run clients on their own threads.
  curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(profile.connect_timeout.count()));
  curl.easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
  // Peer and host name verification are set on every request; trust->apply then adds the
  // configured trust on top.
  curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  impl_->trust->apply(curl, easy);
  curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl.easy_setopt(easy, CURLOPT_PREREQFUNCTION, &on_connected);
  curl.easy_setopt(easy, CURLOPT_PREREQDATA, &t);
  curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
  curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_write);
  curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  // Progress has to be enabled for curl to call the xferinfo callback at all.
  curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

  const CURLcode rc = curl.easy_perform(easy);
  // error_text lives on this stack frame, so the handle must not keep pointing at it once get()
  // returns.
  curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

  // The flags are read before rc, because a callback's abort also makes rc a failure. A stop after
  // the status counts as a success even though curl reports a write error.
  if (t.untrusted) return fail(std::move(*t.untrusted));
  if (t.stopped_after_status) return t.status;
  if (t.cancelled) return fail("cancelled");
  if (t.timed_out) return fail("no data received for " + describe_duration(t.idle_timeout));
  if (t.body_aborted) return fail("aborted");
  if (rc != CURLE_OK) {
    // curl's detailed text is used when it wrote one, and the code's generic message otherwise.
    return fail(error_text[0] != '\0' ? std::string(error_text) : curl.easy_strerror(rc));
  }
  // When no callback reported the status during the transfer, on_status still gets its single call
  // here, and a false from it still returns the status.
  if (!t.report_status()) return t.status;
  // A status that is still unreported was below 200; it is returned just as curl gives it.
  if (!t.status_reported) {
    long code = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  return t.status;
}

}  // namespace zenthor
