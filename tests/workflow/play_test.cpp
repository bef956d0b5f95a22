#include "core/workflow/play.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

// Both front ends connect where this says: an override counts unless it is blank in the Unicode
// sense (no-break and ideographic spaces too), and is then used exactly as stored.
TEST(ServerAddress, ABlankOverrideGivesTheListsServer) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "list.example:28960"},
      {"", "list.example:28960"},
      {" \t\n", "list.example:28960"},
      {"\xc2\xa0", "list.example:28960"},                   // U+00A0 no-break space
      {"\xe3\x80\x80 \xe2\x80\x83", "list.example:28960"},  // U+3000, U+2003
      {"10.0.0.5:28961", "10.0.0.5:28961"},
      {" 10.0.0.5:28961 ", " 10.0.0.5:28961 "},
  };
  Manifest manifest;
  manifest.server = "list.example:28960";
  for (const auto& [override_text, expected] : cases) {
    Settings settings;
    settings.server_override = override_text;
    EXPECT_EQ(server_address(settings, manifest), expected)
        << override_text.value_or("(no override)");
  }
}

}  // namespace
}  // namespace zenthor
