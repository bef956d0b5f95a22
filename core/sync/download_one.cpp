/*
 * Checks a job's digest and path before anything touches the disk, then hands the job to a
 * FileDownload, which runs the mirror attempts.
 */
#include "core/sync/download_one.hpp"

#include "core/manifest/rules.hpp"
#include "core/manifest/text_classes.hpp"
#include "core/sync/file_download.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

bool is_executable_name(std::string_view path) {
  // The name must pass check_file_name and end in ".exe" in any ASCII case.
  return !path.empty() && check_file_name(path) && text::iends_with_ascii(path, ".exe");
}

Status check_job(const DownloadContext& context, const FileEntry& job) {
  if (!is_sha256_hex(job.sha256)) return fail("invalid SHA256 digest");
  if (context.executable) {
    if (!is_executable_name(job.path)) return fail("invalid executable file name");
  } else if (auto allowed = check_client_path(job.path); !allowed) {
    return allowed;
  }
  // Both the destination and its ".part" name are checked under dest_dir, so neither may lead out
  // of it.
  if (auto safe = check_destination(context.dest_dir, job.path); !safe) return safe;
  return check_destination(context.dest_dir, job.path + ".part");
}

}  // namespace

fs::path partial_path(const fs::path& destination) {
  fs::path partial = destination;
  // Appends rather than replacing an extension: "maps/x.pk3" becomes "maps/x.pk3.part".
  partial += ".part";
  return partial;
}

Result<std::string> download_one(const DownloadContext& context, HttpClient& client,
                                 const FileEntry& job) {
  if (auto valid = check_job(context, job); !valid) return fail(std::move(valid.error()));
  FileDownload file(context, job);
  return file.run(client);
}

}  // namespace zenthor
