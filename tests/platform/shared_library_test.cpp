// Libraries opened on first use, and handing the process over to a sibling program.

#include "core/platform/shared_library.hpp"

#include <gtest/gtest.h>

#include "core/platform/process_info.hpp"
#include "core/platform/process_replace.hpp"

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

TEST(ReplaceProcess, SiblingsLiveBesideTheRunningProgramAndAMissingOneIsAnError) {
  const auto sibling = sibling_program("zenthor-no-such-program");
  ASSERT_TRUE(sibling.has_value());
  EXPECT_EQ(sibling->parent_path(), executable_path()->parent_path());

  // Returning at all means the process was not replaced.
  const std::error_code error = replace_process(*sibling, {"--help"});
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace zenthor::platform
