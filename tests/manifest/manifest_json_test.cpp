#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/manifest/manifest.hpp"

namespace zenthor {
namespace {

const std::string kListedDigest(64, 'a');

// The seven required keys, nothing else.
const std::string kMinimal = R"({
  "format": 1,
  "name": "VELMORA Zenthor",
  "fs_game": "mods/zenthor",
  "server": "127.0.0.1:28960",
  "mirrors": [
    "http://127.0.0.1:8080/files"
  ],
  "built_at": "2026-12-01T10:00:00Z",
  "files": [
    {
      "path": "mods/zenthor/z_custom.iwd",
      "size": 123,
      "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    }
  ]
})";

// Replaces the first occurrence of `from` in the minimal list.
std::string minimal_with(const std::string& from, const std::string& to) {
  std::string text = kMinimal;
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

std::string read_error(const std::string& text) {
  auto manifest = Manifest::from_json(text);
  if (manifest) return "(read)";
  return manifest.error().to_string();
}

Manifest full_manifest() {
  Manifest m;
  m.format = 1;
  m.name = "VELMORA Zenthor";
  m.fs_game = "mods/zenthor";
  m.server = "cod4.example.com:28960";
  m.mirrors = {"https://a.example.com/z", "https://b.example.com/z"};
  m.built_at = "2026-12-01 10:00";
  m.files = {{"mods/zenthor/a.iwd", 1, kListedDigest, false},
             {"usermaps/mp_x/mp_x.ff", 18446744073709551615ull, kListedDigest, true}};
  m.motd = "Welcome";
  m.links = {{"Discord", "https://discord.example.com"}};
  m.launcher = LauncherUpdate{"0.4.0", "https://dl.example.com/L.exe", 5, kListedDigest};
  m.maps = {"mp_x"};
  m.extra_maps = {"mp_y", "mp_z"};
  m.cod4x = Cod4xInstaller{"", "https://dl.example.com/cod4x.exe", 7, kListedDigest};
  return m;
}

TEST(ManifestReadTest, MinimalListReadsWithDefaultsAndWritesBackTheSameBytes) {
  auto manifest = Manifest::from_json(kMinimal);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  EXPECT_EQ(manifest->format, 1u);
  EXPECT_EQ(manifest->files.size(), 1u);
  EXPECT_EQ(manifest->files[0].size, 123u);
  EXPECT_FALSE(manifest->files[0].optional);
  EXPECT_FALSE(manifest->motd);
  EXPECT_TRUE(manifest->links.empty());
  EXPECT_FALSE(manifest->launcher);
  EXPECT_TRUE(manifest->maps.empty());
  EXPECT_TRUE(manifest->extra_maps.empty());
  EXPECT_FALSE(manifest->cod4x);
  EXPECT_EQ(manifest->to_json_indented(), kMinimal);
}

TEST(ManifestReadTest, NullOnlyWhereAllowed) {
  auto with_null_motd = Manifest::from_json(minimal_with(R"("format": 1,)",
                                                         R"("format": 1, "motd": null,
    "launcher": null, "cod4x": null,)"));
  ASSERT_TRUE(with_null_motd) << with_null_motd.error().to_string();
  EXPECT_FALSE(with_null_motd->motd);
  EXPECT_FALSE(with_null_motd->launcher);

  for (const char* key : {"links", "maps", "extra_maps", "name"}) {
    const std::string error = read_error(
        minimal_with(R"("format": 1,)", std::string(R"("format": 1, ")") + key + R"(": null,)"));
    EXPECT_TRUE(error.starts_with("invalid type: null")) << key << ": " << error;
  }
  EXPECT_TRUE(read_error(minimal_with(R"("size": 123,)", R"("size": 123, "optional": null,)"))
                  .starts_with("invalid type: null"));
}

TEST(ManifestReadTest, WholeNumbersOnly) {
  struct Case {
    const char* size;
    const char* error_start;  // nullptr: reads
  };
  const Case cases[] = {
      {"0", nullptr},
      {"18446744073709551615", nullptr},
      {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected u64"},
      {"123456789012345678901234567890", "invalid value: integer"},
      {"12.0", "invalid type: floating point `12.0`"},
      {"1e3", "invalid type: floating point `1e3`"},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"-0", "invalid value: integer `0`, expected u64"},
      {"+1", "parse error"},
      {"01", "parse error"},
      {"\"12\"", "invalid type: string, expected u64"},
      {"true", "invalid type: boolean `true`, expected u64"},
  };
  for (const Case& c : cases) {
    const std::string text = minimal_with("\"size\": 123", std::string("\"size\": ") + c.size);
    auto manifest = Manifest::from_json(text);
    if (c.error_start == nullptr) {
      ASSERT_TRUE(manifest) << c.size << ": " << manifest.error().to_string();
      EXPECT_EQ(std::to_string(manifest->files[0].size), c.size);
    } else {
      ASSERT_FALSE(manifest) << c.size;
      EXPECT_TRUE(manifest.error().to_string().starts_with(c.error_start))
          << c.size << ": " << manifest.error().to_string();
    }
  }

  auto max_format = Manifest::from_json(minimal_with("\"format\": 1", "\"format\": 4294967295"));
  ASSERT_TRUE(max_format);
  EXPECT_EQ(max_format->format, 4294967295u);
  EXPECT_TRUE(read_error(minimal_with("\"format\": 1", "\"format\": 4294967296"))
                  .starts_with("invalid value: integer `4294967296`, expected u32"));
}

TEST(ManifestReadTest, DuplicateAndMissingFieldsAtEveryLevel) {
  EXPECT_TRUE(read_error(minimal_with(R"("files": [)", R"("files": [], "files": [)"))
                  .starts_with("duplicate field `files`"));
  EXPECT_TRUE(read_error(minimal_with(R"("size": 123,)", R"("size": 123, "size": 1,)"))
                  .starts_with("duplicate field `size`"));
  // Keys of no meaning here too: a repeated key is refused wherever the reader looks.
  EXPECT_TRUE(read_error(minimal_with(R"("format": 1,)", R"("format": 1, "x": 1, "x": 1,)"))
                  .starts_with("duplicate field `x`"));
  EXPECT_TRUE(read_error(minimal_with(R"("size": 123,)", R"("size": 123, "x": [], "x": [],)"))
                  .starts_with("duplicate field `x`"));
  EXPECT_TRUE(read_error(minimal_with(R"("size": 123,)", "")).starts_with("missing field `size`"));
  EXPECT_TRUE(read_error(minimal_with(R"("name": "VELMORA Zenthor",)", ""))
                  .starts_with("missing field `name`"));
  EXPECT_TRUE(read_error(minimal_with(
                             R"("format": 1,)",
                             R"("format": 1, "launcher": {"url": "u", "size": 1, "sha256": "s"},)"))
                  .starts_with("missing field `version`"));
  EXPECT_TRUE(
      read_error(minimal_with(R"("format": 1,)", R"("format": 1, "links": [{"label": "x"}],)"))
          .starts_with("missing field `url`"));

  auto cod4x = Manifest::from_json(minimal_with(
      R"("format": 1,)", R"("format": 1, "cod4x": {"url": "u", "size": 2, "sha256": "s"},)"));
  ASSERT_TRUE(cod4x) << cod4x.error().to_string();
  ASSERT_TRUE(cod4x->cod4x);
  EXPECT_EQ(cod4x->cod4x->version, "");
  EXPECT_EQ(cod4x->cod4x->size, 2u);
}

// Written last, and only when there is one: lists without them keep their bytes.
TEST(ManifestReadTest, FallbackMirrorsReadAndWriteBackAfterEverythingElse) {
  const std::string text = minimal_with("\n}", R"(,
  "fallback_mirrors": [
    "https://backup.example.com/z"
  ]
})");
  auto manifest = Manifest::from_json(text);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  EXPECT_EQ(manifest->fallback_mirrors, std::vector<std::string>{"https://backup.example.com/z"});
  EXPECT_EQ(manifest->to_json_indented(), text);
  EXPECT_TRUE(
      read_error(minimal_with(R"("format": 1,)", R"("format": 1, "fallback_mirrors": null,)"))
          .starts_with("invalid type: null"));
}

TEST(ManifestReadTest, ErrorsCarryLineAndColumn) {
  EXPECT_EQ(read_error(minimal_with(R"("size": 123,)", R"("size": 123, "size": 1,)")),
            "duplicate field `size` at line 13 column 25");
  EXPECT_EQ(read_error("{\n  \"format\": x\n}"),
            "parse error at line 2, column 13: syntax error while parsing value - invalid "
            "literal; last read: '\"format\": x'");
}

TEST(ManifestReadTest, UnknownKeysAreSkippedWhateverTheirValue) {
  const std::string text = minimal_with(
      R"("format": 1,)",
      R"("format": 1, "extra": {"files": [1, {"x": [null, true, 1.5, -3]}], "format": "x"},
      "more": [[[]]], "note": null,)");
  const std::string with_inner = [&] {
    std::string t = text;
    t.replace(t.find(R"("size": 123,)"), 12, R"("size": 123, "mirror_hint": {"a": [1]},)");
    return t;
  }();
  auto manifest = Manifest::from_json(with_inner);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  EXPECT_EQ(manifest->files.size(), 1u);
  EXPECT_EQ(manifest->format, 1u);
}

TEST(ManifestReadTest, ExactlyOneObject) {
  EXPECT_TRUE(Manifest::from_json("\n\t " + kMinimal + " \r\n"));
  EXPECT_FALSE(Manifest::from_json(kMinimal + kMinimal));
  EXPECT_FALSE(Manifest::from_json(kMinimal + " x"));
  EXPECT_FALSE(Manifest::from_json(""));
  EXPECT_FALSE(Manifest::from_json("[]"));
  EXPECT_FALSE(Manifest::from_json("1"));
  EXPECT_FALSE(Manifest::from_json("null"));
  EXPECT_FALSE(Manifest::from_json(kMinimal.substr(0, kMinimal.size() - 1)));
}

TEST(ManifestReadTest, WrongTypesAreRefused) {
  EXPECT_FALSE(Manifest::from_json(minimal_with(R"("mirrors": [)", R"("mirrors": [1,)")));
  EXPECT_FALSE(Manifest::from_json(minimal_with(R"("files": [)", R"("files": ["x",)")));
  EXPECT_FALSE(Manifest::from_json(minimal_with(R"("files": [)", R"("files": [[],)")));
  EXPECT_FALSE(Manifest::from_json(minimal_with(R"("mirrors": [)", R"("mirrors": [{},)")));
  EXPECT_FALSE(Manifest::from_json(minimal_with(R"("name": "VELMORA Zenthor")", R"("name": {})")));
  EXPECT_FALSE(Manifest::from_json(minimal_with(R"("format": 1,)", R"("format": 1, "motd": 5,)")));
  EXPECT_FALSE(
      Manifest::from_json(minimal_with(R"("format": 1,)", R"("format": 1, "launcher": [],)")));
  EXPECT_FALSE(
      Manifest::from_json(minimal_with(R"("size": 123,)", R"("size": 123, "optional": "yes",)")));
}

TEST(ManifestReadTest, HostileInputEndsInAnError) {
  // Deep nesting, also under a key that would otherwise be skipped.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(Manifest::from_json(deep));
  const std::string deep_unknown =
      minimal_with(R"("format": 1,)", "\"format\": 1, \"x\": " + deep + ",");
  const std::string error = read_error(deep_unknown);
  EXPECT_TRUE(error.starts_with("recursion limit exceeded")) << error;

  // Invalid UTF-8 inside a string.
  EXPECT_FALSE(Manifest::from_json(minimal_with("VELMORA Zenthor", "VELMORA \xff Zenthor")));
  EXPECT_FALSE(Manifest::from_json(minimal_with("VELMORA Zenthor", "\xed\xa0\x80")));
  // A lone surrogate escape.
  EXPECT_FALSE(Manifest::from_json(minimal_with("VELMORA Zenthor", "\\ud800")));
  // A NUL byte in the text.
  EXPECT_FALSE(Manifest::from_json(std::string("{\0}", 3)));
}

TEST(ManifestWriteTest, IndentedFormWithEveryKey) {
  const std::string expected = R"({
  "format": 1,
  "name": "VELMORA Zenthor",
  "fs_game": "mods/zenthor",
  "server": "cod4.example.com:28960",
  "mirrors": [
    "https://a.example.com/z",
    "https://b.example.com/z"
  ],
  "built_at": "2026-12-01 10:00",
  "files": [
    {
      "path": "mods/zenthor/a.iwd",
      "size": 1,
      "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    },
    {
      "path": "usermaps/mp_x/mp_x.ff",
      "size": 18446744073709551615,
      "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
      "optional": true
    }
  ],
  "motd": "Welcome",
  "links": [
    {
      "label": "Discord",
      "url": "https://discord.example.com"
    }
  ],
  "launcher": {
    "version": "0.4.0",
    "url": "https://dl.example.com/L.exe",
    "size": 5,
    "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
  },
  "maps": [
    "mp_x"
  ],
  "extra_maps": [
    "mp_y",
    "mp_z"
  ],
  "cod4x": {
    "version": "",
    "url": "https://dl.example.com/cod4x.exe",
    "size": 7,
    "sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
  }
})";
  const Manifest manifest = full_manifest();
  EXPECT_EQ(manifest.to_json_indented(), expected);
  auto again = Manifest::from_json(expected);
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(*again, manifest);
}

TEST(ManifestWriteTest, EmptyListsAndOmissions) {
  Manifest m;
  m.format = 1;
  m.links = {};
  m.motd = "";
  m.files = {{"mods/zenthor/a.iwd", 0, "", false}};
  EXPECT_EQ(m.to_json_indented(), R"({
  "format": 1,
  "name": "",
  "fs_game": "",
  "server": "",
  "mirrors": [],
  "built_at": "",
  "files": [
    {
      "path": "mods/zenthor/a.iwd",
      "size": 0,
      "sha256": ""
    }
  ],
  "motd": ""
})");
  m.files.clear();
  EXPECT_EQ(CachedManifest::to_json("u", m),
            R"({"url":"u","manifest":{"format":1,"name":"","fs_game":"","server":"",)"
            R"("mirrors":[],"built_at":"","files":[],"motd":""}})");
}

TEST(ManifestWriteTest, CompactCachedForm) {
  const Manifest manifest = full_manifest();
  const std::string bytes = CachedManifest::to_json("https://files.example.com/m.json", manifest);
  const std::string expected =
      R"({"url":"https://files.example.com/m.json","manifest":{"format":1,)"
      R"("name":"VELMORA Zenthor","fs_game":"mods/zenthor","server":"cod4.example.com:28960",)"
      R"("mirrors":["https://a.example.com/z","https://b.example.com/z"],)"
      R"("built_at":"2026-12-01 10:00","files":[{"path":"mods/zenthor/a.iwd","size":1,)"
      R"("sha256":")" +
      kListedDigest +
      R"("},{"path":"usermaps/mp_x/mp_x.ff",)"
      R"("size":18446744073709551615,"sha256":")" +
      kListedDigest +
      R"(","optional":true}],)"
      R"("motd":"Welcome","links":[{"label":"Discord","url":"https://discord.example.com"}],)"
      R"("launcher":{"version":"0.4.0","url":"https://dl.example.com/L.exe","size":5,)"
      R"("sha256":")" +
      kListedDigest +
      R"("},"maps":["mp_x"],"extra_maps":["mp_y","mp_z"],)"
      R"("cod4x":{"version":"","url":"https://dl.example.com/cod4x.exe","size":7,)"
      R"("sha256":")" +
      kListedDigest + R"("}}})";
  EXPECT_EQ(bytes, expected);

  auto cached = CachedManifest::from_json(bytes);
  ASSERT_TRUE(cached) << cached.error().to_string();
  EXPECT_EQ(cached->url, "https://files.example.com/m.json");
  EXPECT_EQ(cached->manifest, manifest);

  EXPECT_TRUE(CachedManifest::from_json(R"({"url":"u"})")
                  .error()
                  .to_string()
                  .starts_with("missing field `manifest`"));
  EXPECT_TRUE(CachedManifest::from_json(R"({"manifest":{},"url":"u"})")
                  .error()
                  .to_string()
                  .starts_with("missing field `format`"));
}

TEST(ManifestWriteTest, StringsRoundTripWhateverTheyHold) {
  Manifest m = full_manifest();
  std::string every_control;
  for (int c = 0; c < 0x20; ++c) every_control += static_cast<char>(c);
  m.name = every_control + "\x7f\"quoted\" back\\slash /";
  m.motd = "caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x8e\xae \xc2\x85";
  m.links[0].label = "\"}]";
  m.built_at = std::string("nul\0inside", 10);

  for (const std::string& text : {m.to_json_indented(), CachedManifest::to_json("\n", m)}) {
    // Another JSON reader agrees with what was written.
    EXPECT_TRUE(nlohmann::json::accept(text));
  }
  auto indented = Manifest::from_json(m.to_json_indented());
  ASSERT_TRUE(indented) << indented.error().to_string();
  EXPECT_EQ(*indented, m);
  auto compact = CachedManifest::from_json(CachedManifest::to_json("\n\"", m));
  ASSERT_TRUE(compact) << compact.error().to_string();
  EXPECT_EQ(compact->url, "\n\"");
  EXPECT_EQ(compact->manifest, m);
  EXPECT_NE(m.to_json_indented().find(R"(\u0000\u0001)"), std::string::npos);
}

}  // namespace
}  // namespace zenthor
