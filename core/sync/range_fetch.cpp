#include "core/sync/range_fetch.hpp"

#include <chrono>
#include <optional>
#include <string>

#include "core/sync/download_messages.hpp"
#include "core/sync/range_piece.hpp"

namespace zenthor {

namespace {

using Clock = std::chrono::steady_clock;

// One request of a range: "bytes={from}-{from + length - 1}", or "bytes={from}-" when the piece
// reaches the end of the file, so that a file larger than listed still shows.
struct Piece {
  std::uint64_t from = 0;
  std::optional<std::uint64_t> length;

  std::string header() const {
    std::string value = "bytes=" + std::to_string(from) + "-";
    if (length) value += std::to_string(from + *length - 1);
    return value;
  }
};

// The pieces of one range, asked for one after another on the client's connection.
class RangeFetcher {
 public:
  RangeFetcher(HttpClient& client, HeldRange& range, const RangeSource& source, PieceSize& sizes,
               const CancelFlag& cancel, const CancelFlag& stop,
               const std::function<void(std::size_t)>& on_block, platform::FolderHandle folder,
               platform::FileHandle partial)
      : client_(client),
        file_(range.file()),
        range_(range),
        source_(source),
        sizes_(sizes),
        cancel_(cancel),
        stop_(stop),
        on_block_(on_block),
        folder_(std::move(folder)),
        partial_(std::move(partial)) {}

  Result<RangeFetched> run() {
    for (bool first_piece = true;; first_piece = false) {
      if (cancel_.is_cancelled()) return fail("cancelled");
      if (stop_.is_cancelled()) return RangeFetched::Done;
      std::optional<Piece> piece = next_piece();
      if (!piece) return RangeFetched::Done;
      auto fetched = fetch(*piece, first_piece);
      if (!fetched) return fail(std::move(fetched.error()));
      if (*fetched) return **fetched;
    }
  }

 private:
  // The next piece of the range, or none once it is complete (it may have been cut shorter).
  // Asked for under the lock, so that no cut falls inside it while it runs.
  std::optional<Piece> next_piece() const {
    const std::uint64_t size = sizes_.next();
    const std::uint64_t file_size = file_.size();
    FileRanges::Slot slot = file_.lock()->ask(range_.index(), static_cast<std::size_t>(size));
    if (slot.length == 0) return std::nullopt;
    if (slot.offset + slot.length < file_size) return Piece{slot.offset, slot.length};
    return Piece{slot.offset, std::nullopt};
  }

  // One request. Returns how the range ends, or nothing when the next piece follows.
  Result<std::optional<RangeFetched>> fetch(const Piece& piece, bool first_piece) {
    stopped_.reset();
    refused_ = false;
    ended_ = false;
    received_ = 0;
    const Clock::time_point asked = Clock::now();
    Clock::time_point answered = asked;

    HttpRequest request;
    request.url = source_.url;
    request.headers.push_back({"Range", piece.header()});
    request.cancel = &stop_;
    request.on_status = [&](long status) {
      answered = Clock::now();
      return accept_status(status, first_piece);
    };
    request.on_body = [&](std::string_view block) { return accept_block(block, piece); };

    auto outcome = client_.get(request);
    if (stopped_) return fail(std::move(*stopped_));
    if (refused_) return RangeFetched::Refused;
    if (ended_) return RangeFetched::Done;
    if (!outcome) {
      if (cancel_.is_cancelled()) return fail("cancelled");
      if (stop_.is_cancelled()) return RangeFetched::Done;
      return fail(std::move(outcome.error()).context("read from mirror"));
    }
    // The mirror ended its answer: a piece it cut short, or a range left incomplete at the end.
    const bool short_answer = !piece.length || received_ < *piece.length;
    if (short_answer && file_.lock()->place(range_.index(), 1).length > 0) {
      return fail(Error("the mirror ended the answer early").context("read from mirror"));
    }
    sizes_.measured(received_, answered - asked, Clock::now() - answered);
    return std::nullopt;
  }

  bool accept_status(long status, bool first_piece) {
    if (status == 206) {
      if (!first_piece) return true;
      file_.lock()->written_by(range_.index(), source_.mirror);
      // The record names this range before any byte of it is written.
      if (auto recorded = file_.checkpoint(partial_, folder_); !recorded) {
        stopped_ = std::move(recorded.error());
        return false;
      }
      return true;
    }
    // The whole file instead of a piece of it: nothing of this answer is written.
    if (status == 200) {
      refused_ = true;
    } else {
      stopped_ = Error("GET " + source_.url + " returned HTTP " + std::to_string(status));
    }
    return false;
  }

  bool accept_block(std::string_view block, const Piece& piece) {
    const std::size_t index = range_.index();
    const FileRanges::Slot slot = file_.lock()->place(index, block.size());
    // Known before the range can count as complete.
    if (slot.past_end_of_file) file_.mark_past_end();
    if (auto ec = partial_.write_all_at(slot.offset, block.substr(0, slot.length))) {
      stopped_ = Error::system(ec);
      return false;
    }
    received_ += block.size();
    const bool more = file_.lock()->wrote(index, slot.length);
    if (slot.past_end_of_file) {
      stopped_ = larger_than_listed(file_.path());
      return false;
    }
    if (on_block_) on_block_(block.size());
    if (auto recorded = file_.checkpoint_if_due(partial_, folder_); !recorded) {
      stopped_ = std::move(recorded.error());
      return false;
    }
    if (cancel_.is_cancelled()) {
      stopped_ = Error("cancelled");
      return false;
    }
    if (!more) ended_ = true;
    // The piece's last byte ends the answer as it should, which keeps the connection for the
    // next request.
    return more || (piece.length && received_ == *piece.length);
  }

  HttpClient& client_;
  SharedRanges& file_;
  HeldRange& range_;
  const RangeSource& source_;
  PieceSize& sizes_;
  const CancelFlag& cancel_;
  const CancelFlag& stop_;
  const std::function<void(std::size_t)>& on_block_;
  platform::FolderHandle folder_;
  platform::FileHandle partial_;

  // The request in flight: why we stopped it ourselves (the client only reports that it was
  // stopped), and what it brought.
  std::optional<Error> stopped_;
  bool refused_ = false;
  bool ended_ = false;  // the range needs no more
  std::uint64_t received_ = 0;
};

}  // namespace

Result<RangeFetched> fetch_range(HttpClient& client, HeldRange& range, const RangeSource& source,
                                 PieceSize& sizes, const CancelFlag& cancel, const CancelFlag& stop,
                                 const std::function<void(std::size_t)>& on_block) {
  const DestinationFolder& destination = range.file().destination();
  // Opened by name through the folders again, never through a link, like every other write.
  auto folder = destination.open(/*create=*/false);
  if (!folder) return fail(std::move(folder.error()));
  auto partial = folder->open_file(destination.partial_name(), platform::FileOpen::Update);
  if (!partial) return fail(handle_error(partial.error(), destination.partial(), ""));
  RangeFetcher fetcher(client, range, source, sizes, cancel, stop, on_block, std::move(*folder),
                       std::move(*partial));
  return fetcher.run();
}

}  // namespace zenthor
