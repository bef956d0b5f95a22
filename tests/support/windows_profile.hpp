#pragma once

// Windows pieces of the throwaway test user: the environment in UTF-16, and the shell's own
// user folders, which Windows reads from the user's registry rather than the environment.

#include <filesystem>
#include <optional>
#include <string>

namespace zenthor::test {

// Sets (or with nullptr unsets) a variable in both the C runtime's copy and the process's own
// block, which the Windows calls read.
void set_process_env(const std::string& name, const char* value);

// Points the local application data and Documents known folders at the given folders (created
// here) while alive, then puts the user's previous values back.
class RedirectedUserFolders {
 public:
  RedirectedUserFolders(const std::filesystem::path& local_app_data,
                        const std::filesystem::path& documents);
  ~RedirectedUserFolders();
  RedirectedUserFolders(const RedirectedUserFolders&) = delete;
  RedirectedUserFolders& operator=(const RedirectedUserFolders&) = delete;

  // Points local application data at `folder`, which need not exist.
  void point_local_app_data_at(const std::filesystem::path& folder);

 private:
  std::optional<std::wstring> saved_local_;
  std::optional<std::wstring> saved_documents_;
};

}  // namespace zenthor::test
