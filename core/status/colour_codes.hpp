#pragma once

#include <string>
#include <string_view>

namespace zenthor {

// `text` without the game's colour codes: a '^' followed by '0'..'9', ':' or ';' is removed
// with that character. Any other '^' stays, also one at the end and the first of "^^1".
std::string strip_colours(std::string_view text);

}  // namespace zenthor
