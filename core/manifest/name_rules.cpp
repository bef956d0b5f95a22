// The rules for what may be written into the game folder: client paths, file and folder names,
// map folder names, and the shape of a SHA-256 digest.

#include <array>
#include <string>
#include <string_view>

#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"

namespace zenthor {

namespace {

constexpr std::size_t kMaxFileNameLength = 128;
constexpr std::size_t kMinMapFolderLength = 4;
constexpr std::size_t kMaxMapFolderLength = 103;

// Names Windows opens as devices whatever the extension.
constexpr std::array<std::string_view, 22> kReservedDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
constexpr std::string_view kClockDevice = "CLOCK$";

bool is_name_char(char c) { return text::is_ascii_alnum(c) || c == '.' || c == '_' || c == '-'; }

bool is_reserved_device(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  // Every device name has three, four or six letters: most names end the search here.
  if (stem.size() != 3 && stem.size() != 4 && stem.size() != kClockDevice.size()) return false;
  if (text::iequals_ascii(stem, kClockDevice)) return true;
  for (std::string_view device : kReservedDeviceNames) {
    if (text::iequals_ascii(stem, device)) return true;
  }
  return false;
}

}  // namespace

bool is_sha256_hex(std::string_view digest) {
  if (digest.size() != 64) return false;
  bool all_hex = true;  // no early exit: one predictable loop over random digits
  for (char c : digest) all_hex &= text::is_hex_digit(c);
  return all_hex;
}

Status check_file_name(std::string_view name) {
  const bool shape_ok = !name.empty() && name.size() <= kMaxFileNameLength &&
                        (text::is_ascii_alnum(name.front()) || name.front() == '_') &&
                        name.back() != '.';
  bool chars_ok = shape_ok;
  for (std::size_t i = 0; chars_ok && i < name.size(); ++i) chars_ok = is_name_char(name[i]);
  if (!chars_ok) return fail("invalid client file name " + std::string(name));
  if (is_reserved_device(name))
    return fail("reserved Windows client file name " + std::string(name));
  return {};
}

Status check_map_folder(std::string_view name) {
  bool ok = name.size() >= kMinMapFolderLength && name.size() <= kMaxMapFolderLength &&
            name.starts_with("mp_");
  for (std::size_t i = 0; ok && i < name.size(); ++i) {
    const char c = name[i];
    ok = (c >= 'a' && c <= 'z') || text::is_ascii_digit(c) || c == '_' || c == '-';
  }
  if (!ok) return fail("invalid map folder " + std::string(name));
  return {};
}

Status check_client_path(std::string_view path) {
  // Exactly three pieces: folder, subfolder, file.
  const std::size_t first = path.find('/');
  const std::size_t second = first == std::string_view::npos ? first : path.find('/', first + 1);
  const bool three =
      second != std::string_view::npos && path.find('/', second + 1) == std::string_view::npos;
  const std::string_view pieces[3] = {
      three ? path.substr(0, first) : std::string_view(),
      three ? path.substr(first + 1, second - first - 1) : std::string_view(),
      three ? path.substr(second + 1) : std::string_view()};
  const bool in_mod = three && pieces[0] == "mods" && pieces[1] == "zenthor";
  const bool in_map = three && pieces[0] == "usermaps";
  if (!in_mod && !in_map) {
    return fail("client files must be inside mods/zenthor or one usermap folder: " +
                std::string(path));
  }
  if (in_map) {
    if (auto status = check_file_name(pieces[1]); !status) return status;
    if (auto status = check_map_folder(pieces[1]); !status) return status;
  }
  const std::string_view file = pieces[2];
  if (auto status = check_file_name(file); !status) return status;
  if (!text::iends_with_ascii(file, ".iwd") && !text::iends_with_ascii(file, ".ff")) {
    return fail("only FF/IWD client assets may be downloaded: " + std::string(path));
  }
  return {};
}

}  // namespace zenthor
