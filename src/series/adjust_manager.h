// The connector thread's copy of every asset's corporate events. It computes nothing: events and multipliers come from
// the calculation thread. The start-up sequencer owns the manager; all of it is used under the engine lock.
#pragma once

#include <cstdint>
#include <vector>

#include "loaders/blank_exchange.h"
#include "model/market/calc_records.h"
#include "platform/numbers.h"
#include "series/custom_adjust_asset.h"

namespace velmar {

class IAdjustHistoryNotifiable {
 public:
  virtual void OnAdjustHistory(const TAssetIdentifier& AssetID) = 0;

 protected:
  ~IAdjustHistoryNotifiable() = default;
};

// One asset's events and their listeners. The manager creates it on request and owns it.
class TAdjustAsset final : public TCustomAdjustAsset {
 public:
  explicit TAdjustAsset(TAssetIdentifier a_AssetID) : TCustomAdjustAsset(std::move(a_AssetID)) {}

  // Replaces both lists and tells the listeners.
  void AddAdjustList(std::vector<TAdjustmentRec> lstAdjusts, std::vector<TAdjustMultiplier> lstAdjustMultipliers);
  // Asks the calculation thread for the events, once in the object's life.
  void RequestAdjusts();
  bool Loaded() const { return m_bLoaded; }
  bool Requested() const { return m_bRequested; }

  // These three ask for the events first. The list is valid until the next one arrives.
  const std::vector<TAdjustmentRec>& lstAdjusts();
  std::size_t AdjustCount() { return lstAdjusts().size(); }
  std::size_t AdjustMultipliersCount();

  // By the manager's view settings. None throws: a failure is reported and gives the input back.
  double AjustaPreco(double dValue, TDateTime dtData);
  double DesajustaPreco(double dValue, TDateTime dtData);
  TCandleInfo AjustaCandle(const QuoteRec& Cot);
  std::int64_t AjustaQuantidade(std::int64_t nQtd, TDateTime dtData);
  std::int64_t DesajustaQuantidade(std::int64_t nQtd, TDateTime dtData);
  double AjustaQuantidadeDouble(double nQtd, TDateTime dtData);
  Extended AjustaQuantidadeExtended(Extended nQtd, TDateTime dtData) {
    return AjustaQuantidadeDouble(static_cast<double>(nQtd), dtData);
  }
  double AjustaVolume(double dValue, TDateTime dtData);

 private:
  TCustomAsset* FindMarketAsset() const override;
  void NotifyAdjustListChange();

  bool CanAdjustPrices(TShownAdjustments shown);
  double CalcAjustaPreco(TShownAdjustments shown, TDateTime dtData, double dValue);
  double CalcDesajustaPreco(TShownAdjustments shown, TDateTime dtData, double dValue);
  TCandleInfo CalcAjustaCandle(const QuoteRec& Cot, TShownAdjustments shown);
  double CalcAjustaQuantidade(bool bSplits, TDateTime dtData, double dQtd);
  double CalcDesajustaQuantidade(bool bSplits, TDateTime dtData, double dQtd);
  double CalcAjustaVolume(TShownAdjustments shown, TDateTime dtData, double dValue);

  bool m_bLoaded = false;
  bool m_bRequested = false;
};

class TAdjustManager {
 public:
  TAdjustManager();

  // The view settings. A change is passed on to the calculation thread.
  TShownAdjustments Shown() const { return m_Shown; }
  void SetAdjustData(bool Value);
  void SetAdjustDataForSplits(bool Value);
  // Each setting as it was before its last change.
  TShownAdjustments PreviousShown() const { return m_Previous; }

  // The results are null, or valid until that asset is removed.
  TAdjustAsset* FindAsset(const TAssetIdentifier& AssetID, bool bCreate);
  // Null only for an empty ticker.
  TAdjustAsset* GetAdjustAsset(const TAssetIdentifier& AssetID);
  void RemoveAsset(const TAssetIdentifier& AssetID);

  // Listeners are not owned, and are dropped when they throw.
  void AddAdjustAssetSubscriber(IAdjustAssetNotifiable* a_Notifiable) { m_lstAssetSubscribers.Add(a_Notifiable); }
  void AddAdjustAssetSubscriber(IAdjustHistoryNotifiable* a_Notifiable) { m_lstHistorySubscribers.Add(a_Notifiable); }
  void RemoveAdjustAssetSubscriber(const IAdjustAssetNotifiable* a_Notifiable) {
    m_lstAssetSubscribers.Remove(a_Notifiable);
  }
  void RemoveAdjustAssetSubscriber(const IAdjustHistoryNotifiable* a_Notifiable) {
    m_lstHistorySubscribers.Remove(a_Notifiable);
  }
  void NotifyAdjustHistory(const TAssetIdentifier& AssetID);

 private:
  void ChangeSetting(bool TShownAdjustments::*setting, bool value);
  void NotifyAssetListChange(const TAssetIdentifier& AssetID, bool bRemoved);

  TAssetRegister<TAdjustAsset> m_lstAssets;
  TListSubscriber<IAdjustAssetNotifiable> m_lstAssetSubscribers;
  TListSubscriber<IAdjustHistoryNotifiable> m_lstHistorySubscribers;
  TShownAdjustments m_Shown;
  TShownAdjustments m_Previous;
};

// Null outside the manager's life. Guarded by the engine lock.
inline TAdjustManager* g_AdjustManager = nullptr;

// A failure is reported, not thrown.
void CreateAdjustManager();
void DestroyAdjustManager();

}  // namespace velmar
