#include "routing/manager/pending_order_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace velmar::test {
namespace {

using enum TMessageResultCode;

KrovanOrderRec Report(std::string clOrdID, std::int64_t messageID, std::int64_t velmarID,
                      std::string subAccount = "S") {
  KrovanOrderRec order;
  order.nBrokerID = 88;
  order.strAccountID = "A";
  order.strSubAccountID = std::move(subAccount);
  order.strClOrdID = std::move(clOrdID);
  order.nMessageID = messageID;
  order.nVelmarID = velmarID;
  return order;
}

KrovanMessageResultRec Result(std::int64_t messageID, TMessageResultCode code, std::string clOrdID = {},
                              std::int32_t broker = 88, std::int64_t velmarID = 0) {
  return {.nBrokerID = broker,
          .nMessageID = messageID,
          .ResultCode = code,
          .strClOrdID = std::move(clOrdID),
          .nVelmarID = velmarID};
}

// A result made in a place that the list lent, as the decoders make it. The lent place holds an empty result,
// whatever it held before; the place of a result that it replaced goes back.
struct TResultAdded {
  bool bWasEmpty = false;
  std::optional<KrovanMessageResultRec> Replaced;
};

TResultAdded AddResult(TPendingOrderSignalList& list, KrovanMessageResultRec result) {
  TPendingOrderSignalList::TPlace& place = list.LendResult();
  EXPECT_EQ(place->SignalType, TPendingOrderSignalType::MessageResultType);
  auto& fresh = std::get<KrovanMessageResultRec>(place->pData);
  EXPECT_EQ(std::tuple(fresh.nBrokerID, fresh.nMessageID, fresh.ResultCode, fresh.strMessage, fresh.strClOrdID,
                       fresh.nVelmarID),
            std::tuple(0, 0, TMessageResultCode{}, "", "", 0));
  fresh = std::move(result);
  const auto added = list.AddLentOrderResult(place);
  TResultAdded out{.bWasEmpty = added.bWasEmpty};
  if (added.pReplaced) {
    out.Replaced = std::get<KrovanMessageResultRec>((*added.pReplaced)->pData);
    list.ReturnLent(*added.pReplaced);
  }
  return out;
}

std::vector<PendingOrderSignalRec> TakeAll(TPendingOrderSignalList& list) {
  std::vector<PendingOrderSignalRec> items;
  while (auto item = list.Take()) items.push_back(std::move(*item));
  return items;
}

struct TReportCase {
  const char* name;
  KrovanOrderRec waiting;
  KrovanOrderRec newer;
  bool bMerges;
};

// Where other items wait: none, ahead of the waiting report, or between it and the newer one. There are more of them
// than the list walks, so that the newer report is looked for in the index: one kept from the waiting report on, or
// one made for the reports already queued when the list grew long.
enum class TOthers { None, Ahead, Between };
constexpr int c_nOthers = 20;

void AddOthers(TPendingOrderSignalList& list) {
  for (int n = 0; n < c_nOthers; ++n) {
    if (n % 2 == 0) {
      list.AddFullOrder(Report("F" + std::to_string(n), 1000 + n, 2000 + n));
    } else {
      list.AddOrderChecksum({.nBrokerID = 88, .strAccount = "A"});
    }
  }
}

// A report made in a place that the list lent, as the decoder makes it. The place of the report that it replaced
// goes back.
TPendingOrderSignalList::TLentAdded AddLent(TPendingOrderSignalList& list, KrovanOrderRec report) {
  TPendingOrderSignalList::TPlace& place = list.LendReport();
  std::get<KrovanOrderRec>(place->pData) = std::move(report);
  const auto added = list.AddLentFullOrder(place);
  if (added.pReplaced) list.ReturnLent(*added.pReplaced);
  return added;
}

// The newer report is given as a record, or made in a lent place.
enum class TGiven { Moved, Lent };

class FullOrderMerge : public testing::TestWithParam<std::tuple<TReportCase, TOthers, TGiven>> {};

TEST_P(FullOrderMerge, ReplacesInPlaceOrAppends) {
  const auto& [c, others, given] = GetParam();
  TPendingOrderSignalList list;
  if (others == TOthers::Ahead) AddOthers(list);
  EXPECT_EQ(list.AddFullOrder(KrovanOrderRec(c.waiting)).bWasEmpty, others != TOthers::Ahead);
  if (others == TOthers::Between) AddOthers(list);
  KrovanOrderRec newer = c.newer;
  newer.strMessage = "newer";
  bool bWasEmpty = true;
  bool bReplaced = false;
  if (given == TGiven::Lent) {
    const auto added = AddLent(list, std::move(newer));
    bWasEmpty = added.bWasEmpty, bReplaced = added.pReplaced != nullptr;
  } else {
    const auto added = list.AddFullOrder(std::move(newer));
    bWasEmpty = added.bWasEmpty, bReplaced = added.Replaced.has_value();
  }
  EXPECT_FALSE(bWasEmpty);
  EXPECT_EQ(bReplaced, c.bMerges);
  const std::size_t nOthers = others == TOthers::None ? 0 : c_nOthers;
  EXPECT_EQ(list.Count(), nOthers + (c.bMerges ? 1u : 2u));
  const auto items = TakeAll(list);
  const auto newest = std::ranges::find_if(items, [](const PendingOrderSignalRec& item) {
    const auto* report = std::get_if<KrovanOrderRec>(&item.pData);
    return report && report->strMessage == "newer";
  });
  ASSERT_NE(newest, items.end());
  // In the waiting report's place, or behind everything.
  const std::size_t nWaiting = others == TOthers::Ahead ? c_nOthers : 0;
  EXPECT_EQ(static_cast<std::size_t>(newest - items.begin()), c.bMerges ? nWaiting : items.size() - 1);
}

KrovanOrderRec Of(std::int32_t broker, std::string account, KrovanOrderRec order) {
  order.nBrokerID = broker;
  order.strAccountID = std::move(account);
  return order;
}

KrovanOrderRec Timed(KrovanOrderRec order, std::int64_t eventID, TDateTime lastUpdate) {
  order.nEventID = eventID;
  order.dtLastUpdate = lastUpdate;
  return order;
}

std::string CaseName(const testing::TestParamInfo<FullOrderMerge::ParamType>& info) {
  constexpr std::array<const char*, 3> c_arOthers{"", "OthersAhead", "OthersBetween"};
  return std::string(std::get<0>(info.param).name) + c_arOthers[static_cast<std::size_t>(std::get<1>(info.param))] +
         (std::get<2>(info.param) == TGiven::Lent ? "Lent" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FullOrderMerge,
    testing::Combine(
        testing::Values(TReportCase{"SameClOrdID", Report("C1", 5, -1), Report("C1", 5, -1), true},
                        TReportCase{"SameClOrdIDOneMessageUnknown", Report("C1", -1, 3), Report("C1", 9, 4), true},
                        TReportCase{"SameClOrdIDKnownMessagesDiffer", Report("C1", 5, -1), Report("C1", 6, -1), false},
                        TReportCase{"OtherClOrdIDSameVelmarID", Report("C1", -1, 7), Report("C2", -1, 7), false},
                        TReportCase{"NoClOrdIDSameMessage", Report("", 5, -1), Report("", 5, -1), true},
                        TReportCase{"NoClOrdIDSameVelmarIDOtherMessage", Report("", 5, 7), Report("", 6, 7), false},
                        TReportCase{"OneClOrdIDSameVelmarID", Report("", -1, 7), Report("C1", -1, 7), true},
                        TReportCase{"NothingKnown", Report("", -1, -1), Report("", -1, -1), false},
                        TReportCase{"OtherSubAccount", Report("C1", 5, -1), Report("C1", 5, -1, "T"), false},
                        TReportCase{"OtherAccount", Report("C1", 5, 7), Of(88, "B", Report("C1", 5, 7)), false},
                        TReportCase{"OtherBroker", Report("", 5, 7), Of(89, "A", Report("", 5, 7)), false},
                        // The account's texts are kept apart: "AS" and "" is not "A" and "S".
                        TReportCase{"AccountTextsJoinedOtherwise", Report("C1", 5, -1),
                                    Of(88, "AS", Report("C1", 5, -1, "")), false},
                        TReportCase{"StaleByEventAndTime", Timed(Report("C1", 5, -1), 10, 2.0),
                                    Timed(Report("C1", 5, -1), 9, 1.0), false},
                        TReportCase{"LowerEventButNewerTime", Timed(Report("C1", 5, -1), 10, 2.0),
                                    Timed(Report("C1", 5, -1), 9, 3.0), true},
                        TReportCase{"OlderTimeButHigherEvent", Timed(Report("C1", 5, -1), 10, 2.0),
                                    Timed(Report("C1", 5, -1), 11, 1.0), true}),
        testing::Values(TOthers::None, TOthers::Ahead, TOthers::Between), testing::Values(TGiven::Moved, TGiven::Lent)),
    CaseName);

TEST(PendingOrderSignals, MergedReportKeepsThePlaceAndTheMessageIDOfTheFirst) {
  TPendingOrderSignalList list;
  list.AddFullOrder(Report("C1", 5, -1));
  list.AddOrderChecksum({.nBrokerID = 88, .strAccount = "A"});
  list.AddFullOrder(Report("C2", 6, -1));
  const auto added = list.AddFullOrder(Report("C1", -1, 12));
  ASSERT_TRUE(added.Replaced);
  EXPECT_EQ(added.Replaced->nVelmarID, -1);

  const auto items = TakeAll(list);
  ASSERT_EQ(items.size(), 3u);
  const auto& first = std::get<KrovanOrderRec>(items[0].pData);
  EXPECT_EQ(first.nVelmarID, 12);
  EXPECT_EQ(first.nMessageID, 5);
  EXPECT_EQ(items[1].SignalType, TPendingOrderSignalType::OrderHistoryChecksum);
  EXPECT_EQ(std::get<KrovanOrderRec>(items[2].pData).strClOrdID, "C2");
}

TEST(PendingOrderSignals, StaleReportLeavesTheNewerInPlace) {
  TPendingOrderSignalList list;
  list.AddFullOrder(Timed(Report("C1", 5, -1), 10, 2.0));
  list.AddFullOrder(Timed(Report("C1", 5, -1), 9, 1.0));
  const auto items = TakeAll(list);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<KrovanOrderRec>(items[0].pData).nEventID, 10);
  EXPECT_EQ(std::get<KrovanOrderRec>(items[1].pData).nEventID, 9);
}

TEST(PendingOrderSignals, NewerReportReplacesTheNewestMatch) {
  TPendingOrderSignalList list;
  list.AddFullOrder(Timed(Report("C1", 5, -1), 10, 2.0));
  list.AddFullOrder(Timed(Report("C1", 5, -1), 9, 1.0));  // stale, appended behind
  list.AddFullOrder(Timed(Report("C1", 5, -1), 11, 3.0));
  const auto items = TakeAll(list);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::get<KrovanOrderRec>(items[0].pData).nEventID, 10);
  EXPECT_EQ(std::get<KrovanOrderRec>(items[1].pData).nEventID, 11);
}

TEST(PendingOrderSignals, TakenReportIsNoLongerMergedInto) {
  TPendingOrderSignalList list;
  list.AddFullOrder(Report("C1", 5, -1));
  ASSERT_TRUE(list.Take());
  const auto added = list.AddFullOrder(Report("C1", 5, -1));
  EXPECT_TRUE(added.bWasEmpty);
  EXPECT_FALSE(added.Replaced);
  list.Clear();
  EXPECT_FALSE(list.AddFullOrder(Report("C1", 5, -1)).Replaced);
}

// Every key of a report that took another's place goes with it when it is taken, those that it brought included.
TEST(PendingOrderSignals, TakenMergedReportLeavesNoKeyBehind) {
  TPendingOrderSignalList list;
  list.AddFullOrder(Report("C1", 5, -1));
  ASSERT_TRUE(list.AddFullOrder(Report("C1", -1, 12)).Replaced);
  ASSERT_TRUE(list.AddFullOrder(Report("", 5, 13)).Replaced);
  ASSERT_TRUE(list.Take());
  for (KrovanOrderRec report : {Report("C1", -1, -1), Report("", 5, -1), Report("", -1, 12), Report("", -1, 13)}) {
    const auto added = list.AddFullOrder(std::move(report));
    EXPECT_TRUE(added.bWasEmpty);
    EXPECT_FALSE(added.Replaced);
    list.Clear();
  }
}

// The item taken from the front takes only its own keys: a report that waits behind it, or behind a result, is still
// found and replaced by a newer report of its order.
TEST(PendingOrderSignals, ReportsBehindATakenItemAreStillReplaced) {
  TPendingOrderSignalList list;
  list.AddFullOrder(Report("C1", 5, -1));
  list.AddFullOrder(Report("C2", 6, -1));
  ASSERT_TRUE(list.Take());
  EXPECT_TRUE(list.AddFullOrder(Report("C2", 6, 14)).Replaced);
  list.Clear();

  AddResult(list, Result(7, TMessageResultCode::mrcAccepted));
  list.AddFullOrder(Report("C3", 8, -1));
  ASSERT_TRUE(list.Take());
  EXPECT_TRUE(list.AddFullOrder(Report("C3", 8, 15)).Replaced);
  EXPECT_EQ(list.Count(), 1u);
}

// A report of an order that waits takes its place whatever the length of the client order id that finds it, and
// whatever lies in the text's buffer beyond its end.
TEST(PendingOrderSignals, AReportFindsTheWaitingOneByClientOrderIDsOfEveryLength) {
  for (std::size_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE(length);
    TPendingOrderSignalList list;
    std::string waiting(length, 'x');
    waiting.back() = 'z';
    // Each report's buffer keeps other bytes beyond its text.
    const auto report = [&](char beyond) {
      KrovanOrderRec order = Report({}, -1, -1);
      order.strClOrdID.assign(48, beyond);
      order.strClOrdID.assign(waiting);
      return order;
    };
    list.AddFullOrder(report('a'));
    EXPECT_TRUE(list.AddFullOrder(report('b')).Replaced);
    std::string other = waiting;
    other[length / 2] = 'o';
    EXPECT_FALSE(list.AddFullOrder(Report(other, -1, -1)).Replaced);
    EXPECT_EQ(list.Count(), 2u);
  }
}

// A list indexed while it was long walks its items again once it is empty, and indexes them again when it grows: each
// time the merged report is found by the ids it took over as well as by its own.
TEST(PendingOrderSignals, AListIndexedWhileLongIsWalkedOnceEmptyAndIndexedAgain) {
  TPendingOrderSignalList list;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    AddOthers(list);
    ASSERT_EQ(TakeAll(list).size(), static_cast<std::size_t>(c_nOthers));
    list.AddFullOrder(Report("C1", 5, -1));
    ASSERT_TRUE(list.AddFullOrder(Report("C1", -1, 12)).Replaced);
    AddOthers(list);
    ASSERT_TRUE(list.AddFullOrder(Report("", 5, 13)).Replaced);
    ASSERT_TRUE(list.AddFullOrder(Report("", -1, 13)).Replaced);
    const auto items = TakeAll(list);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(c_nOthers + 1));
    const auto& merged = std::get<KrovanOrderRec>(items[0].pData);
    EXPECT_EQ(merged.nMessageID, 5);
    EXPECT_EQ(merged.nVelmarID, 13);
    EXPECT_TRUE(merged.strClOrdID.empty());
  }
}

// A lent place holds an empty report, also where it held one before. One that goes back queues nothing; one whose
// report replaces a waiting one takes that one's turn, and the waiting one's place comes back with it. Those queued
// come out whole and in their turn, behind what was queued meanwhile.
TEST(PendingOrderSignals, ALentPlaceQueuesOnlyTheReportAddedInIt) {
  TPendingOrderSignalList list;
  std::vector<std::string> expected;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string id = "C" + std::to_string(round);
    TPendingOrderSignalList::TPlace& returned = list.LendReport();
    EXPECT_EQ(returned->SignalType, TPendingOrderSignalType::OrderFullType);
    auto& fresh = std::get<KrovanOrderRec>(returned->pData);
    EXPECT_EQ(std::tuple(fresh.strClOrdID, fresh.strMessage, fresh.nMessageID, fresh.lstTrade.size()),
              std::tuple("", "", KrovanOrderRec().nMessageID, 0u));
    fresh = Report(id, round, -1);
    fresh.strMessage = "returned, a message too long for a short string";
    list.ReturnLent(returned);

    EXPECT_EQ(AddLent(list, Report(id, round, -1)).bWasEmpty, round % 4 == 0);
    TPendingOrderSignalList::TPlace& newer = list.LendReport();
    std::get<KrovanOrderRec>(newer->pData) = Report(id, round, 100 + round);
    std::get<KrovanOrderRec>(newer->pData).strMessage = "newer " + id;
    const auto added = list.AddLentFullOrder(newer);
    ASSERT_TRUE(added.pReplaced);
    ASSERT_NE(added.pReplaced, &newer);
    EXPECT_EQ(std::get<KrovanOrderRec>((*added.pReplaced)->pData).nVelmarID, -1);  // the report that it replaced
    list.ReturnLent(*added.pReplaced);
    AddResult(list, Result(1000 + round, mrcAccepted, "R"));
    expected.insert(expected.end(), {"newer " + id, "R"});
    if (round % 4 == 3) {
      std::vector<std::string> seen;
      for (const auto& item : TakeAll(list)) {
        const auto* report = std::get_if<KrovanOrderRec>(&item.pData);
        seen.push_back(report ? report->strMessage : std::get<KrovanMessageResultRec>(item.pData).strClOrdID);
      }
      EXPECT_EQ(seen, expected);
      expected.clear();
    }
  }
  EXPECT_EQ(list.Count(), 0u);
}

// The texts of a result or a report that went back, by the connector's handle or unqueued, keep their room for the
// next loan of the same kind, which finds them empty: its texts are written without a new allocation. A loan of the
// other kind is made in a place of its own.
TEST(PendingOrderSignals, ALentPlaceKeepsTheRoomOfTheTextsOfTheLastRecordOfItsKind) {
  const std::string longText(40, 'x');
  TPendingOrderSignalList list;
  TPendingOrderSignalList::TTaken handle;
  for (const bool bTaken : {true, false}) {
    SCOPED_TRACE(bTaken ? "taken" : "returned");
    TPendingOrderSignalList::TPlace& resultPlace = list.LendResult();
    auto& result = std::get<KrovanMessageResultRec>(resultPlace->pData);
    result.strMessage = longText;
    const char* const message = result.strMessage.data();
    TPendingOrderSignalList::TPlace& reportPlace = list.LendReport();
    auto& report = std::get<KrovanOrderRec>(reportPlace->pData);
    report.strClOrdID = longText;
    report.lstTrade.resize(3);
    const char* const clOrdID = report.strClOrdID.data();
    if (bTaken) {
      list.AddLentOrderResult(resultPlace);
      list.AddLentFullOrder(reportPlace);
      ASSERT_TRUE(list.Take(handle));
      ASSERT_TRUE(list.Take(handle));
      EXPECT_FALSE(list.Take(handle));
      EXPECT_FALSE(handle);
    } else {
      list.ReturnLent(resultPlace);
      list.ReturnLent(reportPlace);
    }

    TPendingOrderSignalList::TPlace& nextReport = list.LendReport();
    TPendingOrderSignalList::TPlace& nextResult = list.LendResult();
    EXPECT_EQ(&nextReport, &reportPlace);
    EXPECT_EQ(&nextResult, &resultPlace);
    EXPECT_EQ(nextReport->SignalType, TPendingOrderSignalType::OrderFullType);
    EXPECT_EQ(nextResult->SignalType, TPendingOrderSignalType::MessageResultType);
    auto& emptied = std::get<KrovanOrderRec>(nextReport->pData);
    EXPECT_EQ(std::tuple(emptied.strClOrdID, emptied.lstTrade.size(), emptied.nMessageID),
              std::tuple("", 0u, KrovanOrderRec().nMessageID));
    emptied.strClOrdID = longText;
    EXPECT_EQ(emptied.strClOrdID.data(), clOrdID);
    auto& emptiedResult = std::get<KrovanMessageResultRec>(nextResult->pData);
    EXPECT_EQ(std::tuple(emptiedResult.strMessage, emptiedResult.nMessageID), std::tuple("", 0));
    emptiedResult.strMessage = longText;
    EXPECT_EQ(emptiedResult.strMessage.data(), message);
    list.ReturnLent(nextReport);
    list.ReturnLent(nextResult);
  }
}

TEST(PendingOrderSignals, BurstOfReportsCollapsesPerOrder) {
  TPendingOrderSignalList list;
  int wakeUps = 0;
  for (int round = 0; round < 50; ++round) {
    for (int order = 0; order < 200; ++order) {
      wakeUps += list.AddFullOrder(Report(std::to_string(order), order, -1)).bWasEmpty ? 1 : 0;
    }
  }
  EXPECT_EQ(wakeUps, 1);
  EXPECT_EQ(list.Count(), 200u);
  EXPECT_EQ(std::get<KrovanOrderRec>(list.Take()->pData).strClOrdID, "0");
}

// Items taken while others wait move the front of the list round its room, which grows meanwhile: a waiting report
// is still found and replaced in its place, and every item comes out in its turn.
TEST(PendingOrderSignals, WaitingReportsKeepTheirPlacesWhileOthersAreTaken) {
  TPendingOrderSignalList list;
  const auto id = [](int order) { return "C" + std::to_string(order); };
  int added = 0, taken = 0;
  const auto takeNext = [&] {
    const auto item = list.Take();
    ASSERT_TRUE(item);
    const auto& report = std::get<KrovanOrderRec>(item->pData);
    EXPECT_EQ(report.strClOrdID, id(taken));
    EXPECT_EQ(report.nVelmarID, taken % 3 == 0 ? 1000 + taken : -1) << report.strClOrdID;
    ++taken;
  };
  for (int round = 0; round < 40; ++round) {
    for (int n = 0; n < 3; ++n, ++added) list.AddFullOrder(Report(id(added), added, -1));
    EXPECT_TRUE(list.AddFullOrder(Report(id(added - 3), added - 3, 1000 + added - 3)).Replaced) << round;
    takeNext();
    takeNext();
  }
  EXPECT_EQ(list.Count(), 40u);
  while (taken < added) takeNext();
  EXPECT_FALSE(list.Take());
}

// A taken item is handled where the list made it. Its place serves no other record while its handle holds it, however
// many items come and go meanwhile, and a list cleared meanwhile leaves it whole.
TEST(PendingOrderSignals, ATakenItemKeepsItsRecordWhileOthersComeAndGo) {
  TPendingOrderSignalList list;
  KrovanOrderRec first = Report("C1", 1, -1);
  first.strMessage = "first of all, a message too long for a short string";
  list.AddFullOrder(std::move(first));
  const TPendingOrderSignalList::TTaken held = list.Take();
  ASSERT_TRUE(held);

  TPendingOrderSignalList::TTaken other;
  for (int round = 0; round < 30; ++round) {
    for (int n = 0; n < round % 4 + 1; ++n) AddResult(list, Result(100 * round + n, mrcAccepted, "R"));
    list.AddFullOrder(Report("C" + std::to_string(round + 2), 100 * round + 50, -1));
    ASSERT_TRUE(list.Take(other));
    if (round % 7 == 6) list.Clear();
  }
  const auto& report = std::get<KrovanOrderRec>(held->pData);
  EXPECT_EQ(report.strClOrdID, "C1");
  EXPECT_EQ(report.strMessage, "first of all, a message too long for a short string");
  EXPECT_EQ(held->SignalType, TPendingOrderSignalType::OrderFullType);
}

// One handle takes item after item; each record ends when the next is taken, and its place serves the records that
// come after it, which come out whole and in their turn. An empty list leaves the handle empty.
TEST(PendingOrderSignals, OneHandleTakesEveryItemInTurn) {
  TPendingOrderSignalList list;
  const auto report = [](int n) {
    KrovanOrderRec order = Report("C" + std::to_string(n), n, -1);
    order.strMessage = std::string(20 + n, 'a' + n);
    return order;
  };
  int added = 0;
  for (; added < 3; ++added) list.AddFullOrder(report(added));
  TPendingOrderSignalList::TTaken item;
  std::vector<std::string> seen;
  while (list.Take(item)) {
    const auto& taken = std::get<KrovanOrderRec>(item->pData);
    EXPECT_EQ(taken.strMessage, report(static_cast<int>(seen.size())).strMessage);
    seen.push_back(taken.strClOrdID);
    if (added < 8) list.AddFullOrder(report(added++));
    if (seen.size() % 2 == 0) {
      item.reset();
      EXPECT_FALSE(item);
    }
  }
  EXPECT_FALSE(item);
  EXPECT_EQ(seen, (std::vector<std::string>{"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}));
  AddResult(list, Result(9, mrcAccepted, "C9"));
  ASSERT_TRUE(list.Take(item));
  EXPECT_EQ(std::get<KrovanMessageResultRec>(item->pData).strClOrdID, "C9");
  EXPECT_FALSE(list.Take(item));
}

// Every way of adding an item makes it found by a Take that follows one that found the list empty, with its place
// given back or not, and after the list was cleared.
TEST(PendingOrderSignals, AnItemAddedAfterTheListEmptiedIsTakenWhicheverWayItCame) {
  struct TAdder {
    const char* name;
    void (*add)(TPendingOrderSignalList&, int);
    TPendingOrderSignalType type;
  };
  const std::array<TAdder, 6> adders{{
      {"moved report",
       [](TPendingOrderSignalList& list, int n) { list.AddFullOrder(Report("C" + std::to_string(n), n, n)); },
       TPendingOrderSignalType::OrderFullType},
      {"lent report",
       [](TPendingOrderSignalList& list, int n) { AddLent(list, Report("C" + std::to_string(n), n, n)); },
       TPendingOrderSignalType::OrderFullType},
      {"lent result", [](TPendingOrderSignalList& list, int n) { AddResult(list, Result(n, mrcAccepted, "C")); },
       TPendingOrderSignalType::MessageResultType},
      {"history", [](TPendingOrderSignalList& list, int) { list.AddOrderHistory({}); },
       TPendingOrderSignalType::OrderHistoryType},
      {"checksum", [](TPendingOrderSignalList& list, int) { list.AddOrderChecksum({}); },
       TPendingOrderSignalType::OrderHistoryChecksum},
      {"wallet", [](TPendingOrderSignalList& list, int) { list.AddWalletDefinition({}); },
       TPendingOrderSignalType::WalletDefinitionType},
  }};
  for (const TAdder& adder : adders) {
    SCOPED_TRACE(adder.name);
    TPendingOrderSignalList list;
    TPendingOrderSignalList::TTaken item;
    EXPECT_FALSE(list.Take(item));
    int n = 0;
    for (int round = 0; round < 3; ++round) {
      adder.add(list, ++n);
      ASSERT_TRUE(list.Take(item));
      EXPECT_EQ(item->SignalType, adder.type);
      EXPECT_FALSE(list.Take(item));  // gives the place back
      EXPECT_FALSE(item);
    }
    adder.add(list, ++n);
    ASSERT_TRUE(list.Take(item));
    adder.add(list, ++n);
    EXPECT_TRUE(list.Take(item));  // with a place to give back
    adder.add(list, ++n);
    list.Clear();
    EXPECT_FALSE(list.Take(item));
    adder.add(list, ++n);
    ASSERT_TRUE(list.Take(item));
    EXPECT_EQ(item->SignalType, adder.type);
    EXPECT_FALSE(list.Take(item));
  }
}

TEST(PendingOrderSignals, ResultMergesOnlyIntoTheLastResultOfItsMessageAndBroker) {
  TPendingOrderSignalList list;
  EXPECT_TRUE(AddResult(list, Result(1, mrcSentToKrovan, "C1")).bWasEmpty);
  auto second = Result(1, mrcSentToBroker);
  second.strMessage = "second, a message too long for a short string";
  const auto added = AddResult(list, std::move(second));
  ASSERT_TRUE(added.Replaced);
  EXPECT_EQ(added.Replaced->ResultCode, mrcSentToKrovan);
  EXPECT_FALSE(added.bWasEmpty);
  EXPECT_FALSE(AddResult(list, Result(1, mrcSentToMarket, {}, 99)).Replaced);  // another broker
  list.AddFullOrder(Report("C1", 1, -1));
  EXPECT_FALSE(AddResult(list, Result(1, mrcAccepted)).Replaced);        // the last item is a report
  EXPECT_FALSE(AddResult(list, Result(2, mrcAccepted, "C2")).Replaced);  // another message
  // A result that brings its own client order id keeps it.
  EXPECT_TRUE(AddResult(list, Result(2, mrcRejectedBroker, "C3")).Replaced);

  const auto items = TakeAll(list);
  ASSERT_EQ(items.size(), 5u);
  const auto& merged = std::get<KrovanMessageResultRec>(items[0].pData);
  EXPECT_EQ(merged.ResultCode, mrcSentToBroker);
  EXPECT_EQ(merged.strClOrdID, "C1");
  EXPECT_EQ(merged.strMessage, "second, a message too long for a short string");
  EXPECT_EQ(std::get<KrovanMessageResultRec>(items[1].pData).nBrokerID, 99);
  EXPECT_EQ(items[3].SignalType, TPendingOrderSignalType::MessageResultType);
  EXPECT_EQ(std::get<KrovanMessageResultRec>(items[3].pData).ResultCode, mrcAccepted);
  const auto& last = std::get<KrovanMessageResultRec>(items[4].pData);
  EXPECT_EQ(std::tuple(last.ResultCode, last.strClOrdID), std::tuple(mrcRejectedBroker, "C3"));
}

// The places of results that were replaced serve the records that come after them: every queued record
// comes out whole and in its turn, however the list is taken meanwhile. A merged result keeps the client order id of
// the one that it replaced.
TEST(PendingOrderSignals, ReplacedResultsPlacesServeTheRecordsThatFollow) {
  const auto shown = [](const PendingOrderSignalRec& item) {
    if (const auto* report = std::get_if<KrovanOrderRec>(&item.pData)) return "report " + report->strClOrdID;
    const auto& result = std::get<KrovanMessageResultRec>(item.pData);
    return result.strClOrdID + " " + result.strMessage;
  };
  const std::string tail = ", a message too long for a short string";
  TPendingOrderSignalList list;
  std::vector<std::string> expected;
  TPendingOrderSignalList::TTaken held;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const std::string id = "C" + std::to_string(round);
    AddResult(list, Result(round, mrcSentToKrovanProxy, id));
    auto merged = Result(round, mrcAccepted);
    merged.strMessage = "accepted" + tail;
    EXPECT_TRUE(AddResult(list, std::move(merged)).Replaced);
    AddLent(list, Report(id, round, -1));
    expected.insert(expected.end(), {id + " accepted" + tail, "report " + id});
    if (round % 3 == 1) {
      ASSERT_TRUE(list.Take(held));
      EXPECT_EQ(shown(*held), expected.front());
      expected.erase(expected.begin());
    }
    if (round % 5 == 4) {
      std::vector<std::string> seen;
      for (const auto& item : TakeAll(list)) seen.push_back(shown(item));
      EXPECT_EQ(seen, expected);
      expected.clear();
    }
  }
}

TEST(PendingOrderSignals, ProxyResultsEnterPendingOrdersOnlyWhenAppended) {
  TPendingOrderSignalList list;
  const auto pending = [&] {
    return list.WithPendingRequests([](TPendingRequests& requests) { return requests.m_dctPendingOrders; });
  };
  AddResult(list, Result(1, mrcSentToKrovanProxy, "C0", 88, 0));
  EXPECT_TRUE(pending().empty());

  AddResult(list, Result(2, mrcSentToKrovanProxy, "C1", 88, 77));
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending().at(77).nMessageID, 2);
  EXPECT_FALSE(pending().at(77).bDelay);

  AddResult(list, Result(2, mrcSentToKrovanProxy, "C9", 88, 77));  // merges into the last item
  EXPECT_EQ(pending().at(77).strClOrdID, "C1");

  list.AddOrderHistory({});
  AddResult(list, Result(3, mrcSentToKrovanProxy, "C3", 88, 77));  // appended: overwrites
  EXPECT_EQ(pending().at(77).nMessageID, 3);
  EXPECT_EQ(pending().at(77).strClOrdID, "C3");
}

// A request leaves the pending orders when its order is released, once; the requests that come after it, more than the
// list keeps room for among them, each wait with their own fields, whatever waited before them.
TEST(PendingOrderSignals, ReleasedRequestsLeaveAndLaterOnesWaitWithTheirOwnFields) {
  TPendingOrderSignalList list;
  const auto release = [&](std::int64_t velmarID) {
    return list.WithPendingRequests([&](TPendingRequests& requests) { return requests.ReleaseOrder(velmarID); });
  };
  const auto pending = [&] {
    return list.WithPendingRequests([](TPendingRequests& requests) { return requests.m_dctPendingOrders; });
  };
  const auto longID = [](int n) { return "client-order-" + std::to_string(n) + "-with-a-long-tail"; };
  for (int n = 0; n < 100; ++n) {
    list.AddOrderHistory({});  // so that no result merges into the last
    AddResult(list, Result(1000 + n, mrcSentToKrovanProxy, longID(n), 88, 500 + n));
  }
  ASSERT_EQ(pending().size(), 100u);
  list.WithPendingRequests([](TPendingRequests& requests) {
    for (auto& [velmarID, request] : requests.m_dctPendingOrders) request.bDelay = true;
  });
  for (int n = 0; n < 100; ++n) EXPECT_TRUE(release(500 + n)) << n;
  EXPECT_FALSE(release(500));
  EXPECT_TRUE(pending().empty());

  for (int n = 0; n < 90; ++n) {
    list.AddOrderHistory({});
    AddResult(list, Result(2000 + n, mrcSentToKrovanProxy, n % 3 ? longID(n + 7) : "", 90, 700 + n));
  }
  const auto waiting = pending();
  ASSERT_EQ(waiting.size(), 90u);
  for (int n = 0; n < 90; ++n) {
    const PendingOrderRec& request = waiting.at(700 + n);
    EXPECT_EQ(request.nBrokerID, 90);
    EXPECT_EQ(request.nMessageID, 2000 + n);
    EXPECT_EQ(request.strClOrdID, n % 3 ? longID(n + 7) : "");
    EXPECT_EQ(request.nVelmarID, 700 + n);
    EXPECT_FALSE(request.bDelay);
  }
  EXPECT_FALSE(release(599));
  list.WithPendingRequests([](TPendingRequests& requests) {
    for (auto& [velmarID, request] : requests.m_dctPendingOrders) request.bDelay = true;
  });
  EXPECT_TRUE(release(789));
  EXPECT_EQ(pending().size(), 89u);

  // With a released node spare, a request of a waiting id takes the waiting one's place, and the next new id its own.
  list.AddOrderHistory({});
  AddResult(list, Result(3000, mrcSentToKrovanProxy, "again", 91, 701));
  list.AddOrderHistory({});
  AddResult(list, Result(3001, mrcSentToKrovanProxy, "", 92, 900));
  const auto entered = pending();
  ASSERT_EQ(entered.size(), 90u);
  const auto fields = [&](std::int64_t velmarID) {
    const PendingOrderRec& request = entered.at(velmarID);
    return std::tuple(request.nBrokerID, request.nMessageID, request.strClOrdID, request.nVelmarID, request.bDelay);
  };
  EXPECT_EQ(fields(701), std::tuple(91, 3000, "again", 701, false));
  EXPECT_EQ(fields(900), std::tuple(92, 3001, "", 900, false));
  EXPECT_EQ(fields(702), std::tuple(90, 2002, longID(9), 702, true));
}

TEST(PendingOrderSignals, RefusalDropsOnePendingStrategy) {
  TPendingOrderSignalList list;
  list.WithPendingRequests([](TPendingRequests& requests) {
    requests.m_dctPendingOCOStrategy["A"] = {.nMessageID = 5, .nVelmarID = 50};
    requests.m_dctPendingOCOStrategy["B"] = {.nMessageID = 5, .nVelmarID = 51};
    requests.m_dctPendingOCOStrategy["C"] = {.nMessageID = 6, .nVelmarID = 60};
  });
  const auto strategies = [&] {
    return list.WithPendingRequests([](TPendingRequests& requests) { return requests.m_dctPendingOCOStrategy.size(); });
  };
  AddResult(list, Result(5, mrcAccepted, {}, 88, 1));
  EXPECT_EQ(strategies(), 3u);
  AddResult(list, Result(5, mrcRejectedKrovan, {}, 88, 1));  // merges: no change
  EXPECT_EQ(strategies(), 3u);
  list.AddOrderHistory({});
  AddResult(list, Result(5, mrcRejectedBroker, {}, 88, 1));
  EXPECT_EQ(strategies(), 2u);
  list.AddOrderHistory({});
  AddResult(list, Result(7, mrcBlockedByRisk, {}, 88, 60));  // by Velmar id
  EXPECT_EQ(strategies(), 1u);
}

}  // namespace
}  // namespace velmar::test
