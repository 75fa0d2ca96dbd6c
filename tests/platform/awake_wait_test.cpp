#include "platform/awake_wait.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>

namespace velmar {
namespace {

constexpr std::int64_t Micro = 1'000;
constexpr std::int64_t Milli = 1'000'000;

// A loop's rule for a wait of a quarter of a millisecond, as after live data, fed items `gap` apart from `now`; each
// wait that it allows lapses when `lapse` says so, and costs what passed of it before the next item.
struct TFedRule {
  TAwakeWaitRule Rule{250 * Micro};
  std::int64_t Now = 1 * Milli;

  // The next item, `gap` after the last: how long the loop then waits awake.
  std::int64_t Item(std::int64_t gap, bool lapse = false) {
    Now += gap;
    Rule.Came(Now);
    const std::int64_t allowed = Rule.Allowed(Now);
    if (lapse && allowed > 0) Rule.Lapsed(Now);
    return allowed;
  }
};

// Items that come closer together than the wait keep the loop waiting awake after each; items 5 ms apart let it wait
// after the first, of which it knows no gap, and then sleep; a gap as long as the wait is not closer. Two close gaps
// in a row have it wait again, one long gap among them stops it at once.
TEST(AwakeWaitRule, WaitsAwakeOnlyWhileTheRecentItemsCameCloserTogetherThanTheWait) {
  const struct {
    const char* pWhat;
    std::int64_t nGap;
    std::int64_t nFirst, nLater;
  } cases[] = {
      {"100 us apart", 100 * Micro, 250 * Micro, 250 * Micro},
      {"just within the wait", 250 * Micro - 1, 250 * Micro, 250 * Micro},
      {"as far apart as the wait", 250 * Micro, 250 * Micro, 0},
      {"5 ms apart", 5 * Milli, 250 * Micro, 0},
  };
  for (const auto& [what, gap, first, later] : cases) {
    TFedRule fed;
    EXPECT_EQ(fed.Item(0), first) << what;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(fed.Item(gap), later) << what << ", item " << i;
  }

  TFedRule fed;
  for (int i = 0; i < 5; ++i) fed.Item(100 * Micro);
  EXPECT_EQ(fed.Item(5 * Milli), 0) << "one long gap stops it at once";
  EXPECT_EQ(fed.Item(100 * Micro), 0) << "the long gap is still among the recent ones";
  EXPECT_EQ(fed.Item(100 * Micro), 250 * Micro);
  // A gap told as such counts as the items' own.
  fed.Rule.Gap(300 * Micro);
  EXPECT_EQ(fed.Rule.Allowed(fed.Now), 0);
  // An item stamped before the last, as a post's time may be, came after no gap.
  fed.Rule.Came(fed.Now - 10 * Micro);
  fed.Rule.Came(fed.Now);
  EXPECT_EQ(fed.Rule.Allowed(fed.Now), 250 * Micro);
}

// Waits that end without an item draw on the budget, each what passed of it before the next item, and a wait begins
// only when the budget holds it whole. With items 100 us apart, each bringing a fortieth of that, 2.5 us, and each
// lapsed wait costing 100 us: a hundred waits leave 247.5 us, too little; the next item brings it to 250 us and a
// wait, which leaves 152.5 us, and the loop then sleeps after each item until the budget holds a wait again, 39 items
// later. A long quiet moment refills it, up to 10 ms.
TEST(AwakeWaitRule, NeverWaitsAwakePastItsBudget) {
  TFedRule fed;
  fed.Item(0, true);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(fed.Item(100 * Micro, true), 250 * Micro) << i;
  EXPECT_EQ(fed.Item(100 * Micro, true), 0);
  EXPECT_EQ(fed.Item(100 * Micro, true), 250 * Micro);
  for (int i = 0; i < 39; ++i) EXPECT_EQ(fed.Item(100 * Micro, true), 0) << i;
  EXPECT_EQ(fed.Item(100 * Micro, true), 250 * Micro);
  // 250 us left, 250 us back in 10 ms, and the lapsed wait's whole 250 us out.
  EXPECT_EQ(fed.Rule.Budget(fed.Now + 10 * Milli), 250 * Micro);
  EXPECT_EQ(fed.Rule.Budget(fed.Now + 1'000 * Milli), TAwakeWaitRule::kMostBudget);

  // A lapsed wait that the budget is looked at as it begins has cost nothing of it, nor does it later: 1 ms on, the
  // budget has only grown by its fortieth.
  TFedRule looked;
  for (int i = 0; i < 10; ++i) looked.Item(100 * Micro, true);
  const std::int64_t left = looked.Rule.Budget(looked.Now);
  EXPECT_LT(left, TAwakeWaitRule::kMostBudget);
  EXPECT_EQ(looked.Rule.Budget(looked.Now + 1 * Milli), left + 25 * Micro);

  // Over a long run of items each 100 us apart, all of whose waits lapse, the waits take no more than the budget
  // held at the start and a fortieth of the time.
  TFedRule run;
  const std::int64_t start = run.Now;
  std::int64_t waited = 0;
  for (int i = 0; i < 10'000; ++i) waited += std::min(run.Item(100 * Micro, true), 100 * Micro);
  EXPECT_LE(waited, TAwakeWaitRule::kMostBudget + (run.Now - start) / TAwakeWaitRule::kBudgetShare);
  EXPECT_GT(waited, (run.Now - start) / TAwakeWaitRule::kBudgetShare);

  // Waits that an item ends draw nothing: the items keep the loop busy.
  TFedRule paid;
  for (int i = 0; i < 10'000; ++i) EXPECT_EQ(paid.Item(100 * Micro), 250 * Micro) << i;
}

}  // namespace
}  // namespace velmar
