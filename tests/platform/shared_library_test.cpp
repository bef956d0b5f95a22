// Libraries opened on first use.

#include "core/platform/shared_library.hpp"

#include <gtest/gtest.h>

namespace zenthor::platform {
namespace {

TEST(SharedLibrary, EverySystemLibraryLoadsAndBindsItsFunctions) {
  struct Case {
    SystemLibrary library;
    const char* function;
  };
  for (const Case& c :
       {Case{SystemLibrary::Curl, "curl_easy_init"}, Case{SystemLibrary::Crypto, "EVP_sha256"},
        Case{SystemLibrary::Ssl, "SSL_CTX_get_cert_store"}}) {
    SCOPED_TRACE(c.function);
    auto library = load_system_library(c.library);
    ASSERT_TRUE(library.has_value()) << library.error();
    void (*function)() = nullptr;
    EXPECT_TRUE(library->bind(c.function, function));
    EXPECT_NE(function, nullptr);
    EXPECT_FALSE(library->bind("zenthor_no_such_function", function));
    EXPECT_EQ(function, nullptr);
  }
}

}  // namespace
}  // namespace zenthor::platform
