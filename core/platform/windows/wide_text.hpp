#pragma once

// UTF-8 <-> UTF-16, the one place the Windows platform code converts text: every Win32 call
// takes and gives UTF-16, the rest of the program speaks UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace zenthor::platform {

// Strict conversions: nothing when the input is not well-formed (bytes that are not UTF-8; a
// lone surrogate in UTF-16).
std::optional<std::wstring> utf8_to_wide(std::string_view text);
std::optional<std::string> wide_to_utf8(std::wstring_view text);

// Lenient conversions for text that must come through: what does not convert becomes U+FFFD.
std::wstring utf8_to_wide_lenient(std::string_view text);
std::string wide_to_utf8_lenient(std::wstring_view text);

}  // namespace zenthor::platform
