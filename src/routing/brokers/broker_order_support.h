// What the broker's order requests share: the two identifier sources, the prices put on the asset's tick grid, and
// the questions of OCO support and zero-order pacing. Connector thread, or an export under the order-entry lock; the
// broker owns it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"

namespace velmar {

class TAsset;
class TCorretora;
struct KrovanNewOrderRec;

class TBrokerOrderSupport {
 public:
  explicit TBrokerOrderSupport(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerOrderSupport(const TBrokerOrderSupport&) = delete;
  TBrokerOrderSupport& operator=(const TBrokerOrderSupport&) = delete;

  // A process-wide unique id for a request, remembered for the account and the wallet that sent it.
  std::int64_t GetNewMessageID(const std::string& strAccountID, std::int64_t nWalletID);
  // The local id of a new order, unique for the broker's life.
  std::int64_t GetNewVelmarID();
  // The broker's creation sets where its local ids start: the next one is this plus one.
  void SetLastVelmarID(std::int64_t Value) { m_nLastVelmarID = Value; }

  // Puts the order's prices on the asset's tick grid.
  void CheckAndChangeOrderPrices(KrovanNewOrderRec& Order) const;
  // The same with the asset that the caller found for the order; one that it did not find is looked up again.
  // bAllowsNegativePrice is the answer that the caller has for the order's asset, if any: it is taken when the asset
  // found bears the order's identifier, which the answer is of.
  void CheckAndChangeOrderPrices(KrovanNewOrderRec& Order, const TAsset* Found,
                                 std::optional<bool> bAllowsNegativePrice) const;
  // Whether the asset allows negative prices is asked at the first sendable price and kept for the order's others.
  void CheckAndChangePriceOrder(double& dPrice, const TAsset* Asset, std::optional<bool>& bAllowsNegativePrice) const;

  bool GetAssetHasOCOSupport(const TAssetIdentifier& AssetID) const;
  // Zero orders wait 10 s after the routing connection came up, unless the wallets were updated since.
  bool CanSendZeroOrderNow(std::int64_t nLastWalletUpdateTime) const;

 private:
  TCorretora& m_Corretora;
  std::int64_t m_nLastVelmarID = 0;
};

}  // namespace velmar
