#include "hub/ticker_info_repo.h"

#include <algorithm>

#include "logging/log.h"
#include "model/ports/market_data_feed.h"

namespace velmar {

TTickerInfoRepoManager::TTickerInfoRepoManager() {
  g_TickerInfoRepo = this;
  AppendLogMessages("TTickerInfoRepoManager       Creation Completed");
}

TTickerInfoRepoManager::~TTickerInfoRepoManager() { g_TickerInfoRepo = nullptr; }

std::uint8_t TTickerInfoRepoManager::GetBolsa(const std::string& strTicker) {
  if (strTicker.empty()) return c_nUnknownBolsa;
  if (const auto known = m_dctTicker.find(strTicker); known != m_dctTicker.end()) return known->second;
  if (std::ranges::count(m_lstQueue, strTicker) == 0) {
    m_lstQueue.push_back(strTicker);
    if (!m_bWaiting) RequestNextTicker();
  }
  return c_nUnknownBolsa;
}

void TTickerInfoRepoManager::ServerTickerList(std::span<const TickerListItem> lstTicker) {
  for (const auto& item : lstTicker) m_dctTicker[item.AssetID.strTicker] = item.AssetID.nBolsa;
  m_bWaiting = false;
  std::erase_if(m_lstQueue, [&](const std::string& ticker) { return m_dctTicker.contains(ticker); });
  if (!m_lstQueue.empty()) RequestNextTicker();
}

void TTickerInfoRepoManager::RequestNextTicker() {
  auto* hub = g_MarketDataFeed.load();
  if (!hub) return;
  m_bWaiting = true;
  const auto ticker = std::move(m_lstQueue.front());
  m_lstQueue.pop_front();
  hub->RequestTickerList(ticker, 0);
}

}  // namespace velmar
