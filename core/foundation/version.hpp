#pragma once

namespace zenthor {

// The launcher's version: shown in the footer, logged at start, sent as the user agent and
// compared with offered updates.
inline constexpr const char* kVersion = "0.3.6";

}  // namespace zenthor
