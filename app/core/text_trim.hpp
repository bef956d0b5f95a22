#pragma once

#include <string>
#include <string_view>

namespace zenthor {

// `text` without the white space (space, tab, CR, LF, VT, FF) at both ends.
std::string trim(std::string_view text);

}  // namespace zenthor
