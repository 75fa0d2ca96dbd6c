// The market hours that a session manager has loaded. The manager owns them and uses them on its own thread.
// Private to the manager's source files.
#pragma once

#include <map>
#include <vector>

#include "model/calendar/after_date_manager.h"
#include "model/calendar/market_hours.h"
#include "model/calendar/ticker_tree.h"

namespace velmar {

// All by exchange.
struct TCustomAfterDateManager::THours {
  std::map<std::uint8_t, std::vector<AfterRecord>> arAfterArray;  // in file order
  std::map<std::uint8_t, TTickerTree<AfterRecord>> arAfterTree;
  std::map<std::uint8_t, TTickerTree<MkSession>> arAfterTreeV2;

  // Null, or the entries that serve the ticker, valid until the next file is parsed.
  const std::vector<AfterRecord>* AfterTreeFind(std::uint8_t nBolsa, std::string_view ticker, TDateTime day) const {
    const auto tree = arAfterTree.find(nBolsa);
    return tree != arAfterTree.end() ? tree->second.Find(ticker, day) : nullptr;
  }
  const std::vector<MkSession>* V2_AfterTreeFind(std::uint8_t nBolsa, std::string_view ticker, TDateTime day) const {
    const auto tree = arAfterTreeV2.find(nBolsa);
    return tree != arAfterTreeV2.end() ? tree->second.Find(ticker, day) : nullptr;
  }
};

}  // namespace velmar
