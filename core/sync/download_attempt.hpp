#pragma once

// One try of one mirror for one file. An attempt either reaches the end of the mirror's data
// (the sink then holds the partial file, flushed to disk, ready to be verified) or fails; its bytes
// stay in the partial file either way.

#include <filesystem>
#include <string_view>

#include "core/foundation/error.hpp"
#include "core/manifest/http_client.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/download_one.hpp"
#include "core/sync/download_sink.hpp"

namespace zenthor {

// `base` is a web base URL without trailing "/". Resumes with a range request when the partial
// file is shorter than the listed size.
Status web_attempt(const DownloadContext& context, HttpClient& client, const FileEntry& job,
                   std::string_view base, DownloadSink& sink);

// `folder` holds the files in the file list's layout. A local copy always starts from 0.
Status local_attempt(const DownloadContext& context, const FileEntry& job,
                     const std::filesystem::path& folder, DownloadSink& sink);

}  // namespace zenthor
