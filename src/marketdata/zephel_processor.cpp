// The session's life, its message switch and its clock.

#include "marketdata/zephel_processor.h"
#include "core/guarded.h"

#include <fmt/format.h>

#include "core/mailboxes.h"
#include "core/registry_config.h"
#include "logging/log_lifecycle.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "marketdata/trevane_export.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_messages.h"
#include "model/market/exchange_manager.h"
#include "model/market/packed_items.h"
#include "model/market/zephel_manager.h"
#include "model/ports/data_manager.h"
#include "model/ports/market_data_feed.h"
#include "net/ping_manager.h"
#include "platform/number_text.h"
#include "platform/text.h"

// The counts of a clock signal's line, made into their text by the log writer.
template <>
struct fmt::formatter<velmar::TZephelAliveCounts> : fmt::formatter<std::string_view> {
  // The string that Text returns lives until the end of this return statement, so the view of it
  // stays valid while the base formatter copies it out.
  auto format(const velmar::TZephelAliveCounts& counts, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(counts.Text(), context);
  }
};

namespace velmar {
namespace {

using enum TZephelMessage;

constexpr std::uint32_t c_nHistoryTimeout = 25'000;
constexpr std::uint32_t c_nChecksumTimeout = 90'000;
constexpr std::uint32_t c_nSubscriberStatsDelay = 300'000;

// Read once, when the processor is constructed; the result goes into a const member, so a later
// change of the setting is not seen by a processor that already exists.
std::int32_t LoadLastAdjustID() { return ReadRegInteger(ProgramRegistryKey(), "AdjustHistory2", 0); }

// Sorts a duration in nanoseconds by the highest threshold it has reached: 12 seconds gives
// "10sec", 7 seconds gives "5sec", and whatever is below 5 seconds gives "1sec", even 0.6 seconds.
std::string_view SlownessBand(std::int64_t elapsed) {
  if (elapsed >= 10 * NanosPerSecond) return "10sec";
  return elapsed >= 5 * NanosPerSecond ? "5sec" : "1sec";
}

// The label is repeated before each market, so "Book" gives " BookBMF=1 BookBovespa=2" and so on.
// The leading space lets the groups be appended one after another without a separator.
void AppendCounts(fmt::memory_buffer& text, std::string_view label, const TZephelMarketCounts& counts) {
  fmt::format_to(fmt::appender(text), " {0}BMF={1} {0}Bovespa={2} {0}Cripto={3} {0}Marlow={4}", label, counts.nBMF,
                 counts.nBovespa, counts.nCripto, counts.nMarlow);
}

}  // namespace

std::string TZephelAliveCounts::Text() const {
  fmt::memory_buffer text;
  AppendCounts(text, "Book", Book);
  AppendCounts(text, "Trades", Trades);
  if (lstReplayQuotes.empty()) AppendCounts(text, "Quotes", Quotes);
  for (const auto& [serie, count] : lstReplayQuotes) {
    fmt::format_to(fmt::appender(text), " ReplayAsset={} (ReplayQuotes={})", serie, count);
  }
  return fmt::to_string(text);
}

// The request handlers and timers keep callbacks that hold `this`, so the processor must stay at
// one address and outlive them. All four timers start disabled and are enabled when there is
// something to time.
TZephelClientProcessor::TZephelClientProcessor(TZephelClient& parent, BrivantoServiceType service)
    : TCustomClientProcessor(parent, service),
      m_Client(parent),
      m_ssrTinyBook("TinyBook", parent.GetServiceID(),
                    std::bind_front(&TZephelClientProcessor::OnSendTinyBookRequest, this)),
      m_ssrDataSerie("DataSerie", parent.GetServiceID(),
                     std::bind_front(&TZephelClientProcessor::OnSubscribeDataSerie, this)),
      m_ssrInfoTicker("InfoTicker", parent.GetServiceID(),
                      std::bind_front(&TZephelClientProcessor::OnSendInfoTickerRequest, this)),
      m_History(m_Log),
      m_tmrHistoricTimer(TVelmarTimer::Disabled("TZephelClientProcessor.m_tmrHistoricTimer", c_nHistoryTimeout,
                                                [this] { OnHistoricTimerProc(); })),
      m_tmrDataSerieTimer(TVelmarTimer::Disabled("TZephelClientProcessor.m_tmrDataSerieTimer", c_nHistoryTimeout,
                                                 [this] { OnDataSerieTimerProc(); })),
      m_tmrChecksumTimer(TVelmarTimer::Disabled("TZephelClientProcessor.m_tmrChecksumTimer", c_nChecksumTimeout,
                                                [this] { OnChecksumTimerProc(); })),
      m_nLastAdjustID(LoadLastAdjustID()),
      m_tmrSubscriberCountStats(TVelmarTimer::Disabled("TZephelClientProcessor.m_tmrSubscriberCountStats",
                                                       c_nSubscriberStatsDelay, [this] { OnSubscriberStatsTimer(); })) {
  m_RSAAlgorithm = TKeyExchangeMode::ClientRSA2048ServerRSA2048;
}

// Defined here and not in the header, where TTrevaneExport is merely declared: the unique_ptr
// needs the complete type to delete it.
TZephelClientProcessor::~TZephelClientProcessor() = default;

// The timers are stopped first because their callbacks use this object, and the base class is torn
// down last. After the reset TrevaneExport() gives null again.
void TZephelClientProcessor::ExecuteDestroy() {
  for (auto* timer : {&m_tmrHistoricTimer, &m_tmrDataSerieTimer, &m_tmrChecksumTimer, &m_tmrSubscriberCountStats}) {
    timer->SetEnabled(false);
  }
  m_TrevaneExport.reset();
  TCustomClientProcessor::ExecuteDestroy();
}

// Calling this again keeps the export that exists, so pointers obtained from TrevaneExport() are
// not invalidated by a repeated call.
void TZephelClientProcessor::UpdateHandles() {
  if (!m_TrevaneExport) m_TrevaneExport = std::make_unique<TTrevaneExport>();
}

void TZephelClientProcessor::Connected() {
  TCustomClientProcessor::Connected();
  // A server that lowers the key exchange does so at each connection; the next one may be another server.
  m_RSAAlgorithm = TKeyExchangeMode::ClientRSA2048ServerRSA2048;
  // What was queued or in flight for checksums belonged to the previous connection, so both are
  // dropped here, for live and replay alike.
  m_History.ResetForConnection();
  m_lstRequestCheckSum.clear();
  m_RequestChecksum.reset();
  // A replay connection stops here: it neither clears the stored checksums nor gathers subscriber
  // statistics.
  if (!IsLiveService()) return;
  if (auto* data = g_DataManager.load()) data->ClearChecksum(m_Client.Exchanges());
  StartSubscriberStats();
}

// Takes the session down in separately guarded blocks, so that the later steps do not depend on
// the success of the earlier ones. Within one block a step that throws skips the rest of that
// block. The base class comes last, after the subscriptions are marked for renewal and the hub has
// been told.
void TZephelClientProcessor::Disconnect() {
  m_CountBook = m_CountTrade = m_CountQuote = {};
  GuardAndReport("TZephelClientProcessor.Disconnect : 1 : ", [this] {
    ReportDisconnection();
    ClearEncryptionKeys();
    m_tmrHistoricTimer.SetEnabled(false);
    m_tmrDataSerieTimer.SetEnabled(false);
    m_ssrTinyBook.Stop();
    m_ssrDataSerie.Stop();
    m_ssrInfoTicker.Stop();
    // Series and tiny books are submitted again after the login; ticker information only resumes.
    m_ssrInfoTicker.RequeueTimedOut();
    SettleHistoryRequests();
    FreeHistoricLists();
  });
  m_lstTickerList.clear();
  m_lstRcvdDataSerieChecksum.clear();
  // No answer can come any more, and an entry would refuse the same request for ever.
  std::erase_if(m_dctPendingRequests,
                [](const auto& entry) { return std::holds_alternative<TIVRankRequest>(entry.second); });
  // The subscriptions are kept and marked, not removed, so that StartDataRequest can ask for them
  // again after the next login.
  GuardAndReport("TZephelClientProcessor.Disconnect : 4 : ", [this] { UnsubscribeAll(); });

  // The hub is told when the connection lost was the primary one, so this has to know the primary
  // state before the base class finishes the disconnection.
  if (auto* hub = g_MarketDataFeed.load(); hub && m_Client.IsPrimary()) hub->ChangePrimaryZephel(GetClientIndex());
  m_Log("TZephelClientProcessor.Disconnect : BeforeInherited");
  TCustomClientProcessor::Disconnect();
}

// The global is loaded once, so that the null test and both calls use the same pointer. Without a
// data manager nothing is reported.
void TZephelClientProcessor::ReportDisconnection() {
  auto* data = g_DataManager.load();
  if (!data) return;
  data->ClearCalcPendingQuotes(ExchangeManager(), m_nstService);
  data->AddConnectionStateSafe({.csState = TConnectionState::csDisconnected,
                                .nstClient = m_nstService,
                                .nClientIndex = GetClientIndex(),
                                .arExchanges = m_Client.Exchanges()});
}

// The count of out-of-order items describes the download being dropped, so it goes back to zero
// together with the partial answers.
void TZephelClientProcessor::FreeHistoricLists() {
  m_lstAgentsSummaries.clear();
  m_lstPlayersHistory.clear();
  m_nDeletedCotations = 0;
}

// The text is built inside the callback, while the exception is still being handled, because
// DescribeCurrentException takes no argument and has to find it. A context such as "X : 1 : "
// gives "X : 1 : ERROR=..." in both the log and the report.
void TZephelClientProcessor::GuardAndReport(std::string_view context, const std::function<void()>& body) const {
  Guarded(body, [&](const std::string&) {
    const auto text = fmt::format("{}ERROR={}", context, DescribeCurrentException());
    m_Log.Write(text);
    TExceptionObject::SilentException(this, text);
  });
}

TZephelManager& TZephelClientProcessor::ZephelManager() { return Deref(g_ZephelManager.load()); }

bool TZephelClientProcessor::IsReplay(const TAssetIdentifier& asset) const { return ExchangeManager().IsReplay(asset); }

TAssetIdentifier TZephelClientProcessor::DeTranslate(const TAssetIdentifier& asset) {
  return ZephelManager().DeTranslateAssetID(asset);
}

TAssetIdentifier TZephelClientProcessor::Translate(const TAssetIdentifier& asset) {
  return ZephelManager().TranslateAssetID(asset);
}

// A frame that does not fit is refused before it reaches the socket. The result is the same false
// as for a failed send, so a caller cannot tell the two apart; the log entry can.
bool TZephelClientProcessor::SendRequest(const TRequestFrame& frame) {
  if (frame.Fits()) return SendMessageToServer(frame.arBytes);
  AppendLogError("TZephelClientProcessor.SendRequest: [TooLong] | MsgID={} Request={}", Ord(frame.ID),
                 EnumName(frame.ID));
  return false;
}

std::int32_t TZephelClientProcessor::GetMessageSize(TByteSpan data, std::uint8_t id) {
  return ZephelMessageSize(data, id);
}

// An id outside the enumeration takes the base class's name. That includes MsgExchangeCertificate,
// 114, which is a constant beside the enumerators and not one of them.
std::string TZephelClientProcessor::GetMessageName(std::uint8_t id) const {
  const TZephelMessage message{id};
  return IsKnownEnum(message) ? EnumName(message) : TCustomClientProcessor::GetMessageName(id);
}

// The result is the handling time in nanoseconds. A frame not handled here goes to the base class,
// whose own result is returned, so one frame is not measured and reported twice by this method.
std::int64_t TZephelClientProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  const TStopwatch watch;
  if (!DispatchSessionMessage(frame, id)) return TCustomClientProcessor::ProcessMessage(frame, id);
  return NoteHandlingTime("TZephelClientProcessor", id, watch.ElapsedNanos());
}

// True means that the frame is finished with, even if it was ignored; false passes it on to the
// base class. Message kinds that are expected but unused must therefore be listed here, or they
// would go on to the base class. Converting an unlisted id is well defined, as the enumeration has
// a fixed underlying type of one byte.
bool TZephelClientProcessor::DispatchSessionMessage(TByteSpan frame, std::uint8_t id) {
  switch (TZephelMessage{id}) {
    case MsgClockSignal: ProcessImAlive(frame); return true;
    case MsgLoginResult: ProcessLoginResult(frame); return true;
    case MsgTickerListSignal: ProcessTickerListSignal(frame); return true;
    case MsgAgentsSummary: ProcessAgentsSummary(frame); return true;
    case MsgAckReply: ProcessAckReply(); return true;
    case MsgNewInfoTickerDynamic: ProcessNewInfoTickerDynamic(frame); return true;
    case MsgServerTimezone: ProcessTimeZoneServer(frame); return true;
    case MsgSubscribeResponse: ProcessSubscribeResponse(frame); return true;
    case MsgHardLogout: ProcessHardlogout(frame); return true;

    // Expected, and of no use to the library.
    case MsgMiniBookSignal:
    case MsgMarketOpen:
    case MsgMarketClose:
    case MsgNewsHeader:
    case MsgInfoHistory:
    case MsgNewsHistory:
    case MsgNewsBody:
    case MsgTinyBookSignal:
    case MsgBookUpdateSignal:
    case MsgBookCancelSignal:
    case MsgInfoTickerSignal:
    case MsgBookUpdateBigSignal: return true;

    default:
      // The certificate's id is not an enumerator, so it is tested here and not under a case label
      // of its own.
      if (TZephelMessage{id} != MsgExchangeCertificate) return false;
      ProcessExchangeCertificate(frame);
      return true;
  }
}

// NoteHandlingTime calls this for handlers that took more than 500 milliseconds. The cast to
// double keeps the fraction: 1,230,000,000 ns is sent as 1.23 seconds, where an integer division
// would give 1.
void TZephelClientProcessor::ReportSlowHandler(std::string_view className, std::uint8_t id,
                                               std::int64_t elapsed) const {
  const auto name = GetMessageName(id);
  m_Log.Performance(fmt::format("{}.ProcessMessage({}) : ", className, name), elapsed);
  SendStatistic(TVelmarStatisticType::stDelayZephel, name,
                Format("%.2n", static_cast<double>(elapsed) / NanosPerSecond), SlownessBand(elapsed));
}

// The request goes out before the logging, and the logging has a guard of its own, so trouble in
// writing the line cannot hold back the sign of life.
void TZephelClientProcessor::SendImAlive(const std::string& status, TDateTime now) {
  SendRequest(BuildImAlive(now));
  Guarded(
      [&] {
        m_Log("TZephelClientProcessor.SendImAlive : {} SocketConnected={}", status, BoolToStr(IsSocketConnected()));
      },
      [&](const std::string& error) {
        AppendLogError("TZephelClientProcessor.SendImAlive : {} | Error={}", status, error);
      });
}

// The acknowledgement timer is started whatever SendRequest returned, so a request that could not
// be sent is timed like one that was.
void TZephelClientProcessor::SendAckRequest() {
  m_Log("TZephelClientProcessor.SendAckRequest");
  SendRequest(BuildAckRequest(GetServerDateTime()));
  m_Client.PingManager().ActivateAckTimer();
}

// The time of the last acknowledgement is put before the text, and the same full text goes to the
// server, the log and the base class.
void TZephelClientProcessor::SendCloseReason(TCloseReasonType reason, const std::string& text) {
  const auto fullText = DateTimeToStr(m_dtLastAckReceived) + " " + text;
  const bool sent = SendRequest(BuildCloseReason(reason, fullText));
  m_Log("TZephelClientProcessor.SendCloseReason : Disconnected - {} | Reason: {} Text={}",
        sent ? "Message sent to server" : "Unable to send message to server", CloseReasonToString(reason), fullText);
  // What is left in the receive buffer is given up before the base class goes on with the closing.
  m_bBufferError = true;
  m_nBufSize = 0;
  TCustomClientProcessor::SendCloseReason(reason, fullText);
}

// Takes the server's time from a clock signal and does the periodic work that hangs on it: the log
// line with the message counts, the publishing of the clock, and the release of history requests
// whose waiting time is over.
void TZephelClientProcessor::ProcessImAlive(TByteSpan frame) {
  const auto timeInQueue = TTimeMarker::AtMessageTime().nDelay * NanosPerMilli;
  const auto serverTime = AliveServerTime(frame);
  const auto reported = TServerTime::FromDateTime(serverTime);
  // A time that is no date would give every later date of this connection as 0, flagged as the server's.
  if (reported == TServerTime()) {
    // Thrown before anything is changed: the last valid server time stays in use, and the message
    // counts are carried over to the next signal.
    throw Exception(fmt::format("TZephelClientProcessor.ProcessImAlive : ServerTime={} is no date", serverTime));
  }
  // The server's time is stored with a local time marker taken at the same moment.
  m_stmLastServerTime = TServerTimeMarker::Create(reported, TTimeMarker::Create());

  // Taking the counts also resets them, so this must happen once per signal.
  const auto counts = TakeMessageCounts();
  m_Log("TZephelClientProcessor.ProcessImAlive : {}.{:03} | TimeSpentInQueue={} | CanSendMessage={}{}{}",
        DateTimeToStr(serverTime), MilliSecondOf(serverTime), MicrosecondsToLogText(timeInQueue),
        BoolToStr(CanSendMessage()), counts, GetMessageStatistics());

  // Process-wide clocks follow a single connection, the live primary one; replay and secondary
  // connections keep their time to themselves.
  if (IsLiveService() && m_Client.IsPrimary()) PublishServerClock();
  // The clock signal serves as the tick for requests that were put off, so sending resumes here
  // once one of them is due.
  if (m_History.ReleaseExpiredBackoffRequests()) SendRequestDataSerie();
}

// Hands over the counts and starts the next interval at zero: 120 books since the last signal are
// returned once, and the next call starts from 0. The replay series are turned into text now,
// since their map is cleared straight after.
TZephelAliveCounts TZephelClientProcessor::TakeMessageCounts() {
  TZephelAliveCounts counts{m_CountBook, m_CountTrade, m_CountQuote, {}};
  counts.lstReplayQuotes.reserve(m_dctCountQuote.size());
  for (const auto& [serie, count] : m_dctCountQuote) counts.lstReplayQuotes.emplace_back(serie.ToString(), count);
  m_dctCountQuote.clear();
  m_CountBook = m_CountTrade = m_CountQuote = {};
  return counts;
}

// The time zone is posted ahead of the clock if it has not gone out yet. A connection that has had
// no time zone message posts the initial -180 minutes.
void TZephelClientProcessor::PublishServerClock() {
  if (!m_bSentTimezone && PostTimeZone()) m_Log("TZephelClientProcessor.ProcessImAlive : TimeZone : {}", m_nTimeZone);
  if (const auto clock = g_ClockManagerHandle.load(); clock != NoWindow) {
    SafePostMessage(clock, WM_CLOCK, m_stmLastServerTime);
  }
  SetLogServerTime(m_stmLastServerTime);
  SetStructuredLogServerTime(m_stmLastServerTime);
  if (const auto calc = g_CalcDaemonThreadID.load()) SafePostThreadMessage(calc, WM_CLOCK, m_stmLastServerTime);
  SetStatisticClock(m_stmLastServerTime);
}

// The flag is set after the post. While there is no clock window it stays false, and
// PublishServerClock tries again at the next signal.
bool TZephelClientProcessor::PostTimeZone() {
  const auto clock = g_ClockManagerHandle.load();
  if (clock == NoWindow) return false;
  SafePostMessage(clock, WM_TIMEZONE_SERVER, m_nTimeZone);
  m_bSentTimezone = true;
  return true;
}

// Clearing the flag makes the new value count as unsent. A connection that is not primary just
// stores it; if it is live and becomes primary later, its next clock signal posts it.
void TZephelClientProcessor::ProcessTimeZoneServer(TByteSpan frame) {
  m_nTimeZone = TByteReader(Payload(frame)).Int32();
  m_bSentTimezone = false;
  if (m_Client.IsPrimary()) PostTimeZone();
  m_Log("TZephelClientProcessor.ProcessTimeZoneServer : TimeZone : {}", m_nTimeZone);
}

// The log line has to come before the assignment, because it shows the old session beside the new
// one.
void TZephelClientProcessor::BovespaMarketSessionChange(const TMarketSession& session) {
  m_Log.Performance(fmt::format("TZephelClientProcessor.BovespaMarketSessionChange OldSession={} CurrentSession={}",
                                m_msBovespaMarketSession.ToString(), session.ToString()),
                    0);
  m_msBovespaMarketSession = session;
}

// The pointer to member selects which counter to raise, so one method serves all three. Replay
// subscriptions are not counted.
void TZephelClientProcessor::CountSubscription(std::int32_t TSubscriberCounts::*kind) {
  if (IsLiveService()) ++(m_SubscriberCounts.*kind);
}

// Called for each live connection, so the counts start from zero and the full delay runs again,
// even if the timer was still going from the connection before.
void TZephelClientProcessor::StartSubscriberStats() {
  m_SubscriberCounts = {};
  m_tmrSubscriberCountStats.Restart();
}

// The timer switches itself off, which gives one report per start; subscriptions counted after
// that are not sent.
void TZephelClientProcessor::OnSubscriberStatsTimer() {
  m_tmrSubscriberCountStats.SetEnabled(false);
  // The names are bound by position, so they must follow the order of the fields in
  // TSubscriberCounts. Reordering those fields would compile and swap the reported numbers.
  const auto [series, tinyBooks, rankings] = m_SubscriberCounts;
  SendStatistic(TVelmarStatisticType::stZephelSubscriber, "DataSeries", std::to_string(series));
  SendStatistic(TVelmarStatisticType::stZephelSubscriber, "TinyBook", std::to_string(tinyBooks));
  SendStatistic(TVelmarStatisticType::stZephelSubscriber, "TrevaneRankAsset", std::to_string(rankings));
  m_Log.Performance(fmt::format("TZephelClientProcessor.OnSubscriberStatsTimer: DataSeriesCount={} TinyBookCount={} "
                                "TrevaneRankAssetCount={}",
                                series, tinyBooks, rankings),
                    0);
}

}  // namespace velmar
