// The routing manager's answers to its order baskets (IBasketServices), for the manager that owns this object; each
// one hands the question to the part of the manager that holds it. Connector thread, as the baskets ask.
#pragma once

#include "routing/baskets/basket_services.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingBasketServices final : public IBasketServices {
 public:
  explicit TRoutingBasketServices(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingBasketServices(const TRoutingBasketServices&) = delete;
  TRoutingBasketServices& operator=(const TRoutingBasketServices&) = delete;

  TBaseDataLoader* DataLoader() const override;
  const TRotConfigManager* Settings() const override;
  TCorretora* BrokerOfAccount(const TAccountDescription& Description) const override;
  bool CanTradeAsset(std::string& Message, const TAssetIdentifier& AssetID,
                     const TAccountDescription& Account) const override;

 private:
  TRoteamentoManager& m_Manager;  // the owner
};

}  // namespace velmar
