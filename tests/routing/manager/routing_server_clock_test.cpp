#include "routing/manager/routing_server_clock.h"

#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <vector>

#include "core/globals.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// The server's time as the routing connection would report it now.
TServerTimeMarker Alive(TDateTime serverTime) {
  return TServerTimeMarker::Create(TServerTime::FromDateTime(serverTime), TTimeMarker::Create());
}

// The process-wide server clock shows `serverTime` now and runs on with the driven clock.
void SetProcessServerClock(TDateTime serverTime) { SetServerTimeMarker(Alive(serverTime)); }

class RoutingServerClock : public testing::Test {
 protected:
  ~RoutingServerClock() override { ResetRuntimeGlobals(); }

  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture m_Log;
};

// The C library reads the zone again only when asked to.
class TMachineZone {
 public:
  explicit TMachineZone(const char* zone) : m_Zone("TZ", zone) { tzset(); }

 private:
  struct TReread {
    ~TReread() { tzset(); }
  } m_Reread;
  TScopedEnvironment m_Zone;
};

struct TDayStart {
  bool bUTC;
  TDateTime dtServer;
};

TEST_F(RoutingServerClock, UTCDayStartsAtNineAndLocalDayAtMidnightOnceEach) {
  const TDateTime start = EncodeDateTime(2026, 12, 28, 20, 59, 0, 0);
  SetProcessServerClock(start);
  TRoutingServerClock clock(Alive(start));

  std::vector<TDayStart> starts;
  for (int second = 0; second < 4 * 3600; second += 3) {
    m_Clock.Advance(3s);
    const TServerTimeMarker alive = Alive(GetServerDateTime());
    const auto accepted = clock.AcceptAlive(alive);
    if (!accepted) continue;
    EXPECT_EQ(accepted->nTimeZone, -180);
    clock.CheckDayChange(*accepted, [&](bool bUTC) { starts.push_back({bUTC, GetServerDateTime()}); });
    clock.KeepAlive(alive);
  }

  ASSERT_EQ(starts.size(), 2u);
  EXPECT_TRUE(starts[0].bUTC);
  EXPECT_GE(starts[0].dtServer, EncodeDateTime(2026, 12, 28, 21, 0, 0, 0));
  EXPECT_LT(starts[0].dtServer, EncodeDateTime(2026, 12, 28, 21, 0, 15, 0));
  EXPECT_FALSE(starts[1].bUTC);
  EXPECT_GE(starts[1].dtServer, EncodeDateTime(2026, 12, 29, 0, 0, 0, 0));
  EXPECT_LT(starts[1].dtServer, EncodeDateTime(2026, 12, 29, 0, 0, 15, 0));
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ServerClockMessage : Entrou na condição do UTC"), 1);
  EXPECT_FALSE(clock.DateChangePending());
  EXPECT_FALSE(clock.UTCDateChangePending());
}

TEST_F(RoutingServerClock, AliveWithinTenSecondsChangesNothing) {
  const TDateTime start = EncodeDateTime(2026, 12, 28, 23, 59, 55, 0);
  SetProcessServerClock(start);
  TRoutingServerClock clock(Alive(start));
  EXPECT_FALSE(clock.AcceptAlive(Alive(start + 10 * OneSecond)));
  EXPECT_FALSE(clock.AcceptAlive(Alive(start - 10 * OneSecond)));
  EXPECT_EQ(clock.LastServerClock(), start);

  EXPECT_TRUE(clock.AcceptAlive(Alive(start + 11 * OneSecond)));
  EXPECT_TRUE(clock.AcceptAlive(Alive(start - 11 * OneSecond)));
}

TEST_F(RoutingServerClock, CrossingWaitsForTheProcessClock) {
  const TDateTime last = EncodeDateTime(2026, 12, 28, 23, 59, 40, 0);
  SetProcessServerClock(EncodeDateTime(2026, 12, 28, 23, 59, 50, 0));
  TRoutingServerClock clock(Alive(last));
  int localStarts = 0;
  const auto count = [&](bool bUTC) { localStarts += bUTC ? 0 : 1; };

  // The alive is already past midnight; the process clock is not.
  const TServerTimeMarker early = Alive(EncodeDateTime(2026, 12, 29, 0, 0, 5, 0));
  clock.CheckDayChange(*clock.AcceptAlive(early), count);
  clock.KeepAlive(early);
  EXPECT_EQ(localStarts, 0);
  EXPECT_TRUE(clock.DateChangePending());

  m_Clock.Advance(15s);
  const TServerTimeMarker later = Alive(EncodeDateTime(2026, 12, 29, 0, 0, 20, 0));
  clock.CheckDayChange(*clock.AcceptAlive(later), count);
  EXPECT_EQ(localStarts, 1);
  EXPECT_FALSE(clock.DateChangePending());
}

// On a first run the start marker is the machine's UTC time, taken for the server's local time, three hours behind it:
// from 18:00 to 21:00 at the server it is on the next UTC day, from 21:00 to midnight on the next local day.
TEST_F(RoutingServerClock, TheFirstAliveAfterTheStartEstimateStartsNoDayAndTheNextMidnightDoes) {
  const TMachineZone zone("UTC0");
  const struct {
    const char* name;
    TDateTime dtServer;  // the server's local time at the first alive; UTC is three hours later
  } cases[] = {
      {"the estimate on the next local day", EncodeDateTime(2026, 12, 28, 22, 30, 0, 0)},
      {"the estimate on the next UTC day only", EncodeDateTime(2026, 12, 28, 19, 30, 0, 0)},
  };
  for (const auto& test : cases) {
    m_Clock.SetUtc(test.dtServer + 3.0 / 24);
    SetProcessServerClock(test.dtServer);
    TRoutingServerClock clock(TServerTimeMarker::FromOffset(0));
    ASSERT_EQ(DateOf(clock.LastServerClock()), DateOf(test.dtServer + 3.0 / 24)) << test.name;

    std::vector<TDayStart> starts;
    const auto alive = [&] {
      const TServerTimeMarker marker = Alive(GetServerDateTime());
      const auto accepted = clock.AcceptAlive(marker);
      if (!accepted) return;
      clock.CheckDayChange(*accepted, [&](bool bUTC) { starts.push_back({bUTC, GetServerDateTime()}); });
      clock.KeepAlive(marker);
    };
    alive();
    EXPECT_TRUE(starts.empty()) << test.name;
    EXPECT_FALSE(clock.DateChangePending()) << test.name;
    EXPECT_FALSE(clock.UTCDateChangePending()) << test.name;

    // Five hours of alives: the server's UTC day starts at 21:00 and its local day at midnight, each once, when they
    // come within that time.
    for (int second = 0; second < 5 * 3600; second += 5) {
      m_Clock.Advance(5s);
      alive();
    }
    const TDateTime localMidnight = EncodeDateTime(2026, 12, 29, 0, 0, 0, 0);
    const TDateTime utcMidnight = EncodeDateTime(2026, 12, 28, 21, 0, 0, 0);
    std::vector<TDayStart> expected;
    if (test.dtServer < utcMidnight) expected.push_back({true, utcMidnight});
    expected.push_back({false, localMidnight});
    ASSERT_EQ(starts.size(), expected.size()) << test.name;
    for (std::size_t index = 0; index < starts.size(); ++index) {
      EXPECT_EQ(starts[index].bUTC, expected[index].bUTC) << test.name;
      EXPECT_GE(starts[index].dtServer, expected[index].dtServer) << test.name;
      EXPECT_LT(starts[index].dtServer, expected[index].dtServer + 15 * OneSecond) << test.name;
    }
  }
}

// Alives of a server whose clock the process-wide clock follows, each at the server time given.
class TFollowedAlives {
 public:
  explicit TFollowedAlives(TDateTime start) : m_Clock((SetProcessServerClock(start), Alive(start))) {}

  void At(TDateTime serverTime) {
    SetProcessServerClock(serverTime);
    const TServerTimeMarker marker = Alive(serverTime);
    const auto accepted = m_Clock.AcceptAlive(marker);
    if (!accepted) return;
    m_Clock.CheckDayChange(*accepted, [&](bool bUTC) { lstStarts.push_back({bUTC, serverTime}); });
    m_Clock.KeepAlive(marker);
  }
  // From `from` to `to`, an alive every 15 s.
  void Walk(TDateTime from, TDateTime to) {
    for (int step = 0; from + step * 15 * OneSecond <= to; ++step) At(from + step * 15 * OneSecond);
  }

  TRoutingServerClock m_Clock;
  std::vector<TDayStart> lstStarts;
};

// A server that was away over a weekend starts one day when it is back: the days between are not started one by one.
TEST_F(RoutingServerClock, AServerBackAfterTheWeekendStartsOneDayOfEachKind) {
  TFollowedAlives alives(EncodeDateTime(2026, 12, 25, 23, 59, 50, 0));
  alives.At(EncodeDateTime(2026, 12, 28, 9, 0, 0, 0));
  ASSERT_EQ(alives.lstStarts.size(), 2u);
  EXPECT_FALSE(alives.lstStarts[0].bUTC);
  EXPECT_TRUE(alives.lstStarts[1].bUTC);
}

// A clock that goes back over midnight, as a summer time that ends at midnight puts it, and then on over it again
// reaches no new day: the day that it went back to ended, and the one that it comes to again has been started.
TEST_F(RoutingServerClock, AClockThatGoesBackOverMidnightStartsNoDayAgain) {
  TFollowedAlives alives(EncodeDateTime(2026, 12, 28, 23, 59, 0, 0));
  alives.Walk(EncodeDateTime(2026, 12, 28, 23, 59, 15, 0), EncodeDateTime(2026, 12, 29, 0, 0, 0, 0));
  ASSERT_EQ(alives.lstStarts.size(), 1u);
  EXPECT_FALSE(alives.lstStarts[0].bUTC);
  EXPECT_NEAR(alives.lstStarts[0].dtServer, EncodeDateTime(2026, 12, 29, 0, 0, 0, 0), OneSecond);

  alives.Walk(EncodeDateTime(2026, 12, 28, 23, 0, 0, 0), EncodeDateTime(2026, 12, 29, 0, 1, 0, 0));
  EXPECT_EQ(alives.lstStarts.size(), 1u);
  EXPECT_FALSE(alives.m_Clock.DateChangePending());
  EXPECT_FALSE(alives.m_Clock.UTCDateChangePending());
  // The next days start as ever: the UTC day at nine, the local one at midnight.
  alives.Walk(EncodeDateTime(2026, 12, 29, 20, 59, 0, 0), EncodeDateTime(2026, 12, 30, 0, 0, 30, 0));
  ASSERT_EQ(alives.lstStarts.size(), 3u);
  EXPECT_TRUE(alives.lstStarts[1].bUTC);
  EXPECT_NEAR(alives.lstStarts[1].dtServer, EncodeDateTime(2026, 12, 29, 21, 0, 0, 0), OneSecond);
  EXPECT_FALSE(alives.lstStarts[2].bUTC);
  EXPECT_NEAR(alives.lstStarts[2].dtServer, EncodeDateTime(2026, 12, 30, 0, 0, 0, 0), OneSecond);
}

TEST_F(RoutingServerClock, OffsetFollowsTheDistanceToTheProcessClock) {
  const TDateTime now = EncodeDateTime(2026, 12, 28, 10, 0, 0, 0);
  SetProcessServerClock(now);
  TRoutingServerClock clock(Alive(now));
  const auto accepted = clock.AcceptAlive(Alive(now + 60 * OneMinute));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->nTimeZone, -120);
  EXPECT_EQ(clock.TimeZoneServer(), -120);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessAlive: Timezone alterado: Anterior=-180 Novo=-120"))
      << m_Log.Text();
  EXPECT_EQ(accepted->dtLastClock, now);
}

TEST_F(RoutingServerClock, ConversionsUseBothOffsets) {
  const TMachineZone zone("CET-1");  // one hour east of UTC, with no summer time
  const TDateTime now = EncodeDateTime(2026, 12, 28, 10, 0, 0, 0);
  TRoutingServerClock clock(Alive(now));
  EXPECT_DOUBLE_EQ(clock.ConvertKrovanToLocalTime(now), EncodeDateTime(2026, 12, 28, 14, 0, 0, 0));
  EXPECT_DOUBLE_EQ(clock.ConvertLocalToKrovanTime(EncodeDateTime(2026, 12, 28, 14, 0, 0, 0)), now);
}

}  // namespace
}  // namespace velmar::test
