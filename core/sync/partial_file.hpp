#pragma once

// The partial file of one download, "{name}.part" beside the destination, and the range record
// beside it, reached only through the destination's folders and never through a link. An
// attempt opens it when the mirror's data is about to arrive; the verification then reads and
// renames exactly the file that was written.

#include <cstdint>
#include <optional>
#include <string>

#include "core/foundation/error.hpp"
#include "core/platform/file_handle.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/sync/attempt_outcome.hpp"
#include "core/sync/destination_folder.hpp"
#include "core/sync/file_ranges.hpp"

namespace zenthor {

class PartialFile {
 public:
  explicit PartialFile(const DestinationFolder& destination) : destination_(destination) {}

  // Where a contiguous transfer resumes: the partial file's length when it is shorter than
  // `size`; one as long or longer cannot be trusted and is removed. A link or anything but a
  // regular file ends the file.
  AttemptStep<std::uint64_t> resume_point(std::uint64_t size) const;
  // The ranges an earlier split download of `path` left, or none. A record that does not fit
  // the file (logged), or whose partial file is gone, is removed with the partial file: the file
  // starts again from byte 0.
  std::optional<FileRanges> recorded(const std::string& path, std::uint64_t size) const;

  // Opens the partial file, the folders walked again now that data is coming: a link planted
  // while the mirror took its time is met here, not followed, and ends the file. Truncate or
  // Update; either way every write goes to its offset.
  AttemptStep<> open(platform::FileOpen mode);
  bool is_open() const { return file_.has_value(); }
  // The open file and the folder it was opened in.
  platform::FileHandle& file() { return *file_; }
  const platform::FolderHandle& folder() const { return *folder_; }
  void close();

  // Renames the open file over the destination inside the folder it was written in, once the
  // names still lead there: the folders from the root down, the partial name to this very file,
  // and the destination to no link. Errors end the file.
  Status place() const;

  // Removes the partial file and its record; failures are ignored (they show when it is opened).
  void discard() const;
  // Removes the record alone: the partial file is a prefix of the file again, or gone.
  void forget_record() const;

 private:
  const DestinationFolder& destination_;
  std::optional<platform::FolderHandle> folder_;
  std::optional<platform::FileHandle> file_;
};

}  // namespace zenthor
