#pragma once

// The transfer of one attempt: the bytes of one mirror into the file's partial file. It ends
// at the end of the mirror's data, the partial file flushed to the disk and ready to be
// verified, or with the outcome that ends the attempt; its bytes stay in the partial file
// either way.

#include <filesystem>
#include <string_view>

#include "core/manifest/http_client.hpp"
#include "core/sync/attempt_outcome.hpp"

namespace zenthor {

class FileDownload;

// A transfer that reached the end of its data. `pieced`: the bytes came from more than one
// answer (a resumed partial file, or a split one), so an earlier answer may have been wrong.
struct Delivered {
  bool pieced = false;
  bool resumed = false;  // bytes of an earlier attempt or run were kept
};

// `base` is a web base URL without trailing "/". Resumes a contiguous partial file with a range
// request, or the ranges a record lists; other workers of the run may take over ranges of it.
AttemptStep<Delivered> web_transfer(FileDownload& file, HttpClient& client, std::string_view base);

// `folder` holds the files in the file list's layout. A local copy always starts from 0.
AttemptStep<Delivered> local_transfer(FileDownload& file, const std::filesystem::path& folder);

}  // namespace zenthor
