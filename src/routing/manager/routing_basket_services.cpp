#include "routing/manager/routing_basket_services.h"

#include "routing/manager/order_asset_validation.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_brokers.h"

namespace velmar {

TBaseDataLoader* TRoutingBasketServices::DataLoader() const { return m_Manager.DataLoader(); }

const TRotConfigManager* TRoutingBasketServices::Settings() const { return m_Manager.Settings(); }

TCorretora* TRoutingBasketServices::BrokerOfAccount(const TAccountDescription& Description) const {
  return GetCorretoraOfAccount(m_Manager, Description);
}

bool TRoutingBasketServices::CanTradeAsset(std::string& Message, const TAssetIdentifier& AssetID,
                                           const TAccountDescription& Account) const {
  return ValidateAtivo(m_Manager, Message, AssetID, false, Account, true, 255);
}

}  // namespace velmar
