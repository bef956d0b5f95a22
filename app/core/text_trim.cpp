/*
 * Cuts ASCII white space from both ends of a view into a new string; an empty or all-blank input
 * gives an empty string.
 */
#include "app/core/text_trim.hpp"

namespace zenthor {

std::string trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace zenthor
