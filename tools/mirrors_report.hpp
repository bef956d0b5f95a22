#pragma once

// What `zenthor mirrors` found, shown as one table per mirror (and per download), or as one JSON
// object.

#include <string>
#include <vector>

#include "tools/mirror_check.hpp"

namespace zenthor::cli {

struct SourceReport {
  enum class Kind { Mirror, FallbackMirror, Download };
  Kind kind = Kind::Mirror;
  std::string address;  // the mirror as listed, or the download's URL
  std::string title;    // "Mirror {address}", "Launcher 0.4.0 download {address}", ...
  std::vector<ListedFile> files;
  std::vector<FileVerdict> verdicts;  // one per file, in the same order
};

// The table of one mirror or download: each file with its size and "ok" or its faults, then how
// many are wrong.
void print_report(const SourceReport& report);

// Everything as one JSON object (see docs/usage.md).
std::string reports_json(const std::string& file_list, const std::vector<SourceReport>& reports);

// The closing line: on standard output when all is right (unless `json`), else on standard
// error naming what is wrong. True when all is right.
bool print_closing(const std::vector<SourceReport>& reports, bool json);

}  // namespace zenthor::cli
