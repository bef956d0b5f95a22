#include "core/platform/desktop_open.hpp"

#include <spawn.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <thread>

#include <sys/wait.h>

extern char** environ;

namespace zenthor::platform {
namespace {

// Starts `xdg-open {target}` and returns at once; the helper is reaped on a thread of its own.
std::error_code xdg_open(const std::string& target) {
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) return {rc, std::generic_category()};
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace

// xdg-open takes a leading "-" as an option: folders are passed as absolute paths, and only web
// addresses are opened as URLs.
std::error_code open_folder_in_desktop(const std::filesystem::path& folder) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(folder, ec);
  if (ec) return ec;
  return xdg_open(absolute.string());
}

std::error_code open_url_in_desktop(std::string_view url) {
  auto lower = std::string(url.substr(0, 8));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  return xdg_open(std::string(url));
}

}  // namespace zenthor::platform
