#include "hub/qvl_data_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/guarded.h"
#include "core/messages.h"
#include "hub/data_feed_manager.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowSubscriber = 500'000'000;
constexpr std::int64_t c_nSlowCreation = 1'000'000'000;

// An answer or an error for one ticker: the answer replaces what was stored, an error leaves no answer.
template <class Record>
void Store(std::map<std::string, std::optional<Record>>& data, std::map<std::string, TQvlErrorCode>& status,
           const std::string& ticker, std::optional<Record> answer, TQvlErrorCode code) {
  data[ticker] = std::move(answer);
  status[ticker] = code;
}

}  // namespace

TBaseQvlDataManager::TBaseQvlDataManager(TWindowMailbox& mailbox)
    : m_WndHandle(mailbox, [this](TMessage& message) {
        GuardedSilent(
            fmt::format("TBaseQvlDataManager.ProcessMessage: Message: {} | ", GetWindowMessageName(message.ID())),
            [&] { ProcessMessage(message); });
      }) {}

void TBaseQvlDataManager::RequestARRGData(const std::string& a_strTicker) {
  const auto data = m_dctARRGData.find(a_strTicker);
  if (data != m_dctARRGData.end() && m_dctARRGStatus.contains(a_strTicker)) return NotifyARRGSubscribers(a_strTicker);
  Store<TARRGDataResponse>(m_dctARRGData, m_dctARRGStatus, a_strTicker, std::nullopt, c_qvlPending);
  if (TDataFeedManager* hub = DataFeedManager()) hub->RequestQvlARRGData(a_strTicker);
}

void TBaseQvlDataManager::ProcessMessage(TMessage& message) { Dispatch(message); }

void TBaseQvlDataManager::Dispatch(TMessage& message) {
  switch (message.ID()) {
    case WM_SERVICE_STATE: return ProcessServiceState(message.Get<TServiceConnectionState>());
    case WM_Qvl_ARRG_DATA: {
      auto [ticker, answer] = message.Take<std::string, TARRGDataResponse>();
      std::ranges::reverse(answer.lstQuarters);
      Store(m_dctARRGData, m_dctARRGStatus, ticker, std::optional(std::move(answer)), c_qvlAnswered);
      return NotifyARRGSubscribers(ticker);
    }
    case WM_Qvl_ARRG_DATA_ERROR: {
      const auto [ticker, code] = message.Take<std::string, TQvlErrorCode>();
      Store<TARRGDataResponse>(m_dctARRGData, m_dctARRGStatus, ticker, std::nullopt, code);
      return NotifyARRGSubscribers(ticker);
    }
    default: return;
  }
}

void TBaseQvlDataManager::ProcessServiceState(TServiceConnectionState state) {
  if (state == m_scsServiceConnection) return;
  m_scsServiceConnection = state;
  if (state == TServiceConnectionState::scsServiceConnected) ResendPendingRequests();
  AppendLogVelmar("TBaseQvlDataManager.ProcessServiceState: {}", ServiceStateToString(state));
}

void TBaseQvlDataManager::ResendPendingRequests() {
  TDataFeedManager* hub = DataFeedManager();
  if (!hub) return;
  for (const auto& [ticker, status] : m_dctARRGStatus) hub->RequestQvlARRGData(ticker);
}

void TBaseQvlDataManager::NotifyARRGSubscribers(const std::string& ticker) {
  const auto& answer = m_dctARRGData[ticker];
  const TQvlErrorCode status = m_dctARRGStatus[ticker];
  Notify("TBaseQvlDataManager.NotifyARRGSubscribers: strTicker=", ticker, [&](IQvlSubscriber& subscriber) {
    subscriber.OnARRGData(ticker, answer ? &answer->lstQuarters : nullptr,
                          answer && answer->pForecast ? &*answer->pForecast : nullptr, status);
  });
}

// From the last subscriber to the first; one that throws is removed and reported, and the walk goes on.
template <class Call>
void TBaseQvlDataManager::Notify(std::string_view prefix, const std::string& ticker, Call&& call) {
  m_lstSubscribers.ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    const std::string text = fmt::format("{}{} | {}", prefix, ticker, item.strName);
    const TStopwatch watch;
    try {
      call(*item.pValue);
    } catch (...) {
      m_lstSubscribers.Remove(item);
      return TExceptionObject::SilentException(this, text + " | ERROR=" + CurrentExceptionMessage());
    }
    if (const auto elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowSubscriber) {
      AppendLogPerformance(text, PerformanceLogType::pltVelmar, elapsed);
    }
  });
}

void TQvlDataManager::ProcessMessage(TMessage& message) {
  const auto notifyATV = [&](const std::string& ticker) {
    const auto& data = m_dctATVData[ticker];
    const TQvlErrorCode status = m_dctATVStatus[ticker];
    Notify("TQvlDataManager.NotifyATVSubscribers: strTicker=", ticker,
           [&](IQvlSubscriber& subscriber) { subscriber.OnATVData(ticker, data ? &*data : nullptr, status); });
  };
  const auto notifyHistory = [&](const std::string& ticker) {
    const auto& data = m_dctATVHistoryData[ticker];
    const TQvlErrorCode status = m_dctATVHistoryStatus[ticker];
    Notify("TQvlDataManager.NotifyATVHistorySubscribers: strTicker=", ticker, [&](IQvlSubscriber& subscriber) {
      subscriber.OnATVHistoryData(ticker, data ? &data->lstHistory : nullptr, status);
    });
  };
  switch (message.ID()) {
    case WM_Qvl_ATV_DATA: {
      auto [ticker, answer] = message.Take<std::string, TQvlATVSubscriber>();
      Store(m_dctATVData, m_dctATVStatus, ticker, std::optional(std::move(answer)), c_qvlAnswered);
      return notifyATV(ticker);
    }
    case WM_Qvl_ATV_DATA_ERROR: {
      const auto [ticker, code] = message.Take<std::string, TQvlErrorCode>();
      Store<TQvlATVSubscriber>(m_dctATVData, m_dctATVStatus, ticker, std::nullopt, code);
      return notifyATV(ticker);
    }
    case WM_Qvl_ATV_HISTORY_DATA: {
      auto [ticker, answer] = message.Take<std::string, TQvlATVHistoryDataResponse>();
      Store(m_dctATVHistoryData, m_dctATVHistoryStatus, ticker, std::optional(std::move(answer)), c_qvlAnswered);
      return notifyHistory(ticker);
    }
    case WM_Qvl_ATV_HISTORY_DATA_ERROR: {
      const auto [ticker, code] = message.Take<std::string, TQvlErrorCode>();
      Store<TQvlATVHistoryDataResponse>(m_dctATVHistoryData, m_dctATVHistoryStatus, ticker, std::nullopt, code);
      return notifyHistory(ticker);
    }
    default: return TBaseQvlDataManager::ProcessMessage(message);
  }
}

void TQvlDataManager::ResendPendingRequests() {
  TBaseQvlDataManager::ResendPendingRequests();
  TDataFeedManager* hub = DataFeedManager();
  if (!hub) return;
  for (const auto& [ticker, status] : m_dctATVStatus) hub->RequestQvlATVSubscriber(ticker, true);
  for (const auto& [ticker, status] : m_dctATVHistoryStatus) hub->RequestQvlATVHistoryData(ticker);
}

void CreateQvlDataManager() {
  const TStopwatch watch;
  if (!g_QvlDataManager) {
    GuardedSilent("TQvlDataManager Failed | ",
                  [] { g_QvlDataManager = std::make_unique<TQvlDataManager>().release(); });
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowCreation) {
    AppendLogPerformance("CreateQvlDataManager : ", PerformanceLogType::pltVelmar, elapsed);
  }
}

void DestroyQvlDataManager() {
  const std::unique_ptr<TQvlDataManager> manager(std::exchange(g_QvlDataManager, nullptr));
}

int GetQvlQuadrant(float direction, float acceleration) { return QvlQuadrantCode(direction, acceleration); }

}  // namespace velmar
