// The settlement price of one asset, as the calculation thread announces it. Owned by the asset's indicator holder and
// used on the connector thread.
#pragma once

#include "core/subscriber_list.h"
#include "model/market/asset_identifier.h"

namespace velmar {

class TAdjustmentData;
class TCustomAsset;

class IAdjustmentDataNotifiable {
 public:
  virtual void UpdateAdjustment(TAdjustmentData& Sender) = 0;

 protected:
  ~IAdjustmentDataNotifiable() = default;
};

class TAdjustmentData {
 public:
  explicit TAdjustmentData(TCustomAsset& a_Asset) : m_Asset(a_Asset) {}

  TCustomAsset& Asset() const { return m_Asset; }
  const TAssetIdentifier& GetAssetID() const;
  double Adjustment() const { return m_dAdjustPrice; }
  bool IsPreview() const { return m_bPreview; }

  // Listeners are not owned. One that wants the data must also request it from the data manager.
  void AddNotifiable(IAdjustmentDataNotifiable* a_Notifiable) { m_lstNotifiable.Add(a_Notifiable); }
  void RemoveNotifiable(const IAdjustmentDataNotifiable* a_Notifiable) { m_lstNotifiable.Remove(a_Notifiable); }

  // A change that nobody listens to gives the request back.
  void NewAdjustmentData(double a_dAdjustPrice, bool a_bPreview);

 private:
  void NotifySubscribers();

  TCustomAsset& m_Asset;
  TListSubscriber<IAdjustmentDataNotifiable> m_lstNotifiable;
  double m_dAdjustPrice = 0;
  bool m_bPreview = true;
};

}  // namespace velmar
