#include "tools/text_output.hpp"

#include <cstdio>

#include "core/foundation/unicode_text.hpp"

namespace zenthor::cli {

namespace {

// Texts here carry names and paths from file lists and requests: their control characters are
// shown escaped so that none of them can move the cursor, clear the screen or retitle the
// window. Line breaks stay line breaks (a JSON report spans lines); each line is escaped alone.
std::string terminal_text(std::string_view text) {
  std::string out;
  while (true) {
    const std::size_t end = text.find('\n');
    out += escape_control_characters(text.substr(0, end));
    out += '\n';
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
  }
}

void write_line(std::FILE* stream, std::string_view text) {
  const std::string line = terminal_text(text);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void print_line(std::string_view text) { write_line(stdout, text); }

void print_error(std::string_view text) { write_line(stderr, text); }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace zenthor::cli
