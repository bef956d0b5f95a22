#include "core/platform/windows/command_line.hpp"

namespace zenthor::platform {
namespace {

// The parser's rules: whitespace splits arguments outside quotes; 2n backslashes before a quote
// are n backslashes and the quote toggles quoting; 2n+1 backslashes before a quote are n
// backslashes and a literal quote; backslashes elsewhere are literal.
void append_quoted(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');  // each backslash doubled, then the quote escaped
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // doubled, so the closing quote stays a quote
  line += L'"';
}

}  // namespace

std::wstring windows_command_line(std::wstring_view program,
                                  const std::vector<std::wstring>& args) {
  std::wstring line;
  // The program's own word is read up to the next space (or between quotes) without escapes.
  if (program.find_first_of(L" \t") != std::wstring_view::npos) {
    line = L"\"" + std::wstring(program) + L"\"";
  } else {
    line = program;
  }
  for (const auto& arg : args) {
    line += L' ';
    append_quoted(line, arg);
  }
  return line;
}

}  // namespace zenthor::platform
