#include "core/foundation/log.hpp"

#include <chrono>
#include <string>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/unicode_text.hpp"
#include "core/platform/files.hpp"

namespace zenthor {

void log_line(std::string_view text) {
  auto path = AppPaths::log_file();
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);

  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch).count();
  if (seconds < 0) seconds = 0;

  std::string line = std::to_string(seconds);
  line += ' ';
  // Texts may come from the network: escaped, none can split the line or drive a terminal
  // showing the log.
  line += escape_control_characters(text);
  line += '\n';
  (void)platform::append_whole(path, line);
}

}  // namespace zenthor
