// The agent-trade series of the calculation thread: each follows one agent on one exchange, keeps the day's trades in
// which the agent bought or sold without duplicates, removes those that the exchange cancels, and tells the
// connector thread what changed since its last notice. The market-data client threads hand live trades and
// cancellations to the manager's queues and post histories to its published window. The calculation thread owns
// the manager, and the manager its series.
//
//   WM_PLAYER_TRADE, WM_PLAYER_CANCEL_TRADE   queue wake-ups
//   WM_PLAYER_SERVER_HISTORY, ..._LOCAL_...   PlayerHistory
//   WM_PLAYER_NEW, WM_PLAYER_REMOVE           TPlayerSerieIdentifier
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "calc/player_trade_history.h"
#include "core/mailboxes.h"
#include "core/message_queue.h"
#include "model/ports/calc_daemon.h"

namespace velmar {

// What the connector thread is told of one series. The receiver owns what it carries.
struct TPlayerSerieUpdate {
  std::int32_t nAgent = 0;
  std::uint8_t nBolsa = 0;
  std::int32_t nIndex = -1;  // a removed trade's position; -1 for new trades
  std::unique_ptr<TPlayerTradeHistory> History;
  std::optional<std::vector<TPlayerTrade>> lstTrades;  // the trades added since the last notice
};

// The connector thread's side of the agent-trade series. Nothing in this library registers one, so the series keep
// their notices pending.
class TPlayerTradeReceiver {
 public:
  explicit TPlayerTradeReceiver(TWindowHandle a_Handle)
      : m_Handle(a_Handle), m_mhNew(a_Handle, WM_PLAYER_UPDATE_DATA), m_mhCancel(a_Handle, WM_PLAYER_CANCEL_DATA) {}

  TWindowHandle Handle() const { return m_Handle; }
  TMessageQueueHandler<TPlayerSerieUpdate>& NewTrades() { return m_mhNew; }
  TMessageQueueHandler<TPlayerSerieUpdate>& Cancels() { return m_mhCancel; }

 private:
  TWindowHandle m_Handle;
  TMessageQueueHandler<TPlayerSerieUpdate> m_mhNew;
  TMessageQueueHandler<TPlayerSerieUpdate> m_mhCancel;
};

// Null until the connector thread registers its side, and cleared before that goes.
inline constinit std::atomic<TPlayerTradeReceiver*> g_PlayerTradeReceiver = nullptr;

class TPlayerTradeSerie {
 public:
  TPlayerTradeSerie(std::int32_t nAgent, std::uint8_t nBolsa);

  const TPlayerSerieIdentifier& PlayerSerieID() const { return m_PlayerSerieID; }
  TPlayerTradeHistory& Trades() { return m_lstMessages; }
  std::int32_t CountDuplicates() const { return m_nCountDuplicates; }
  bool HasPendingNotify() const { return m_nLastNotify != m_lstMessages.Count(); }

  // The agent bought or sold in the trade, on the series' exchange.
  bool IsTradeInFilter(const TPlayerTrade& trade) const;
  bool SameFilter(std::int32_t nAgent, std::uint8_t nBolsa) const;
  // Drops a trade equal to the newest stored trade of its asset.
  void UpdatePlayer(const TPlayerTrade& trade);
  void CancelTrade(const TPlayerTradeCancel& cancel);
  void NotifyMainNew();
  void NotifyMainCancel();

 private:
  TPlayerSerieIdentifier m_PlayerSerieID;
  TPlayerTradeHistory m_lstMessages;
  std::int32_t m_nLastNotify = -1;  // -1 before the first notice
  std::vector<std::int32_t> m_listToCancel;
  std::int32_t m_nCountDuplicates = 0;
};

class TPlayerTradeManager final : public IPlayerTradeManager {
 public:
  // On the calculation thread, whose loop serves the window.
  TPlayerTradeManager();
  ~TPlayerTradeManager();
  TPlayerTradeManager(const TPlayerTradeManager&) = delete;
  TPlayerTradeManager& operator=(const TPlayerTradeManager&) = delete;

  // On the market-data client threads.
  void AddNewPlayerTrade(TPlayerTrade trade) override;
  void AddPlayerTradeCancel(const TPlayerTradeCancel& cancel) override;

  TWindowHandle Handle() const { return m_Window.Handle(); }
  // The first series of the agent and exchange; a new one, which asks the connector thread to subscribe the agent,
  // when bCreate is set.
  TPlayerTradeSerie* GetPlayerTrade(std::int32_t nAgent, std::uint8_t nBolsa, bool bCreate);
  std::size_t SerieCount() const { return m_lstPlayerSeries.size(); }

 private:
  void ProcessMessage(TMessage& message);
  void ProcessNewPlayerTrade(TMessage& message);
  void ProcessNewPlayerTradeCancel(TMessage& message);
  void ProcessHistoryMessage(TMessage& message);
  void ProcessNewPlayer(TMessage& message);
  void ProcessRemovePlayer(TMessage& message);
  // The trades of the agent that the calculation side already holds, in today's trade series of its exchange.
  void AddHeldTrades(TPlayerTradeSerie& serie, std::uint8_t nBolsa);

  // The interface counts the series, and the follow requests that the window has accepted and not yet handled. The
  // window counts a request under its queue's lock as it accepts it, before the request is queued: a client that reads
  // zero made its read before the request was posted. The count, a part of the base, is made before the window.
  // Before the queues, so that they have somewhere to post to.
  TPublishedWindow m_Window;
  TMessageQueueHandler<TPlayerTrade> m_mhNewPlayerTrade;
  TMessageQueueHandler<TPlayerTradeCancel> m_mhNewPlayerTradeCancel;
  std::vector<std::unique_ptr<TPlayerTradeSerie>> m_lstPlayerSeries;  // in creation order
};

}  // namespace velmar
