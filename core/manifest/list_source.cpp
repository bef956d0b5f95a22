/*
 * Builds a ListSource from an address in one pass, so that later steps reuse its classification,
 * local path, public flag and signature location. launcher_list_source picks the address and takes
 * the key and refusal from list_trust, and read_launcher_list_source only adds reading
 * launcher.json.
 */
#include "core/manifest/list_source.hpp"

#include <utility>

#include "core/manifest/rules.hpp"
#include "core/platform/path_text.hpp"

namespace zenthor {

ListSource list_source(std::string url, std::optional<std::string> public_key) {
  const Source source = classify_source(url);
  ListSource list;
  list.kind = source.kind;
  list.location = source.location;
  if (source.kind == SourceKind::Local) list.local_path = platform::path_from_utf8(source.location);
  list.is_public = is_public_source(url);
  list.signature_location = signature_location(url);
  list.public_key = std::move(public_key);
  // The address is moved in last, because the lines above still read it.
  list.url = std::move(url);
  return list;
}

ListSource launcher_list_source(const Settings& settings, SideConfig side_config,
                                const std::optional<std::string>& url_override) {
  ListTrust trust = list_trust(side_config);
  ListSource list =
      list_source(url_override.value_or(effective_manifest_url(settings, side_config)),
                  std::move(trust.public_key));
  list.refusal = std::move(trust.refusal);
  list.side_config = std::move(side_config);
  return list;
}

ListSource read_launcher_list_source(const Settings& settings,
                                     const std::optional<std::string>& url_override) {
  return launcher_list_source(settings, SideConfig::load(), url_override);
}

std::string signature_location(std::string_view url) {
  const Source source = classify_source(url);
  if (source.kind == SourceKind::Local) return source.location + ".sig";
  const std::size_t query = source.location.find_first_of("?#");
  std::string location = source.location;
  location.insert(query == std::string::npos ? location.size() : query, ".sig");
  return location;
}

}  // namespace zenthor
