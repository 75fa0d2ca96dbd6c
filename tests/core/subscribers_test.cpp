#include <gmock/gmock.h>

#include "core/deferred_release.h"
#include "core/subscriber_collection.h"
#include "core/subscriber_list.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using namespace test;

struct TListener {
  char Letter;
  std::function<void()> OnCall;
};

class Subscribers : public testing::Test {
 protected:
  Subscribers() {
    for (TListener* listener : {&a, &b, &c}) {
      list->Add(listener);
      collection.Add(listener, std::string(1, listener->Letter));
    }
  }

  // These give the letters of the listeners called.
  std::string WalkList(TWalkOrder order) {
    std::string called;
    list->ForEachSubscriber("Test", order, [&](TListener& listener) { Call(listener, called); });
    return called;
  }

  std::string WalkCollection() {
    std::string called;
    collection.Notify(
        1, [&](TListener& listener) { Call(listener, called); },
        [&](const auto&, const std::string& error) { called += "<" + error + ">"; });
    return called;
  }

  static void Call(TListener& listener, std::string& called) {
    called += listener.Letter;
    if (const auto once = std::exchange(listener.OnCall, nullptr)) once();
  }

  TTestClock clock;
  TLogCapture log;
  TListener a{'a'}, b{'b'}, c{'c'}, d{'d'};
  std::unique_ptr<TListSubscriber<TListener>> list = std::make_unique<TListSubscriber<TListener>>();
  TSubscriberCollectionLogger logger{"Logger", PerformanceLogType::pltVelmar};
  TSubscriberCollection<TListener> collection{"Quotes", logger, {"Book", "Trade"}};
};

TEST_F(Subscribers, AListRefusesNullAndUnlessAskedDuplicates) {
  EXPECT_EQ(list->Add(nullptr), -1);
  EXPECT_EQ(list->Add(&a), -1);
  EXPECT_EQ(list->Add(&a, TDuplicates::Allow), 3);
  EXPECT_EQ(list->Remove(&a), 0);
  EXPECT_EQ(list->Remove(&d), -1);
  EXPECT_EQ(WalkList(TWalkOrder::Forward), "bca");
}

TEST_F(Subscribers, AListenerThatThrowsIsDroppedAndTheOthersAreStillCalled) {
  const auto fail = [] { throw Exception("boom"); };
  b.OnCall = fail;
  EXPECT_EQ(WalkList(TWalkOrder::Reverse), "cba");
  a.OnCall = fail;
  EXPECT_EQ(WalkList(TWalkOrder::Forward), "ac");
  EXPECT_EQ(WalkList(TWalkOrder::Forward), "c");
  EXPECT_EQ(log.Count("#Silent#TListSubscriber.ForEachSubscriber: [Test] | Name=TListener | ERROR=boom"), 2);

  b.OnCall = fail;
  EXPECT_EQ(WalkCollection(), "ab<boom>c");
  EXPECT_EQ(WalkCollection(), "ac");
}

TEST_F(Subscribers, AListWalkSurvivesWhateverItsListenersDoToTheList) {
  list->Add(&d);
  d.OnCall = [&] { list->Remove(&b); };
  c.OnCall = [&] {
    list->Remove(&c);
    throw Exception("after leaving");
  };
  EXPECT_EQ(WalkList(TWalkOrder::Reverse), "dca");

  a.OnCall = [&] {
    list->Remove(&a);
    list->Add(&b);
    list->Add(&c);
  };
  b.OnCall = [&] { list.reset(); };
  EXPECT_EQ(WalkList(TWalkOrder::Forward), "adb");
}

TEST(FailedListener, IsErasedWhereverItsCallLeftItAndNothingElseIs) {
  const struct {
    std::string strBefore;  // the list as the failing listener 'b', called at place 1, left it
    std::string strAfter;
  } cases[] = {
      {"abc", "ac"},    // still in its place
      {"ac", "ac"},     // left the list during its call
      {"adbc", "adc"},  // moved on by a listener put in front of it
      {"a", "a"},       // left, and the place is past the end
  };
  for (const auto& [before, after] : cases) {
    std::string letters = before;
    EraseFailedListener(letters, 1, [](char letter) { return letter == 'b'; });
    EXPECT_EQ(letters, after) << before;
  }
}

TEST_F(Subscribers, SlowListenersAndSlowWalksAreLogged) {
  a.OnCall = b.OnCall = [&] { clock.Advance(29ms); };
  WalkList(TWalkOrder::Reverse);
  EXPECT_THAT(log.Take(), testing::ElementsAre(testing::HasSubstr("[Test] | TotalItens=3")));
  a.OnCall = [&] { clock.Advance(30ms); };
  WalkList(TWalkOrder::Reverse);
  EXPECT_EQ(log.Count("[Test] | Name=TListener"), 1);
}

TEST_F(Subscribers, AKeyOfADictionaryGoesWithItsLastListener) {
  TSubscriberDictionary<int, TListener> dictionary;
  EXPECT_TRUE(dictionary.Add(1, &a));
  EXPECT_TRUE(dictionary.GetSubscribers(1)->Contains(&a));
  EXPECT_FALSE(dictionary.Remove(2, &a));
  EXPECT_TRUE(dictionary.Remove(1, &a));
  EXPECT_EQ(dictionary.GetSubscribers(1), nullptr);
}

TEST_F(Subscribers, ARemovalDuringAWalkIsSkippedAtOnceAndDoneWhenTheOutermostWalkEnds) {
  a.OnCall = [&] {
    EXPECT_TRUE(collection.Remove(&a));
    EXPECT_TRUE(collection.Remove(&b));
    EXPECT_FALSE(collection.Remove(&b)) << "removed once already, during this walk";
    EXPECT_EQ(WalkCollection(), "c");
    EXPECT_EQ(collection.Count(), 3);
    EXPECT_FALSE(collection.Add(&b));
    EXPECT_TRUE(collection.Add(&d));
  };
  EXPECT_EQ(WalkCollection(), "abcd");
  EXPECT_EQ(WalkCollection(), "dbc");
  EXPECT_TRUE(collection.Remove(&d));
  EXPECT_FALSE(collection.Remove(&d));
  EXPECT_EQ(WalkCollection(), "cb");
}

// Many leave in one pass: those that were never there or are named twice count once at most, those that stay keep
// their place in the order of the walk and can still be found, removed and added again; during a walk each is only
// skipped, as a removal of its own would be.
TEST_F(Subscribers, ManyListenersLeaveTogetherAndTheOthersStayInOrderAndFindable) {
  TListener e{'e'}, f{'f'};
  for (TListener* listener : {&d, &e, &f}) collection.Add(listener);
  const TListener* leaving[] = {&e, &a, &d, &a, nullptr};
  EXPECT_EQ(collection.RemoveEach(leaving), 3);
  EXPECT_EQ(collection.Count(), 3);
  EXPECT_EQ(WalkCollection(), "bcf");
  for (const TListener* gone : {&a, &d, &e}) EXPECT_FALSE(collection.Contains(gone));
  EXPECT_EQ(collection.IndexOf(&f), 2);
  EXPECT_TRUE(collection.Remove(&c));
  EXPECT_EQ(WalkCollection(), "bf");
  EXPECT_TRUE(collection.Add(&a));
  EXPECT_EQ(WalkCollection(), "bfa");

  const TListener* all[] = {&a, &b, &f};
  EXPECT_EQ(collection.RemoveEach(all), 3);
  EXPECT_EQ(collection.Count(), 0);
  EXPECT_EQ(collection.RemoveEach(all), 0);

  for (TListener* listener : {&a, &b, &c}) collection.Add(listener);
  b.OnCall = [&] {
    const TListener* midWalk[] = {&b, &c};
    EXPECT_EQ(collection.RemoveEach(midWalk), 2);
    EXPECT_EQ(collection.Count(), 3) << "kept in place until the walk ends";
  };
  EXPECT_EQ(WalkCollection(), "ab");
  EXPECT_EQ(collection.Count(), 1);
  EXPECT_EQ(WalkCollection(), "a");
}

// When most leave at once the few that stay are moved: they keep their order and are found at their new places, and
// those that left are gone from the index, in a teardown too, where what they leave behind is freed after it.
TEST_F(Subscribers, WhenMostLeaveTogetherTheFewThatStayKeepTheirOrderAndPlaces) {
  TListener e{'e'}, f{'f'};
  for (TListener* listener : {&d, &e, &f}) collection.Add(listener);
  {
    const TDeferredRelease teardown;
    const TListener* leaving[] = {&a, &c, &f, &d, &c, nullptr};
    EXPECT_EQ(collection.RemoveEach(leaving), 4);
  }
  JoinDeferredRelease();
  EXPECT_EQ(collection.Count(), 2);
  EXPECT_EQ(WalkCollection(), "be");
  for (const TListener* gone : {&a, &c, &d, &f}) EXPECT_FALSE(collection.Contains(gone));
  EXPECT_EQ(collection.IndexOf(&b), 0);
  EXPECT_EQ(collection.IndexOf(&e), 1);
  EXPECT_FALSE(collection.Remove(&f));
  EXPECT_TRUE(collection.Add(&f));
  EXPECT_TRUE(collection.Remove(&b));
  EXPECT_EQ(WalkCollection(), "fe");
  EXPECT_EQ(collection.IndexOf(&f), 0);
}

TEST_F(Subscribers, ListenersThatTakeOverOnePercentAreLoggedPerCollectionAndPerMinute) {
  const auto spend = [&](std::chrono::milliseconds busy, std::chrono::milliseconds period) {
    clock.Advance(period - busy);
    b.OnCall = [&] { clock.Advance(busy); };
    WalkCollection();
  };
  spend(50ms, 11s);
  EXPECT_EQ(log.Text(), "");
  spend(150ms, 11s);
  EXPECT_TRUE(
      log.Contains("TSubscriberCollection.LogStatistics: Quotes | Elapsed=11,000,000 (3) | Time=150,000 (us)"
                   "\r\nTListener (b): Trade=150,000 (1) "))
      << log.Text();
  spend(500ms, 39s);
  EXPECT_TRUE(
      log.Contains("TSubscriberCollectionLogger.LogStatistics: Logger | Elapsed=61,000,000 (9) | "
                   "Time=700,000 (us) (AGGREGATED)\r\nTListener (b): Total=700,000 (3) 'Quotes'=700,000 (3) "))
      << log.Text();
}

TEST_F(Subscribers, AListenerAddedWithoutANameIsShownByItsClassAlone) {
  TSubscriberCollection<TListener> unnamed{"Ticks", logger, {"Tick"}};
  unnamed.Add(&a);
  clock.Advance(10850ms);
  a.OnCall = [&] { clock.Advance(150ms); };
  std::string called;
  unnamed.Notify(
      0, [&](TListener& listener) { Call(listener, called); }, [](const auto&, const std::string&) {});
  EXPECT_TRUE(
      log.Contains("TSubscriberCollection.LogStatistics: Ticks | Elapsed=11,000,000 (1) | Time=150,000 (us)"
                   "\r\nTListener: Tick=150,000 (1) "))
      << log.Text();
}

// d comes after a walk in which b was slow: it counts nothing until it is called, and from its first call on.
TEST_F(Subscribers, AListenerAddedSinceTheLastWalkCountsFromItsFirstCall) {
  clock.Advance(5s);
  b.OnCall = [&] { clock.Advance(150ms); };
  WalkCollection();
  EXPECT_EQ(log.Text(), "");
  collection.Add(&d, "d");
  clock.Advance(6s);
  collection.LogStatistics();
  EXPECT_TRUE(
      log.Contains("TSubscriberCollection.LogStatistics: Quotes | Elapsed=11,150,000 (3) | Time=150,000 (us)"
                   "\r\nTListener (b): Trade=150,000 (1) "))
      << log.Text();
  EXPECT_FALSE(log.Contains("TListener (d)")) << log.Text();

  clock.Advance(10800ms);
  d.OnCall = [&] { clock.Advance(200ms); };
  WalkCollection();
  EXPECT_TRUE(
      log.Contains("TSubscriberCollection.LogStatistics: Quotes | Elapsed=11,000,000 (4) | Time=200,000 (us)"
                   "\r\nTListener (d): Trade=200,000 (1) "))
      << log.Text();
}

}  // namespace
}  // namespace velmar
