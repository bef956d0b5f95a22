#pragma once

// Where the file list comes from, worked out once for each check: what the fetch, the saved
// copy, the signature check and the server folder refresh need to know about the list's address
// and key, so that none of them parses the address again or reads launcher.json itself.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/settings.hpp"
#include "core/manifest/source.hpp"

namespace zenthor {

struct ListSource {
  // The address as the settings or launcher.json give it (white space trimmed), or as a command
  // line option gives it. Messages name it, and the saved copy is kept under it byte for byte.
  std::string url;
  SourceKind kind = SourceKind::Local;
  // What is requested or read: a web address without its trailing "/", or the local path without
  // a leading "file://".
  std::string location;
  // The path of a local list (`location` as a path); nothing for a web address. Whether a file
  // is there is asked when it matters.
  std::optional<std::filesystem::path> local_path;
  // A web address whose host is not a loopback IP literal: the list's mirrors and updates must
  // then be HTTPS to hosts off this machine.
  bool is_public = false;
  // Where the list's signature is (signature_location).
  std::string signature_location;
  // The key every list must be signed with; nothing when lists are not checked. An empty or
  // broken key refuses every list.
  std::optional<std::string> public_key;
  // Why every list from this source is refused whatever it holds, saved copies too (launcher.json
  // cannot be read, or names a key other than the built-in one).
  std::optional<std::string> refusal;
  // launcher.json as it was read for this source (the defaults when there was none).
  SideConfig side_config;

  friend bool operator==(const ListSource&, const ListSource&) = default;
};

// The source of a list at `url`, checked with `public_key` when there is one. Reads nothing.
ListSource list_source(std::string url, std::optional<std::string> public_key = std::nullopt);

// The launcher's own list: `url_override` when given (a command line option), else the settings'
// URL, else launcher.json's, else the built-in one; the key and refusal of list_trust.
// Reads nothing: `side_config` is launcher.json as read.
ListSource launcher_list_source(const Settings& settings, SideConfig side_config,
                                const std::optional<std::string>& url_override = std::nullopt);
// The same with launcher.json read here, once for the whole source.
ListSource read_launcher_list_source(const Settings& settings,
                                     const std::optional<std::string>& url_override = std::nullopt);

// Where a list's signature is: ".sig" added to a web list's path, before any query, or to a
// local list's path.
std::string signature_location(std::string_view url);

}  // namespace zenthor
