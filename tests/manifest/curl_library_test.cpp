// The HTTP library's table: every function it lists is there, loaded by name on Linux and linked
// on Windows, and calls through it reach libcurl.

#include "core/manifest/curl_library.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

TEST(CurlLibrary, EveryListedFunctionIsBound) {
  auto library = curl_library();
  ASSERT_TRUE(library) << library.error().to_string();
  CurlLibrary table = **library;
  std::vector<std::string> unbound;
  std::size_t listed = 0;
  table.for_each_function([&](const char* name, auto* function) {
    ++listed;
    if (function == nullptr) unbound.push_back(name);
  });
  EXPECT_EQ(listed, 15u);
  EXPECT_TRUE(unbound.empty()) << unbound.front();
  EXPECT_EQ(curl_library().value(), *library) << "bound once per process";
}

TEST(CurlLibrary, UrlFunctionsTakeAUrlApart) {
  const CurlLibrary& curl = *curl_library().value();
  CURLU* url = curl.url();
  ASSERT_NE(url, nullptr);
  ASSERT_EQ(curl.url_set(url, CURLUPART_URL, "http://127.0.0.1:28980/manifest.json", 0), CURLUE_OK);
  struct Part {
    CURLUPart part;
    const char* text;
  };
  for (const Part& p : {Part{CURLUPART_HOST, "127.0.0.1"}, Part{CURLUPART_PORT, "28980"},
                        Part{CURLUPART_PATH, "/manifest.json"}}) {
    char* text = nullptr;
    ASSERT_EQ(curl.url_get(url, p.part, &text, 0), CURLUE_OK) << p.text;
    EXPECT_STREQ(text, p.text);
    curl.free(text);
  }
  curl.url_cleanup(url);
}

}  // namespace
}  // namespace zenthor
