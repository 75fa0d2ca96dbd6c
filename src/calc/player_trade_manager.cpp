#include "calc/player_trade_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMaxPerWakeUp = 100;
constexpr std::int64_t c_nSlowMessageNs = 100 * NanosPerMilli;
constexpr std::int64_t c_nSlowTradesNs = 50 * NanosPerMilli;
constexpr std::int64_t c_nSlowNs = 30 * NanosPerMilli;

// Writes the line when the run took at least the threshold. A line given as a function is made only then.
template <class Line, class Run>
void Timed(std::int64_t nThreshold, Line&& line, Run&& run) {
  const TStopwatch stopwatch;
  run();
  const std::int64_t ns = stopwatch.ElapsedNanos();
  if (ns < nThreshold) return;
  if constexpr (std::is_invocable_v<Line&>) {
    LogCalcPerformance(line(), ns);
  } else {
    LogCalcPerformance(line, ns);
  }
}

bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.strTicker == b.strTicker && a.nBolsa == b.nBolsa && a.ftFeed == b.ftFeed;
}

}  // namespace

// One series.

TPlayerTradeSerie::TPlayerTradeSerie(std::int32_t nAgent, std::uint8_t nBolsa)
    : m_PlayerSerieID{nAgent, nBolsa}, m_lstMessages(m_PlayerSerieID) {}

bool TPlayerTradeSerie::IsTradeInFilter(const TPlayerTrade& trade) const {
  return trade.AssetID.nBolsa == m_PlayerSerieID.nBolsa &&
         (trade.nBuyAgent == m_PlayerSerieID.nAgent || trade.nSellAgent == m_PlayerSerieID.nAgent);
}

bool TPlayerTradeSerie::SameFilter(std::int32_t nAgent, std::uint8_t nBolsa) const {
  return m_PlayerSerieID.nAgent == nAgent && m_PlayerSerieID.nBolsa == nBolsa;
}

// Only the newest stored trade of the asset is compared: the feed repeats a trade right away, never later.
void TPlayerTradeSerie::UpdatePlayer(const TPlayerTrade& trade) {
  for (std::int32_t i = m_lstMessages.Count() - 1; i >= 0; --i) {
    const TPlayerTrade* stored = m_lstMessages.GetItem(i);
    if (!stored) break;
    if (SameAsset(stored->AssetID, trade.AssetID)) {
      if (stored->qidQuoteID == trade.qidQuoteID) {
        if (m_nCountDuplicates++ % 500 == 0) {
          AppendLogError("TPlayerTradeSerie.UpdatePlayer : DUPLICATES : nTotal={} PlayerSerieID={} ptTrade.AssetID={}",
                         m_nCountDuplicates, m_PlayerSerieID.ToString(), trade.AssetID.ToString());
        }
        return;
      }
      break;
    }
    if (CompareDateTimeMS(stored->qidQuoteID.dtDate, trade.qidQuoteID.dtDate) < 0) break;
  }
  m_lstMessages.Add(trade);
}

void TPlayerTradeSerie::CancelTrade(const TPlayerTradeCancel& cancel) {
  std::int32_t nPos = -1;
  if (!m_lstMessages.Find(cancel.AssetID, cancel.qidQuoteID, nPos)) return;
  m_lstMessages.Delete(nPos);
  m_listToCancel.push_back(nPos);
}

void TPlayerTradeSerie::NotifyMainNew() {
  TPlayerTradeReceiver* receiver = g_PlayerTradeReceiver;
  if (!receiver || !HasPendingNotify() || m_lstMessages.Count() == 0) return;
  Timed(c_nSlowTradesNs, "TPlayerTradeSerie.NotifyMainNew: | " + m_PlayerSerieID.ToString(), [&] {
    const std::int32_t nTold = std::max(m_nLastNotify, 0);
    TPlayerSerieUpdate update{.nAgent = m_PlayerSerieID.nAgent, .nBolsa = m_PlayerSerieID.nBolsa, .nIndex = -1};
    if (nTold == 0) {
      update.History = m_lstMessages.Clone();
    } else {
      update.lstTrades.emplace();
      for (std::int32_t i = nTold; i < m_lstMessages.Count(); ++i) {
        if (const TPlayerTrade* trade = m_lstMessages.GetItem(i)) update.lstTrades->push_back(*trade);
      }
    }
    receiver->NewTrades().Send(std::move(update));
    m_nLastNotify = m_lstMessages.Count();
  });
}

void TPlayerTradeSerie::NotifyMainCancel() {
  TPlayerTradeReceiver* receiver = g_PlayerTradeReceiver;
  if (!receiver || !HasPendingNotify()) return;
  Timed(c_nSlowTradesNs, "TPlayerTradeSerie.NotifyMainCancel: |", [&] {
    for (const std::int32_t nIndex : m_listToCancel) {
      receiver->Cancels().Send({.nAgent = m_PlayerSerieID.nAgent, .nBolsa = m_PlayerSerieID.nBolsa, .nIndex = nIndex});
      --m_nLastNotify;
    }
    m_listToCancel.clear();
  });
}

// The manager.

TPlayerTradeManager::TPlayerTradeManager()
    : m_Window(
          g_PlayerTradeManagerHandle, [this](TMessage& message) { ProcessMessage(message); },
          [this](TMessageID id) {
            if (id == WM_PLAYER_NEW) CountFollowing(1);
          }),
      m_mhNewPlayerTrade(m_Window.Handle(), WM_PLAYER_TRADE),
      m_mhNewPlayerTradeCancel(m_Window.Handle(), WM_PLAYER_CANCEL_TRADE) {}

TPlayerTradeManager::~TPlayerTradeManager() = default;

void TPlayerTradeManager::AddNewPlayerTrade(TPlayerTrade trade) { m_mhNewPlayerTrade.Send(std::move(trade)); }

void TPlayerTradeManager::AddPlayerTradeCancel(const TPlayerTradeCancel& cancel) {
  m_mhNewPlayerTradeCancel.Send(cancel);
}

TPlayerTradeSerie* TPlayerTradeManager::GetPlayerTrade(std::int32_t nAgent, std::uint8_t nBolsa, bool bCreate) {
  for (const auto& serie : m_lstPlayerSeries) {
    if (serie->SameFilter(nAgent, nBolsa)) return serie.get();
  }
  if (!bCreate) return nullptr;
  TPlayerTradeSerie& serie = *m_lstPlayerSeries.emplace_back(std::make_unique<TPlayerTradeSerie>(nAgent, nBolsa));
  CountFollowing(1);
  if (const TPlayerTradeReceiver* receiver = g_PlayerTradeReceiver) {
    SafePostMessage(receiver->Handle(), WM_PLAYER_SUBSCRIBE, TPlayerSerieIdentifier{nAgent, nBolsa});
  }
  return &serie;
}

void TPlayerTradeManager::ProcessMessage(TMessage& message) {
  const TMessageID id = message.ID();
  const auto line = [id] { return "TPlayerTradeManager.ProcessMessage: " + GetWindowMessageName(id); };
  Timed(c_nSlowMessageNs, line, [&] {
    Guarded(
        [&] {
          switch (id) {
            case WM_PLAYER_TRADE: ProcessNewPlayerTrade(message); break;
            case WM_PLAYER_CANCEL_TRADE: ProcessNewPlayerTradeCancel(message); break;
            case WM_PLAYER_SERVER_HISTORY:
            case WM_PLAYER_LOCAL_HISTORY: ProcessHistoryMessage(message); break;
            case WM_PLAYER_NEW: ProcessNewPlayer(message); break;
            case WM_PLAYER_REMOVE: ProcessRemovePlayer(message); break;
            default: break;
          }
        },
        [&](const std::string& error) { TExceptionObject::SilentException(this, error); });
  });
}

void TPlayerTradeManager::ProcessNewPlayerTrade(TMessage& message) {
  const auto line = [id = message.ID()] {
    return "TPlayerTradeManager.ProcessNewPlayerTrade: " + GetWindowMessageName(id);
  };
  Timed(c_nSlowTradesNs, line, [&] {
    Guarded(
        [&] {
          for (std::size_t n = 0; n < c_nMaxPerWakeUp; ++n) {
            const std::optional<TPlayerTrade> trade = m_mhNewPlayerTrade.Get();
            if (!trade) break;
            for (const auto& serie : m_lstPlayerSeries) {
              if (serie->IsTradeInFilter(*trade)) serie->UpdatePlayer(*trade);
            }
          }
          for (const auto& serie : m_lstPlayerSeries) serie->NotifyMainNew();
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(this, "PlayerTradeManager.ProcessNewPlayerTrade : " + error);
          AppendLogError("TPlayerTradeManager.ProcessNewPlayerTrade : ERROR{}", error);
        });
    m_mhNewPlayerTrade.Resend(0);
  });
}

void TPlayerTradeManager::ProcessNewPlayerTradeCancel(TMessage& message) {
  Timed(c_nSlowNs, "TPlayerTradeManager.ProcessCancelPlayerTrade: " + GetWindowMessageName(message.ID()), [&] {
    Guarded(
        [&] {
          for (std::size_t n = 0; n < c_nMaxPerWakeUp; ++n) {
            const std::optional<TPlayerTradeCancel> cancel = m_mhNewPlayerTradeCancel.Get();
            if (!cancel) break;
            for (const auto& serie : m_lstPlayerSeries) {
              if (serie->SameFilter(cancel->nAgent, cancel->AssetID.nBolsa)) serie->CancelTrade(*cancel);
            }
          }
          for (const auto& serie : m_lstPlayerSeries) serie->NotifyMainCancel();
        },
        [&](const std::string& error) {
          TExceptionObject::SilentException(this, "PlayerTradeManager.ProcessNewPlayerTradeCancel : " + error);
          AppendLogError("TPlayerTradeManager.ProcessNewPlayerTradeCancel : ERROR{}", error);
        });
    m_mhNewPlayerTradeCancel.Resend(0);
  });
}

void TPlayerTradeManager::ProcessHistoryMessage(TMessage& message) {
  Timed(c_nSlowNs, "TPlayerTradeManager.ProcessHistoryMessage: " + GetWindowMessageName(message.ID()), [&] {
    const PlayerHistory history = message.Take<PlayerHistory>();
    TPlayerTradeSerie* serie = GetPlayerTrade(history.nAgent, history.nBolsa, false);
    if (!serie) return;
    for (const TPlayerTrade& trade : history.lstTrades) serie->UpdatePlayer(trade);
    AddHeldTrades(*serie, history.nBolsa);
    serie->NotifyMainNew();
  });
}

void TPlayerTradeManager::AddHeldTrades(TPlayerTradeSerie& serie, std::uint8_t nBolsa) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return;
  const std::int32_t nAgent = serie.PlayerSerieID().nAgent;
  const TDateTime dtToday = std::floor(GetServerDateTime());
  for (const auto& [id, asset] : daemon->AssetManager().AssetList()) {
    TCalcData* data = asset->CalcData();
    if (!data || id.nBolsa != nBolsa || !data->GetIsTradeSeries()) continue;
    TCustomCalcPriceSGDB trades(*data, false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, TSerieLevel::lvTrade);
    trades.GoToDate(dtToday);
    if (std::floor(trades.GetDate()) != dtToday && !trades.Next()) continue;
    do {
      if (trades.BuyAgent() != nAgent && trades.SellAgent() != nAgent) continue;
      serie.UpdatePlayer({.AssetID = id,
                          .qidQuoteID = trades.GetQuoteID(),
                          .dPrice = trades.GetClose(),
                          .nQtd = trades.Quantidade(),
                          .sVol = trades.Volume(),
                          .nBuyAgent = trades.BuyAgent(),
                          .nSellAgent = trades.SellAgent(),
                          .TradeType = trades.GetTradeType()});
    } while (trades.Next());
  }
}

void TPlayerTradeManager::ProcessNewPlayer(TMessage& message) {
  Timed(c_nSlowNs, "TPlayerTradeManager.ProcessNewPlayer: " + GetWindowMessageName(message.ID()), [&] {
    const auto id = message.Get<TPlayerSerieIdentifier>();
    GetPlayerTrade(id.nAgent, id.nBolsa, true);
    // The series, if new, counts already: the count never falls to zero between the request and its series.
    CountFollowing(-1);
  });
}

void TPlayerTradeManager::ProcessRemovePlayer(TMessage& message) {
  Timed(c_nSlowNs, "TPlayerTradeManager.ProcessRemovePlayer: " + GetWindowMessageName(message.ID()), [&] {
    const auto id = message.Get<TPlayerSerieIdentifier>();
    for (auto it = m_lstPlayerSeries.rbegin(); it != m_lstPlayerSeries.rend(); ++it) {
      if (!(*it)->SameFilter(id.nAgent, id.nBolsa)) continue;
      m_lstPlayerSeries.erase(std::next(it).base());
      CountFollowing(-1);
      if (IMarketDataFeed* hub = g_MarketDataFeed) hub->UnsubscribePlayer(id.nBolsa, id.nAgent);
      break;
    }
  });
}

}  // namespace velmar
