// The accounts of the local broker for developers, for the routing manager that owns this concern: accounts and
// positions entered by hand and kept in the user's settings. They never reach a server; their positions enter the
// manager's intake like the server's. Connector thread only.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

class TCorretora;
class TRoteamentoManager;

class TRoutingMockedAccounts {
 public:
  explicit TRoutingMockedAccounts(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingMockedAccounts(const TRoutingMockedAccounts&) = delete;
  TRoutingMockedAccounts& operator=(const TRoutingMockedAccounts&) = delete;

  // The local broker of simulated accounts, in developer mode only, with the accounts kept in the user's settings.
  void CreateMockedCorretora();
  // Rebuilt from the user's settings by each load. An empty id is replaced by a free one, which the caller gets. Side
  // 1 is a buy, any other a sell.
  bool AddMockedAccount(const std::string& strName, std::string& strAccountID, std::uint8_t nExchange, bool bSave);
  void LoadMockedAccounts();
  void LoadMockedPositions(const std::string& strAccountID);
  void AddMockedPosition(const std::string& strAccountID, const TAssetIdentifier& AssetID, std::int64_t nQtd,
                         std::uint8_t nSide, double dPrice, TDateTime dtDate, bool bSave);
  // The lowest number from 1 up that names none of the broker's accounts.
  std::string GetFreeAccountNumber(TCorretora& Corretora) const;

 private:
  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
