// The server alarms: requests as Info frames of type 26, one on the wire at a time, and the answers of type 26 for
// the alarm manager's window.
#include "core/build_profile.h"
#include "core/globals.h"
#include "core/translator.h"
#include "info/alarm_data_types.h"
#include "info/alarm_protocol_decoder.h"
#include "info_fixture.h"
#include "model/market/display_types.h"
#include "support/alarm_frames.h"
#include "support/info_frames.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using namespace info;

// Both are day counts with the time of day as the fraction: .25 is 06:00 and .5 is 12:00. Quarters
// and halves are exact in binary, so the tests may compare these dates with EXPECT_EQ after a trip
// through a frame.
constexpr TDateTime c_dtDay1 = 45'000.25;
constexpr TDateTime c_dtDay2 = 45'003.5;

// A request whose common head has been read and checked. The reader in body stands just past the
// type byte, so a test goes on with the fields of that type and closes with AtEnd to show that
// nothing follows them.
struct TAlarmRequestFrame {
  std::uint8_t nFormat;
  std::int32_t nRequestID;
  std::uint8_t nType;
  sandbox::TFieldReader body;
};

TAlarmRequestFrame ExpectRequest(sandbox::TScriptedPeer& peer) {
  auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::Alarm)));
  // The reads follow the wire order: format, request id, version text, a fixed 253, type. Each one
  // moves the reader on, so none can be swapped or left out.
  const std::uint8_t format = in.U8();
  const std::int32_t id = in.I32();
  EXPECT_EQ(in.Text16(), GetVersionText());
  EXPECT_EQ(in.U8(), 253);
  const std::uint8_t type = in.U8();
  // Moving the reader keeps its position. It is moved last, after the type has been taken from it.
  return {format, id, type, std::move(in)};
}

// The default alarm id of 500 belongs to none of the requests sent here. An answer finds its
// request by nRequestID alone, and a log line such as ServerID=71 therefore comes from the stored
// request and not from the answer.
TBytes OpResult(std::int32_t nRequestID, std::uint8_t result, std::int64_t nServerAlarmID = 500) {
  return AlarmOpResult{.nRequestID = nRequestID,
                       .nServerAlarmID = nServerAlarmID,
                       .nResult = result,
                       .nAlarmLimit = 100,
                       .nAlarmRemain = 99}
      .Bytes();
}

// Also serves requests that need little more than an id: with alrtDeleteAllAlarms the alarm id is
// not sent at all.
TAlarmRemoveRequestRec Remove(std::int32_t nRequestID, std::int64_t nServerAlarmID) {
  return {.nRequestID = nRequestID, .nServerAlarmID = nServerAlarmID};
}

TAlarmGetRequestRec Get(std::int32_t nRequestID, TDateTime dtLastUpdate) {
  return {.nRequestID = nRequestID, .dtLastUpdate = dtLastUpdate};
}

class InfoAlarms : public TInfoFixture {
 protected:
  void Request(TAlarmRequestType type, TAlarmRequestData data) { m_Client->AlarmRequest(type, std::move(data)); }

  // Expects the Remove request of that id and server alarm, and lets the client arm its time-out.
  void ExpectRemove(sandbox::TScriptedPeer& peer, std::int32_t nRequestID, std::int64_t nServerAlarmID) {
    auto request = ExpectRequest(peer);
    // The format byte differs by type: 9 for a Remove, 12 for the request for the user alarms.
    EXPECT_EQ(request.nFormat, 9);
    EXPECT_EQ(request.nRequestID, nRequestID);
    EXPECT_EQ(request.nType, 3);
    EXPECT_EQ(request.body.I64(), nServerAlarmID);
    EXPECT_TRUE(request.body.AtEnd());
    // The clock moves only when a test advances it. Were it advanced before the client had armed
    // the time-out, the second would count from the later moment and the next request would not
    // come.
    Settle(m_Client->ThreadID());
  }

  // Await drops the messages that lie before the one it looks for. Tests must await in the order
  // of posting, and an Await that succeeds also shows that its message came after the ones awaited
  // earlier.
  TStandIn m_AlarmManager{g_AlarmManager};
};

// Follows three requests through one slot: 1 goes at once, 2 when 1 times out after a second, 3
// when 2 does. The answer to 3 then frees the slot before its second is over.
TEST_F(InfoAlarms, OneRequestIsOnTheWireAndTheNextGoesWhenItTimesOutOrIsAnswered) {
  auto peer = LogIn();
  Request(TAlarmRequestType::alrtRemove, Remove(1, 71));
  Request(TAlarmRequestType::alrtRemove, Remove(2, 72));
  Request(TAlarmRequestType::alrtRemove, Remove(3, 73));
  ExpectRemove(peer, 1, 71);
  // Silence is proved without waiting: the client is made to send a language change, and that must
  // be the next frame to arrive. A second alarm request sent too early would stand before it.
  ExpectSilence(peer);

  m_Clock.Advance(1s);
  ExpectRemove(peer, 2, 72);
  // The late answer completes the first; the second keeps its time-out.
  peer.Send(OpResult(1, 0));
  // An answer that comes after the time-out is still passed on to the alarm manager.
  EXPECT_EQ(m_AlarmManager.Await(WM_ALARM_OPERATION).Get<TAlarmOpResultRec>().nRequestID, 1);
  ASSERT_TRUE(m_Log.WaitFor("RequestDone: [Timeouted] | [Remove] | ServerID=71"));
  ExpectSilence(peer);
  m_Clock.Advance(1s);
  ExpectRemove(peer, 3, 73);
  // Checked without waiting, which relies on the line being logged before request 3 is sent.
  EXPECT_TRUE(m_Log.Contains("Request Timed Out | [Remove] | ServerID=72"));

  // An answer to the one on the wire sends nothing more, and ends its time-out.
  peer.Send(OpResult(3, 0));
  ASSERT_TRUE(m_Log.WaitFor("RequestDone: [Found] | [Remove] | ServerID=73"));
  // The second would run out here if the answer had left the time-out armed. The silence check
  // makes a round trip through the client first, so the line would be in the log by the time its
  // absence is tested.
  m_Clock.Advance(1s);
  ExpectSilence(peer);
  EXPECT_FALSE(m_Log.Contains("Request Timed Out | [Remove] | ServerID=73"));
}

// Answers that complete no request in flight leave it its time-out.
TEST_F(InfoAlarms, AnAnswerToNoRequestInFlightLeavesItsTimeOutRunning) {
  // An id the server answers with, and the log line it must lead to.
  struct TCase {
    std::int32_t nAnswerID;
    std::string_view line;
  };
  // Ids of 0 and below are turned into -404 before the lookup, while a positive id that matches no
  // request is kept, as 999 is.
  const TCase cases[] = {{0, "RequestDone: [NotFound] | RequestID=-404"},
                         {-7, "RequestDone: [NotFound] | RequestID=-404"},
                         {999, "RequestDone: [NotFound] | RequestID=999"}};
  auto peer = LogIn();
  std::int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nAnswerID);
    // The first two cases share one log line. For -7 the count is already 1, so the test waits for
    // the second occurrence and cannot be satisfied by the one that case 0 left.
    const int count = m_Log.Count(c.line);
    // The counter serves as request id and alarm id alike, 10 to 12, so that each case has a
    // time-out line of its own.
    Request(TAlarmRequestType::alrtRemove, Remove(id, id));
    ExpectRemove(peer, id, id);
    peer.Send(OpResult(c.nAnswerID, 0));
    EXPECT_EQ(m_AlarmManager.Await(WM_ALARM_OPERATION).Get<TAlarmOpResultRec>().nRequestID,
              c.nAnswerID <= 0 ? -404 : c.nAnswerID);
    ASSERT_TRUE(m_Log.WaitFor(c.line, count + 1));
    // The time-out still fires, which shows that the stray answer did not complete the Remove in
    // flight.
    m_Clock.Advance(1s);
    ASSERT_TRUE(m_Log.WaitFor(fmt::format("Request Timed Out | [Remove] | ServerID={}", id)));
    ++id;
  }
}

// Result 36 reaches the alarm manager like other results but does not complete the request. It
// keeps the slot, and the DeleteAllAlarms behind it goes only when the second is over.
TEST_F(InfoAlarms, AnOperationTheServerCannotRunNowStaysFirstUntilItsTimeOut) {
  auto peer = LogIn();
  Request(TAlarmRequestType::alrtRemove, Remove(1, 71));
  Request(TAlarmRequestType::alrtDeleteAllAlarms, Remove(2, 0));
  ExpectRemove(peer, 1, 71);
  peer.Send(OpResult(1, 36));
  EXPECT_EQ(m_AlarmManager.Await(WM_ALARM_OPERATION).Get<TAlarmOpResultRec>().crResult,
            TAlarmResultCode::crErrorExecutionUnavailable);
  ExpectSilence(peer);
  m_Clock.Advance(1s);
  auto next = ExpectRequest(peer);
  EXPECT_EQ(next.nRequestID, 2);
  // The record held an alarm id of 0, yet the body is empty: this type ends with the head.
  EXPECT_EQ(next.nType, 8);
  EXPECT_TRUE(next.body.AtEnd());
}

// At the start a Remove is on the wire and a Create waits behind it. The request for the whole
// list throws both away and takes the slot without waiting for an answer or a time-out.
TEST_F(InfoAlarms, AskingForTheUserAlarmsReplacesTheQueue) {
  auto peer = LogIn();
  Request(TAlarmRequestType::alrtRemove, Remove(1, 71));
  ExpectRemove(peer, 1, 71);
  Request(TAlarmRequestType::alrtCreate, TAssetAlarmDataRec{.nRequestID = 3});
  // The Create has to be in the queue before the next request goes in, or the test would not show
  // that a waiting request is dropped.
  ASSERT_TRUE(m_Log.WaitFor("[Queued] | [Create]"));
  // Set before the request is made, since the client reads these globals while it builds the
  // frame. They are reset only after the frame has been read.
  g_ExtendedHours = TExtendedHoursType::ehGrouped;
  g_ElectronicHours = TElectronicHoursType::ehElectronicNotShow;
  Request(TAlarmRequestType::alrtGetUserAlarms, Get(4, c_dtDay1));

  // It goes at once, with the chart settings.
  auto get = ExpectRequest(peer);
  EXPECT_EQ(get.nFormat, 12);
  EXPECT_EQ(get.nRequestID, 4);
  EXPECT_EQ(get.nType, 7);
  EXPECT_EQ(get.body.Double(), c_dtDay1);
  EXPECT_EQ(get.body.U8(), 2);
  EXPECT_EQ(get.body.U8(), 0);
  EXPECT_EQ(get.body.U8(), 1);
  EXPECT_TRUE(get.body.AtEnd());
  ResetRuntimeGlobals();

  // A second one while the first is on the wire is ignored, and nothing is left of the others: neither the Create
  // nor the Remove, whose late answer finds nothing.
  Request(TAlarmRequestType::alrtGetUserAlarms, Get(5, 0));
  ASSERT_TRUE(m_Log.WaitFor("SendAlarmRequest: [RepeatGet] | Ignored=(LastUpdate="));
  peer.Send(OpResult(1, 0));
  ASSERT_TRUE(m_Log.WaitFor("RequestDone: [NotFound] | RequestID=1"));
  // Request 4 is still found after the repeat and the stray answer, so neither of them disturbed
  // it. With the slot free again, the silence that follows shows an empty queue.
  peer.Send(OpResult(4, 0));
  ASSERT_TRUE(m_Log.WaitFor("RequestDone: [Found] | [Get] | LastUpdate="));
  ExpectSilence(peer);
}

// The list comes in two frames but is posted once, after the element that says it is the last. The
// checksum arrives first and is held until the request's result.
TEST_F(InfoAlarms, TheUserAlarmListGoesToTheAlarmManagerWithTheChecksumAfterTheResult) {
  auto peer = LogIn();
  Request(TAlarmRequestType::alrtGetUserAlarms, Get(6, 0));
  EXPECT_EQ(ExpectRequest(peer).nRequestID, 6);

  // The part that asset alarms and time alarms have in common. Only the message differs, so that
  // each alarm can be told apart on arrival.
  const auto common = [](std::string message) {
    return UserAlarmCommon{.nStatus = 1,
                           .strMsg = std::move(message),
                           .strSound = "ding.wav",
                           .nColor = 0x00FF00,
                           .bNotify = true,
                           .nPlatformType = 3,
                           .nLanguage = 2,
                           .nLocalAlarmID = 900};
  };
  // Has no drawing, so the offset and factor it does not carry must arrive as 1.
  const UserAssetAlarm breakout{.nServerAlarmID = 41,
                                .type = TAlarmType::Breakout,
                                .common = common("up"),
                                .strTicker = "PETR4",
                                .nExchange = 'B',
                                .dtValidity = c_dtDay2,  // which only a line alarm keeps
                                .dTarget = 31.5,
                                .strEmail = "a@b.c",
                                .dVariation = 0.0125,
                                .dtTriggerDate = c_dtDay1,
                                .dTriggerPrice = 31.6};
  // Carries a drawing with a value for each field, mostly different ones, so that two fields read
  // in the wrong order would show up. The six numbers of the line are dValue1 to dValue4 followed
  // by two integers.
  const UserAssetAlarm line{.nServerAlarmID = 42,
                            .type = TAlarmType::Line,
                            .common = common("line"),
                            .strTicker = "VALE3",
                            .nExchange = 'B',
                            .dtValidity = c_dtDay2,
                            .dTarget = 60,
                            .dVariation = 0.5,
                            .drawing = UserAlarmDrawing{.dtStartDate = c_dtDay1,
                                                        .dStartTarget = 58,
                                                        .nExtended = 2,  // extended right
                                                        .lstLines = {{1, 2, 3, 4, 5, 6}},
                                                        .nLevel = 1,  // minutes
                                                        .nOffset = 7,
                                                        .nFactor = 8,
                                                        .bLogScale = true,
                                                        .nPt1Offset = -2,
                                                        .nPt2Offset = -3}};
  const TFields future = TFields().I64(43).U8(9).Zeros(11);  // a kind not known yet: skipped by its size
  const UserTimeAlarm time{
      .nServerAlarmID = 44, .common = common("wake"), .dtTime = c_dtDay1 + 0.5, .bRepeat = true, .bLastElement = true};
  // Sent ahead of the list on purpose: it belongs to request 6, which is still open, and so must
  // not be posted yet.
  peer.Send(AlarmChecksum(6, 0xCAFE));
  peer.Send(UserAlarms(6, {breakout.Fields(), line.Fields()}));
  peer.Send(UserAlarms(6, {future, time.Fields()}));

  auto [alarms, full] = m_AlarmManager.Await(WM_USER_ALARMS).Take<std::vector<TUserAlarmRec>, bool>();
  EXPECT_TRUE(full);
  // Four alarms were sent and the unknown one is left out. The time alarm behind it is read
  // correctly only if the skip ends exactly where that one does.
  ASSERT_EQ(alarms.size(), 3U);
  const auto& up = std::get<TAssetAlarmDataRec>(alarms[0]);
  EXPECT_EQ(up.nServerAlarmID, 41);
  EXPECT_EQ(up.AssetID.strTicker, "PETR4");
  EXPECT_EQ(up.strMsg, "up");
  EXPECT_EQ(up.strSound, "ding.wav");
  EXPECT_EQ(up.strEmail, "a@b.c");
  EXPECT_EQ(up.AlarmStatus, TServerAlarmStatus::sasEnabled);
  EXPECT_EQ(up.nLanguage, 2);
  EXPECT_EQ(up.nLocalAlarmID, 900);
  // The wire holds a fraction and the record a percentage: 0.0125 * 100 = 1.25. The product may be
  // off in its last bits, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(up.dVariation, 1.25);
  // The frame did carry c_dtDay2; it is dropped because this is not a line alarm.
  EXPECT_EQ(up.dtValidity, 0);
  EXPECT_EQ(up.nOffset, 1);
  EXPECT_EQ(up.nFactor, 1);
  EXPECT_EQ(up.dTriggerPrice, 31.6);
  const auto& drawn = std::get<TAssetAlarmDataRec>(alarms[1]);
  EXPECT_EQ(drawn.dtValidity, c_dtDay2);
  EXPECT_EQ(drawn.aeAlarmExtended, TAlarmExtended::aeExtendedRight);
  ASSERT_EQ(drawn.lstLines.size(), 1U);
  EXPECT_EQ(drawn.lstLines[0].dValue4, 4);
  EXPECT_EQ(drawn.lstLines[0].nValue2, 6);
  EXPECT_EQ(drawn.Level, TSerieLevel::lvMinute);
  EXPECT_EQ(drawn.nOffset, 7);
  EXPECT_EQ(drawn.nFactor, 8);
  EXPECT_TRUE(drawn.bLogScale);
  EXPECT_EQ(drawn.nPt2Offset, -3);
  const auto& wake = std::get<TTimeAlarmDataRec>(alarms[2]);
  EXPECT_EQ(wake.nServerAlarmID, 44);
  EXPECT_EQ(wake.dtTime, c_dtDay1 + 0.5);
  EXPECT_TRUE(wake.bRepeat);

  // The list does not end the request; the result that follows it does, and brings the checksum along.
  ExpectSilence(peer);
  peer.Send(OpResult(6, 0));
  EXPECT_EQ(m_AlarmManager.Await(WM_ALARM_OPERATION).Get<TAlarmOpResultRec>().nRequestID, 6);
  // The checksum has to be posted after the result. Had it come before, the Await above would have
  // dropped it and this one would throw.
  EXPECT_EQ(m_AlarmManager.Await(WM_ALARM_CHECKSUM).Get<std::uint32_t>(), 0xCAFEU);
}

// Here each alarm comes in a frame of its own. The client gathers them under request 8 and posts
// them once the last element is in, asset alarms and time alarms in separate messages.
TEST_F(InfoAlarms, SingleAlarmsMakeAListUpToTheLastElementAndCompleteTheirRequest) {
  auto peer = LogIn();
  Request(TAlarmRequestType::alrtGet, Remove(8, 0));
  // Waits behind request 8 and serves as the probe at the end: it can go only when the list has
  // completed that request.
  Request(TAlarmRequestType::alrtRemove, Remove(9, 79));
  EXPECT_EQ(ExpectRequest(peer).nType, 1);
  // Both assets are alike but for the platform type, so what differs in the results comes from
  // that field alone.
  const auto asset = [](std::int32_t platformType, bool last) {
    return AlarmAsset{.nServerAlarmID = 61,
                      .nExchange = 'B',
                      .strTicker = "WINJ25",
                      .dTarget = 120'000,
                      .nStatus = 1,
                      .dtValidity = c_dtDay2,
                      .element = {.strMsg = "cross",
                                  .bLastElement = last,
                                  .strSound = "bell.wav",
                                  .nColor = 0xFF,
                                  .nPlatformType = platformType},
                      .nOffset = 1,
                      .nFactor = 1,
                      .nListFlag = 3,
                      .nLocalAlarmID = 601};
  };
  peer.Send(asset(0x1FF, false).Bytes(8));  // only the low byte of the platform type counts
  peer.Send(asset(1, false).Bytes(8));
  peer.Send(AlarmTime{.nServerAlarmID = 62,
                      .dtTime = c_dtDay1,
                      .nStatus = 1,
                      .element = {.strMsg = "lunch", .bNotify = true},
                      .nListFlag = 3,
                      .nLocalAlarmID = 602}
                .Bytes(8));

  // The flag beside the list is the nListFlag that the elements carried.
  auto [assets, flag] = m_AlarmManager.Await(WM_ALARM_GET).Take<std::vector<TAssetAlarmDataRec>, std::uint8_t>();
  EXPECT_EQ(flag, 3);
  ASSERT_EQ(assets.size(), 2U);
  // 0x1FF is cut to 0xFF. For that platform type the sound and colour in the frame are set aside
  // for an empty text and 0, and the notification is on although the frame did not ask for it.
  // Type 1, below, keeps what was sent.
  EXPECT_EQ(assets[0].strSound, "");
  EXPECT_EQ(assets[0].clColor, 0);
  EXPECT_TRUE(assets[0].bNotify);
  EXPECT_EQ(assets[0].atVelmarAlarmType, TAnnotationType::atValue);
  EXPECT_EQ(assets[1].strSound, "bell.wav");
  EXPECT_EQ(assets[1].clColor, 0xFF);
  EXPECT_FALSE(assets[1].bNotify);
  EXPECT_EQ(assets[1].atVelmarAlarmType, TAnnotationType::atLine);
  EXPECT_EQ(assets[1].dtValidity, c_dtDay2);
  EXPECT_EQ(assets[1].nLocalAlarmID, 601);
  // Awaited second because it is posted second; the other way round, the asset list would be
  // dropped.
  auto times = m_AlarmManager.Await(WM_ALARM_GET_TIME).Get<std::vector<TTimeAlarmDataRec>, std::uint8_t>();
  ASSERT_EQ(std::get<0>(times).size(), 1U);
  EXPECT_EQ(std::get<0>(times)[0].strMsg, "lunch");
  EXPECT_EQ(std::get<0>(times)[0].nLocalAlarmID, 602);
  // The list completed the request, so the next one goes.
  ExpectRemove(peer, 9, 79);
}

// The request id stands ahead of the fields that fail to read: the ticker claims 500 bytes and 4
// are there. The client can therefore still tell which request the answer belongs to, and an
// unreadable answer does not hold up the queue.
TEST_F(InfoAlarms, AnAnswerThatCannotBeReadStillCompletesItsRequest) {
  auto peer = LogIn();
  Request(TAlarmRequestType::alrtRemove, Remove(1, 71));
  Request(TAlarmRequestType::alrtRemove, Remove(2, 72));
  ExpectRemove(peer, 1, 71);
  // A ticker that claims more bytes than the answer has.
  peer.Send(AlarmAnswer(1, TAlarmAnswer::AssetAlarm, TFields().I64(61).U8('B').U16(500).Raw("PETR")));
  // The clock has not moved since request 1 was sent, so it is the broken answer that let this one
  // go and not a time-out.
  ExpectRemove(peer, 2, 72);
  EXPECT_TRUE(m_Log.Contains("TAlarmProtocolDecoder.ProcessMessage: [GetAlarmsResult] RequestID=1 | "));
}

// These frames come unasked: no request is made in this test, and each is posted to the alarm
// manager under a message number of its own.
TEST_F(InfoAlarms, FiredAlarmsGoToTheAlarmManager) {
  auto peer = LogIn();
  peer.Send(AlarmTriggered{.nServerAlarmID = 61,
                           .nType = static_cast<std::uint8_t>(TAlarmType::GreaterOrEqual),
                           .strTicker = "PETR4",
                           .dTargetPrice = 30,
                           .dTriggerPrice = 30.01,
                           .dtTriggerDate = c_dtDay2}
                .Bytes());
  const auto fired = m_AlarmManager.Await(WM_ALARM_TRIGGERED).Get<TAlarmTriggeredRec>();
  EXPECT_EQ(fired.nServerAlarmID, 61);
  EXPECT_EQ(fired.AlarmType, TServerAlarmType::satGreaterOrEqual);
  EXPECT_EQ(fired.AssetID.strTicker, "PETR4");
  EXPECT_EQ(fired.dTriggerPrice, 30.01);
  EXPECT_EQ(fired.dtTriggerDate, c_dtDay2);
  peer.Send(AlarmTimeTriggered(62, c_dtDay1, true));
  const auto time = m_AlarmManager.Await(WM_ALARM_TRIGGERED_TIME).Get<TTimeAlarmTriggeredRec>();
  EXPECT_EQ(time.nServerAlarmID, 62);
  EXPECT_EQ(time.dtTime, c_dtDay1);
  EXPECT_TRUE(time.bRepeat);
  // An empty list is said apart; a checksum that belongs to no request goes at once.
  peer.Send(OpResult(0, 20));
  // The awaited message is the whole check, as Await throws when it is not posted.
  m_AlarmManager.Await(WM_NO_SERVER_ALARMS);
  peer.Send(AlarmChecksum(77, 5));
  EXPECT_EQ(m_AlarmManager.Await(WM_ALARM_CHECKSUM).Get<std::uint32_t>(), 5U);
}

TEST_F(InfoAlarms, TheServiceComingUpAsksForAResyncAndAnOutageOfAMinuteIsReported) {
  auto peer = LogIn();
  peer.Send(ServiceState(TInfoService::PriceAlarm, TInfoServiceState::Connected));
  // Connected alone triggers this, without an alarm request having been made.
  m_AlarmManager.Await(WM_SEND_RESYNC_ALARMS);
  peer.Send(ServiceState(TInfoService::PriceAlarm, TInfoServiceState::Disconnected));
  // The second line of the state is the outage's: only once it is there has the wait for a minute begun.
  ASSERT_TRUE(m_Log.WaitFor("PriceAlarm State=", 2));
  // The log line shows that the outage was noticed, not yet that the minute is being timed.
  // Advancing the clock before that would leave the wait unfinished.
  Settle(m_Client->ThreadID());
  m_Clock.Advance(60s);
  const auto result = m_AlarmManager.Await(WM_ALARM_OPERATION).Get<TAlarmOpResultRec>();
  // No request stands behind this result, so the client makes it up with -1 for the ids and the
  // limit.
  EXPECT_EQ(result.nRequestID, -1);
  EXPECT_EQ(result.nServerAlarmID, -1);
  EXPECT_EQ(result.crResult, TAlarmResultCode::crErrorServiceUnavailable);
  EXPECT_EQ(result.nAlarmLimit, -1);
}

TEST_F(InfoAlarms, RequestsThatCannotGoAreDroppedWithTheirReason) {
  // Started but not logged in, which is the state the first request must be refused in. LogIn
  // below calls Start once more, so a second call has to be harmless.
  m_Client->Start();
  Request(TAlarmRequestType::alrtRemove, Remove(9, 1));
  ASSERT_TRUE(m_Log.WaitFor("SendAlarmRequest: [NotLogged] | Type=Remove RequestID=9"));

  auto peer = LogIn();
  Request(TAlarmRequestType{255}, Remove(10, 1));
  ASSERT_TRUE(m_Log.WaitFor("TInfoClient.HandleAlarmRequest: ignoring ResyncAlarms"));
  TAssetAlarmDataRec crowded{.nRequestID = 11};
  // The count of lines goes as one byte, which ends at 255; 256 is the first size that does not
  // fit.
  crowded.lstLines.resize(256);
  Request(TAlarmRequestType::alrtCreate, crowded);
  TTimeAlarmDataRec wordy{.strMsg = std::string(3100, 'x'), .nRequestID = 12};
  Request(TAlarmRequestType::alrtCreateTimeAlarm, wordy);
  // For the crowded and the wordy alarm the silence is the check: neither may put a frame on the
  // wire, not even a shortened one.
  ExpectSilence(peer);
}

// Reads the body field by field to its end. Most values differ from their neighbours, so a swapped
// pair fails at its own line.
TEST_F(InfoAlarms, ACreateCarriesTheAlarmInItsOrder) {
  auto peer = LogIn();
  TAssetAlarmDataRec alarm{.satServerAlarmType = TServerAlarmType::satLine,
                           .AlarmStatus = TServerAlarmStatus::sasEnabled,
                           .strMsg = "m",
                           .strSound = "s",
                           .clColor = 0x123456,
                           .bNotify = true,
                           .atVelmarAlarmType = TAnnotationType::atNone,
                           .nLocalAlarmID = 77,
                           .AssetID = {"petr4", 'B'},
                           .dtValidity = c_dtDay2,
                           .dTarget = 31,
                           .dVariation = 2,
                           .dtStartDate = c_dtDay1,
                           .dStartTarget = 30,
                           .aeAlarmExtended = TAlarmExtended::aeFullyExtended,
                           .lstLines = {TAlarmLineRec{.dValue1 = 9}},
                           .Level = TSerieLevel::lvDay,
                           .nOffset = 4,
                           .nFactor = 5,
                           .bLogScale = true,
                           .nPt1Offset = 6,
                           .nPt2Offset = 7,
                           .nRequestID = 13};
  Request(TAlarmRequestType::alrtCreate, alarm);
  auto create = ExpectRequest(peer);
  EXPECT_EQ(create.nType, 2);
  auto& in = create.body;
  EXPECT_EQ(in.U8(), 'B');
  // The ticker was given in lower case and goes out in capitals.
  EXPECT_EQ(in.Text16(), "PETR4");
  EXPECT_EQ(in.Double(), 31);
  // The variation goes as it stands in the record, 2 for 2.
  EXPECT_EQ(in.Double(), 2);
  EXPECT_EQ(in.U8(), 5);
  EXPECT_EQ(in.Double(), c_dtDay2);
  EXPECT_EQ(in.Text16(), "m");
  EXPECT_EQ(in.Text16(), "s");
  EXPECT_EQ(in.I32(), 0x123456);
  EXPECT_EQ(in.U8(), 1);
  EXPECT_EQ(in.I32(), -1);  // sign-extended
  EXPECT_EQ(in.Double(), c_dtDay1);
  EXPECT_EQ(in.Double(), 30);
  EXPECT_EQ(in.U8(), 1);
  EXPECT_EQ(in.Double(), 9);
  // A line takes 40 bytes. The first double was just read; the rest is three doubles and two
  // integers of four bytes, 24 + 8 = 32.
  in.Skip(32);
  EXPECT_EQ(in.U8(), 3);
  EXPECT_EQ(in.U8(), Ord(TSerieLevel::lvDay));
  EXPECT_EQ(in.I32(), 4);
  EXPECT_EQ(in.I32(), 5);
  EXPECT_EQ(in.U8(), 1);  // the status and the local id, in a Create only
  EXPECT_EQ(in.I64(), 77);
  EXPECT_EQ(in.U8(), 1);
  EXPECT_EQ(in.I32(), 6);
  EXPECT_EQ(in.I32(), 7);
  // Nothing may follow the second point's offset: a field added to the Create has to be added here
  // too.
  EXPECT_TRUE(in.AtEnd());
}

// Values outside the named ones must still give a text, and the fallback differs by type: status 9
// and extension 4 become their number, whereas result code 40 and alarm type 7 get a fixed word.
TEST(AlarmTexts, NamesOfValuesWithoutOne) {
  EXPECT_EQ(AlarmStatusToStr(TServerAlarmStatus{255}), "Unknown");
  EXPECT_EQ(AlarmStatusToStr(TServerAlarmStatus{9}), "9");
  EXPECT_EQ(AlarmStatusToStr(TServerAlarmStatus{5}), "TriggeredToday");
  EXPECT_EQ(AlarmResultCodeToStr(TAlarmResultCode{40}), "crUnknown");
  EXPECT_EQ(AlarmResultCodeToStr(TAlarmResultCode{36}), "crErrorExecutionUnavailable");
  EXPECT_EQ(ServerAlarmTypeToStr(TServerAlarmType{7}), "Unknown");
  EXPECT_EQ(AlarmMessageKindToStr(TAlarmMessageKind{8}), "Unkown");
  EXPECT_EQ(AlarmExtendedToStr(TAlarmExtended{4}), "4");
  // What replaces a message that cannot be read.
  EXPECT_EQ(Translate("AlarmIncluirFormU", "EditMensagem.Text"), "Alarm triggered");
  // The text ends with the id and the sent flag whatever the type; the part in between comes from
  // the record in pData. bSent is not set here and reads as False.
  const TAlarmRequest get{.nRequestID = 4,
                          .alrtType = TAlarmRequestType::alrtGetUserAlarms,
                          .pData = TAlarmGetRequestRec{.nRequestID = 4, .dtLastUpdate = 45'000.5}};
  EXPECT_EQ(get.ToString(), "[Get] | LastUpdate=" + DateTimeToStr(45'000.5) + " | RequestID=4 Sent=False");
  const TAlarmRequest remove{.nRequestID = 5,
                             .alrtType = TAlarmRequestType::alrtRemove,
                             .pData = TAlarmRemoveRequestRec{.nRequestID = 5, .nServerAlarmID = 8},
                             .bSent = true};
  EXPECT_EQ(remove.ToString(), "[Remove] | ServerID=8 | RequestID=5 Sent=True");
}

}  // namespace
}  // namespace velmar::test
