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
#include "routing/brokers/algoritmos/algo_default_settings.h"
#include "routing/brokers/algoritmos/algo_setting.h"
#include "routing/brokers/algoritmos/algo_task_color_settings.h"
#include "routing/brokers/algoritmos/algo_ticket_place_settings.h"

namespace velmar {

// Implemented by whatever shows these preferences and must follow their changes. The call carries
// no details, so a listener reads the values it needs again from the manager.
class IAlgoConfigNotifiable {
 public:
  // Called synchronously from within the setter, after the field already holds the new value.
  virtual void RefreshConfig() = 0;

 protected:
  // Protected, so that nobody can delete a listener through this interface: the manager only calls
  // listeners and does not own them.
  virtual ~IAlgoConfigNotifiable() = default;
};

// Gathers the groups of settings and the listener list in one object. Getters answer from memory,
// while setters go through Store or one of its two extensions, chosen by the macro's fourth
// argument.
class TAlgoritmosConfigManager final : public TRegConfigManager {
 public:
  using TColor = TAlgoTaskColorSettings::TColor;
  static constexpr TColor c_clDefault = TAlgoTaskColorSettings::c_clDefault;

  TAlgoritmosConfigManager();
  // May be called again to reread the registry. It does not call NotifyRefreshConfig, so the
  // listeners are not told of values changed that way.
  void LoadAllConfigs() override;

  // The notification calls through this pointer, so a listener must remove itself before it is
  // destroyed.
  void AddAlgoConfigSubscriber(IAlgoConfigNotifiable* Listener) { m_lstSubscribers.Add(Listener); }
  void RemoveAlgoConfigSubscriber(const IAlgoConfigNotifiable* Listener) { m_lstSubscribers.Remove(Listener); }
  // A listener that throws is reported and removed, and the next one is still told.
  void NotifyRefreshConfig();

  // "Algoritmos\" below the application's key.
  static std::string AlgoritmosKey();

  // The groups of settings, each in a class of its own.
  TAlgoTicketPlaceSettings& TicketPlaces() { return m_TicketPlaces; }
  const TAlgoTicketPlaceSettings& TicketPlaces() const { return m_TicketPlaces; }
  TAlgoTaskColorSettings& TaskColors() { return m_TaskColors; }
  const TAlgoTaskColorSettings& TaskColors() const { return m_TaskColors; }
  TAlgoDefaultSettings& Defaults() { return m_Defaults; }
  const TAlgoDefaultSettings& Defaults() const { return m_Defaults; }

  // Confirmations.
  VELMAR_ALGO_SETTING(bool, ConfirmNewTask, m_bConfirmNewTask, Store, "Confirm_NewTask")
  VELMAR_ALGO_SETTING(bool, ConfirmCancelTask, m_bConfirmCancelTask, Store, "Confirm_CancelTask")
  VELMAR_ALGO_SETTING(bool, ConfirmFracOrder, m_bConfirmFracOrder, Store, "Confirm_FracOrder")
  VELMAR_ALGO_SETTING(bool, ConfirmNegativeSpread, m_bConfirmNegativeSpread, Store, "Confirm_NegSpread")
  VELMAR_ALGO_SETTING(bool, ConfirmDelayedTime, m_bConfirmDelayedTime, Store, "Confirm_DelayedTWAP")
  VELMAR_ALGO_SETTING(bool, ConfirmCareWithPrice, m_bConfirmCareWithPrice, Store, "Confirm_CareWithPrice")
  VELMAR_ALGO_SETTING(bool, ConfirmAggressiveSpread, m_bConfirmAggressiveSpread, Store, "Confirm_AggressiveSpread")
  VELMAR_ALGO_SETTING(bool, ConfirmSendSpreadBook, m_bConfirmSendSpreadBook, Store, "Confirm_SendSpreadBook")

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
  // In such lines the first text is the setter's name for the log and the second the stored name,
  // which must match the one read in ReadMainKey.
  VELMAR_ALGO_SETTING(double, DefaultFastBEMiniPerc, m_dFastBEPerc, StoreLogged, "SetDefaultFastBEMiniPerc",
                      "FastBEMiniPerc")
  VELMAR_ALGO_SETTING(bool, DefaultFastBEDeepQty, m_bFastBEDeepQty, StoreLogged, "SetDefaultFastBEDeepQty",
                      "FastBEDeepQty")
  VELMAR_ALGO_SETTING(bool, DefaultFastBEUseEndTime, m_bFastBEUseEndtime, StoreLogged, "SetDefaultFastBEUseEndTime",
                      "FastBEUseEndTime")
  TDateTime DefaultFastBEEndTime() const { return m_dtFastBEEndtime; }
  // Written by hand, as is the setter of the basket type, because the macro's helpers do not fit
  // the way the value is logged or stored.
  void SetDefaultFastBEEndTime(TDateTime Value);
  VELMAR_ALGO_SETTING(std::int32_t, DefaultIceberg, m_nDefaultIceberg, StoreLogged, "SetDefaultIceberg",
                      "DefaultIceberg")
  VELMAR_ALGO_SETTING(bool, SendFractionalOrder, m_bSendFractionalOrder, StoreLogged, "SetSendFractionalOrder",
                      "SendFractionalOrder")
  TBasketDefaultStrategy BasketDefaultStrat() const { return m_BasketDefaultStrat; }
  std::uint8_t BasketDefaultStratType() const { return m_BasketDefaultStratType; }
  void SetBasketDefaultStratType(std::uint8_t Value);
  bool ExtraKeys() const { return m_bExtraKeys; }
  // Calls the component manager even for an unchanged value, which LoadAllConfigs relies on to
  // hand over the loaded one.
  void SetExtraKeys(bool Value);

 private:
  // The setters' writing: plain, then with a log line, then with the listeners told as well.
  template <class T>
  bool Store(std::string_view strValue, T Value, T& Field) {
    // The result decides whether the callers go on: on false, StoreLogged writes no log line and
    // StoreNotifying tells nobody.
    return SetRegValue(AlgoritmosKey(), strValue, Value, Field);
  }
  // Defined in the source file, which instantiates it for bool, std::int32_t and double only.
  template <class T>
  bool StoreLogged(std::string_view strSetter, std::string_view strValue, T Value, T& Field);
  template <class T>
  void StoreNotifying(std::string_view strSetter, std::string_view strValue, T Value, T& Field) {
    // For a stored change of the decimal digits from 4 to 2, the log gets
    // "TAlgoritmosConfigManager.SetDecimalDigits=2" first and then each listener's RefreshConfig
    // runs. Without the condition, a listener that sets the same value again while refreshing
    // could start an endless round of calls.
    if (StoreLogged(strSetter, strValue, Value, Field)) NotifyRefreshConfig();
  }

  // Reads the values directly under the main key, including the ticket places; the sub-keys are
  // read by the classes of their groups.
  void ReadMainKey();
  std::string SettingsLogText() const;

  TListSubscriber<IAlgoConfigNotifiable> m_lstSubscribers;
  TAlgoTicketPlaceSettings m_TicketPlaces;
  // Receives the manager before the members below are constructed, so its constructor must do no
  // more than keep the reference.
  TAlgoTaskColorSettings m_TaskColors{*this};
  TAlgoDefaultSettings m_Defaults;
  // The initial value is also what applies when ReadMainKey finds nothing stored, so a new user is
  // asked to confirm new tasks.
  bool m_bConfirmNewTask = true;
  bool m_bConfirmCancelTask = true;
  bool m_bConfirmFracOrder = true;
  bool m_bConfirmNegativeSpread = true;
  bool m_bConfirmDelayedTime = true;
  bool m_bConfirmCareWithPrice = true;
  bool m_bConfirmAggressiveSpread = true;
  bool m_bConfirmSendSpreadBook = true;
  bool m_bKeepOpen = false;
  bool m_bKeepBasketOpen = false;
  std::int32_t m_nTicksIWouldPrice = 0;
  // The number of digits a first load keeps when "DecimalDigits" is not stored.
  std::int32_t m_nDecimalDigits = 4;
  bool m_bStartPaused = false;
  bool m_bResendTime = false;
  bool m_bSaveCrossMode = true;
  bool m_bCancelEncilhadoOnPause = false;
  bool m_bAccountEmptyOnCreate = false;
  bool m_bSendFractionalOrder = false;
  bool m_bUseFastBE = false;
  // Has a getter but no setter here; its value comes from "FastBEQtdOrder" at load.
  std::int32_t m_nFastBEQtd = 0;
  double m_dFastBEPerc = 0;
  bool m_bFastBEDeepQty = true;
  bool m_bFastBEUseEndtime = false;
  // Has no initialiser here because the constructor sets it, which must happen before the load
  // reads it as a fallback.
  TDateTime m_dtFastBEEndtime;
  std::int32_t m_nDefaultIceberg = 0;
  bool m_bOnlyTabPriceQtd = false;
  bool m_bExtraKeys = false;
  // Should stay the same as the fallback in LoadAllConfigs, which names bdsLongShort again instead
  // of using this field.
  TBasketDefaultStrategy m_BasketDefaultStrat = TBasketDefaultStrategy::bdsLongShort;
  // Compared by its setter before writing, so it must hold the stored value for an unchanged one
  // to be recognised.
  std::uint8_t m_BasketDefaultStratType = 0;
};

}  // namespace velmar
