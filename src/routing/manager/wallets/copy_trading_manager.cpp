// The catalogue's life, its window procedure, its subscription at
// the service and its day change.
#include "routing/manager/wallets/copy_trading_manager.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_brokers.h"
#include "routing/manager/routing_clock.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_listeners.h"
#include "routing/positions/wallet_strategy.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessage = 1'000'000;  // ns

// Connected to the copy-trading service, with or without its broker side.
bool IsServiceConnected(TBrokerConnectionState State) {
  return State >= TBrokerConnectionState::hcsConnected && State <= TBrokerConnectionState::hcsBrokerConnected;
}

}  // namespace

TCopyTradingManager::TCopyTradingManager(TWalletManager& Parent, const TRoutingBrokers& Brokers,
                                         const TRoutingClock& Clock)
    : m_ParentManager(Parent),
      m_Brokers(Brokers),
      m_Clock(Clock),
      m_Window([this](TMessage& Message) { ProcessMessage(Message); }) {
  AddHandleToDropBlacklist(m_Window.Handle());
  AppendLogMessages("TCopyTradingManager Handle: {}", static_cast<std::uint32_t>(m_Window.Handle()));
}

// Strategies, listeners and whatever is still queued go with the catalogue; it is never unsubscribed here.
TCopyTradingManager::~TCopyTradingManager() { RemoveHandleFromDropBlacklist(m_Window.Handle()); }

// The window procedure.

void TCopyTradingManager::ProcessMessage(TMessage& Message) {
  const std::int64_t nStart = GetNanoTickCount();
  Guarded(
      [&] {
        switch (Message.ID()) {
          case WM_WALLET_STRATEGY_FULL: return m_Updates.ProcessCopyTradingFull();
          case WM_WALLET_STRATEGY_SINGLE: return m_Updates.ProcessWalletStrategySingle();
          case WM_WALLET_STRATEGY_MESSAGE_RETURN: return m_Updates.ProcessCopyTradingResult(Message);
          case WM_WALLET_STRATEGY_MESSAGE_RESULT: return m_Updates.ProcessCopyTradingMessageResult(Message);
          case WM_WALLET_STRATEGY_DETAILS_RESULT: return m_Updates.ProcessCopyTradingWalletDetails(Message);
          case WM_WALLET_STRATEGY_CHARTINFO_RETURN: return m_Updates.ProcessCopyTradingChartResult(Message);
          case WM_WALLET_STRATEGY_REALTIMEDATA: return m_Updates.ProcessRealTimeData();
          default: return;
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TCopyTradingManager.ProcessMessage : Message={} ERROR={}",
                                                            GetWindowMessageName(Message.ID()), error));
      });
  if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed >= c_nSlowMessage) {
    AppendLogPerformance(
        fmt::format("TCopyTradingManager.ProcessMessage : Message={}", GetWindowMessageName(Message.ID())),
        PerformanceLogType::pltRoteamento, elapsed);
  }
}

TWalletStrategy* TCopyTradingManager::GetStrategyByID(const std::string& strID) const {
  const auto found = m_dctCopyTradings.find(strID);
  return found == m_dctCopyTradings.end() ? nullptr : found->second.get();
}

void TCopyTradingManager::TradeFollowChange(std::int64_t nUserID, std::int64_t nWalletID,
                                            TWalletStrategy* WalletStrategy) {
  m_Listeners.NotifyTradeFollowChange(WalletStrategy, nUserID, nWalletID);
}

// The catalogue subscription: one search query that asks for every strategy and their later changes.

SearchQueryRequestRec TCopyTradingManager::CatalogueQuery(TRequestType rtRequestType) const {
  return {.nMessageID = m_SubscribeSearchID,
          .nColumnSort = TCopySortType::stNameStrat,
          .bAscending = true,
          .nIndexStart = 0,
          .nCount = 0,
          .strSearchQuery = {},
          .nPaid = TPaidType::ptAll,
          .nBrokerID = -1,
          .nCopyInstance = -1,
          .AssetID = {},
          .rtRequestType = rtRequestType};
}

// Subscribed from now on, whether the query went out or not.
void TCopyTradingManager::SubscribeCatalogue() {
  if (m_bSubscribed) return;
  m_SubscribeSearchID = m_ParentManager.GetNewSearchID();
  m_ParentManager.CopyCommands().StrategySearchQuery(CatalogueQuery(TRequestType::rtSubscribe));
  m_bSubscribed = true;
}

void TCopyTradingManager::UnsubscribeCatalogue() {
  if (!m_bSubscribed) return;
  m_ParentManager.CopyCommands().StrategySearchQuery(CatalogueQuery(TRequestType::rtUnsubscribe));
  m_SubscribeSearchID = -1;
  m_bSubscribed = false;
}

void TCopyTradingManager::RequestAllSarvell() {
  UnsubscribeCatalogue();
  SubscribeCatalogue();
}

// A new trading day for the strategies of the brokers whose day changed: those that use UTC as bUTC says, and with a
// custom time zone only the brokers of that zone.
void TCopyTradingManager::DateChanged(bool bUTC, std::int32_t nCustomTZone) {
  AppendLogRoteamento("TCopyTradingManager.DateChanged : Start");
  const auto brokerChanged = [&](std::int32_t nBrokerID) {
    TCorretora* broker = m_Brokers.FindBroker(nBrokerID);
    return broker && broker->Capabilities().BrokerUseUTC() == bUTC;
  };
  if (nCustomTZone == -100) {
    for (const auto& [key, strategy] : m_dctCopyTradings) {
      if (brokerChanged(strategy->BrokerID())) strategy->DateChanged();
    }
  } else {
    const auto& zones = m_Clock.BrokerTimeZones();
    if (const auto zone = zones.find(nCustomTZone); zone != zones.end()) {
      for (const auto& [key, strategy] : m_dctCopyTradings) {
        for (const std::int32_t nBrokerID : zone->second) {
          if (nBrokerID == strategy->BrokerID() && brokerChanged(nBrokerID)) strategy->DateChanged();
        }
      }
    }
  }
  AppendLogRoteamento("TCopyTradingManager.DateChanged : End");
  if (IsServiceConnected(m_ParentManager.SarvellState())) RequestAllSarvell();
}

}  // namespace velmar
