// The order a file tries the mirrors of a run in, and which mirrors a run stops using.

#include "core/sync/mirror_set.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zenthor {
namespace {

using ::testing::ElementsAre;

const std::vector<std::string> kMirrors{"http://127.0.0.1:1/a", "http://127.0.0.1:2/b",
                                        "http://127.0.0.1:3/c"};
const std::vector<std::string> kFallback{"http://127.0.0.1:4/f"};

TEST(MirrorSet, AFileOnItsOwnTriesTheListInOrderThenTheFallbacks) {
  MirrorSet mirrors(kMirrors, kFallback, /*share_load=*/false, /*seed=*/2);
  EXPECT_THAT(mirrors.order(false), ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(mirrors.choose_for_range(1), 1u);
  EXPECT_FALSE(mirrors.drop(0, "a.iwd"));  // its other files may be right
  EXPECT_THAT(mirrors.order(false), ElementsAre(0, 1, 2, 3));
}

TEST(MirrorSet, ARunStartsFilesOnTheMirrorsInTurnAndLeavesFallbacksLast) {
  MirrorSet mirrors(kMirrors, kFallback, /*share_load=*/true, /*seed=*/1);
  // None heard from yet: the one with the fewest connections, from the run's own rotation on.
  EXPECT_THAT(mirrors.order(false), ElementsAre(1, 0, 2, 3));
  MirrorSet::Use first(mirrors, 1);
  EXPECT_THAT(mirrors.order(false), ElementsAre(2, 0, 1, 3));
  MirrorSet::Use second(mirrors, 2);
  EXPECT_THAT(mirrors.order(false), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(mirrors.order(/*in_list_order=*/true), ElementsAre(0, 1, 2, 3));
  // A fallback mirror is never chosen, and its file's ranges stay with it.
  EXPECT_EQ(mirrors.choose_for_range(3), 3u);
  EXPECT_EQ(mirrors.range_url(3, "x.iwd"), std::nullopt);
  EXPECT_EQ(mirrors.range_url(0, "mods/zenthor/x.iwd"), "http://127.0.0.1:1/a/mods/zenthor/x.iwd");
}

TEST(MirrorSet, AFailedMirrorWaitsAtTheEndAndADroppedOneIsGone) {
  MirrorSet mirrors(kMirrors, kFallback, /*share_load=*/true, /*seed=*/0);
  mirrors.failed(0);
  EXPECT_THAT(mirrors.order(false), ElementsAre(1, 0, 2, 3));
  EXPECT_TRUE(mirrors.drop(1, "a.iwd"));
  EXPECT_TRUE(mirrors.dropped(1));
  EXPECT_THAT(mirrors.order(false), ElementsAre(2, 0, 3));
  EXPECT_FALSE(mirrors.drop(3, "a.iwd"));  // a fallback is the last resort
}

TEST(MirrorSet, ARunOfOneMirrorNeverDropsIt) {
  MirrorSet mirrors({kMirrors[0]}, {}, /*share_load=*/true, /*seed=*/5);
  EXPECT_FALSE(mirrors.drop(0, "a.iwd"));
  EXPECT_THAT(mirrors.order(false), ElementsAre(0));
  EXPECT_EQ(mirrors.choose_for_range(0), 0u);
}

}  // namespace
}  // namespace zenthor
