// The four files the program reads as JSON (a file list, the saved list, the hash cache and the
// settings) follow one input rule: whatever one of them refuses, the others refuse too.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/settings.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/hash_cache.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

const std::string kFileList = R"({"format": 1, "name": "n", "fs_game": "mods/zenthor",
  "server": "127.0.0.1:28960", "mirrors": [], "built_at": "b", "files": []})";

struct Reader {
  const char* name;
  std::string good_text;
  // Whether the reader took the text; loaders that never fail give their defaults instead.
  std::function<bool(const std::string&)> takes;
};

// Puts `member` in front of the first member of the object that starts the text.
std::string with_first_member(const std::string& text, const std::string& member) {
  std::string changed = text;
  changed.insert(changed.find('{') + 1, member);
  return changed;
}

TEST(SavedFilesJson, EveryReaderFollowsTheSameInputRule) {
  test::TempProfile profile;
  test::TempDir dir;
  const auto cache_path = dir.path() / "hash-cache.json";

  const std::vector<Reader> readers = {
      {"file list", kFileList,
       [](const std::string& text) { return Manifest::from_json(text).has_value(); }},
      {"saved list", R"({"url": "u", "manifest": )" + kFileList + "}",
       [](const std::string& text) { return CachedManifest::from_json(text).has_value(); }},
      {"hash cache", R"({"entries": {"k": {"size": 1, "mtime_ns": 2, "sha256": "ab"}}})",
       [&](const std::string& text) {
         test::write_file(cache_path, text);
         const HashCache cache = HashCache::load(cache_path);
         EXPECT_FALSE(cache.dirty());
         return cache.entries().size() == 1;
       }},
      {"settings", R"({"player_name": "Ghost"})",
       [](const std::string& text) {
         test::write_file(AppPaths::settings_file(), text);
         const Settings loaded = Settings::load();
         EXPECT_TRUE(loaded.player_name == "Ghost" || loaded == Settings::defaults())
             << "a refused file gives the defaults as a whole";
         return loaded.player_name == "Ghost";
       }},
  };

  struct Variant {
    const char* name;
    std::function<std::string(const std::string&)> change;
    bool taken;
  };
  const Variant variants[] = {
      {"as it is", [](const std::string& t) { return t; }, true},
      {"white space after", [](const std::string& t) { return t + " \r\n\t"; }, true},
      {"byte order mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }, false},
      {"NUL byte then garbage",
       [](const std::string& t) { return t + std::string("\0garbage", 8); }, false},
      {"NUL byte alone", [](const std::string& t) { return t + std::string(1, '\0'); }, false},
      {"repeated unknown key",
       [](const std::string& t) { return with_first_member(t, R"("x": 1, "x": 1, )"); }, false},
      {"repeated key inside an unknown key's value",
       [](const std::string& t) { return with_first_member(t, R"("x": {"a": 1, "a": 2}, )"); },
       true},
  };

  for (const Reader& reader : readers) {
    for (const Variant& variant : variants) {
      SCOPED_TRACE(std::string(reader.name) + ", " + variant.name);
      EXPECT_EQ(reader.takes(variant.change(reader.good_text)), variant.taken);
    }
  }
}

}  // namespace
}  // namespace zenthor
