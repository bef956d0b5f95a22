#pragma once

// A matcher for a whole text against an ECMAScript regular expression (std::regex). GoogleTest's
// own MatchesRegex takes POSIX expressions on Linux but only its simple subset (no [0-9]) on
// Windows; this one means the same everywhere.

#include <regex>
#include <string>

#include <gmock/gmock.h>

namespace zenthor::test {

MATCHER_P(MatchesFully, pattern, std::string("matches the regular expression ") + pattern) {
  return std::regex_match(std::string(arg), std::regex(pattern));
}

}  // namespace zenthor::test
