// Sending the requests for histories and checksums, and what becomes of those that get no answer.

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/usage_statistics.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_processor.h"
#include "model/market/page_data_serie.h"
#include "model/ports/calc_daemon.h"
#include "model/ports/connector_sender.h"
#include "model/ports/data_loader.h"
#include "model/ports/data_manager.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nComplete = 100;  // percent

// Whoever asked waits for an end, so a download that failed ends as one that found nothing.
void DeliverEmptyHistory(DataSerieRequest request) {
  auto* data = g_DataManager.load();
  if (!data) return;
  auto empty = CreateHistorySerie(request.DataSerieID, false);
  data->AddDataSerieHistorySafe(std::move(request), std::move(empty), false);
}

}  // namespace

void TZephelClientProcessor::RequestDataSerie(DataSerieRequest request) {
  m_History.AddRequestToQueue(std::move(request));
  SendRequestDataSerie();
}

void TZephelClientProcessor::RemoveRequestsFromQueue(const TDataSerieIdentifier& serie) {
  m_History.RemoveWaiting(serie);
  // Only a download of trades is long enough to be worth abandoning.
  const auto* current = m_History.Current();
  if (!serie.IsTradeSerie() || !current || current->DataSerieID != serie) return;
  m_Log("TZephelClientProcessor.RemoveRequestFromQueue: [Current] | {}", DataSerieRangeToStr(*current));
  m_History.TakeCurrent();
  SendRequestDataSerie();
}

void TZephelClientProcessor::SendRequestDataSerie() {
  if (!CanSendMessage()) return;
  GuardedSilent("TZephelClientProcessor.SendRequestDataSerie : ERROR=", [this] {
    if (const auto* current = m_History.Current()) {
      if (m_History.Waiting().size() == 1) {
        m_Log("TZephelClientProcessor.SendRequestDataSerie : AlreadyRequesting: {} | TryingToRequest: {}",
              current->DataSerieID.ToString(), m_History.Waiting().front().DataSerieID.ToString());
      }
      m_tmrDataSerieTimer.SetEnabled(true);
    } else if (m_History.HasWaiting()) {
      SendNextHistoryRequest();
    } else {
      m_tmrDataSerieTimer.SetEnabled(false);
      m_Log("TZephelClientProcessor.SendRequestDataSerie : [NoRequestsLeft]");
    }
  });
}

void TZephelClientProcessor::SendNextHistoryRequest() {
  const auto& request = m_History.TakeNextDataSerieRequest();
  m_tmrDataSerieTimer.Restart();
  m_nDownloadStartTime = GetNanoTickCount();
  m_nEmptyPackages = 0;

  const auto& asset = request.DataSerieID.AssetID;
  const auto range = DataSerieRangeToStr(request);
  m_Log("TZephelClientProcessor.SendRequestDataSerie : [{}] | {}", request.lstBatches ? "Batches" : "Request", range);
  if (!request.lstBatches) {
    const auto* kind = IsReplay(asset) ? "Replay  " : request.ThreadID != 0 ? "Checksum" : "Download";
    m_Log.Performance(fmt::format("TZephelClientProcessor:   {} : {}", kind, range), 0);
  }
  SendRequest(BuildHistoricDataSerieMsg(request, IsReplay(asset) ? DeTranslate(asset) : asset));
  ReportDataSerieProgress(c_nComplete, request.nProgress);
}

void TZephelClientProcessor::ReportDataSerieProgress(std::int64_t total, std::int64_t received) {
  const auto percent =
      total == 0 ? c_nComplete : Floor(static_cast<Extended>(std::min(received, total)) * c_nComplete / total);
  if (percent <= m_nLastProgress) return;
  m_nLastProgress = static_cast<std::int32_t>(percent);
  auto* request = m_History.Current();
  if (!request) return;
  request->nProgress = m_nLastProgress;
  if (request->ThreadID != 0) return;
  if (auto* host = g_ConnectorSender.load()) {
    host->AddProgressSafe({request->DataSerieID, m_nLastProgress});
  } else if (auto* data = g_DataManager.load()) {
    data->AddQuoteSerieProgressSafe(request->DataSerieID, m_nLastProgress);
  }
}

void TZephelClientProcessor::OnDataSerieTimerProc() {
  m_tmrDataSerieTimer.SetEnabled(false);
  m_Log("TZephelClientProcessor.OnDataSerieTimerProc: Timeout : TimerWas:{}", m_tmrDataSerieTimer.Interval());
  if (auto request = m_History.TakeCurrent()) HandleHistoryTimeout(std::move(*request));
  ResetDataSerieProgress();
  SendRequestDataSerie();
}

void TZephelClientProcessor::HandleHistoryTimeout(DataSerieRequest request) {
  const auto received = std::move(request.DataSerieHistory);
  const auto serie = request.DataSerieID;
  SendStatistic(TVelmarStatisticType::stDataSerieTimeOut, serie.ToString());
  m_Log.Performance("TZephelClientProcessor:   TimeOut  : " + serie.ToString(), 0);

  if (request.ThreadID != 0) return SafePostThreadMessage(request.ThreadID, WM_DATA_SERIE_CHECKSUM_TIMEOUT, serie);
  if (request.lstBatches) {
    ContinueBeforeLastBatch(request);
    return m_History.RetryAfterTimeout(std::move(request));
  }
  if (serie.IsDailySerie() || serie.IsTradeSerie()) {
    if (auto* loader = g_DataLoaderDS.load()) loader->AddQuoteSerieProgressSafe(serie, c_nComplete);
    return DeliverEmptyHistory(std::move(request));
  }
  // Every other series can be built from those two.
  auto* data = g_DataManager.load();
  if (auto* calc = data ? data->GetCalcDaemon() : nullptr) calc->CreateSerieLocally(serie);
  if (!received || received->Count() == 0) m_History.AddToTimeoutedList(std::move(request));
}

// A checksum thread's request is not settled: the next connection clears that thread's work.
void TZephelClientProcessor::SettleHistoryRequests() {
  if (const auto* current = m_History.Current(); current && current->ThreadID == 0) {
    RequestOnDisconect(*m_History.TakeCurrent());
  }
  for (auto& request : m_History.ExtractPartlyReceived()) RequestOnDisconect(std::move(request));
  ResetDataSerieProgress();
}

void TZephelClientProcessor::RequestOnDisconect(DataSerieRequest request) {
  auto received = std::move(request.DataSerieHistory);
  const int count = received ? received->Count() : 0;
  const auto summary =
      count == 0 ? fmt::format("Count: 0 Del:{}", m_nDeletedCotations)
                 : fmt::format("Count: {} Del: {} [{} - {}] Download", count, m_nDeletedCotations,
                               QuoteIDAt(*received, 0).ToString(), QuoteIDAt(*received, count - 1).ToString());
  m_Log.Performance(fmt::format("TZephelClientProcessor.RequestOnDisconect: History : {} {}",
                                request.DataSerieID.ToString(), summary),
                    GetNanoTickCount() - m_nDownloadStartTime);

  if (request.lstBatches) {
    const auto& asset = request.DataSerieID.AssetID;
    if (!IsAssetSubscribed(asset) && !IsReplay(asset)) return;
    ContinueBeforeLastBatch(request);
    return m_History.AddRequestToQueue(std::move(request));
  }
  if (count == 0) return DeliverEmptyHistory(std::move(request));
  if (count > 1) AppendLogError("previous: {}", QuoteIDAt(*received, count - 2).ToString());
  if (auto* data = g_DataManager.load()) data->AddDataSerieHistorySafe(std::move(request), std::move(received), true);
}

void TZephelClientProcessor::OnHistoricTimerProc() {
  m_tmrHistoricTimer.SetEnabled(false);
  m_Log("TZephelClientProcessor.OnHistoricTimerProc: Disconnected by Timeout : TimerWas:{}",
        m_tmrHistoricTimer.Interval());
  SendCloseReason(TCloseReasonType::crReconnectHistoricTimer, "");
  m_Client.Reconnect();
}

void TZephelClientProcessor::DataSerieChecksumRequest(TChecksumRequest request) {
  if (!MergeChecksumRequest(request)) {
    m_Log("TZephelClientProcessor.DataSerieChecksumRequest: [New] | {}", DataSerieChecksumRequestToStr(request));
    m_lstRequestCheckSum.push_back(std::move(request));
  }
  // Even behind others: those that came before the login have nothing else to start them.
  SendRequestDataSerieCheckSum();
}

// True when a request of the same series now stands for this one too.
bool TZephelClientProcessor::MergeChecksumRequest(const TChecksumRequest& request) {
  const auto absorb = [&](TChecksumRequest& other, std::string_view which) {
    other.dtStart = std::min(other.dtStart, request.dtStart);
    other.nRebuildCount = std::max(other.nRebuildCount, request.nRebuildCount);
    m_Log("TZephelClientProcessor.DataSerieChecksumRequest: [{}] | {}", which, DataSerieChecksumRequestToStr(request));
    return true;
  };
  const auto waiting = std::ranges::find(m_lstRequestCheckSum, request.DataSerieID, &TChecksumRequest::DataSerieID);
  if (waiting != m_lstRequestCheckSum.end()) return absorb(*waiting, "Replaced");
  return m_RequestChecksum && m_RequestChecksum->DataSerieID == request.DataSerieID &&
         request.dtStart >= m_RequestChecksum->dtStart && absorb(*m_RequestChecksum, "Current");
}

void TZephelClientProcessor::SendRequestDataSerieCheckSum() {
  constexpr std::string_view operation = "TZephelClientProcessor.SendRequestDataSerieCheckSum";
  while (!m_lstRequestCheckSum.empty() && !m_RequestChecksum && CanSendMessage()) {
    const auto& request = m_RequestChecksum.emplace(std::move(m_lstRequestCheckSum.front()));
    m_lstRequestCheckSum.pop_front();
    const auto text =
        fmt::format("{} Start Date:{}", request.DataSerieID.ToString(), DateTimeToLogStr(request.dtStart));
    if (request.dtStart != 0 && !IsDateInRange(request.dtStart)) {
      m_Log.Performance(fmt::format("{} ERROR : NOT SENT : {}", operation, text), 0);
      AbandonChecksumRequest();
    } else {
      SendRequest(BuildChecksumRequest(request));
      m_tmrChecksumTimer.Restart();
      m_Log.Performance(fmt::format("{}: {}", operation, text), 0);
    }
  }
}

void TZephelClientProcessor::AbandonChecksumRequest() {
  SafePostThreadMessage(m_RequestChecksum->ThreadID, WM_DATA_SERIE_CHECKSUM_TIMEOUT, m_RequestChecksum->DataSerieID);
  m_RequestChecksum.reset();
  m_lstRcvdDataSerieChecksum.clear();
}

void TZephelClientProcessor::OnChecksumTimerProc() {
  m_tmrChecksumTimer.SetEnabled(false);
  m_Log("TZephelClientProcessor.OnChecksumTimerProc: Timeout : TimerWas:{}", m_tmrChecksumTimer.Interval());
  if (!m_RequestChecksum) return;
  AbandonChecksumRequest();
  SendRequestDataSerieCheckSum();
}

void TZephelClientProcessor::RequestHistoryIVRank(const TIVRankRequest& request) {
  constexpr std::string_view operation = "TZephelClientProcessor.RequestHistoryIVRank";
  const auto text = IVRankRequestToStr(request);
  if (!CanSendMessage()) {
    return m_Log("{} : CanSendMessage : {} Valid={} Logged={}", operation, text, BoolToStr(IsSocketConnected()),
                 BoolToStr(m_bLogged));
  }
  const bool isPending = std::ranges::any_of(m_dctPendingRequests, [&](const auto& entry) {
    const auto* pending = std::get_if<TIVRankRequest>(&entry.second);
    return pending && SameIVRankRequestRange(*pending, request);
  });
  if (isPending) return m_Log("{} Already Requested :{}", operation, text);

  const auto requestID = GetNextUniqueID();
  if (SendRequest(BuildIVRankHistoryRequest(request, requestID))) m_dctPendingRequests.emplace(requestID, request);
  m_Log("{} Send :{}", operation, text);
}

}  // namespace velmar
