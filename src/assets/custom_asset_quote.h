// What the connector thread's quote and the calculation thread's have in common: the price band, and whether the price
// is above 1. Owned by its asset and used on that asset's thread.
#pragma once

#include "core/subscriber_list.h"
#include "model/market/asset_listeners.h"

namespace velmar {

class TCustomAssetQuote {
 public:
  virtual ~TCustomAssetQuote() = default;

  virtual double GetClose() = 0;
  double Close() { return GetClose(); }

  double MinBand() const { return m_dMinBand; }
  double MaxBand() const { return m_dMaxBand; }
  double ReferencePrice() const { return m_dReferencePrice; }
  // The last price is above 1.
  bool LocalIncrement() const { return m_bLocalIncrement; }

  // Listeners are not owned.
  void AddLevelSubscriber(IAssetLevelNotifiable* a_Notifiable) { m_lstLevelSubscribers.Add(a_Notifiable); }
  void RemoveLevelSubscriber(const IAssetLevelNotifiable* a_Notifiable) { m_lstLevelSubscribers.Remove(a_Notifiable); }
  void AddBandSubscriber(IAssetBandNotifiable* a_Notifiable) { m_lstBandSubscribers.Add(a_Notifiable); }
  void RemoveBandSubscriber(const IAssetBandNotifiable* a_Notifiable) { m_lstBandSubscribers.Remove(a_Notifiable); }

 protected:
  TCustomAssetQuote() = default;

  // The identifier is for the report about a listener that throws, which is then dropped.
  void NotifyLevelChange(const TAssetIdentifier& AssetID);
  void NotifyBandChange(const TAssetIdentifier& AssetID, TKindBandType a_kbType);

  double m_dMinBand = 0;
  double m_dMaxBand = 0;
  double m_dReferencePrice = 0;
  bool m_bLocalIncrement = false;

 private:
  TListSubscriber<IAssetLevelNotifiable> m_lstLevelSubscribers;
  TListSubscriber<IAssetBandNotifiable> m_lstBandSubscribers;
};

}  // namespace velmar
