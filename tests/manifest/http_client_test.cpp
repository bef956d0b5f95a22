/*
 * Checks HttpClient against a local HttpServer: what a GET sends, how statuses and bodies come
 * back, and how each way of ending a transfer is reported. The fetch helper collects the body
 * through on_body, while several cases set on_status and on_body themselves to stop a transfer
 * early. Certificate checks use a profile with or without the test CA, and the time-out and cancel
 * cases rely on server handlers that stall until the server is stopped. A status is never an error
 * here: errors mean transport failure, a refused certificate, a time-out, an abort or a cancel.
 */
#include "core/manifest/http_client.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/foundation/channel.hpp"
#include "tests/support/channel_wait.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/test_ca.hpp"

namespace zenthor {
namespace {

using test::HttpServer;

// The status get returned and every body block joined in order.
struct Response {
  long status = 0;
  std::string body;
};

// on_body always returns true, so only the server, a time-out or the cancel flag can end the
// transfer. A failed get passes its error through; a null cancel means no cancel.
Result<Response> fetch(HttpClient& client, const std::string& url,
                       std::vector<HttpHeader> headers = {}, const CancelFlag* cancel = nullptr) {
  Response response;
  HttpRequest request;
  request.url = url;
  request.headers = std::move(headers);
  request.cancel = cancel;
  request.on_body = [&](std::string_view block) {
    response.body.append(block);
    return true;
  };
  auto status = client.get(request);
  if (!status) return std::unexpected(status.error());
  response.status = *status;
  return response;
}

HttpClientProfile profile_trusting_test_ca() {
  HttpClientProfile profile = launcher_http_profile();
  profile.extra_ca_pem = test::test_certificates().ca_pem;
  return profile;
}

// Defaults: a 15 s connect time-out, a 60 s idle time-out and no extra CA.
TEST(HttpClientProfileTest, DefaultsAreTheLaunchersOwn) {
  const HttpClientProfile profile = launcher_http_profile();
  EXPECT_EQ(profile.user_agent, "ZenthorLauncher/0.3.6");
  EXPECT_EQ(profile.connect_timeout, std::chrono::seconds(15));
  EXPECT_EQ(profile.idle_timeout, std::chrono::seconds(60));
  EXPECT_TRUE(profile.extra_ca_pem.empty());
}

TEST(HttpClientTest, GetsBodyAndSendsUserAgentAndHeaders) {
  HttpServer server;
  std::string user_agent;
  std::string range;
  server.on_get("/file.bin", [&](const httplib::Request& request, httplib::Response& response) {
    user_agent = request.get_header_value("User-Agent");
    range = request.get_header_value("Range");
    response.set_content("0123456789", "application/octet-stream");
  });
  HttpClient client(launcher_http_profile());
  // The server answers the Range header: bytes=4- on the ten digits gives 206 and the tail 456789.
  auto response = fetch(client, server.url("/file.bin"), {{"Range", "bytes=4-"}});
  ASSERT_TRUE(response) << response.error().to_string();
  EXPECT_EQ(response->status, 206);
  EXPECT_EQ(response->body, "456789");
  EXPECT_EQ(user_agent, "ZenthorLauncher/0.3.6");
  EXPECT_EQ(range, "bytes=4-");

  // The same client serves a second request.
  auto again = fetch(client, server.url("/file.bin"));
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, "0123456789");
}

TEST(HttpClientTest, EveryStatusIsHandedBackAndRedirectsAreNotFollowed) {
  HttpServer server;
  server.on_get("/moved", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(server.url("/target"), 301);
  });
  server.serve("/target", "target");
  server.on_get("/error", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content("broken", "text/plain");
  });
  HttpClient client(launcher_http_profile());

  // A 301 is handed back as a status and its target is never requested.
  auto moved = fetch(client, server.url("/moved"));
  ASSERT_TRUE(moved) << moved.error().to_string();
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(server.request_count("/target"), 0);

  auto missing = fetch(client, server.url("/nothing-here"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  auto error = fetch(client, server.url("/error"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status, 500);
  // The body of an error status is still delivered.
  EXPECT_EQ(error->body, "broken");
}

TEST(HttpClientTest, StatusCallbackCanStopBeforeTheBody) {
  HttpServer server;
  server.serve("/big", std::string(1 << 20, 'x'));
  HttpClient client(launcher_http_profile());
  HttpRequest request;
  request.url = server.url("/big");
  long seen = 0;
  std::size_t body_bytes = 0;
  // Returning false here ends the transfer before any body byte, yet get still succeeds with the
  // status, unlike a false from on_body.
  request.on_status = [&](long status) {
    seen = status;
    return false;
  };
  request.on_body = [&](std::string_view block) {
    body_bytes += block.size();
    return true;
  };
  auto status = client.get(request);
  ASSERT_TRUE(status) << status.error().to_string();
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(seen, 200);
  EXPECT_EQ(body_bytes, 0u);
}

TEST(HttpClientTest, BodyCallbackCanAbort) {
  HttpServer server;
  server.serve("/big", std::string(1 << 20, 'x'));
  HttpClient client(launcher_http_profile());
  HttpRequest request;
  request.url = server.url("/big");
  // A false from on_body turns the transfer into the error "aborted".
  request.on_body = [](std::string_view) { return false; };
  auto status = client.get(request);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().to_string(), "aborted");
}

TEST(HttpClientTest, HttpsIsTrustedOnlyThroughTheGivenCa) {
  HttpServer server(HttpServer::Scheme::Https);
  server.serve("/manifest.json", "{}");

  HttpClient trusting(profile_trusting_test_ca());
  auto trusted = fetch(trusting, server.url("/manifest.json"));
  ASSERT_TRUE(trusted) << trusted.error().to_string();
  EXPECT_EQ(trusted->status, 200);
  EXPECT_EQ(trusted->body, "{}");

  HttpClient plain(launcher_http_profile());
  auto refused = fetch(plain, server.url("/manifest.json"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().to_string().find("certificate"), std::string::npos)
      << refused.error().to_string();
  // Only the trusting client's request reached a handler; the refused handshake never did.
  EXPECT_EQ(server.request_count(), 1);
}

TEST(HttpClientTest, UnreadableExtraCaIsAnErrorNotAnOpenDoor) {
  HttpServer server(HttpServer::Scheme::Https);
  server.serve("/manifest.json", "{}");
  HttpClientProfile profile = launcher_http_profile();
  profile.extra_ca_pem = "not a certificate";
  HttpClient client(profile);
  auto refused = fetch(client, server.url("/manifest.json"));
  ASSERT_FALSE(refused);
  // A CA text that cannot be read is reported before any connection, as the zero request count
  // shows.
  EXPECT_EQ(refused.error().to_string(), "the extra CA certificates cannot be read");
  EXPECT_EQ(server.request_count(), 0);
}

TEST(HttpClientTest, IdleTimeoutEndsAStalledBody) {
  HttpServer server;
  server.on_get("/stall", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [&](std::size_t, httplib::DataSink& sink) {
                                            sink.write("first block", 11);
                                            server.stall_until_stopped();
                                            return false;
                                          });
  });
  HttpClientProfile profile = launcher_http_profile();
  // 300 ms appears verbatim in the expected message.
  profile.idle_timeout = std::chrono::milliseconds(300);
  HttpClient client(profile);
  auto response = fetch(client, server.url("/stall"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().to_string(), "no data received for 300 ms");
}

TEST(HttpClientTest, IdleTimeoutAlsoCoversAMissingAnswer) {
  HttpServer server;
  server.on_get("/silent", [&](const httplib::Request&, httplib::Response& response) {
    // The stall comes before the headers, so the idle time-out covers waiting for an answer too.
    server.stall_until_stopped();
    response.set_content("late", "text/plain");
  });
  HttpClientProfile profile = launcher_http_profile();
  profile.idle_timeout = std::chrono::milliseconds(300);
  HttpClient client(profile);
  auto response = fetch(client, server.url("/silent"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().to_string(), "no data received for 300 ms");
}

// The mirror sends its headers, then nothing, and only the idle time-out of an hour could end the
// transfer: the cancel from another thread must, while no byte of the body arrives to look at it.
TEST(HttpClientTest, CancelEndsAStalledTransfer) {
  HttpServer server;
  server.serve_headers_then_stall("/stall");
  HttpClientProfile profile = launcher_http_profile();
  profile.idle_timeout = std::chrono::hours(1);
  HttpClient client(profile);

  CancelFlag cancel;
  std::size_t body_bytes = 0;
  auto [status_tx, status_rx] = make_channel<long>();
  HttpRequest request;
  request.url = server.url("/stall");
  request.cancel = &cancel;
  // Forwards the status to the test thread and returns the send's result as the answer to go on.
  request.on_status = [&status_tx](long status) { return status_tx.send(status); };
  request.on_body = [&](std::string_view block) {
    body_bytes += block.size();
    return true;
  };
  auto [outcome_tx, outcome_rx] = make_channel<Result<long>>();
  std::thread transfer(
      [&client, &request, tx = std::move(outcome_tx)] { tx.send(client.get(request)); });

  // Waiting for the status first makes the cancel land while the transfer stalls in the body, not
  // before the request.
  const std::optional<long> status = test::next_message(status_rx);
  cancel.cancel();  // the GUI thread's cancel, while the mirror stalls
  // An empty outcome after 30 s means the cancel did not end the transfer.
  std::optional<Result<long>> outcome = test::next_message(outcome_rx, std::chrono::seconds(30));
  // A transfer the cancel did not end is let go by the server, so the test ends either way.
  server.stop();
  transfer.join();

  EXPECT_EQ(status, 200) << "the headers arrive before the stall";
  ASSERT_TRUE(outcome.has_value()) << "the cancel did not end the stalled transfer";
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error().to_string(), "cancelled");
  EXPECT_EQ(body_bytes, 0u);
}

// Refused by curl before any connection, in curl's own words.
TEST(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  struct Case {
    const char* url;
    const char* message;
  };
  const Case cases[] = {
      {"ftp://127.0.0.1:1/file", "Protocol \"ftp\" not supported or disabled in libcurl"},
      {"file:///etc/hostname", "Protocol \"file\" not supported or disabled in libcurl"},
  };
  HttpClient client(launcher_http_profile());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Other schemes are refused, and the error is curl's own text.
    auto status = fetch(client, c.url);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().to_string(), c.message);
  }
}

TEST(HttpClientTest, ConnectionRefusedIsATransportError) {
  int port = 0;
  {
    // The server goes out of scope before the request, so its port is used while nothing listens
    // there.
    HttpServer server;
    port = server.port();
  }
  HttpClient client(launcher_http_profile());
  auto status = fetch(client, "http://127.0.0.1:" + std::to_string(port) + "/x");
  ASSERT_FALSE(status);
  // Only checks that some text comes back, since the wording comes from the transport.
  EXPECT_FALSE(status.error().to_string().empty());
}

}  // namespace
}  // namespace zenthor
