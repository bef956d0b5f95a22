/*
 * Table-driven tests for the manifest rules. Each table row builds a closure that runs one check
 * and names the exact message it must give, or none; the check is the whole-list structure check,
 * the download-source check with a public flag, a client path, a server address, a download URL or
 * an executable update. The main test runs every closure, compares the error text and requires
 * that rule errors carry no context. A second test confirms that the table reaches every known
 * message prefix. Other tests cover case-blind duplicate paths, parsing, public-source and
 * loopback classification, hosts that lead back to this machine, and the digest format.
 */
#include "core/manifest/rules.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zenthor {
namespace {

// Sixty-four lower-case hex characters, the exact length the digest rule accepts (the 63 and 65
// cases fail), so every file and update entry built with it passes that rule.
const std::string kDigest(64, 'a');

// A baseline list that passes check_manifest, as the "valid list" row shows. Each case changes
// only what it tests, so the first failing rule is the one under test.
Manifest valid_manifest() {
  Manifest m;
  // Format 1 is the only accepted version; 0 and 2 both fail with the format message.
  m.format = 1;
  m.name = "VELMORA Zenthor";
  // Must match exactly: a capital letter or a trailing slash is refused.
  m.fs_game = "mods/zenthor";
  // A host:port with a nonzero port, so the server rule passes.
  m.server = "127.0.0.1:28960";
  // An https mirror on a non-loopback host passes with either public flag, so the public no-op row
  // of sources_with also passes.
  m.mirrors = {"https://files.example.com/zenthor"};
  m.built_at = "2026-12-01 10:00:00";
  // Entries are path, size, sha256 and a flag, in that order. One path sits in the mod folder and
  // one in a usermap folder whose name starts with mp_, and the two paths differ, so the path and
  // duplicate rules pass.
  m.files = {{"mods/zenthor/z_custom.iwd", 10, kDigest, false},
             {"usermaps/mp_bridge/mp_bridge.ff", 20, kDigest, true}};
  return m;
}

// Checks a changed copy of a valid list with check_manifest (a list read from disk or loopback).
std::function<Status()> manifest_with(std::function<void(Manifest&)> change) {
  // The closure keeps its own copy of change, so it can run after manifest_with returns. It builds
  // a fresh manifest on every run, so rows share no state and rule_cases can be built twice.
  return [change] {
    Manifest m = valid_manifest();
    change(m);
    // check_manifest reports only the first rule that fails, so a row's message also shows which
    // rule runs first. For example, format 0 together with a bad fs_game yields the format
    // message.
    return check_manifest(m);
  };
}

// The second pass a fetched list gets with its real public flag.
std::function<Status()> sources_with(bool is_public, std::function<void(Manifest&)> change) {
  return [is_public, change] {
    Manifest m = valid_manifest();
    change(m);
    // check_manifest alone lets an http loopback mirror pass, but here, with is_public true, the
    // same mirror fails. So the public-only limits apply only in this second pass.
    return check_download_sources(m, is_public);
  };
}

// The path rule, as the rows show: exactly three pieces, either mods/zenthor/<name> or
// usermaps/<mp_ folder>/<name>. The folder part after mp_ must be 1 to 100 characters. A name may
// be at most 128 bytes: 124 letters plus ".iwd" is 128 and passes, one more letter fails. The
// extension must be .ff or .iwd in any case. Device names are matched on the part before the first
// dot, so aux.x.iwd is refused, and com1 to com9 are refused while com0 is not.
std::function<Status()> path(std::string p) {
  return [p] { return check_client_path(p); };
}
// Server failures come in the order the rows show. A character outside the allowed set (space,
// tab, control, quote, semicolon, plus, at sign, slash) gives the address message. A bad shape,
// such as letters as the port, two colons, a bare IPv6 or a zone, gives the host:port message. A
// missing or out-of-range port, or an empty host, gives the port message; 65535 passes and 65536
// fails. Bad host labels give the hostname message: an underscore, a dash at either end, an empty
// label, a trailing dot or 64 letters in a label.
std::function<Status()> server(std::string s) {
  return [s] { return check_server_address(s); };
}
// allow_query defaults to false; only the rows for the manifest's own address set it. The URL
// rule, as the rows show: whitespace or control bytes anywhere give "invalid file source". Local
// paths and file URLs pass only when the list is not public. Any other scheme gives the HTTPS
// message. http passes only to a literal loopback IP, so http to localhost fails. Loopback hosts
// are refused only in public lists.
std::function<Status()> url(std::string u, bool is_public, bool allow_query = false) {
  return [u, is_public, allow_query] { return check_download_url(u, is_public, allow_query); };
}
// The URL is checked before the file name and the digest: an http URL with a three-letter digest
// reports the HTTPS message. A URL ending in a slash yields an empty file name.
std::function<Status()> update(std::string u, std::string digest, bool is_public) {
  return [u, digest, is_public] { return check_executable_download(u, digest, is_public); };
}

// One table row: a label for tracing, a deferred check and the exact message it must give.
struct RuleCase {
  std::string label;
  // Built when the table is made but run only by the tests, so building the table checks nothing.
  std::function<Status()> run;
  std::string expected;  // the rule's message; empty when the value passes
};

// Returns a new vector on each call; both table tests build their own copy. Rows are grouped by
// the check they call, and each group's comment names what it covers.
std::vector<RuleCase> rule_cases() {
  return {
      // Whole list: the structure rules in order.
      {"valid list", manifest_with([](Manifest&) {}), ""},
      {"format 2", manifest_with([](Manifest& m) { m.format = 2; }),
       "manifest format 2 is not supported (expected 1)"},
      {"format 0 before a bad fs_game", manifest_with([](Manifest& m) {
         // Format 0 is paired with the fs_game "main", which would fail the folder rule. Getting
         // the format message proves that the format is checked first.
         m.format = 0;
         m.fs_game = "main";
       }),
       "manifest format 0 is not supported (expected 1)"},
      {"fs_game case", manifest_with([](Manifest& m) { m.fs_game = "mods/Zenthor"; }),
       "only the VELMORA mods/zenthor folder is supported"},
      {"fs_game trailing slash", manifest_with([](Manifest& m) { m.fs_game = "mods/zenthor/"; }),
       "only the VELMORA mods/zenthor folder is supported"},
      {"bad server in list", manifest_with([](Manifest& m) { m.server = "example.com"; }),
       "game server must include a nonzero port"},
      {"digest 63", manifest_with([](Manifest& m) { m.files[0].sha256 = std::string(63, 'a'); }),
       "invalid SHA256 digest"},
      {"digest 65", manifest_with([](Manifest& m) { m.files[0].sha256 = std::string(65, 'a'); }),
       "invalid SHA256 digest"},
      {"digest not hex",
       manifest_with([](Manifest& m) { m.files[0].sha256 = std::string(63, 'a') + "g"; }),
       "invalid SHA256 digest"},
      {"digest upper case passes",
       manifest_with([](Manifest& m) { m.files[0].sha256 = std::string(64, 'F'); }), ""},
      {"path checked before digest", manifest_with([](Manifest& m) {
         // The path and the digest are both invalid; the path message wins, so each file's path is
         // checked before its digest.
         m.files[0].path = "main/a.iwd";
         m.files[0].sha256 = "x";
       }),
       "client files must be inside mods/zenthor or one usermap folder: main/a.iwd"},
      {"duplicate by case", manifest_with([](Manifest& m) {
         // The two paths differ only in the case of the A. The message names the lower-case path,
         // which is the second entry, so the later of two clashing entries is the one reported.
         m.files = {{"mods/zenthor/A.iwd", 1, kDigest, false},
                    {"mods/zenthor/a.iwd", 1, kDigest, false}};
       }),
       "duplicate manifest path mods/zenthor/a.iwd"},
      {"same name in mod and map folder", manifest_with([](Manifest& m) {
         // The same file name under two different folders is not a duplicate, because duplicates
         // are judged on the whole path, not on the last piece.
         m.files = {{"mods/zenthor/a.iwd", 1, kDigest, false},
                    {"usermaps/mp_a/a.iwd", 1, kDigest, false}};
       }),
       ""},
      {"map names pass", manifest_with([](Manifest& m) {
         // Lower-case letters, digits, a dash and an underscore after mp_ all pass as map names.
         m.maps = {"mp_crash", "mp_bridge-2"};
         // Extra map names go through the same rules as maps: a reserved device name and a capital
         // letter are both refused.
         m.extra_maps = {"mp_x_1"};
       }),
       ""},
      {"map name with space", manifest_with([](Manifest& m) { m.maps = {"mp crash"}; }),
       "invalid client file name mp crash"},
      {"map name without mp_", manifest_with([](Manifest& m) { m.maps = {"bridge"}; }),
       "invalid map folder bridge"},
      {"extra map reserved", manifest_with([](Manifest& m) { m.extra_maps = {"nul"}; }),
       "reserved Windows client file name nul"},
      {"extra map capital", manifest_with([](Manifest& m) { m.extra_maps = {"mp_Crash"}; }),
       "invalid map folder mp_Crash"},
      {"link any case", manifest_with([](Manifest& m) {
         // The scheme is matched without regard to case, and a bare single-label host passes, so a
         // link needs only an http or https scheme.
         m.links = {{"Discord", "HTTPS://discord.example.com"}, {"Web", "http://x"}};
       }),
       ""},
      {"link ftp", manifest_with([](Manifest& m) {
         // The message names the link's label, its first field, not the URL.
         m.links = {{"Files", "ftp://x.example"}};
       }),
       "link Files must be an http(s) URL"},
      {"link script", manifest_with([](Manifest& m) {
         // A script scheme is refused just like ftp, since only http(s) is allowed.
         m.links = {{"Go", "javascript:alert(1)"}};
       }),
       "link Go must be an http(s) URL"},
      {"no mirror", manifest_with([](Manifest& m) { m.mirrors.clear(); }),
       "manifest has no file mirror"},
      {"no mirror and no files", manifest_with([](Manifest& m) {
         // Even with no files, the list still needs a mirror.
         m.mirrors.clear();
         m.files.clear();
       }),
       "manifest has no file mirror"},
      {"local folder mirror in a local list",
       manifest_with([](Manifest& m) { m.mirrors = {"/srv/cod4/zenthor"}; }), ""},
      {"loopback http mirror in a local list",
       manifest_with([](Manifest& m) { m.mirrors = {"http://127.0.0.1:8080/any/path"}; }), ""},
      {"public http mirror in a loopback list",
       manifest_with([](Manifest& m) { m.mirrors = {"http://files.example.com/z"}; }),
       "public file downloads require HTTPS"},
      {"localhost http mirror in a local list",
       manifest_with([](Manifest& m) { m.mirrors = {"http://localhost:8080/z"}; }),
       "public file downloads require HTTPS"},
      {"mirror with query",
       manifest_with([](Manifest& m) { m.mirrors = {"https://files.example.com/z?token=1"}; }),
       "download URL must not contain a query"},
      {"percent-escaped mirror host",
       manifest_with([](Manifest& m) { m.mirrors = {"https://%6c%6f%63%61%6c%68%6f%73%74/z"}; }),
       "invalid download URL host"},
      {"second mirror checked",
       manifest_with([](Manifest& m) { m.mirrors.push_back("https://files.example.com/#x"); }),
       "invalid download URL"},
      {"fallback mirror checked", manifest_with([](Manifest& m) {
         // Fallback mirrors go through the same URL rule as mirrors, so a query is refused here
         // too.
         m.fallback_mirrors = {"https://backup.example.com/z?x=1"};
       }),
       "download URL must not contain a query"},
      {"only fallback mirrors", manifest_with([](Manifest& m) {
         // Fallback mirrors alone do not satisfy the mirror requirement, even when they are valid
         // URLs.
         m.fallback_mirrors = m.mirrors;
         m.mirrors.clear();
       }),
       "manifest has no file mirror"},
      {"launcher not an exe", manifest_with([](Manifest& m) {
         // The fields are version, url, size and sha256. A .zip URL fails the executable rule even
         // in check_manifest, before any public flag applies.
         m.launcher = LauncherUpdate{"0.4.0", "https://dl.example.com/launcher.zip", 1, kDigest};
       }),
       "launcher and CoD4x updates must be executable files"},
      {"cod4x bad digest", manifest_with([](Manifest& m) {
         // An empty version with a three-letter digest: the digest message shows that
         // check_manifest also checks update digests.
         m.cod4x = Cod4xInstaller{"", "https://dl.example.com/cod4x.exe", 1, "abc"};
       }),
       "invalid SHA256 digest"},

      // The second pass with the list's real public flag.
      {"public list, https mirror", sources_with(true, [](Manifest&) {}), ""},
      {"public list, local folder mirror",
       sources_with(true, [](Manifest& m) { m.mirrors = {"C:\\cod4\\mirror"}; }),
       "a public download must use HTTPS"},
      {"public list, loopback http mirror",
       sources_with(true, [](Manifest& m) { m.mirrors = {"http://127.0.0.1:8080/z"}; }),
       "public file downloads require HTTPS"},
      {"public list, localhost https mirror",
       sources_with(true, [](Manifest& m) { m.mirrors = {"https://localhost/z"}; }),
       "public manifest cannot use a loopback download"},
      {"public list, loopback http fallback mirror",
       sources_with(true, [](Manifest& m) { m.fallback_mirrors = {"http://127.0.0.1:8080/z"}; }),
       "public file downloads require HTTPS"},
      {"public list, http launcher",
       sources_with(true,
                    [](Manifest& m) {
                      // The launcher URL gets the same public HTTPS limit as the mirrors in the
                      // second pass.
                      m.launcher = LauncherUpdate{
                          "0.4.0", "http://dl.example.com/ZenthorLauncher.exe", 1, kDigest};
                    }),
       "public file downloads require HTTPS"},
      {"public list, escaped loopback mirror",
       sources_with(true, [](Manifest& m) { m.mirrors = {"https://127.0.0.%31/m"}; }),
       "invalid download URL host"},
      {"public list, launcher on an escaped host",
       sources_with(true,
                    [](Manifest& m) {
                      // A percent-escaped host in a launcher URL is refused by the host rule, not
                      // by the loopback rule.
                      m.launcher = LauncherUpdate{
                          "0.4.0", "https://%6c%6f%63%61%6c%68%6f%73%74/ZenthorLauncher.exe", 1,
                          kDigest};
                    }),
       "invalid download URL host"},
      {"public list, loopback cod4x",
       sources_with(true,
                    [](Manifest& m) {
                      // A bracketed IPv6 loopback host is refused for the installer in a public
                      // list with the loopback message.
                      m.cod4x = Cod4xInstaller{"21.1", "https://[::1]/cod4x.exe", 1, kDigest};
                    }),
       "public manifest cannot use a loopback download"},

      // Client paths and names.
      {"mod file", path("mods/zenthor/z_custom.iwd"), ""},
      {"map file", path("usermaps/mp_bridge/mp_bridge.ff"), ""},
      {"upper-case extension", path("mods/zenthor/a.IWD"), ""},
      {"four pieces", path("mods/zenthor/sub/a.iwd"),
       "client files must be inside mods/zenthor or one usermap folder: mods/zenthor/sub/a.iwd"},
      {"main folder", path("main/a.iwd"),
       "client files must be inside mods/zenthor or one usermap folder: main/a.iwd"},
      {"capital Mods", path("Mods/zenthor/a.iwd"),
       "client files must be inside mods/zenthor or one usermap folder: Mods/zenthor/a.iwd"},
      {"leading slash", path("/mods/zenthor/a.iwd"),
       "client files must be inside mods/zenthor or one usermap folder: /mods/zenthor/a.iwd"},
      {"parent folder", path("mods/zenthor/../a.iwd"),
       "client files must be inside mods/zenthor or one usermap folder: mods/zenthor/../a.iwd"},
      {"empty path", path(""), "client files must be inside mods/zenthor or one usermap folder: "},
      {"map folder without mp_", path("usermaps/bridge/a.ff"), "invalid map folder bridge"},
      {"map folder dot dot", path("usermaps/../a.ff"), "invalid client file name .."},
      {"map folder device", path("usermaps/con/a.ff"), "reserved Windows client file name con"},
      {"map folder too short", path("usermaps/mp_/a.ff"), "invalid map folder mp_"},
      {"map folder shortest", path("usermaps/mp_a/a.ff"), ""},
      {"map folder longest", path("usermaps/mp_" + std::string(100, 'a') + "/a.ff"), ""},
      {"map folder too long", path("usermaps/mp_" + std::string(101, 'a') + "/a.ff"),
       "invalid map folder mp_" + std::string(101, 'a')},
      {"readme", path("mods/zenthor/readme.txt"),
       "only FF/IWD client assets may be downloaded: mods/zenthor/readme.txt"},
      {"extension only", path("mods/zenthor/.iwd"), "invalid client file name .iwd"},
      {"empty file name", path("mods/zenthor/"), "invalid client file name "},
      {"backslash", path("mods/zenthor/a\\b.iwd"), "invalid client file name a\\b.iwd"},
      {"trailing dot", path("mods/zenthor/a.iwd."), "invalid client file name a.iwd."},
      {"leading dash", path("mods/zenthor/-a.iwd"), "invalid client file name -a.iwd"},
      {"non-ASCII", path("mods/zenthor/\xc3\xa9.iwd"), "invalid client file name \xc3\xa9.iwd"},
      {"name 128", path("mods/zenthor/" + std::string(124, 'a') + ".iwd"), ""},
      {"name 129", path("mods/zenthor/" + std::string(125, 'a') + ".iwd"),
       "invalid client file name " + std::string(125, 'a') + ".iwd"},
      {"device con", path("mods/zenthor/con.iwd"), "reserved Windows client file name con.iwd"},
      {"device com7", path("mods/zenthor/com7.ff"), "reserved Windows client file name com7.ff"},
      {"device LPT9", path("mods/zenthor/LpT9.IWD"), "reserved Windows client file name LpT9.IWD"},
      {"device with two dots", path("mods/zenthor/aux.x.iwd"),
       "reserved Windows client file name aux.x.iwd"},
      {"com0 is no device", path("mods/zenthor/com0.ff"), ""},
      {"console is no device", path("mods/zenthor/console.iwd"), ""},
      {"underscore first", path("mods/zenthor/_a.ff"), ""},

      // Game server addresses.
      {"IPv4 with port", server("127.0.0.1:28960"), ""},
      {"IPv6 loopback with port", server("[::1]:28960"), ""},
      {"IPv6 with port", server("[2001:db8::7]:28960"), ""},
      {"host name with port", server("cod4.example:28960"), ""},
      {"highest port", server("cod4.example:65535"), ""},
      {"numeric labels", server("1.2.3.256:1"), ""},
      {"no port", server("cod4.example"), "game server must include a nonzero port"},
      {"port 0", server("cod4.example:0"), "game server must include a nonzero port"},
      {"empty port", server("cod4.example:"), "game server must include a nonzero port"},
      {"port too high", server("cod4.example:65536"), "game server must include a nonzero port"},
      {"no host", server(":28960"), "game server must include a nonzero port"},
      {"IPv6 without port", server("[::1]"), "game server must include a nonzero port"},
      {"space", server("cod4 example:28960"), "invalid game server address"},
      {"tab", server("cod4.example:28960\t"), "invalid game server address"},
      {"no-break space",
       server("cod4\xc2\xa0"
              "example:1"),
       "invalid game server address"},
      {"control", server("cod4.example:1\x01"), "invalid game server address"},
      {"quote", server("\"cod4.example:1"), "invalid game server address"},
      {"semicolon", server("cod4.example:1;quit"), "invalid game server address"},
      {"plus", server("+cod4.example:1"), "invalid game server address"},
      {"at sign", server("a@cod4.example:1"), "invalid game server address"},
      {"slash", server("cod4.example:1/"), "invalid game server address"},
      {"backslash", server("cod4\\example:1"), "invalid game server address"},
      {"empty", server(""), "game server must be host:port"},
      {"letters as port", server("cod4.example:abc"), "game server must be host:port"},
      {"bare IPv6", server("::1:28960"), "game server must be host:port"},
      {"two ports", server("cod4.example:1:2"), "game server must be host:port"},
      {"IPv6 zone", server("[fe80::1%eth0]:1"), "game server must be host:port"},
      {"bad IPv6", server("[::g]:1"), "game server must be host:port"},
      {"brace", server("{cod4}:1"), "game server must be host:port"},
      {"underscore", server("cod4_server.example:28960"), "invalid game server hostname"},
      {"leading dash label", server("-cod4.example:28960"), "invalid game server hostname"},
      {"trailing dash label", server("cod4-.example:28960"), "invalid game server hostname"},
      {"trailing dot", server("cod4.example.:28960"), "invalid game server hostname"},
      {"empty label", server("cod4..example:1"), "invalid game server hostname"},
      {"label 63", server(std::string(63, 'a') + ".example:1"), ""},
      {"label 64", server(std::string(64, 'a') + ".example:1"), "invalid game server hostname"},
      {"percent", server("c%41d.example:1"), "invalid game server hostname"},
      {"IP future", server("[v1.cod4]:1"), "invalid game server hostname"},

      // Download URLs: (url, public, allow query).
      {"https mirror", url("https://files.example.com/zenthor", true), ""},
      {"empty", url("", false), "invalid file source"},
      {"leading space", url(" https://files.example.com", false), "invalid file source"},
      {"trailing ideographic space", url("https://files.example.com\xe3\x80\x80", false),
       "invalid file source"},
      {"control inside", url("https://files.example.com/a\x7f", false), "invalid file source"},
      {"C1 control inside",
       url("/srv/a\xc2\x85"
           "b",
           false),
       "invalid file source"},
      {"local path in a local list", url("/srv/cod4/mirror", false), ""},
      {"windows path in a local list", url("C:\\cod4\\mirror", false), ""},
      {"file URL in a local list", url("file:///srv/cod4/mirror", false), ""},
      {"file URL in a public list", url("file:///srv/cod4/mirror", true),
       "a public download must use HTTPS"},
      {"upper-case FILE scheme", url("FILE:///srv/mirror", false),
       "a public download must use HTTPS"},
      {"ftp", url("ftp://files.example.com/z", false), "a public download must use HTTPS"},
      {"fragment", url("https://files.example.com/z#top", false), "invalid download URL"},
      {"backslash", url("https://files.example.com\\z", false), "invalid download URL"},
      {"inner space", url("https://files.example.com/a b", false), "invalid download URL"},
      {"bad character", url("https://files.ex<ample.com/", false), "invalid download URL"},
      {"bad percent", url("https://files.example.com/%zz", false), "invalid download URL"},
      {"unclosed bracket", url("https://[::1/z", false), "invalid download URL"},
      {"no host", url("https:///z", false), "download URL needs a host"},
      {"short IPv4 form", url("https://127.1/z", false), "invalid download URL host"},
      {"nothing after scheme", url("https://", false), "download URL needs a host"},
      {"user name", url("https://user@files.example.com/z", false),
       "download URL credentials are not allowed"},
      {"user and password", url("https://user:pw@files.example.com/z", false),
       "download URL credentials are not allowed"},
      {"only a port", url("https://:443/z", false), "download URL credentials are not allowed"},
      {"empty query", url("https://files.example.com/z?", false),
       "download URL must not contain a query"},
      {"query", url("https://files.example.com/z?v=1", false),
       "download URL must not contain a query"},
      {"query allowed", url("https://files.example.com/manifest.json?v=1", false, true), ""},
      {"localhost in public list", url("https://localhost/z", true),
       "public manifest cannot use a loopback download"},
      {"upper-case localhost", url("https://LOCALHOST:8443/z", true),
       "public manifest cannot use a loopback download"},
      {"sub.localhost with dot", url("https://cdn.localhost./z", true),
       "public manifest cannot use a loopback download"},
      {"IPv4 loopback in public list", url("https://127.8.9.10/z", true),
       "public manifest cannot use a loopback download"},
      {"IPv4 loopback with dot", url("https://127.0.0.1./z", true),
       "public manifest cannot use a loopback download"},
      {"IPv6 loopback in public list", url("https://[::1]:8443/z", true),
       "public manifest cannot use a loopback download"},
      {"mapped loopback in public list", url("https://[::ffff:127.0.0.1]/z", true),
       "public manifest cannot use a loopback download"},
      {"https loopback in local list", url("https://127.0.0.1/z", false), ""},
      {"https localhost in local list", url("https://localhost/z", false), ""},
      {"http public host", url("http://files.example.com/z", false),
       "public file downloads require HTTPS"},
      {"http loopback any port and path", url("http://127.0.0.1:8080/a/b", false), ""},
      {"HTTP upper case loopback", url("HTTP://127.0.0.1/z", false), ""},
      {"http IPv6 loopback", url("http://[::1]:80/z", false), ""},
      {"http loopback in public list", url("http://127.0.0.1/z", true),
       "public file downloads require HTTPS"},
      {"http localhost", url("http://localhost/z", false), "public file downloads require HTTPS"},
      {"http short IPv4", url("http://127.1/z", false), "invalid download URL host"},
      {"http IPv4 with leading zero", url("http://127.0.0.01/z", false),
       "invalid download URL host"},
      // A host is judged as libcurl connects to it, so it must say plainly what that is.
      {"escaped IPv4 digit", url("https://127.0.0.%31/m", true), "invalid download URL host"},
      {"escaped localhost", url("https://%6c%6f%63%61%6c%68%6f%73%74/m", true),
       "invalid download URL host"},
      {"escaped full-width localhost",
       url("https://"
           "%EF%BD%8C%EF%BD%8F%EF%BD%83%EF%BD%81%EF%BD%8C%EF%BD%88%EF%BD%8F%EF%BD%93%EF%BD%94/m",
           true),
       "invalid download URL host"},
      {"full-width localhost",
       url("https://\uff4c\uff4f\uff43\uff41\uff4c\uff48\uff4f\uff53\uff54/m", true),
       "invalid download URL host"},
      {"international name", url("https://b\u00fccher.example/m", false),
       "invalid download URL host"},
      {"international name in its xn-- form", url("https://xn--bcher-kva.example/m", true), ""},
      {"escape in a local list", url("http://127.0.0.%31:28980/m", false),
       "invalid download URL host"},
      {"escape in a file list address", url("https://127.0.0.%31:8443/manifest.json", false, true),
       "invalid download URL host"},
      {"escaped bad byte", url("https://files.example.com%zz/m", false),
       "invalid download URL host"},
      {"IPv6 zone", url("https://[fe80::1%25eth0]/m", false), "invalid download URL host"},
      {"escape in the user name only", url("https://us%65r@files.example.com/m", false),
       "download URL credentials are not allowed"},
      {"escape in the path only", url("https://files.example.com/%7Ezenthor", true), ""},
      {"host libcurl cannot use", url("https://files!.example.com/m", false),
       "invalid download URL host"},

      // Launcher and CoD4x updates.
      {"exe in capitals", update("https://dl.example.com/v/ZenthorLauncher.EXE", kDigest, true),
       ""},
      {"upper-case digest", update("https://dl.example.com/v/a.exe", std::string(64, 'A'), true),
       ""},
      {"local installer", update("C:\\updates\\cod4x_setup.exe", kDigest, false), ""},
      {"zip", update("https://dl.example.com/v/launcher.zip", kDigest, true),
       "launcher and CoD4x updates must be executable files"},
      {"ends in slash", update("https://dl.example.com/v/", kDigest, true),
       "invalid client file name "},
      {"device name", update("https://dl.example.com/con.exe", kDigest, true),
       "reserved Windows client file name con.exe"},
      {"query", update("https://dl.example.com/a.exe?x=1", kDigest, true),
       "download URL must not contain a query"},
      {"short digest", update("https://dl.example.com/a.exe", "abc", true),
       "invalid SHA256 digest"},
      {"url before digest", update("http://dl.example.com/a.exe", "abc", true),
       "public file downloads require HTTPS"},
  };
}

// Runs every row and compares its outcome with the expected message.
TEST(RulesTest, EveryCaseGivesItsRulesMessage) {
  for (const RuleCase& c : rule_cases()) {
    // Adds the row's label to any failure inside this iteration, so a failing row can be found in
    // the shared loop.
    SCOPED_TRACE(c.label);
    // The deferred check runs only here.
    const Status status = c.run();
    if (c.expected.empty()) {
      // gtest evaluates the streamed text only when the expectation fails, so error() is never
      // read from a passing status.
      EXPECT_TRUE(status) << status.error().to_string();
    } else {
      // An unexpected pass stops the whole test here, skipping the remaining rows, because reading
      // error() from a passing status must not happen.
      ASSERT_FALSE(status);
      // Rule messages come alone, without context.
      EXPECT_TRUE(status.error().contexts().empty());
      // Exact equality, so the values embedded in a message, such as the path or the file name,
      // are part of what each row fixes.
      EXPECT_EQ(status.error().to_string(), c.expected);
    }
  }
}

// Each message below must be reached by at least one case of the table.
TEST(RulesTest, TableReachesEveryMessage) {
  // Prefixes rather than whole messages: the entries ending in a space are followed by a value
  // such as a path or a name in the real message.
  const std::vector<std::string> messages = {
      "manifest format ",
      "only the VELMORA mods/zenthor folder is supported",
      "invalid game server address",
      "game server must be host:port",
      "game server must include a nonzero port",
      "invalid game server hostname",
      "client files must be inside mods/zenthor or one usermap folder: ",
      "invalid map folder ",
      "invalid client file name ",
      "reserved Windows client file name ",
      "only FF/IWD client assets may be downloaded: ",
      "invalid SHA256 digest",
      "duplicate manifest path ",
      "link ",
      "manifest has no file mirror",
      "invalid file source",
      "a public download must use HTTPS",
      "invalid download URL",
      "invalid download URL host",
      "download URL needs a host",
      "download URL credentials are not allowed",
      "download URL must not contain a query",
      "public manifest cannot use a loopback download",
      "public file downloads require HTTPS",
      "launcher and CoD4x updates must be executable files",
  };
  // Collects every prefix that at least one row's expected message starts with.
  std::set<std::string> reached;
  for (const RuleCase& c : rule_cases()) {
    for (const std::string& message : messages) {
      // A prefix match counts nested messages too. For example, a row expecting "invalid download
      // URL host" also marks "invalid download URL" as reached, so that shorter entry is satisfied
      // whether or not a row has the bare message. Rows with an empty message start only with an
      // empty prefix, and the list has none.
      if (c.expected.starts_with(message)) reached.insert(message);
    }
  }
  for (const std::string& message : messages) {
    // Streams the unreached prefix so the missing row is named.
    EXPECT_TRUE(reached.contains(message)) << message;
  }
}

// Two paths that differ only in the case of one letter are one file, wherever the letter sits
// in the path (the set compares paths eight bytes at a time), and only such paths are.
TEST(RulesTest, DuplicatesIgnoreCaseAtEveryPositionOfThePath) {
  // The lengths include 7, 8 and 9 and the multiples around 16 and 23, so the changed letter falls
  // at every offset, both in full eight-byte words and in a partial last word. The u suffix gives
  // unsigned literals for the size_t loop variable.
  for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 23u}) {
    const std::string name(length, 'a');
    for (std::size_t at = 0; at < length; ++at) {
      std::string capital = name;
      // capital differs from name only in the case of one letter, while other has a different
      // letter at the same spot and must not be taken for a duplicate.
      capital[at] = 'A';
      std::string other = name;
      other[at] = 'b';
      SCOPED_TRACE(capital);
      Manifest m = valid_manifest();
      // The order is name, other, capital. The expected message names capital, the third entry, so
      // other was not matched with name, and the pair is reported at its later entry.
      m.files = {{"mods/zenthor/" + name + ".iwd", 1, kDigest, false},
                 {"mods/zenthor/" + other + ".iwd", 1, kDigest, false},
                 {"mods/zenthor/" + capital + ".iwd", 1, kDigest, false}};
      auto status = check_manifest(m);
      // Stops at the first position that fails to give an error, so error() is never read from a
      // passing status.
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error().to_string(),
                "duplicate manifest path mods/zenthor/" + capital + ".iwd");
    }
  }
}

TEST(RulesTest, ParseManifestLowerCasesDigestsAndWrapsReaderErrors) {
  const std::string upper(64, 'A');
  // A complete list whose single file has an upper-case digest. The mirror is http to a loopback
  // IP, which check_manifest accepts.
  const std::string list = R"({"format":1,"name":"n","fs_game":"mods/zenthor",
    "server":"127.0.0.1:28960","mirrors":["http://127.0.0.1:1/f"],"built_at":"b",
    "files":[{"path":"mods/zenthor/a.iwd","size":1,"sha256":")" +
                           upper + R"("}]})";
  auto manifest = parse_manifest(list);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  // parse_manifest stores file digests in lower case.
  EXPECT_EQ(manifest->files[0].sha256, std::string(64, 'a'));

  // A list with only a format field cannot be read as a manifest.
  auto broken = parse_manifest(R"({"format":1})");
  ASSERT_FALSE(broken);
  // Only the start of the text is fixed: the reader's message is prefixed and names the first
  // missing field, and anything the reader adds after that is left open.
  EXPECT_TRUE(
      broken.error().to_string().starts_with("manifest is not valid JSON: missing field `name`"))
      << broken.error().to_string();

  // Well-formed JSON with format 3, no mirrors and a short server. Rule checks run after reading,
  // and the format rule fires first, so the missing mirror is not reported.
  auto bad_rule = parse_manifest(R"({"format":3,"name":"n","fs_game":"mods/zenthor",
    "server":"x:1","mirrors":[],"built_at":"b","files":[]})");
  ASSERT_FALSE(bad_rule);
  // No "not valid JSON" prefix: a rule failure is returned as is, unlike reader errors.
  EXPECT_EQ(bad_rule.error().to_string(), "manifest format 3 is not supported (expected 1)");
}

// Launcher digests keep their case after parsing, unlike file digests.
TEST(RulesTest, UpdateDigestsAreNotLowerCased) {
  const std::string list = R"({"format":1,"name":"n","fs_game":"mods/zenthor",
    "server":"127.0.0.1:28960","mirrors":["/srv/m"],"built_at":"b","files":[],
    "launcher":{"version":"1","url":"/srv/u/a.exe","size":1,"sha256":")" +
                           std::string(64, 'B') + R"("}})";
  // The launcher URL is a local path ending in .exe and the mirror is a local folder;
  // check_manifest accepts both.
  auto manifest = parse_manifest(list);
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  // launcher is read through ->, so the entry exists after parsing, with its upper-case digest
  // unchanged.
  EXPECT_EQ(manifest->launcher->sha256, std::string(64, 'B'));
}

// is_public_source, as the rows show: an http(s) URL in either case counts as public unless its
// host is a literal loopback IP. localhost, a loopback IP with a trailing dot, an empty host and a
// host with a space all count as public. Local paths, file URLs and ftp do not.
TEST(RulesTest, PublicSources) {
  struct Case {
    const char* url;
    bool is_public;
  };
  const Case cases[] = {
      {"https://files.example.com/manifest.json", true},
      {"HTTP://files.example.com/manifest.json", true},
      {"http://127.0.0.1:28980/manifest.json", false},
      {"https://127.5.0.1/manifest.json", false},
      {"https://[::1]:8443/manifest.json", false},
      {"https://[::ffff:127.0.0.1]/m.json", false},
      {"https://localhost/manifest.json", true},
      {"https://127.0.0.1./manifest.json", true},
      {"https:///manifest.json", true},
      {"https://exa mple.com/", true},
      {"/srv/cod4/manifest.json", false},
      {"file:///srv/cod4/manifest.json", false},
      {"C:\\cod4\\manifest.json", false},
      {"ftp://files.example.com/manifest.json", false},
  };
  for (const Case& c : cases) {
    // Streams the URL so the failing row is named.
    EXPECT_EQ(is_public_source(c.url), c.is_public) << c.url;
  }
}

TEST(RulesTest, LoopbackHosts) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"::1", true},
      {"[::1]", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::ffff:127.0.0.1", true},
      {"[::ffff:127.1.2.3]", true},
      {"::ffff:7f00:1", true},
      {"localhost", false},
      {"128.0.0.1", false},
      {"127.0.0", false},
      {"127.0.0.1.", false},
      {"127.0.0.256", false},
      {"0127.0.0.1", false},
      {"::2", false},
      {"::", false},
      {"::ffff:128.0.0.1", false},
      {"::127.0.0.1", false},
      {"1::1", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
  }
}

// Hosts a network library would connect to this machine through, and their neighbours that
// stay allowed. Every download URL refuses an IPv4 address written in any form but plain dotted
// decimal and a host hidden behind percent-escapes or non-ASCII letters (libcurl decodes the
// escapes, and its IDN library maps full-width letters to ASCII); a public list also refuses
// the unspecified addresses and the IPv6 forms of 127/8.
TEST(RulesTest, DownloadHostsThatHideThisMachine) {
  // Refused in every list: the host is not plainly spelled.
  const std::string kHost = "invalid download URL host";
  // Refused only in a public list: the host reaches this machine.
  const std::string kLoopback = "public manifest cannot use a loopback download";
  struct Case {
    std::string url;
    std::string in_public_list;  // expected message; empty when it passes
    // The expected message when the list is not public; empty when it passes.
    std::string in_local_list;
  };
  const std::vector<Case> cases = {
      {"https://127.1/", kHost, kHost},
      {"https://2130706433/", kHost, kHost},
      {"https://0x7f000001/", kHost, kHost},
      {"https://0X7F000001/", kHost, kHost},
      {"https://127.000.000.001/", kHost, kHost},
      {"https://0177.0.0.1/", kHost, kHost},
      {"https://0x7f.0.0.1/", kHost, kHost},
      {"https://1.2.3.4.5/", kHost, kHost},
      {"https://127.1.:8443/", kHost, kHost},
      {"http://127.1/", kHost, kHost},
      {"https://files.0x1/", kHost, kHost},
      {"https://127.0.0.%31/m", kHost, kHost},
      {"https://%31%32%37.0.0.1/m", kHost, kHost},
      {"https://%6c%6f%63%61%6c%68%6f%73%74/m", kHost, kHost},
      {"https://%4C%4F%43%41%4C%48%4F%53%54:8443/m", kHost, kHost},
      {"https://%EF%BD%8C%EF%BD%8F%EF%BD%83%EF%BD%81%EF%BD%8C%EF%BD%88%EF%BD%8F%EF%BD%93%EF%BD%94/"
       "m",
       kHost, kHost},
      {"https://\uff4c\uff4f\uff43\uff41\uff4c\uff48\uff4f\uff53\uff54/m", kHost, kHost},
      {"https://localhost%2e/m", kHost, kHost},
      {"https://[::1%25lo]/m", kHost, kHost},
      {"http://127.0.0.%31:28980/m", kHost, kHost},
      {"https://0.0.0.0/", kLoopback, ""},
      {"https://[::]/", kLoopback, ""},
      {"https://[::127.0.0.1]/", kLoopback, ""},
      {"https://[::ffff:127.0.0.1]/", kLoopback, ""},
      {"https://[::ffff:0.0.0.0]/", kLoopback, ""},
      {"https://127.0.0.1./", kLoopback, ""},
      {"https://[::128.0.0.1]/", "", ""},
      {"https://[2001:db8::1]/", "", ""},
      {"https://93.184.216.34/", "", ""},
      {"https://cafe.be/", "", ""},
      {"https://dead.beef/", "", ""},
      {"https://1e100.net/", "", ""},
      {"https://123.example.com/", "", ""},
      {"http://127.0.0.1:28980/", "public file downloads require HTTPS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // Every URL is checked under both flags, so each row fixes two outcomes.
    for (const bool is_public : {true, false}) {
      const std::string& expected = is_public ? c.in_public_list : c.in_local_list;
      const Status status = check_download_url(c.url, is_public, false);
      // A pass is turned into an empty string, so one comparison covers both pass and fail; the
      // streamed flag tells which of the two runs failed.
      EXPECT_EQ(status ? "" : status.error().to_string(), expected) << "public " << is_public;
    }
  }
  // Mirrors, the launcher update and the CoD4x installer all go through the same rule.
  EXPECT_EQ(sources_with(false, [](Manifest& m) { m.mirrors = {"https://127.1/z"}; })()
                .error()
                .to_string(),
            kHost);
  // Both calls use a non-public flag and still get the host message, showing the host-spelling
  // rule does not depend on the public flag.
  EXPECT_EQ(
      check_executable_download("https://2130706433/a.exe", kDigest, false).error().to_string(),
      kHost);
}

// is_sha256_hex accepts exactly 64 hex characters, in lower, upper or mixed case.
TEST(RulesTest, Sha256Hex) {
  EXPECT_TRUE(is_sha256_hex(std::string(64, '0')));
  EXPECT_TRUE(is_sha256_hex(std::string(32, 'a') + std::string(32, 'F')));
  EXPECT_FALSE(is_sha256_hex(std::string(63, 'a')));
  EXPECT_FALSE(is_sha256_hex(std::string(65, 'a')));
  // This string is 64 characters long but ends in a space, so the character check, not the length,
  // rejects it.
  EXPECT_FALSE(is_sha256_hex(std::string(63, 'a') + " "));
}

}  // namespace
}  // namespace zenthor
