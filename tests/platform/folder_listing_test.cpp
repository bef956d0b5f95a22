#include "core/platform/folder_listing.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/path_text.hpp"
#include "tests/support/folder_link.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor::platform {
namespace {

namespace fs = std::filesystem;

// Names beyond ASCII come back as the UTF-8 they were made from (on Windows through UTF-16, not
// the ANSI code page), each with its kind seen without following links.
TEST(FolderListing, NamesInUtf8WithTheirKinds) {
  test::TempDir dir;
  const std::string file = "\xc3\xa4\xd0\x98 map.iwd";  // "äИ map.iwd"
  const std::string folder = "\xe2\x9c\x93 folder";     // "✓ folder"
  std::ofstream(dir.path() / path_from_utf8(file)) << "x";
  fs::create_directory(dir.path() / path_from_utf8(folder));
  test::make_folder_link(dir.path() / path_from_utf8(folder), dir.path() / "linked");

  auto items = list_folder(dir.path());
  ASSERT_TRUE(items) << items.error().message();
  std::sort(items->begin(), items->end(),
            [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].name, "linked");
  EXPECT_EQ((*items)[0].kind, ItemKind::Link);
  EXPECT_EQ((*items)[1].name, file);
  EXPECT_EQ((*items)[1].kind, ItemKind::File);
  EXPECT_EQ((*items)[2].name, folder);
  EXPECT_EQ((*items)[2].kind, ItemKind::Folder);
  for (const auto& item : *items) EXPECT_TRUE(item.unicode_name) << item.name;

  EXPECT_EQ(path_to_utf8(path_from_utf8(file)), file) << "the pair converts back exactly";
  EXPECT_EQ(list_folder(dir.path() / "absent").error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace zenthor::platform
