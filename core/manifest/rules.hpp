#pragma once

// The gate every file list passes before anything uses it. Each check returns the message of
// the first rule broken, without context; callers add their own.

#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/manifest.hpp"

namespace zenthor {

// Reads the list, lower-cases file digests, runs check_manifest.
// Errors: "manifest is not valid JSON" above the reader's message, or a rule message.
Result<Manifest> parse_manifest(const std::string& bytes);

Status check_manifest(const Manifest& manifest);
Status check_download_sources(const Manifest& manifest, bool is_public);
Status check_download_url(std::string_view url, bool is_public, bool allow_query);
Status check_executable_download(std::string_view url, std::string_view sha256, bool is_public);
Status check_server_address(std::string_view address);
Status check_client_path(std::string_view path);
Status check_file_name(std::string_view name);
Status check_map_folder(std::string_view name);

// True when a list read from `url` counts as public (a web source not on a loopback host).
bool is_public_source(std::string_view url);
// 127.x.x.x, ::1 or ::ffff:127.x.x.x (brackets allowed); names never count.
bool is_loopback_host(std::string_view host);

// 64 characters of 0-9, a-f, A-F.
bool is_sha256_hex(std::string_view digest);

}  // namespace zenthor
