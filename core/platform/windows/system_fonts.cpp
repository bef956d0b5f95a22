#include "core/platform/system_fonts.hpp"

#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <system_error>

namespace zenthor::platform {

namespace {

// The system's font folder, %WINDIR%\Fonts: every font installed for all users is there, and
// the ones looked for ship with Windows itself.
std::optional<std::filesystem::path> fonts_folder() {
  std::wstring windows(MAX_PATH, L'\0');
  UINT length = ::GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  if (length > windows.size()) {
    windows.resize(length);
    length = ::GetWindowsDirectoryW(windows.data(), static_cast<UINT>(windows.size()));
  }
  if (length == 0 || length >= windows.size()) return std::nullopt;
  windows.resize(length);
  return std::filesystem::path(windows) / L"Fonts";
}

bool is_installed(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

std::vector<std::filesystem::path> installed(std::span<const std::wstring_view> names) {
  std::vector<std::filesystem::path> found;
  const std::optional<std::filesystem::path> folder = fonts_folder();
  if (!folder) return found;
  for (const std::wstring_view name : names) {
    std::filesystem::path file = *folder / name;
    if (is_installed(file)) found.push_back(std::move(file));
  }
  return found;
}

}  // namespace

std::optional<std::filesystem::path> replacement_character_font() {
  constexpr std::array<std::wstring_view, 2> kCandidates = {L"seguisym.ttf", L"segoeui.ttf"};
  std::vector<std::filesystem::path> found = installed(kCandidates);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::vector<std::filesystem::path> script_fallback_fonts() {
  // CJK first (Microsoft YaHei for Chinese, then Yu Gothic and Malgun Gothic for what it lacks in
  // Japanese and Korean), Nirmala UI and Leelawadee UI for the scripts of South and South-East
  // Asia, then Segoe UI for Arabic, Hebrew, Armenian and Georgian and Segoe UI Symbol for the
  // symbols.
  constexpr std::array<std::wstring_view, 7> kCandidates = {
      L"msyh.ttc",     L"YuGothR.ttc", L"malgun.ttf",   L"Nirmala.ttf",
      L"LeelawUI.ttf", L"segoeui.ttf", L"seguisym.ttf",
  };
  return installed(kCandidates);
}

}  // namespace zenthor::platform
