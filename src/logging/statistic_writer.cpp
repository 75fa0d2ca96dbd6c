/*
 * Collects usage records from any thread and performance samples from its own, and posts both as
 * batches of JSON lines. Callers only append to m_lstStatistic under m_scCritica or post a
 * message; the configuration, batches and HTTP clients belong to the writer's thread. RunLoop
 * loads the configuration and then serves messages, and OnTimer decides when to sample and send. A
 * batch keeps its lines until the service accepts or rejects them, and a service that fails too
 * often is switched off. When the loop ends, Execute sends what is left without it.
 */
#include "logging/statistic_writer.h"

#include <algorithm>

#include "core/guarded.h"
#include "core/proxy_settings.h"
#include "core/registry_config.h"
#include "core/safe_post.h"
#include "core/text_utils.h"
#include "core/timer.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"

namespace velmar {
namespace {

using enum TVelmarStatisticType;

// Private to this thread; elsewhere the numbers mean other things.
constexpr TMessageID c_nInfoMessage = 1525;
constexpr TMessageID c_nClockMessage = 1526;

constexpr std::uint32_t c_nTimerIntervalMs = 10'000;
// Two ticks of 10 seconds make the round of 20 seconds in which the configured intervals are
// counted.
constexpr int c_nTicksPerRound = 2;
// With the default usage interval of 150, records go out every 15 rounds, which is 5 minutes.
constexpr int c_nUsageStepPerRound = 10;
constexpr std::int64_t c_nSlowMessageNs = 500 * NanosPerMilli;
// The host waits for the last send inside DLLFinalize.
constexpr std::int64_t c_nLastSendTimeoutMs = 2'000;

// How many records of a type one writer accepts in all: Queue takes from this allowance and
// nothing here refills it.
constexpr std::int32_t SendLimit(TVelmarStatisticType type) {
  if (IsOneOf(type, stInvalidCert, stZephelInvalid, stAssetMarqueeForm, stUnsupportedFrequency)) return 1;
  if (type == stInvalidOrderHistory) return 10;
  return IsOneOf(type, stCloseReason, stSocketClosed, stVelmarTimer) ? 300 : 10'000;
}

// The service would refuse the same batch again.
constexpr bool IsRejection(int status) { return IsOneOf(status, 400, 403, 406, 409, 412, 417, 501); }

// The count starts again from 0 and drops any excess: with step 10 and interval 25 it is due at
// 30, then needs another 30. An interval no larger than the step is due on every call.
bool IsDue(int& count, int step, int interval) {
  count += step;
  if (count < interval) return false;
  count = 0;
  return true;
}

// One entry is an action line and a document line. A document must hold no raw line break, which
// would end it early.
void AppendDocument(std::string& batch, std::string_view document) {
  batch.append("{\"index\":{}}\r\n").append(document).append("\r\n");
}

// The result goes into the JSON without quotes, where a text that is no number would spoil the
// document.
std::string_view NumberOrZero(std::string_view text) { return IsNumberText(text) ? text : "0"; }

// `samples` must not be empty, both for back() and for the divisions; SendPerformanceData checks
// that first. The adapter type is that of the latest sample.
TPerfData Average(const std::vector<TPerfData>& samples) {
  TPerfData average{.strAdapterType = samples.back().strAdapterType};
  for (const auto percentage :
       {&TPerfData::dMemoryTotal, &TPerfData::dMemoryVelmar, &TPerfData::dCPUTotal, &TPerfData::dCPUVelmar}) {
    for (const TPerfData& sample : samples) average.*percentage += sample.*percentage;
    average.*percentage /= static_cast<double>(samples.size());
  }
  for (const auto count : {&TPerfData::nGDIVelmar, &TPerfData::nObjVelmar}) {
    for (const TPerfData& sample : samples) average.*count += sample.*count;
    average.*count /= samples.size();
  }
  return average;
}

}  // namespace

TStatisticWriter::TStatisticWriter(std::string fileVersion)
    : m_strFileVersion(std::move(fileVersion)),
      m_nFileVersion(VersionAsNumber(m_strFileVersion)),
      m_stmLastServerTime(TServerTimeMarker::FromOffset(GetZephelOffsetToLocalUTCReference())) {
  for (std::size_t type = 0; type < c_nStatisticTypeCount; ++type) {
    m_arStatSendLimit[type] = SendLimit(static_cast<TVelmarStatisticType>(type));
  }
  m_Thread.SetPriority(TThreadPriority::tpLower);
}

TStatisticWriter::~TStatisticWriter() {
  // Stopped first, while the members that Execute works on still exist.
  m_Thread.Stop();
  AppendLogVelmar("TStatisticWriter.Destroy ThreadID={}", m_Thread.ThreadID());
}

// `make` runs under the lock and only once the record is accepted, so a record over its limit
// costs no text copies.
template <class Make>
void TStatisticWriter::Queue(TVelmarStatisticType type, const Make& make) {
  if (m_Thread.Terminated()) return;
  const std::scoped_lock lock(m_scCritica);
  // Charged when the record is queued, not when it is sent: with a limit of 1, the first record
  // takes it to 0 and later ones are dropped.
  std::int32_t& allowance = CheckedAt(m_arStatSendLimit, Ord(type));
  if (allowance == 0) return;
  --allowance;
  m_lstStatistic.push_back(make());
}

void TStatisticWriter::WriterSendStatistic(TStatisticRec record) {
  Queue(record.stType, [&] { return std::move(record); });
}

void TStatisticWriter::WriterSendStatistic(TVelmarStatisticType type, std::string_view message, std::string_view value,
                                           std::string_view value2) {
  Queue(type, [&] { return TStatisticRec{std::string(message), std::string(value), std::string(value2), type}; });
}

void TStatisticWriter::WriterRefreshStatisticInfo(std::string_view product, bool bIsDeveloper) {
  if (m_Thread.Terminated()) return;
  // Posted rather than stored, so that m_Info is touched only on the writer's thread and needs no
  // lock.
  SafePostThreadMessage(m_Thread.ThreadID(), c_nInfoMessage, TStatisticInfoRec{std::string(product), bIsDeveloper});
}

void TStatisticWriter::SetClock(const TServerTimeMarker& marker) {
  if (!m_Thread.Terminated()) SafePostThreadMessage(m_Thread.ThreadID(), c_nClockMessage, marker);
}

void TStatisticWriter::Execute() {
  Guarded("TStatisticWriter.Execute", [this] { RunLoop(); });
  // From here on Queue drops new records, also when RunLoop ended by an exception or had nothing
  // to send.
  m_Thread.Terminate();
  // RunLoop may have returned before it set the event; without this, a thread that waits for the
  // start would go on waiting.
  m_evStarted.Set();
  AppendLogVelmar("TStatisticWriter.Execute Terminated ThreadID={}", m_Thread.ThreadID());

  // Must precede the two sends: it makes PostBatch wait for the answer instead of leaving it to a
  // loop that no longer runs.
  m_bLoopEnded = true;
  SendPerformanceData();
  SendStatisticsData();
  // A client belongs to the thread that used it.
  for (auto* client : {&m_ConfigHttpClient, &m_Usage.Client, &m_Performance.Client}) client->reset();
  m_Usage.bPosting = m_Performance.bPosting = false;
}

void TStatisticWriter::RunLoop() {
  // Created disabled, so that no tick comes before the configuration and the clients are there.
  TVelmarTimer timer = TVelmarTimer::Disabled("TStatisticWriter.m_Timer", c_nTimerIntervalMs, [this] { OnTimer(); });
  m_Proxy = GetSelectedProxy();
  GetDefaultConfig();
  // Only starts the request. The answer comes later, so CreateClients and the test below work with
  // the default configuration.
  GetRemoteConfig();
  CreateClients();
  if (!SendsAnything()) return;

  timer.SetEnabled(true);
  m_evStarted.Set();
  while (auto message = m_Thread.Loop().Get()) {
    MessageHandler(*message);
    TMessageLoop::Dispatch(*message);
  }
}

// Messages are told apart by the type of their payload, not by their number. Those with neither
// payload pass through untouched to Dispatch.
void TStatisticWriter::MessageHandler(TMessage& message) {
  const TStopwatch watch;
  if (auto* info = message.Find<TStatisticInfoRec>()) m_Info = std::move(*info);
  if (const auto* marker = message.Find<TServerTimeMarker>()) m_stmLastServerTime = *marker;
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageNs) {
    AppendLogPerformance("TStatisticWriter.MessageHandler : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TStatisticWriter::OnTimer() {
  if (!IsDue(m_nCount, 1, c_nTicksPerRound)) return;
  const TStatisticService& usage = m_Config.Usage;
  const TStatisticService& performance = m_Config.Performance;
  // The enabled test stands first, so the count of a disabled service does not advance. Sampling
  // precedes sending, so this round's sample joins the average: with intervals of 5 and 60, 12
  // samples make one document.
  if (performance.bEnabled && IsDue(m_nPerfCollectCount, 1, m_Config.nPerfCollectInterval)) {
    m_lstPerformance.push_back(CollectPerfData());
  }
  if (usage.bEnabled && IsDue(m_Usage.nSendCount, c_nUsageStepPerRound, usage.nSendInterval)) SendStatisticsData();
  if (performance.bEnabled && IsDue(m_Performance.nSendCount, 1, performance.nSendInterval)) SendPerformanceData();
}

void TStatisticWriter::GetDefaultConfig() {
  GuardedLog("TStatisticWriter.GetDefaultConfig : ERRO=", [this] { m_Config = DefaultStatisticConfig(); });
  AppendLogError("TStatisticWriter.GetDefaultConfig");
}

void TStatisticWriter::GetRemoteConfig() {
  GuardedSilent("TStatisticWriter.GetRemoteConfig: ", [this] {
    THttpRequest request{.strUrl = RemoteStatisticConfigUrl()};
    // Asked only when SendsAnything already holds, so the remote file cannot start a writer that
    // the local settings left idle.
    if (request.strUrl.empty() || !SendsAnything()) return;
    ConfigureHttpProxy(request);
    m_ConfigHttpClient = std::make_unique<THttpClient>();
    m_ConfigHttpClient->SendAsync(std::move(request),
                                  [this](const THttpResponse& response) { GetRemoteConfigDone(response); });
  });
}

void TStatisticWriter::GetRemoteConfigDone(const THttpResponse& response) {
  GuardedSilent("TStatisticWriter.GetRemoteConfigDone: ", [&] {
    if (response.nStatus == 200 && ApplyRemoteStatisticConfig(m_Config, response.strBody, m_strFileVersion)) {
      AppendLogVelmar("TStatisticWriter.GetRemoteConfig : OK");
    }
  });
  // Outside the guarded part, so the client for this single request also goes when the file was
  // malformed.
  m_ConfigHttpClient.reset();
}

void TStatisticWriter::CreateClients() {
  if (SendsAnything() && !m_Usage.Client && !m_Performance.Client) {
    AppendLogVelmar("TStatisticWriter.CreateContext : OK");
  }
  for (TChannel* channel : {&m_Usage, &m_Performance}) {
    // Creates only what is missing, so the send methods can call this again for a service that was
    // enabled after the start.
    if (channel->Service.bEnabled && !channel->Client) {
      channel->Client = std::make_unique<THttpClient>();
      channel->strClientUrl = channel->Service.strUrl + channel->Service.strRoute;
      AppendLogVelmar("TStatisticWriter.CreateClients : {} : OK", channel->strName);
    } else if (channel == &m_Usage || !channel->Service.bEnabled) {
      AppendLogError("TStatisticWriter.CreateClients : {} : Failed", channel->strName);
    }
  }
}

void TStatisticWriter::SendStatisticsData() {
  if (!m_Config.Usage.bEnabled) return;
  std::vector<TStatisticRec> records;
  {
    const std::scoped_lock lock(m_scCritica);
    // The swap keeps the lock short: callers do not wait while the documents are built and posted.
    records.swap(m_lstStatistic);
  }
  Guarded(
      [&] {
        if (!m_Usage.Client) CreateClients();
        for (const TStatisticRec& record : records) AppendDocument(m_Usage.strBatch, UsageDocument(record));
        // Lines left from a failed send keep the batch from being empty, so they are tried again
        // even when no new record came.
        if (m_Usage.strBatch.empty()) return;
        PostBatch(m_Usage);
        AppendLogVelmar("TStatisticWriter.SendStatisticsData : Execute : OK Count={}", records.size());
      },
      [this](const std::string& error) { WaitAndRetry(m_Usage, error); });
}

void TStatisticWriter::SendPerformanceData() {
  if (!m_Config.Performance.bEnabled) return;
  try {
    if (!m_Performance.Client) CreateClients();
    // Without a new sample nothing is posted, even if an earlier batch is still waiting.
    if (m_lstPerformance.empty()) return;
    // The exchange empties the list, so the next document averages only samples taken after this
    // one.
    AppendDocument(m_Performance.strBatch, PerformanceDocument(Average(std::exchange(m_lstPerformance, {}))));
    PostBatch(m_Performance);
  } catch (const std::exception&) {
    // The batch stays, and goes out with the next one.
  }
}

void TStatisticWriter::PostBatch(TChannel& channel) {
  THttpRequest request{.Method = THttpMethod::hmPost,
                       .strUrl = channel.strClientUrl,
                       .Headers = {{"Content-Type", "application/x-ndjson"}},
                       .strBody = channel.strBatch,
                       .Proxy = m_Proxy};
  // The body is a copy of the batch as it is now; this length tells AfterExecute which part of the
  // batch was sent.
  const std::size_t size = channel.strBatch.size();
  if (m_bLoopEnded) {
    // No loop is left to finish this request or one that is still under way, whose lines are in the batch too.
    channel.Client = std::make_unique<THttpClient>();
    request.nTimeoutMs = c_nLastSendTimeoutMs;
    return AfterExecute(channel, size, channel.Client->Send(request));
  }
  channel.bPosting = true;
  channel.Client->SendAsync(std::move(request), [this, &channel, size](const THttpResponse& response) {
    AfterExecute(channel, size, response);
    channel.bPosting = false;
  });
}

// Lines that joined the batch while the request was under way were not part of it, and stay whatever the answer.
void TStatisticWriter::AfterExecute(TChannel& channel, std::size_t sentSize, const THttpResponse& response) {
  const int status = response.nStatus;
  if (status == 200) {
    // If 300 bytes were sent and 120 joined meanwhile, the first 300 go and the 120 wait for the
    // next send.
    channel.strBatch.erase(0, sentSize);
    if (&channel == &m_Usage) {
      AppendLogVelmar("TStatisticWriter.OnStatAfterExecute : Sent : httpOK : After {} fails", channel.nErrorCount);
    }
    // Only failures in a row count towards the limit.
    channel.nErrorCount = 0;
    return;
  }

  const std::string& reason = response.Error == THttpError::heNone ? response.strReason : response.strError;
  // A 404 is logged like a rejection, but its lines stay in the batch for another try.
  if (IsRejection(status) || status == 404) {
    AppendLogError("TStatisticWriter.{} : {} : {}", channel.strCompletionName, status, reason);
  }
  if (!IsRejection(status)) return WaitAndRetry(channel, fmt::format("{} - {}", status, reason));
  AppendLogError("TStringList");
  // Rejected lines are dropped so that they cannot block later ones. The error count stays as it
  // was.
  channel.strBatch.erase(0, sentSize);
}

void TStatisticWriter::WaitAndRetry(TChannel& channel, std::string_view error) {
  // With a limit of 5, the sixth failure in a row switches the service off. Nothing waits here:
  // the retry is the next send that falls due.
  if (++channel.nErrorCount > channel.Service.nErrorLimit) channel.Service.bEnabled = false;
  m_strErrorMessage.append(m_strErrorMessage.empty() ? "" : " || ").append(error);
  if (SendsAnything()) return;
  AppendLogError("TStatisticWriter.WaitAndRetry : {}", m_strErrorMessage);
  // No service is left to send for, so the thread ends its loop instead of idling.
  m_Thread.Terminate();
}

std::string TStatisticWriter::TimestampField() const {
  const TDateTime serverTime = m_stmLastServerTime.ProjectToTick(GetTickCount64()).ToDateTime();
  const int offset = UtcOffsetMinutes();
  return fmt::format(R"("@timestamp":"{}{}{:02}:{:02}")",
                     FormatDateTime(R"(yyyy"-"mm"-"dd"T"hh":"nn":"ss"."zzz)", serverTime), offset < 0 ? '-' : '+',
                     std::abs(offset) / 60, std::abs(offset) % 60);
}

// A piece without braces that both kinds of document embed. The product stays empty until
// WriterRefreshStatisticInfo's message has been handled.
std::string TStatisticWriter::IdentityFields() const {
  return fmt::format(R"("version":"{}","versionAsNumber":{},"product":"{}","developer":{})",
                     JsonEscapeText(m_strFileVersion), m_nFileVersion, JsonEscapeText(m_Info.strProduct),
                     m_Info.bIsDeveloper);
}

// The three values go out twice, as text and as number: "12" gives "12" and 12, while "abc" gives
// "abc" and 0.
std::string TStatisticWriter::UsageDocument(const TStatisticRec& record) const {
  return fmt::format(R"({{"x64":false,{},"type":"{}","message":"{}","value":"{}","value2":"{}",{},)"
                     R"("messageAsNumber":{},"valueAsNumber":{},"valueAsNumber2":{}}})",
                     TimestampField(), StatisticTypeName(record.stType), JsonEscapeText(record.strMessage),
                     JsonEscapeText(record.strValue), JsonEscapeText(record.strValue2), IdentityFields(),
                     NumberOrZero(record.strMessage), NumberOrZero(record.strValue), NumberOrZero(record.strValue2));
}

std::string TStatisticWriter::PerformanceDocument(const TPerfData& sample) const {
  return fmt::format(R"({{{},{},"TotalCPU":{:.2f},"TotalMEM":{:.2f},"VelmarCPU":{:.2f},"VelmarMEM":{:.2f},)"
                     R"("VelmarGDI":{},"VelmarOBJ":{},"AdapterType":"{}"}})",
                     TimestampField(), IdentityFields(), sample.dCPUTotal, sample.dMemoryTotal, sample.dCPUVelmar,
                     sample.dMemoryVelmar, sample.nGDIVelmar, sample.nObjVelmar, JsonEscapeText(sample.strAdapterType));
}

}  // namespace velmar
