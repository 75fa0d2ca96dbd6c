// The three values of an order that depend on its asset's contract (the quantity, the open and the executed quantity
// at their prices) and the watch on the asset's information that recomputes them when it changes. The order owns
// one; a new request and a read record start the watch, which ends with the order. Connector thread only.
#pragma once

#include <vector>

#include "model/market/asset_listeners.h"

namespace velmar {

class TAsset;
class TRoteamentoOrder;

class TOrderAssetValues final : public IAssetInfoNotifiable {
 public:
  explicit TOrderAssetValues(TRoteamentoOrder& Order) : m_Order(Order) {}
  ~TOrderAssetValues();
  TOrderAssetValues(const TOrderAssetValues&) = delete;
  TOrderAssetValues& operator=(const TOrderAssetValues&) = delete;

  // Subscribes to the information changes of the order's asset, once, when the asset exists.
  void WatchAsset();
  // The same with the order's asset as its data loader has it now, or null.
  void WatchAsset(TAsset* Asset);
  // Unsubscribes, when subscribed.
  void EndWatch();

  // The three derived values: the quantity, the open and the executed quantity at their prices.
  void RecomputeValues();
  void AssetInfoChange(TCustomAsset& Sender) override;

 private:
  friend class TOrderWatchesEnd;

  TRoteamentoOrder& m_Order;
  bool m_bWatchesAsset = false;  // subscribed to the information changes of the asset
};

// EndWatch of each of many orders of one account, given one after another: those of one asset that come in a row
// leave its listeners together, with one look-up of the asset, when an order of another asset comes or at Finish.
// The orders must stay until then. Connector thread; a local of the caller.
class TOrderWatchesEnd {
 public:
  TOrderWatchesEnd() = default;
  TOrderWatchesEnd(const TOrderWatchesEnd&) = delete;
  TOrderWatchesEnd& operator=(const TOrderWatchesEnd&) = delete;

  void Add(TRoteamentoOrder& Order);
  void Finish();

 private:
  std::vector<const IAssetInfoNotifiable*> m_lstLeaving;
  const TRoteamentoOrder* m_pFirst = nullptr;  // of those leaving
};

}  // namespace velmar
