// What an order basket asks of the routing layer above it: the assets, the routing settings that bound an order's
// quantity, the broker of an account, and whether an asset may be traded from an account at all. The routing manager
// makes the one object that answers and hands it to its basket manager, whose baskets ask it through their manager.
// On the connector thread, under the engine lock, as the baskets ask.
#pragma once

#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"

namespace velmar {

class TBaseDataLoader;
class TCorretora;
class TRotConfigManager;

class IBasketServices {
 public:
  // The data loader, null while the start-up has published none.
  virtual TBaseDataLoader* DataLoader() const = 0;
  // The routing settings, which bound an order's quantity; may be null.
  virtual const TRotConfigManager* Settings() const = 0;
  // The broker of the description's broker id, or null.
  virtual TCorretora* BrokerOfAccount(const TAccountDescription& Description) const = 0;
  // Whether the asset may be traded from the account, test tickers among them and its kind taken from the asset; a
  // refusal answers false and leaves the user's text in Message.
  virtual bool CanTradeAsset(std::string& Message, const TAssetIdentifier& AssetID,
                             const TAccountDescription& Account) const = 0;

 protected:
  ~IBasketServices() = default;
};

}  // namespace velmar
