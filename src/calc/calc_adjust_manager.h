// The calculation thread's register of corporate events, kept between runs in "NewAdjust.aju", and that side's
// adjustment view. The thread owns it and is its only user.
#pragma once

#include <cstdint>

#include "loaders/blank_exchange.h"
#include "model/market/serie_identifier.h"
#include "model/session/server_exchange.h"
#include "series/calc_adjust_asset.h"

namespace velmar {

class TCalcDaemon;

class TCalcAdjustManager {
 public:
  // Reads the file.
  explicit TCalcAdjustManager(TCalcDaemon& a_Daemon);

  TCalcDaemon& Daemon() const { return m_Daemon; }

  // The results are null, or valid until that asset is removed. A crypto asset has no events, and so no record.
  TCalcAdjustAsset* FindAsset(const TAssetIdentifier& AssetID, bool bCreate);
  // Creates the record, and asks the server for its history on every call.
  TCalcAdjustAsset* GetAdjustAsset(const TAssetIdentifier& AssetID);
  void RemoveAsset(const TAssetIdentifier& AssetID);

  // Listeners are not owned, and are dropped when they throw.
  void AddAdjustAssetSubscriber(IAdjustAssetNotifiable* a_Notifiable) { m_lstSubscribers.Add(a_Notifiable); }
  void RemoveAdjustAssetSubscriber(const IAdjustAssetNotifiable* a_Notifiable) {
    m_lstSubscribers.Remove(a_Notifiable);
  }

  // Sends the connector thread the events that it lacks.
  void RequestAdjusts(const TAssetIdentifier& AssetID);
  void AdjustHistory(const AdjustMessageResultRec& Result);
  // Asks for the history of every stored asset that the service serves.
  void StartDataRequest(bool bReplay, TServerExchangeSpan arExchanges);

  TShownAdjustments Shown() const { return m_Shown; }
  void ChangeAdjustView(TShownAdjustments shown);
  // The factor that the series is computed with: for bars that span events, it stands for the view.
  std::int32_t GetAdjustFactor(const TDataSerieIdentifier& DataSerieID) const;

  // Never throws. After a failure the old file stays.
  void SaveToFile() const;

 private:
  void NotifyAssetListChange(const TAssetIdentifier& AssetID, bool bRemoved);
  void LoadFromFile();
  void LoadRecord(TByteSpan payload, std::uint8_t nVersion);

  TCalcDaemon& m_Daemon;
  TAssetRegister<TCalcAdjustAsset> m_dicAssets;
  TListSubscriber<IAdjustAssetNotifiable> m_lstSubscribers;
  TShownAdjustments m_Shown;
};

}  // namespace velmar
