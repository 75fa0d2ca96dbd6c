// The user's routing and order-entry preferences, each kept in the registry below the routing key. One instance per
// process, created by the routing start-up on the connector thread and used there; order entry on the host's threads
// only reads it. A setter writes only a value that changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/build_profile.h"
#include "core/list_map.h"
#include "core/reg_config_store.h"
#include "core/subscriber_list.h"
#include "core/timer.h"
#include "model/market/display_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/account_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "routing/common/routing_utils.h"
#include "routing/settings/account_strategy_types.h"
#include "routing/settings/chart_order_settings.h"
#include "routing/settings/chart_trading_settings.h"
#include "routing/settings/color_settings.h"
#include "routing/settings/confirm_settings.h"
#include "routing/settings/default_account_settings.h"
#include "routing/settings/operation_summary.h"
#include "routing/settings/order_entry_settings.h"
#include "routing/settings/order_preset_settings.h"
#include "routing/settings/order_ticket_settings.h"
#include "routing/settings/prompt_settings.h"
#include "routing/settings/result_view_settings.h"
#include "routing/settings/rot_account_lists.h"
#include "routing/settings/rot_session_values.h"
#include "routing/settings/rot_setting.h"
#include "routing/settings/rot_settings_services.h"
#include "routing/settings/ticker_order_settings.h"

namespace velmar {

// Told when the preferences that views show have changed. Called on the connector thread.
class IRotConfigNotifiable {
 public:
  virtual void OnRefreshConfig() = 0;

 protected:
  ~IRotConfigNotifiable() = default;
};

class TRotConfigManager : public TRegConfigManager, public IResultDisplaySettings {
 public:
  TRotConfigManager();
  ~TRotConfigManager() override;
  TRotConfigManager(const TRotConfigManager&) = delete;
  TRotConfigManager& operator=(const TRotConfigManager&) = delete;

  // What the settings ask of the routing manager that they serve, which lives shorter than they do: given by whoever
  // assembles the two once the manager is made, and taken back before it goes.
  void SetRoutingServices(IRotSettingsServices* Routing) { m_Routing = Routing; }
  IRotSettingsServices* RoutingServices() const { return m_Routing; }

  // Reads every setting; a missing one takes its default, which is then stored. Never throws.
  void LoadAllConfigs() override;

  void AddRotConfigSubscriber(IRotConfigNotifiable* subscriber) { m_lstSubscribers.Add(subscriber); }
  void RemoveRotConfigSubscriber(IRotConfigNotifiable* subscriber) { m_lstSubscribers.Remove(subscriber); }
  void RefreshRoteamentoConfig() { NotifyRefreshConfig(); }
  // A listener that throws is removed and reported, and the next one is still called.
  void NotifyRefreshConfig();
  // Every account of every broker recomputes the brokerage of its open positions and checks them again.
  void RefreshOpenBrokerage() const;
  // Every broker of the routing manager subscribes its positions again; every account recomputes its brokerage.
  void SubscribeBrokerPositions() const;
  void RefreshAccountsBrokerage() const;

  // The confirmation summary that the loader and the destructor log.
  std::string ConfirmConfigText() const;

  // The settings, group by group, each group in a class of its own.
  TConfirmSettings& Confirmations() { return m_Confirmations; }
  const TConfirmSettings& Confirmations() const { return m_Confirmations; }
  TPromptSettings& Prompts() { return m_Prompts; }
  const TPromptSettings& Prompts() const { return m_Prompts; }
  TOrderTicketSettings& OrderTicket() { return m_OrderTicket; }
  const TOrderTicketSettings& OrderTicket() const { return m_OrderTicket; }
  TColorSettings& Colors() { return m_Colors; }
  const TColorSettings& Colors() const { return m_Colors; }
  TChartOrderSettings& ChartOrders() { return m_ChartOrders; }
  const TChartOrderSettings& ChartOrders() const { return m_ChartOrders; }
  TChartTradingSettings& ChartTrading() { return m_ChartTrading; }
  const TChartTradingSettings& ChartTrading() const { return m_ChartTrading; }
  TOrderPresetSettings& Presets() { return m_Presets; }
  const TOrderPresetSettings& Presets() const { return m_Presets; }
  TDefaultAccountSettings& DefaultAccount() { return m_DefaultAccount; }
  const TDefaultAccountSettings& DefaultAccount() const { return m_DefaultAccount; }
  TResultViewSettings& Results() { return m_Results; }
  const TResultViewSettings& Results() const { return m_Results; }
  TOrderEntrySettings& OrderEntry() { return m_OrderEntry; }
  const TOrderEntrySettings& OrderEntry() const { return m_OrderEntry; }
  TRotSessionValues& Session() { return m_Session; }
  const TRotSessionValues& Session() const { return m_Session; }

  // The currency view.
  std::uint8_t Currency() const { return m_pcCurrency; }
  const std::string& CurrencyString() const { return m_strCurrency; }
  std::int64_t CurrencyQtdDigits() const { return m_nCurrencyQtdDigits; }

  // Per-ticker order defaults, read from the registry and never written back.
  TTickerOrderSettings& Tickers() { return m_Tickers; }
  const TTickerOrderSettings& Tickers() const { return m_Tickers; }

  // The desk-id and memo lists, the old recent and favourite accounts and the stored account groups.
  TRotAccountLists& AccountLists() { return m_AccountLists; }
  const TRotAccountLists& AccountLists() const { return m_AccountLists; }
  // The default order strategy type of each broker account.
  TAccountStrategyTypes& StrategyTypes() { return m_StrategyTypes; }
  // The last quantity and validity sent per asset. Order entry records through the forward below.
  TOperationSummary& Summary() { return m_Summary; }
  const TOperationSummary& Summary() const { return m_Summary; }
  void UpdateOperationSummary(const TAssetIdentifier& AssetID, TOrderValidity Validity,
                              const TAccountDescription& AccountDesc, std::int64_t nQtd) {
    m_Summary.UpdateOperationSummary(AssetID, Validity, AccountDesc, nQtd);
  }

  // The currency view and the recent validity periods.
  void SetCurrency(std::uint8_t pcCurrency);
  // These four also answer without a manager.
  static std::uint8_t GetCurrencyView(const TRotConfigManager* Manager);
  static std::string CurrencyViewString(const TRotConfigManager* Manager, bool isCripto);
  static std::string CurrencyViewString2(const TRotConfigManager* Manager);
  static bool IsCurrencyViewCripto(const TRotConfigManager* Manager);
  // What the results and values read of the settings.
  bool ShowOnlyPercResult() const override { return m_OrderEntry.ShowOnlyPercResult(); }
  std::string CurrencyViewCode() const override { return CurrencyViewString2(this); }
  // Null changes nothing; more than ten keep the first ten.
  void SetLastPeriods(const std::vector<std::string>* lstPeriods);
  const std::vector<std::string>& LastPeriods() const { return m_lstLastPeriods; }
  void SaveLastPeriods() const;

 private:
  IRotSettingsServices* m_Routing = nullptr;  // not owned; null while there is no routing manager

  void LogLoadedConfigs() const;
  std::string GraphicConfigText() const;

  void LoadLastPeriods(const TRegConfigSaver& saver);
  // The process-wide texts and CurrencyString from the view.
  void RefreshCurrencyTexts();

  std::vector<std::string> m_lstLastPeriods;

  TListSubscriber<IRotConfigNotifiable> m_lstSubscribers;
  TConfirmSettings m_Confirmations;
  TPromptSettings m_Prompts;
  TOrderTicketSettings m_OrderTicket;
  TColorSettings m_Colors;
  TChartOrderSettings m_ChartOrders{*this};
  TChartTradingSettings m_ChartTrading;
  TOrderPresetSettings m_Presets;
  TDefaultAccountSettings m_DefaultAccount;
  TResultViewSettings m_Results{*this};
  TOrderEntrySettings m_OrderEntry{*this};
  TRotAccountLists m_AccountLists{*this};
  TAccountStrategyTypes m_StrategyTypes{*this};
  TOperationSummary m_Summary{m_OrderEntry};
  TRotSessionValues m_Session;
  TTickerOrderSettings m_Tickers{*this};
  std::uint8_t m_pcCurrency = 1;  // the default currency
  std::string m_strCurrency;
  std::int64_t m_nCurrencyQtdDigits = 2;
};

}  // namespace velmar
