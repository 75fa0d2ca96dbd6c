// The values of an order that its asset's contract prices, and the watch that keeps them.
#include "routing/orders/order_asset_values.h"

#include <utility>

#include "loaders/asset.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {

TOrderAssetValues::~TOrderAssetValues() { EndWatch(); }

void TOrderAssetValues::EndWatch() {
  // The flag is cleared before the look-up, so a later call, such as the destructor's after an
  // explicit EndWatch, returns here.
  if (!std::exchange(m_bWatchesAsset, false)) return;
  if (TAsset* asset = FindAsset(m_Order.DataLoader(), m_Order.AssetID())) asset->RemoveInfoSubscriber(this);
}

void TOrderWatchesEnd::Add(TRoteamentoOrder& Order) {
  // Taking the flag over means the order's own EndWatch will no longer unsubscribe it; only Finish
  // does.
  if (!std::exchange(Order.m_AssetValues.m_bWatchesAsset, false)) return;
  // For orders of assets A, A, B, the third call removes the first two from A together, then B
  // starts a new run.
  if (m_pFirst && Order.AssetID() != m_pFirst->AssetID()) Finish();
  if (m_lstLeaving.empty()) m_pFirst = &Order;
  m_lstLeaving.push_back(&Order.m_AssetValues);
}

void TOrderWatchesEnd::Finish() {
  if (m_lstLeaving.empty()) return;
  if (TAsset* asset = FindAsset(m_pFirst->DataLoader(), m_pFirst->AssetID()))
    asset->RemoveInfoSubscribers(m_lstLeaving);
  m_lstLeaving.clear();
  m_pFirst = nullptr;
}

void TOrderAssetValues::WatchAsset() {
  if (!m_bWatchesAsset) WatchAsset(FindAsset(m_Order.DataLoader(), m_Order.AssetID()));
}

void TOrderAssetValues::WatchAsset(TAsset* Asset) {
  // A null asset leaves the flag false, so a later call can still subscribe.
  if (m_bWatchesAsset || !Asset) return;
  Asset->AddInfoSubscriber(this);
  m_bWatchesAsset = true;
}

void TOrderAssetValues::RecomputeValues() {
  TOrderFill& fill = m_Order.m_Fill;
  TOrderEntry& entry = m_Order.m_Entry;
  // Only the executed quantity is valued at the average price; the other two use the order's
  // price.
  fill.m_dTotalTradedValue = m_Order.CalcOrderValue(fill.m_sAvgPrice, fill.m_nTradedQtd);
  entry.m_dTotalValue = m_Order.CalcOrderValue(entry.m_dPrice, entry.m_nQtd);
  fill.m_dTotalLeaveValue = m_Order.CalcOrderValue(entry.m_dPrice, fill.m_nLeavesQtd);
}

void TOrderAssetValues::AssetInfoChange(TCustomAsset&) { RecomputeValues(); }

}  // namespace velmar
