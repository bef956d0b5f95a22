/*
 * Locates a program in the same folder as the running executable, and replaces this process with a
 * program through execv.
 */
#include "core/platform/process_replace.hpp"

#include <unistd.h>

#include <cerrno>

#include "core/platform/process_info.hpp"

namespace zenthor::platform {

std::optional<std::filesystem::path> sibling_program(std::string_view name) {
  auto self = executable_path();
  if (!self) return std::nullopt;
  return self->parent_path() / name;
}

std::error_code replace_process(const std::filesystem::path& program,
                                const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  // The program path is passed as argv[0], ahead of the given arguments, hence room for two more
  // entries.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // execv returns only on failure, so reaching here means errno holds the reason.
  return {errno, std::generic_category()};
}

}  // namespace zenthor::platform
