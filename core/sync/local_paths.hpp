#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/foundation/error.hpp"

namespace zenthor {

// Appends each "/"-separated piece of a file list path to `base` as one component.
std::filesystem::path join_relative(const std::filesystem::path& base, std::string_view relative);

// Refuses a destination under `base` that passes through a link: the base folder itself and
// every folder and file on the way to `relative` (those that exist) must not be links.
// Errors: "download destination contains a link: {path}", "inspect {path}" above the system error.
Status check_destination(const std::filesystem::path& base, std::string_view relative);

// check_destination for many paths under one base at one moment (a scan): each folder on the way
// is inspected once, however many files it holds. The last piece of each path, the file itself,
// is left to the caller, who inspects it anyway (platform::link_status).
class FolderLinkGuard {
 public:
  explicit FolderLinkGuard(std::filesystem::path base) : base_(std::move(base)) {}

  // The base folder and every folder of `relative` before its last piece, in that order.
  Status check_folders(std::string_view relative);

 private:
  std::filesystem::path base_;
  std::unordered_set<std::string> clear_;  // relative folders already found free of links
};

}  // namespace zenthor
