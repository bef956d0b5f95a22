#pragma once

// The host of a web URL, twice: as it is written, and as libcurl will connect to it. The rules
// judge the second, since that is where a download goes; the first says whether the text itself
// hides anything (percent-escapes, non-ASCII letters that an IDN library maps to other names).

#include <string>
#include <string_view>

#include "core/foundation/error.hpp"

namespace zenthor {

// The host as written in a URL of the form "scheme://authority...": after any credentials and up
// to the port, path, query or fragment; an IPv6 literal keeps its brackets. No grammar is
// checked, so it works on text the URI parser refuses.
std::string_view written_host(std::string_view url);

// True when a written host holds a "%" (an escape libcurl decodes, or an IPv6 zone) or a byte
// outside ASCII (an international name, which must be given in its "xn--" form).
bool is_encoded_host(std::string_view host);

// True when libcurl takes `host` (as written in a URL) exactly as it is written, which is then
// known without loading libcurl: a name of letters, digits and inner hyphens whose last label
// begins with a letter (so that no numeric IPv4 form can be read into it), or an IPv4 address in
// plain dotted decimal. Anything else (IPv6, numeric forms, other characters, a trailing dot) is
// libcurl_host's to read.
bool is_plain_host(std::string_view host);

// The host libcurl connects to for `url`, read by libcurl's URL API: percent-escapes decoded,
// numeric IPv4 forms written in dotted decimal, IPv6 literals in brackets. Errors: "invalid
// download URL host" when libcurl finds no usable host, "invalid download URL" when it refuses
// the URL for another reason, or why libcurl could not be loaded.
Result<std::string> libcurl_host(std::string_view url);

}  // namespace zenthor
