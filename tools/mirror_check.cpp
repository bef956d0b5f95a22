/*
 * Checks one listed file on a mirror, over HTTP or on disk, and collects each problem as text in a
 * FileVerdict. For a web file, check_web_file first asks for the single middle byte, which shows
 * whether ranges work and, through Content-Range, gives the mirror's size. Unless the check is
 * quick, it then downloads the whole file through check_whole_web_file and compares its length and
 * SHA-256 with the list. check_local_file opens the file once, compares its size and, unless
 * quick, hashes it. Both report bytes read through on_read when one is given.
 */
#include "tools/mirror_check.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/platform/file_handle.hpp"
#include "core/platform/handle_errors.hpp"
#include "core/platform/sha256.hpp"
#include "core/sync/file_hash.hpp"

namespace zenthor::cli {

namespace {

// Case-insensitive comparison of ASCII letters only, used because HTTP header names may come in
// any case.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only a string made entirely of digits counts: "12a", an empty string and values beyond 64 bits
  // give nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "bytes FIRST-LAST/TOTAL" or, in a 416 answer, "bytes */TOTAL".
struct ContentRange {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
  std::optional<std::uint64_t> total;
};

std::optional<ContentRange> parse_content_range(std::string_view text) {
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  ContentRange range;
  range.total = whole_number(text.substr(slash + 1));
  const std::string_view span = text.substr(0, slash);
  if (span != "*") {
    const std::size_t dash = span.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    range.first = whole_number(span.substr(0, dash));
    range.last = whole_number(span.substr(dash + 1));
    if (!range.first || !range.last) return std::nullopt;
  }
  return range;
}

std::string size_fault(std::uint64_t found, std::uint64_t listed) {
  return fmt::format("size {}, listed {}", found, listed);
}

std::string hex(const platform::Sha256::Digest& digest) {
  // Lowercase hex, two digits per byte, compared as text against the listed digest.
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

// What a GET gave: its status, the headers this check reads and the body's length.
struct Answer {
  long status = 0;
  std::optional<std::string> content_range;
  std::optional<std::uint64_t> content_length;
  std::uint64_t body_bytes = 0;
};

// Asks for one byte in the middle of the file: a mirror that honours ranges answers 206 with
// that byte and the file's whole size, which is also the size check.
Result<Answer> ask_one_byte(HttpClient& client, const std::string& url, std::uint64_t at) {
  Answer answer;
  HttpRequest request;
  request.url = url;
  // Both ends are inclusive, so at 5 asks for "bytes=5-5", exactly one byte.
  request.headers = {{"Range", fmt::format("bytes={}-{}", at, at)}};
  request.on_header = [&](std::string_view name, std::string_view value) {
    if (iequals(name, "Content-Range")) answer.content_range = std::string(value);
    if (iequals(name, "Content-Length")) answer.content_length = whole_number(value);
  };
  // A mirror that sends the whole file instead is not read to its end here.
  request.on_status = [](long status) { return status == 206; };
  request.on_body = [&](std::string_view block) {
    answer.body_bytes += block.size();
    // Returns false once a second byte arrives, so an answer holding more than one byte is cut
    // off; body_bytes still records what came.
    return answer.body_bytes <= 1;
  };
  Result<long> status = client.get(request);
  if (!status) return fail(std::move(status.error()));
  answer.status = *status;
  return answer;
}

std::string status_fault(long status) {
  // 404 and 410 read as a missing file; any other status is quoted as it is.
  if (status == 404 || status == 410) return fmt::format("missing (HTTP {})", status);
  return fmt::format("answered HTTP {}", status);
}

// The whole file, for its digest.
void check_whole_web_file(HttpClient& client, const std::string& url, const ListedFile& file,
                          const BytesRead& on_read, FileVerdict& verdict) {
  auto digest = platform::Sha256::start();
  if (!digest) {
    verdict.faults.push_back("cannot compute SHA-256: " + digest.error());
    return;
  }
  std::uint64_t received = 0;
  // Stays false once any update fails, so a failed hash is reported even when the download
  // succeeds.
  bool hashed = true;
  HttpRequest request;
  request.url = url;
  request.on_status = [](long status) { return status == 200; };
  request.on_body = [&](std::string_view block) {
    received += block.size();
    hashed = hashed && digest->update(std::as_bytes(std::span(block.data(), block.size())));
    if (on_read) on_read(block.size());
    return received <= file.size;  // a longer file is wrong already
  };
  Result<long> status = client.get(request);
  // Checked before the status so that a transfer stopped for being too long is reported by its
  // length.
  if (received > file.size) {
    verdict.faults.push_back(fmt::format("longer than listed: more than {} bytes", file.size));
    return;
  }
  if (!status) {
    verdict.faults.push_back("unreachable: " + status.error().to_string());
    return;
  }
  if (*status != 200) {
    verdict.faults.push_back(status_fault(*status));
    return;
  }
  // A shorter body that still ended with 200 is caught here, before the digest is compared.
  if (received != file.size) {
    verdict.faults.push_back(size_fault(received, file.size));
    return;
  }
  auto finished = digest->finish();
  if (!hashed || !finished) {
    verdict.faults.push_back("cannot compute SHA-256");
  } else if (hex(*finished) != file.sha256) {
    verdict.faults.push_back("SHA-256 differs from the list");
  }
}

}  // namespace

FileVerdict check_web_file(HttpClient& client, const std::string& url, const ListedFile& file,
                           bool quick, const BytesRead& on_read) {
  FileVerdict verdict;
  // An empty file has no byte to ask for: the whole (empty) answer is the check.
  if (file.size == 0) {
    check_whole_web_file(client, url, file, on_read, verdict);
    return verdict;
  }
  // For an 11-byte file this asks for byte 5; for a 1-byte file, byte 0.
  const std::uint64_t middle = file.size / 2;
  Result<Answer> answer = ask_one_byte(client, url, middle);
  if (!answer) {
    verdict.faults.push_back("unreachable: " + answer.error().to_string());
    return verdict;
  }
  const auto range =
      answer->content_range ? parse_content_range(*answer->content_range) : std::nullopt;
  switch (answer->status) {
    case 206: {
      // A wrong total in a proper 206 ends the check at once, before the range itself is judged.
      if (range && range->total && *range->total != file.size) {
        verdict.faults.push_back(size_fault(*range->total, file.size));
        return verdict;
      }
      // Anything other than exactly the asked byte with a known total counts as not honouring the
      // range. This fault still lets the full download run unless quick.
      if (!range || range->first != middle || range->last != middle || !range->total ||
          answer->body_bytes != 1) {
        verdict.faults.push_back(
            fmt::format("Range not honoured (answered 206 with Content-Range \"{}\" and {} bytes)",
                        answer->content_range.value_or(""), answer->body_bytes));
      }
      break;
    }
    case 200:
      // A full answer still gives the size through its Content-Length. A right size leaves only
      // the range fault, and the whole file is still checked unless quick.
      if (answer->content_length && *answer->content_length != file.size) {
        verdict.faults.push_back(size_fault(*answer->content_length, file.size));
        return verdict;
      }
      verdict.faults.push_back("Range not honoured (answered 200)");
      break;
    case 416:
      // Nothing at the middle byte: the mirror's file is shorter than listed.
      if (range && range->total) {
        verdict.faults.push_back(size_fault(*range->total, file.size));
      } else {
        verdict.faults.push_back(
            fmt::format("shorter than listed (HTTP 416 for byte {} of {})", middle, file.size));
      }
      return verdict;
    default:
      verdict.faults.push_back(status_fault(answer->status));
      return verdict;
  }
  // Reached only after 206 or 200; 416 and any other status have already returned.
  if (!quick) check_whole_web_file(client, url, file, on_read, verdict);
  return verdict;
}

FileVerdict check_local_file(const std::filesystem::path& path, const ListedFile& file, bool quick,
                             const BytesRead& on_read) {
  FileVerdict verdict;
  auto opened = platform::FileHandle::open_for_reading(path);
  if (!opened) {
    // A missing file is told apart from one that exists but cannot be opened.
    if (opened.error() == std::errc::no_such_file_or_directory) {
      verdict.faults.push_back("missing (no such file)");
    } else {
      verdict.faults.push_back("cannot be read (" + opened.error().message() + ")");
    }
    return verdict;
  }
  auto status = opened->status();
  if (!status) {
    verdict.faults.push_back("cannot be read (" + status.error().message() + ")");
    return verdict;
  }
  // A wrong size ends the check, and no hash is taken.
  if (status->size != file.size) {
    verdict.faults.push_back(size_fault(status->size, file.size));
    return verdict;
  }
  if (quick) return verdict;
  // The callback always returns true, so hashing runs to the end; it only passes byte counts on.
  Result<std::string> digest = file_sha256(path, [&](std::size_t bytes) {
    if (on_read) on_read(bytes);
    return true;
  });
  if (!digest) {
    verdict.faults.push_back("cannot be read (" + digest.error().to_string() + ")");
  } else if (*digest != file.sha256) {
    verdict.faults.push_back("SHA-256 differs from the list");
  }
  return verdict;
}

}  // namespace zenthor::cli
