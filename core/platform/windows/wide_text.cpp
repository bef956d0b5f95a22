/*
 * Converts between UTF-8 and UTF-16 with the system's two conversion calls, each called twice:
 * once without a buffer to learn the length, then again to fill a string of exactly that length.
 * The strict entry points pass the flags that make malformed input fail, and the lenient ones pass
 * none and turn any remaining failure into an empty string.
 */
#include "core/platform/windows/wide_text.hpp"

#include <windows.h>

#include <limits>

namespace zenthor::platform {
namespace {

std::optional<std::wstring> to_wide(std::string_view text, DWORD flags) {
  // Empty input returns early because the system calls report zero units for zero length, and the
  // check below would read that as a failure.
  if (text.empty()) return std::wstring();
  // The system calls take the length as an int, so longer input cannot be passed at all and counts
  // as a failure.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int in = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), in, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  // The second call has to write exactly the number of units the first call counted; any other
  // result is treated as a failure.
  if (::MultiByteToWideChar(CP_UTF8, flags, text.data(), in, wide.data(), needed) != needed) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> to_utf8(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int in = static_cast<int>(text.size());
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, flags, text.data(), in, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  if (::WideCharToMultiByte(CP_UTF8, flags, text.data(), in, bytes.data(), needed, nullptr,
                            nullptr) != needed) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<std::wstring> utf8_to_wide(std::string_view text) {
  return to_wide(text, MB_ERR_INVALID_CHARS);
}

std::optional<std::string> wide_to_utf8(std::wstring_view text) {
  return to_utf8(text, WC_ERR_INVALID_CHARS);
}

// Without the error flags the system puts U+FFFD where the input is malformed.
std::wstring utf8_to_wide_lenient(std::string_view text) {
  // Without the error flags, only input longer than an int can hold, or a failing system call,
  // reaches value_or and gives an empty string.
  return to_wide(text, 0).value_or(std::wstring());
}

std::string wide_to_utf8_lenient(std::wstring_view text) {
  return to_utf8(text, 0).value_or(std::string());
}

}  // namespace zenthor::platform
