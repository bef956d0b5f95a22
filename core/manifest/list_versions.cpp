/*
 * Keeps, in list-versions.json under the data folder, the built_at of the newest signed list
 * accepted for each pair of address and key. Entries are ordered most recently used first and
 * capped at kMaxAddresses. load reads the file through from_json, which trims an over-long file to
 * the cap. accept moves or adds a pair at the front and trims again, and save creates the data
 * folder and writes the whole file atomically. remember_list_version chains load, accept and save,
 * and skips the write when the front entry already matches.
 */
#include "core/manifest/list_versions.hpp"

#include <algorithm>
#include <system_error>
#include <tuple>
#include <utility>

#include "core/foundation/app_paths.hpp"
#include "core/foundation/file_io.hpp"
#include "core/foundation/json_direct.hpp"
#include "core/foundation/json_schema.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

namespace {

// The file's top-level object has one required "lists" array, so a file without it is refused by
// the reader.
struct ListVersionsFile {
  std::vector<ListVersion> lists;
};

std::filesystem::path list_versions_file() { return AppPaths::data_dir() / "list-versions.json"; }

}  // namespace

template <>
struct json::Record<ListVersion> {
  static constexpr std::string_view name = "ListVersion";
  static constexpr std::tuple fields{
      json::required_field("url", &ListVersion::url),
      json::required_field("public_key", &ListVersion::public_key),
      json::required_field("built_at", &ListVersion::built_at),
  };
};

template <>
struct json::Record<ListVersionsFile> {
  static constexpr std::string_view name = "ListVersionsFile";
  static constexpr std::tuple fields{json::required_field("lists", &ListVersionsFile::lists)};
};

// A missing file is the normal first-run case and gives an empty set. Any other read failure, such
// as a permission error, is passed on as read_file reported it, without the context added to a
// parse failure below.
Result<ListVersions> ListVersions::load() {
  Result<std::string> text = read_file(list_versions_file());
  if (!text) {
    const auto& code = text.error().code();
    if (code && *code == std::errc::no_such_file_or_directory) return ListVersions{};
    return fail(std::move(text.error()));
  }
  Result<ListVersions> versions = from_json(*text);
  if (!versions) {
    return fail(std::move(versions.error())
                    .context("read " + platform::path_to_utf8(list_versions_file())));
  }
  return versions;
}

Result<ListVersions> ListVersions::from_json(std::string_view text) {
  auto file = json::read_as<ListVersionsFile>(text);
  if (!file) return fail(std::move(file.error()));
  ListVersions versions;
  versions.entries_ = std::move(file->lists);
  // Keeps the first kMaxAddresses entries, which are the most recently used ones because save
  // writes them in that order.
  if (versions.entries_.size() > kMaxAddresses) versions.entries_.resize(kMaxAddresses);
  return versions;
}

std::string ListVersions::to_json() const {
  return json::write(ListVersionsFile{entries_}, json::Layout::Indented);
}

Status ListVersions::save() const {
  if (Status made = create_folders(AppPaths::data_dir()); !made) return made;
  return write_atomic(list_versions_file(), to_json());
}

std::optional<std::string> ListVersions::newest(std::string_view url,
                                                std::string_view public_key) const {
  for (const ListVersion& entry : entries_) {
    if (entry.url == url && entry.public_key == public_key) return entry.built_at;
  }
  return std::nullopt;
}

void ListVersions::accept(std::string_view url, std::string_view public_key,
                          std::string_view built_at) {
  // Removing before inserting keeps at most one entry per pair: accepting a pair that is already
  // third moves it to the front rather than duplicating it.
  std::erase_if(entries_, [&](const ListVersion& entry) {
    return entry.url == url && entry.public_key == public_key;
  });
  entries_.insert(entries_.begin(),
                  ListVersion{std::string(url), std::string(public_key), std::string(built_at)});
  // With 64 entries and a new pair, the insert makes 65 and the last, least recently used entry is
  // dropped.
  if (entries_.size() > kMaxAddresses) entries_.resize(kMaxAddresses);
}

void remember_list_version(std::string_view url, std::string_view public_key,
                           std::string_view built_at) {
  Result<ListVersions> loaded = ListVersions::load();
  // A file that does not read holds nothing usable: the newest list starts it again.
  ListVersions versions = loaded ? std::move(*loaded) : ListVersions{};
  const std::vector<ListVersion>& entries = versions.entries();
  if (!entries.empty() && entries.front() == ListVersion{std::string(url), std::string(public_key),
                                                         std::string(built_at)}) {
    return;  // a check of an unchanged list rewrites nothing
  }
  versions.accept(url, public_key, built_at);
  (void)versions.save();
}

}  // namespace zenthor
