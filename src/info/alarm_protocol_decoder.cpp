/*
 * Turns alarm requests into frames for the Info server, and the server's alarm frames into records
 * posted to the alarm manager's window. Requests wait in m_lstPendingMessages and only its first
 * goes on the wire; an answer, through RequestDone, or the time-out moves the queue on. A
 * timed-out request goes to m_lstTimeoutedMessages, where a late answer finds it. ProcessMessage
 * reads the head of a frame and picks the reader for its kind; alarm lists gather over frames
 * until an item says it is the last. Nothing here locks queue or lists, so calls and timer
 * callbacks must not overlap.
 */
#include "info/alarm_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/build_profile.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/translator.h"
#include "hub/info/info_frames.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "net/custom_client_processor.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Counted from the moment the first request is sent, and restarted for each request that goes out.
constexpr std::uint32_t c_nRequestTimeout = 1000;
constexpr std::uint32_t c_nDisconnectedTimeout = 60'000;
// Limits the whole frame, since BuildFrame checks it after EndInfoFrame.
constexpr std::size_t c_nMaxRequestFrame = 3072;
// Replaces an id of zero or less in a frame, so that RequestDone matches no request unless one
// bears this very number.
constexpr std::int32_t c_nNotFoundRequestID = -404;
constexpr std::uint8_t c_nFormatGetUserAlarms = 12;
constexpr std::uint8_t c_nFormatOther = 9;
// An asset alarm of this type gets default sound, colour and notification in
// ProcessGetAssetAlarms.
constexpr std::uint8_t c_nNoPlatformType = 255;
// Four doubles and two 32-bit integers make 40 bytes with no padding, so the struct's own layout
// is the wire layout; a new or reordered field would change the protocol.
constexpr std::size_t c_nLineSize = sizeof(TAlarmLineRec);

// Takes the place of a message that could not be read in a single-alarm frame; items of the user's
// alarm list get an empty text instead.
const std::string& DefaultAlarmMessage() { return Translate("AlarmIncluirFormU", "EditMensagem.Text"); }

// Callers that test the window load it once into a local, so that the window they test is the one
// they post to even if the global changes in between.
TWindowHandle AlarmManager() { return g_AlarmManager.load(); }

// A text of a UInt16 byte count and UTF-8, or none when it passes the end; the reader then stands at the end, so
// that nothing after it is read from the wrong place.
std::optional<std::string> Text16(TByteReader& in, std::string& error) {
  // Taken before the count is read, so the error gives the offset of the count and not of the
  // characters.
  const std::size_t start = in.Position();
  const std::uint16_t count = in.Word();
  if (in.Overran() || !in.Has(count)) {
    error = fmt::format("A text of {} bytes at {} passes the end of the frame", count, start);
    in.Seek(in.Size());
    return std::nullopt;
  }
  return in.Chars(count, TTextEncoding::Utf8);
}

std::vector<TAlarmLineRec> ReadLines(TByteReader& in) {
  const std::uint8_t count = in.Byte();
  // Checked before the vector is made and filled: 3 lines need 120 more bytes, and a count of 255
  // needs 10,200. The throw ends the handling of the whole frame in ProcessMessage.
  if (!in.Has(std::size_t{count} * c_nLineSize)) {
    throw EReadError(fmt::format("{} alarm lines pass the end of the frame", count));
  }
  std::vector<TAlarmLineRec> lines(count);
  for (auto& line : lines) line = in.Read<TAlarmLineRec>();
  return lines;
}

void WriteText(TByteWriter& out, std::string_view text) { out.Text(text, Utf8Str16); }

void WriteLines(TByteWriter& out, const std::vector<TAlarmLineRec>& lines) {
  // The count travels as one byte, so 256 lines would be written as 0. In practice the frame limit
  // is reached sooner: 77 lines take 3,080 bytes, which BuildFrame refuses.
  if (lines.size() > UINT8_MAX) throw EWriteError(fmt::format("{} alarm lines pass a count byte", lines.size()));
  out.Byte(static_cast<std::uint8_t>(lines.size()));
  for (const auto& line : lines) out.Write(line);
}

// The annotation type travels sign-extended.
std::int32_t WirePlatformType(TAnnotationType type) { return static_cast<std::int8_t>(Ord(type)); }

// Create and Update share this body, and its field order is the protocol. Only Create has the
// status and the local id inside it; for an Update, WriteBody puts the server id and the status in
// front. The line count comes from lstLines, so nAditionalLines has no effect on what is sent.
void WriteAssetBody(TByteWriter& out, const TAssetAlarmDataRec& alarm, bool create) {
  out.Byte(alarm.AssetID.nBolsa);
  WriteText(out, AnsiUpperCase(alarm.AssetID.strTicker));
  out.Double(alarm.dTarget);
  out.Double(alarm.dVariation);
  // Only logged: the unknown type is still written and the request still goes out. The same text
  // is logged for a Create.
  if (alarm.satServerAlarmType == TServerAlarmType::satUnknown) {
    AppendLogVelmar("TAlarmProtocolDecoder.BuildUpdateAlarmRequest: ServerType = atUnknown");
  }
  out.Write(alarm.satServerAlarmType);
  out.DateTime(alarm.dtValidity);
  WriteText(out, alarm.strMsg);
  WriteText(out, alarm.strSound);
  out.Int32(alarm.clColor);
  out.Boolean(alarm.bNotify);
  // Sign extension turns type 255 into -1, which fills all four bytes; the readers mask with 0xFF
  // to get 255 back.
  out.Int32(WirePlatformType(alarm.atVelmarAlarmType));
  out.DateTime(alarm.dtStartDate);
  out.Double(alarm.dStartTarget);
  WriteLines(out, alarm.lstLines);
  out.Write(alarm.aeAlarmExtended);
  out.Write(alarm.Level);
  out.Int32(alarm.nOffset);
  out.Int32(alarm.nFactor);
  if (create) {
    out.Write(alarm.AlarmStatus);
    out.Int64(alarm.nLocalAlarmID);
  }
  out.Boolean(alarm.bLogScale);
  out.Int32(alarm.nPt1Offset);
  out.Int32(alarm.nPt2Offset);
}

void WriteTimeBody(TByteWriter& out, const TTimeAlarmDataRec& alarm, bool create) {
  out.DateTime(alarm.dtTime);
  out.Boolean(alarm.bRepeat);
  WriteText(out, alarm.strMsg);
  WriteText(out, alarm.strSound);
  out.Int32(alarm.clColor);
  out.Boolean(alarm.bNotify);
  out.Int32(WirePlatformType(alarm.atVelmarAlarmType));
  if (create) {
    out.Write(alarm.AlarmStatus);
    out.Int64(alarm.nLocalAlarmID);
  }
}

// A data record that does not fit the request's type cannot be sent.
template <class T>
const T& DataAs(const TAlarmRequest& request) {
  // A mismatch throws while the frame is being built, and SendFirstPending then drops the request
  // and tries the next.
  const T* data = std::get_if<T>(&request.pData);
  if (!data)
    throw EInvalidOperation("The request's data does not fit its type " + AlarmRequestTypeToStr(request.alrtType));
  return *data;
}

void WriteBody(TByteWriter& out, const TAlarmRequest& request) {
  switch (request.alrtType) {
    using enum TAlarmRequestType;
    case alrtCreate: return WriteAssetBody(out, DataAs<TAssetAlarmDataRec>(request), true);
    case alrtRemove: return out.Int64(DataAs<TAlarmRemoveRequestRec>(request).nServerAlarmID);
    case alrtUpdate: {
      const auto& alarm = DataAs<TAssetAlarmDataRec>(request);
      out.Int64(alarm.nServerAlarmID);
      out.Write(alarm.AlarmStatus);
      return WriteAssetBody(out, alarm, false);
    }
    case alrtCreateTimeAlarm: return WriteTimeBody(out, DataAs<TTimeAlarmDataRec>(request), true);
    case alrtUpdateTimeAlarm: {
      const auto& alarm = DataAs<TTimeAlarmDataRec>(request);
      out.Int64(alarm.nServerAlarmID);
      out.Write(alarm.AlarmStatus);
      return WriteTimeBody(out, alarm, false);
    }
    case alrtGetUserAlarms:
      out.DateTime(DataAs<TAlarmGetRequestRec>(request).dtLastUpdate);
      out.Write(g_ExtendedHours.load());
      out.Write(g_ExtendedDailyHours.load());
      out.Write(g_ElectronicHours.load());
      return;
    // DataAs is not called here, so the data of these types is not checked against the type.
    default: return;  // Get and DeleteAllAlarms carry nothing
  }
}

// Checks the pointer, the type and the variant together, so a caller that gets true may use
// std::get for the get record without a throw. A null request gives false.
bool IsGetUserAlarms(const TAlarmRequest* request) {
  return request && request->alrtType == TAlarmRequestType::alrtGetUserAlarms &&
         std::holds_alternative<TAlarmGetRequestRec>(request->pData);
}

// Whether a pending date lends itself to a newer request: it is earlier, or cannot be compared.
bool LendsDate(TDateTime pending, TDateTime wanted) {
  // Every comparison with NaN is false, so the NaN tests must come first for such a date to be
  // replaced. Equal dates do not lend, which changes nothing.
  return std::isnan(pending) || std::isnan(wanted) || CompareDateTimeMS(pending, wanted) < 0;
}

// The fields that every user alarm item has before its own.
template <class Alarm>
void ReadCommonPart(TByteReader& in, Alarm& alarm, const std::function<std::string()>& text) {
  // The order of these reads is the wire order. The texts come through the callback so that a bad
  // one is logged by the caller and becomes empty, while the item goes on.
  alarm.AlarmStatus = in.Read<TServerAlarmStatus>();
  alarm.strMsg = text();
  alarm.strSound = text();
  alarm.clColor = in.Int32();
  alarm.bNotify = in.Boolean();
  alarm.atVelmarAlarmType = TAnnotationType{static_cast<std::uint8_t>(in.Int32() & 0xFF)};
  alarm.nLanguage = in.Word();
  alarm.nLocalAlarmID = in.Int64();
}

}  // namespace

// Both timers start disabled: the first is started by a successful send, the second by the loss of
// the connection. Their callbacks hold this, so the object must stay at its address while they can
// fire.
TAlarmProtocolDecoder::TAlarmProtocolDecoder(TCustomClientProcessor& processor)
    : m_InfoClientProcessor(processor),
      m_tmrTimeoutTimer(TVelmarTimer::Disabled("TAlarmProtocolDecoder.m_tmrTimeoutTimer", c_nRequestTimeout,
                                               [this] { OnTimerRequestTimeout(); })),
      m_tmrTimeoutDisconnected(TVelmarTimer::Disabled("TAlarmProtocolDecoder.m_tmrTimeoutDisconnected",
                                                      c_nDisconnectedTimeout, [this] { OnTimeoutDisconnected(); })) {}

TAlarmProtocolDecoder::~TAlarmProtocolDecoder() = default;

// Stops both callbacks. The queued requests and half-gathered lists stay as they are.
void TAlarmProtocolDecoder::ExecuteDestroy() {
  m_tmrTimeoutTimer.SetEnabled(false);
  m_tmrTimeoutDisconnected.SetEnabled(false);
}

// Looks in the queue first and then among the timed-out requests, so a late answer still gets at
// its request's data. The list keeps ownership: the pointer is dead once RequestDone removes that
// request.
TAlarmRequest* TAlarmProtocolDecoder::FindRequest(std::int32_t nRequestID) const {
  for (const auto* list : {&m_lstPendingMessages, &m_lstTimeoutedMessages}) {
    const auto found = std::ranges::find(*list, nRequestID, &TAlarmRequest::nRequestID);
    if (found != list->end()) return found->get();
  }
  return nullptr;
}

// Serves two callers: a new request comes with data and no existing pointer, while one that
// already stands in the queue comes as existing, with no data.
void TAlarmProtocolDecoder::SendAlarmRequest(TAlarmRequestType type, std::optional<TAlarmRequestData> data,
                                             TAlarmRequest* existing) {
  const auto& log = m_InfoClientProcessor.Log();
  // Comes before any queueing, so without a usable connection a new request is logged and dropped,
  // while an existing one keeps its place in the queue.
  if (!m_InfoClientProcessor.CanSendMessage()) {
    if (existing) {
      log("TAlarmProtocolDecoder.SendAlarmRequest: [NotLogged] | {}", existing->ToString());
    } else {
      log("TAlarmProtocolDecoder.SendAlarmRequest: [NotLogged] | Type={} RequestID={}", AlarmRequestTypeToStr(type),
          data ? RequestIDOf(*data) : 0);
    }
    return;
  }
  if (!existing) {
    if (!data) return;
    existing = QueueNewRequest(type, std::move(*data));
    if (!existing) return;
  }
  // One request is on the wire at a time. With A sent and B just added, B is not the first, so it
  // waits until A is answered or times out.
  if (m_lstPendingMessages.empty() || m_lstPendingMessages.front().get() != existing) {
    log("TAlarmProtocolDecoder.SendAlarmRequest: [Queued] | {}", existing->ToString());
    return;
  }
  SendFirstPending();
}

// Returns the queued request, or null when a request for the user's alarms is already first in the
// queue and the new one is ignored. The queue owns the result.
TAlarmRequest* TAlarmProtocolDecoder::QueueNewRequest(TAlarmRequestType type, TAlarmRequestData data) {
  const bool get = type == TAlarmRequestType::alrtGetUserAlarms;
  if (get && !m_lstPendingMessages.empty() && IsGetUserAlarms(m_lstPendingMessages.front().get())) {
    const auto* wanted = std::get_if<TAlarmGetRequestRec>(&data);
    AppendLogError("TAlarmProtocolDecoder.SendAlarmRequest: [RepeatGet] | Ignored=(LastUpdate={})",
                   DateTimeToStr(wanted ? wanted->dtLastUpdate : 0));
    return nullptr;
  }
  // Read before data is moved into the request.
  const std::int32_t nRequestID = RequestIDOf(data);
  auto request = std::make_unique<TAlarmRequest>(
      TAlarmRequest{.nRequestID = nRequestID, .alrtType = type, .pData = std::move(data), .bSent = false});
  if (auto* wanted = std::get_if<TAlarmGetRequestRec>(&request->pData); get && wanted) {
    // A new request for the user's alarms replaces the whole queue, and asks from the earliest date that it held.
    for (auto it = m_lstPendingMessages.rbegin(); it != m_lstPendingMessages.rend(); ++it) {
      // Older gets may stand behind another request. With pending dates 45000 and 44990 and a new
      // one of 45010, the new request ends with 44990; a pending 0, which asks for every alarm,
      // wins over any later date.
      if (!IsGetUserAlarms(it->get())) continue;
      const TDateTime pending = std::get<TAlarmGetRequestRec>((*it)->pData).dtLastUpdate;
      if (LendsDate(pending, wanted->dtLastUpdate)) wanted->dtLastUpdate = pending;
    }
    // Drops requests of other types too, and one that is in flight. An answer to a dropped request
    // is then logged by RequestDone as not found.
    m_lstPendingMessages.clear();
  }
  return m_lstPendingMessages.emplace_back(std::move(request)).get();
}

// Only builds: the queue and bSent are left alone. Throws EWriteError when the frame or its line
// count is too large, and whatever WriteBody throws for data of the wrong type.
std::vector<std::uint8_t> TAlarmProtocolDecoder::BuildFrame(const TAlarmRequest& request) const {
  TByteWriter out;
  BeginInfoFrame(out, TInfoRequest::Alarm);
  out.Byte(request.alrtType == TAlarmRequestType::alrtGetUserAlarms ? c_nFormatGetUserAlarms : c_nFormatOther);
  out.Int32(request.nRequestID);
  WriteText(out, GetVersionText());
  out.Byte(c_nProductCode);
  out.Write(request.alrtType);
  WriteBody(out, request);
  EndInfoFrame(out);
  if (out.Position() > c_nMaxRequestFrame) {
    throw EWriteError(fmt::format("An alarm request of {} bytes passes {}", out.Position(), c_nMaxRequestFrame));
  }
  return out.Take();
}

// Sends the first request of the queue; one that cannot be built is dropped and the next one tried.
void TAlarmProtocolDecoder::SendFirstPending() {
  const auto& log = m_InfoClientProcessor.Log();
  while (!m_lstPendingMessages.empty()) {
    TAlarmRequest& request = *m_lstPendingMessages.front();
    try {
      // bSent takes the outcome of the send. After a false the request stays first and unsent,
      // which is how RequestDone can pick it again.
      request.bSent = m_InfoClientProcessor.SendMessageToServer(BuildFrame(request));
    } catch (const EWriteError&) {
      // Logged before the erase, which destroys the request that this reference names. A line
      // count above 255 ends here too.
      AppendLogError("TAlarmProtocolDecoder.SendAlarmRequest: TooLarge | {}", request.ToString());
      m_lstPendingMessages.erase(m_lstPendingMessages.begin());
      continue;
    } catch (...) {
      // Catches the rest, such as data that does not fit the type. Without the drop, one bad
      // request at the front would block all those behind it.
      TExceptionObject::SilentException(this, fmt::format("TAlarmProtocolDecoder.SendAlarmRequest: {} | {}",
                                                          CurrentExceptionMessage(), request.ToString()));
      m_lstPendingMessages.erase(m_lstPendingMessages.begin());
      continue;
    }
    log("TAlarmProtocolDecoder.SendAlarmRequest: {}", request.ToString());
    // Only a request that went out gets a time-out. The restart also gives a new first request the
    // full time, whatever was left from the one before.
    if (request.bSent) m_tmrTimeoutTimer.Restart();
    return;
  }
}

// Moves the first request to the timed-out list and sends the one behind it. The request that
// timed out is not sent again.
void TAlarmProtocolDecoder::OnTimerRequestTimeout() {
  m_tmrTimeoutTimer.SetEnabled(false);
  const auto& log = m_InfoClientProcessor.Log();
  if (m_lstPendingMessages.empty()) {
    AppendLogError("TAlarmProtocolDecoder.OnTimerRequestTimeout: Timeout received but No Requests");
    return;
  }
  // Ownership leaves the queue before the erase. The object itself does not move, so it can still
  // be logged and then kept for a late answer.
  auto first = std::move(m_lstPendingMessages.front());
  m_lstPendingMessages.erase(m_lstPendingMessages.begin());
  log("TAlarmProtocolDecoder.OnTimerRequestTimeout: Request Timed Out | {}", first->ToString());
  SendStatistic(TVelmarStatisticType::stPriceAlarmTimeout, AlarmRequestTypeToStr(first->alrtType));
  m_lstTimeoutedMessages.push_back(std::move(first));
  if (m_lstPendingMessages.empty()) {
    log("TAlarmProtocolDecoder.OnTimerRequestTimeout: No More Requests");
    return;
  }
  TAlarmRequest* next = m_lstPendingMessages.front().get();
  SendAlarmRequest(next->alrtType, std::nullopt, next);
}

// Only an answer to the request on the wire stops its time-out: a late answer, an unknown id or a request sent again
// leaves the one in flight with its own.
void TAlarmProtocolDecoder::RequestDone(std::int32_t nRequestID) {
  const auto& log = m_InfoClientProcessor.Log();
  const auto remove = [&](std::vector<std::unique_ptr<TAlarmRequest>>& list, std::string_view mark) {
    // With equal ids in one list, only the one nearest the front is removed.
    const auto found = std::ranges::find(list, nRequestID, &TAlarmRequest::nRequestID);
    if (found == list.end()) return false;
    // Must come before the erase, while the iterator still tells whether the answered request was
    // the first.
    if (&list == &m_lstPendingMessages && found == list.begin()) m_tmrTimeoutTimer.SetEnabled(false);
    log("TAlarmProtocolDecoder.RequestDone: [{}] | {}", mark, (*found)->ToString());
    list.erase(found);
    return true;
  };
  // Nothing to do but fall through to the search for the next request; the lambda has already
  // removed this one.
  if (remove(m_lstPendingMessages, "Found")) {
  } else if (remove(m_lstTimeoutedMessages, "Timeouted")) {
    // The queue moved on when this request timed out, so there is nothing more to send for it.
    return;
  } else {
    log("TAlarmProtocolDecoder.RequestDone: [NotFound] | RequestID={}", nRequestID);
  }
  // With A answered, B is now first and unsent, and goes out. After an unknown id with A still in
  // flight, B is found too, but SendAlarmRequest only logs it as queued because A is first.
  const auto next = std::ranges::find(m_lstPendingMessages, false, &TAlarmRequest::bSent);
  if (next != m_lstPendingMessages.end()) {
    SendAlarmRequest((*next)->alrtType, std::nullopt, next->get());
  } else if (!m_lstPendingMessages.empty()) {
    log("TAlarmProtocolDecoder.RequestDone: Next Request not Found");
  }
}

void TAlarmProtocolDecoder::ProcessMessage(TByteSpan frame) {
  auto in = ReadInfoBody(frame);
  in.Skip(1);  // the format byte is not read
  std::int32_t nRequestID = in.Int32();
  const auto kind = in.Read<TAlarmMessageKind>();
  // The lookup uses the id as it came, before it is replaced below. The pointer is passed on to
  // the readers, which must not use it after RequestDone.
  TAlarmRequest* request = kind == TAlarmMessageKind::amkAlarmTriggered ? nullptr : FindRequest(nRequestID);
  AppendLogVelmar("TAlarmProtocolDecoder.ProcessMessage: [{}] RequestID={} Request={}", AlarmMessageKindToStr(kind),
                  nRequestID, request ? "Valid" : "nil");
  if (nRequestID <= 0) nRequestID = c_nNotFoundRequestID;
  Guarded(
      [&] {
        switch (kind) {
          using enum TAlarmMessageKind;
          case amkGetAlarmsResult: return ProcessGetAssetAlarms(in, nRequestID);
          case amkOpResult: return ProcessOpResult(in, nRequestID, request);
          case amkAlarmTriggered: return ProcessTriggerAssetAlarm(in);
          case amkGetTimeAlarmsResult: return ProcessGetTimeAlarms(in, nRequestID);
          case amkTimeAlarmTriggered: return ProcessTimeAlarmTriggered(in);
          case amkUserAlarms: return ProcessUserAlarms(in, nRequestID, request);
          case amkAlarmChecksum: return ProcessAlarmChecksum(in, nRequestID, request);
          default: return;
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this,
                                          fmt::format("TAlarmProtocolDecoder.ProcessMessage: [{}] RequestID={} | {}",
                                                      AlarmMessageKindToStr(kind), nRequestID, error));
        // A frame that cannot be read still counts as the answer to its request; otherwise the
        // queue would wait for the time-out.
        RequestDone(nRequestID);
      });
}

// Each frame holds one alarm, which is added to m_lstAssetAlarms; the frame marked last hands the
// list over. An empty ticker is reported, yet the alarm is kept.
void TAlarmProtocolDecoder::ProcessGetAssetAlarms(TByteReader& in, std::int32_t nRequestID) {
  TAssetAlarmDataRec alarm;
  std::string error;
  alarm.nServerAlarmID = in.Int64();
  alarm.AssetID.nBolsa = in.Byte();
  alarm.AssetID.strTicker = Text16(in, error).value_or("");
  if (alarm.AssetID.strTicker.empty()) {
    TExceptionObject::SilentException(this, "TAlarmProtocolDecoder.ProcessGetAssetAlarms: ERROR ZeroLength Ticker");
  }
  alarm.dTarget = in.Double();
  alarm.dVariation = in.Double();
  alarm.satServerAlarmType = in.Read<TServerAlarmType>();
  if (alarm.satServerAlarmType == TServerAlarmType::satUnknown) {
    AppendLogError("TAlarmProtocolDecoder.ProcessGetAssetAlarms: ERROR satServerAlarmType = atUnkown");
  }
  alarm.AlarmStatus = in.Read<TServerAlarmStatus>();
  alarm.dtValidity = in.DateTime();
  if (auto text = Text16(in, error)) {
    alarm.strMsg = std::move(*text);
  } else {
    TExceptionObject::SilentException(this, "TAlarmProtocolDecoder.ProcessGetAssetAlarms: ERROR " + error);
    alarm.strMsg = DefaultAlarmMessage();
  }
  // The mark lies between the two texts and must be read here, but it is acted on only after this
  // alarm has joined the list.
  const bool bLastElement = in.Boolean();
  if (auto text = Text16(in, error)) {
    alarm.strSound = std::move(*text);
  } else {
    TExceptionObject::SilentException(this, "TAlarmProtocolDecoder.ProcessGetAlarmsResult: ERROR " + error);
  }
  alarm.clColor = in.Int32();
  alarm.bNotify = in.Boolean();
  // Only the low byte counts: -1 on the wire becomes 255, the case handled below.
  const std::uint8_t platformType = in.Int32() & 0xFF;
  alarm.atVelmarAlarmType = TAnnotationType{platformType};
  alarm.dtStartDate = in.DateTime();
  alarm.dStartTarget = in.Double();
  alarm.lstLines = ReadLines(in);
  alarm.nAditionalLines = static_cast<std::int32_t>(alarm.lstLines.size());
  alarm.aeAlarmExtended = in.Read<TAlarmExtended>();
  alarm.Level = in.Read<TSerieLevel>();
  alarm.nOffset = in.Int32();
  alarm.nFactor = in.Int32();
  const std::uint8_t listFlag = in.Byte();
  alarm.nLocalAlarmID = in.Int64();
  alarm.bLogScale = in.Boolean();
  alarm.nPt1Offset = in.Int32();
  alarm.nPt2Offset = in.Int32();
  // Undoes the sound, colour and notification read above. The fields had to be read all the same
  // to reach those behind them.
  if (platformType == c_nNoPlatformType) {
    alarm.strSound.clear();
    alarm.clColor = 0;
    alarm.bNotify = true;
    alarm.atVelmarAlarmType = TAnnotationType{0};
  }
  alarm.nRequestID = nRequestID;
  AppendLogVelmar("TAlarmProtocolDecoder.ProcessGetAssetAlarms | {}", alarm.ToString());
  if (!m_lstAssetAlarms) m_lstAssetAlarms.emplace();
  m_lstAssetAlarms->push_back(std::move(alarm));
  if (bLastElement) HandleLastElem(nRequestID, listFlag);
}

// The counterpart of ProcessGetAssetAlarms for time alarms, with its own list and the same closing
// step. The local id follows the list flag, so both are read before the list can be closed.
void TAlarmProtocolDecoder::ProcessGetTimeAlarms(TByteReader& in, std::int32_t nRequestID) {
  TTimeAlarmDataRec alarm;
  std::string error;
  alarm.nServerAlarmID = in.Int64();
  alarm.dtTime = in.DateTime();
  alarm.bRepeat = in.Boolean();
  alarm.satServerAlarmType = in.Read<TServerAlarmType>();
  if (alarm.satServerAlarmType == TServerAlarmType::satUnknown) {
    AppendLogError("TAlarmProtocolDecoder.ProcessTimeGetAlarmsResult: ERROR satServerAlarmType = atUnkown");
  }
  alarm.AlarmStatus = in.Read<TServerAlarmStatus>();
  if (auto text = Text16(in, error)) {
    alarm.strMsg = std::move(*text);
  } else {
    TExceptionObject::SilentException(this, "TAlarmProtocolDecoder.ProcessGetTimeAlarms: ERROR " + error);
    alarm.strMsg = DefaultAlarmMessage();
  }
  const bool bLastElement = in.Boolean();
  if (auto text = Text16(in, error)) {
    alarm.strSound = std::move(*text);
  } else {
    TExceptionObject::SilentException(this, "TAlarmProtocolDecoder.ProcessGetTimeAlarms: ERROR " + error);
  }
  alarm.clColor = in.Int32();
  alarm.bNotify = in.Boolean();
  alarm.atVelmarAlarmType = TAnnotationType{static_cast<std::uint8_t>(in.Int32() & 0xFF)};
  const std::uint8_t listFlag = in.Byte();
  alarm.nLocalAlarmID = in.Int64();
  alarm.nRequestID = nRequestID;
  AppendLogVelmar("TAlarmProtocolDecoder.ProcessGetTimeAlarms | {}", alarm.ToString());
  if (!m_lstTimeAlarms) m_lstTimeAlarms.emplace();
  m_lstTimeAlarms->push_back(std::move(alarm));
  if (bLastElement) HandleLastElem(nRequestID, listFlag);
}

// An alarm list is the run of single alarms up to the first that says it is the last.
void TAlarmProtocolDecoder::HandleLastElem(std::int32_t nRequestID, std::uint8_t flag) {
  // Both lists are taken and both messages posted whichever kind ended the run. A run of price
  // alarms alone thus also sends an empty list of time alarms.
  auto assets = m_lstAssetAlarms.value_or(std::vector<TAssetAlarmDataRec>{});
  auto times = m_lstTimeAlarms.value_or(std::vector<TTimeAlarmDataRec>{});
  // Emptied before the post and before RequestDone, so that the next run starts from nothing even
  // when there is no manager.
  m_lstAssetAlarms.reset();
  m_lstTimeAlarms.reset();
  if (const TWindowHandle manager = AlarmManager(); manager != NoWindow) {
    SafePostMessage(manager, WM_ALARM_GET, std::move(assets), std::uint8_t{flag});
    SafePostMessage(manager, WM_ALARM_GET_TIME, std::move(times), std::uint8_t{flag});
  } else {
    AppendLogError("TAlarmProtocolDecoder.HandleLastElem: g_AlarmManager = nil");
  }
  // Runs with or without a manager window, because the queue has to go on in both cases.
  RequestDone(nRequestID);
}

// Posts the outcome and closes the request. This is also what ends a successful request for the
// user's alarms, since ProcessUserAlarms and the storing branch of ProcessAlarmChecksum do not
// call RequestDone.
void TAlarmProtocolDecoder::ProcessOpResult(TByteReader& in, std::int32_t nRequestID, TAlarmRequest* request) {
  TAlarmOpResultRec result{.nRequestID = nRequestID};
  result.nServerAlarmID = in.Int64();
  result.crResult = in.Read<TAlarmResultCode>();
  result.nAlarmLimit = in.Int32();
  result.nAlarmRemain = in.Int32();
  result.strErrorMsg = in.Text(Utf8Str16);
  AppendLogVelmar("TAlarmProtocolDecoder.ProcessOpResult: {}", result.ToString());
  // Copied because result may be moved into the message below, while the code is still needed at
  // the end.
  const TAlarmResultCode code = result.crResult;
  if (const TWindowHandle manager = AlarmManager(); manager != NoWindow) {
    if (code == TAlarmResultCode::crEmptyAlarmList) {
      SafePostMessage(manager, WM_NO_SERVER_ALARMS);
    } else {
      SafePostMessage(manager, WM_ALARM_OPERATION, std::move(result));
    }
    if (IsGetUserAlarms(request)) {
      // The checksum that ProcessAlarmChecksum stored is posted only now, behind the result. It
      // must be read before RequestDone, which destroys the request.
      if (const auto& get = std::get<TAlarmGetRequestRec>(request->pData); get.bHasChecksum) {
        m_InfoClientProcessor.Log()("TAlarmProtocolDecoder.ProcessOpResult: Checksum={} RequestID={}", get.nChecksum,
                                    nRequestID);
        SafePostMessage(manager, WM_ALARM_CHECKSUM, std::uint32_t{get.nChecksum});
      }
    }
  } else {
    AppendLogError("TAlarmProtocolDecoder.ProcessOpResult: g_AlarmManager = nil");
  }
  // The server could not run it now: it stays first until its time-out.
  if (code != TAlarmResultCode::crErrorExecutionUnavailable) RequestDone(nRequestID);
}

// The server sends this unasked, so no request is looked up and the queue is not touched. An empty
// ticker is reported but the alarm is still posted.
void TAlarmProtocolDecoder::ProcessTriggerAssetAlarm(TByteReader& in) {
  TAlarmTriggeredRec alarm;
  alarm.nServerAlarmID = in.Int64();
  alarm.AlarmType = in.Read<TServerAlarmType>();
  alarm.AssetID.strTicker = in.Text(Utf8Str16);
  if (alarm.AssetID.strTicker.empty()) {
    TExceptionObject::SilentException(this, "TAlarmProtocolDecoder.ProcessTriggerAssetAlarm : ZeroLength Ticker");
  }
  alarm.dTargetPrice = in.Double();
  alarm.dVariation = in.Double();
  alarm.dTriggerPrice = in.Double();
  alarm.dtTriggerDate = in.DateTime();
  AppendLogVelmar("TAlarmProtocolDecoder.ProcessTriggerAssetAlarm | {}", alarm.ToString());
  if (const TWindowHandle manager = AlarmManager(); manager != NoWindow) {
    SafePostMessage(manager, WM_ALARM_TRIGGERED, std::move(alarm));
  } else {
    AppendLogVelmar("TAlarmProtocolDecoder.ProcessTriggerAssetAlarm: g_AlarmManager = nil");
  }
}

// Posts the fired alarm and leaves the queue alone, even if the frame bears a request's id.
void TAlarmProtocolDecoder::ProcessTimeAlarmTriggered(TByteReader& in) {
  TTimeAlarmTriggeredRec alarm;
  alarm.nServerAlarmID = in.Int64();
  alarm.satServerAlarmType = in.Read<TServerAlarmType>();
  alarm.dtTime = in.DateTime();
  alarm.bRepeat = in.Boolean();
  AppendLogVelmar("TAlarmProtocolDecoder.ProcessTimeAlarmTriggered | {}", alarm.ToString());
  if (const TWindowHandle manager = AlarmManager(); manager != NoWindow) {
    SafePostMessage(manager, WM_ALARM_TRIGGERED_TIME, std::move(alarm));
  } else {
    AppendLogVelmar("TAlarmProtocolDecoder.ProcessTimeAlarmTriggered: g_AlarmManager = nil");
  }
}

// Each item counts its own bytes after its size, so the next one is found whatever this one held.
void TAlarmProtocolDecoder::ProcessUserAlarms(TByteReader& in, std::int32_t nRequestID, TAlarmRequest* request) {
  // An optional, so that a list begun by an earlier frame goes on and a new one starts only after
  // the last was handed over.
  if (!m_lstUserAlarms) m_lstUserAlarms.emplace();
  const std::uint8_t count = in.Byte();
  bool bLastElement = false;
  for (std::uint8_t i = 0; i < count && !in.AtEnd(); ++i) {
    const std::uint16_t size = in.Word();
    // The item gets a reader over its own bytes alone, cut to what the frame still holds: a size
    // of 50 with 30 bytes left gives 30. A bad text then moves only this reader to its end.
    TByteReader item(in.Rest().first(std::min<std::size_t>(size, in.Remaining())), TShortRead::SkipToEnd);
    in.Skip(size);
    const auto text = [&] {
      std::string error;
      const std::size_t start = item.Position();
      auto value = Text16(item, error);
      if (!value)
        TExceptionObject::SilentException(this, fmt::format("BufferReadString2UTF8: nStart: {} | {}", start, error));
      return value.value_or("");
    };
    const std::int64_t nServerAlarmID = item.Int64();
    const auto type = item.Read<TServerAlarmType>();
    // The values 0 to 5 are the price alarms, with satLine as 5, and satTime is 6. An item of
    // another type matches neither branch: it is skipped and leaves bLastElement as it was.
    if (Ord(type) < Ord(TServerAlarmType::satTime)) {
      TAssetAlarmDataRec alarm{.nServerAlarmID = nServerAlarmID, .satServerAlarmType = type};
      ReadCommonPart(item, alarm, text);
      alarm.AssetID.strTicker = text();
      alarm.AssetID.nBolsa = item.Byte();
      alarm.dtValidity = item.DateTime();
      alarm.dTarget = item.Double();
      alarm.strEmail = text();
      // The list holds the variation as a fraction and the record as a hundred times that: 0.015
      // becomes 1.5. The single-alarm reader takes its value unscaled.
      alarm.dVariation = item.Double() * 100;
      if (type == TServerAlarmType::satLine) {
        alarm.dtStartDate = item.DateTime();
        alarm.dStartTarget = item.Double();
        alarm.aeAlarmExtended = item.Read<TAlarmExtended>();
        // A count that passes the end of the item throws, which gives up the rest of the frame and
        // closes the request through ProcessMessage.
        alarm.lstLines = ReadLines(item);
        alarm.nAditionalLines = static_cast<std::int32_t>(alarm.lstLines.size());
        alarm.Level = item.Read<TSerieLevel>();
        alarm.nOffset = item.Int32();
        alarm.nFactor = item.Int32();
        alarm.bLogScale = item.Boolean();
        alarm.nPt1Offset = item.Int32();
        alarm.nPt2Offset = item.Int32();
      } else {
        // Only line alarms keep the validity from this list. It is still read above, because the
        // fields behind it depend on the position.
        alarm.dtValidity = 0;
      }
      // Each known item overwrites the mark, so the last one decoded in the frame decides: true
      // followed by false leaves the list open.
      bLastElement = item.Boolean();
      alarm.dtTriggerDate = item.DateTime();
      alarm.dTriggerPrice = item.Double();
      alarm.nRequestID = nRequestID;
      AppendLogVelmar("TAlarmProtocolDecoder.ProcessUserAssetAlarm: {}", alarm.ToString());
      m_lstUserAlarms->push_back(std::move(alarm));
    } else if (type == TServerAlarmType::satTime) {
      TTimeAlarmDataRec alarm{.nServerAlarmID = nServerAlarmID, .satServerAlarmType = type};
      ReadCommonPart(item, alarm, text);
      alarm.dtTime = item.DateTime();
      alarm.bRepeat = item.Boolean();
      bLastElement = item.Boolean();
      alarm.nRequestID = nRequestID;
      AppendLogVelmar("TAlarmProtocolDecoder.ProcessUserTimeAlarm: {}", alarm.ToString());
      m_lstUserAlarms->push_back(std::move(alarm));
    }
  }
  // Without the mark, the items stay in m_lstUserAlarms and the next frame adds to them.
  if (!bLastElement) return;
  // True only if the request is still known and asked from date 0. QueueNewRequest may have moved
  // that date back, so it is the date sent that counts here, not the one first asked for.
  const bool bFullHistory = IsGetUserAlarms(request) && std::get<TAlarmGetRequestRec>(request->pData).dtLastUpdate == 0;
  auto alarms = std::move(*m_lstUserAlarms);
  // Moving the vector out leaves the optional engaged; the reset is what makes the next list start
  // afresh.
  m_lstUserAlarms.reset();
  m_InfoClientProcessor.Log()("TAlarmProtocolDecoder.ProcessUserAlarms: AlarmCount={} FullHistory={} RequestID={}",
                              alarms.size(), BoolToStr(bFullHistory), nRequestID);
  if (const TWindowHandle manager = AlarmManager(); manager != NoWindow) {
    SafePostMessage(manager, WM_USER_ALARMS, std::move(alarms), bool{bFullHistory});
  }
}

// For a known request of the user's alarms, the checksum is kept in its record until
// ProcessOpResult posts it. With no such request it is posted at once.
void TAlarmProtocolDecoder::ProcessAlarmChecksum(TByteReader& in, std::int32_t nRequestID, TAlarmRequest* request) {
  const std::uint32_t checksum = in.UInt32();
  if (IsGetUserAlarms(request)) {
    auto& get = std::get<TAlarmGetRequestRec>(request->pData);
    get.nChecksum = checksum;
    get.bHasChecksum = true;
    m_InfoClientProcessor.Log()("TAlarmProtocolDecoder.ProcessAlarmChecksum: Checksum={} RequestID={}", checksum,
                                nRequestID);
    return;
  }
  SafePostMessage(AlarmManager(), WM_ALARM_CHECKSUM, std::uint32_t{checksum});
}

void TAlarmProtocolDecoder::SetConnectedState(TServiceConnectionState state) {
  using enum TServiceConnectionState;
  if (state == scsServiceConnected) {
    m_tmrTimeoutDisconnected.SetEnabled(false);
    // What was sent on the old connection gets no credit on the new one, and RequestDone picks
    // only requests whose bSent is false. Nothing is sent from here; the resync message leaves
    // that to its receiver.
    for (auto& request : m_lstPendingMessages) request->bSent = false;
    if (const TWindowHandle manager = AlarmManager(); manager != NoWindow) {
      AppendLogVelmar("TAlarmProtocolDecoder.SetConnectedState: ResyncAlarms");
      SafePostMessage(manager, WM_SEND_RESYNC_ALARMS);
    } else if (MainWindowHandle != NoWindow) {
      AppendLogVelmar("TAlarmProtocolDecoder.SetConnectedState: ResyncAlarms | Delayed");
      SafePostMessage(MainWindowHandle, WM_SEND_RESYNC_ALARMS);
    }
  } else if (state == scsServiceDisconnected && m_scsConnectedState != scsServiceDisconnected) {
    m_tmrTimeoutDisconnected.Restart();
  }
  // Stored last, because the test above needs the state before this one.
  m_scsConnectedState = state;
}

void TAlarmProtocolDecoder::OnTimeoutDisconnected() {
  m_tmrTimeoutDisconnected.SetEnabled(false);
  const TWindowHandle manager = AlarmManager();
  // The timer is stopped only by a full connection, so the state may have changed to another one
  // meanwhile; then nothing is reported.
  if (m_scsConnectedState != TServiceConnectionState::scsServiceDisconnected || manager == NoWindow) return;
  SafePostMessage(manager, WM_ALARM_OPERATION,
                  TAlarmOpResultRec{.nRequestID = -1,
                                    .nServerAlarmID = -1,
                                    .crResult = TAlarmResultCode::crErrorServiceUnavailable,
                                    .nAlarmLimit = -1,
                                    .nAlarmRemain = -1});
}

}  // namespace velmar
