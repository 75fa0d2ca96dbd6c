/*
 * Turns the server's frames into calls on the decoders, and requests into frames on the wire.
 * Going in, GetMessageSize reads a frame's length, ProcessMessage times its handling, and
 * RouteFrame picks the receiver by the outer id; a connection state takes one step more, by
 * service. Going out, a frame built by an encoder passes SendFrame and comes back as a
 * TSendOutcome, which Track enters among the pending requests if it was sent. Reconnect marks the
 * connection before it closes it, and RequestAfterReconnect reads and clears that mark after the
 * next login. Disconnect clears the requests, the histograms and the decoders before the base
 * class finishes.
 */
#include "routing/protocol/krovan_processor.h"

#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "core/translator.h"
#include "logging/performance_log.h"
#include "logging/silent_error.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/krovan_order_requests.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "net/ping_manager.h"
#include "platform/encodings.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/krovan_decoder_orders.h"
#include "routing/protocol/krovan_decoder_simulator.h"

namespace velmar {
namespace {

// The outer ids from the server. Their names are those of the logs.
VELMAR_ENUM(TServerMessage, std::uint8_t, MsgFromKrovanImAlive, MsgFromKrovanAuthResult, MsgFromKrovanLogout,
            MsgFromKrovanAckReply, MsgFromKrovanBrokerConnectionState, MsgFromKrovanBrokerMessage,
            MsgFromKrovanBrokerMessageResult, MsgFromKrovanBackOfficeMessage, MsgFromKrovanTextMessage,
            MsgFromKrovanTesouroMessage = 11, MsgFromKrovanDumbarMessage, MsgFromKrovanCotizacaoMessage,
            MsgFromKrovanDisableLanguageRobots, MsgFromKrovanApiKeyGateway, MsgFromKrovanWalletMessage,
            MsgFromKrovanCopyTradeMessage = 19, MsgFromKrovanSarvellMessage, WalletInstanceMessageResult,
            MsgFromKrovanSimBalance = 24, MsgFromKrovanScreenerMessage = 26);
using enum TServerMessage;
// The number lies below the highest enumerator, 26, so GetMessageSize reads the length of such a
// frame like that of the others.
constexpr std::uint8_t MsgFromKrovanHardLogout = 23;  // the logs show its number

// Whose state a MsgFromKrovanBrokerConnectionState carries.
enum class TServiceSelector : std::uint8_t {
  Routing = 0,
  BackOffice = 1,
  Dumbar = 2,
  Tesouro = 4,
  OCO = 7,
  Wallet = 9,
  Copy = 10,
  Sarvell = 11,
  DumbarCare = 17
};

// These ids are numbered apart from the server's: 2 is a close reason on the way out and a logout
// on the way in.
constexpr std::uint8_t MsgToKrovanImAlive = 0;
constexpr std::uint8_t MsgToKrovanCloseReason = 2;
constexpr std::uint8_t MsgToKrovanAckRequest = 3;

// This and the histogram interval are in nanoseconds, to be set against differences of
// GetNanoTickCount.
constexpr std::int64_t c_nSlowFrameTime = 30 * NanosPerMilli;
constexpr std::int64_t c_nHistogramInterval = 120 * NanosPerSecond;
// In milliseconds, like the delay of a TTimeMarker. The product is made in 64 bits, because 30
// days are 2,592,000,000 ms, more than a 32-bit int holds.
constexpr TMillisecond c_nAbsurdQueueTime = 30LL * MSecsPerDay;

// The manager is asked while the cache holds NoWindow, so a call made before the manager or its
// window exists gives NoWindow and a later call asks again. A handle once found is kept and not
// asked for again. The cache is atomic because several threads may read and fill it.
TWindowHandle CachedHandle(std::atomic<TWindowHandle>& cache, TWindowHandle (IRoteamentoManager::*ask)() const) {
  if (const IRoteamentoManager* manager = g_IRoteamento; manager && cache == NoWindow) cache = (manager->*ask)();
  return cache;
}

std::string ResultSubTypeName(int subType) { return ToString(static_cast<TKrovanResultType>(subType)); }

}  // namespace

const std::string& KrovanText(std::string_view key) { return Translate("KrovanClientProcessorU", key); }

// The reference is to the calling thread's own object, which ends with that thread, so it must not
// be kept for another one.
TKeptText& OrderSentText() {
  thread_local constinit TKeptText text{"KrovanClientProcessorU", "OrderSentToKrovanProxy"};
  return text;
}

TKeptText& ModificationSentText() {
  thread_local constinit TKeptText text{"KrovanClientProcessorU", "ModificationSentToKrovanProxy"};
  return text;
}

TKeptText& CancelSentText() {
  thread_local constinit TKeptText text{"KrovanClientProcessorU", "CancelSentToKrovanProxy"};
  return text;
}

TKrovanClientProcessor::TKrovanClientProcessor(TCustomClient& parent)
    : TCustomClientProcessor(parent, BrivantoServiceType::nstKrovan) {}

TWindowHandle TKrovanClientProcessor::RoutingManagerHandle() {
  return CachedHandle(m_RoutingManagerHandle, &IRoteamentoManager::GetHandle);
}

TWindowHandle TKrovanClientProcessor::AlgoritmosManagerHandle() {
  return CachedHandle(m_AlgoritmosManagerHandle, &IRoteamentoManager::GetAlgoritmosHandle);
}

TWindowHandle TKrovanClientProcessor::WalletManagerHandle() {
  return CachedHandle(m_WalletManagerHandle, &IRoteamentoManager::GetWalletHandle);
}

// Frames from the server.

std::int32_t TKrovanClientProcessor::GetMessageSize(TByteSpan data, std::uint8_t id) {
  // The length is the 16-bit word at offset 2, behind the start byte and the id, so data must hold
  // at least these. The test is against the highest id alone: an unused number below it, such as
  // 9, still gets its length read, while 27 gives -1.
  return id <= Ord(MsgFromKrovanScreenerMessage) ? TByteReader(data.subspan(2)).Word() : -1;
}

std::string TKrovanClientProcessor::GetMessageName(std::uint8_t id) const {
  return id <= Ord(MsgFromKrovanScreenerMessage) ? EnumName(TServerMessage{id})
                                                 : TCustomClientProcessor::GetMessageName(id);
}

// Gives the nanoseconds that the handling took. An id that RouteFrame refuses goes to the base
// class, whose answer is returned as it is, past the slow-frame check and the countdown below.
std::int64_t TKrovanClientProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  // A frame of those that arrived together starts at the walk's reading of the clock for it; one handed over by
  // itself reads its own.
  const std::int64_t nStart = HandlingReceivedFrames() ? FrameTime() : GetNanoTickCount();
  std::int64_t nEnd = 0;
  if (TServerMessage{id} == MsgFromKrovanBrokerMessage) {
    // The decoder reads the clock at the message's end for its histogram, and that reading ends this timing too.
    nEnd = m_KrovanDecoder.ProcessBrokerMessage(frame, nStart);
  } else if (RouteFrame(frame, id)) {
    nEnd = GetNanoTickCount();
  } else {
    return TCustomClientProcessor::ProcessMessage(frame, id);
  }
  const std::int64_t elapsed = nEnd - nStart;
  // A frame that took 42 ms, or 42,000,000 ns, is logged; one of exactly 30 ms is not.
  if (elapsed > c_nSlowFrameTime) {
    AppendLogPerformance({PerformanceLogType::pltKrovan, elapsed},
                         "TKrovanClientProcessor.ProcessMessage({}) : ", GetMessageName(id));
  }
  // A countdown of frames still to be logged: at 5, the next five frames that get this far are
  // written with their id and size, and then the logging stops by itself.
  if (m_nLogNMessages > 0) {
    --m_nLogNMessages;
    m_Log("TKrovanClientProcessor.ProcessMessage : Not receiving ImAlive MsgID={} Size={}", id, frame.size());
  }
  return elapsed;
}

// False for an id that has no receiver. Broker messages, which are timed with the decoder, do not come here.
bool TKrovanClientProcessor::RouteFrame(TByteSpan frame, std::uint8_t id) {
  switch (TServerMessage{id}) {
    case MsgFromKrovanBrokerMessageResult: m_KrovanDecoder.Orders().ProcessBrokerMessageResult(frame); break;
    case MsgFromKrovanBrokerConnectionState: ProcessServiceState(frame); break;
    case MsgFromKrovanBackOfficeMessage: m_BackOfficeDecoder.ProcessBackOfficeMessage(frame); break;
    case MsgFromKrovanTesouroMessage: m_TesouroDecoder.ProcessTesouroMessage(frame); break;
    case MsgFromKrovanTextMessage: m_KrovanDecoder.ProcessTextMessage(frame); break;
    case MsgFromKrovanDisableLanguageRobots: m_KrovanDecoder.ProcessDisableLanguageRobotsMessage(frame); break;
    case MsgFromKrovanSimBalance: m_KrovanDecoder.Simulator().ProcessKrovanMWSimMsg(frame); break;
    case MsgFromKrovanDumbarMessage: m_Dumbar.Decoder().ProcessDumbarMessage(frame); break;
    case MsgFromKrovanApiKeyGateway: m_AccountLinking.Decoder().ProcessApiKeyMessage(frame); break;
    case MsgFromKrovanWalletMessage: m_WalletDecoder.ProcessWalletMessage(frame); break;
    case MsgFromKrovanCopyTradeMessage: m_WalletDecoder.CopyTrade().ProcessCopyTradeMessage(frame); break;
    case MsgFromKrovanSarvellMessage: m_WalletDecoder.ProcessSarvellMessage(frame); break;
    case WalletInstanceMessageResult: m_WalletDecoder.CopyTrade().ProcessCopyInstanceMessageResult(frame); break;
    case MsgFromKrovanImAlive: ProcessImAlive(frame); break;
    case MsgFromKrovanAuthResult: m_Login.ProcessAuthResult(frame); break;
    case MsgFromKrovanAckReply: ProcessAckReply(); break;
    // Known ids that ask for no work. They count as handled, so ProcessMessage does not pass them
    // on to the base class.
    case MsgFromKrovanLogout:
    case MsgFromKrovanCotizacaoMessage: break;
    default:
      // The hard logout is no enumerator and has no case of its own, so it is caught here. Other
      // ids without a case, such as 26, give false.
      if (id != MsgFromKrovanHardLogout) return false;
      m_Login.ProcessHardlogout(frame);
  }
  return true;
}

// A state of one of a broker's services, from the frame's start:
//   4  byte     TServiceSelector, the service whose decoder reads the rest
void TKrovanClientProcessor::ProcessServiceState(TByteSpan frame) {
  // There is no default: a state of a service without a case, such as 3, is dropped without a log
  // line, and RouteFrame still counts the frame as handled.
  switch (TKrovanReader::OfFrame(frame).Read<TServiceSelector>()) {
    case TServiceSelector::Routing: return m_KrovanDecoder.ProcessProtocolMessage(frame);
    case TServiceSelector::BackOffice: return m_BackOfficeDecoder.ProcessProtocolMessage(frame);
    case TServiceSelector::Tesouro: return m_TesouroDecoder.ProcessProtocolMessage(frame);
    case TServiceSelector::OCO: return m_KrovanDecoder.ProcessOCOProtocolMessage(frame);
    case TServiceSelector::Dumbar:
    case TServiceSelector::DumbarCare: return m_Dumbar.Decoder().ProcessProtocolMessage(frame);
    case TServiceSelector::Wallet: return m_WalletDecoder.ProcessProtocolMessage(frame);
    case TServiceSelector::Copy: return m_WalletDecoder.CopyTrade().ProcessCopyProtocolMessage(frame);
    case TServiceSelector::Sarvell: return m_WalletDecoder.ProcessSarvellProtocolMessage(frame);
  }
}

// The server's heartbeat, from the frame's start:
//   4  double   the server's time
void TKrovanClientProcessor::ProcessImAlive(TByteSpan frame) {
  const TDateTime dtServer = TKrovanReader::OfFrame(frame).DateTime();
  const TMillisecond nDelay = TTimeMarker::AtMessageTime().nDelay;
  // The delay comes in milliseconds and is logged in microseconds: 2 ms become 2000.
  const double dDelayMicros = static_cast<double>(nDelay) * 1000;
  // The client's own clock, not the server's time; the histogram interval below is measured with
  // it.
  m_nLastAliveProcessed = GetNanoTickCount();
  // Pairs the server's time with a local marker taken now. It must be set before the log line and
  // the posted message below, which both use it.
  m_stmLastServerTime = TServerTimeMarker::Create(TServerTime::FromDateTime(dtServer), TTimeMarker::Create());
  // An absurd delay is reported and nothing more; the heartbeat is still processed in full.
  if (nDelay > c_nAbsurdQueueTime) {
    AppendLogError(
        Format("TKrovanClientProcessor.ProcessImAlive: Mensagem em fila por muito tempo! %.0n", dDelayMicros));
  }

  // The line's date, numbers and traffic are kept for the log writer, which makes its text; the decoders' histograms,
  // every two minutes, are made here.
  const bool bHistograms = m_nLastAliveProcessed - m_nLastHistogramLog > c_nHistogramInterval;
  if (bHistograms) m_nLastHistogramLog = m_nLastAliveProcessed;
  const TTrafficReport traffic = GetMessageStatistics();
  std::string histograms;
  if (bHistograms) {
    // One histogram holds two ranges: the slots below this one count broker messages, those from
    // it up to c_nSlots count results. Each range is reported under its own heading with its own
    // naming function.
    constexpr std::size_t c_nResults = TKrovanProtocolDecoder::c_nFirstResultSlot;
    const TMessageHistogram& histogram = m_KrovanDecoder.Histogram();
    histograms = histogram.Report("ProcessBrokerMessage Histogram:", 0, c_nResults, KrovanBrokerMessageName);
    histograms += histogram.Report("ProcessKrovanResultMessage Histogram:", c_nResults, TMessageHistogram::c_nSlots,
                                   ResultSubTypeName);
    histograms += m_BackOfficeDecoder.Histogram().Report("ProcessBackOfficeMessage Histogram:", 0,
                                                         TMessageHistogram::c_nSlots, BackOfficeMessageName);
  }
  // The last four %s take, in this order, whether messages can be sent, the histogram mark, the
  // traffic and the histograms. The mark and the histograms are empty when none are due. The
  // arguments must keep the order of the format.
  m_Log.WriteFormat(
      "TKrovanClientProcessor.ProcessImAlive : %s.%.3d | TimeSpentInQueue=%.0n | "
      "CanSendMessage=%s%s%s%s",
      TLogDate::Of(dtServer), m_stmLastServerTime.ReportedServerTime().wMilliseconds, dDelayMicros,
      BoolToStr(CanSendMessage()), bHistograms ? " HasHistogram" : "", traffic, histograms);
  // The global is read once into a local, so the pointer tested is the pointer used. Without a
  // manager nobody is told of the heartbeat.
  if (const IRoteamentoManager* manager = g_IRoteamento)
    SafePostMessage(manager->GetHandle(), WM_KROVAN_ALIVE, m_stmLastServerTime);
}

// The frames that need no login.

// A heartbeat or an acknowledgement request, 13 bytes:
//   0  byte     STX
//   1  byte     outer id
//   2  uint16   length of the whole frame
//   4  double   the time
//  12  byte     ETX
bool TKrovanClientProcessor::SendTime(std::uint8_t id, TDateTime time) {
  // The fields add up to 1 + 1 + 2 + 8 + 1 = 13 bytes, so the array is filled to its end and can
  // be sent whole. With a field of variable length, the size that Finish returns would have to be
  // used, as in SendCloseReason.
  std::array<std::uint8_t, 13> frame;
  TKrovanWriter(frame, id).Fields(time).Finish();
  return SendMessageToServer(frame);
}

void TKrovanClientProcessor::SendImAlive(const std::string& status, TDateTime now) {
  SendTime(MsgToKrovanImAlive, now);
  m_Log("TKrovanClientProcessor.SendImAlive : {}", status);
}

void TKrovanClientProcessor::SendAckRequest() {
  // The request carries the server's time, where the heartbeat carries the time its caller gives.
  // The acknowledgement timer starts afterwards, whatever became of the send.
  SendTime(MsgToKrovanAckRequest, GetServerDateTime());
  m_Parent.PingManager().ActivateAckTimer();
}

// Why the client closes the connection, after the frame's length:
//   reason             byte     TCloseReasonType
//   text               uint16 count of UTF-16 units, and the low byte of each: the time of the last acknowledgement,
//                      a blank and the text, cut to fit the buffer
void TKrovanClientProcessor::SendCloseReason(TCloseReasonType reason, const std::string& text) {
  // Start byte 1, id 1, length 2, reason 1, text count 2 and end byte 1 make 8. A text character
  // takes one byte, so a buffer of 1000 bytes would leave room for 992.
  constexpr std::size_t c_nFrameOverhead = 8;
  std::array<std::uint8_t, c_nMaxRequestSize> buffer;
  // The cut falls on the end of the text, so the time of the last acknowledgement, which stands
  // first, is kept.
  const std::string fullText =
      LeftStr(DateTimeToStr(m_dtLastAckReceived) + " " + text, buffer.size() - c_nFrameOverhead);
  const std::size_t size =
      TKrovanWriter(buffer, MsgToKrovanCloseReason).Fields(reason, InForm(fullText, LowByteStr16)).Finish();
  const bool bSent = SendMessageToServer(TByteSpan(buffer).first(size));
  m_Log("TKrovanClientProcessor.SendCloseReason : Disconnected - {} | Reason: {} Text={}",
        bSent ? "Message sent to server" : "Unable to send message to server", CloseReasonToString(reason), text);
  // Nothing more of this connection is decoded.
  m_bBufferError = true;
  m_nBufSize = 0;
  // The base class gets the caller's own text, uncut and without the time put before it.
  TCustomClientProcessor::SendCloseReason(reason, text);
}

// The life of a connection.

void TKrovanClientProcessor::Connected() {
  TCustomClientProcessor::Connected();
  m_Pending.Connected();
  // Disconnect clears this too, but an exception early in its first step would skip it; a new
  // connection must not start out waiting for an old checksum.
  m_HistoryDownloads.ClearWaitingChecksum();
}

void TKrovanClientProcessor::Disconnect() {
  // Runs one part of the teardown with its own error handler, which logs the part's number. An
  // exception skips the rest of that part but not the parts after it.
  const auto step = [this](int number, auto body) {
    Guarded(body, [&](const std::string&) {
      m_Log("TKrovanClientProcessor.Disconnect : {} : ERROR={}", number, DescribeCurrentException());
    });
  };
  step(1, [this] {
    // Stopped before the requests are cleared, so that the watch over them cannot run out for a
    // connection that is already ending.
    m_Pending.StopTimer();
    m_HistoryDownloads.ClearWaitingChecksum();
    ClearData();
    m_KrovanDecoder.Histogram().Clear();
    m_BackOfficeDecoder.Histogram().Clear();
  });
  step(2, [this] {
    m_KrovanDecoder.Disconnect();
    m_BackOfficeDecoder.Disconnect();
    m_TesouroDecoder.Disconnect();
    m_Dumbar.Decoder().Disconnect();
    m_WalletDecoder.Disconnect();
  });
  // Sent after the decoders have let go of the connection. It stands outside the steps, so it is
  // reached even when one of them failed.
  TConnectionUtils::SendConnectionState(TConnectionState::csDisconnected, "TKrovanClientProcessor.Disconnect",
                                        m_Parent);
  TCustomClientProcessor::Disconnect();
}

// The class's own timer and downloads are shut down before the base class, the reverse of
// Connected, where the base class comes first.
void TKrovanClientProcessor::ExecuteDestroy() {
  m_Pending.StopTimer();
  m_HistoryDownloads.ExecuteDestroy();
  TCustomClientProcessor::ExecuteDestroy();
}

// Covers the request side. The decoders keep their state here; Disconnect resets them in its
// second step.
void TKrovanClientProcessor::ClearData() {
  m_HistoryDownloads.ClearData();
  m_Dumbar.ClearData();
  m_Pending.ClearData();
  m_Simulator.ClearData();
}

void TKrovanClientProcessor::Reconnect() {
  // Set before the connection is closed, and kept until RequestAfterReconnect has run after the
  // next login. The downloads and the Dumbar requests also have to prepare before the parent
  // reconnects.
  m_bOnReconect = true;
  m_HistoryDownloads.Reconnect();
  m_Dumbar.Reconnect();
  m_Parent.Reconnect();
}

void TKrovanClientProcessor::RequestAfterReconnect() {
  // Both receivers get the same mark, so it is cleared after the second. It is false for a login
  // that did not follow a call of Reconnect above.
  m_HistoryDownloads.RequestAfterReconnect(m_bOnReconect);
  m_Dumbar.RequestAfterReconnect(m_bOnReconect);
  m_bOnReconect = false;
}

// The way of a request to the wire.

const std::string& TKrovanClientProcessor::CannotSendText() const {
  // To be asked when a request cannot go out: it does not test that itself, and with the socket up
  // it names the login as what is lacking.
  return KrovanText(IsSocketConnected() ? "NotLoggedOnServer" : "NotConnectedToServer");
}

// Every failure gets the same result code, be it a missing login, a lost connection or an
// encoder's exception. The text alone tells them apart.
TSendOutcome TKrovanClientProcessor::NotSent(std::string text) {
  return {TMessageResultCode::mrcNotConnectedServer, std::move(text)};
}

TSendOutcome TKrovanClientProcessor::SendFrame(TByteSpan frame) {
  // An encoder that returned 0 leaves an empty frame. The outcome is then mrcUnknown without a
  // text, so IsSent is false and Track records nothing.
  if (frame.empty()) return {};
  // The connection can still be lost after SendRequest found that it could send, so the result of
  // the send decides.
  if (!SendMessageToServer(frame)) return NotSent(KrovanText("NotConnectedToServer"));
  return {.ResultCode = TMessageResultCode::mrcSentToKrovanProxy};
}

// The exception is reported silently and its message becomes the outcome's text, so the sender of
// the request learns the reason.
TSendOutcome TKrovanClientProcessor::EncodingFailed(const std::exception& error) const {
  TExceptionObject::SilentException(this, "TKrovanClientProcessor.SendRequest : ERROR=" + DescribeException(error));
  return NotSent(error.what());
}

// Both give whether the request was sent.
bool TKrovanClientProcessor::Track(const TSendOutcome& outcome, std::int32_t nBrokerID, std::int64_t nMessageID) {
  // A request that was not sent will get no answer, so entering it would only run into the
  // timeout.
  if (outcome.IsSent()) m_Pending.AddPendingMessage(nBrokerID, {}, TPendingKind::pkRouting, nMessageID);
  return outcome.IsSent();
}

void TKrovanClientProcessor::TrackAction(std::string_view operation, const TSendOutcome& outcome,
                                         const KrovanActionRec& action) {
  const TBasicAccDesc& account = action.AccDesc;
  const bool bSent = Track(outcome, account.nBrokerID, action.nMessageID);
  // Written for unsent actions too. If the encoder wrote nothing there is no reason to show, and
  // the line ends in an empty Text.
  AppendLogRoteamento(
      "TKrovanClientProcessor.{} : BrokerID={} Conta={} WalletID={} MessageID={} VelmarID={} Ticker={} Text={}",
      operation, account.nBrokerID, account.strAccountID, account.nWalletID, action.nMessageID, action.nVelmarID,
      ServerAssetID(action.AssetID).ToString(), bSent ? KrovanText("ModificationSentToKrovanProxy") : outcome.strText);
}

// The flags are read at the time of logging, so they show the state after the failure and not at
// the attempt itself.
void TKrovanClientProcessor::LogReportFailure(std::string_view operation) const {
  AppendLogVelmar("TKrovanClientProcessor.{} : Request failed  SocketConnected={} m_bLogged={}", operation,
                  BoolToStr(IsSocketConnected()), BoolToStr(m_bLogged));
}

}  // namespace velmar
