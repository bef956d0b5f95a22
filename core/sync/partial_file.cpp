/*
 * Handles the partial file beside a download's destination through a handle on the destination's
 * folder. resume_point and recorded read what an earlier attempt left, and recorded removes
 * leftovers it cannot use. open holds the folder and the partial file, which place needs: place
 * checks that both still stand where they did and renames the partial onto the destination.
 * discard and forget_record clean up with the held folder when there is one, else with a freshly
 * opened one.
 */
#include "core/sync/partial_file.hpp"

#include <utility>

#include "core/foundation/log.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/range_record.hpp"

namespace zenthor {

namespace {

// Removes the partial file and its record, or the record alone, in `folder`.
void remove_in(const platform::FolderHandle& folder, const std::string& partial_name,
               bool with_partial) {
  // The record always goes; the partial file only when asked.
  if (with_partial) folder.remove_file(partial_name);
  remove_range_record(folder, partial_name);
}

}  // namespace

// For example, size 1000 with a 400-byte partial resumes at 400. A partial of 1000 or more is
// removed and starts over at 0.
AttemptStep<std::uint64_t> PartialFile::resume_point(std::uint64_t size) const {
  auto folder = destination_.open(/*create=*/false);
  if (!folder) return ends_file(std::move(folder.error()));
  auto status = folder->status_of(destination_.partial_name());
  if (!status) return 0;  // nothing to resume; a failure to look shows when the file is opened
  // A link or any non-regular partial ends the file rather than being resumed.
  if (status->kind == platform::FileKind::Link)
    return ends_file(link_error(destination_.partial()));
  if (status->kind != platform::FileKind::Regular) {
    return ends_file(handle_error(platform::not_regular_file(), destination_.partial(), ""));
  }
  if (status->size >= size) {
    folder->remove_file(destination_.partial_name());  // a failure shows when the file is opened
    return 0;
  }
  return status->size;
}

std::optional<FileRanges> PartialFile::recorded(const std::string& path, std::uint64_t size) const {
  auto folder = destination_.open(/*create=*/false);
  if (!folder) return std::nullopt;
  auto record = read_range_record(*folder, destination_.partial_name(), size);
  auto partial = folder->status_of(destination_.partial_name());
  // The record is used only when it was read, exists, sits beside a regular partial, and
  // from_record accepts it.
  if (record && *record && partial && partial->kind == platform::FileKind::Regular) {
    if (auto ranges = FileRanges::from_record(size, std::move(**record))) return ranges;
  }
  // An unreadable record is logged. An unreadable or unusable record is removed together with the
  // partial, while the case of no record at all removes nothing.
  if (!record || *record) {
    if (!record) log_line(record.error().to_string() + ", fetching " + path + " from the start");
    remove_in(*folder, destination_.partial_name(), /*with_partial=*/true);
  }
  return std::nullopt;
}

AttemptStep<> PartialFile::open(platform::FileOpen mode) {
  // Any handles still held are released before reopening.
  close();
  auto folder = destination_.open(/*create=*/false);
  if (!folder) return ends_file(std::move(folder.error()));
  auto file = folder->open_file(destination_.partial_name(), mode);
  if (!file) {
    // A link or a non-regular file ends the file. Any other open failure moves on to the next
    // mirror.
    if (platform::is_link_refused(file.error()) || platform::is_not_regular_file(file.error())) {
      return ends_file(handle_error(file.error(), destination_.partial(), ""));
    }
    return next_mirror(Error::system(file.error()));
  }
  // The folder is kept beside the file so that place and discard act in the same folder that was
  // opened.
  folder_.emplace(std::move(*folder));
  file_.emplace(std::move(*file));
  return {};
}

void PartialFile::close() {
  file_.reset();
  folder_.reset();
}

Status PartialFile::place() const {
  const std::string where = "move into place " + platform::path_to_utf8(destination_.destination());
  if (auto same = destination_.still_leads_to(*folder_); !same) return same;
  // holds tells whether the partial's name still names the open file. If not, a link there is
  // reported as a link, anything else as a replacement.
  auto held = folder_->holds(destination_.partial_name(), *file_);
  if (!held || !*held) {
    auto status = folder_->status_of(destination_.partial_name());
    if (status && status->kind == platform::FileKind::Link) {
      return fail(link_error(destination_.partial()));
    }
    return fail(
        Error(platform::path_to_utf8(destination_.partial()) + " was replaced during the download")
            .context(where));
  }
  // A destination name that is a link is refused rather than renamed over.
  if (auto target = folder_->status_of(destination_.file_name());
      target && target->kind == platform::FileKind::Link) {
    return fail(link_error(destination_.destination()));
  }
  // rename returns an error code that is true on failure.
  if (auto moved =
          folder_->rename(destination_.partial_name(), *folder_, destination_.file_name())) {
    return fail(Error::system(moved).context(where));
  }
  return {};
}

void PartialFile::discard() const {
  // Without a held folder, the folder is opened without creating it, and if that fails nothing is
  // removed.
  if (folder_) return remove_in(*folder_, destination_.partial_name(), /*with_partial=*/true);
  if (auto folder = destination_.open(/*create=*/false)) {
    remove_in(*folder, destination_.partial_name(), /*with_partial=*/true);
  }
}

void PartialFile::forget_record() const {
  // Removes the record alone and keeps the partial file.
  if (folder_) return remove_range_record(*folder_, destination_.partial_name());
  if (auto folder = destination_.open(/*create=*/false)) {
    remove_range_record(*folder, destination_.partial_name());
  }
}

}  // namespace zenthor
