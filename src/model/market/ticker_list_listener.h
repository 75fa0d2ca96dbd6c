// The listener of a market-data server's ticker lists. The ticker repository is one, and the engine lock guards it;
// a listener is not owned by whoever notifies it.
#pragma once

#include <span>

#include "model/market/security_lists.h"

namespace velmar {

class ITickerListNotifiable {
 public:
  // The items last only for the call.
  virtual void ServerTickerList(std::span<const TickerListItem> lstTicker) = 0;

 protected:
  ~ITickerListNotifiable() = default;
};

}  // namespace velmar
