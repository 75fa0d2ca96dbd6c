// The walks over every position of the user's accounts that a changed setting asks for, and the questions about the
// accounts' orders, for the routing manager that owns this concern. Connector thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRoteamentoManager;
class TRoteamentoOrder;

class TRoutingPositionWalks {
 public:
  explicit TRoutingPositionWalks(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingPositionWalks(const TRoutingPositionWalks&) = delete;
  TRoutingPositionWalks& operator=(const TRoutingPositionWalks&) = delete;

  void PositionChange();
  void InvalidateAllPositions();
  void UpdateAccount(TRoteamentoBasicAccount* Account);
  bool HasOpenOrders(bool bReplay) const;
  // The orders that stand against a crypto spot position: those still working by client order id, the others as
  // orders (the account's). Side 200 is any side. True when some order is still working.
  bool HasOrdersCriptoSpot(const TAssetIdentifier& AssetID, TRoteamentoAccount* Account,
                           std::unique_ptr<std::vector<std::string>>& lstClOrdIDs,
                           std::unique_ptr<std::vector<TRoteamentoOrder*>>& lstOrders,
                           const std::string& strSubAccountID, std::uint8_t Side, bool bOnlyOCO,
                           bool bAnySideSameAsset) const;

 private:
  TRoteamentoManager& m_Manager;
};

}  // namespace velmar
