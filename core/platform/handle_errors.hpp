#pragma once

// The two refusals every handle operation of the platform layer reports the same way, so that
// callers can word them: a link where a file or folder was to be opened (never followed), and
// something that is not a plain file (a pipe, a device, a socket) where a file was wanted (never
// opened in a way that could block).

#include <system_error>

namespace zenthor::platform {

// The code of a refused link: the system's "too many levels of symbolic links".
std::error_code link_refused();
bool is_link_refused(const std::error_code& code);

// The code of a refused non-regular file; its message is "not a regular file".
std::error_code not_regular_file();
bool is_not_regular_file(const std::error_code& code);

}  // namespace zenthor::platform
