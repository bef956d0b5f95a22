// Libraries opened on first use, and tables of their functions bound by name.

#include "core/platform/shared_library.hpp"

#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

// A function no library has, declared so that a table can name it; never called.
extern "C" void zenthor_no_such_function();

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

#define ZENTHOR_TWO_LIBRARY_FUNCTIONS(X) \
  X(sha256, EVP_sha256)                  \
  X(cert_store, SSL_CTX_get_cert_store)
struct TwoLibraries {
  ZENTHOR_LIBRARY_FUNCTIONS(ZENTHOR_TWO_LIBRARY_FUNCTIONS)
};

#define ZENTHOR_LACKING_FUNCTIONS(X) \
  X(easy_init, curl_easy_init)       \
  X(missing, zenthor_no_such_function)
struct Lacking {
  ZENTHOR_LIBRARY_FUNCTIONS(ZENTHOR_LACKING_FUNCTIONS)
};

// A table draws on every library it names, each function from the first that has it, and is
// refused whole when one function is nowhere.
TEST(SharedLibrary, TablesAreBoundWholeFromTheirLibrariesOrNotAtAll) {
  auto both = bind_functions<TwoLibraries>({SystemLibrary::Crypto, SystemLibrary::Ssl});
  ASSERT_TRUE(both.has_value()) << both.error();
  EXPECT_NE(both->sha256, nullptr);
  EXPECT_NE(both->cert_store, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(both->sha256),
            load_system_library(SystemLibrary::Crypto)->symbol("EVP_sha256"));

  const std::string crypto = load_system_library(SystemLibrary::Crypto)->file_name();
  const std::string curl = load_system_library(SystemLibrary::Curl)->file_name();
  auto crypto_only = bind_functions<TwoLibraries>({SystemLibrary::Crypto});
  ASSERT_FALSE(crypto_only.has_value());
  EXPECT_EQ(crypto_only.error(), crypto + " lacks SSL_CTX_get_cert_store");

  auto lacking = bind_functions<Lacking>({SystemLibrary::Curl, SystemLibrary::Crypto});
  ASSERT_FALSE(lacking.has_value());
  EXPECT_EQ(lacking.error(), curl + " and " + crypto + " lack zenthor_no_such_function");
}

}  // namespace
}  // namespace zenthor::platform
