/*
 * Tests download_one, which fetches a single listed file from a loopback mirror, and checks its
 * Range header, Started and Progress events, error text and the files it leaves. A table of mirror
 * answers covers resuming, an ignored range, too many or too few bytes, a wrong digest, HTTP
 * statuses and a stall, and each case checks that the destination changes only after verification.
 * Later tests pass the file from one failing mirror to the next, accept different spellings of a
 * mirror, copy from local folders, and refuse jobs and linked destinations before any request. The
 * last ones cancel mid-transfer and keep the partial file.
 */
#include "core/sync/download_one.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/folder_link.hpp"
#include "tests/support/system.hpp"
#include "tests/sync/download_fixture.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using test::MirrorBehaviour;
using test::MirrorFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Lies inside mods/zenthor, the only folder the job checks accept for client files.
const std::string kWeaponsPath = "mods/zenthor/z_weapons.iwd";
// The tail of the size and digest mismatch messages.
const std::string kChanged =
    " (the server's files changed, the host needs to rebuild the file list)";

// Replaces each match from left to right and searches again after the inserted text, so a
// replacement that contains `from` is not expanded again; used here only to put the URL in place
// of "{url}".
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// One mirror answering one 100-byte file in its own way.
struct MirrorCase {
  const char* name;
  std::string partial = {};  // what the ".part" file holds before the download ("" = no file)
  // What the mirror serves and how; the status only counts with MirrorBehaviour::Status.
  MirrorFile served = {};
  std::string error = {};  // "" = the file ends up in place; "{url}" stands for the file's URL
  // Set where the message ends in a reason from the system, so only the start is compared.
  bool error_is_prefix = false;
  std::optional<std::string> range = std::nullopt;  // the Range header the mirror saw
  std::optional<std::uint64_t> started =
      std::nullopt;                  // resume_from of Started; nothing = no Started
  std::uintmax_t partial_after = 0;  // bytes left in the ".part" file after a failure
};

// The case's name is all a test listing needs to show.
void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }

// Seed 1, the default, so the wrong copies below (seeds 2, 3 and 7) differ from it.
const std::string kWeaponsContent = test::file_content(100);

// With the defaults, the content is served normally; limit is the byte count for EndEarly and
// Stall, and status is used only by Status.
MirrorFile serve(std::string content, MirrorBehaviour behaviour = MirrorBehaviour::Normal,
                 std::size_t limit = 0, int status = 404) {
  return MirrorFile{
      .content = std::move(content), .behaviour = behaviour, .limit = limit, .status = status};
}

// A 40-byte partial that matches the file makes the request "bytes=40-" and Started resume_from
// 40. If the mirror ignores the range, the run starts again from 0. A partial of 100 or 130 bytes,
// which is not shorter than the file, sends no Range. A 206 nobody asked for and HTTP statuses
// fail before Started. A body that ends cleanly after 60 bytes leaves no partial, while a
// connection cut at 60 keeps those 60 bytes.
std::vector<MirrorCase> mirror_cases() {
  return {
      {.name = "ResumesFromThePartialFile",
       .partial = kWeaponsContent.substr(0, 40),
       .served = serve(kWeaponsContent),
       .range = "bytes=40-",
       .started = 40},
      {.name = "MirrorIgnoringRangeRestartsFromZero",
       .partial = kWeaponsContent.substr(0, 40),
       .served = serve(kWeaponsContent, MirrorBehaviour::IgnoreRange),
       .range = "bytes=40-",
       .started = 0},
      {.name = "PartialAsLongAsTheFileIsFetchedAgain",
       .partial = test::file_content(100, 7),
       .served = serve(kWeaponsContent),
       .started = 0},
      {.name = "PartialLongerThanTheFileIsFetchedAgain",
       .partial = test::file_content(130, 7),
       .served = serve(kWeaponsContent),
       .started = 0},
      {.name = "PartialAnswerWithoutRangeRequest",
       .served = serve(kWeaponsContent, MirrorBehaviour::PartialWithoutRange),
       .error = "GET {url} returned HTTP 206"},
      {.name = "MoreBytesThanListed",
       .served = serve(kWeaponsContent + "x"),
       .error = kWeaponsPath + " is larger than the file list says" + kChanged,
       .started = 0,
       .partial_after = 101},
      {.name = "CleanEndAfterSixtyBytes",
       .served = serve(kWeaponsContent.substr(0, 60)),
       .error = "got 60 bytes, expected 100",
       .started = 0},
      {.name = "ConnectionClosedBeforeTheAnnouncedLength",
       .served = serve(kWeaponsContent, MirrorBehaviour::EndEarly, 60),
       .error = "read from mirror: ",
       .error_is_prefix = true,
       .started = 0,
       .partial_after = 60},
      {.name = "NotFound",
       .served = serve(kWeaponsContent, MirrorBehaviour::Status, 0, 404),
       .error = "GET {url} returned HTTP 404"},
      {.name = "ServerError",
       .served = serve(kWeaponsContent, MirrorBehaviour::Status, 0, 503),
       .error = "GET {url} returned HTTP 503"},
      {.name = "RedirectIsNotFollowed",
       .served = serve(kWeaponsContent, MirrorBehaviour::Status, 0, 302),
       .error = "GET {url} returned HTTP 302"},
      {.name = "WrongDigest",
       .served = serve(test::file_content(100, 2)),
       .error = kWeaponsPath + " does not match the file list" + kChanged,
       .started = 0},
      {.name = "StallMidBody",
       .served = serve(kWeaponsContent, MirrorBehaviour::Stall, 30),
       .error = "read from mirror: ",
       .error_is_prefix = true,
       .started = 0,
       .partial_after = 30},
  };
}

// Each case runs on a fresh profile and fresh mirror.
class DownloadOneMirror : public test::DownloadFixture,
                          public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(DownloadOneMirror, ReplacesTheDestinationOnlyWithAVerifiedFile) {
  const MirrorCase& c = GetParam();
  // The fixture's 20 s idle limit would make this case slow; it must be set before fetch, which
  // builds its client from `http`.
  if (c.served.behaviour == MirrorBehaviour::Stall) {
    http.idle_timeout = std::chrono::seconds(1);
  }
  server.put(kWeaponsPath, c.served);
  // An old destination in place, so each failure can show it was left alone.
  test::write_file(destination(kWeaponsPath), "old contents");
  if (!c.partial.empty()) test::write_file(partial(kWeaponsPath), c.partial);
  const std::string mirror = server.base_url();
  // The URL as the error messages write it: mirror base, a slash, then the listed path.
  const std::string url = mirror + "/" + kWeaponsPath;

  auto result = fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {mirror});

  auto requests = server.requests_for(kWeaponsPath);
  // One request per case: download_one does not ask a failing mirror a second time.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].range, c.range);
  auto events = drain();
  auto started = only<DownloadEvent::Started>(events);
  if (c.started) {
    EXPECT_THAT(started, ElementsAre(DownloadEvent::Started{kWeaponsPath, 100, *c.started}));
  } else {
    EXPECT_TRUE(started.empty());
  }

  if (c.error.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    EXPECT_EQ(*result, test::sha256_hex(kWeaponsContent));
    EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), kWeaponsContent);
    EXPECT_FALSE(fs::exists(partial(kWeaponsPath)));
    auto progress = only<DownloadEvent::Progress>(events);
    ASSERT_FALSE(progress.empty());
    // The last report counts the whole 100 bytes.
    EXPECT_EQ(progress.back(), (DownloadEvent::Progress{kWeaponsPath, 100}));
    return;
  }
  ASSERT_FALSE(result.has_value());
  // Every failure names the mirror first, as "mirror <base>: ".
  const std::string expected = "mirror " + mirror + ": " + replace_all(c.error, "{url}", url);
  if (c.error_is_prefix) {
    EXPECT_THAT(result.error().to_string(), StartsWith(expected));
  } else {
    EXPECT_EQ(result.error().to_string(), expected);
  }
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), "old contents");
  // A failed case keeps its received bytes in the partial file; content plus "x" covers the
  // 101-byte case and is the real file for up to 100 bytes.
  if (c.partial_after > 0) {
    EXPECT_EQ(test::size_or_zero(partial(kWeaponsPath)), c.partial_after);
    EXPECT_EQ(test::read_file_text(partial(kWeaponsPath)),
              (kWeaponsContent + "x").substr(0, c.partial_after));
  } else if (c.partial.empty()) {
    EXPECT_FALSE(fs::exists(partial(kWeaponsPath)));
  }
}

// Test names come from each case's name.
INSTANTIATE_TEST_SUITE_P(Cases, DownloadOneMirror, ::testing::ValuesIn(mirror_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A mirror that fails leaves the partial file as it is; the next one resumes from it or starts
// over, by the partial file's length.
class DownloadOneFallback : public test::DownloadFixture {
 protected:
  // The mirror tried after `server` fails.
  test::MirrorServer second;
};

// The first mirror cuts the connection after 60 bytes, which stay in the partial file. The second
// is asked for "bytes=60-", so Started comes twice: from 0, then from 60.
TEST_F(DownloadOneFallback, NextMirrorResumesWhereTheFirstEnded) {
  server.put(kWeaponsPath, serve(kWeaponsContent, MirrorBehaviour::EndEarly, 60));
  second.put(kWeaponsPath, kWeaponsContent);

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {server.base_url(), second.base_url()});

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), kWeaponsContent);
  auto requests = second.requests_for(kWeaponsPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].range, "bytes=60-");
  EXPECT_THAT(only<DownloadEvent::Started>(drain()),
              ElementsAre(DownloadEvent::Started{kWeaponsPath, 100, 0},
                          DownloadEvent::Started{kWeaponsPath, 100, 60}));
}

// The first mirror sends 101 bytes, so the partial is no shorter than the file and the second
// mirror gets a request without a Range.
TEST_F(DownloadOneFallback, NextMirrorStartsOverAfterTooManyBytes) {
  server.put(kWeaponsPath, kWeaponsContent + "x");
  second.put(kWeaponsPath, kWeaponsContent);

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {server.base_url(), second.base_url()});

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), kWeaponsContent);
  auto requests = second.requests_for(kWeaponsPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].range, std::nullopt);
}

// A 206 answer to a request without a Range fails the first mirror only; the second serves the
// file normally.
TEST_F(DownloadOneFallback, NextMirrorAfterAnUnaskedPartialAnswer) {
  server.put(kWeaponsPath, serve(kWeaponsContent, MirrorBehaviour::PartialWithoutRange));
  second.put(kWeaponsPath, kWeaponsContent);

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {server.base_url(), second.base_url()});

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), kWeaponsContent);
}

// Both copies fail the digest; the error is the last mirror's, the partial file is removed, and
// the old destination stays.
TEST_F(DownloadOneFallback, BothMirrorsWrongFailsWithTheSecondsMessage) {
  server.put(kWeaponsPath, test::file_content(100, 2));
  second.put(kWeaponsPath, test::file_content(100, 3));
  test::write_file(destination(kWeaponsPath), "old contents");

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {server.base_url(), second.base_url()});

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "mirror " + second.base_url() + ": " + kWeaponsPath +
                                            " does not match the file list" + kChanged);
  EXPECT_FALSE(fs::exists(partial(kWeaponsPath)));
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), "old contents");
}

// Port 1 on loopback refuses connections, so the file has to come from the second mirror, written
// differently.
TEST_F(DownloadOneFallback, MirrorTextIsKeptAsWrittenAndTrailingSlashesDropped) {
  second.put(kWeaponsPath, kWeaponsContent);
  // "HTTP://" in capitals with three trailing slashes is still a web base.
  std::string base = second.base_url();
  std::string written = "HTTP://" + base.substr(std::string("http://").size()) + "///";

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {"http://127.0.0.1:1", written});

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_EQ(second.requests_for(kWeaponsPath).size(), 1u);
}

// The error names the GET and its URL, followed by the system's reason.
TEST_F(DownloadOneFallback, UnreachableMirrorNamesTheRequest) {
  auto result = fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {"http://127.0.0.1:1"});

  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(
      result.error().to_string(),
      StartsWith("mirror http://127.0.0.1:1: GET http://127.0.0.1:1/" + kWeaponsPath + ": "));
}

using DownloadOne = test::DownloadFixture;

// An empty mirror list fails before any request.
TEST_F(DownloadOne, NoMirrorsConfigured) {
  auto result = fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "no mirrors configured");
}

// A zero-byte file still ends as a file in place, of length 0.
TEST_F(DownloadOne, EmptyFile) {
  server.put(kWeaponsPath, "");
  auto result = fetch(test::entry_for(kWeaponsPath, ""), {server.base_url()});
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_TRUE(fs::exists(destination(kWeaponsPath)));
  EXPECT_EQ(test::size_or_zero(destination(kWeaponsPath)), 0u);
}

TEST_F(DownloadOne, LocalFolderMirrorCopiesAndNeverResumes) {
  fs::path folder = profile.root() / "server files";
  test::write_file(folder / "mods" / "zenthor" / "z_weapons.iwd", kWeaponsContent);
  test::write_file(partial(kWeaponsPath), kWeaponsContent.substr(0, 40));

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {"file://" + folder.string()});

  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), kWeaponsContent);
  auto events = drain();
  EXPECT_THAT(only<DownloadEvent::Started>(events),
              ElementsAre(DownloadEvent::Started{kWeaponsPath, 100, 0}));
  EXPECT_EQ(only<DownloadEvent::Progress>(events).back(),
            (DownloadEvent::Progress{kWeaponsPath, 100}));
}

// A bare folder path is also a folder mirror; when it lacks the file, the error names the path it
// opened, and a web mirror later in the list then serves the file.
TEST_F(DownloadOne, LocalFolderWithoutTheFileFallsBackToTheWeb) {
  fs::path folder = profile.root() / "empty server";
  fs::create_directories(folder);
  server.put(kWeaponsPath, kWeaponsContent);

  auto only_local = fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {folder.string()});
  ASSERT_FALSE(only_local.has_value());
  EXPECT_THAT(only_local.error().to_string(),
              StartsWith("mirror " + folder.string() + ": open " +
                         (folder / "mods" / "zenthor" / "z_weapons.iwd").string() + ": "));

  auto result =
      fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {folder.string(), server.base_url()});
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  EXPECT_EQ(test::read_file_text(destination(kWeaponsPath)), kWeaponsContent);
}

// The job is refused before any request is made and before anything is written.
struct JobCase {
  const char* name;
  FileEntry job;
  // In this mode, the cases accept only a bare name ending in .exe, in any case.
  bool executable;
  // Matched as a substring of the error.
  std::string error;  // "" = accepted
};

void PrintTo(const JobCase& c, std::ostream* out) { *out << c.name; }

class DownloadOneJob : public test::DownloadFixture,
                       public ::testing::WithParamInterface<JobCase> {};

// A refused job makes no request, and the destination folder, which the fixture does not create,
// must still be missing.
TEST_P(DownloadOneJob, IsCheckedFirst) {
  const JobCase& c = GetParam();
  server.put(c.job.path, kWeaponsContent);

  auto result = fetch(c.job, {server.base_url()}, c.executable);

  if (c.error.empty()) {
    ASSERT_TRUE(result.has_value()) << result.error().to_string();
    // An accepted job is written at its path under dest, whatever its case.
    EXPECT_EQ(test::read_file_text(dest / c.job.path), kWeaponsContent);
    return;
  }
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().to_string(), HasSubstr(c.error));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(fs::exists(dest));
}

// A 100-byte job whose digest defaults to kWeaponsContent's.
FileEntry job(std::string path, std::string digest = test::sha256_hex(kWeaponsContent)) {
  return FileEntry{.path = std::move(path), .size = 100, .sha256 = std::move(digest)};
}

// Uppercases byte by byte, through unsigned char as std::toupper requires.
std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A digest needs 64 hex digits in either case. A client path must stay inside mods/zenthor, also
// after "..". Executable mode takes only a bare .exe name, so a folder, a .msi or a client path
// are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadOneJob,
    ::testing::Values(
        JobCase{"DigestTooShort", job(kWeaponsPath, std::string(63, 'a')), false,
                "invalid SHA256 digest"},
        JobCase{"DigestNotHex", job(kWeaponsPath, std::string(63, 'a') + "g"), false,
                "invalid SHA256 digest"},
        JobCase{"DigestInCapitals", job(kWeaponsPath, upper(test::sha256_hex(kWeaponsContent))),
                false, ""},
        JobCase{"PathOutsideTheModFolder", job("mods/other/x.iwd"), false,
                "client files must be inside mods/zenthor"},
        JobCase{"PathClimbingOut", job("mods/zenthor/../../x.iwd"), false, "client files"},
        JobCase{"ExecutableInCapitals", job("Setup.EXE"), true, ""},
        JobCase{"ExecutableMsi", job("setup.msi"), true, "invalid executable file name"},
        JobCase{"ExecutableInAFolder", job("dir/setup.exe"), true, "invalid executable file name"},
        JobCase{"ClientFileInExecutableMode", job(kWeaponsPath), true,
                "invalid executable file name"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mod folder is a link to a folder outside dest. The download is refused with the link's path,
// no request is made and nothing reaches the target.
TEST_F(DownloadOne, DestinationThroughALinkIsRefusedBeforeAnythingIsWritten) {
  fs::path elsewhere = profile.root() / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directories(dest / "mods");
  test::make_folder_link(elsewhere, dest / "mods" / "zenthor");
  server.put(kWeaponsPath, kWeaponsContent);

  auto result = fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {server.base_url()});

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(),
            "download destination contains a link: " + (dest / "mods" / "zenthor").string());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A partial file that links to another file is refused, and the linked file keeps its content.
TEST_F(DownloadOne, PartialFileThatIsALinkIsRefused) {
  ZENTHOR_LINUX_ONLY("needs a file link, which Wine reads as a plain file");
  fs::path target = profile.root() / "target";
  test::write_file(target, "keep me");
  fs::create_directories(destination(kWeaponsPath).parent_path());
  fs::create_symlink(target, partial(kWeaponsPath));
  server.put(kWeaponsPath, kWeaponsContent);

  auto result = fetch(test::entry_for(kWeaponsPath, kWeaponsContent), {server.base_url()});

  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().to_string(), StartsWith("download destination contains a link: "));
  EXPECT_EQ(test::read_file_text(target), "keep me");
}

// Cancelling while a mirror dribbles a file: the bytes received stay in the partial file.
class DownloadOneCancel : public test::DownloadFixture {
 protected:
  // 4 MiB sent 16 KiB every 10 ms, about 1.6 MB/s, so the transfer lasts seconds and a cancel
  // lands mid-file.
  const std::string big = test::file_content(4 << 20, 5);

  void SetUp() override {
    server.put(
        kWeaponsPath,
        MirrorFile{.content = big, .chunk = 16 * 1024, .pause = std::chrono::milliseconds(10)});
  }

  // Runs the download on a thread and cancels once bytes have reached the partial file.
  Result<std::string> fetch_and_cancel(std::vector<std::string> mirrors) {
    // Set by the worker thread and read only after join.
    std::optional<Result<std::string>> result;
    std::thread worker([&] { result = fetch(test::entry_for(kWeaponsPath, big), mirrors); });
    // Waits for the first Progress with bytes; everything up to it goes into received_.
    const bool receiving = wait_for_bytes(received_).has_value();
    // Cancelling only after bytes arrived makes sure a partial file exists to check.
    cancel.cancel();
    worker.join();
    EXPECT_TRUE(receiving);
    return std::move(*result);
  }

  // The partial file is a non-empty, strict prefix of the file. No Progress report counts more
  // bytes than it holds, and no destination was made.
  void expect_partial_kept() {
    auto kept = test::read_file_text(partial(kWeaponsPath));
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), big.size());
    EXPECT_EQ(kept, big.substr(0, kept.size()));
    // Adds what came after the first report, so every Progress of the run is checked.
    for (auto& event : drain()) received_.push_back(std::move(event));
    for (auto& progress : only<DownloadEvent::Progress>(received_)) {
      EXPECT_LE(progress.bytes, kept.size());
    }
    EXPECT_FALSE(fs::exists(destination(kWeaponsPath)));
  }

  std::vector<DownloadEvent> received_;  // the run's messages, as the test takes them
};

// With no mirror left, the error names the mirror that was cancelled.
TEST_F(DownloadOneCancel, FromTheOnlyMirrorNamesTheMirror) {
  auto result = fetch_and_cancel({server.base_url()});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "mirror " + server.base_url() + ": cancelled");
  expect_partial_kept();
}

// A cancel ends the mirror loop: the error is a bare "cancelled" and the second mirror is never
// asked.
TEST_F(DownloadOneCancel, WithAMirrorLeftDoesNotTryIt) {
  test::MirrorServer second;
  second.put(kWeaponsPath, big);
  auto result = fetch_and_cancel({server.base_url(), second.base_url()});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "cancelled");
  EXPECT_TRUE(second.requests().empty());
  expect_partial_kept();
}

// Cancelled before the call, download_one asks no mirror.
TEST_F(DownloadOneCancel, BeforeTheStartTriesNoMirror) {
  cancel.cancel();
  auto result = fetch(test::entry_for(kWeaponsPath, big), {server.base_url()});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().to_string(), "cancelled");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace zenthor
