#include "core/platform/folders.hpp"

#include <shlobj.h>
#include <windows.h>

#include <string>

namespace zenthor::platform {
namespace {

std::optional<std::filesystem::path> shell_folder(REFKNOWNFOLDERID id) {
  PWSTR buffer = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &buffer);
  // The shell may hand out a buffer even when it fails; it is freed in every case.
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(result) && buffer != nullptr && buffer[0] != L'\0') {
    folder = std::filesystem::path(std::wstring(buffer));
  }
  ::CoTaskMemFree(buffer);
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> known_folder(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::LocalAppData:
      return shell_folder(FOLDERID_LocalAppData);
    case KnownFolder::Documents:
      return shell_folder(FOLDERID_Documents);
    case KnownFolder::Profile:
      return shell_folder(FOLDERID_Profile);
  }
  return std::nullopt;
}

// A Windows program runs on Windows itself: no prefix.
std::optional<std::filesystem::path> wine_prefix_for(const std::filesystem::path&) {
  return std::nullopt;
}

std::optional<std::filesystem::path> program_local_app_data(const std::filesystem::path&) {
  return known_folder(KnownFolder::LocalAppData);
}

// The temporary folder Windows gives a user is in that user's own profile.
std::filesystem::path private_fallback_folder() { return temp_dir(); }

std::filesystem::path temp_dir() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  DWORD length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length > buffer.size()) {
    buffer.resize(length);
    length = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  if (length == 0 || length > buffer.size()) return std::filesystem::path(L"C:\\Windows\\Temp");
  buffer.resize(length);
  // The system gives it with a closing backslash; the program's folders have none.
  while (buffer.size() > 3 && (buffer.back() == L'\\' || buffer.back() == L'/')) buffer.pop_back();
  return std::filesystem::path(buffer);
}

}  // namespace zenthor::platform
