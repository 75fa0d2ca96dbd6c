/*
 * Loads the routing preferences from the registry group by group, and itself holds the currency
 * view and the recent validity periods. The constructor fills the currency texts from the default
 * before any load; the destructor closes the summary, then stores the periods and the desk-id and
 * memo lists. A currency change reaches the registry, the shared texts and the manager's own text
 * before the routing manager is told. The shared texts sit in one process-wide object behind a
 * mutex, so callers without a manager get an answer too. Calls to the routing manager are skipped
 * while its pointer is null.
 */
#include "routing/settings/rot_config_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <variant>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/process_formats.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/calendar/serie_dates.h"
#include "model/market/currency.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "routing/settings/rot_setting_store.h"

namespace velmar {
namespace {

using M = TRotConfigManager;

// Must agree with the initial value of m_pcCurrency and with the literal 1 that GetCurrencyView
// and ProcessCurrencyText use when there is no manager.
constexpr std::uint8_t c_pcDefaultCurrency = 1;
// Loading replaces this value with the default; SetCurrency itself accepts it like any other.
constexpr std::uint8_t c_pcNoCurrency = 255;
// Applied both when the list is set and when it is loaded, so SaveLastPeriods needs no cap of its
// own.
constexpr std::size_t c_nMaxLastPeriods = 10;

// Asked anew on each call instead of cached, so a read or write uses the key that RegistryKeys()
// gives at that moment.
std::string RoutingKey() { return TRotConfigKeys::Current().strR; }

// The currency view's symbol and code, shared by every caller with or without a manager.
struct TCurrencyTexts {
  // Guards both texts; hold it for reads as well, since a manager may replace them while another
  // thread asks without one.
  std::mutex csLock;
  std::string strSymbol;
  std::string strCode;
};

// A function-local static is built on first use, and the language makes that first use
// thread-safe.
TCurrencyTexts& CurrencyTexts() {
  static TCurrencyTexts texts;
  return texts;
}

void SetCurrencyTexts(std::uint8_t pcCurrency) {
  TCurrencyTexts& texts = CurrencyTexts();
  const std::lock_guard lock(texts.csLock);
  texts.strSymbol = CurrencySymbol(pcCurrency);
  texts.strCode = CurrencyToStr(pcCurrency);
}

// The text that a nil manager answers, first filled from the default currency.
std::string ProcessCurrencyText(bool bCode) {
  // The lock covers the fill and the copy: the returned string is built before the guard is
  // released, so no reference to the shared text gets out.
  TCurrencyTexts& texts = CurrencyTexts();
  const std::lock_guard lock(texts.csLock);
  std::string& text = bCode ? texts.strCode : texts.strSymbol;
  // An empty text counts as not yet filled. Once a manager has set a currency, its text is
  // returned here instead of the default's.
  if (text.empty()) text = bCode ? CurrencyToStr(1) : CurrencySymbol(1);
  return text;
}

}  // namespace

TRotConfigManager::TRotConfigManager() {
  // Comes before the load because SetCurrency returns early when the stored currency equals the
  // initial 1, and would then leave the texts unfilled.
  RefreshCurrencyTexts();
  // The desktop program loads what was stored; this library starts from the defaults above.
  if constexpr (!ZaDideverOZO()) LoadAllConfigs();
  // Read after the load, so the statistic and the log line report the stored settings where a load
  // took place.
  const bool dayTradeMode = m_Results.PositionType() == TPositionType::ptIntraday;
  SendStatistic(TVelmarStatisticType::stRotConfig, "DayTradeMode", BoolToLogText(dayTradeMode));
  AppendLogRoteamento(
      "TRotConfigManager.Create : DayTradeMode={} UseGraphicAutoStop={} GraphAutoStopByBook={} AutoStopLevels={} "
      "LastMarket={} ExecAlarm={}",
      BoolToLogText(dayTradeMode), BoolToLogText(m_ChartOrders.UseGraphicAutoStop()),
      BoolToLogText(m_ChartOrders.GraphicAutoStopByBook()), m_ChartOrders.GraphicAutoStopLevels(),
      BoolToLogText(m_OrderEntry.LastMarket()), BoolToLogText(m_Results.ExecAlarm()));
}

TRotConfigManager::~TRotConfigManager() {
  m_Summary.Close();
  // An exception leaving a destructor would end the process, hence the guard. The three saves
  // share it, so a failure in one skips those after it.
  Guarded("TRotConfigManager.Destroy", [this] {
    SaveLastPeriods();
    m_AccountLists.SaveDeskIDList();
    m_AccountLists.SaveMEMOList();
  });
  AppendLogRoteamento(ConfirmConfigText());
}

void TRotConfigManager::LoadAllConfigs() {
  const TStopwatch watch;
  // One guard spans the whole load: an exception in one group skips every later step, and what was
  // not reached keeps the value it had. The elapsed time is logged either way.
  Guarded(
      [&] {
        const TRegConfigSaver saver(TRotConfigKeys::Current().strR);
        // The groups in the order in which their values are read and, where missing, stored.
        m_Confirmations.ReadSettings(saver);
        m_Prompts.ReadSettings(saver);
        m_OrderTicket.ReadSettings(saver);
        m_Colors.ReadSettings(saver);
        m_ChartOrders.ReadSettings(saver);
        m_ChartTrading.ReadSettings(saver);
        m_Presets.ReadSettings(saver);
        m_DefaultAccount.ReadSettings(saver);
        m_Results.ReadSettings(saver);
        m_OrderEntry.ReadSettings(saver);
        m_OrderTicket.MigrateQtdOption(saver);
        m_Colors.ReadFullLineColor(saver);
        m_OrderEntry.ReadAccountDesc(saver);
        m_DefaultAccount.ReadDefaultAccDesc(saver);
        // Taken once, so both validity dates are given the same moment.
        const std::string now = FloatToStr(Now());
        m_OrderEntry.ReadLastValidityDate(saver, now);
        m_Presets.ReadValidityDefaultDate(saver, now);
        m_ChartOrders.SetLoadedPreventAccWheelChange();
        m_OrderEntry.SetLoadedShowOnlyPercResult();
        // The current value serves as the default, so a missing entry changes nothing. The cast
        // keeps the low eight bits: a stored -1 becomes 255, which the next line turns into 1, and
        // that 1 is also written back.
        SetCurrency(static_cast<std::uint8_t>(saver.LoadConfig("Currency", std::int32_t{m_pcCurrency})));
        if (m_pcCurrency == c_pcNoCurrency) SetCurrency(c_pcDefaultCurrency);
        m_OrderEntry.ClampLastPopulateAccountType();
        // Presence is tested first because reading a missing setting would store its default.
        // Deleting the value afterwards makes this branch run once per stored entry.
        if (RegistryEntryExists(saver.RegPath().Key().Path(), "ConvertResultToBR")) {
          const bool convert = saver.LoadConfig("ConvertResultToBR", false);
          DeleteRegValue(saver.RegPath().Key().Path(), "ConvertResultToBR");
          m_pcCurrency = convert ? 1 : c_pcDefaultCurrency;
        }
        // Repeated here because m_pcCurrency may have been assigned directly above, without
        // SetCurrency bringing the texts into line.
        RefreshCurrencyTexts();
        m_Results.ReadPositionType(saver);
        LogLoadedConfigs();
        LoadLastPeriods(saver);
        m_AccountLists.LoadDeskIDList();
        m_AccountLists.LoadMEMOList();
        // During the constructor's load this pointer is still null, so group accounts are
        // requested only by a load that runs after SetRoutingServices.
        if (IRotSettingsServices* routing = m_Routing) routing->LoadGroupAccounts();
      },
      [](const std::string& error) { AppendLogError("TRotConfigManager.LoadAllConfigs: Error=" + error); });
  AppendLogPerformance("TRotConfigManager.LoadAllConfigs", PerformanceLogType::pltRoteamento, watch.ElapsedNanos());
}

void TRotConfigManager::LogLoadedConfigs() const {
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : ExecAlarm={}", BoolToLogText(m_Results.ExecAlarm()));
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : ValidityDefaultEnable={} ValidityDefault={}",
                      BoolToLogText(m_Presets.ValidityDefaultEnable()), m_Presets.ValidityDefault());
  AppendLogRoteamento("TRotConfigManager.LoadAllConfigs : DefaultAccountEnabled={} DefaultAccountDescription={}",
                      BoolToLogText(m_DefaultAccount.DefaultAccountEnabled()),
                      m_DefaultAccount.DefaultAccDesc().ToStringFull());
  AppendLogRoteamento(
      "TRotConfigManager.LoadAllConfigs : MaxDefaultQtdEnabled= {} DefaultQtdEnabled={} MaxQtd={} QtdDefault={}",
      BoolToLogText(m_OrderEntry.MaxDefaultQtdEnabled()), BoolToLogText(m_OrderEntry.DefaultQtdEnabled()),
      FloatToStr(m_OrderEntry.MaxQtd()), FloatToStr(m_OrderEntry.QtdDefault()));
  AppendLogRoteamento(GraphicConfigText());
  AppendLogRoteamento(ConfirmConfigText());
}

// Dependent options are listed only when their parent is on: with GraphicOrders off, the alignment
// and result entries are absent from the line, not shown as false.
std::string TRotConfigManager::GraphicConfigText() const {
  const TChartOrderSettings& chart = m_ChartOrders;
  std::string text = fmt::format(
      "Graphic Config : cbGraphicOrders={}, cbChartPosition={}, cbCoverPoint={}, cbObjectives={}, "
      "cbGraphicTrades={}",
      BoolToLogText(chart.GraphicOrders()), BoolToLogText(chart.GraphicPosition()),
      BoolToLogText(chart.GraphicCoverPoint()), BoolToLogText(chart.GraphicObjectives()),
      BoolToLogText(chart.GraphicTrades()));
  if (chart.GraphicOrders()) {
    text += fmt::format(", cbbAlignment={}, cbbResult={}, cbbOCOAlignment={}", chart.GraphicOrdersAlign(),
                        BoolToLogText(m_Results.UseBrokerageValues()), chart.GraphicOCOAlign());
  }
  if (chart.GraphicPosition()) {
    text += fmt::format(", cbGraphicClosePosition={}, cbGraphicDragPosition={}",
                        BoolToLogText(chart.GraphicClosePosition()), BoolToLogText(chart.GraphicDragPosition()));
  }
  text += fmt::format(", cbSendGraphicOrders={}, cbAutoStop={}", BoolToLogText(chart.SendGraphicOrders()),
                      BoolToLogText(chart.UseGraphicAutoStop()));
  if (chart.UseGraphicAutoStop()) {
    text += chart.GraphicAutoStopByBook() ? ", rbUseBook=True" : ", rbUsePrice=True";
    text += fmt::format(", udStopLevels={}", chart.GraphicAutoStopLevels());
  }
  text += chart.GraphicAccountOnly() ? ", rbSelectedAccount=True" : ", rbAllAccounts=True";
  return text;
}

std::string TRotConfigManager::ConfirmConfigText() const {
  const TConfirmSettings& confirm = m_Confirmations;
  // The first label carries the heading of the whole line, so that row has to stay first. A
  // further flag needs only a row of its own.
  const std::pair<std::string_view, bool> c_arFlags[] = {
      {"Confirm Config : DOMOrder=", confirm.ConfirmDOMOrder()},
      {", DOMCancel=", confirm.ConfirmDOMCancel()},
      {", DOMChange=", confirm.ConfirmDOMChange()},
      {", Order=", confirm.ConfirmOrder()},
      {", Cancel=", confirm.ConfirmCancel()},
      {", Change=", confirm.ConfirmChange()},
      {", Basket=", confirm.ConfirmBasket()},
      {", MoveToBreakeven=", confirm.ConfirmMoveBreakeven()},
      {", Zerar=", confirm.ConfirmZerar()},
      {", Inverter=", confirm.ConfirmInverter()},
      {", CancelAll=", confirm.ConfirmCancelAll()},
      {", CancelThenZero=", confirm.ConfirmCancelThenZero()},
      {", ConfirmButtonIsOK=", m_Prompts.DefaultConfirmationButton()},
      {", CancelCriptoOrders=", confirm.ConfirmCancelCriptoOrders()},
      {", PopupFollowCopy=", confirm.ConfirmFollowCopy()},
      {", PopupPlayCopy=", confirm.ConfirmPlayCopy()},
      {", TransferWallet=", confirm.ConfirmTransferWallet()},
      {", GraphOrder=", confirm.ConfirmGraphOrder()},
      {", GraphCancel=", confirm.ConfirmGraphCancel()},
      {", GraphChange=", confirm.ConfirmGraphChange()},
      {", FxOrder=", confirm.ConfirmFXOrder()},
      {", AddOCOPosition=", m_Prompts.ConfirmAddOCOPosition()},
      {", StopTurnOff=", m_Prompts.ConfirmStopTurnOff()},
      {", ShortLocate=", confirm.ConfirmShortLocate()},
  };
  std::string text;
  for (const auto& [label, value] : c_arFlags) text.append(label).append(BoolToLogText(value));
  return text;
}

// A listener that fails is removed and reported, and the others are still told, even when the failing one left the list
// during its own call.
void TRotConfigManager::NotifyRefreshConfig() {
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const TSubscriberItem<IRotConfigNotifiable>& item) {
    // Looked up before the call, since a listener that unsubscribes itself while being told could
    // no longer be found for the error text.
    const int index = m_lstSubscribers.IndexOf(item.pValue);
    Guarded([&] { item.pValue->OnRefreshConfig(); },
            [&](const std::string& error) {
              // Built before the removal because it still needs the item's name.
              const std::string text = fmt::format(
                  "TRotConfigManager.NotifyRefreshConfig : nIndex={} Class={} ERROR={}", index, item.strName, error);
              m_lstSubscribers.Remove(item);
              TExceptionObject::SilentException(this, text);
            });
  });
}

// Does nothing while no routing manager is attached; the next two methods behave the same way.
void TRotConfigManager::RefreshOpenBrokerage() const {
  if (const IRotSettingsServices* routing = m_Routing) routing->RefreshOpenBrokerage();
}

void TRotConfigManager::SubscribeBrokerPositions() const {
  if (const IRotSettingsServices* routing = m_Routing) routing->SubscribePositions();
}

void TRotConfigManager::RefreshAccountsBrokerage() const {
  if (const IRotSettingsServices* routing = m_Routing) routing->RefreshAccountsBrokerage();
}

// The currency view.

void TRotConfigManager::SetCurrency(std::uint8_t pcCurrency) {
  // Setting the same currency again costs no registry write and no call to the routing manager, so
  // this cannot serve as a refresh; RefreshCurrencyTexts does that.
  if (pcCurrency == m_pcCurrency) return;
  m_pcCurrency = pcCurrency;
  WriteRegInteger(RoutingKey(), "Currency", pcCurrency);
  SetCurrencyTexts(pcCurrency);
  m_strCurrency = CurrencyViewString(this, false);
  m_nCurrencyQtdDigits = 2;
  const std::string code = CurrencyViewString2(this);
  // Told last, so whatever the routing manager reads back from the settings during this call is
  // already the new currency.
  if (IRotSettingsServices* routing = m_Routing) routing->ChangeCurrency(code);
  AppendLogRoteamento("TRotConfigManager.SetCurrency : CurrencyView= {}", code);
}

void TRotConfigManager::RefreshCurrencyTexts() {
  SetCurrencyTexts(m_pcCurrency);
  m_strCurrency = CurrencyViewString(this, false);
}

std::uint8_t TRotConfigManager::GetCurrencyView(const TRotConfigManager* Manager) {
  return Manager ? Manager->m_pcCurrency : 1;
}

std::string TRotConfigManager::CurrencyViewString(const TRotConfigManager* Manager, bool isCripto) {
  // Without a manager isCripto has no effect: the answer is the shared symbol, never the code.
  if (!Manager) return ProcessCurrencyText(false);
  return isCripto ? CurrencyToStr(Manager->m_pcCurrency) : CurrencySymbol(Manager->m_pcCurrency);
}

std::string TRotConfigManager::CurrencyViewString2(const TRotConfigManager* Manager) {
  if (!Manager) return ProcessCurrencyText(true);
  return CurrencyToStr(Manager->m_pcCurrency);
}

bool TRotConfigManager::IsCurrencyViewCripto(const TRotConfigManager* Manager) {
  // Views from 200 upwards count as cripto: 199 does not, 200 does. A null manager yields 1 and
  // therefore false.
  return GetCurrencyView(Manager) >= 200;
}

// Recent validity periods.

void TRotConfigManager::SetLastPeriods(const std::vector<std::string>* lstPeriods) {
  if (!lstPeriods) return;
  // Replaces the list in memory only; twelve periods leave the first ten. The argument must not be
  // the list that LastPeriods() returns, because assign may not read from the vector it
  // overwrites.
  m_lstLastPeriods.assign(lstPeriods->begin(), lstPeriods->begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                         lstPeriods->size(), c_nMaxLastPeriods)));
}

void TRotConfigManager::SaveLastPeriods() const {
  const std::string key = RoutingKey() + "LastPeriods";
  // The count decides what is read back. If the list shrinks from five to three, LastPeriod(3) and
  // LastPeriod(4) stay in the registry, but the count of 3 keeps the loader from reaching them.
  WriteRegInteger(key, "lstLastPeriodCount", static_cast<std::int32_t>(m_lstLastPeriods.size()));
  for (std::size_t i = 0; i < m_lstLastPeriods.size(); ++i) {
    WriteRegString(key, fmt::format("LastPeriod({})", i), m_lstLastPeriods[i]);
  }
}

// The periods moved to a key of their own; what an older version left in key R goes first.
void TRotConfigManager::LoadLastPeriods(const TRegConfigSaver& saver) {
  const std::string routing = RoutingKey();
  const std::int32_t old = saver.LoadConfig("lstLastPeriodCount", std::int32_t{0});
  // Deleted after the read, which may itself have stored the default 0. An old count of 3 then
  // removes LastPeriod(0) to LastPeriod(2); zero or a negative count removes none.
  DeleteRegValue(routing, "lstLastPeriodCount");
  for (std::int32_t i = 0; i < old; ++i) DeleteRegValue(routing, fmt::format("LastPeriod({})", i));
  const TRegistryKey key(routing);
  // A single sweep by name prefix catches old entries that the count did not cover. The marker
  // written afterwards prevents a repeat, and its own name does not start with the prefix.
  if (!key.ValueExists("DeprecatedLastPeriodKeys_Deleted")) {
    int deleted = 0;
    for (const std::string& name : key.ValueNames()) {
      if (name.starts_with("LastPeriod") && key.DeleteValue(name)) ++deleted;
    }
    WriteBoolValue(saver.RegPath(), {}, "DeprecatedLastPeriodKeys_Deleted", true);
    AppendLogError("TRotConfigManager.LoadAllConfigs: {} Deprecated Last Period Keys Deleted", deleted);
  }
  const TRegConfigSaver periods(routing + "LastPeriods");
  // Negative counts are raised to 0 before the cast to an unsigned type, where -1 would turn into
  // a huge number and end up as 10. A stored 14 gives 10.
  const auto count = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(periods.LoadConfig("lstLastPeriodCount", std::int32_t{0}), 0)),
      c_nMaxLastPeriods);
  m_lstLastPeriods.clear();
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = periods.LoadConfig(fmt::format("LastPeriod({})", i), std::string_view());
    // Entries that are missing or empty are dropped and the rest move up, so the list can be
    // shorter than the stored count.
    if (!text.empty()) m_lstLastPeriods.push_back(std::move(text));
  }
}

}  // namespace velmar
