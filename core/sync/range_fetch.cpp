#include "core/sync/range_fetch.hpp"

#include <optional>
#include <string>

namespace zenthor {

Result<RangeFetched> fetch_range(HttpClient& client, FileInFlight& file,
                                 std::optional<std::size_t>& index, std::uint64_t first,
                                 const CancelFlag& cancel, const CancelFlag& stop,
                                 const std::function<void()>& on_block) {
  const DestinationFolder& destination = file.destination();
  // Opened by name through the folders again, never through a link, like every other write.
  auto folder = destination.open(/*create=*/false);
  if (!folder) return fail(std::move(folder.error()));
  auto partial = folder->open_file(destination.partial_name(), platform::FileOpen::Update);
  if (!partial) return fail(handle_error(partial.error(), destination.partial(), ""));
  const std::string url = file.url() + "/" + file.job().path;
  if (index) first = file.place(*index, 0).offset;
  std::optional<Error> stopped;
  bool refused = false;
  bool ended = false;  // we stopped the transfer because the range needs no more

  HttpRequest request;
  request.url = url;
  request.headers.push_back({"Range", "bytes=" + std::to_string(first) + "-"});
  request.cancel = &stop;
  request.on_status = [&](long status) {
    if (status == 206) {
      if (!index) index = file.cut_at(first);
      if (!index) {
        ended = true;  // the range finished meanwhile: nothing left worth cutting
        return false;
      }
      // The record names this range before any byte of it is written.
      if (auto recorded = file.checkpoint(*partial, *folder); !recorded) {
        stopped = std::move(recorded.error());
        return false;
      }
      return true;
    }
    if (status == 200) {
      refused = true;
    } else {
      stopped = Error("GET " + url + " returned HTTP " + std::to_string(status));
    }
    return false;
  };
  request.on_body = [&](std::string_view block) {
    FileInFlight::Slot slot = file.place(*index, block.size());
    if (auto ec = partial->write_all_at(slot.offset, block.substr(0, slot.length))) {
      stopped = Error::system(ec);
      return false;
    }
    bool more = file.wrote(*index, slot.length);
    if (slot.past_end_of_file) {
      stopped = Error(file.job().path +
                      " is larger than the file list says (the server's files changed, the host "
                      "needs to rebuild the file list)");
      return false;
    }
    if (on_block) on_block();
    if (file.checkpoint_due()) {
      if (auto recorded = file.checkpoint(*partial, *folder); !recorded) {
        stopped = std::move(recorded.error());
        return false;
      }
    }
    if (cancel.is_cancelled()) {
      stopped = Error("cancelled");
      return false;
    }
    if (!more) ended = true;
    return more;
  };

  auto outcome = client.get(request);
  if (stopped) return fail(std::move(*stopped));
  if (refused) return RangeFetched::Refused;
  if (ended) return RangeFetched::Done;
  if (!outcome) {
    if (cancel.is_cancelled()) return fail("cancelled");
    if (stop.is_cancelled()) return RangeFetched::Done;
    return fail(std::move(outcome.error()).context("read from mirror"));
  }
  // The mirror ended its answer: complete only if every byte of the range came.
  if (!index) return RangeFetched::Done;  // answered with nothing we took
  if (file.place(*index, 1).length > 0) {
    return fail(Error("the mirror ended the answer early").context("read from mirror"));
  }
  return RangeFetched::Done;
}

}  // namespace zenthor
