// The store of Qvl fundamentals per ticker, and how its subscribers hear of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/messages.h"
#include "core/safe_post.h"
#include "hub/qvl_data_manager.h"
#include "platform/exceptions.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// The fixture is itself a subscriber and turns what it hears into short strings, so a test can
// compare a whole run of calls, with order and status, in one line.
class QvlData : public testing::Test, public IQvlSubscriber {
 protected:
  QvlData() { m_Manager.Subscribe(this); }

  void OnARRGData(const std::string& ticker, const std::vector<TQvlQuarter>* quarters, const TQuarterForecast*,
                  TQvlErrorCode status) override {
    std::string dates;
    if (quarters) {
      // Dates are joined without a separator, so the newest-first order of quarters 1, 2 and 3
      // reads as 321. A null list reads as none, which differs from an empty one.
      for (const TQvlQuarter& quarter : *quarters) dates += std::to_string(static_cast<int>(quarter.dtDate));
    }
    m_lstCalls.push_back(fmt::format("{} {} {}", ticker, quarters ? dates : "none", status));
  }
  void OnATVData(const std::string& ticker, const TQvlATVSubscriber* data, TQvlErrorCode status) override {
    m_lstCalls.push_back(fmt::format("atv {} {} {}", ticker, data ? data->dLongTermSignal : -1, status));
  }
  void OnATVHistoryData(const std::string&, const std::vector<TQvlATVHistory>*, TQvlErrorCode) override {}

  // Posts to the manager's window and handles the message on this thread before returning. The
  // calls are taken out as they are returned, so each delivery starts from an empty list.
  template <class... Values>
  std::vector<std::string> Deliver(TMessageID id, Values&&... values) {
    SafePostMessage(m_Manager.Handle(), id, std::forward<Values>(values)...);
    PumpMessages();
    return std::exchange(m_lstCalls, {});
  }

  TTempDataFolder m_Folder;
  TQvlDataManager m_Manager;
  std::vector<std::string> m_lstCalls;
};

// The first request is silent because it has to wait for the hub. A second one meanwhile gets no
// data and status 1 at once. After the answer is stored, a request is served from the store with
// status 0.
TEST_F(QvlData, APendingTickerIsAnsweredAtOnceAndAnAnswerArrivesNewestQuarterFirst) {
  m_Manager.RequestARRGData("PETR4");
  EXPECT_TRUE(m_lstCalls.empty());
  m_Manager.RequestARRGData("PETR4");
  EXPECT_THAT(std::exchange(m_lstCalls, {}), ElementsAre("PETR4 none 1"));

  const TARRGDataResponse answer{.strTicker = "PETR4", .lstQuarters = {{.dtDate = 1}, {.dtDate = 2}, {.dtDate = 3}}};
  EXPECT_THAT(Deliver(WM_Qvl_ARRG_DATA, std::string("PETR4"), answer), ElementsAre("PETR4 321 0"));
  m_Manager.RequestARRGData("PETR4");
  EXPECT_THAT(std::exchange(m_lstCalls, {}), ElementsAre("PETR4 321 0"));

  EXPECT_THAT(Deliver(WM_Qvl_ARRG_DATA_ERROR, std::string("PETR4"), TQvlErrorCode{2}), ElementsAre("PETR4 none 2"));
  EXPECT_THAT(Deliver(WM_Qvl_ATV_DATA, std::string("VALE3"), TQvlATVSubscriber{.dLongTermSignal = 4}),
              ElementsAre("atv VALE3 4 0"));
}

TEST_F(QvlData, AMessageItCannotReadIsReportedAndTheWindowGoesOn) {
  EXPECT_TRUE(Deliver(WM_Qvl_ARRG_DATA, std::string("PETR4")).empty());  // the answer itself is missing
  m_Manager.RequestARRGData("PETR4");
  EXPECT_TRUE(m_lstCalls.empty());  // nothing was stored: this asked the hub
  // The error still gets through, so the unreadable message didn't stop the window from handling
  // later ones.
  EXPECT_THAT(Deliver(WM_Qvl_ARRG_DATA_ERROR, std::string("PETR4"), TQvlErrorCode{4}), ElementsAre("PETR4 none 4"));
}

// Hears ARRG answers under its name; may throw, or take another subscriber off the list, when it hears one.
struct TNamedSubscriber : IQvlSubscriber {
  TNamedSubscriber(std::string name, std::vector<std::string>& calls) : strName(std::move(name)), lstCalls(calls) {}
  void OnARRGData(const std::string&, const std::vector<TQvlQuarter>*, const TQuarterForecast*,
                  TQvlErrorCode) override {
    lstCalls.push_back(strName);
    // The pointer is cleared as it is used, so this happens once. It comes before the throw, so
    // one call can both remove another subscriber and fail.
    if (pLeaving) pManager->Unsubscribe(std::exchange(pLeaving, nullptr));
    if (bThrows) throw Exception("broken");
  }
  void OnATVData(const std::string&, const TQvlATVSubscriber*, TQvlErrorCode) override {}
  void OnATVHistoryData(const std::string&, const std::vector<TQvlATVHistory>*, TQvlErrorCode) override {}

  std::string strName;
  std::vector<std::string>& lstCalls;
  bool bThrows = false;
  TBaseQvlDataManager* pManager = nullptr;
  IQvlSubscriber* pLeaving = nullptr;
};

// Subscribed as first, second, third and walked backwards. Third is heard, takes second off and
// throws; the walk still reaches first. In the next delivery third is gone too, because it threw.
TEST_F(QvlData, SubscribersHearTheLastFirstAndOneThatThrowsOrIsTakenOffIsNotCalledAgain) {
  std::vector<std::string> heard;
  TNamedSubscriber first("first", heard), second("second", heard), third("third", heard);
  // The fixture subscribed itself in its constructor; it leaves so that only the named ones are on
  // the list.
  m_Manager.Unsubscribe(this);
  m_Manager.Subscribe(&first);
  m_Manager.Subscribe(&second);
  m_Manager.Subscribe(&third);
  m_Manager.Subscribe(&second);  // a second subscription of the same one is refused
  third.bThrows = true;
  third.pManager = &m_Manager;
  third.pLeaving = &second;  // not yet called in this walk

  Deliver(WM_Qvl_ARRG_DATA_ERROR, std::string("PETR4"), TQvlErrorCode{2});
  EXPECT_THAT(std::exchange(heard, {}), ElementsAre("third", "first"));
  Deliver(WM_Qvl_ARRG_DATA_ERROR, std::string("PETR4"), TQvlErrorCode{3});
  EXPECT_THAT(heard, ElementsAre("first"));
}

// Direction above zero gives 1 or 3, otherwise 0 or 2; acceleration of zero or more picks the
// higher of the two. Both exactly zero is a case of its own, 101, where the rule alone would give
// 2. A NaN direction counts as above zero and a NaN acceleration as negative, so two NaNs give 1.
TEST(QvlQuadrant, FollowsTheSignsOfDirectionAndAcceleration) {
  const float nan = std::nanf("");
  const std::tuple<float, float, int> cases[] = {
      {0, 0, 101}, {0, 0.5F, 2}, {0.1F, -0.1F, 1}, {0.1F, 0, 3}, {-1, -1, 0}, {nan, 1, 3}, {nan, nan, 1}, {-1, nan, 0},
  };
  for (const auto& [direction, acceleration, code] : cases) {
    EXPECT_EQ(GetQvlQuadrant(direction, acceleration), code) << direction << " " << acceleration;
  }
}

}  // namespace
}  // namespace velmar::test
