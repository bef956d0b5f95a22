#pragma once

// The Windows build's way to TLS in tests: tests/support/tls_relay.py run on the Linux side of
// Wine, in a folder of its own that it reports through (see the script for its commands).

#include <filesystem>
#include <string>
#include <vector>

namespace zenthor::test {

class LinuxSideTls {
 public:
  // A fresh folder under the temporary folder; removed again by the destructor.
  LinuxSideTls();
  ~LinuxSideTls();
  LinuxSideTls(const LinuxSideTls&) = delete;
  LinuxSideTls& operator=(const LinuxSideTls&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Starts the script with `command`, the folder's Linux path and `args`; it detaches at once.
  // Throws when it cannot be started.
  void start(const std::string& command, const std::vector<std::string>& args = {}) const;
  // The text of the folder's file `name` once the script has written it; throws when it has not
  // appeared within `seconds` (the script or its openssl failed).
  std::string wait_for(const std::string& name, int seconds = 60) const;
  void write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace zenthor::test
