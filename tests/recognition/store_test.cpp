// The storage interface itself, on both databases: what holds a value as
// the count crosses the point where the row stops keeping the ids.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/holder_list.h"
#include "store/open/open_database.h"
#include "store_fixture.h"

namespace RecognitionTest {
namespace {

using Vurn::Store::Database;
using Vurn::Store::kInlineHolders;

class StoreInterfaceTest : public StoreTest {
 protected:
  Database& db() { return dynamic_cast<Database&>(*store_); }

  std::vector<std::int64_t> Holding(std::int64_t key, std::size_t limit, std::uint64_t* holders) {
    db().Begin();
    auto h = db().Holders({key, 424242}, limit);
    db().Commit();
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].holders, 0u);  // a value no station holds
    *holders = h[0].holders;
    std::sort(h[0].stations.begin(), h[0].stations.end());
    return h[0].stations;
  }
};

TEST_P(StoreInterfaceTest, HoldersStayRightAcrossTheInlineLimit) {
  const std::int64_t key = -7;  // digests are any 64-bit number
  const auto many = static_cast<std::int64_t>(kInlineHolders) + 6;
  std::vector<std::int64_t> expected;
  db().Begin();
  for (std::int64_t s = 1; s <= many; ++s) {
    db().AddValue(key, s);
    expected.push_back(s);
  }
  db().AddValue(key, 3);  // held already: no change
  db().Commit();
  std::uint64_t holders = 0;
  EXPECT_EQ(Holding(key, 1000, &holders), expected);
  EXPECT_EQ(holders, static_cast<std::uint64_t>(many));
  EXPECT_TRUE(Holding(key, 10, &holders).empty());  // more hold it than asked for
  EXPECT_EQ(holders, static_cast<std::uint64_t>(many));

  // Down below the limit again: the row keeps the ids anew.
  db().Begin();
  for (std::int64_t s = 1; s <= 10; ++s) db().RemoveValue(key, s);
  db().RemoveValue(key, 9999);  // never held: no change
  db().Commit();
  expected.erase(expected.begin(), expected.begin() + 10);
  EXPECT_EQ(Holding(key, 1000, &holders), expected);
  EXPECT_EQ(holders, static_cast<std::uint64_t>(many - 10));
  db().Begin();
  db().AddValue(key, 5000);
  db().RemoveValue(key, 40);
  db().Commit();
  expected.push_back(5000);
  expected.erase(std::find(expected.begin(), expected.end(), 40));
  EXPECT_EQ(Holding(key, 1000, &holders), expected);

  // A rolled back transaction leaves nothing.
  db().Begin();
  db().AddValue(key, 6000);
  db().Rollback();
  EXPECT_EQ(Holding(key, 1000, &holders), expected);
}

// The most values one query asks for, answered each in its own place:
// values held and not held interleaved, one asked twice.
TEST_P(StoreInterfaceTest, HoldersAnswerEveryValueInItsPlace) {
  std::vector<std::int64_t> keys;
  db().Begin();
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(Database::kMaxHolderKeys) - 1; ++i) {
    const std::int64_t key = (i % 2 ? -1 : 1) * (1000 + i * 7919);
    keys.push_back(key);
    if (i % 3 == 0) continue;  // no station holds it
    db().AddValue(key, 100 + i);
    if (i % 3 == 2) db().AddValue(key, 200 + i);
  }
  keys.push_back(keys[1]);
  db().Commit();
  ASSERT_EQ(keys.size(), Database::kMaxHolderKeys);

  db().Begin();
  const auto found = db().Holders(keys, 10);
  db().Commit();
  ASSERT_EQ(found.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::int64_t k = i + 1 == keys.size() ? 1 : static_cast<std::int64_t>(i);
    std::vector<std::int64_t> expected;
    if (k % 3 != 0) expected.push_back(100 + k);
    if (k % 3 == 2) expected.push_back(200 + k);
    std::vector<std::int64_t> got = found[i].stations;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "value " << i;
    EXPECT_EQ(found[i].holders, expected.size()) << "value " << i;
  }
}

// A decision and its key are recorded together, and the ids come with the
// commit. A key recorded twice fails its transaction before the commit
// (nothing recorded, and known to be so), and the store goes on: on
// PostgreSQL the failure comes in the same round trip as the first use of
// the statement, whose preparation still holds.
TEST_P(StoreInterfaceTest, AKeyRecordedTwiceFailsItsTransactionAlone) {
  Vurn::Store::DecisionRecord d;
  d.decision = "new";
  d.verdict = "none";
  d.stationTime = "2026-01-01T00:00:00Z";
  d.detail = "{\"decision\":\"new\"}";
  const Database::DecisionKey once{"k-1", "digest-1"};
  db().Begin();
  try {
    db().InsertDecision(d, &once);
    db().InsertDecision(d, &once);
    db().Commit();
    ADD_FAILURE() << "a key recorded twice in one transaction";
  } catch (const Vurn::Store::StoreFailure& f) {
    EXPECT_FALSE(f.commitUnknown()) << f.what();
    db().Rollback();
  }
  EXPECT_FALSE(db().FindIdempotencyKey("k-1"));

  db().Begin();
  db().InsertDecision(d, &once);
  db().InsertDecision(d, nullptr);
  const std::vector<std::uint64_t> ids = db().Commit();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_LT(ids[0], ids[1]);
  const auto key = db().FindIdempotencyKey("k-1");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->decisionId, ids[0]);
  EXPECT_EQ(key->reportDigest, "digest-1");
  EXPECT_EQ(key->answer, d.detail);
}

TEST(HolderListTest, ReadsOnlyItsOwnForm) {
  EXPECT_EQ(Vurn::Store::ParseHolderList("12,5,78"), (std::vector<std::int64_t>{12, 5, 78}));
  EXPECT_EQ(Vurn::Store::ParseHolderList(""), std::vector<std::int64_t>{});
  for (const char* bad : {",", "1,", ",1", "1,,2", "-1", "1 2", "1234567890123456789"}) {
    EXPECT_FALSE(Vurn::Store::ParseHolderList(bad)) << bad;
  }
  EXPECT_EQ(Vurn::Store::FormatHolderList({3, 1}), "3,1");
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreInterfaceTest, ::testing::Values("sqlite", "postgresql"), StoreName);

}  // namespace
}  // namespace RecognitionTest
