#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace zenthor {

// What a download run reports to the GUI thread, in this order for each file:
// Started (once per mirror attempt), Progress..., then FileDone or FileFailed; Finished is the
// run's last message.
struct DownloadEvent {
  struct Started {
    std::string path;  // the file list path
    std::uint64_t total = 0;
    std::uint64_t resume_from = 0;
    friend bool operator==(const Started&, const Started&) = default;
  };
  struct Progress {
    std::string path;
    std::uint64_t bytes = 0;  // bytes now in the partial file, resumed part included
    friend bool operator==(const Progress&, const Progress&) = default;
  };
  struct FileDone {
    std::string path;
    std::string sha256;  // 64 lower-case hexadecimal digits
    friend bool operator==(const FileDone&, const FileDone&) = default;
  };
  struct FileFailed {
    std::string path;
    std::string message;  // the whole error chain, outermost first
    friend bool operator==(const FileFailed&, const FileFailed&) = default;
  };
  struct Finished {
    std::size_t ok = 0;
    std::size_t failed = 0;
    bool cancelled = false;
    friend bool operator==(const Finished&, const Finished&) = default;
  };

  std::variant<Started, Progress, FileDone, FileFailed, Finished> value;
};

}  // namespace zenthor
