// Handing the process over to a sibling program.

#include "core/platform/process_replace.hpp"

#include <gtest/gtest.h>

#include "core/platform/process_info.hpp"

namespace zenthor::platform {
namespace {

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
