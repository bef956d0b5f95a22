#include "core/platform/program_kind.hpp"

#include "core/platform/file_head.hpp"

namespace zenthor::platform {

namespace {

bool is_mz_program(const std::filesystem::path& file) {
  const auto header = file_head(file, 2);
  return header && *header == "MZ";
}

}  // namespace

bool is_program_name_of_this_system(std::string_view file_name) {
  if (file_name.size() < 4) return false;
  std::string tail(file_name.substr(file_name.size() - 4));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

bool same_program_kind(const std::filesystem::path& file, const std::filesystem::path& reference) {
  return is_mz_program(reference) && is_mz_program(file);
}

// A file that can be read can be started: Windows has no execute permission to add.
std::error_code make_runnable(const std::filesystem::path&) { return {}; }

}  // namespace zenthor::platform
