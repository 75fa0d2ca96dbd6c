// The Qvl fundamentals of the Lirael decoder: two throttled queues (ARRG data and ATV history), each with three slots
// and a time-out of 2000 ms from its last send, and the ATV subscriptions, which go at once.

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/globals.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "info/lirael_frames.h"
#include "info/lirael_protocol_decoder.h"
#include "logging/log.h"
#include "model/market/asset_identifier.h"
#include "net/custom_client_processor.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace lirael {
namespace {

// Sent after the message byte in the three requests below. AcceptProtocol compares the answers'
// byte with its own literal 0, so changing this constant leaves the reading side as it is.
constexpr std::uint8_t c_nQvlVersion = 0;

// Tickers go as single-byte characters, one per UTF-16 unit.
void WriteTickerRequest(TByteWriter& out, std::uint8_t message, const std::string& ticker) {
  out.Byte(message);
  out.Byte(c_nQvlVersion);
  out.Text(ticker, AnsiStr16);
}

}  // namespace

// pData must hold the ticker string that Enqueue stored; std::get throws on another alternative.
void WriteQvlARRG(TByteWriter& out, const TLiraelDataRequest& request) {
  WriteTickerRequest(out, 12, std::get<std::string>(request.pData));
}

// Subscribing and unsubscribing share message 13 and differ in the Boolean alone.
void WriteQvlATVSubscriber(TByteWriter& out, const TLiraelDataRequest& request) {
  const auto& data = std::get<TQvlATVSubscriberReq>(request.pData);
  out.Byte(13);
  out.Byte(c_nQvlVersion);
  out.Boolean(data.bSubscribe);
  out.Text(data.strTicker, AnsiStr16);
}

void WriteQvlATVHistory(TByteWriter& out, const TLiraelDataRequest& request) {
  WriteTickerRequest(out, 15, std::get<std::string>(request.pData));
}

}  // namespace lirael

namespace {

using enum TLiraelRequestType;

// Must agree with the initial nAvailable of TQvlQueue, which the header writes as its own 3.
constexpr std::uint8_t c_nMaxSlots = 3;
// Goes out both for an empty answer and for a refused subscription, so a receiver tells the cases
// apart by the message id.
constexpr TQvlErrorCode c_nQvlError = 2;

// The cap matters when a request times out, giving its slot back, and is then answered late,
// giving it back again: 2 becomes 3, but 3 stays 3.
void GiveSlotBack(std::uint8_t& slots) { slots = static_cast<std::uint8_t>(std::min<int>(slots + 1, c_nMaxSlots)); }

// Reads the protocol byte; anything but 0 is logged, and the message goes no further.
bool AcceptProtocol(TByteReader& in, std::string_view operation) {
  // This consumes the byte, so it has to run once, before the message's other fields are read.
  const std::uint8_t protocol = in.Byte();
  if (protocol == 0) return true;
  AppendLogError("TLiraelProtocolDecoder.{}: Invalid protocol | Received={}", operation, protocol);
  return false;
}

// Five Doubles; the caller reads the date of the results where the record is long enough.
TQvlQuarter ReadQuarter(TByteReader& in) {
  TQvlQuarter quarter;
  quarter.dtDate = in.DateTime();
  quarter.dCompanyQuality = in.Double();
  quarter.dCompanyDirection = in.Double();
  quarter.dCompanyAcceleration = in.Double();
  quarter.dCompanySumAcceleration = in.Double();
  // The fallback for records too short to carry a results date, and for the forecast quarter,
  // which is read without one.
  quarter.dtResults = quarter.dtDate;
  return quarter;
}

}  // namespace

void TLiraelProtocolDecoder::EnqueueQvlARRGRequest(const std::string& a_strTicker) {
  Enqueue(m_QvlARRG, artQvlARRGData, a_strTicker);
}

void TLiraelProtocolDecoder::EnqueueQvlATVHistoryRequest(const std::string& a_strTicker) {
  Enqueue(m_QvlATVHistory, artQvlATVHistory, a_strTicker);
}

// The id joins the queue before ProcessQueue runs, so the request may go out at once. The log line
// has to come first: a request too large to send is ended inside ProcessQueue, and the pointer
// must not be used after that.
void TLiraelProtocolDecoder::Enqueue(TQvlQueue& queue, TLiraelRequestType type, const std::string& ticker) {
  TLiraelDataRequest* request = AddRequest(type, ticker);
  queue.lstQueue.push_back(request->nRequestID);
  m_Parent.Log()("TLiraelProtocolDecoder.Enqueue{}Request: {} | QueueSize={} | AvailableRequests={}", queue.strName,
                 RequestToText(*request), queue.lstQueue.size(), queue.nAvailable);
  ProcessQueue(queue);
}

// Requests in flight stay in the queue with bSent set, so the walk passes over them to the unsent
// ones. With ids 7, 8, 9, 10 and three slots, 7 to 9 go out and 10 waits; once 8 is answered the
// queue is 7, 9, 10 and the free slot goes to 10.
void TLiraelProtocolDecoder::ProcessQueue(TQvlQueue& queue) {
  std::size_t index = 0;
  while (index < queue.lstQueue.size() && queue.nAvailable > 0) {
    const std::int32_t id = queue.lstQueue[index];
    TLiraelDataRequest* request = FindRequest(id);
    if (request && !request->bSent) {
      // May end the request, so the reference is not used again. When the id has left the queue,
      // the next one has moved into this index, which is why the loop continues without advancing.
      SendQueued(queue, *request);
      // A request too large to send has left the queue.
      if (index < queue.lstQueue.size() && queue.lstQueue[index] != id) continue;
    }
    ++index;
  }
  if (IsDeveloperMode()) {
    m_Parent.Log()("TLiraelProtocolDecoder.Process{}Queue:  | QueueSize={} | AvailableRequests={}", queue.strName,
                   queue.lstQueue.size(), queue.nAvailable);
  }
}

void TLiraelProtocolDecoder::SendQueued(TQvlQueue& queue, TLiraelDataRequest& request) {
  // While the service is down nothing changes: the request stays queued and unsent, and the timer
  // is not touched.
  if (!CanSend()) return;
  queue.tmrTimeout.SetEnabled(false);
  const auto frame = BuildFrame(request);
  if (frame) {
    // A failed send takes no slot and leaves bSent false, so a later ProcessQueue tries the
    // request again.
    request.bSent = m_Parent.SendMessageToServer(*frame);
    if (request.bSent && queue.nAvailable > 0) --queue.nAvailable;
  }
  // One timer serves the whole queue and counts from the latest send: after sends at 0 and 1500 ms
  // it is due at 3500 ms, not 2000. It restarts even when no frame was built, because it was
  // stopped above and earlier requests may still be in flight.
  queue.tmrTimeout.Restart();
  if (!frame) {
    // The text is taken before RequestDone, which ends the request it describes.
    AppendLogError("TLiraelProtocolDecoder.Send{}Request: TooLarge | {}", queue.strName, RequestToText(request));
    return RequestDone(request.nRequestID);
  }
  m_Parent.Log()("TLiraelProtocolDecoder.Send{}Request: {} | AvailableRequests={}", queue.strName,
                 RequestToText(request), queue.nAvailable);
}

// The oldest request has had no answer in time: it goes to the end of the queue, unsent, and its slot comes back.
void TLiraelProtocolDecoder::TimeoutQueue(TQvlQueue& queue) {
  // Puts back one request per expiry. With 7, 8, 9 in flight and 10 waiting, the queue becomes 8,
  // 9, 10, 7 and the slot that returns goes to 10, so 7 waits behind it. The id does not change,
  // so a late answer to 7 still completes it.
  queue.tmrTimeout.SetEnabled(false);
  if (!queue.lstQueue.empty()) {
    const std::int32_t id = queue.lstQueue.front();
    queue.lstQueue.erase(queue.lstQueue.begin());
    queue.lstQueue.push_back(id);
    GiveSlotBack(queue.nAvailable);
    TLiraelDataRequest* request = FindRequest(id);
    // Without this ProcessQueue would take the request for one in flight and pass over it.
    if (request) request->bSent = false;
    if (IsDeveloperMode() && request) {
      m_Parent.Log()("TLiraelProtocolDecoder.Timeout{}Request: {} | QueueSize={} | AvailableRequests={}", queue.strName,
                     RequestToText(*request), queue.lstQueue.size(), queue.nAvailable);
    }
  }
  // With an empty queue this sends nothing and the timer stays off.
  ProcessQueue(queue);
}

// On success the slot comes back and the id leaves the queue, and ProcessQueue can then give the
// slot to the next unsent request. Without success the slot and the queue stay as they are.
void TLiraelProtocolDecoder::CompleteQueued(TQvlQueue& queue, bool a_bSuccess, std::int32_t a_nRequestID) {
  queue.tmrTimeout.SetEnabled(false);
  // Looked up before the erase below, since the log line needs to know whether the id was queued.
  const bool queued = std::ranges::find(queue.lstQueue, a_nRequestID) != queue.lstQueue.end();
  if (a_bSuccess) {
    GiveSlotBack(queue.nAvailable);
    std::erase(queue.lstQueue, a_nRequestID);
  }
  if (IsDeveloperMode()) {
    const TLiraelDataRequest* request = queued ? FindRequest(a_nRequestID) : nullptr;
    const std::string head =
        request ? RequestToText(*request) : fmt::format("pRequest=nil| RequestID={}", a_nRequestID);
    m_Parent.Log()("TLiraelProtocolDecoder.Request{}Complete: {}| Success={} | QueueSize={} | AvailableRequests={}",
                   queue.strName, head, BoolToStr(a_bSuccess), queue.lstQueue.size(), queue.nAvailable);
  }
  ProcessQueue(queue);
}

// The connection has dropped: what was in flight will never be answered, so every slot comes back.
void TLiraelProtocolDecoder::ResetQueue(TQvlQueue& queue) {
  // Holds ids alone; Disconnect drops the requests themselves from the pending list.
  queue.lstQueue.clear();
  queue.nAvailable = c_nMaxSlots;
  queue.tmrTimeout.SetEnabled(false);
}

// Takes no slot and has no time-out: the request stays pending until an answer or an error ends
// it, or the connection drops.
void TLiraelProtocolDecoder::SendQvlATVSubscriberRequest(TQvlATVSubscriberReq data) {
  SendRequest(*AddRequest(artQvlATVSubscriber, std::move(data)));
}

// An answer may span several messages under one id. Quarters pile up in the map entry, and the
// message marked final adds the forecast, posts the whole and erases the entry.
void TLiraelProtocolDecoder::ProcessQvlARRGData(TByteReader& in, std::int32_t id) {
  TARRGDataResponse& answer = m_dctQvlARRGData[id];
  if (!AcceptProtocol(in, "ProcessQvlARRGData")) return;
  const bool final = in.Boolean();
  answer.strTicker = in.Text(AnsiStr16);
  if (const std::uint8_t count = in.Byte(); count > 0) {
    // The length of one record in bytes, sent when there are quarters. ReadQuarter takes 40 bytes:
    // at size 40 the results date stays the quarter's date, at 48 it is read, and at 56 the last 8
    // bytes are skipped.
    const std::uint8_t size = in.Byte();
    for (std::uint8_t i = 0; i < count; ++i) {
      const std::size_t start = in.Position();
      TQvlQuarter quarter = ReadQuarter(in);
      if (in.Position() < start + size) quarter.dtResults = in.DateTime();
      // A newer server's fields are skipped.
      if (in.Position() < start + size) in.Seek(start + size);
      answer.lstQuarters.push_back(quarter);
    }
  }
  if (!final) return;
  std::optional<TQuarterForecast> forecast;
  // The forecast follows the quarters in the final message alone, behind a presence byte.
  if (in.Byte() != 0) {
    forecast.emplace();
    forecast->qvlQuarter = ReadQuarter(in);
    forecast->sKelqRadiusPessimistic = in.Double();
    forecast->sKelqRadiusRealistic = in.Double();
    forecast->sKelqRadiusOptimistic = in.Double();
  }
  // Copied because the answer is moved into the post and its entry erased, while the ticker is
  // still needed for the log.
  const std::string ticker = answer.strTicker;
  if (answer.lstQuarters.empty()) {
    // A forecast without quarters is dropped with the answer.
    SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ARRG_DATA_ERROR, std::string(ticker), c_nQvlError);
    SafePostMessage(g_CalcQvlDataManagerHandle, WM_Qvl_ARRG_DATA_ERROR, std::string(ticker), c_nQvlError);
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessQvlARRGData: {} | EmptyList", ticker);
  } else {
    answer.pForecast = std::move(forecast);
    // Built before the answer is moved away. The last quarter is taken as the start and the first
    // as the end, so the list is expected newest first; nothing here sorts it.
    const std::string range = fmt::format("dtStart={} dtEnd={}", DateTimeToLogStr(answer.lstQuarters.back().dtDate),
                                          DateTimeToLogStr(answer.lstQuarters.front().dtDate));
    // Each receiver owns its record, so this one gets a copy, made only when its window exists. It
    // has to precede the move in the next post.
    if (g_CalcQvlDataManagerHandle != NoWindow) {
      SafePostMessage(g_CalcQvlDataManagerHandle, WM_Qvl_ARRG_DATA, std::string(ticker), TARRGDataResponse(answer));
    }
    SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ARRG_DATA, std::string(ticker), std::move(answer));
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessQvlARRGData: {} {}", ticker, range);
  }
  m_dctQvlARRGData.erase(id);
  // An id that names a pending request of another kind must not free an ARRG slot, so the queue is
  // left alone.
  if (IsOfAnotherKind(id, {artQvlARRGData})) return RequestDoneOf(id, {artQvlARRGData});
  // Runs before RequestDone because its log line still looks the request up.
  CompleteQueued(m_QvlARRG, true, id);
  RequestDone(id);
}

void TLiraelProtocolDecoder::ProcessQvlATVSubscriber(TByteReader& in, std::int32_t id) {
  if (!AcceptProtocol(in, "ProcessQvlATVSubscriber")) return;
  TQvlATVSubscriber data;
  data.strTicker = in.Text(AnsiStr16);
  data.nExchangeID = in.Byte();
  data.dShortTermSignal = in.Double();
  data.dLongTermSignal = in.Double();
  // Formatted now because the record is moved into the post before the log line is written.
  const std::string text = fmt::format("{}_{} ShortTerm={} LongTerm={}", data.strTicker, BolsaToStr(data.nExchangeID),
                                       FloatToStr(data.dShortTermSignal), FloatToStr(data.dLongTermSignal));
  SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ATV_DATA, std::string(data.strTicker), std::move(data));
  // The values are posted whatever the id is; it serves only to end a pending subscription
  // request.
  RequestDoneOf(id, {artQvlATVSubscriber});
  m_Parent.Log()("TLiraelProtocolDecoder.ProcessQvlATVSubscriber: {}", text);
}

void TLiraelProtocolDecoder::ProcessQvlATVSubscriberError(TByteReader& in, std::int32_t id) {
  if (!AcceptProtocol(in, "ProcessQvlATVSubscriberError")) return;
  std::string ticker = in.Text(AnsiStr16);
  const std::uint8_t exchange = in.Byte();
  const std::string error = in.Text(AnsiStr16);
  // The exchange and the server's error text go no further than this log line; the receiver gets
  // the ticker and the code.
  m_Parent.Log()("TLiraelProtocolDecoder.ProcessQvlATVSubscriber: {}_{} Error: {}", ticker, BolsaToStr(exchange),
                 error);
  SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ATV_DATA_ERROR, std::move(ticker), c_nQvlError);
  RequestDoneOf(id, {artQvlATVSubscriber});
}

// Gathers by id as the ARRG answer does: messages of 200 and 50 points end in one post of 250.
void TLiraelProtocolDecoder::ProcessQvlATVHistoryData(TByteReader& in, std::int32_t id) {
  if (!AcceptProtocol(in, "ProcessQvlATVHistoryData")) return;
  const bool final = in.Boolean();
  TQvlATVHistoryDataResponse& answer = m_dctQvlATVHistoryData[id];
  answer.strTicker = in.Text(AnsiStr16);
  answer.nExchangeID = in.Byte();
  // Sent even when 0. No record length follows, so a point is exactly a date and two values, and a
  // longer one would shift the reads after it.
  const std::uint8_t count = in.Byte();
  for (std::uint8_t i = 0; i < count; ++i) {
    TQvlATVHistory& point = answer.lstHistory.emplace_back();
    point.dtDate = in.DateTime();
    point.dShortValue = in.Double();
    point.dLongValue = in.Double();
  }
  if (!final) return;
  const std::string ticker = answer.strTicker;
  if (answer.lstHistory.empty()) {
    SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ATV_HISTORY_DATA_ERROR, std::string(ticker), c_nQvlError);
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessQvlATVHistoryData: {} | EmptyList", ticker);
  } else {
    const std::string range = fmt::format("dtStart={} dtEnd={}", DateTimeToLogStr(answer.lstHistory.back().dtDate),
                                          DateTimeToLogStr(answer.lstHistory.front().dtDate));
    SafePostMessage(g_QvlDataManagerHandle, WM_Qvl_ATV_HISTORY_DATA, std::string(ticker), std::move(answer));
    m_Parent.Log()("TLiraelProtocolDecoder.ProcessQvlATVHistoryData: {} {}", ticker, range);
  }
  // Ends the life of the answer reference; a later message under the same id starts from an empty
  // list.
  m_dctQvlATVHistoryData.erase(id);
  if (IsOfAnotherKind(id, {artQvlATVHistory})) return RequestDoneOf(id, {artQvlATVHistory});
  CompleteQueued(m_QvlATVHistory, true, id);
  RequestDone(id);
}

}  // namespace velmar
