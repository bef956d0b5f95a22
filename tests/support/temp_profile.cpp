/*
 * Creates throwaway folders for tests and points the user environment into one. make_unique_dir
 * picks a fresh folder under ZENTHOR_TEST_TMP when that is set, and otherwise under the system
 * temp folder. TempProfile records each variable's old value the first time set_env touches it, so
 * the destructor can restore them all; on Windows it also redirects the shell's user folders.
 * remove_tree and put_env differ by platform: under Windows, removal goes through the Linux side
 * of Wine and environment changes go through set_process_env.
 */
#include "tests/support/temp_profile.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <chrono>
#include <random>
#include <thread>

#include "core/platform/folders.hpp"
#include "tests/support/windows_profile.hpp"
#include "tests/support/wine_side.hpp"
#endif

namespace zenthor::test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
fs::path make_unique_dir(const char* prefix) {
  const char* base = std::getenv("ZENTHOR_TEST_TMP");
  const fs::path folder = base ? fs::path(base) : platform::temp_dir();
  std::random_device random;
  // Names use random numbers, not a counter. create_directory returns false when the name already
  // exists, so up to 100 names are tried before giving up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = folder / (std::string(prefix) + std::to_string(random()));
    if (fs::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("no fresh temporary folder in " + folder.string());
}

void put_env(const std::string& name, const char* value) { set_process_env(name, value); }

// Wine's own removal follows a folder link made on the Linux side into its target (and the
// standard library's never ends on one): under Wine the tree goes from the Linux side.
void remove_tree(const fs::path& root) {
  if (auto folder = linux_path(root)) {
    // When rm succeeds, this polls up to 1000 times at 5 ms (about 5 s) for the folder to vanish
    // from the Windows side. Otherwise it falls back to remove_all.
    if (run_linux_program("/bin/rm", {"-rf", *folder})) {
      for (int attempt = 0; attempt < 1000 && fs::exists(root); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return;
    }
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);
}
#else
fs::path make_unique_dir(const char* prefix) {
  const char* base = std::getenv("ZENTHOR_TEST_TMP");
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the path returned is
  // the filled-in pattern.
  std::string pattern =
      (fs::path(base ? base : "/tmp") / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

// Linux has nothing to redirect: the folders follow the environment.
class RedirectedUserFolders {};

namespace {

void remove_tree(const fs::path& root) {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

void put_env(const std::string& name, const char* value) {
  if (value) {
    ::setenv(name.c_str(), value, 1);
  } else {
    ::unsetenv(name.c_str());
  }
}
#endif

}  // namespace

TempProfile::TempProfile() : root_(make_unique_dir("zenthor-profile-")) {
  fs::create_directories(home());
  fs::create_directories(root_ / "tmp");
  set_env("HOME", home().string());
  set_env("XDG_DATA_HOME", (home() / ".local" / "share").string());
  set_env("XDG_CONFIG_HOME", (home() / ".config").string());
  set_env("XDG_DOCUMENTS_DIR", (home() / "Documents").string());
  set_env("TMPDIR", (root_ / "tmp").string());
  set_env("WINEPREFIX", std::nullopt);
  set_env("ProgramFiles", std::nullopt);
  set_env("ProgramFiles(x86)", std::nullopt);
#ifdef _WIN32
  // The shell's known folders come from the user's registry, not the environment.
  redirected_ =
      std::make_unique<RedirectedUserFolders>(home() / "AppData" / "Local", home() / "Documents");
#endif
}

TempProfile::~TempProfile() {
  // Undoes the Windows folder redirection before the environment is restored; on Linux the pointer
  // was never set.
  redirected_.reset();
  for (const auto& [name, value] : saved_) put_env(name, value ? value->c_str() : nullptr);
  std::error_code ignored;
  // Gives the owner full rights on the root folder again, so a test that took them away does not
  // block the removal.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  remove_tree(root_);
}

fs::path TempProfile::data_dir() const {
#ifdef _WIN32
  return home() / "AppData" / "Local" / "ZenthorLauncher";
#else
  return home() / ".local" / "share" / "ZenthorLauncher";
#endif
}

void TempProfile::set_env(const std::string& name, const std::optional<std::string>& value) {
  // Only the first change to a name saves its value, so repeated calls still restore what was
  // there before the profile. A variable that was unset is saved as nullopt and is unset again
  // later.
  if (!saved_.contains(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  put_env(name, value ? value->c_str() : nullptr);
}

void TempProfile::set_local_app_data(const fs::path& folder) {
#ifdef _WIN32
  redirected_->point_local_app_data_at(folder);
#else
  set_env("XDG_DATA_HOME", folder.string());
#endif
}

TempDir::TempDir() : path_(make_unique_dir("zenthor-test-")) {}

TempDir::~TempDir() { remove_tree(path_); }

void write_file(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Checked after the write, so a failed open or write throws instead of silently leaving a short
  // file.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zenthor::test
