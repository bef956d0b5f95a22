// A host that signs its file lists: what a player's check accepts, what it refuses and what it
// falls back to.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/foundation/app_paths.hpp"
#include "core/manifest/fetch.hpp"
#include "core/manifest/list_signature.hpp"
#include "core/manifest/manifest.hpp"
#include "core/sync/file_hash.hpp"
#include "core/workflow/check.hpp"
#include "core/workflow/file_list_loading.hpp"
#include "tests/support/temp_profile.hpp"
#include "tests/workflow/host_folder_fixture.hpp"

namespace zenthor::test {
namespace {

namespace fs = std::filesystem;

class SignedListCheck : public HostFolderFixture {
 protected:
  SignedListCheck() { key_ = *generate_list_key(); }

  fs::path sig() const { return profile_.root() / "manifest.json.sig"; }

  // Publishes `manifest` as the host would: the list and its signature by `pem`.
  void publish(const Manifest& manifest, const std::string& pem) {
    const std::string bytes = manifest.to_json_indented();
    write_file(list(), bytes);
    write_file(sig(), *sign_list(pem, bytes) + "\n");
  }

  using HostFolderFixture::check;
  CheckMessage check() { return check(key_.public_key); }

  ListSigningKey key_;
};

TEST_F(SignedListCheck, ASignedListIsUsedAndItsExactBytesAreSavedWithTheSignature) {
  publish(manifest_, key_.private_pem);
  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message))
      << std::get<CheckFailure>(message).message;
  const auto& outcome = std::get<CheckOutcome>(message);
  EXPECT_FALSE(outcome.offline_note);
  EXPECT_EQ(outcome.manifest, manifest_);
  EXPECT_EQ(outcome.plan.to_download.size(), 1u);
  EXPECT_EQ(read_file_text(AppPaths::data_dir() / "manifest-cache-signed.json"),
            read_file_text(list()));
  EXPECT_EQ(read_file_text(AppPaths::data_dir() / "manifest-cache-signed.json.sig"),
            read_file_text(sig()));
  EXPECT_EQ(load_manifest_cache(list_source(list().string())), manifest_)
      << "manifest-cache.json as before";
}

struct Refusal {
  const char* what;
  void (*publish_bad)(SignedListCheck& test);
  const char* message;
  bool is_rollback = false;  // refused only beside a saved list that is newer
};

class SignedListRefusal : public SignedListCheck, public ::testing::WithParamInterface<Refusal> {
 public:
  using SignedListCheck::list;
  using SignedListCheck::manifest_;
  using SignedListCheck::publish;
  using SignedListCheck::sig;
  ListSigningKey& key() { return key_; }
};

// Each refused list takes the unreachable host's path: the saved, verified list stands in.
TEST_P(SignedListRefusal, IsRefusedWithItsMessageAndTheSavedListStandsIn) {
  publish(manifest_, key_.private_pem);
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));

  GetParam().publish_bad(*this);
  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message))
      << std::get<CheckFailure>(message).message;
  const auto& outcome = std::get<CheckOutcome>(message);
  EXPECT_EQ(outcome.manifest, manifest_) << "the saved list";
  ASSERT_TRUE(outcome.offline_note);
  EXPECT_NE(outcome.offline_note->find(GetParam().message), std::string::npos)
      << *outcome.offline_note;

  // Without a saved copy the same list is a failed check with the same message: the newest
  // list accepted from the address is remembered apart from the copy.
  fs::remove(AppPaths::manifest_cache_file());
  const CheckMessage alone = check();
  ASSERT_TRUE(std::holds_alternative<CheckFailure>(alone));
  EXPECT_NE(std::get<CheckFailure>(alone).message.find(GetParam().message), std::string::npos)
      << std::get<CheckFailure>(alone).message;

  // With the data folder's memory gone too, an older list is older than nothing and is taken.
  if (GetParam().is_rollback) {
    fs::remove(AppPaths::data_dir() / "list-versions.json");
    EXPECT_TRUE(std::holds_alternative<CheckOutcome>(check()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SignedListRefusal,
    ::testing::Values(Refusal{"OneByteChanged",
                              [](SignedListCheck& t) {
                                auto& test = static_cast<SignedListRefusal&>(t);
                                std::string bytes = read_file_text(test.list());
                                bytes.replace(bytes.find("Host"), 4, "Hosu");
                                write_file(test.list(), bytes);
                              },
                              "file list signature does not verify"},
                      Refusal{"SignedByAnotherKey",
                              [](SignedListCheck& t) {
                                auto& test = static_cast<SignedListRefusal&>(t);
                                Manifest changed = test.manifest_;
                                changed.name = "Other";
                                test.publish(changed, generate_list_key()->private_pem);
                              },
                              "file list signature does not verify"},
                      Refusal{"NoSignature",
                              [](SignedListCheck& t) {
                                auto& test = static_cast<SignedListRefusal&>(t);
                                Manifest changed = test.manifest_;
                                changed.name = "Other";
                                test.publish(changed, test.key().private_pem);
                                fs::remove(test.sig());
                              },
                              "file list is not signed"},
                      Refusal{"OlderThanTheSavedOne",
                              [](SignedListCheck& t) {
                                auto& test = static_cast<SignedListRefusal&>(t);
                                Manifest older = test.manifest_;
                                older.name = "Older";
                                older.built_at = "2026-11-30T10:20:30Z";
                                test.publish(older, test.key().private_pem);
                              },
                              "file list is older than the one already seen", true},
                      Refusal{"UnreadableBuildTime",
                              [](SignedListCheck& t) {
                                auto& test = static_cast<SignedListRefusal&>(t);
                                Manifest older = test.manifest_;
                                older.name = "Undated";
                                older.built_at = "yesterday";
                                test.publish(older, test.key().private_pem);
                              },
                              "file list is older than the one already seen", true}),
    [](const auto& info) { return std::string(info.param.what); });

// A newer signed list saved before a rule its mirror breaks (a launcher of that time accepted
// it) no longer stands in, but an older list is still refused beside it, by the check and by
// status's preference for the saved copy alike.
TEST_F(SignedListCheck, ASavedListTodaysRulesRefuseStillCountsAsSeen) {
  Manifest newer = manifest_;
  newer.built_at = "2026-12-02T00:00:00Z";
  newer.mirrors = {"https://127.0.0.%31/zenthor"};
  const std::string bytes = newer.to_json_indented();
  save_signed_manifest_cache(SignedBytes{bytes, *sign_list(key_.private_pem, bytes)});
  save_manifest_cache(list().string(), newer);
  publish(manifest_, key_.private_pem);

  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckFailure>(message));
  EXPECT_EQ(std::get<CheckFailure>(message).message,
            "Could not load the file list from " + list().string() +
                ": file list is older than the one already seen");

  const ListSource source = list_source(list().string(), key_.public_key);
  for (const ListPreference preference : {ListPreference::Fresh, ListPreference::Saved}) {
    const Result<LoadedList> loaded = load_file_list(source, launcher_http_profile(), preference);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().to_string(), "file list is older than the one already seen");
  }

  // Without the newer list the same one is taken, fresh from its address.
  fs::remove(AppPaths::manifest_cache_file());
  const Result<LoadedList> taken =
      load_file_list(source, launcher_http_profile(), ListPreference::Saved);
  ASSERT_TRUE(taken) << taken.error().to_string();
  EXPECT_TRUE(taken->fresh);
  EXPECT_EQ(taken->manifest, manifest_);
}

// The newest list is remembered for each address: checking another address in between (a
// command line option, the Settings field changed and back) replaces the saved copy, but an
// older list at the first address is still refused afterwards.
TEST_F(SignedListCheck, AnotherAddressCheckedInBetweenDoesNotLetAnOlderListBack) {
  Manifest newer = manifest_;
  newer.built_at = "2026-12-02T00:00:00Z";
  publish(newer, key_.private_pem);
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));

  const fs::path other = profile_.root() / "other" / "manifest.json";
  fs::create_directories(other.parent_path());
  const std::string other_bytes = manifest_.to_json_indented();
  write_file(other, other_bytes);
  write_file(other.string() + ".sig", *sign_list(key_.private_pem, other_bytes) + "\n");
  const CheckMessage elsewhere =
      run_check(CheckJob{list_source(other.string(), key_.public_key), game(),
                         HashCache::load(AppPaths::hash_cache_file())});
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(elsewhere))
      << std::get<CheckFailure>(elsewhere).message;

  publish(manifest_, key_.private_pem);  // the older list, replayed at the first address
  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckFailure>(message));
  EXPECT_EQ(std::get<CheckFailure>(message).message,
            "Could not load the file list from " + list().string() +
                ": file list is older than the one already seen");

  // Another key at the same address starts afresh: it never signed the newer list.
  const ListSigningKey second = *generate_list_key();
  publish(manifest_, second.private_pem);
  EXPECT_TRUE(std::holds_alternative<CheckOutcome>(check(second.public_key)));
}

TEST_F(SignedListCheck, ANewerSignedListReplacesTheSavedOne) {
  publish(manifest_, key_.private_pem);
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));
  Manifest newer = manifest_;
  newer.name = "Newer";
  newer.built_at = "2026-12-02T00:00:00Z";
  publish(newer, key_.private_pem);
  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message));
  EXPECT_EQ(std::get<CheckOutcome>(message).manifest.name, "Newer");
  EXPECT_FALSE(std::get<CheckOutcome>(message).offline_note);
}

TEST_F(SignedListCheck, AConfiguredKeyThatCannotBeReadRefusesEveryList) {
  publish(manifest_, key_.private_pem);
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));  // a good saved copy

  for (const std::string& broken :
       {std::string("not a key"), key_.public_key.substr(1), std::string("=")}) {
    const CheckMessage message = check(broken);
    ASSERT_TRUE(std::holds_alternative<CheckFailure>(message)) << broken;
    EXPECT_NE(
        std::get<CheckFailure>(message).message.find("the configured file list key is not valid"),
        std::string::npos)
        << std::get<CheckFailure>(message).message;
  }
}

// launcher.json beside the program naming another key than the built-in one, or there but not
// readable: no list is taken, not even the good saved copy.
TEST_F(SignedListCheck, ASourceWithARefusalRefusesEveryListSavedCopiesToo) {
  publish(manifest_, key_.private_pem);
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(check()));  // a good saved copy

  for (const std::string refusal :
       {"launcher.json names a file list key other than the one built into this launcher",
        "could not read /opt/zenthor/launcher.json: Is a directory"}) {
    ListSource source = list_source(list().string(), key_.public_key);
    source.refusal = refusal;
    for (const ListPreference preference : {ListPreference::Fresh, ListPreference::Saved}) {
      const Result<LoadedList> loaded = load_file_list(source, launcher_http_profile(), preference);
      ASSERT_FALSE(loaded) << refusal;
      EXPECT_EQ(loaded.error().to_string(), refusal);
    }
  }
}

TEST_F(SignedListCheck, WithoutAKeyAnUnsignedListIsReadAsBefore) {
  write_file(list(), manifest_.to_json_indented());
  const CheckMessage message = check(std::nullopt);
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message));
  EXPECT_FALSE(fs::exists(AppPaths::data_dir() / "manifest-cache-signed.json"));
}

TEST_F(SignedListCheck, TheServerFolderRefreshLeavesASignedListAlone) {
  publish(manifest_, key_.private_pem);
  const std::string published = read_file_text(list());
  write_file(server() / "mods" / "zenthor" / "new.iwd", std::string(10, 'n'));

  const CheckMessage message = check();
  ASSERT_TRUE(std::holds_alternative<CheckOutcome>(message));
  const auto& outcome = std::get<CheckOutcome>(message);
  EXPECT_FALSE(outcome.refreshed);
  EXPECT_EQ(outcome.manifest, manifest_);
  EXPECT_EQ(outcome.unsigned_refresh_note, std::string(kUnsignedRefreshNote));
  EXPECT_EQ(read_file_text(list()), published);
  EXPECT_NE(read_file_text(AppPaths::log_file()).find("zenthor build-manifest --sign-key"),
            std::string::npos);
}

}  // namespace
}  // namespace zenthor::test
