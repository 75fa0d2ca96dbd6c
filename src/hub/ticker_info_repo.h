// Remembers the exchange of every ticker that a ticker list has named, and asks for the others, one at a time. The
// hub owns it, and the engine lock guards it.
#pragma once

#include <deque>
#include <string>
#include <unordered_map>

#include "model/market/ticker_list_listener.h"
#include "model/ports/ticker_info_manager.h"

namespace velmar {

class TTickerInfoRepoManager final : public ITickerInfoRepoManager, public ITickerListNotifiable {
 public:
  // It is g_TickerInfoRepo for as long as it lives.
  TTickerInfoRepoManager();
  ~TTickerInfoRepoManager();

  std::uint8_t GetBolsa(const std::string& strTicker) override;
  void ServerTickerList(std::span<const TickerListItem> lstTicker) override;

 private:
  void RequestNextTicker();

  std::deque<std::string> m_lstQueue;
  std::unordered_map<std::string, std::uint8_t> m_dctTicker;
  bool m_bWaiting = false;  // for the list of one ticker
};

}  // namespace velmar
