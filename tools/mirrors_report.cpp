/*
 * Turns the filled SourceReports into output: a text table per report, one JSON object, and a
 * closing verdict line. A file is wrong when its verdict holds any fault, and wrong_files is the
 * one count that the table footers, the JSON "ok" flags and the closing line all use, so they
 * agree. Download reports hold one file; they get no footer in the table and go under "downloads"
 * rather than "mirrors" in the JSON. Verdicts are read by the same index as files, so each report
 * needs one verdict per file.
 */
#include "tools/mirrors_report.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "tools/text_output.hpp"

namespace zenthor::cli {

namespace {

std::size_t wrong_files(const SourceReport& report) {
  return static_cast<std::size_t>(
      std::count_if(report.verdicts.begin(), report.verdicts.end(),
                    [](const FileVerdict& verdict) { return !verdict.faults.empty(); }));
}

// Several faults share one cell: faults A and B print as "A; B".
std::string result_text(const FileVerdict& verdict) {
  return verdict.faults.empty() ? "ok" : join(verdict.faults, "; ");
}

}  // namespace

void print_report(const SourceReport& report) {
  print_line(report.title);
  // Widths come from the longest path and the longest formatted size in the report, so rows line
  // up with paths to the left and sizes to the right.
  std::size_t path_width = 0;
  std::size_t size_width = 0;
  for (const ListedFile& file : report.files) {
    path_width = std::max(path_width, file.path.size());
    size_width = std::max(size_width, format_size(file.size).size());
  }
  for (std::size_t i = 0; i < report.files.size(); ++i) {
    const ListedFile& file = report.files[i];
    print_line(fmt::format("  {:<{}}  {:>{}}  {}", file.path, path_width, format_size(file.size),
                           size_width, result_text(report.verdicts[i])));
  }
  const std::size_t wrong = wrong_files(report);
  // A download report has a single row that already says ok or what is wrong, so it gets no count
  // line.
  if (report.kind != SourceReport::Kind::Download) {
    print_line(wrong == 0 ? fmt::format("  all {} files right", report.files.size())
                          : fmt::format("  {} of {} files wrong", wrong, report.files.size()));
  }
  print_line("");
}

std::string reports_json(const std::string& file_list, const std::vector<SourceReport>& reports) {
  nlohmann::ordered_json mirrors = nlohmann::ordered_json::array();
  nlohmann::ordered_json downloads = nlohmann::ordered_json::array();
  bool all_right = true;
  for (const SourceReport& report : reports) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < report.files.size(); ++i) {
      const FileVerdict& verdict = report.verdicts[i];
      files.push_back({{"path", report.files[i].path},
                       {"size", report.files[i].size},
                       {"ok", verdict.faults.empty()},
                       {"faults", verdict.faults}});
    }
    const bool right = wrong_files(report) == 0;
    all_right = all_right && right;
    if (report.kind == SourceReport::Kind::Download) {
      // The download's one file entry is reused as its object with the URL added, so it carries
      // path, size, ok and faults but no separate mirror-level flag.
      nlohmann::ordered_json download = files.at(0);
      download["url"] = report.address;
      downloads.push_back(std::move(download));
    } else {
      mirrors.push_back({{"mirror", report.address},
                         {"fallback", report.kind == SourceReport::Kind::FallbackMirror},
                         {"ok", right},
                         {"files", std::move(files)}});
    }
  }
  nlohmann::ordered_json result{{"file_list", file_list},
                                {"ok", all_right},
                                {"mirrors", std::move(mirrors)},
                                {"downloads", std::move(downloads)}};
  // The replace handler turns invalid UTF-8 in a path or fault into replacement characters instead
  // of letting dump throw.
  return result.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool print_closing(const std::vector<SourceReport>& reports, bool json) {
  std::size_t mirrors = 0;
  std::vector<std::string> wrong;
  for (const SourceReport& report : reports) {
    // Mirrors are counted whether right or not; the count is only printed when nothing is wrong.
    if (report.kind != SourceReport::Kind::Download) ++mirrors;
    const std::size_t files = wrong_files(report);
    if (files == 0) continue;
    wrong.push_back(
        report.kind == SourceReport::Kind::Download
            ? report.title
            : fmt::format("{} ({} of {} files)", report.address, files, report.files.size()));
  }
  if (wrong.empty()) {
    if (!json) {
      // More reports than mirrors means at least one download was checked: 2 mirrors and 1
      // download print "All right: 2 mirrors with every listed file, and the downloads."
      print_line(fmt::format("All right: {} {} with every listed file{}.", mirrors,
                             mirrors == 1 ? "mirror" : "mirrors",
                             reports.size() > mirrors ? ", and the downloads" : ""));
    }
    return true;
  }
  // The failure line goes to standard error even with json, so standard output still holds only
  // the JSON object.
  print_error("Wrong: " + join(wrong, ", "));
  return false;
}

}  // namespace zenthor::cli
