#pragma once

// How one try of one mirror for one file ended. The file's download decides from it alone what
// comes next: done, the next mirror, the whole file again from byte 0, or the end of the file.

#include <expected>
#include <string>
#include <utility>
#include <variant>

#include "core/foundation/error.hpp"

namespace zenthor {

struct AttemptOutcome {
  // Verified and renamed into place; the SHA-256 digest of the file.
  struct Placed {
    std::string digest;
  };
  // This mirror could not deliver the file; the next one may.
  struct NextMirror {
    Error error;
  };
  // The bytes so far are of no use: once per file, it is fetched again whole from byte 0.
  struct StartOver {
    enum class Reason {
      PiecedBytesWrong,  // resumed or split bytes failed the digest: from the next mirror, or
                         // else this one
      RangesRefused,     // the mirror answered a range request with the whole file: from it
      MixedBytesWrong,   // ranges from more than one mirror failed the digest: whole again
                         // from each mirror in list order, so that a wrong copy shows
    };
    Error error;
    Reason reason;
  };
  // No mirror can help (a link in the way, the file unreadable, the rename refused).
  struct Fatal {
    Error error;
  };

  std::variant<Placed, NextMirror, StartOver, Fatal> value;
};

// A step of an attempt: its result, or the outcome that ends the attempt there.
template <typename T = void>
using AttemptStep = std::expected<T, AttemptOutcome>;

inline std::unexpected<AttemptOutcome> next_mirror(Error error) {
  return std::unexpected(AttemptOutcome{AttemptOutcome::NextMirror{std::move(error)}});
}
inline std::unexpected<AttemptOutcome> start_over(Error error,
                                                  AttemptOutcome::StartOver::Reason reason) {
  return std::unexpected(AttemptOutcome{AttemptOutcome::StartOver{std::move(error), reason}});
}
inline std::unexpected<AttemptOutcome> ends_file(Error error) {
  return std::unexpected(AttemptOutcome{AttemptOutcome::Fatal{std::move(error)}});
}

}  // namespace zenthor
