/*
 * Tests the cache that keeps a SHA-256 per key with the size and nanosecond modification time it
 * was computed for, so `sha256_of` can skip reading a file whose size and time still match.
 * `HashCache::load` turns a missing or flawed JSON file into an empty cache that is not dirty.
 * `record` and a hash on a miss make the cache dirty, and `save` writes compact JSON through a
 * temporary file that is then renamed over the target. The direct, exact and combined text readers
 * are checked against each other, and times past 64 bits are checked to round-trip.
 */
#include "core/sync/hash_cache.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/file_copy.hpp"
#include "core/platform/folder_handle.hpp"
#include "core/platform/path_text.hpp"
#include "core/sync/file_hash.hpp"
#include "core/sync/hash_cache_file.hpp"
#include "tests/support/system.hpp"
#include "tests/support/temp_profile.hpp"

namespace zenthor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The digests `sha256_of` is expected to give for the one-byte files "a" and "b" the tests write.
constexpr char kDigestA[] = "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";
constexpr char kDigestB[] = "3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d";
// Recorded in place of a real digest: getting it back from `sha256_of` shows the file was not
// read.
constexpr char kDigestFake[] = "0000000000000000000000000000000000000000000000000000000000000000";

// The finest step of a file time: 1 ns on Linux, 100 ns on Windows.
constexpr std::chrono::nanoseconds kTimeStep{test::kOnWindows ? 100 : 1};

// Sets a file's last-write time to a point given in nanoseconds since 1970 (negative before),
// through the platform: the standard library sets whole seconds only on Windows.
void set_mtime(const fs::path& file, std::chrono::nanoseconds since_1970) {
  // `set_modification_time` needs an open handle, so the file is opened through its folder in
  // Update mode.
  auto folder = platform::FolderHandle::open(file.parent_path());
  ASSERT_TRUE(folder) << folder.error().message();
  auto handle =
      folder->open_file(platform::path_to_utf8(file.filename()), platform::FileOpen::Update);
  ASSERT_TRUE(handle) << handle.error().message();
  // Floor, not truncation, keeps the nanosecond part in [0, 1e9) for times before 1970: -1 ns
  // becomes -1 s plus 999999999 ns, which fits the uint32_t below.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_1970);
  const auto nanoseconds = since_1970 - seconds;
  ASSERT_FALSE(platform::set_modification_time(*handle, seconds.count(),
                                               static_cast<std::uint32_t>(nanoseconds.count())));
}

// `MtimeNs` is wide enough for 2^128 - 1 (see `~MtimeNs{0}` below), so shifts up to 127 bits stay
// exact.
MtimeNs pow2(int bits) { return MtimeNs{1} << bits; }

// Each test gets a fresh temporary folder. The cache path lies in a "data" subfolder that does not
// exist yet, so `save` must create it.
class HashCacheFiles : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return dir_.path() / name; }
  fs::path cache_path() const { return dir_.path() / "data" / "hash-cache.json"; }
  test::TempDir dir_;
};

// ---- The file on disk -------------------------------------------------------------------------

TEST_F(HashCacheFiles, MissingFileGivesAnEmptyCleanCache) {
  HashCache cache = HashCache::load(cache_path());
  EXPECT_TRUE(cache.entries().empty());
  EXPECT_FALSE(cache.dirty());
  // Nothing changed, so nothing is written.
  ASSERT_TRUE(cache.save_if_dirty(cache_path()));
  EXPECT_FALSE(fs::exists(cache_path()));
}

// Any flaw anywhere drops every entry. The last case shows that a good entry after a bad one is
// not kept. The cache also stays clean, so a later `save_if_dirty` leaves the damaged file as it
// is.
TEST_F(HashCacheFiles, DamagedOrForeignFilesGiveAnEmptyCleanCache) {
  const std::string entry_ok = R"("size":1,"mtime_ns":2,"sha256":"ab")";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty file", ""},
      {"cut short", R"({"entries":{"a":{)" + entry_ok},
      {"not an object", "[]"},
      {"null", "null"},
      {"no entries member", R"({"other":{}})"},
      {"entries not an object", R"({"entries":[]})"},
      {"entry not an object", R"({"entries":{"a":5}})"},
      {"entry without sha256", R"({"entries":{"a":{"size":1,"mtime_ns":2}}})"},
      {"entry without size", R"({"entries":{"a":{"mtime_ns":2,"sha256":"ab"}}})"},
      {"entry without mtime_ns", R"({"entries":{"a":{"size":1,"sha256":"ab"}}})"},
      {"size as text", R"({"entries":{"a":{"size":"1","mtime_ns":2,"sha256":"ab"}}})"},
      {"negative size", R"({"entries":{"a":{"size":-1,"mtime_ns":2,"sha256":"ab"}}})"},
      {"size with a fraction", R"({"entries":{"a":{"size":1.5,"mtime_ns":2,"sha256":"ab"}}})"},
      {"size beyond 64 bits",
       R"({"entries":{"a":{"size":18446744073709551616,"mtime_ns":2,"sha256":"ab"}}})"},
      {"mtime with a fraction", R"({"entries":{"a":{"size":1,"mtime_ns":2.5,"sha256":"ab"}}})"},
      {"mtime with an exponent", R"({"entries":{"a":{"size":1,"mtime_ns":1e30,"sha256":"ab"}}})"},
      {"mtime beyond 128 bits",
       R"({"entries":{"a":{"size":1,"mtime_ns":340282366920938463463374607431768211456,"sha256":"ab"}}})"},
      {"sha256 as number", R"({"entries":{"a":{"size":1,"mtime_ns":2,"sha256":5}}})"},
      {"sha256 longer than a digest",
       R"({"entries":{"a":{"size":1,"mtime_ns":2,"sha256":")" + std::string(65, 'a') + R"("}}})"},
      {"text after the object", R"({"entries":{}} x)"},
      {"second object", R"({"entries":{}}{})"},
      {"entries member twice", R"({"entries":{},"entries":{"a":{)" + entry_ok + "}}}"},
      {"key twice in entries", R"({"entries":{"a":{)" + entry_ok + R"(},"a":{)" + entry_ok + "}}}"},
      {"member twice in an entry",
       R"({"entries":{"a":{"size":1,"size":1,"mtime_ns":2,"sha256":"ab"}}})"},
      {"second good entry after a bad one",
       R"({"entries":{"a":{"size":1},"b":{)" + entry_ok + "}}}"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Each case overwrites the whole file before loading.
    test::write_file(cache_path(), text);
    HashCache cache = HashCache::load(cache_path());
    EXPECT_TRUE(cache.entries().empty());
    EXPECT_FALSE(cache.dirty());
  }
}

// Unknown members are skipped at any depth, at the top level and inside an entry, whatever their
// type.
TEST_F(HashCacheFiles, ReaderAcceptsWhiteSpaceAndUnknownMembers) {
  test::write_file(cache_path(), R"( {
    "version": [1, {"x": null}],
    "entries": {
      "mods/zenthor/a.iwd": { "note": {"deep": [true, false]}, "size": 5,
                              "mtime_ns": 1765870000123456789, "sha256": "abc", "extra": -3.5 }
    },
    "trailer": "ignored"
  }
)");
  HashCache cache = HashCache::load(cache_path());
  ASSERT_EQ(cache.entries().size(), 1u);
  // The time needs 61 bits, so an exact match shows it was not read through a double.
  EXPECT_EQ(cache.entries().at("mods/zenthor/a.iwd"),
            (CacheEntry{5, MtimeNs{1765870000123456789u}, "abc"}));
  EXPECT_FALSE(cache.dirty());
}

// Times beyond 2^53 (every present-day time) and beyond 2^64 come back to the last digit.
TEST_F(HashCacheFiles, MtimeSurvivesExactlyThroughTheFile) {
  const std::vector<MtimeNs> times = {
      0,
      MtimeNs{1765870000123456789u},  // needs 61 bits: a double would round it
      pow2(53) + 1,                   // the first integer a double cannot hold
      pow2(64) - 1,                   // the largest 64-bit value
      pow2(64),                       // one past it: the JSON reader's float path
      pow2(100) + 12345,              //
      ~MtimeNs{0},                    // 2^128 - 1
  };
  // The JSON text is built from `mtime_to_decimal`, so the test does not depend on how the reader
  // prints numbers.
  for (MtimeNs mtime : times) {
    std::string digits = mtime_to_decimal(mtime);
    SCOPED_TRACE(digits);
    test::write_file(cache_path(),
                     R"({"entries":{"k":{"size":7,"mtime_ns":)" + digits + R"(,"sha256":"ab"}}})");
    HashCache cache = HashCache::load(cache_path());
    ASSERT_EQ(cache.entries().size(), 1u);
    EXPECT_TRUE(cache.entries().at("k").mtime_ns == mtime);

    // `clear` makes the cache dirty, so `save` rewrites the file. The entry is then parsed
    // straight from text, without any file to stat, and written back out.
    cache.clear();  // make it dirty, then put the entry back through record-free JSON
    ASSERT_TRUE(cache.save(cache_path()));
    auto reparsed = parse_hash_cache(R"({"entries":{"k":{"size":7,"mtime_ns":)" + digits +
                                     R"(,"sha256":"ab"}}})");
    ASSERT_TRUE(reparsed);
    // The output must match the input byte for byte: compact, members in the order size, mtime_ns,
    // sha256, and the time digits unchanged.
    EXPECT_EQ(hash_cache_json(*reparsed),
              R"({"entries":{"k":{"size":7,"mtime_ns":)" + digits + R"(,"sha256":"ab"}}})");
  }
}

// Only plain digits that fit in 128 bits are accepted. 2^128 - 1 is the largest and reads back as
// all bits set.
TEST(MtimeDecimal, RefusesWhatIsNotAWholeNumberThatFits) {
  EXPECT_FALSE(mtime_from_decimal(""));
  EXPECT_FALSE(mtime_from_decimal("-1"));
  EXPECT_FALSE(mtime_from_decimal("1.0"));
  EXPECT_FALSE(mtime_from_decimal("340282366920938463463374607431768211456"));  // 2^128
  EXPECT_TRUE(mtime_from_decimal("340282366920938463463374607431768211455") == ~MtimeNs{0});
}

// The time ends in 00, a multiple of 100 ns, so it is stored exactly on Windows too and the
// expected text holds on both platforms.
TEST_F(HashCacheFiles, SaveWritesCompactJsonAndLoadsBack) {
  test::write_file(file("a.iwd"), "a");
  set_mtime(file("a.iwd"), 1765870000123456700ns);
  HashCache cache;
  cache.record("mods/zenthor/a.iwd", file("a.iwd"), kDigestA);
  ASSERT_TRUE(cache.save(cache_path()));  // creates the missing "data" folder too
  EXPECT_FALSE(cache.dirty());
  EXPECT_EQ(test::read_file_text(cache_path()),
            std::string(R"({"entries":{"mods/zenthor/a.iwd":{"size":1,"mtime_ns":)") +
                "1765870000123456700" + R"(,"sha256":")" + kDigestA + R"("}}})");
  // The temporary file is renamed away, not left beside the target.
  EXPECT_FALSE(fs::exists(cache_path().parent_path() / "hash-cache.tmp"));

  HashCache loaded = HashCache::load(cache_path());
  EXPECT_EQ(loaded.entries(), cache.entries());
  EXPECT_FALSE(loaded.dirty());

  // Read in the background, the cache is the same; what is recorded before the reading ended is
  // kept beside what was read.
  test::write_file(file("b.iwd"), "b");
  // A background load starts out clean. A `record` made meanwhile is saved together with the
  // entries read from the file, giving two entries.
  HashCache background = HashCache::load_in_background(cache_path());
  EXPECT_FALSE(background.dirty());
  background.record("mods/zenthor/b.iwd", file("b.iwd"), kDigestA);
  ASSERT_TRUE(background.save(cache_path()));
  const auto saved = HashCache::load(cache_path()).entries();
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved.at("mods/zenthor/a.iwd"), cache.entries().at("mods/zenthor/a.iwd"));
  // A missing file read in the background gives an empty cache, as `load` does.
  EXPECT_EQ(HashCache::load_in_background(dir_.path() / "none.json").entries().size(), 0u);
}

// Every cache this program writes is read directly (a large one is read on every start), and so
// is nearly every other valid text: one with white space, escapes or keys of a later version. A
// time past 64 bits is left to the exact reader, which reads every text to the same entries.
TEST(HashCacheText, TheDirectReadingTakesWhatWeWriteAndReadsAsTheExactOne) {
  // One key holds UTF-8 bytes beyond ASCII and one entry has size and time zero, so both cases go
  // through the direct reader.
  const CacheEntries written = {
      {"mods/zenthor/a.iwd", {1, MtimeNs{1765870000123456700u}, kDigestA}},
      {"mirror:usermaps/mp_\xc3\xa9t\xc3\xa9/b.ff", {0, 0, kDigestB}},
  };
  EXPECT_EQ(parse_hash_cache_direct(hash_cache_json(written)), written);
  EXPECT_EQ(parse_hash_cache_direct(hash_cache_json({})), CacheEntries{});

  const std::string digest = kDigestA;
  const std::vector<std::pair<std::string, bool>> texts = {
      {" { \"entries\" : { \"k\" : { \"sha256\" : \"" + digest +
           "\" , \"size\" : 1 , \"mtime_ns\" : 2 } } }\n",
       true},
      {R"({"entries":{"\u006b":{"size":1,"mtime_ns":2,"sha256":")" + digest + R"("}}})", true},
      {R"({"entries":{"k":{"size":1,"mtime_ns":2,"sha256":"\u0061"}}})", true},
      {R"({"entries":{"k":{"size":1,"mtime_ns":2,"sha256":"a","note":0}}})", true},
      {R"({"entries":{},"version":1})", true},
      {R"({"entries":{"k":{"size":1,"mtime_ns":18446744073709551616,"sha256":"a"}}})", false},
  };
  // `parse_hash_cache` must accept every text and agree with the exact reader. The direct reader
  // accepts only the texts marked true, refusing the time of 2^64, and agrees whenever it accepts.
  for (const auto& [text, direct] : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_hash_cache_direct(text).has_value(), direct);
    const auto entries = parse_hash_cache(text);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries, parse_hash_cache_exact(text));
    if (direct) {
      EXPECT_EQ(entries, parse_hash_cache_direct(text));
    }
  }
  // A key given twice is refused by both.
  const std::string twice = R"({"entries":{"k":{"size":1,"mtime_ns":2,"sha256":"a"},)"
                            R"("k":{"size":1,"mtime_ns":2,"sha256":"a"}}})";
  // Both the direct reader and `parse_hash_cache` refuse a duplicated key, so neither picks one of
  // the two entries.
  EXPECT_FALSE(parse_hash_cache_direct(twice));
  EXPECT_FALSE(parse_hash_cache(twice));
}

// "Verify all files": clear, then save at once.
TEST_F(HashCacheFiles, ClearedCacheLeavesOnlyTheEmptyEntriesObject) {
  test::write_file(file("a.iwd"), "a");
  HashCache cache;
  cache.record("mods/zenthor/a.iwd", file("a.iwd"), kDigestA);
  ASSERT_TRUE(cache.save(cache_path()));

  // Clearing a saved cache marks it dirty even though no entry was added.
  cache.clear();
  EXPECT_TRUE(cache.dirty());
  ASSERT_TRUE(cache.save(cache_path()));
  EXPECT_EQ(test::read_file_text(cache_path()), R"({"entries":{}})");
  EXPECT_FALSE(cache.dirty());
}

TEST_F(HashCacheFiles, FailedSaveKeepsTheOldFileAndStaysDirty) {
  test::write_file(file("a.iwd"), "a");
  const std::string old_text = R"({"entries":{}})";
  struct Case {
    std::string name;
    fs::path blocker;        // a folder where the save needs a file
    std::string error_head;  // the error's outermost context
  };
  // The temporary file sits beside the target under a fixed name.
  const fs::path tmp = cache_path().parent_path() / "hash-cache.tmp";
  const std::vector<Case> cases = {
      {"temporary file cannot be written", tmp, "write " + tmp.string() + ": "},
      {"rename over the target fails", cache_path(), "rename to " + cache_path().string() + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cache_path().parent_path());
    test::write_file(cache_path(), old_text);
    // In the rename case the target becomes a non-empty folder that a rename cannot replace. In
    // the other case a non-empty folder sits at the temporary path, so it cannot be written.
    if (c.blocker == cache_path()) {
      fs::remove(cache_path());
      test::write_file(cache_path() / "keep", "old");
    } else {
      fs::create_directories(c.blocker / "x");
    }

    HashCache cache;
    cache.record("mods/zenthor/a.iwd", file("a.iwd"), kDigestA);
    auto saved = cache.save(cache_path());
    ASSERT_FALSE(saved);
    // The error starts with the step that failed and its path, and the system's message follows.
    EXPECT_TRUE(saved.error().to_string().starts_with(c.error_head)) << saved.error().to_string();
    // A failed save keeps the cache dirty, so the next `save_if_dirty` tries again.
    EXPECT_TRUE(cache.dirty());
    if (c.blocker != cache_path())
      EXPECT_EQ(test::read_file_text(cache_path()), old_text);
    else
      EXPECT_EQ(test::read_file_text(cache_path() / "keep"), "old");

    // The next save, with the obstacle gone, goes through.
    fs::remove_all(c.blocker);
    // Removing the blocker is enough for the retry to write the whole cache.
    ASSERT_TRUE(cache.save_if_dirty(cache_path()));
    EXPECT_FALSE(cache.dirty());
    EXPECT_EQ(HashCache::load(cache_path()).entries(), cache.entries());
  }
}

// ---- Looking digests up ----------------------------------------------------------------------

TEST_F(HashCacheFiles, NewFileIsHashedAndRecorded) {
  test::write_file(file("a.iwd"), "a");
  set_mtime(file("a.iwd"), 1'700'000'000'500'000'000ns);
  HashCache cache;
  auto digest = cache.sha256_of("mods/zenthor/a.iwd", file("a.iwd"));
  ASSERT_TRUE(digest) << digest.error().to_string();
  EXPECT_EQ(*digest, kDigestA);
  // A miss hashes the file and records its size and time, which makes the cache dirty.
  EXPECT_TRUE(cache.dirty());
  EXPECT_EQ(cache.entries().at("mods/zenthor/a.iwd"),
            (CacheEntry{1, MtimeNs{1'700'000'000'500'000'000u}, kDigestA}));
}

// Same size and time: the entry is trusted without reading. Rewriting the content behind the
// cache's back while keeping both proves no read happened.
TEST_F(HashCacheFiles, EqualSizeAndTimeAreTrustedWithoutReading) {
  test::write_file(file("a.iwd"), "a");
  set_mtime(file("a.iwd"), 1'700'000'000s);
  HashCache cache;
  ASSERT_EQ(cache.sha256_of("k", file("a.iwd")).value(), kDigestA);
  ASSERT_TRUE(cache.save(cache_path()));

  // "b" has the same size as "a" and gets the same time back, so a returned digest for "a" proves
  // the entry was trusted without reading.
  test::write_file(file("a.iwd"), "b");
  set_mtime(file("a.iwd"), 1'700'000'000s);
  EXPECT_EQ(cache.sha256_of("k", file("a.iwd")).value(), kDigestA);
  EXPECT_FALSE(cache.dirty());

  // Also across a reload, which is where a rounded time would break the match.
  HashCache loaded = HashCache::load(cache_path());
  EXPECT_EQ(loaded.sha256_of("k", file("a.iwd")).value(), kDigestA);
  EXPECT_FALSE(loaded.dirty());
}

TEST_F(HashCacheFiles, StaleEntryIsHashedAgain) {
  struct Case {
    std::string name;
    std::string new_content;
    std::chrono::nanoseconds new_mtime;
    std::string digest;
  };
  // One platform time step later is the smallest change a file time can show, so the time must be
  // compared exactly. A different size alone is enough to rehash as well.
  const std::vector<Case> cases = {
      {"touched: new time, same content", "a", 1'700'000'001s, kDigestA},
      {"one step of the file time later", "a", 1'700'000'000'000'000'000ns + kTimeStep, kDigestA},
      {"same time, other size", "bb", 1'700'000'000s,
       "3b64db95cb55c763391c707108489ae18b4112d783300de38e033b4c98c3deaf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(file("a.iwd"), "a");
    set_mtime(file("a.iwd"), 1'700'000'000s);
    HashCache cache;
    ASSERT_EQ(cache.sha256_of("k", file("a.iwd")).value(), kDigestA);
    ASSERT_TRUE(cache.save(cache_path()));

    test::write_file(file("a.iwd"), c.new_content);
    set_mtime(file("a.iwd"), c.new_mtime);
    EXPECT_EQ(cache.sha256_of("k", file("a.iwd")).value(), c.digest);
    EXPECT_TRUE(cache.dirty());
    const CacheEntry& entry = cache.entries().at("k");
    EXPECT_EQ(entry.size, c.new_content.size());
    // The refreshed entry carries the new size and time, not the old ones.
    EXPECT_TRUE(entry.mtime_ns == static_cast<MtimeNs>(c.new_mtime.count()));
  }
}

// Times before 1970, from -1 ns to about -20 years, are stored as 0 by both `sha256_of` and
// `record`.
TEST_F(HashCacheFiles, TimeBefore1970IsStoredAsZero) {
  for (std::chrono::nanoseconds before :
       {-1ns, std::chrono::nanoseconds(-1s), std::chrono::nanoseconds(-86400s * 365 * 20)}) {
    SCOPED_TRACE(before.count());
    test::write_file(file("old.iwd"), "a");
    set_mtime(file("old.iwd"), before);
    HashCache cache;
    ASSERT_TRUE(cache.sha256_of("k", file("old.iwd")));
    EXPECT_TRUE(cache.entries().at("k").mtime_ns == 0);
    cache.record("r", file("old.iwd"), kDigestA);
    EXPECT_TRUE(cache.entries().at("r").mtime_ns == 0);
  }
}

// Keys are compared with case, so "A.iwd" and "a.iwd" stay two entries and both survive a save and
// load.
TEST_F(HashCacheFiles, KeysDifferingInCaseAreTwoEntries) {
  test::write_file(file("upper.iwd"), "a");
  test::write_file(file("lower.iwd"), "b");
  HashCache cache;
  EXPECT_EQ(cache.sha256_of("mods/zenthor/A.iwd", file("upper.iwd")).value(), kDigestA);
  EXPECT_EQ(cache.sha256_of("mods/zenthor/a.iwd", file("lower.iwd")).value(), kDigestB);
  EXPECT_EQ(cache.entries().size(), 2u);
  ASSERT_TRUE(cache.save(cache_path()));
  HashCache loaded = HashCache::load(cache_path());
  EXPECT_EQ(loaded.entries().at("mods/zenthor/A.iwd").sha256, kDigestA);
  EXPECT_EQ(loaded.entries().at("mods/zenthor/a.iwd").sha256, kDigestB);
}

TEST_F(HashCacheFiles, MissingFileFailsAndLeavesTheCacheAlone) {
  HashCache cache;
  auto digest = cache.sha256_of("k", file("gone.iwd"));
  ASSERT_FALSE(digest);
  // The error comes from `stat`, before any attempt to open or hash the file.
  EXPECT_EQ(digest.error().to_string(),
            "stat " + file("gone.iwd").string() + ": No such file or directory");
  EXPECT_TRUE(cache.entries().empty());
  EXPECT_FALSE(cache.dirty());
}

TEST_F(HashCacheFiles, RecordedDigestIsServedWithoutReading) {
  test::write_file(file("a.iwd"), "a");
  HashCache cache;
  // `record` takes the given digest as is. The file's size and time still match, so `sha256_of`
  // returns it without hashing.
  cache.record("k", file("a.iwd"), kDigestFake);
  EXPECT_TRUE(cache.dirty());
  EXPECT_EQ(cache.sha256_of("k", file("a.iwd")).value(), kDigestFake);

  // A file that cannot be inspected is not recorded, and nothing is marked changed.
  HashCache other;
  // A file that cannot be inspected is skipped without an error, and the cache is not marked
  // changed.
  other.record("k", file("gone.iwd"), kDigestA);
  EXPECT_TRUE(other.entries().empty());
  EXPECT_FALSE(other.dirty());
}

}  // namespace
}  // namespace zenthor
