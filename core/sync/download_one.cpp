#include "core/sync/download_one.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "core/foundation/file_io.hpp"
#include "core/manifest/rules.hpp"
#include "core/manifest/source.hpp"
#include "core/platform/files.hpp"
#include "core/sync/download_attempt.hpp"
#include "core/sync/file_hash.hpp"
#include "core/sync/local_paths.hpp"

namespace zenthor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kChangedOnServer =
    " (the server's files changed, the host needs to rebuild the file list)";

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_executable_name(std::string_view path) {
  if (path.empty() || !check_file_name(path)) return false;
  return path.size() >= 4 && lower_ascii(path.substr(path.size() - 4)) == ".exe";
}

Status check_job(const DownloadContext& context, const FileEntry& job) {
  if (!is_sha256_hex(job.sha256)) return fail("invalid SHA256 digest");
  if (context.executable) {
    if (!is_executable_name(job.path)) return fail("invalid executable file name");
  } else if (auto allowed = check_client_path(job.path); !allowed) {
    return allowed;
  }
  if (auto safe = check_destination(context.dest_dir, job.path); !safe) return safe;
  return check_destination(context.dest_dir, job.path + ".part");
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The outcome of checking what a mirror delivered.
struct Verdict {
  std::optional<std::string> digest = std::nullopt;  // verified: the file is in place
  std::optional<Error> next_mirror =
      std::nullopt;                           // this mirror's data was wrong; the next one may do
  std::optional<Error> fatal = std::nullopt;  // the job ends here
};

Verdict verify_and_place(const FileEntry& job, const std::string& mirror, const fs::path& partial,
                         const fs::path& destination) {
  std::error_code ec;
  std::uint64_t actual = fs::file_size(partial, ec);
  if (ec) actual = 0;
  if (actual != job.size) {
    remove_quietly(partial);
    return {.next_mirror = Error("got " + std::to_string(actual) + " bytes, expected " +
                                 std::to_string(job.size))
                               .context("mirror " + mirror)};
  }
  auto digest = file_sha256(partial);
  if (!digest) return {.fatal = std::move(digest.error())};
  if (*digest != lower_ascii(job.sha256)) {
    remove_quietly(partial);
    return {.next_mirror = Error(job.path + " does not match the file list" + kChangedOnServer)
                               .context("mirror " + mirror)};
  }
  if (auto moved = platform::replace_file(partial, destination)) {
    return {.fatal = Error::system(moved).context("move into place " + destination.string())};
  }
  return {.digest = std::move(*digest)};
}

}  // namespace

fs::path partial_path(const fs::path& destination) {
  fs::path partial = destination;
  partial += ".part";
  return partial;
}

Result<std::string> download_one(const DownloadContext& context, HttpClient& client,
                                 const FileEntry& job) {
  if (auto valid = check_job(context, job); !valid) return fail(std::move(valid.error()));

  const fs::path destination = join_relative(context.dest_dir, job.path);
  const fs::path partial = partial_path(destination);
  if (auto created = create_folders(destination.parent_path()); !created) {
    return fail(std::move(created.error()));
  }

  Error current("no mirrors configured");
  for (const std::string& mirror : context.mirrors) {
    if (context.cancel.is_cancelled()) return fail("cancelled");

    Source source = classify_source(mirror);
    Status attempt = source.kind == SourceKind::Web
                         ? web_attempt(context, client, job, source.location, partial)
                         : local_attempt(context, job, source.location, partial);
    if (!attempt) {
      current = std::move(attempt.error()).context("mirror " + mirror);
      continue;
    }

    Verdict verdict = verify_and_place(job, mirror, partial, destination);
    if (verdict.digest) return std::move(*verdict.digest);
    if (verdict.fatal) return fail(std::move(*verdict.fatal));
    current = std::move(*verdict.next_mirror);
  }
  return fail(std::move(current));
}

}  // namespace zenthor
