/*
 * Judges program files for this system. A name ending in ".exe", in any case, is not native. Two
 * files are the same kind when their ELF class and machine bytes match. make_runnable adds execute
 * permission.
 */
#include "core/platform/program_kind.hpp"

#include "core/platform/file_head.hpp"

namespace zenthor::platform {

namespace {

namespace fs = std::filesystem;

bool ends_with_exe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  // Only ASCII letters are lowered, so "SETUP.EXE" matches.
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

// The first 20 bytes of an ELF header: magic, class (byte 4) and machine (bytes 18-19).
std::optional<std::string> elf_header(const fs::path& file) {
  auto header = file_head(file, 20);
  // The literal is split because "\x7fELF" would read "E" and "F" as more hex digits of the
  // escape.
  if (!header || !header->starts_with("\x7f"
                                      "ELF"))
    return std::nullopt;
  return header;
}

}  // namespace

bool is_program_name_of_this_system(std::string_view file_name) {
  return !ends_with_exe(file_name);
}

bool same_program_kind(const fs::path& file, const fs::path& reference) {
  const auto mine = elf_header(reference);
  const auto theirs = elf_header(file);
  return mine && theirs && (*mine)[4] == (*theirs)[4] && (*mine)[18] == (*theirs)[18] &&
         (*mine)[19] == (*theirs)[19];
}

std::error_code make_runnable(const fs::path& file) {
  std::error_code ec;
  // perm_options::add keeps the existing bits and adds execute for owner, group and others.
  fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  return ec;
}

}  // namespace zenthor::platform
