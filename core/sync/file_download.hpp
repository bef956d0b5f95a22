#pragma once

// One file of a run, from its first mirror to its outcome. The only owner of the file's partial
// file, the range record beside it and its listing on the run's board: it tries the mirrors in
// the order the run's mirror set gives (list order for a file on its own), each attempt ending
// in one AttemptOutcome, and the outcome decides what comes next.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/attempt_outcome.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/download_one.hpp"
#include "core/sync/file_ranges.hpp"
#include "core/sync/mirror_set.hpp"
#include "core/sync/partial_file.hpp"
#include "core/sync/shared_ranges.hpp"
#include "core/sync/split_board.hpp"

namespace zenthor {

class FileDownload {
 public:
  // `job` has passed the job checks; both outlive this.
  FileDownload(const DownloadContext& context, const FileEntry& job);
  FileDownload(const FileDownload&) = delete;
  FileDownload& operator=(const FileDownload&) = delete;

  // Creates the destination's folders, then tries the mirrors until one brings the file into
  // place. The verified digest (lower case), or the error of the last mirror tried, or of the
  // first failure that no mirror can help with.
  Result<std::string> run(HttpClient& client);

  // What the attempts use.
  const DownloadContext& context() const { return context_; }
  const FileEntry& job() const { return job_; }
  PartialFile& partial() { return partial_; }
  // The run's mirrors, and the index of the one the current attempt uses.
  MirrorSet& mirrors() { return *mirrors_; }
  std::size_t mirror() const { return mirror_; }
  // Bytes that arrived from the attempt's mirror: they measure its speed.
  void count_received(std::size_t bytes);
  // Shares this attempt's ranges: listed on the run's board, idle workers take some over until
  // the attempt ends. A range the owner fetches itself is already held in `ranges`, so no
  // helper can take it first.
  SharedRanges& share(FileRanges ranges, std::string url);
  // The attempt's shared ranges, if it shares them.
  SharedRanges* shared() const { return shared_.get(); }

 private:
  AttemptOutcome attempt(HttpClient& client, std::size_t mirror);
  // The attempt ends: no helper finds the file any more, the ones at work stop; what they wrote
  // for a failed attempt goes to the record, for the next mirror or the next run.
  void stop_sharing(bool failed);
  // After a transfer reached the end of the mirror's data. `pieced`: the bytes came from more
  // than one answer (resumed or split).
  AttemptOutcome verify_and_place(const Delivered& delivered,
                                  const std::vector<std::size_t>& writers);

  const DownloadContext& context_;
  const FileEntry& job_;
  const DestinationFolder destination_;
  PartialFile partial_;
  std::shared_ptr<SharedRanges> shared_;
  std::optional<SplitBoard::Listing> listing_;
  // A file on its own has a set of its own, in list order.
  std::unique_ptr<MirrorSet> own_mirrors_;
  MirrorSet* mirrors_ = nullptr;
  std::size_t mirror_ = 0;
  std::optional<MirrorSet::Use> use_;
  // Every range from the attempt's own mirror: after bytes of several mirrors failed together.
  bool pinned_ = false;
};

}  // namespace zenthor
