#include "core/platform/reparse_tag.hpp"

#include <gtest/gtest.h>

namespace zenthor::platform {
namespace {

// Wine cannot make any tag but a link's, so the table is the test of what the Windows code does
// with each: a link is never followed or copied, anything else is the file or folder itself.
TEST(ReparseTag, OnlyLinksTagsAreLinks) {
  const struct {
    const char* name;
    std::uint32_t tag;
    bool link;
  } cases[] = {
      {"symbolic link", kReparseTagSymlink, true},
      {"junction or mount point", kReparseTagMountPoint, true},
      {"WSL link", kReparseTagLxSymlink, true},
      {"a tag the listing does not give (Wine)", kReparseTagUnknown, true},
      {"deduplicated file", kReparseTagDedup, false},
      {"cloud placeholder", kReparseTagCloud, false},
      {"cloud placeholder of another provider", 0x9000301A, false},
      {"compressed system file", kReparseTagWof, false},
      {"app execution alias", 0x8000001B, false},
      {"Unix socket", 0x80000023, false},
  };
  for (const auto& c : cases) EXPECT_EQ(reparse_tag_is_link(c.tag), c.link) << c.name;
}

}  // namespace
}  // namespace zenthor::platform
