// zenthor mirrors as a host runs it before publishing a list: every mirror (fallback ones too)
// and the list's downloads checked, each fault named with its file, exit status 1 for any.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/mirror_server.hpp"
#include "tests/tools/zenthor_cli_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

// The four paths each mirror is filled with; fault counts in the reports are out of these four.
const std::vector<std::string> kListed = {"mods/zenthor/z_mod.iwd", "mods/zenthor/mod.ff",
                                          "usermaps/mp_alpha/mp_alpha.ff",
                                          "usermaps/mp_beta/mp_beta.ff"};

// Adds filling mirrors and picking single rows out of the per-mirror tables in the command's text
// report.
class ZenthorMirrors : public ZenthorCli {
 protected:
  // A mirror holding every listed file as the server folder has it.
  void fill(MirrorServer& mirror, MirrorBehaviour behaviour = MirrorBehaviour::Normal) {
    // The bytes are read from the server folder, so a filled mirror matches the list unless a test
    // puts other content at a path afterwards.
    for (const std::string& path : kListed) {
      mirror.put(path,
                 MirrorFile{.content = read_file_text(server() / path), .behaviour = behaviour});
    }
  }

  // The line of `path` in the table that follows `title` in `out`.
  static std::string row(const std::string& out, const std::string& title,
                         const std::string& path) {
    // Matching the newline as well keeps a title from matching a longer title that starts with it.
    const std::size_t table = out.find(title + "\n");
    if (table == std::string::npos) return "(no table " + title + ")";
    // A table ends at the first blank line; a row found past it belongs to a later table and is
    // reported as missing.
    const std::size_t end = out.find("\n\n", table);
    // Rows are indented by two spaces and the path is followed by a space, so one path cannot
    // match inside another.
    const std::size_t at = out.find("  " + path + " ", table);
    if (at == std::string::npos || at > end) return "(no row " + path + ")";
    // Returns the row without its newline; the fault is its last column.
    return out.substr(at, out.find('\n', at) - at);
  }
};

TEST_F(ZenthorMirrors, EachWrongMirrorIsNamedWithItsFileAndFault) {
  // Five mirrors: one right, one lacking a file, one with a wrong size, one with a changed byte,
  // and one ignoring Range, listed as a fallback.
  MirrorServer good, missing, stale, other_bytes, no_range;
  for (MirrorServer* mirror : {&good, &missing, &stale, &other_bytes}) fill(*mirror);
  fill(no_range, MirrorBehaviour::IgnoreRange);
  missing.put("mods/zenthor/mod.ff",
              MirrorFile{.content = "", .behaviour = MirrorBehaviour::Status, .status = 404});
  stale.put("mods/zenthor/mod.ff", pattern(1'200, 's'));
  std::string changed = read_file_text(server() / "usermaps/mp_alpha/mp_alpha.ff");
  // Flipping the low bit of one byte keeps the size, so only a comparison of the bytes can notice
  // it.
  changed[17] ^= 1;
  other_bytes.put("usermaps/mp_alpha/mp_alpha.ff", changed);
  const fs::path list = server() / "manifest.json";
  // With no --output, the list is written into the server folder as manifest.json.
  const CliResult built =
      run({"build-manifest", server().string(), "--name", "Test", "--server", "127.0.0.1:28960",
           "--mirror", good.base_url(), "--mirror", missing.base_url(), "--mirror",
           stale.base_url(), "--mirror", other_bytes.base_url(), "--fallback-mirror",
           no_range.base_url(), "--maps", "mp_alpha"});
  ASSERT_EQ(built.exit_code, 0) << built.err;

  const CliResult checked = run({"mirrors", list.string()});

  // One wrong mirror is enough to make the whole run fail.
  EXPECT_EQ(checked.exit_code, 1) << checked.out;
  const std::string& out = checked.out;
  struct Case {
    std::string title;
    std::string path;
    std::string fault;
  };
  for (const Case& c : {
           Case{"Mirror " + good.base_url(), "mods/zenthor/mod.ff", "ok"},
           Case{"Mirror " + missing.base_url(), "mods/zenthor/mod.ff", "missing (HTTP 404)"},
           Case{"Mirror " + missing.base_url(), "mods/zenthor/z_mod.iwd", "ok"},
           Case{"Mirror " + stale.base_url(), "mods/zenthor/mod.ff", "size 1200, listed 2000"},
           Case{"Mirror " + other_bytes.base_url(), "usermaps/mp_alpha/mp_alpha.ff",
                "SHA-256 differs from the list"},
           Case{"Mirror " + other_bytes.base_url(), "mods/zenthor/mod.ff", "ok"},
           Case{"Fallback mirror " + no_range.base_url(), "mods/zenthor/z_mod.iwd",
                "Range not honoured (answered 200)"},
       }) {
    SCOPED_TRACE(c.title + " " + c.path);
    const std::string line = row(out, c.title, c.path);
    EXPECT_TRUE(line.ends_with("  " + c.fault)) << line << "\n" << out;
  }
  EXPECT_NE(out.find("Mirror " + good.base_url() + "\n"), std::string::npos);
  EXPECT_NE(out.find("  all 4 files right\n"), std::string::npos) << out;
  // The error stream holds a single line naming each wrong mirror in list order, with how many of
  // its files are wrong. The fallback mirror is wrong on all four because none of its files
  // honours Range.
  EXPECT_EQ(checked.err, "Wrong: " + missing.base_url() + " (1 of 4 files), " + stale.base_url() +
                             " (1 of 4 files), " + other_bytes.base_url() + " (1 of 4 files), " +
                             no_range.base_url() + " (4 of 4 files)\n");
  // Several files are read at once.
  EXPECT_GT(good.max_concurrent(), 1u);

  // --quick reads no whole file: the same size with other bytes passes; the rest does not.
  const std::size_t asked_before = good.requests().size();
  const CliResult quick = run({"mirrors", "--quick", list.string()});
  EXPECT_EQ(quick.exit_code, 1);
  EXPECT_TRUE(row(quick.out, "Mirror " + other_bytes.base_url(), "usermaps/mp_alpha/mp_alpha.ff")
                  .ends_with("  ok"))
      << quick.out;
  EXPECT_TRUE(row(quick.out, "Mirror " + stale.base_url(), "mods/zenthor/mod.ff")
                  .ends_with("  size 1200, listed 2000"))
      << quick.out;
  // Exactly one request per listed file reached the good mirror, and each of them carried a Range
  // header.
  const auto asked = good.requests();
  ASSERT_EQ(asked.size(), asked_before + 4);
  for (std::size_t i = asked_before; i < asked.size(); ++i) {
    const auto& request = asked[i];
    EXPECT_TRUE(request.range.has_value()) << "a whole file was read: " << request.path;
  }

  // In the JSON report, mirrors keep list order with the fallback last, at index 4. Each file
  // entry carries path, size, ok and its faults.
  const CliResult json = run({"mirrors", "--json", list.string()});
  EXPECT_EQ(json.exit_code, 1);
  const auto report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["ok"], false);
  ASSERT_EQ(report["mirrors"].size(), 5u);
  EXPECT_EQ(report["mirrors"][0]["ok"], true);
  EXPECT_EQ(report["mirrors"][1]["mirror"], missing.base_url());
  // 2000 is the listed size of mod.ff, the same figure the stale mirror's fault quotes.
  EXPECT_EQ(report["mirrors"][1]["files"][0], nlohmann::json({{"path", "mods/zenthor/mod.ff"},
                                                              {"size", 2000},
                                                              {"ok", false},
                                                              {"faults", {"missing (HTTP 404)"}}}));
  EXPECT_EQ(report["mirrors"][4]["fallback"], true);
}

// A list whose mirrors (a web one and the server folder itself) and downloads are all right.
TEST_F(ZenthorMirrors, AllRightMirrorsAndDownloadsEndWithStatusZero) {
  MirrorServer good;
  fill(good);
  const std::string launcher = "MZ" + pattern(3'000, 'l');
  write_file(profile_.root() / "dist/ZenthorLauncher.exe", launcher);
  good.put("ZenthorLauncher.exe", launcher);
  // Written under outputs by --output. The second mirror is the server folder's own path, checked
  // alongside the web mirror.
  const fs::path list = outputs() / "good.json";
  const CliResult built = run(
      {"build-manifest", server().string(), "--output", list.string(), "--name", "Test", "--server",
       "127.0.0.1:28960", "--mirror", good.base_url(), "--mirror", server().string(),
       "--launcher-file", (profile_.root() / "dist/ZenthorLauncher.exe").string(),
       "--launcher-version", "0.4.0", "--launcher-url", good.base_url() + "/ZenthorLauncher.exe"});
  ASSERT_EQ(built.exit_code, 0) << built.err;

  const CliResult checked = run({"mirrors", list.string()});

  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");
  // The server-folder mirror gets a table of its own, titled with its path.
  EXPECT_TRUE(
      row(checked.out, "Mirror " + server().string(), "mods/zenthor/z_mod.iwd").ends_with("  ok"))
      << checked.out;
  // The launcher download is checked in a table of its own with a single row named launcher.
  EXPECT_TRUE(row(checked.out,
                  "Launcher 0.4.0 download " + good.base_url() + "/ZenthorLauncher.exe", "launcher")
                  .ends_with("  ok"))
      << checked.out;
  EXPECT_TRUE(
      checked.out.ends_with("All right: 2 mirrors with every listed file, and the downloads.\n"))
      << checked.out;

  // The launcher's download gone from its address: named as such.
  good.put("ZenthorLauncher.exe",
           MirrorFile{.content = "", .behaviour = MirrorBehaviour::Status, .status = 404});
  // --quick still checks the launcher address, and that 404 alone makes the run fail.
  const CliResult gone = run({"mirrors", "--quick", list.string()});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_EQ(gone.err,
            "Wrong: Launcher 0.4.0 download " + good.base_url() + "/ZenthorLauncher.exe\n");
}

TEST_F(ZenthorMirrors, ListThatDoesNotLoadOrWrongUsage) {
  // A list path that does not exist gives status 1 and a load error naming the path.
  const std::string missing = (outputs() / "none.json").string();
  const CliResult failed = run({"mirrors", missing});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(failed.err.starts_with("Could not load the file list from " + missing + ": "))
      << failed.err;
  // Usage errors end with status 2: no list, --jobs 0, and an unknown option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"mirrors"}, {"mirrors", missing, "--jobs", "0"}, {"mirrors", missing, "--fast"}}) {
    EXPECT_EQ(run(args).exit_code, 2) << args.back();
  }
}

}  // namespace
}  // namespace zenthor::test
