// The user's preferences for algorithmic orders: confirmations, ticket positions, task colours, best-execution and
// iceberg options, each algorithm's default parameters, the last long/short pair and the pop-ups of care orders. All
// is loaded from the registry at creation, and each setter writes its value at once. The algorithmic-order manager
// owns the one instance; connector thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/reg_config_store.h"
#include "core/subscriber_list.h"
#include "model/market/asset_identifier.h"
#include "model/routing/algo_settings.h"

namespace velmar {

class IAlgoConfigNotifiable {
 public:
  virtual void RefreshConfig() = 0;

 protected:
  virtual ~IAlgoConfigNotifiable() = default;
};

class TAlgoritmosConfigManager final : public TRegConfigManager {
 public:
  using TColor = std::int32_t;
  static constexpr TColor c_clDefault = 0x20000000;

  TAlgoritmosConfigManager();
  void LoadAllConfigs() override;

  void AddAlgoConfigSubscriber(IAlgoConfigNotifiable* Listener) { m_lstSubscribers.Add(Listener); }
  void RemoveAlgoConfigSubscriber(const IAlgoConfigNotifiable* Listener) { m_lstSubscribers.Remove(Listener); }

  // "Algoritmos\" below the application's key.
  static std::string AlgoritmosKey();

  // Confirmations.
  bool ConfirmNewTask() const { return m_bConfirmNewTask; }
  bool ConfirmCancelTask() const { return m_bConfirmCancelTask; }
  bool ConfirmFracOrder() const { return m_bConfirmFracOrder; }
  bool ConfirmNegativeSpread() const { return m_bConfirmNegativeSpread; }
  bool ConfirmDelayedTime() const { return m_bConfirmDelayedTime; }
  bool ConfirmCareWithPrice() const { return m_bConfirmCareWithPrice; }
  bool ConfirmAggressiveSpread() const { return m_bConfirmAggressiveSpread; }
  bool ConfirmSendSpreadBook() const { return m_bConfirmSendSpreadBook; }
  void SetConfirmNewTask(bool Value) { Store("Confirm_NewTask", Value, m_bConfirmNewTask); }
  void SetConfirmCancelTask(bool Value) { Store("Confirm_CancelTask", Value, m_bConfirmCancelTask); }
  void SetConfirmFracOrder(bool Value) { Store("Confirm_FracOrder", Value, m_bConfirmFracOrder); }
  void SetConfirmNegativeSpread(bool Value) { Store("Confirm_NegSpread", Value, m_bConfirmNegativeSpread); }
  void SetConfirmDelayedTime(bool Value) { Store("Confirm_DelayedTWAP", Value, m_bConfirmDelayedTime); }
  void SetConfirmCareWithPrice(bool Value) { Store("Confirm_CareWithPrice", Value, m_bConfirmCareWithPrice); }
  void SetConfirmAggressiveSpread(bool Value) { Store("Confirm_AggressiveSpread", Value, m_bConfirmAggressiveSpread); }
  void SetConfirmSendSpreadBook(bool Value) { Store("Confirm_SendSpreadBook", Value, m_bConfirmSendSpreadBook); }

  // Where the order tickets open.
  std::int32_t ParticipativaLeft() const { return m_nParticipativaLeft; }
  std::int32_t ParticipativaTop() const { return m_nParticipativaTop; }
  std::int32_t OportunistaLeft() const { return m_nOportunistaLeft; }
  std::int32_t OportunistaTop() const { return m_nOportunistaTop; }
  std::int32_t SpreadLeft() const { return m_nSpreadLeft; }
  std::int32_t SpreadTop() const { return m_nSpreadTop; }
  std::int32_t SpreadDILeft() const { return m_nSpreadDILeft; }
  std::int32_t SpreadDITop() const { return m_nSpreadDITop; }
  std::int32_t SpreadOptLeft() const { return m_nSpreadOptLeft; }
  std::int32_t SpreadOptTop() const { return m_nSpreadOptTop; }
  std::int32_t BoletaDiretaLeft() const { return m_nBoletaDiretaLeft; }
  std::int32_t BoletaDiretaTop() const { return m_nBoletaDiretaTop; }
  void SetParticipativaLeft(std::int32_t Value) { Store("Participativa_Left", Value, m_nParticipativaLeft); }
  void SetParticipativaTop(std::int32_t Value) { Store("Participativa_Top", Value, m_nParticipativaTop); }
  void SetOportunistaLeft(std::int32_t Value) { Store("Oportunista_Left", Value, m_nOportunistaLeft); }
  void SetOportunistaTop(std::int32_t Value) { Store("Oportunista_Top", Value, m_nOportunistaTop); }
  void SetSpreadLeft(std::int32_t Value) { Store("Spread_Left", Value, m_nSpreadLeft); }
  void SetSpreadTop(std::int32_t Value) { Store("Spread_Top", Value, m_nSpreadTop); }
  void SetSpreadDILeft(std::int32_t Value) { Store("SpreadDI_Left", Value, m_nSpreadDILeft); }
  void SetSpreadDITop(std::int32_t Value) { Store("SpreadDI_Top", Value, m_nSpreadDITop); }
  void SetSpreadOptLeft(std::int32_t Value) { Store("SpreadOpt_Left", Value, m_nSpreadOptLeft); }
  void SetSpreadOptTop(std::int32_t Value) { Store("SpreadOpt_Top", Value, m_nSpreadOptTop); }
  void SetBoletaDiretaLeft(std::int32_t Value) { Store("BoletaDireta_Left", Value, m_nBoletaDiretaLeft); }
  void SetBoletaDiretaTop(std::int32_t Value) { Store("BoletaDireta_Top", Value, m_nBoletaDiretaTop); }

  // The task grid: one colour per status, and the separation lines.
  TColor SentTaskColor() const { return m_clSentTaskColor; }
  TColor WaitingTaskColor() const { return m_clWaitingTaskColor; }
  TColor WorkingTaskColor() const { return m_clWorkingTaskColor; }
  TColor DoneTaskColor() const { return m_clDoneTaskColor; }
  TColor ParcDoneTaskColor() const { return m_clParcDoneTaskColor; }
  TColor InactiveTaskColor() const { return m_clInactiveTaskColor; }
  TColor RejectedTaskColor() const { return m_clRejectedTaskColor; }
  TColor CanceledTaskColor() const { return m_clCanceledTaskColor; }
  TColor ParcCanceledTaskColor() const { return m_clParcCanceledTaskColor; }
  TColor PausedTaskColor() const { return m_clPausedTaskColor; }
  TColor CreatedTaskColor() const { return m_clCreatedTaskColor; }
  TColor NotSentTaskColor() const { return m_clNotSentTaskColor; }
  TColor RejectingTaskColor() const { return m_clRejectingTaskColor; }
  TColor EncilhadoTaskColor() const { return m_clEncilhadoTaskColor; }
  TColor WaitingAuctionTaskColor() const { return m_clWaitingAuctionTaskColor; }
  TColor WaitingQuitTaskColor() const { return m_clWaitingQuitTaskColor; }
  TColor UnknownTaskColor() const { return m_clUnknownTaskColor; }
  std::int32_t AllSeparationLineWidth() const { return m_nAllSeparationLineWidth; }
  TColor AllSeparationLineColor() const { return m_clAllSeparationLineColor; }
  std::int32_t AccSeparationLineWidth() const { return m_nAccSeparationLineWidth; }
  TColor AccSeparationLineColor() const { return m_clAccSeparationLineColor; }
  bool ColorLineByStatus() const { return m_bColorLineByStatus; }
  void SetSentTaskColor(TColor Value) { StoreColor("SentTask_Color", Value, m_clSentTaskColor); }
  void SetWaitingTaskColor(TColor Value) { StoreColor("WaitingTask_Color", Value, m_clWaitingTaskColor); }
  void SetWorkingTaskColor(TColor Value) { StoreColor("WorkingTask_Color", Value, m_clWorkingTaskColor); }
  void SetDoneTaskColor(TColor Value) { StoreColor("DoneTask_Color", Value, m_clDoneTaskColor); }
  void SetParcDoneTaskColor(TColor Value) { StoreColor("ParcDoneTask_Color", Value, m_clParcDoneTaskColor); }
  void SetInactiveTaskColor(TColor Value) { StoreColor("InactiveTask_Color", Value, m_clInactiveTaskColor); }
  void SetRejectedTaskColor(TColor Value) { StoreColor("RejectedTask_Color", Value, m_clRejectedTaskColor); }
  void SetCanceledTaskColor(TColor Value) { StoreColor("CanceledTask_Color", Value, m_clCanceledTaskColor); }
  void SetParcCanceledTaskColor(TColor Value) {
    StoreColor("ParcCanceledTask_Color", Value, m_clParcCanceledTaskColor);
  }
  void SetPausedTaskColor(TColor Value) { StoreColor("PausedTask_Color", Value, m_clPausedTaskColor); }
  void SetCreatedTaskColor(TColor Value) { StoreColor("CreatedTask_Color", Value, m_clCreatedTaskColor); }
  void SetNotSentTaskColor(TColor Value) { StoreColor("NotSentTask_Color", Value, m_clNotSentTaskColor); }
  void SetRejectingTaskColor(TColor Value) { StoreColor("RejectingTask_Color", Value, m_clRejectingTaskColor); }
  void SetEncilhadoTaskColor(TColor Value) { StoreColor("EncilhadoTask_Color", Value, m_clEncilhadoTaskColor); }
  void SetWaitingAuctionTaskColor(TColor Value) {
    StoreColor("WaitingAuctionTask_Color", Value, m_clWaitingAuctionTaskColor);
  }
  void SetWaitingQuitTaskColor(TColor Value) { StoreColor("WaitingQuitTask_Color", Value, m_clWaitingQuitTaskColor); }
  void SetUnknownTaskColor(TColor Value) { StoreColor("UnknownTask_Color", Value, m_clUnknownTaskColor); }
  void SetAllSeparationLineWidth(std::int32_t Value) {
    StoreColor("AllSeparationLine_Width", Value, m_nAllSeparationLineWidth);
  }
  void SetAllSeparationLineColor(TColor Value) {
    StoreColor("AllSeparationLine_Color", Value, m_clAllSeparationLineColor);
  }
  void SetAccSeparationLineWidth(std::int32_t Value) {
    StoreColor("AccSeparationLine_Width", Value, m_nAccSeparationLineWidth);
  }
  void SetAccSeparationLineColor(TColor Value) {
    StoreColor("AccSeparationLine_Color", Value, m_clAccSeparationLineColor);
  }
  void SetColorLineByStatus(bool Value);

  // Ticket options; those that a ticket shows at once tell the listeners.
  bool KeepOpen() const { return m_bKeepOpen; }
  bool KeepBasketOpen() const { return m_bKeepBasketOpen; }
  bool StartPaused() const { return m_bStartPaused; }
  bool ResendTime() const { return m_bResendTime; }
  bool SaveCrossMode() const { return m_bSaveCrossMode; }
  bool UseOnlyTabPriceQtd() const { return m_bOnlyTabPriceQtd; }
  bool CancelEncilhadoOnPause() const { return m_bCancelEncilhadoOnPause; }
  bool AccountEmptyOnCreate() const { return m_bAccountEmptyOnCreate; }
  std::int32_t TicksIWouldPrice() const { return m_nTicksIWouldPrice; }
  std::int32_t DecimalDigits() const { return m_nDecimalDigits; }
  void SetKeepOpen(bool Value) { StoreNotifying("SetKeepOpen", "KeepOpen", Value, m_bKeepOpen); }
  void SetKeepBasketOpen(bool Value) {
    StoreNotifying("SetKeepBasketOpen", "KeepBasketOpen", Value, m_bKeepBasketOpen);
  }
  void SetStartPaused(bool Value) { StoreNotifying("SetStartPaused", "StartPaused", Value, m_bStartPaused); }
  void SetResendTime(bool Value) { StoreNotifying("SetResendTime", "ResendTime", Value, m_bResendTime); }
  void SetSaveCrossMode(bool Value) { StoreNotifying("SetSaveCrossMode", "SaveCrossMode", Value, m_bSaveCrossMode); }
  void SetUseOnlyTabPriceQtd(bool Value) {
    StoreNotifying("SetUseOnlyTabPriceQtd", "UseOnlyTabPriceQtd", Value, m_bOnlyTabPriceQtd);
  }
  void SetCancelEncilhadoOnPause(bool Value) {
    StoreNotifying("CancelEncilhadoOnPause", "CancelEncilhadoOnPause", Value, m_bCancelEncilhadoOnPause);
  }
  void SetAccountEmptyOnCreate(bool Value) {
    StoreNotifying("AccountEmptyOnCreate", "AccountEmptyOnCreate", Value, m_bAccountEmptyOnCreate);
  }
  void SetTicksIWouldPrice(std::int32_t Value) {
    StoreNotifying("SetTicksIWouldPrice", "TicksIWouldPrice", Value, m_nTicksIWouldPrice);
  }
  void SetDecimalDigits(std::int32_t Value) {
    StoreNotifying("SetDecimalDigits", "DecimalDigits", Value, m_nDecimalDigits);
  }

  // Best execution, icebergs and odd lots.
  bool UseFastBestExecution() const { return m_bUseFastBE; }
  std::int32_t DefaultFastBEQtd() const { return m_nFastBEQtd; }
  double DefaultFastBEMiniPerc() const { return m_dFastBEPerc; }
  bool DefaultFastBEDeepQty() const { return m_bFastBEDeepQty; }
  bool DefaultFastBEUseEndTime() const { return m_bFastBEUseEndtime; }
  TDateTime DefaultFastBEEndTime() const { return m_dtFastBEEndtime; }
  std::int32_t DefaultIceberg() const { return m_nDefaultIceberg; }
  bool SendFractionalOrder() const { return m_bSendFractionalOrder; }
  void SetUseFastBestExecution(bool Value) {
    StoreLogged("SetUseFastBestExecution", "UseFastBestExecution", Value, m_bUseFastBE);
  }
  void SetDefaultFastBEDeepQty(bool Value) {
    StoreLogged("SetDefaultFastBEDeepQty", "FastBEDeepQty", Value, m_bFastBEDeepQty);
  }
  void SetDefaultFastBEUseEndTime(bool Value) {
    StoreLogged("SetDefaultFastBEUseEndTime", "FastBEUseEndTime", Value, m_bFastBEUseEndtime);
  }
  void SetSendFractionalOrder(bool Value) {
    StoreLogged("SetSendFractionalOrder", "SendFractionalOrder", Value, m_bSendFractionalOrder);
  }
  void SetDefaultFastBEMiniPerc(double Value) {
    StoreLogged("SetDefaultFastBEMiniPerc", "FastBEMiniPerc", Value, m_dFastBEPerc);
  }
  void SetDefaultFastBEEndTime(TDateTime Value);
  void SetDefaultIceberg(std::int32_t Value) {
    StoreLogged("SetDefaultIceberg", "DefaultIceberg", Value, m_nDefaultIceberg);
  }
  TBasketDefaultStrategy BasketDefaultStrat() const { return m_BasketDefaultStrat; }
  std::uint8_t BasketDefaultStratType() const { return m_BasketDefaultStratType; }
  void SetBasketDefaultStratType(std::uint8_t Value);
  bool ExtraKeys() const { return m_bExtraKeys; }
  void SetExtraKeys(bool Value);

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
  // The setters' writing: plain, then with a log line, then with the listeners told as well.
  template <class T>
  bool Store(std::string_view strValue, T Value, T& Field) {
    return SetRegValue(AlgoritmosKey(), strValue, Value, Field);
  }
  template <class T>
  void StoreColor(std::string_view strValue, T Value, T& Field) {
    SetRegValue(AlgoritmosKey() + "Colors", strValue, Value, Field);
  }
  template <class T>
  bool StoreLogged(std::string_view strSetter, std::string_view strValue, T Value, T& Field);
  template <class T>
  void StoreNotifying(std::string_view strSetter, std::string_view strValue, T Value, T& Field) {
    if (StoreLogged(strSetter, strValue, Value, Field)) NotifyRefreshConfig();
  }
  void NotifyRefreshConfig();

  void LoadDefaults();
  // False when reading stopped at a failure; what was read stays.
  bool LoadDefaultsFromReg(std::string_view strName, TAlgoDefaultConfig& Config);
  void SaveDefault(const TAlgoDefaultConfig& Config);
  // Keeps a default record, saves it and, with a head, logs it.
  void KeepDefault(TAlgoDefaultConfig& Field, TAlgoDefaultConfig Config, std::string_view strLogHead);
  void LoadInBrokerDefaults(std::string_view strName, TInBrokerPopupConfig& Config);
  void SaveInBroker(std::string_view strName, const TInBrokerPopupConfig& Config);
  void ReadMainKey();
  void ReadColors();
  std::string SettingsLogText() const;

  TListSubscriber<IAlgoConfigNotifiable> m_lstSubscribers;
  bool m_bConfirmNewTask = true;
  bool m_bConfirmCancelTask = true;
  bool m_bConfirmFracOrder = true;
  bool m_bConfirmNegativeSpread = true;
  bool m_bConfirmDelayedTime = true;
  bool m_bConfirmCareWithPrice = true;
  bool m_bConfirmAggressiveSpread = true;
  bool m_bConfirmSendSpreadBook = true;
  TColor m_clSentTaskColor = c_clDefault;
  TColor m_clWaitingTaskColor = c_clDefault;
  TColor m_clWorkingTaskColor = c_clDefault;
  TColor m_clDoneTaskColor = c_clDefault;
  TColor m_clParcDoneTaskColor = c_clDefault;
  TColor m_clInactiveTaskColor = c_clDefault;
  TColor m_clRejectedTaskColor = c_clDefault;
  TColor m_clCanceledTaskColor = c_clDefault;
  TColor m_clParcCanceledTaskColor = c_clDefault;
  TColor m_clPausedTaskColor = c_clDefault;
  TColor m_clCreatedTaskColor = c_clDefault;
  TColor m_clNotSentTaskColor = c_clDefault;
  TColor m_clRejectingTaskColor = c_clDefault;
  TColor m_clEncilhadoTaskColor = c_clDefault;
  TColor m_clWaitingAuctionTaskColor = c_clDefault;
  TColor m_clWaitingQuitTaskColor = c_clDefault;
  TColor m_clUnknownTaskColor = c_clDefault;
  std::int32_t m_nAllSeparationLineWidth = 0;
  TColor m_clAllSeparationLineColor = c_clDefault;
  std::int32_t m_nAccSeparationLineWidth = 1;
  TColor m_clAccSeparationLineColor = c_clDefault;
  bool m_bColorLineByStatus = false;
  std::int32_t m_nParticipativaLeft = 15;
  std::int32_t m_nParticipativaTop = 25;
  std::int32_t m_nOportunistaLeft = 15;
  std::int32_t m_nOportunistaTop = 25;
  std::int32_t m_nSpreadLeft = 15;
  std::int32_t m_nSpreadTop = 25;
  std::int32_t m_nSpreadDILeft = 15;
  std::int32_t m_nSpreadDITop = 25;
  std::int32_t m_nSpreadOptLeft = 15;
  std::int32_t m_nSpreadOptTop = 25;
  std::int32_t m_nBoletaDiretaLeft = 15;
  std::int32_t m_nBoletaDiretaTop = 25;
  bool m_bKeepOpen = false;
  bool m_bKeepBasketOpen = false;
  std::int32_t m_nTicksIWouldPrice = 0;
  std::int32_t m_nDecimalDigits = 4;
  bool m_bStartPaused = false;
  bool m_bResendTime = false;
  bool m_bSaveCrossMode = true;
  bool m_bCancelEncilhadoOnPause = false;
  bool m_bAccountEmptyOnCreate = false;
  bool m_bSendFractionalOrder = false;
  bool m_bUseFastBE = false;
  std::int32_t m_nFastBEQtd = 0;
  double m_dFastBEPerc = 0;
  bool m_bFastBEDeepQty = true;
  bool m_bFastBEUseEndtime = false;
  TDateTime m_dtFastBEEndtime;
  std::int32_t m_nDefaultIceberg = 0;
  bool m_bOnlyTabPriceQtd = false;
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
  bool m_bExtraKeys = false;
  TBasketDefaultStrategy m_BasketDefaultStrat = TBasketDefaultStrategy::bdsLongShort;
  std::uint8_t m_BasketDefaultStratType = 0;
};

}  // namespace velmar
