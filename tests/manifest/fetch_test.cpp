/*
 * Checks how a list is fetched from a web address, a local path or a file URL, and what it must
 * pass before it is returned: status, body size, idle time-outs, certificates, and the rules on
 * mirror and update addresses for public and loopback lists. It also covers the saved copy, kept
 * under one exact address, which load_manifest_cache checks again by the same rules, and the
 * signature beside a list. Each FetchTest case gets a throwaway profile, so the saved-copy file
 * never leaks between tests. The local HttpServer serves the lists; error_of turns a fetch into
 * its error text so cases can compare whole messages.
 */
#include "core/manifest/fetch.hpp"

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/manifest/list_source.hpp"
#include "tests/support/http_server.hpp"
#include "tests/support/temp_profile.hpp"
#include "tests/support/test_ca.hpp"

namespace zenthor {
namespace {

using test::HttpServer;
namespace fs = std::filesystem;

// Sixty-four lowercase hex characters, the shape of a SHA-256 digest, for the entries the tests
// splice in through list_json's extra text.
const std::string kFetchedDigest(64, 'c');

// Builds a list with one mirror and one file. The text in extra goes after the files array and
// before the closing brace, so it must begin with a comma. The file's digest is written in
// uppercase; FetchesAndChecksAListOverHttp expects it back in lowercase.
std::string list_json(const std::string& mirror, const std::string& extra = "") {
  return R"({"format":1,"name":"VELMORA Zenthor","fs_game":"mods/zenthor",)"
         R"("server":"127.0.0.1:28960","mirrors":[")" +
         mirror +
         R"("],"built_at":"2026-12-01","files":[{"path":"mods/zenthor/z.iwd",)"
         R"("size":3,"sha256":")" +
         std::string(64, 'C') + R"("}])" + extra + "}";
}

// Each test gets a throwaway profile and its own copy of the launcher's client profile.
class FetchTest : public ::testing::Test {
 protected:
  // Sets the test CA on http_, so it counts only for fetches made after this call.
  void trust_test_ca() { http_.extra_ca_pem = test::test_certificates().ca_pem; }

  // Gives "(fetched)" on success, so a check that expected an error fails with a readable value
  // instead of an empty string.
  std::string error_of(const std::string& url) {
    auto manifest = fetch_manifest(list_source(url), http_);
    if (manifest) return "(fetched)";
    return manifest.error().to_string();
  }

  test::TempProfile profile_;
  // A copy per test: cases change its idle_timeout or extra CA before fetching without touching
  // the launcher's own profile.
  HttpClientProfile http_ = launcher_http_profile();
};

TEST_F(FetchTest, FetchesAndChecksAListOverHttp) {
  HttpServer server;
  server.serve("/manifest.json", list_json("http://127.0.0.1:1/files"), "application/json");
  auto manifest = fetch_manifest(list_source(server.url("/manifest.json")), http_);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  EXPECT_EQ(manifest->name, "VELMORA Zenthor");
  EXPECT_EQ(manifest->files[0].sha256, std::string(64, 'c'));
}

TEST_F(FetchTest, TrailingSlashIsDroppedAndQueryIsSentAsWritten) {
  HttpServer server;
  std::string target;
  server.on_get("/manifest.json",
                [&](const httplib::Request& request, httplib::Response& response) {
                  target = request.target;
                  response.set_content(list_json("http://127.0.0.1:1/files"), "application/json");
                });
  // Both trailing slashes are dropped before the request, so the server sees the bare path.
  ASSERT_TRUE(fetch_manifest(list_source(server.url("/manifest.json//")), http_));
  EXPECT_EQ(target, "/manifest.json");
  // The query goes out as written, including "x", which has no value.
  ASSERT_TRUE(fetch_manifest(list_source(server.url("/manifest.json?v=2&x")), http_));
  EXPECT_EQ(target, "/manifest.json?v=2&x");
}

TEST_F(FetchTest, OnlyStatus200Counts) {
  HttpServer server;
  server.serve("/elsewhere.json", list_json("http://127.0.0.1:1/files"));
  server.on_get("/moved.json", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(server.url("/elsewhere.json"), 301);
  });
  // Each pass registers a handler on the same path with the next status, and each status must come
  // back as the whole error text.
  for (int status : {304, 404, 500}) {
    server.on_get("/status.json", [status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
    });
    const std::string url = server.url("/status.json");
    EXPECT_EQ(error_of(url), "GET " + url + " returned HTTP " + std::to_string(status))
        << "the message is the whole error";
  }
  // A redirect is an error like any other status: it carries no added context, and the target it
  // names is never requested.
  const std::string url = server.url("/moved.json");
  auto moved = fetch_manifest(list_source(url), http_);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().to_string(), "GET " + url + " returned HTTP 301");
  EXPECT_TRUE(moved.error().contexts().empty());
  EXPECT_EQ(server.request_count("/elsewhere.json"), 0);
}

TEST_F(FetchTest, BodyLimitIsTenMebibytes) {
  HttpServer server;
  constexpr std::size_t kLimit = 10 * 1024 * 1024;
  // A valid list padded with white space to exactly the limit passes.
  std::string exact = list_json("http://127.0.0.1:1/files");
  // White space after a JSON value is still valid, so the padding brings the body to exactly
  // 10485760 bytes without changing the list.
  exact.append(kLimit - exact.size(), ' ');
  server.serve("/exact.json", exact, "application/json");
  auto manifest = fetch_manifest(list_source(server.url("/exact.json")), http_);
  EXPECT_TRUE(manifest) << manifest.error().to_string();

  // One byte past the limit fails while the body is read, not when it is parsed.
  server.serve("/over.json", exact + " ", "application/json");
  const std::string error = error_of(server.url("/over.json"));
  EXPECT_TRUE(error.starts_with("read manifest body: ")) << error;
}

TEST_F(FetchTest, BodyWithoutEndIsCut) {
  HttpServer server;
  server.on_get("/endless.json", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/json",
                                          [](std::size_t, httplib::DataSink& sink) {
                                            const std::string block(64 * 1024, ' ');
                                            // The provider writes 64 KiB blocks with no end; it
                                            // returns what sink.write returns, so it stops once
                                            // the client drops the connection after reaching the
                                            // limit.
                                            return sink.write(block.data(), block.size());
                                          });
  });
  const std::string error = error_of(server.url("/endless.json"));
  EXPECT_TRUE(error.starts_with("read manifest body: ")) << error;
}

TEST_F(FetchTest, StalledHostsAreCutByTheIdleTimeout) {
  HttpServer server;
  server.on_get("/silent.json", [&](const httplib::Request&, httplib::Response& response) {
    // The handler blocks before any header is sent, so the time-out is reported against the GET
    // itself.
    server.stall_until_stopped();
    response.status = 500;
  });
  server.on_get("/half.json", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/json",
                                          [&](std::size_t, httplib::DataSink& sink) {
                                            // Ten bytes of body arrive before the stall, so this
                                            // time-out falls in the body read and carries that
                                            // context instead of the GET.
                                            sink.write("{\"format\":", 10);
                                            server.stall_until_stopped();
                                            return false;
                                          });
  });
  // Long enough for a slow (sanitized) server to send its headers, short enough for a test.
  http_.idle_timeout = std::chrono::milliseconds(1500);

  const std::string silent = server.url("/silent.json");
  EXPECT_EQ(error_of(silent), "GET " + silent + ": no data received for 1500 ms");
  EXPECT_EQ(error_of(server.url("/half.json")), "read manifest body: no data received for 1500 ms");
}

TEST_F(FetchTest, HttpsIsTrustedThroughTheTestCaOnly) {
  HttpServer server(HttpServer::Scheme::Https);
  server.serve("/manifest.json", list_json("http://127.0.0.1:1/files"), "application/json");
  const std::string url = server.url("/manifest.json");

  // Without the test CA, the request fails under the GET context, before any list is read.
  const std::string refused = error_of(url);
  EXPECT_TRUE(refused.starts_with("GET " + url + ": ")) << refused;

  trust_test_ca();
  auto manifest = fetch_manifest(list_source(url), http_);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
}

// A list served from a host name counts as public, even when the name is localhost: its
// mirrors must then be HTTPS on hosts that are not this machine.
TEST_F(FetchTest, PublicListMustUsePublicHttpsMirrors) {
  HttpServer server(HttpServer::Scheme::Https);
  trust_test_ca();
  // The list is reached through the name localhost below, which makes it public, so only this
  // HTTPS mirror on another host is allowed.
  server.serve("/public.json", list_json("https://files.example.com/zenthor"));
  server.serve("/loopback-mirror.json", list_json("http://127.0.0.1:1/files"));
  server.serve("/localhost-mirror.json", list_json("https://localhost/files"));
  // The same server under a host name instead of the loopback address that server.url gives.
  const std::string base = "https://localhost:" + std::to_string(server.port());

  auto manifest = fetch_manifest(list_source(base + "/public.json"), http_);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  EXPECT_EQ(error_of(base + "/loopback-mirror.json"), "public file downloads require HTTPS");
  EXPECT_EQ(error_of(base + "/localhost-mirror.json"),
            "public manifest cannot use a loopback download");
  // The same loopback mirror is fine in a list fetched from the loopback address.
  EXPECT_TRUE(fetch_manifest(list_source(server.url("/loopback-mirror.json")), http_));
}

// Hosts that libcurl would decode to this machine: refused in a public list's mirrors and
// updates, and as the list's own address before anything is requested.
TEST_F(FetchTest, HostsHiddenBehindEscapesAreRefused) {
  // Three escaped spellings of a host; none may be taken for a normal public host.
  const std::string hidden_hosts[] = {
      "127.0.0.%31",
      "%6c%6f%63%61%6c%68%6f%73%74",
      "%EF%BD%8C%EF%BD%8F%EF%BD%83%EF%BD%81%EF%BD%8C%EF%BD%88%EF%BD%8F%EF%BD%93%EF%BD%94",
  };
  HttpServer server(HttpServer::Scheme::Https);
  trust_test_ca();
  const std::string base = "https://localhost:" + std::to_string(server.port());
  for (const std::string& host : hidden_hosts) {
    SCOPED_TRACE(host);
    server.serve("/mirror.json", list_json("https://" + host + "/files"));
    EXPECT_EQ(error_of(base + "/mirror.json"), "invalid download URL host");
    // The same host in the launcher update's URL instead of a mirror is refused with the same
    // message.
    server.serve("/update.json", list_json("https://files.example.com/zenthor",
                                           R"(,"launcher":{"version":"9","url":"https://)" + host +
                                               R"(/ZenthorLauncher.exe","size":1,"sha256":")" +
                                               kFetchedDigest + R"("})"));
    EXPECT_EQ(error_of(base + "/update.json"), "invalid download URL host");

    // The count before the next fetch, so any request it made would show in the comparison below.
    const int requests = server.request_count();
    const std::string address =
        "https://" + host + ":" + std::to_string(server.port()) + "/mirror.json";
    // The escaped host as the list's own address is refused before a connection is made.
    EXPECT_EQ(error_of(address), "invalid download URL host");
    EXPECT_EQ(server.request_count(), requests) << "nothing was requested";
  }
}

TEST_F(FetchTest, PlainHttpToAHostNameIsRefusedBeforeAnyRequest) {
  HttpServer server;
  server.serve("/manifest.json", list_json("http://127.0.0.1:1/files"));
  const std::string url = "http://localhost:" + std::to_string(server.port()) + "/manifest.json";
  // Plain HTTP to a host name fails before any request, both for localhost and for an outside
  // name, as the zero count below shows.
  EXPECT_EQ(error_of(url), "public file downloads require HTTPS");
  EXPECT_EQ(error_of("http://files.example.com/manifest.json"),
            "public file downloads require HTTPS");
  EXPECT_EQ(server.request_count(), 0);
}

TEST_F(FetchTest, ReaderErrorsKeepTheirContext) {
  HttpServer server;
  // The mirror "/m" would pass in a loopback list, so the missing files field is the only fault.
  server.serve("/no-files.json", R"({"format":1,"name":"n","fs_game":"mods/zenthor",
    "server":"127.0.0.1:1","mirrors":["/m"],"built_at":"b"})");
  const std::string no_files = error_of(server.url("/no-files.json"));
  // The JSON reader's own message stays after the fixed prefix.
  EXPECT_TRUE(no_files.starts_with("manifest is not valid JSON: missing field `files`"))
      << no_files;
}

TEST_F(FetchTest, EmptyMirrorListIsRefusedAlone) {
  HttpServer server;
  std::string list = list_json("x");
  // Replaces the five characters ["x"] with an empty array, so the missing mirror is the only
  // fault and its message is the whole error.
  list.replace(list.find("[\"x\"]"), 5, "[]");
  server.serve("/manifest.json", list);
  EXPECT_EQ(error_of(server.url("/manifest.json")), "manifest has no file mirror");
}

TEST_F(FetchTest, LocalListsByPathAndFileUrl) {
  test::TempDir dir;
  const fs::path file = dir.path() / "manifest.json";
  // A local list may name local folders and plain HTTP on loopback as mirrors.
  // The folder as a JSON string (a Windows path has backslashes).
  std::string mirror = (dir.path() / "mirror").string();
  // Doubles each backslash for JSON. The search resumes two past the insert, beyond both the new
  // and the old backslash: C:\a\b becomes C:\\a\\b.
  for (std::size_t at = mirror.find('\\'); at != std::string::npos;
       at = mirror.find('\\', at + 2)) {
    mirror.insert(at, 1, '\\');
  }
  // The extra entry names plain HTTP on loopback, which a local list may use.
  test::write_file(file,
                   list_json(mirror, R"(,"cod4x":{"url":"http://127.0.0.1:1/cod4x.exe","size":1,)"
                                     R"("sha256":")" +
                                         kFetchedDigest + R"("})"));
  auto by_path = fetch_manifest(list_source(file.string()), http_);
  ASSERT_TRUE(by_path) << by_path.error().to_string();
  auto by_url = fetch_manifest(list_source("file://" + file.string()), http_);
  ASSERT_TRUE(by_url) << by_url.error().to_string();
  // A plain path and a file URL to the same file give equal lists.
  EXPECT_EQ(*by_path, *by_url);

  const fs::path missing = dir.path() / "missing.json";
  // A missing local file fails with the system's error text after the path.
  EXPECT_EQ(error_of("file://" + missing.string()),
            "read " + missing.string() + ": No such file or directory");
}

TEST_F(FetchTest, SavedCopyIsUsedForTheExactUrlOnly) {
  HttpServer server;
  server.serve("/manifest.json", list_json("http://127.0.0.1:1/files"));
  const std::string url = server.url("/manifest.json");
  auto manifest = fetch_manifest(list_source(url), http_);
  ASSERT_TRUE(manifest);
  EXPECT_FALSE(load_manifest_cache(list_source(url))) << "nothing saved yet";

  // The saved copy is keyed by this exact URL string.
  save_manifest_cache(url, *manifest);
  const fs::path cache = profile_.data_dir() / "manifest-cache.json";
  EXPECT_EQ(AppPaths::manifest_cache_file(), cache);
  // The file holds exactly what CachedManifest::to_json gives for this URL and list.
  EXPECT_EQ(test::read_file_text(cache), CachedManifest::to_json(url, *manifest));

  server.stop();  // the host goes down
  // With the server down, the live fetch fails while the saved copy still loads below.
  EXPECT_FALSE(fetch_manifest(list_source(url), http_));
  auto saved = load_manifest_cache(list_source(url));
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, *manifest);

  // The lookup does not normalise the address the way a fetch does: an added slash, an added query
  // or an uppercase scheme each miss the saved copy.
  EXPECT_FALSE(load_manifest_cache(list_source(url + "/")));
  EXPECT_FALSE(load_manifest_cache(list_source(url + "?v=1")));
  EXPECT_FALSE(load_manifest_cache(list_source("HTTP" + url.substr(4))));
}

TEST_F(FetchTest, SavedCopyMustStillPassTheRules) {
  Manifest manifest = *Manifest::from_json(list_json("http://127.0.0.1:1/files"));
  manifest.files[0].sha256 = kFetchedDigest;
  const std::string url = "http://127.0.0.1:9/manifest.json";
  save_manifest_cache(url, manifest);
  ASSERT_TRUE(load_manifest_cache(list_source(url)));

  const fs::path cache = AppPaths::manifest_cache_file();
  // Edited by hand: a mirror with a query.
  std::string bytes = test::read_file_text(cache);
  // Replaces the six characters /files with the same path plus a query, which a mirror may not
  // carry.
  bytes.replace(bytes.find("/files"), 6, "/files?x=1");
  test::write_file(cache, bytes);
  EXPECT_FALSE(load_manifest_cache(list_source(url)));

  // A loopback mirror was fine for a loopback list but not once the same URL... is public.
  const std::string public_url = "https://files.example.com/manifest.json";
  // Each save replaces the one saved-copy file, so each load below sees only the latest save.
  save_manifest_cache(public_url, manifest);
  // The loopback mirror is checked against the public list address it is now saved under, and
  // refused.
  EXPECT_FALSE(load_manifest_cache(list_source(public_url)));

  // A cached URL that itself breaks the rules is not used either.
  const std::string plain_public = "http://files.example.com/manifest.json";
  save_manifest_cache(plain_public, manifest);
  EXPECT_FALSE(load_manifest_cache(list_source(plain_public)));

  // Unreadable bytes give no saved copy instead of an error.
  test::write_file(cache, "{not json");
  EXPECT_FALSE(load_manifest_cache(list_source(url)));
}

// An unchanged list leaves the saved copy as it is (the same file, not a rewritten one); a
// changed list, or a copy edited on the disk, is written again.
TEST_F(FetchTest, SavedCopyIsRewrittenOnlyWhenItsBytesChange) {
  Manifest manifest = *Manifest::from_json(list_json("http://127.0.0.1:1/files"));
  const std::string url = "http://127.0.0.1:9/manifest.json";
  const fs::path cache = AppPaths::manifest_cache_file();
  save_manifest_cache(url, manifest);
  // A file written again carries the time of that write.
  const auto a_day_ago = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // Moving the write time back a day lets the next save show whether it wrote the file: an
  // unchanged list must leave the time within an hour of that mark.
  fs::last_write_time(cache, a_day_ago);
  save_manifest_cache(url, manifest);
  EXPECT_LT(fs::last_write_time(cache), a_day_ago + std::chrono::hours(1))
      << "an unchanged list was written again";

  // The bytes on disk no longer match, so the same list is written again.
  test::write_file(cache, "{not json");
  save_manifest_cache(url, manifest);
  EXPECT_EQ(test::read_file_text(cache), CachedManifest::to_json(url, manifest));

  // A changed list is written again, and the new size loads back.
  manifest.files[0].size = 4;
  save_manifest_cache(url, manifest);
  EXPECT_EQ(test::read_file_text(cache), CachedManifest::to_json(url, manifest));
  ASSERT_TRUE(load_manifest_cache(list_source(url)));
  EXPECT_EQ(load_manifest_cache(list_source(url))->files[0].size, 4u);
}

TEST_F(FetchTest, SaveFailuresAreIgnored) {
  // The data folder cannot exist: its parent is a file.
  const fs::path blocker = profile_.root() / "blocker";
  test::write_file(blocker, "x");
  // The data folder would sit under a file, so it cannot be created.
  profile_.set_local_app_data(blocker);
  Manifest manifest = *Manifest::from_json(list_json("/m"));
  // The save returns nothing and throws nothing: its failure only means there is no copy to load.
  save_manifest_cache("/m.json", manifest);
  EXPECT_FALSE(load_manifest_cache(list_source("/m.json")));
  // The file standing in the way is left as it was.
  EXPECT_EQ(test::read_file_text(blocker), "x");
}

TEST(SignatureLocationTest, AddsSigToThePathBeforeAnyQuery) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://h/m.json", "http://h/m.json.sig"},
      {"https://h/a/m.json?v=2&x", "https://h/a/m.json.sig?v=2&x"},
      {"http://h/m.json/", "http://h/m.json.sig"},
      {"http://h/m.json#top", "http://h/m.json.sig#top"},
      {"/srv/m.json", "/srv/m.json.sig"},
      {"file:///srv/m.json", "/srv/m.json.sig"},
  };
  // ".sig" goes at the end of the path, ahead of any query or fragment; a trailing slash is
  // dropped first, and a file URL becomes a plain path.
  for (const auto& [url, location] : cases) EXPECT_EQ(signature_location(url), location) << url;
}

TEST_F(FetchTest, ASignedWebListIsCheckedOverItsExactBytes) {
  const ListSigningKey key = *generate_list_key();
  const std::string bytes = list_json("http://127.0.0.1:1/files");
  HttpServer server;
  std::string sig_target;
  // The served signature ends in a newline, which is kept as it was served.
  std::string signature = *sign_list(key.private_pem, bytes) + "\n";
  server.serve("/m.json", bytes, "application/json");
  server.on_get("/m.json.sig", [&](const httplib::Request& request, httplib::Response& response) {
    sig_target = request.target;
    response.set_content(signature, "text/plain");
  });

  auto signed_list =
      fetch_signed_manifest(list_source(server.url("/m.json?v=2"), key.public_key), http_);
  ASSERT_TRUE(signed_list) << signed_list.error().to_string();
  // The list's query is carried over to the signature request.
  EXPECT_EQ(sig_target, "/m.json.sig?v=2");
  // The bytes checked are exactly those served, not a rebuilt form of the parsed list.
  EXPECT_EQ(signed_list->signed_bytes.bytes, bytes);
  EXPECT_EQ(signed_list->signed_bytes.signature, signature);

  // More than 1 KiB is no signature.
  signature.append(1024, ' ');
  auto too_long = fetch_signed_manifest(list_source(server.url("/m.json"), key.public_key), http_);
  ASSERT_FALSE(too_long);
  EXPECT_TRUE(too_long.error().to_string().starts_with("file list is not signed: "))
      << too_long.error().to_string();
}

}  // namespace
}  // namespace zenthor
