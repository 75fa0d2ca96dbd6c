// The Lirael decoder's pending requests, their sending and ending, the dispatch of answers and the error message.

#include "info/lirael_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_frames.h"
#include "info/lirael_frames.h"
#include "logging/log.h"
#include "logging/quiet_log.h"
#include "logging/silent_error.h"
#include "net/custom_client_processor.h"
#include "platform/encodings.h"
#include "platform/text.h"

namespace velmar {
namespace lirael {
namespace {

using enum TLiraelRequestType;

// One row per request kind: the type used as the search key, the operation name for the logs, the
// info type for the frame header, the size of the send buffer and the writer of the body.
// FindRequestKind takes the first match, so a type belongs here once. A kind without a row is not
// sent: SendRequest returns early and the request stays pending. Keep the 18 in step with the
// rows; fewer rows would leave value-initialised entries at the end of the array.
constexpr std::array<TRequestKind, 18> c_RequestKinds = {{
    {artCryptoCalendarEvents, "SendCryptoCalendarEventsRequest", c_nInfoTypeCrypto, c_nFrameBuffer,
     WriteCryptoCalendarEvents},
    {artFinancialBasic, "SendFinancialsBasicDataRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteFinancialsBasic},
    {artFinancialFull, "SendFinancialsFullDataRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteFinancialsFull},
    {artEconomicCalendarEvents, "SendCalendarEventsRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteCalendarEvents},
    {artEconomicCalendarCountries, "SendCalendarCountriesRequest", c_nInfoTypeLirael, c_nFrameBuffer,
     WriteCalendarCountries},
    {artServerIconInfo, "SendServerIconInfoRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteServerIconInfo},
    {artServerIconFile, "SendServerIconFileRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteServerIconFile},
    {artCryptoCalendarCategories, "SendCryptoCalendarCategoriesRequest", c_nInfoTypeCrypto, c_nFrameBuffer,
     WriteCryptoCalendarCategories},
    {artCalendarCategories, "SendCalendarCategoriesRequest", c_nInfoTypeLirael, c_nFrameBuffer,
     WriteCalendarCategories},
    {artQvlARRGData, "SendQvlARRGRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteQvlARRG},
    {artQvlATVSubscriber, "SendQvlATVSubscriberRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteQvlATVSubscriber},
    {artQvlATVHistory, "SendQvlATVHistoryRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteQvlATVHistory},
    {artInsiderHistory, "SendRequestInsiderInformation", c_nInfoTypeLirael, c_nFrameBuffer, WriteInsiderHistory},
    {artInsiderSubscribe, "SendSubsUnsSubscribeInsiderInformation", c_nInfoTypeLirael, c_nFrameBuffer,
     WriteInsiderSubscribe},
    {artInsiderRanking, "SendRequestInsiderRanking", c_nInfoTypeLirael, c_nFrameBuffer, WriteInsiderRanking},
    {artInsiderAlarm, "SendInsiderAlarmRequest", c_nInfoTypeLirael, c_nInsiderFrameBuffer, WriteInsiderAlarm},
    {artInsiderSummary, "SendInsiderSummaryRequest", c_nInfoTypeLirael, c_nFrameBuffer, WriteInsiderSummary},
    {artInsiderScreening, "SendInsiderScreeningRequest", c_nInfoTypeLirael, c_nInsiderFrameBuffer,
     WriteInsiderScreening},
}};

}  // namespace

// The result points into the constant table, so the caller doesn't own it and it stays valid for
// the whole run. Null means the type has no row, and both BuildFrame and SendRequest check for
// that.
const TRequestKind* FindRequestKind(TLiraelRequestType type) {
  const auto kind = std::ranges::find(c_RequestKinds, type, &TRequestKind::artType);
  return kind == c_RequestKinds.end() ? nullptr : &*kind;
}

// Writes as much of the text as the buffer can take without splitting a character, leaving
// `reserve` bytes free for what the caller writes after it. A text that is too long is shortened
// here instead of making the writer overflow, which would cost the whole request in BuildFrame.
void WriteCutUtf8(TByteWriter& out, std::string_view text, std::size_t bufferSize, std::size_t reserve) {
  const std::size_t start = out.Position() + sizeof(std::uint16_t);
  // The comparison comes before the subtraction because the sizes are unsigned and would wrap
  // around. With bufferSize 100, 20 bytes already written and reserve 10, start is 22 (two bytes
  // go to the length prefix) and room is 68. When nothing is left, room is 0 and an empty text is
  // written.
  const std::size_t room = bufferSize > start + reserve ? bufferSize - start - reserve : 0;
  std::size_t cut = 0;
  for (std::size_t position = 0; position < text.size();) {
    std::size_t next = position;
    NextCodePoint(text, next);
    // `cut` moves only past whole code points that fit. With room 68, a three-byte character
    // starting at byte 67 would end at 70, so the text is cut at 67.
    if (next > room) break;
    cut = position = next;
  }
  out.Text(text.substr(0, cut), Utf8Str16);
}

}  // namespace lirael

namespace {

using enum TLiraelRequestType;

// Answers from offset 8 of a frame.
enum TLiraelMessage : std::uint8_t {
  lmError = 0,
  lmCalendarEvents = 3,
  lmCalendarCountries = 4,
  lmIconInfo = 5,
  lmIconFile = 6,
  lmCryptoCalendarCategories = 7,
  lmCryptoList = 8,
  lmCalendarCategories = 11,
  lmQvlARRGData = 12,
  lmQvlATVSubscriber = 13,
  lmQvlATVSubscriberError = 14,
  lmQvlATVHistoryData = 16,
  lmInsiderHistory = 17,
  lmInsiderRanking = 18,
  lmInsiderAlarm = 19,
  lmInsiderAlarmSummary = 20,
  lmInsiderScreening = 21,
  lmInsiderAlarmTrigger = 22,
};

// The id takes bytes 4 to 7 and the message type byte 8, so the fields start at 9. ProcessMessage
// relies on these two offsets agreeing.
constexpr std::size_t c_nRequestIDOffset = 4;
constexpr std::size_t c_nFieldsOffset = 9;
constexpr std::int32_t c_nUnrequested = -1;  // a message that the server sends on its own
// Posted as the error code when a QvlARRG or QvlATVHistory request fails.
constexpr TQvlErrorCode c_nQvlError = 2;

// The reference points into the request and ends with it, so copy the record before RequestDone if
// it is needed later. Asking for a record other than the one pData holds throws
// std::bad_variant_access, which is why callers choose Record by artType.
template <class Record>
const Record& DataOf(const TLiraelDataRequest& request) {
  return std::get<Record>(request.pData);
}

// Text of the request's data for the log, picked by artType, which must match the record held in
// pData. The two category kinds have no case and come out as "[Unknown]".
std::string DataText(const TLiraelDataRequest& request) {
  switch (request.artType) {
    case artFinancialBasic: return BasicFinancialsDataRecToText(DataOf<TBasicFinancialsDataRec>(request));
    case artFinancialFull: return FullFinancialsDataRecToText(DataOf<TFullFinancialsDataRec>(request));
    case artEconomicCalendarEvents:
      return "[EconomicCalendarEventsData] | " + CalendarEventsRecToText(DataOf<CalendarEventsRec>(request));
    case artEconomicCalendarCountries:
      return "[EconomicCalendarECountriesData] | " +
             CalendarCountriesListRecToText(DataOf<CalendarCountriesListRec>(request));
    // Both icon kinds carry the same record type, so they share one text.
    case artServerIconInfo:
    case artServerIconFile: return "[PAssetIconFileData] | " + DataOf<TServerIconFileData>(request).ToString();
    case artQvlARRGData: return "[QvlARRGData] | strTicker= " + DataOf<std::string>(request);
    case artQvlATVSubscriber: {
      const auto& data = DataOf<TQvlATVSubscriberReq>(request);
      return fmt::format("[QvlATVSubscriber] | strTicker={} | Subscribe= {}", data.strTicker,
                         BoolToStr(data.bSubscribe));
    }
    case artQvlATVHistory: return "[QvlATVHistory] | " + DataOf<std::string>(request);
    case artInsiderHistory:
      return "[InsiderHistory] | " + InsiderInformationRequestToText(DataOf<TInsiderInformationRequest>(request));
    case artInsiderSubscribe:
      return "[InsiderSubscribe] | " + SubsInsiderInformationToText(DataOf<TSubsInsiderInformation>(request));
    case artInsiderRanking:
      return "[InsiderRanking] | " + InsiderRankingRequestToText(DataOf<TInsiderRankingRequest>(request));
    case artInsiderAlarm: return "[InsiderAlarm] | " + InsiderServerAlarmToText(DataOf<TInsiderServerAlarm>(request));
    case artInsiderSummary:
      return "[InsiderSummary] | " + InsiderServerSummaryToText(DataOf<TInsiderServerSummary>(request));
    case artInsiderScreening:
      return "[InsiderScreening] | " + InsiderServerScreeningToText(DataOf<TInsiderServerScreening>(request));
    case artCryptoCalendarEvents:
      return "[CryptoCalendarEventsData] | " + CryptoCalendarEventsRecToText(DataOf<CryptoCalendarEventsRec>(request));
    default: return "[Unknown]";
  }
}

// One switch being on is enough to silence the log lines of ProcessError that ask here. Other log
// lines of the decoder don't look at it.
bool IsQuiet() { return QuietLogSwitches.AnySet(); }

}  // namespace

// Only the listed types give their enum name; others, such as artInsiderAlarm or
// artCalendarCategories, give "frtUnknown". A new type needs a case here to show its name in the
// error log.
std::string LiraelRequestTypeToString(TLiraelRequestType type) {
  switch (type) {
    case artError:
    case artFinancialBasic:
    case artFinancialFull:
    case artEconomicCalendarEvents:
    case artEconomicCalendarCountries:
    case artServerIconInfo:
    case artServerIconFile:
    case artQvlARRGData:
    case artQvlATVSubscriber:
    case artQvlATVHistory:
    case artInsiderHistory:
    case artInsiderSubscribe:
    case artInsiderRanking: return EnumName(type);
    default: return "frtUnknown";
  }
}

// Both queues start empty with their timers disabled. The timer callbacks capture `this` and name
// the queue member, so the decoder must stay at its address while the timers exist.
TLiraelProtocolDecoder::TLiraelProtocolDecoder(TCustomClientProcessor& parent)
    : m_Parent(parent),
      m_QvlARRG{"QvlARRG",
                {},
                3,
                TVelmarTimer::Disabled("TLiraelProtocolDecoder.m_tmrQvlARRGTimer", 2000,
                                       [this] { TimeoutQueue(m_QvlARRG); })},
      m_QvlATVHistory{"QvlATVHistory",
                      {},
                      3,
                      TVelmarTimer::Disabled("TLiraelProtocolDecoder.m_tmrQvlATVHistoryTimer", 2000,
                                             [this] { TimeoutQueue(m_QvlATVHistory); })} {}

TLiraelProtocolDecoder::~TLiraelProtocolDecoder() = default;

void TLiraelProtocolDecoder::Log(std::string_view text) const { m_Parent.Log().Write(text); }

// Two conditions must hold: the parent can send, and the Lirael service itself is reported as
// connected. The senders check this themselves, so a request made too early stays in the pending
// list until SendAllPendingMessages picks it up.
bool TLiraelProtocolDecoder::CanSend() const {
  return m_Parent.CanSendMessage() && m_scsLiraelServiceConnection == TServiceConnectionState::scsServiceConnected;
}

// What was being gathered belongs to answers that the drop cut off: kept, it would go out with the next answer of its
// kind.
void TLiraelProtocolDecoder::Disconnect() {
  ResetQueue(m_QvlARRG);
  ResetQueue(m_QvlATVHistory);
  m_lstEcomomicCalendarEvents.clear();
  m_lstCryptoCalendarEvents.clear();
  m_lstEconomicCalendarCountries.clear();
  m_lstCalendarCategories.clear();
  m_lstCryptoCalendarCategories.clear();
  m_lstCryptoCalendarCoinsList.clear();
  m_dctQvlARRGData.clear();
  m_dctQvlATVHistoryData.clear();
  m_lstInsiderInformation.clear();
  m_lstInsiderRanking.clear();
  m_dctInsiderScreening.clear();
  // Destroys the pending records, so pointers from AddRequest or FindRequest are dead after this.
  // m_nRequestID is not reset here: new requests keep getting higher ids, and a late answer to a
  // dropped request can't match a new one.
  m_lstPendingMessages.clear();
}

void TLiraelProtocolDecoder::ConnectionStatusChanged(TServiceConnectionState state) {
  // A repeated report of the same state stops here, so it doesn't start another round of sending.
  if (state == m_scsLiraelServiceConnection) return;
  // The state must be stored before the sending below, because CanSend reads it; in the other
  // order SendAllPendingMessages would return at once.
  m_scsLiraelServiceConnection = state;
  if (state == TServiceConnectionState::scsServiceConnected) SendAllPendingMessages();
  m_Parent.Log()("TLiraelProtocolDecoder.ConnectionStatusChanged: {}", ServiceStateToString(state));
}

void TLiraelProtocolDecoder::SendAllPendingMessages() {
  if (!CanSend()) return;
  // A send may end its request, so the walk goes by id.
  std::vector<std::int32_t> ids;
  for (const auto& request : m_lstPendingMessages) {
    // Requests already sent are left out, as they are waiting for their answer and would otherwise
    // go out twice.
    if (!request->bSent) ids.push_back(request->nRequestID);
  }
  for (const std::int32_t id : ids) {
    // The request is looked up and bSent checked again on each turn, since an earlier turn may
    // have ended or sent it. If ids holds 4 and 5 and 4 turns out too large, SendRequest ends 4
    // and erases its record, while 5 is still found by its id.
    if (TLiraelDataRequest* request = FindRequest(id); request && !request->bSent) ResendRequest(*request);
  }
}

void TLiraelProtocolDecoder::ResendRequest(TLiraelDataRequest& request) {
  switch (request.artType) {
    // The two queued kinds go through their queue, which is given the whole queue and not this
    // request.
    case artQvlARRGData: return ProcessQueue(m_QvlARRG);
    case artQvlATVHistory: return ProcessQueue(m_QvlATVHistory);
    // A piece of an icon file, an alarm and a screening are not sent again.
    case artServerIconFile:
    case artInsiderAlarm:
    case artInsiderScreening: return;
    default: return SendRequest(request);
  }
}

// Registers a request without sending it and returns null when an equal one is already pending, so
// callers must check the result. The list holds the record by unique_ptr, so the pointer stays
// good while other requests are added, until RequestDone or Disconnect.
TLiraelDataRequest* TLiraelProtocolDecoder::AddRequest(TLiraelRequestType type, TLiraelDataRequest::TData data) {
  if (CheckAlreadyRequested(type, data)) return nullptr;
  auto& request = m_lstPendingMessages.emplace_back(std::make_unique<TLiraelDataRequest>());
  // Ids only go up, so m_nRequestID is also the highest id given out. ProcessMessage uses that to
  // reject ids that were not yet issued.
  request->nRequestID = ++m_nRequestID;
  request->artType = type;
  request->pData = std::move(data);
  return request.get();
}

// Only the insider history, subscribe and ranking kinds are compared; other kinds may be pending
// several times with equal data. `data` must hold the record that belongs to `type`, or std::get
// throws. Once the earlier request has ended, an equal one is accepted again.
bool TLiraelProtocolDecoder::CheckAlreadyRequested(TLiraelRequestType type,
                                                   const TLiraelDataRequest::TData& data) const {
  const auto same = [&](const TLiraelDataRequest& pending) {
    switch (type) {
      case artInsiderHistory:
        return SameInsiderInformationRequest(DataOf<TInsiderInformationRequest>(pending),
                                             std::get<TInsiderInformationRequest>(data));
      case artInsiderSubscribe:
        return SameSubsInsiderInformation(DataOf<TSubsInsiderInformation>(pending),
                                          std::get<TSubsInsiderInformation>(data));
      case artInsiderRanking:
        return SameInsiderRankingRequest(DataOf<TInsiderRankingRequest>(pending),
                                         std::get<TInsiderRankingRequest>(data));
      default: return false;
    }
  };
  for (const auto& pending : m_lstPendingMessages) {
    // The type test must come first: `same` reads the pending record as the type asked for, which
    // would throw on a request of another kind.
    if (pending->artType == type && same(*pending)) {
      m_Parent.Log()("TLiraelProtocolDecoder.CheckAlreadyRequested: {}", RequestToText(*pending));
      return true;
    }
  }
  return false;
}

// Null means the id is unknown or its request has already ended. The pointer is borrowed from the
// list and must not be used after RequestDone or Disconnect.
TLiraelDataRequest* TLiraelProtocolDecoder::FindRequest(std::int32_t id) const {
  const auto found = std::ranges::find(m_lstPendingMessages, id, &TLiraelDataRequest::nRequestID);
  return found == m_lstPendingMessages.end() ? nullptr : found->get();
}

// Ends a request and destroys its record, so references to it are invalid on return. The id is
// taken by value, which lets callers pass request.nRequestID although that field goes away here.
// An id that isn't pending only leaves a log line.
void TLiraelProtocolDecoder::RequestDone(std::int32_t id) {
  const auto found = std::ranges::find(m_lstPendingMessages, id, &TLiraelDataRequest::nRequestID);
  if (found == m_lstPendingMessages.end()) {
    m_Parent.Log()("TLiraelProtocolDecoder.RequestDone: Not Found: {}", id);
    return;
  }
  m_Parent.Log()("TLiraelProtocolDecoder.RequestDone: {}", RequestToText(**found));
  // The queues name their requests by id, so an ended one must leave them too.
  std::erase(m_QvlARRG.lstQueue, id);
  std::erase(m_QvlATVHistory.lstQueue, id);
  // The record is erased last because the log text above is still built from it.
  m_lstPendingMessages.erase(found);
}

// True only when the id is pending and its type is not in `kinds`. An unknown id gives false, so
// RequestDoneOf passes it on to RequestDone, which logs it as not found.
bool TLiraelProtocolDecoder::IsOfAnotherKind(std::int32_t id, std::initializer_list<TLiraelRequestType> kinds) const {
  const TLiraelDataRequest* request = FindRequest(id);
  return request && std::ranges::find(kinds, request->artType) == kinds.end();
}

// Ends the request only if it is of an expected kind. If an answer for icons carries the id of a
// pending ranking request, for example, the ranking stays pending and the mismatch is logged.
void TLiraelProtocolDecoder::RequestDoneOf(std::int32_t id, std::initializer_list<TLiraelRequestType> kinds) {
  if (IsOfAnotherKind(id, kinds)) {
    m_Parent.Log()("TLiraelProtocolDecoder.RequestDone: Another Kind: {}", RequestToText(*FindRequest(id)));
    return;
  }
  RequestDone(id);
}

std::string TLiraelProtocolDecoder::RequestToText(const TLiraelDataRequest& request) const {
  return fmt::format("{} | RequestID={} Sent={}", DataText(request), request.nRequestID, BoolToStr(request.bSent));
}

// Writes the header, the request id, the body from the kind's writer and the frame end into a
// buffer of the kind's fixed size. Returns nothing if the type has no row or the content overflows
// that size. The id is what ties the server's answer back to the pending request.
std::optional<TBytes> TLiraelProtocolDecoder::BuildFrame(const TLiraelDataRequest& request) const {
  const lirael::TRequestKind* kind = lirael::FindRequestKind(request.artType);
  if (!kind) return std::nullopt;
  std::vector<std::uint8_t> buffer(kind->nBufferSize);
  TByteWriter out(buffer);
  try {
    BeginInfoFrame(out, TInfoRequest{kind->nInfoType});
    out.Int32(request.nRequestID);
    kind->writeBody(out, request);
    EndInfoFrame(out);
  } catch (const EWriteError&) {
    return std::nullopt;
  }
  // The buffer is as large as the kind allows, so only the part actually written is copied out and
  // sent.
  const auto written = out.Written();
  return TBytes(written.begin(), written.end());
}

// Sends one request and records the outcome in bSent. It may end the request, when the frame is
// too large or after an unsubscription, so the caller must not touch `request` afterwards.
void TLiraelProtocolDecoder::SendRequest(TLiraelDataRequest& request) {
  if (!CanSend()) return;
  const lirael::TRequestKind* kind = lirael::FindRequestKind(request.artType);
  if (!kind) return;
  const auto frame = BuildFrame(request);
  // A missing table row was ruled out above, so an empty result here means the body didn't fit.
  // Sending again would fail the same way, so the request is ended and not left pending.
  if (!frame) {
    AppendLogError("TLiraelProtocolDecoder.{}: TooLarge | {}", kind->strOperation, RequestToText(request));
    return RequestDone(request.nRequestID);
  }
  // If the parent doesn't take the frame, bSent is false and the request stays pending, so the
  // next SendAllPendingMessages considers it again.
  request.bSent = m_Parent.SendMessageToServer(*frame);
  // DataText has no text for these two kinds, so only the sent flag and the id are logged.
  if (request.artType == artCalendarCategories || request.artType == artCryptoCalendarCategories) {
    m_Parent.Log()("TLiraelProtocolDecoder.{}: bSent={}nRequestID={}", kind->strOperation, BoolToStr(request.bSent),
                   request.nRequestID);
  } else {
    m_Parent.Log()("TLiraelProtocolDecoder.{}: {}", kind->strOperation, RequestToText(request));
  }
  // No answer follows an unsubscription.
  if (request.artType == artInsiderSubscribe && request.bSent &&
      !std::get<TSubsInsiderInformation>(request.pData).bSubscribe) {
    RequestDone(request.nRequestID);
  }
}

// Reads the request id and message type from the frame head, then hands the fields to the handler
// for that type. Types without a case are ignored.
void TLiraelProtocolDecoder::ProcessMessage(TByteSpan frame) {
  GuardedSilent(this, "TLiraelProtocolDecoder.ProcessMessage: ERROR=", [&] {
    TByteReader head(frame);
    head.Seek(c_nRequestIDOffset);
    const std::int32_t id = head.Int32();
    const std::uint8_t type = head.Byte();
    // An id above the last one issued can't belong to a request made here. With m_nRequestID at
    // 10, a frame with id 12 is reported and dropped, while one with id 10 or lower goes on even
    // if its request has ended; the handlers deal with that.
    if (id != c_nUnrequested && id > m_nRequestID) {
      return TExceptionObject::SilentException(
          this,
          fmt::format("TLiraelProtocolDecoder.ProcessMessage: MsgID={} RequestID={} > {}", type, id, m_nRequestID),
          TExceptionType::etInfo);
    }
    // The fields run to the end of the frame, its end byte included.
    TByteReader in(frame.subspan(c_nFieldsOffset));
    switch (type) {
      case lmError: return ProcessError(in, id);
      case lmCalendarEvents: {
        // Economic and crypto calendar events arrive under the same message type, so only the
        // pending request tells them apart. Without a pending request of one of these kinds, the
        // message is dropped.
        TLiraelDataRequest* request = FindRequest(id);
        if (request && request->artType == artEconomicCalendarEvents) {
          return ProcessEconomicCalendarMessage(in, id, *request);
        }
        if (request && request->artType == artCryptoCalendarEvents) return ProcessCryptoCalendarEvents(in, id, request);
        return;
      }
      case lmCalendarCountries: return ProcessEconomicCalendarCountries(in, id);
      case lmIconInfo: return ProcessIconInfo(in, id);
      case lmIconFile: return ProcessIconFile(in, id);
      case lmCryptoCalendarCategories: return ProcessCryptoCalendarCategories(in, id);
      case lmCryptoList: return ProcessCalendarCryptoList(in, id);
      case lmCalendarCategories: return ProcessCalendarCategories(in, id);
      case lmQvlARRGData: return ProcessQvlARRGData(in, id);
      case lmQvlATVSubscriber: return ProcessQvlATVSubscriber(in, id);
      case lmQvlATVSubscriberError: return ProcessQvlATVSubscriberError(in, id);
      case lmQvlATVHistoryData: return ProcessQvlATVHistoryData(in, id);
      case lmInsiderHistory: return ProcessInsiderHistory(in, id);
      case lmInsiderRanking: return ProcessInsiderRanking(in, id);
      case lmInsiderAlarm: return ProcessInsiderAlarm(in, id);
      case lmInsiderAlarmSummary: return ProcessInsiderAlarmSummary(in, id);
      case lmInsiderScreening: return ProcessInsiderScreening(in, id);
      // The trigger handler gets no id, so it isn't tied to a pending request.
      case lmInsiderAlarmTrigger: return ProcessInsiderAlarmTrigger(in);
      default: return;
    }
  });
}

// Tells those waiting for the data that the request failed, then ends it. Kinds without a case,
// such as the insider ones, are only logged and ended.
void TLiraelProtocolDecoder::ProcessError(TByteReader& in, std::int32_t id) {
  const std::string text = in.Text(Utf8Str16);
  TLiraelDataRequest* request = FindRequest(id);
  if (!request) {
    if (!IsQuiet()) m_Parent.Log().Write("TLiraelProtocolDecoder.ProcessError: MsgType: pRequest = nil");
    return RequestDone(id);
  }
  // Stored before the switch because PostEconomicEvents is given the request itself.
  request->strResponse = text;
  // Copied so that the log line after the switch needs neither the request nor its record.
  const TLiraelRequestType type = request->artType;
  switch (type) {
    case artEconomicCalendarEvents: PostEconomicEvents(request); break;
    case artEconomicCalendarCountries: PostCountries(DataOf<CalendarCountriesListRec>(*request).nCalendarID); break;
    case artCryptoCalendarEvents: PostCryptoEvents(DataOf<CryptoCalendarEventsRec>(*request).nCalendarID); break;
    case artServerIconInfo:
      SafePostThreadMessage(g_FilesThreadID, WM_SERVER_ICON_ERROR, DataOf<TServerIconFileData>(*request));
      break;
    case artQvlARRGData: {
      // Two receivers are told of the failure, and each message gets its own copy of the ticker.
      const std::string ticker = DataOf<std::string>(*request);
      SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ARRG_DATA_ERROR, std::string(ticker), c_nQvlError);
      SafePostMessage(g_CalcQvlDataManagerHandle, WM_Qvl_ARRG_DATA_ERROR, std::string(ticker), c_nQvlError);
      // The parts that came before the error would otherwise join a late answer under the same id.
      m_dctQvlARRGData.erase(id);
      // Must run before the RequestDone at the end, which removes the id from the queue.
      CompleteQueued(m_QvlARRG, true, id);
      break;
    }
    case artQvlATVHistory:
      SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ATV_HISTORY_DATA_ERROR, std::string(DataOf<std::string>(*request)),
                      c_nQvlError);
      // As with QvlARRG, the parts gathered under this id are dropped before the queue moves on.
      m_dctQvlATVHistoryData.erase(id);
      CompleteQueued(m_QvlATVHistory, true, id);
      break;
    default: break;
  }
  if (!IsQuiet()) {
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessError: MsgType: {} | ERROR: {}", LiraelRequestTypeToString(type),
                   text);
  }
  RequestDone(id);
}

}  // namespace velmar
