#pragma once

// The failures of a file whose mirror holds another version of it than the file list names.

#include <string>

#include "core/foundation/error.hpp"

namespace zenthor {

// "{path} is larger than the file list says (...)".
Error larger_than_listed(const std::string& path);

// "{path} does not match the file list (...)".
Error not_as_listed(const std::string& path);

}  // namespace zenthor
