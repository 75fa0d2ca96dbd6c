// The calculation thread as the market-data clients see it. Every call only queues work, from any thread.
#pragma once

#include <atomic>

#include "core/service_codes.h"
#include "model/market/agent_records.h"
#include "model/market/serie_identifier.h"
#include "model/session/server_exchange.h"

namespace velmar {

// TPlayerTradeManager implements it.
class IPlayerTradeManager {
 public:
  virtual void AddNewPlayerTrade(const TPlayerTrade& trade) = 0;
  virtual void AddPlayerTradeCancel(const TPlayerTradeCancel& cancel) = 0;

 protected:
  ~IPlayerTradeManager() = default;
};

// TCalcDaemon implements it.
class ICalcDaemon {
 public:
  // Null until the thread has created it; then it lives as long as the thread.
  virtual IPlayerTradeManager* GetPlayerTradeManager() = 0;
  // Starts serving the series requests of those exchanges.
  virtual void StartDataRequest(BrivantoServiceType nstService, TServerExchanges arExchanges, bool bFromDaily) = 0;
  // Makes a series from local data alone.
  virtual void CreateSerieLocally(const TDataSerieIdentifier& a_DataSerieID) = 0;

 protected:
  ~ICalcDaemon() = default;
};

// Not owned: null until the thread's object exists, and cleared before it goes.
inline std::atomic<ICalcDaemon*> GlobalCalcDaemon = nullptr;

}  // namespace velmar
