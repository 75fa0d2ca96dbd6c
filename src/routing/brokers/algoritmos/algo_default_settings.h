// The starting values of each algorithm's order (participative, opportunist, spread, DI spread and the custom one),
// the last long/short pair, and what a care-order event at the broker's desk shows, each record kept in a sub-key of
// its own below "Algoritmos\". Part of the algorithmic-order preferences, which own it and read it at load.
#pragma once

#include <string_view>

#include "model/market/asset_identifier.h"
#include "model/routing/algo_settings.h"

namespace velmar {

class TAlgoDefaultSettings {
 public:
  TAlgoDefaultSettings();

  // Reads the records of the algorithms and the long/short pair, then those of the care-order events.
  void LoadDefaults();
  void LoadInBrokerPopups();

  // Each algorithm's defaults. A setter keeps the record and saves it under the sub-key of its type.
  const TAlgoDefaultConfig& ParticipativaDefault() const { return m_ParticipativaConfig; }
  const TAlgoDefaultConfig& OportunistaDefault() const { return m_OportunistaConfig; }
  const TAlgoDefaultConfig& SpreadDefault() const { return m_SpreadConfig; }
  const TAlgoDefaultConfig& SpreadDIDefault() const { return m_SpreadDIConfig; }
  const TAlgoDefaultConfig& BrisanDefault() const { return m_BrisanConfig; }
  void SetParticipativaDefault(TAlgoDefaultConfig Config);
  void SetOportunistaDefault(TAlgoDefaultConfig Config);
  void SetSpreadDefault(TAlgoDefaultConfig Config);
  void SetSpreadDIDefault(TAlgoDefaultConfig Config);
  void SetBrisanDefault(TAlgoDefaultConfig Config);

  // The last long/short pair.
  const TAssetIdentifier& LongAssetID() const { return m_LongAssetID; }
  const TAssetIdentifier& ShortAssetID() const { return m_ShortAssetID; }
  void SetLongAssetID(const TAssetIdentifier& Value);
  void SetShortAssetID(const TAssetIdentifier& Value);

  // What a care-order event at the broker's desk shows.
  const TInBrokerPopupConfig& GeneralInBrokerPopup() const { return m_GeneralInBroker; }
  const TInBrokerPopupConfig& ModifyInBrokerPopup() const { return m_ModifyInBroker; }
  const TInBrokerPopupConfig& CancelInBrokerPopup() const { return m_CancelInBroker; }
  void SetGeneralInBrokerPopup(TInBrokerPopupConfig Config);
  void SetModifyInBrokerPopup(TInBrokerPopupConfig Config);
  void SetCancelInBrokerPopup(TInBrokerPopupConfig Config);

 private:
  // False when reading stopped at a failure; what was read stays.
  bool LoadDefaultsFromReg(std::string_view strName, TAlgoDefaultConfig& Config);
  void SaveDefault(const TAlgoDefaultConfig& Config);
  // Keeps a default record, saves it and, with a head, logs it.
  void KeepDefault(TAlgoDefaultConfig& Field, TAlgoDefaultConfig Config, std::string_view strLogHead);
  void LoadInBrokerDefaults(std::string_view strName, TInBrokerPopupConfig& Config);
  void SaveInBroker(std::string_view strName, const TInBrokerPopupConfig& Config);

  TAlgoDefaultConfig m_ParticipativaConfig;
  TAlgoDefaultConfig m_OportunistaConfig;
  TAlgoDefaultConfig m_SpreadConfig;
  TAlgoDefaultConfig m_SpreadDIConfig;
  TAlgoDefaultConfig m_BrisanConfig;
  TAssetIdentifier m_LongAssetID;
  TAssetIdentifier m_ShortAssetID;
  TInBrokerPopupConfig m_GeneralInBroker;
  TInBrokerPopupConfig m_ModifyInBroker;
  TInBrokerPopupConfig m_CancelInBroker;
};

}  // namespace velmar
