#include "core/maintenance/self_update_policy.hpp"

#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "core/maintenance/self_update.hpp"
#include "core/platform/process_info.hpp"

namespace zenthor {

namespace {

namespace fs = std::filesystem;

bool ends_with_exe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

// The first 20 bytes of an ELF header: magic, class (byte 4) and machine (bytes 18-19).
std::optional<std::array<char, 20>> elf_header(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<char, 20> header{};
  if (!in.read(header.data(), header.size())) return std::nullopt;
  if (header[0] != 0x7f || header[1] != 'E' || header[2] != 'L' || header[3] != 'F') {
    return std::nullopt;
  }
  return header;
}

}  // namespace

bool same_elf_kind(const fs::path& file, const fs::path& reference) {
  const auto mine = elf_header(reference);
  const auto theirs = elf_header(file);
  return mine && theirs && (*mine)[4] == (*theirs)[4] && (*mine)[18] == (*theirs)[18] &&
         (*mine)[19] == (*theirs)[19];
}

SelfUpdatePolicy native_self_update_policy() {
  return SelfUpdatePolicy{
      .offers = [](std::string_view file_name) { return !ends_with_exe(file_name); },
      .accepts = [](const fs::path& downloaded) -> Status {
        auto running = running_launcher();
        if (!running) return fail(std::move(running.error()));
        if (!same_elf_kind(downloaded, *running)) {
          return fail("the downloaded launcher is not a program for this system: " +
                      downloaded.string());
        }
        std::error_code ec;
        fs::permissions(downloaded,
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
        if (ec)
          return fail(Error::system(ec).context("make " + downloaded.string() + " executable"));
        return {};
      },
      .update_folder = launcher_update_folder,
      .apply = apply_update};
}

}  // namespace zenthor
