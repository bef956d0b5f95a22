/*
 * Points the current user's shell folder values in the registry at test folders and sets
 * environment variables in both the C runtime and the process block. RedirectedUserFolders saves
 * the two registry values before writing its own and writes the saved ones back when destroyed. A
 * value that was absent before is deleted again.
 */
#include "tests/support/windows_profile.hpp"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "core/platform/path_text.hpp"

namespace zenthor::test {
namespace {

constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kLocalAppData[] = L"Local AppData";
constexpr wchar_t kDocuments[] = L"Personal";

std::wstring wide(const std::string& text) { return platform::path_from_utf8(text).native(); }

std::optional<std::wstring> read_value(const wchar_t* name) {
  wchar_t buffer[32'768];
  // RegGetValueW takes the buffer size in bytes, not characters.
  DWORD size = sizeof buffer;
  // RRF_NOEXPAND keeps references such as %USERPROFILE% unexpanded, so the saved text can be
  // written back exactly.
  if (::RegGetValueW(HKEY_CURRENT_USER, kShellFolders, name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer,
                     &size) != ERROR_SUCCESS) {
    // A missing value, or any failure, reads as absent, which the destructor restores by deleting
    // the value.
    return std::nullopt;
  }
  return std::wstring(buffer);
}

void write_value(const wchar_t* name, const std::optional<std::wstring>& value) {
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot open the user's shell folders key");
  }
  // Written as REG_EXPAND_SZ, with the terminating null counted in the byte size: (size + 1) *
  // sizeof(wchar_t).
  if (value) {
    ::RegSetValueExW(key, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                     static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  } else {
    ::RegDeleteValueW(key, name);
  }
  ::RegCloseKey(key);
}

}  // namespace

void set_process_env(const std::string& name, const char* value) {
  // An empty value given to _wputenv_s unsets; a set-but-empty variable needs the system call.
  if (value != nullptr && *value == '\0') {
    ::_wputenv_s(wide(name).c_str(), L"");
    ::SetEnvironmentVariableW(wide(name).c_str(), L"");
    return;
  }
  ::_wputenv_s(wide(name).c_str(), value ? wide(value).c_str() : L"");
}

RedirectedUserFolders::RedirectedUserFolders(const std::filesystem::path& local_app_data,
                                             const std::filesystem::path& documents)
    : saved_local_(read_value(kLocalAppData)), saved_documents_(read_value(kDocuments)) {
  // Created before the registry points at them.
  std::filesystem::create_directories(local_app_data);
  std::filesystem::create_directories(documents);
  write_value(kLocalAppData, local_app_data.native());
  write_value(kDocuments, documents.native());
}

void RedirectedUserFolders::point_local_app_data_at(const std::filesystem::path& folder) {
  write_value(kLocalAppData, folder.native());
}

RedirectedUserFolders::~RedirectedUserFolders() {
  write_value(kLocalAppData, saved_local_);
  write_value(kDocuments, saved_documents_);
}

}  // namespace zenthor::test
