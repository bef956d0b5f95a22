#pragma once

// One range of a file in flight fetched into the partial file at its offset, in pieces asked for
// one after another ("Range: bytes={from}-{to}", the last one open to the end of the file), until
// the range is complete, cut shorter by another fetcher, or the owner stops.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/foundation/cancel_flag.hpp"
#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/sync/range_piece.hpp"
#include "core/sync/shared_ranges.hpp"

namespace zenthor {

enum class RangeFetched {
  Done,     // the range is complete (or was cut, or the owner stopped): nothing left for us
  Refused,  // the mirror answered a piece with the whole file: nothing of that answer was written
};

// Where a fetch asks: "{base}/{path}" on one mirror, and that mirror's index in the run.
struct RangeSource {
  std::string url;
  std::size_t mirror = 0;
};

// Fetches `range` from `source`, every piece a bounded request where the range allows: a range
// cut shorter meanwhile ends at a piece's end, and the connection stays for the next. `sizes`
// carries the piece size from one range to the next on the same mirror, so that a range taken
// later starts at the size that mirror's round trip calls for. `stop` ends
// the fetch quietly, `cancel` with "cancelled". `on_block` is called with the size of each block
// received once it is written (progress, the mirror's speed). Errors as the web transfer words
// them: "GET {url} returned HTTP {status}", the transport's error below "read from mirror", "{path}
// is larger than the file list says ...", "cancelled".
Result<RangeFetched> fetch_range(HttpClient& client, HeldRange& range, const RangeSource& source,
                                 PieceSize& sizes, const CancelFlag& cancel, const CancelFlag& stop,
                                 const std::function<void(std::size_t)>& on_block);

}  // namespace zenthor
