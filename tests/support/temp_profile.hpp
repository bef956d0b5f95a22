#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zenthor::test {

class RedirectedUserFolders;  // Windows: the shell's folders pointed into the profile

// A throwaway user for one test: a fresh folder holding HOME, the XDG folders and TMPDIR, all
// pointed at by the environment while the object lives (on Windows also the shell's local
// application data and Documents folders, redirected in the user's registry). Nothing a test does
// can reach the real user's files. Restores the previous environment and deletes the folder when
// destroyed.
class TempProfile {
 public:
  TempProfile();
  ~TempProfile();
  TempProfile(const TempProfile&) = delete;
  TempProfile& operator=(const TempProfile&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  // The launcher's data folder under this profile.
  std::filesystem::path data_dir() const;

  // Sets or (with nothing) unsets a variable until the profile is destroyed.
  void set_env(const std::string& name, const std::optional<std::string>& value);

  // Points the local application data folder elsewhere (on Linux XDG_DATA_HOME, on Windows the
  // shell's folder in the registry), whether or not a folder is there.
  void set_local_app_data(const std::filesystem::path& folder);

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
  std::unique_ptr<RedirectedUserFolders> redirected_;
};

// A fresh empty folder under the system temp folder, removed when the object is destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a file (creating its folders) with the given bytes.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string read_file_text(const std::filesystem::path& path);

}  // namespace zenthor::test
