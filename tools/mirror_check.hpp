#pragma once

// One listed file checked on one mirror, as a host checks a mirror before publishing a list:
// there, the listed size, byte ranges honoured (web mirrors), and unless the check is quick the
// listed SHA-256, read in full. Each fault is one plain phrase, such as "missing (HTTP 404)",
// "size 1200, listed 1000", "Range not honoured (answered 200)" or "SHA-256 differs from the
// list".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/manifest/http_client.hpp"

namespace zenthor::cli {

struct ListedFile {
  std::string path;  // as listed; for a download of its own, what it is ("launcher")
  std::uint64_t size = 0;
  std::string sha256;
};

struct FileVerdict {
  std::vector<std::string> faults;  // none: the mirror has the file right
};

// Told the number of bytes each time a block of a file was read for its digest.
using BytesRead = std::function<void(std::uint64_t bytes)>;

// The file at `url` on a web server.
FileVerdict check_web_file(HttpClient& client, const std::string& url, const ListedFile& file,
                           bool quick, const BytesRead& on_read);

// The local file `path` (a folder mirror's copy, or a local download).
FileVerdict check_local_file(const std::filesystem::path& path, const ListedFile& file, bool quick,
                             const BytesRead& on_read);

}  // namespace zenthor::cli
