#include <regex>
#include <string>
#include <vector>

#include "core/time_markers.h"
#include "model/calendar/time_zone_manager.h"
#include "model/ports/calc_daemon.h"
#include "platform/format_settings.h"
#include "running_library.h"
#include "support/format_settings_scope.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

class TStuckCalcDaemon final : public ICalcDaemon {
 public:
  TStuckCalcDaemon() { GlobalCalcDaemon = this; }
  ~TStuckCalcDaemon() { GlobalCalcDaemon = nullptr; }

  TMessageID GetMsgProcessing() const override { return WM_EXCHANGE_INFO; }
  std::int64_t GetStartProcessing() const override { return m_nStart; }
  void SetStartProcessing(std::int64_t nTime) override { m_nStart = nTime; }

  IPlayerTradeManager* GetPlayerTradeManager() override { return {}; }
  void StartDataRequest(BrivantoServiceType, TServerExchanges, bool) override {}
  void CreateSerieLocally(const TDataSerieIdentifier&) override {}
  void UpdateOfferBookDeletion(const TAssetIdentifier&, bool) override {}
  bool IsOfferBookAllowedToUnsubscribe(const TAssetIdentifier&) override { return {}; }
  void RemoveFromOfferBookDeletionList(const TAssetIdentifier&) override {}
  void UpdatePriceBookDeletion(const TAssetIdentifier&, bool) override {}
  bool IsPriceBookAllowedToUnsubscribe(const TAssetIdentifier&) override { return {}; }
  void RemoveFromPriceBookDeletionList(const TAssetIdentifier&) override {}
  void AddToUnsubscribeCandidates(const TAssetIdentifier&, bool) override {}
  void RemoveFromUnsubscribeCandidates(const TAssetIdentifier&) override {}
  void ProcessCalcUnsubcandidates() override {}

 private:
  std::int64_t m_nStart = GetNanoTickCount();
};

class ClockManager : public TRunningLibrary {
 protected:
  template <class Payload>
  static void Send(TMessageID id, Payload payload) {
    SafePostMessage(g_ClockManagerHandle, id, payload);
    Settle(g_nConnectorThreadID);
  }

  TTestClock clock{EncodeDateTime(2024, 3, 10, 12, 30, 15, 0)};
};

TEST_F(ClockManager, TheServersClockReachesTheHost) {
  Start();
  Send(WM_CLOCK, TServerTimeMarker::FromOffset(0));
  double before = 0;
  double date = 0;
  std::array<int32_t, 7> p{};
  ASSERT_EQ(GetServerClock(&before, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]), BV_OK);
  clock.Advance(250ms);
  Send(WM_CLOCK, TServerTimeMarker::FromOffset(-2));  // the offset is local time less the server's
  ASSERT_EQ(GetServerClock(&date, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]), BV_OK);

  EXPECT_EQ(MilliSecondsBetween(date, before), 2 * MSecsPerDay + 250);
  EXPECT_EQ(CompareDateTime(EncodeDateTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6]), date), 0);
  EXPECT_EQ(Occurrences(FinalLog(), "MainThread ThreadCycles="), 2);
}

// The writer formats the line later, with the decimal separator that the process had when the clock came.
TEST_F(ClockManager, TheThreadsShareIsWrittenWithTheSeparatorsOfItsMoment) {
  Start();
  {
    const TScopedFormatSettings settings;
    for (const char separator : {'.', ','}) {
      settings.Set([&](TFormatSettings& decimal) { decimal.DecimalSeparator = separator; });
      clock.Advance(2s);
      Send(WM_CLOCK, TServerTimeMarker::Default());
    }
  }

  const std::string log = FinalLog();
  const std::regex line(R"(MainThread ThreadCycles=(\d+) CpuCycles=(\d+) Percentage=\d+([.,])\d\d%\r?\n)");
  std::vector<std::string> separators;
  for (std::sregex_iterator at(log.begin(), log.end(), line), end; at != end; ++at) {
    EXPECT_LE(std::stoll((*at)[1]), std::stoll((*at)[2]));
    separators.push_back((*at)[3]);
  }
  EXPECT_THAT(separators, ElementsAre(".", ","));
}

TEST_F(ClockManager, AZoneIsAlwaysPassedOnButLoggedOnlyWhenItChanges) {
  Start();
  g_CalcDaemonThreadID = TMessageLoop::Current().ThreadID();
  Send(WM_TIMEZONE_SERVER, -120);
  Send(WM_TIMEZONE_SERVER, -120);
  g_CalcDaemonThreadID = 0;

  std::vector<std::int32_t> passedOn;
  PumpMessages([&](TMessage& message) { passedOn.push_back(message.Get<std::int32_t>()); });
  EXPECT_THAT(passedOn, ElementsAre(-120, -120));
  EXPECT_EQ(g_TimeZoneManager.load()->TimeZoneServer(), -120);
  EXPECT_EQ(Occurrences(FinalLog(), "TClockManager.HandleTimeZoneServer: Old=-180 New=-120"), 1);
}

TEST_F(ClockManager, AMessageThatHoldsTheCalculationThreadOverAMinuteIsReportedOnce) {
  Start();
  const TStatisticCapture statistics;
  const TStuckCalcDaemon calc;
  const auto reportsAfter = [&](std::chrono::seconds time) {
    clock.Advance(time);
    Send(WM_CLOCK, TServerTimeMarker::Default());
    return statistics.Of(TVelmarStatisticType::stThreadLoop);
  };
  EXPECT_THAT(reportsAfter(60s), ElementsAre());
  EXPECT_THAT(reportsAfter(1s), ElementsAre("Calc|WM_EXCHANGE_INFO|"));
  EXPECT_THAT(reportsAfter(61s), ElementsAre("Calc|WM_EXCHANGE_INFO|"));
  EXPECT_EQ(Occurrences(FinalLog(), "VerifyLoopThreads : Calc Stopped Processing WM_EXCHANGE_INFO"), 1);
}

}  // namespace
}  // namespace velmar::test
