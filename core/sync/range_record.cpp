/*
 * Reads, writes and removes a partial file's range record, always through the folder handle and by
 * name. A write builds the whole text (the header, then one "start end done" line per range),
 * writes it under a ".new" name, syncs it and renames it over the record. A read takes at most
 * kMaxRecordBytes, parses strictly, and accepts the ranges only when they fit a file of the given
 * size. Removal deletes both names, so a temporary left by an interrupted write goes too.
 */
#include "core/sync/range_record.hpp"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

namespace zenthor {

namespace {

constexpr std::string_view kHeader = "zenthor-ranges 1\n";
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

std::string temporary_name(const std::string& partial_name) {
  return range_record_name(partial_name) + ".new";
}

// Moves `text` past the digits only on success; no leading digit, or a value too large for 64
// bits, fails.
bool parse_number(std::string_view& text, std::uint64_t& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool skip(std::string_view& text, char expected) {
  if (text.empty() || text.front() != expected) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<std::vector<ByteRange>> parse(std::string_view text, std::uint64_t size) {
  if (!text.starts_with(kHeader)) return std::nullopt;
  text.remove_prefix(kHeader.size());
  std::vector<ByteRange> ranges;
  // Each line must be exactly three numbers with single spaces and a closing newline, e.g. "0
  // 1048575 4096\n"; a last line without its newline fails the whole record.
  while (!text.empty()) {
    ByteRange range;
    if (!parse_number(text, range.start) || !skip(text, ' ') || !parse_number(text, range.end) ||
        !skip(text, ' ') || !parse_number(text, range.done) || !skip(text, '\n')) {
      return std::nullopt;
    }
    ranges.push_back(range);
  }
  if (!ranges_fit(ranges, size)) return std::nullopt;
  return ranges;
}

}  // namespace

std::string range_record_name(const std::string& partial_name) { return partial_name + ".ranges"; }

Result<std::optional<std::vector<ByteRange>>> read_range_record(
    const platform::FolderHandle& folder, const std::string& partial_name, std::uint64_t size) {
  const std::string name = range_record_name(partial_name);
  auto status = folder.status_of(name);
  // Any failure to look the record up counts as no record, not as an error.
  if (!status) return std::optional<std::vector<ByteRange>>();
  auto file = folder.open_file(name, platform::FileOpen::Read);
  if (!file) return fail(Error::system(file.error()).context("open " + name));
  // Sized from the status; a longer record is read only up to the cap.
  std::string text(std::min<std::uint64_t>(status->size, kMaxRecordBytes), '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    auto count =
        file->read(std::as_writable_bytes(std::span(text.data() + filled, text.size() - filled)));
    if (!count) return fail(Error::system(count.error()).context("read " + name));
    // A file shorter than its status said ends the read early, and the text is cut to what
    // arrived.
    if (*count == 0) break;
    filled += *count;
  }
  text.resize(filled);
  auto ranges = parse(text, size);
  if (!ranges) return fail(name + " is not a record of this file's ranges");
  return std::optional<std::vector<ByteRange>>(std::move(*ranges));
}

Status write_range_record(const platform::FolderHandle& folder, const std::string& partial_name,
                          const std::vector<ByteRange>& ranges) {
  std::string text(kHeader);
  for (const ByteRange& range : ranges) {
    text += std::to_string(range.start) + ' ' + std::to_string(range.end) + ' ' +
            std::to_string(range.done) + '\n';
  }
  const std::string temporary = temporary_name(partial_name);
  const std::string where = "write " + range_record_name(partial_name);
  auto file = folder.open_file(temporary, platform::FileOpen::Truncate);
  if (!file) return fail(Error::system(file.error()).context(where));
  if (auto ec = file->write_all(text)) return fail(Error::system(ec).context(where));
  // Flushed before the rename, so the record's name only ever leads to a complete text.
  if (auto ec = file->sync()) return fail(Error::system(ec).context(where));
  if (auto ec = folder.rename(temporary, folder, range_record_name(partial_name))) {
    return fail(Error::system(ec).context(where));
  }
  return {};
}

void remove_range_record(const platform::FolderHandle& folder, const std::string& partial_name) {
  folder.remove_file(range_record_name(partial_name));
  folder.remove_file(temporary_name(partial_name));
}

}  // namespace zenthor
