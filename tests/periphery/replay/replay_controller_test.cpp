// The replay controller as the manager feeds it, and the manager's lists of assets and recent agents.

#include <gmock/gmock.h>

#include "core/registry_keys.h"
#include "core/user_folder.h"
#include "periphery/replay/replay_manager.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "support/idle_market_data_feed.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

using enum TReplayStatus;
using testing::ElementsAre;
using testing::IsEmpty;

// The members are built in the order they are declared, so the data folder, clock, log, loader and
// hub stand before the manager, which comes last and is destroyed first. The tests call the
// controller directly for results that would otherwise reach it through the manager's messages.
class ReplayControllerTest : public testing::Test {
 protected:
  // The body runs after the members are built, so messages already queued by then are handled
  // before a test starts.
  ReplayControllerTest() { PumpMessages(); }

  TReplayController& Controller() { return m_Replays.Controller(); }

  // This hands the controller an answer as if the server had sent it. No entry is added to the
  // manager's list, so only the controller knows the id.
  void Answer(const TAssetIdentifier& asset, std::int32_t id, bool ok) {
    Controller().ReplayRequestResult({.AssetID = asset, .nReplayID = id, .bResult = ok, .strMsg = ok ? "" : "No"});
  }

  TTempDataFolder m_Folder;
  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture m_Log;
  TTestLoader m_Market;
  TIdleMarketDataFeed m_Hub;
  TRoteamentoManager* m_Routing = nullptr;
  TReplayManager m_Replays{m_Routing};
};

// One speed code as the server sends it, the clock interval in milliseconds it must give, and the
// text shown for it. Negative codes stand for speeds below real time: -5 is half speed.
struct TSpeedCase {
  std::int32_t nSpeed;
  std::int32_t nInterval;
  std::string_view strText;
};

class ReplaySpeedTest : public ReplayControllerTest, public testing::WithParamInterface<TSpeedCase> {};

// The answer comes first because the controller ignores the status of a replay it does not hold.
// Code 4 gives 800 / 4 = 200 ms, while -5 gives 800 / 0.5 = 1,600 ms, which the cap cuts to 1,500.
TEST_P(ReplaySpeedTest, TheClockTicksFasterAtHigherSpeeds) {
  Answer({"PETR4", 'I'}, 7, true);
  Controller().ReplayStatusResult({.nReplayID = 7, .Status = resPlaying, .nSpeed = GetParam().nSpeed}, false);
  EXPECT_EQ(Controller().GetClockInterval(), GetParam().nInterval);
  EXPECT_EQ(Controller().SpeedString(), GetParam().strText);
  EXPECT_TRUE(Controller().ClockRunning());
}

// 800 ms at real speed, capped at 1,500; a factor of 0 from the server gives the cap.
INSTANTIATE_TEST_SUITE_P(Codes, ReplaySpeedTest,
                         testing::Values(TSpeedCase{-5, 1500, "0.5"}, TSpeedCase{4, 200, "4"}, TSpeedCase{0, 1500, "0"},
                                         TSpeedCase{1, 800, "1"}, TSpeedCase{-8, 1500, "0.2"}));

TEST_F(ReplayControllerTest, ARequestThatFailedLeavesItsIdOutOnceAllAreAnswered) {
  // Both assets are put down as requested, so the first answer leaves one open. The failure is
  // reported in a single log line that names the refused asset, and the id sent with the refusal,
  // 8, is not kept.
  Controller().AssetIDs() = {{"PETR4", 'I'}, {"VALE3", 'I'}};
  Answer({"PETR4", 'I'}, 7, true);
  Answer({"VALE3", 'I'}, 8, false);
  EXPECT_THAT(Controller().ReplayIDs(), ElementsAre(7));
  EXPECT_EQ(m_Log.Count("Failed to request some assets: "), 1);
  EXPECT_TRUE(m_Log.Contains("VALE3"));
}

TEST_F(ReplayControllerTest, TheAvailabilityIsWhatEveryAnswerAllows) {
  // Before an answer arrives the value is -1, which has every bit set and so does not restrict the
  // first answer. Each answer is then combined bit by bit: 1011 and 0110 leave 0010.
  EXPECT_EQ(Controller().Availability(), -1);
  Controller().ReplayDaysAvailableResult({.nResult = 0b1011});
  Controller().ReplayDaysAvailableResult({.nResult = 0b0110});
  EXPECT_EQ(Controller().Availability(), 0b0010);
  EXPECT_TRUE(Controller().RequestReceived());
}

TEST_F(ReplayControllerTest, StoppingNoReplaySendsNothing) {
  Answer({"PETR4", 'I'}, 7, true);
  // Id 7 is known to the controller but has no entry in the manager. Stopping still reports
  // success, and the current time equals the start date afterwards.
  EXPECT_TRUE(Controller().Stop());
  EXPECT_EQ(Controller().CurrentTime(), Controller().StartDate());
}

TEST_F(ReplayControllerTest, ASeekKeepsTheLatestDateReached) {
  Answer({"PETR4", 'I'}, 7, true);
  const auto late = EncodeDateTime(2026, 12, 21, 15, 0, 0, 0);
  Controller().SetLastSeekTarget(late);
  Controller().ReplayActionResult({.nReplayID = 7, .bResult = true, .Action = TReplayAction::repGoTo});
  // TDateTime counts in days, so this target is the same time on the day before. The second seek
  // succeeds as well, yet the maximum stays at the later date.
  Controller().SetLastSeekTarget(late - 1);
  Controller().ReplayActionResult({.nReplayID = 7, .bResult = true, .Action = TReplayAction::repGoTo});
  EXPECT_EQ(Controller().MaxSeekedDate(), late);
  EXPECT_EQ(Controller().Status(), resOk);
  EXPECT_FALSE(Controller().ClockRunning());
}

// Play runs the clock, the step actions pause it, a stop only stops the clock; a failed action and one past the
// seek change nothing.
TEST_F(ReplayControllerTest, EachActionThatSucceededSetsItsStatusAndTheClock) {
  using enum TReplayAction;
  // Without this answer the controller would not hold replay 7 and the results below would be
  // ignored.
  Answer({"PETR4", 'I'}, 7, true);
  const struct {
    TReplayAction Action;
    bool bResult;
    TReplayStatus Status;
    bool bClock;
  } steps[] = {
      {repPlay, true, resPlaying, true},      {repPause, true, resPaused, false},
      {repPlay, true, resPlaying, true},      {repPause, false, resPlaying, true},
      {repUnknown, true, resPlaying, true},   {repNextOfferSell, true, resPaused, false},
      {repNextTrade, true, resPaused, false}, {repPlay, true, resPlaying, true},
      {repStop, true, resPlaying, false},
  };
  // The steps share one controller, so their order matters: the failed pause and the unknown
  // action each follow a state of playing with the clock running, which is what they must leave in
  // place. The action's text is added to the failure message to tell the steps apart.
  for (const auto& [action, result, status, clock] : steps) {
    Controller().ReplayActionResult({.nReplayID = 7, .bResult = result, .Action = action});
    EXPECT_EQ(Controller().Status(), status) << ReplayActionToStr(action);
    EXPECT_EQ(Controller().ClockRunning(), clock) << ReplayActionToStr(action);
  }

  // A change of speed runs the clock at the new speed; the status follows the library's replay clock, which no
  // replay has started here.
  Controller().ReplayActionResult({.nReplayID = 7, .bResult = true, .Action = repForward, .nSpeed = 4});
  // The new speed gives 800 / 4 = 200 ms between ticks.
  EXPECT_EQ(std::tuple(Controller().Speed(), Controller().GetClockInterval(), Controller().Status()),
            std::tuple(4, 200, resPaused));
  EXPECT_TRUE(Controller().ClockRunning());
}

TEST_F(ReplayControllerTest, ResultsOfOtherReplaysAreIgnored) {
  Answer({"PETR4", 'I'}, 7, true);
  // Replay 9 is not held, so neither its speed of 3 nor the progress of 40 below may replace the
  // starting values, 1 and 0.
  Controller().ReplayStatusResult({.nReplayID = 9, .Status = resPlaying, .nSpeed = 3}, false);
  EXPECT_EQ(Controller().Speed(), 1);
  Controller().ReplayIntraProgress(9, 40);
  EXPECT_EQ(Controller().Progress(), 0);
}

// The list files and the recent agents.

class ReplayListsTest : public ReplayControllerTest {
 protected:
  // Writes a text as one length byte, counted in bytes and not in characters, followed by its
  // UTF-16 units with the low byte first. "PETR4_66_0" has 10 units and gets a length of 20. One
  // length byte is enough up to 63 units; from 64 on the high bit would be set, which the reader
  // takes as a sign that another length byte follows.
  static void AddText(std::vector<std::uint8_t>& bytes, std::u16string_view text) {
    bytes.push_back(static_cast<std::uint8_t>(text.size() * 2));
    for (const auto unit : text) {
      bytes.push_back(unit & 0xFF);
      bytes.push_back(unit >> 8);
    }
  }

  // The count is passed apart from the assets, so that a file can promise more than it holds.
  // Leaving out isDefault leaves out the last byte, as in files of version 0. In an asset text the
  // middle number is the code of the exchange letter: 66 is 'B'.
  static void WriteList(std::string_view file, std::uint8_t version, std::u16string_view name, std::int32_t count,
                        std::vector<std::u16string_view> assets, std::optional<bool> isDefault = std::nullopt) {
    std::vector<std::uint8_t> bytes{version};
    AddText(bytes, name);
    // The count takes four bytes, low byte first: 3 is written as 3, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    for (const auto asset : assets) AddText(bytes, asset);
    if (isDefault) bytes.push_back(*isDefault);
    ReplaceFile(JoinPath(JoinPath(GetUserDirPath(), "database/multipleassetsreplay"), file), TByteSpan(bytes));
  }
};

TEST_F(ReplayListsTest, ListFilesAreReadByTheirVersion) {
  // Of the three texts, the empty one and the repeated one are dropped, which leaves a single
  // PETR4.
  WriteList("a.mtassreplay", 0, u"Old", 3, {u"PETR4_66_0", u"", u"PETR4_66_0"});
  WriteList("b.mtassreplay", 1, u"New", 1, {u"VALE3_66_0"}, true);
  // Three assets are promised and one is there, so reading runs past the end: the error is logged
  // and the list is left out. The list below, which has no assets, is left out too.
  WriteList("c.mtassreplay", 1, u"Cut", 3, {u"VALE3_66_0"});
  WriteList("d.mtassreplay", 1, u"None", 0, {}, false);
  // The files have to be written before this call, since it is what reads the folder.
  const auto& lists = m_Replays.MultipleAssets();
  ASSERT_EQ(lists.size(), 2U);
  EXPECT_FALSE(lists.at("Old").bDefault);
  EXPECT_THAT(lists.at("Old").lstList, ElementsAre(TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_TRUE(lists.at("New").bDefault);
  EXPECT_TRUE(m_Log.Contains("LoadMultipleAssetsFromFile : strFileName=c.mtassreplay ERROR="));

  // The names are given without their extension here. A true result does not mean that a list was
  // read whole, since the cut file gives it too; a file whose list is already held gives false, as
  // does one that does not exist.
  EXPECT_TRUE(m_Replays.LoadMultipleAssetsFromFile("d"));
  EXPECT_TRUE(m_Replays.LoadMultipleAssetsFromFile("c"));
  EXPECT_FALSE(m_Replays.LoadMultipleAssetsFromFile("a"));
  EXPECT_FALSE(m_Replays.LoadMultipleAssetsFromFile("missing"));
}

TEST_F(ReplayListsTest, ALaterFileOfTheSameNameReplacesTheList) {
  WriteList("a.mtassreplay", 1, u"Same", 1, {u"PETR4_66_0"}, false);
  WriteList("b.mtassreplay", 1, u"Same", 1, {u"VALE3_66_0"}, false);
  // Lists are kept by the name inside the file, not by the file's name, so the two files compete
  // for one place and VALE3 from b wins.
  EXPECT_THAT(m_Replays.MultipleAssets().at("Same").lstList, ElementsAre(TAssetIdentifier{"VALE3", 'B'}));
}

TEST_F(ReplayListsTest, TheFiveLatestAgentsAreKeptNewestFirst) {
  m_Replays.SetSelectedAgent(7);
  m_Replays.SetSelectedAgent(9);
  // Choosing 7 again moves it to the front instead of adding it twice: the list goes from 9, 7 to
  // 7, 9.
  m_Replays.SetSelectedAgent(7);
  EXPECT_THAT(m_Replays.RecentAgents(), ElementsAre(7, 9));
  // Six new agents push out 7 and 9 and then 1, the oldest of the six.
  for (const int agent : {1, 2, 3, 4, 5, 6}) m_Replays.SetSelectedAgent(agent);
  EXPECT_THAT(m_Replays.RecentAgents(), ElementsAre(6, 5, 4, 3, 2));

  const auto stored = TRegistryKey(ProgramRegistryKey()).SubKey("Default\\Replay\\Surveillance");
  std::vector<std::int32_t> agents;
  // The list is stored one value per place, with the newest at 0. A value that is missing would
  // show up as -1.
  for (int i = 0; i < 5; ++i) agents.push_back(stored.ReadInteger("RecentAgent_" + std::to_string(i)).value_or(-1));
  EXPECT_THAT(agents, ElementsAre(6, 5, 4, 3, 2));
}

// A length of 128 bytes or more takes a second byte of seven bits; a length that runs past five bytes is damage.
TEST_F(ReplayListsTest, LongTextsTakeSeveralLengthBytes) {
  const std::u16string name(70, u'L');
  // The name takes 70 * 2 = 140 bytes. The first length byte carries the low seven bits, 12, with
  // the high bit set to say that more follow; the second carries 1, and 12 + 1 * 128 = 140.
  std::vector<std::uint8_t> bytes{1, (140 & 0x7F) | 0x80, 140 >> 7};
  for (const auto unit : name) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(unit), 0});
  bytes.insert(bytes.end(), {1, 0, 0, 0});
  AddText(bytes, u"VALE3_66_0");
  bytes.push_back(0);
  const auto folder = JoinPath(GetUserDirPath(), "database/multipleassetsreplay");
  ReplaceFile(JoinPath(folder, "long.mtassreplay"), TByteSpan(bytes));
  // Five length bytes in a row announce another one. A reader that went on to the sixth would get
  // a length of 2 and accept "N" as the name, so this file tells whether the limit is kept.
  const std::vector<std::uint8_t> endless{1, 0x82, 0x80, 0x80, 0x80, 0x80, 0x00, 'N', 0};
  ReplaceFile(JoinPath(folder, "endless.mtassreplay"), TByteSpan(endless));

  const auto& lists = m_Replays.MultipleAssets();
  ASSERT_EQ(lists.size(), 1U);
  EXPECT_THAT(lists.at(std::string(70, 'L')).lstList, ElementsAre(TAssetIdentifier{"VALE3", 'B'}));
  EXPECT_TRUE(m_Log.Contains("LoadMultipleAssetsFromFile : strFileName=endless.mtassreplay ERROR="));
  // The head was never read whole.
  EXPECT_FALSE(m_Replays.LoadMultipleAssetsFromFile("endless.mtassreplay"));

  // The folder is read once.
  WriteList("later.mtassreplay", 1, u"Later", 1, {u"PETR4_66_0"}, false);
  EXPECT_EQ(m_Replays.MultipleAssets().size(), 1U);
}

// The recent agents are read back from the first value on, up to the first one missing.
TEST_F(ReplayListsTest, TheRecentAgentsAreReadUpToTheFirstGap) {
  auto stored = TRegistryKey(ProgramRegistryKey()).SubKey("Default\\Replay\\Surveillance");
  stored.Create();
  stored.WriteInteger("RecentAgent_0", 4);
  stored.WriteInteger("RecentAgent_1", 8);
  // RecentAgent_2 is left out on purpose, so the 2 stored here lies behind the gap and is not
  // read.
  stored.WriteInteger("RecentAgent_3", 2);
  // The fixture's manager was built before these values were stored, so a second one is needed to
  // read them.
  const TReplayManager later{m_Routing};
  EXPECT_THAT(later.RecentAgents(), ElementsAre(4, 8));

  // -1 can be selected but is no agent to remember: it does not enter the recent list, and the
  // stored values are not overwritten.
  m_Replays.SetSelectedAgent(-1);
  EXPECT_EQ(m_Replays.SelectedAgent(), -1);
  EXPECT_THAT(m_Replays.RecentAgents(), IsEmpty());
  EXPECT_EQ(stored.ReadInteger("RecentAgent_0"), 4);
}

}  // namespace
}  // namespace velmar::test
