/*
 * Checks how the text of a manifest address becomes a source. classify_source splits text into web
 * and local and settles the location. list_source works out, from one URL and a key, everything
 * later steps ask about the address. launcher_list_source picks that URL and key from the settings
 * first and launcher.json second, with a fixed default when neither gives one. Each test walks a
 * table or a sequence of cases and tags any failure with the input text.
 */
#include "core/manifest/source.hpp"

#include <gtest/gtest.h>

#include "core/manifest/list_source.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {
namespace {

TEST(SourceTest, ClassifiesWebAndLocalSources) {
  struct Case {
    const char* text;
    SourceKind kind;
    const char* location;
  };
  const Case cases[] = {
      {"https://files.example.com/zenthor", SourceKind::Web, "https://files.example.com/zenthor"},
      {"HTTP://127.0.0.1:8080/Files///", SourceKind::Web, "HTTP://127.0.0.1:8080/Files"},
      {"https://example.com/m.json?v=1/", SourceKind::Web, "https://example.com/m.json?v=1"},
      {"file:///srv/cod4/", SourceKind::Local, "/srv/cod4/"},
      {"FILE:///srv/cod4", SourceKind::Local, "FILE:///srv/cod4"},
      {"file://file:///x", SourceKind::Local, "file:///x"},
      {"C:\\cod4\\mirror", SourceKind::Local, "C:\\cod4\\mirror"},
      {"ftp://example.com/x", SourceKind::Local, "ftp://example.com/x"},
      {"", SourceKind::Local, ""},
  };
  for (const Case& c : cases) {
    // Each row goes through classify_source alone, so a row's result depends on nothing before it.
    const Source source = classify_source(c.text);
    EXPECT_EQ(source.kind, c.kind) << c.text;
    EXPECT_EQ(source.location, c.location) << c.text;
  }
}

// Everything the fetch, the saved copy and the refresh ask about the list's address, worked out
// once from its text.
TEST(ListSourceTest, DescribesTheAddressOnce) {
  struct Case {
    const char* url;
    SourceKind kind;
    const char* location;
    std::optional<const char*> local_path;
    bool is_public;
    const char* signature;
  };
  // The signature location puts .sig after the path but before any query. A loopback address and
  // every local path are not public. The percent-encoded host 127.0.0.%31 is expected to be
  // public, since it is judged as written.
  const Case cases[] = {
      {"https://files.example.com/zenthor/manifest.json/", SourceKind::Web,
       "https://files.example.com/zenthor/manifest.json", std::nullopt, true,
       "https://files.example.com/zenthor/manifest.json.sig"},
      {"http://127.0.0.1:28980/manifest.json?v=2", SourceKind::Web,
       "http://127.0.0.1:28980/manifest.json?v=2", std::nullopt, false,
       "http://127.0.0.1:28980/manifest.json.sig?v=2"},
      {"https://127.0.0.%31/manifest.json", SourceKind::Web, "https://127.0.0.%31/manifest.json",
       std::nullopt, true, "https://127.0.0.%31/manifest.json.sig"},
      {"file:///srv/cod4/manifest.json", SourceKind::Local, "/srv/cod4/manifest.json",
       "/srv/cod4/manifest.json", false, "/srv/cod4/manifest.json.sig"},
      {"/srv/cod4/manifest.json", SourceKind::Local, "/srv/cod4/manifest.json",
       "/srv/cod4/manifest.json", false, "/srv/cod4/manifest.json.sig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const ListSource source = list_source(c.url, "KEY");
    EXPECT_EQ(source.url, c.url) << "kept as given: the saved copy is found by it";
    EXPECT_EQ(source.kind, c.kind);
    EXPECT_EQ(source.location, c.location);
    // The expected path is built with the same path_from_utf8 the code uses, so the comparison
    // holds on both systems; Web rows must carry no local path at all.
    EXPECT_EQ(source.local_path,
              c.local_path ? std::optional(platform::path_from_utf8(*c.local_path)) : std::nullopt);
    EXPECT_EQ(source.is_public, c.is_public);
    EXPECT_EQ(source.signature_location, c.signature);
    EXPECT_EQ(source.public_key, "KEY");
  }
}

// The launcher's source from the settings and launcher.json as read: the address and key
// chosen as before, and what was read carried along.
TEST(ListSourceTest, LauncherSourceTakesTheSettingsThenLauncherJson) {
  Settings settings;
  SideConfig side;
  // Spaces around both values test that launcher.json entries are trimmed before use.
  side.manifest_url = " https://dist.example.org/manifest.json ";
  side.manifest_public_key = " BAAA= ";

  ListSource source = launcher_list_source(settings, side);
  EXPECT_EQ(source.url, "https://dist.example.org/manifest.json");
  EXPECT_EQ(source.public_key, "BAAA=");
  EXPECT_EQ(source.side_config, side);
  EXPECT_TRUE(source.is_public);

  // A settings address wins over launcher.json. A leading non-breaking space is trimmed like the
  // trailing ASCII space, and a plain path makes the source Local.
  settings.manifest_url = "\u00a0/srv/cod4/manifest.json ";
  source = launcher_list_source(settings, side);
  EXPECT_EQ(source.url, "/srv/cod4/manifest.json");
  EXPECT_EQ(source.kind, SourceKind::Local);

  // A command line option is taken as written.
  source = launcher_list_source(settings, side, " http://127.0.0.1:1/m.json");
  // The leading space is kept here, unlike values from settings or launcher.json.
  EXPECT_EQ(source.url, " http://127.0.0.1:1/m.json");

  // A launcher.json naming a key it cannot give configures an empty one, which refuses lists.
  SideConfig broken = SideConfig::from_json(R"({"manifest_public_key": "BAAA=",})");
  // The trailing comma makes the JSON unreadable, so the key is marked unreadable. That gives an
  // empty key, while a launcher.json with no key gives std::nullopt.
  EXPECT_TRUE(broken.unreadable_key);
  EXPECT_EQ(launcher_list_source(Settings{}, broken).public_key, "");
  EXPECT_EQ(launcher_list_source(Settings{}, SideConfig{}).public_key, std::nullopt);
  // With no address anywhere, the source falls back to this fixed local address.
  EXPECT_EQ(launcher_list_source(Settings{}, SideConfig{}).url,
            "http://127.0.0.1:28980/manifest.json");
}

}  // namespace
}  // namespace zenthor
