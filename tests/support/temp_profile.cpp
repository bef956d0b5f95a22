#include "tests/support/temp_profile.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zenthor::test {

namespace fs = std::filesystem;

namespace {

fs::path make_unique_dir(const char* prefix) {
  const char* base = std::getenv("ZENTHOR_TEST_TMP");
  std::string pattern =
      (fs::path(base ? base : "/tmp") / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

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
}

TempProfile::~TempProfile() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::error_code ignored;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

fs::path TempProfile::data_dir() const { return home() / ".local" / "share" / "ZenthorLauncher"; }

void TempProfile::set_env(const std::string& name, const std::optional<std::string>& value) {
  if (!saved_.contains(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

TempDir::TempDir() : path_(make_unique_dir("zenthor-test-")) {}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void write_file(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zenthor::test
