#pragma once

#include <filesystem>
#include <string_view>

#include "core/foundation/error.hpp"

namespace zenthor {

// Appends each "/"-separated piece of a file list path to `base` as one component.
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative);

// Refuses a destination under `base` that passes through a link: the base folder itself and
// every folder and file on the way to `relative` (those that exist) must not be links.
// Errors: "download destination contains a link: {path}", "inspect {path}" above the system error.
Status check_destination(const std::filesystem::path& base, std::string_view relative);

}  // namespace zenthor
