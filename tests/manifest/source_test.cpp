#include "core/manifest/source.hpp"

#include <gtest/gtest.h>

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
    const Source source = classify_source(c.text);
    EXPECT_EQ(source.kind, c.kind) << c.text;
    EXPECT_EQ(source.location, c.location) << c.text;
  }
}

}  // namespace
}  // namespace zenthor
