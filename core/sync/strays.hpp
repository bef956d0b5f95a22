#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/foundation/error.hpp"

namespace zenthor {

// Moves each stray into "_not_on_server" beside it; nothing is deleted. Returns how many moved.
// Stops at the first failure ("move {path} aside" above the system error).
Result<std::size_t> move_strays_aside(const std::vector<std::filesystem::path>& strays);

}  // namespace zenthor
