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

// A stored setting: its getter, and a setter that stores it the way `How` does, given the arguments before the value.
#define VELMAR_ALGO_SETTING(Type, Property, Field, How, ...) \
  Type Property() const { return Field; }                    \
  void Set##Property(Type Value) { How(__VA_ARGS__, Value, Field); }

// The two edges of an order ticket's place: `TicketLeft` and `TicketTop`, kept in `m_nTicketLeft` and `m_nTicketTop`
// and stored under the names given.
#define VELMAR_ALGO_TICKET_PLACE(Ticket, LeftName, TopName)                           \
  VELMAR_ALGO_SETTING(std::int32_t, Ticket##Left, m_n##Ticket##Left, Store, LeftName) \
  VELMAR_ALGO_SETTING(std::int32_t, Ticket##Top, m_n##Ticket##Top, Store, TopName)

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
  VELMAR_ALGO_SETTING(bool, ConfirmNewTask, m_bConfirmNewTask, Store, "Confirm_NewTask")
  VELMAR_ALGO_SETTING(bool, ConfirmCancelTask, m_bConfirmCancelTask, Store, "Confirm_CancelTask")
  VELMAR_ALGO_SETTING(bool, ConfirmFracOrder, m_bConfirmFracOrder, Store, "Confirm_FracOrder")
  VELMAR_ALGO_SETTING(bool, ConfirmNegativeSpread, m_bConfirmNegativeSpread, Store, "Confirm_NegSpread")
  VELMAR_ALGO_SETTING(bool, ConfirmDelayedTime, m_bConfirmDelayedTime, Store, "Confirm_DelayedTWAP")
  VELMAR_ALGO_SETTING(bool, ConfirmCareWithPrice, m_bConfirmCareWithPrice, Store, "Confirm_CareWithPrice")
  VELMAR_ALGO_SETTING(bool, ConfirmAggressiveSpread, m_bConfirmAggressiveSpread, Store, "Confirm_AggressiveSpread")
  VELMAR_ALGO_SETTING(bool, ConfirmSendSpreadBook, m_bConfirmSendSpreadBook, Store, "Confirm_SendSpreadBook")

  // Where the order tickets open.
  VELMAR_ALGO_TICKET_PLACE(Participativa, "Participativa_Left", "Participativa_Top")
  VELMAR_ALGO_TICKET_PLACE(Oportunista, "Oportunista_Left", "Oportunista_Top")
  VELMAR_ALGO_TICKET_PLACE(Spread, "Spread_Left", "Spread_Top")
  VELMAR_ALGO_TICKET_PLACE(SpreadDI, "SpreadDI_Left", "SpreadDI_Top")
  VELMAR_ALGO_TICKET_PLACE(SpreadOpt, "SpreadOpt_Left", "SpreadOpt_Top")
  VELMAR_ALGO_TICKET_PLACE(BoletaDireta, "BoletaDireta_Left", "BoletaDireta_Top")

  // The task grid: one colour per status, and the separation lines.
  VELMAR_ALGO_SETTING(TColor, SentTaskColor, m_clSentTaskColor, StoreColor, "SentTask_Color")
  VELMAR_ALGO_SETTING(TColor, WaitingTaskColor, m_clWaitingTaskColor, StoreColor, "WaitingTask_Color")
  VELMAR_ALGO_SETTING(TColor, WorkingTaskColor, m_clWorkingTaskColor, StoreColor, "WorkingTask_Color")
  VELMAR_ALGO_SETTING(TColor, DoneTaskColor, m_clDoneTaskColor, StoreColor, "DoneTask_Color")
  VELMAR_ALGO_SETTING(TColor, ParcDoneTaskColor, m_clParcDoneTaskColor, StoreColor, "ParcDoneTask_Color")
  VELMAR_ALGO_SETTING(TColor, InactiveTaskColor, m_clInactiveTaskColor, StoreColor, "InactiveTask_Color")
  VELMAR_ALGO_SETTING(TColor, RejectedTaskColor, m_clRejectedTaskColor, StoreColor, "RejectedTask_Color")
  VELMAR_ALGO_SETTING(TColor, CanceledTaskColor, m_clCanceledTaskColor, StoreColor, "CanceledTask_Color")
  VELMAR_ALGO_SETTING(TColor, ParcCanceledTaskColor, m_clParcCanceledTaskColor, StoreColor, "ParcCanceledTask_Color")
  VELMAR_ALGO_SETTING(TColor, PausedTaskColor, m_clPausedTaskColor, StoreColor, "PausedTask_Color")
  VELMAR_ALGO_SETTING(TColor, CreatedTaskColor, m_clCreatedTaskColor, StoreColor, "CreatedTask_Color")
  VELMAR_ALGO_SETTING(TColor, NotSentTaskColor, m_clNotSentTaskColor, StoreColor, "NotSentTask_Color")
  VELMAR_ALGO_SETTING(TColor, RejectingTaskColor, m_clRejectingTaskColor, StoreColor, "RejectingTask_Color")
  VELMAR_ALGO_SETTING(TColor, EncilhadoTaskColor, m_clEncilhadoTaskColor, StoreColor, "EncilhadoTask_Color")
  VELMAR_ALGO_SETTING(TColor, WaitingAuctionTaskColor, m_clWaitingAuctionTaskColor, StoreColor,
                      "WaitingAuctionTask_Color")
  VELMAR_ALGO_SETTING(TColor, WaitingQuitTaskColor, m_clWaitingQuitTaskColor, StoreColor, "WaitingQuitTask_Color")
  VELMAR_ALGO_SETTING(TColor, UnknownTaskColor, m_clUnknownTaskColor, StoreColor, "UnknownTask_Color")
  VELMAR_ALGO_SETTING(std::int32_t, AllSeparationLineWidth, m_nAllSeparationLineWidth, StoreColor,
                      "AllSeparationLine_Width")
  VELMAR_ALGO_SETTING(TColor, AllSeparationLineColor, m_clAllSeparationLineColor, StoreColor, "AllSeparationLine_Color")
  VELMAR_ALGO_SETTING(std::int32_t, AccSeparationLineWidth, m_nAccSeparationLineWidth, StoreColor,
                      "AccSeparationLine_Width")
  VELMAR_ALGO_SETTING(TColor, AccSeparationLineColor, m_clAccSeparationLineColor, StoreColor, "AccSeparationLine_Color")
  bool ColorLineByStatus() const { return m_bColorLineByStatus; }
  void SetColorLineByStatus(bool Value);

  // Ticket options; those that a ticket shows at once tell the listeners.
  VELMAR_ALGO_SETTING(bool, KeepOpen, m_bKeepOpen, StoreNotifying, "SetKeepOpen", "KeepOpen")
  VELMAR_ALGO_SETTING(bool, KeepBasketOpen, m_bKeepBasketOpen, StoreNotifying, "SetKeepBasketOpen", "KeepBasketOpen")
  VELMAR_ALGO_SETTING(bool, StartPaused, m_bStartPaused, StoreNotifying, "SetStartPaused", "StartPaused")
  VELMAR_ALGO_SETTING(bool, ResendTime, m_bResendTime, StoreNotifying, "SetResendTime", "ResendTime")
  VELMAR_ALGO_SETTING(bool, SaveCrossMode, m_bSaveCrossMode, StoreNotifying, "SetSaveCrossMode", "SaveCrossMode")
  VELMAR_ALGO_SETTING(bool, UseOnlyTabPriceQtd, m_bOnlyTabPriceQtd, StoreNotifying, "SetUseOnlyTabPriceQtd",
                      "UseOnlyTabPriceQtd")
  VELMAR_ALGO_SETTING(bool, CancelEncilhadoOnPause, m_bCancelEncilhadoOnPause, StoreNotifying, "CancelEncilhadoOnPause",
                      "CancelEncilhadoOnPause")
  VELMAR_ALGO_SETTING(bool, AccountEmptyOnCreate, m_bAccountEmptyOnCreate, StoreNotifying, "AccountEmptyOnCreate",
                      "AccountEmptyOnCreate")
  VELMAR_ALGO_SETTING(std::int32_t, TicksIWouldPrice, m_nTicksIWouldPrice, StoreNotifying, "SetTicksIWouldPrice",
                      "TicksIWouldPrice")
  VELMAR_ALGO_SETTING(std::int32_t, DecimalDigits, m_nDecimalDigits, StoreNotifying, "SetDecimalDigits",
                      "DecimalDigits")

  // Best execution, icebergs and odd lots.
  VELMAR_ALGO_SETTING(bool, UseFastBestExecution, m_bUseFastBE, StoreLogged, "SetUseFastBestExecution",
                      "UseFastBestExecution")
  std::int32_t DefaultFastBEQtd() const { return m_nFastBEQtd; }
  VELMAR_ALGO_SETTING(double, DefaultFastBEMiniPerc, m_dFastBEPerc, StoreLogged, "SetDefaultFastBEMiniPerc",
                      "FastBEMiniPerc")
  VELMAR_ALGO_SETTING(bool, DefaultFastBEDeepQty, m_bFastBEDeepQty, StoreLogged, "SetDefaultFastBEDeepQty",
                      "FastBEDeepQty")
  VELMAR_ALGO_SETTING(bool, DefaultFastBEUseEndTime, m_bFastBEUseEndtime, StoreLogged, "SetDefaultFastBEUseEndTime",
                      "FastBEUseEndTime")
  TDateTime DefaultFastBEEndTime() const { return m_dtFastBEEndtime; }
  void SetDefaultFastBEEndTime(TDateTime Value);
  VELMAR_ALGO_SETTING(std::int32_t, DefaultIceberg, m_nDefaultIceberg, StoreLogged, "SetDefaultIceberg",
                      "DefaultIceberg")
  VELMAR_ALGO_SETTING(bool, SendFractionalOrder, m_bSendFractionalOrder, StoreLogged, "SetSendFractionalOrder",
                      "SendFractionalOrder")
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
  // Calls `visit(stored name, field)` for the edges of the tickets' places, in the order of their reading and logging.
  template <class Self, class Visit>
  static void VisitTicketPlaces(Self& self, Visit&& visit);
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

#undef VELMAR_ALGO_SETTING

}  // namespace velmar
