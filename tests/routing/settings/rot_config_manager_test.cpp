/*
 * Checks how TRotConfigManager keeps the routing settings in memory and in the registry. The tests
 * plant or inspect raw values through TRegistryKey, act on a manager through its setters or
 * LoadAllConfigs, and compare the getters, the stored values and the captured log and statistics.
 * Construction and loading are separate steps with different defaults, so a test that plants
 * values has to call LoadAllConfigs before the manager shows them. A setter that accepts a change
 * writes it straight to the registry, and some setters also notify the subscribed listeners, which
 * TListener counts.
 */
#include "routing/settings/rot_config_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "core/globals.h"
#include "core/registry_keys.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using M = TRotConfigManager;

// Nothing is put between the joined parts here or below, so strRoteamento has to bring its own
// trailing separator for ChartTrading to land beneath the routing key and not beside it.
std::string RoutingPath() { return RegistryKeys().strRoteamento; }
std::string ChartTradingPath() { return RoutingPath() + "ChartTrading\\"; }
std::string TickerConfigPath() { return RoutingPath() + "TickerConfig\\"; }
// The whole application root again, below the routing key.
std::string DefaultPath() { return RoutingPath() + ProgramRegistryKey() + "Default"; }

// gtest builds a new fixture for each test, so captured lines do not carry over. Members are built
// in the order of declaration and destroyed in reverse: the folder comes first and goes last, so
// it is there for as long as the captures and the key are.
class RotConfigManager : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TStatisticCapture m_Statistics;
  TLogCapture m_Log;
  // Bound to the routing key itself. Values in the ChartTrading, TickerConfig and Default keys
  // need a TRegistryKey of their own path.
  const TRegistryKey m_Routing{RoutingPath()};
};

// The planted Confirm_Order of 1 contradicts the constructor's false, so a constructor that read
// the registry would fail the first check. LoadAllConfigs is left out on purpose.
TEST_F(RotConfigManager, StartsFromItsDefaultsAndReadsNothingStored) {
  m_Routing.WriteString("Confirm_Order", "1");
  m_Routing.WriteString("One_Click_Trading", "0");
  M config;
  EXPECT_FALSE(config.Confirmations().ConfirmOrder());
  EXPECT_EQ(config.OrderTicket().OneClickType(), TOneClickTradingType::otMouseMiddle);
  EXPECT_EQ(config.OrderTicket().BoletaFocusType(), TBoletaFocusType::ftPrice);
  EXPECT_TRUE(config.Prompts().ShowCloseWithOpenOrders());
  EXPECT_FALSE(config.Confirmations().ConfirmDOMOrder());
  EXPECT_TRUE(config.Confirmations().ConfirmOpenOrders());
  EXPECT_EQ(config.Presets().nTot(), 20);
  EXPECT_EQ(config.Presets().nTot6(), 1000);
  EXPECT_EQ(config.Presets().PreDefCurrencyTotal(), 2);  // the user is in Brazil
  EXPECT_EQ(config.Presets().ValidityDefault(), 200);
  EXPECT_EQ(config.OrderEntry().MaxQtd(), 10000);
  EXPECT_EQ(config.OrderEntry().QtdDefault(), 100);
  EXPECT_EQ(config.Results().PositionType(), TPositionType::ptConsolidated);
  EXPECT_EQ(config.OrderEntry().DailyResultType(), TDailyResultType::drIntraDaily);
  EXPECT_EQ(config.OrderEntry().CopilotType(), TCopilotType::cotBoth);
  // Some constructor values differ from the loader's defaults: BoletaTop is 0 here but 270 after a
  // load that finds nothing stored, and ConfirmOrder goes from false to true. Both sets need a
  // look when a default changes.
  EXPECT_EQ(config.OrderTicket().BoletaTop(), 0);
  EXPECT_EQ(config.Currency(), 1);
  EXPECT_EQ(config.CurrencyQtdDigits(), 2);
  EXPECT_TRUE(config.Session().PasswordAlerted());
  EXPECT_EQ(config.Presets().ValidityDefaultDate(), DateOf(GetServerDateTime()));

  // The list still holds just the two planted names, which shows that the constructor stores no
  // defaults either. That is left to LoadAllConfigs.
  EXPECT_EQ(m_Routing.ValueNames(), (std::vector<std::string>{"Confirm_Order", "One_Click_Trading"}));
  // Comparing the whole vector also fails on an extra or repeated entry, so construction has to
  // report exactly once.
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stRotConfig), std::vector<std::string>{"DayTradeMode|False|"});
  EXPECT_TRUE(
      m_Log.Contains("TRotConfigManager.Create : DayTradeMode=False UseGraphicAutoStop=False GraphAutoStopByBook=True "
                     "AutoStopLevels=0 LastMarket=False ExecAlarm=True"))
      << m_Log.Text();
}

// One row of the test below: Set makes the change, Path and Read say where and how to look for it,
// and strExpected is the stored form. strName is more than a label, since the loop deletes the
// registry value of that name; a misspelt one would leave the real value in place and fail the
// last check.
struct TStoredCase {
  const char* strName;
  std::function<void(M&)> Set;
  std::function<std::string()> Path;
  // Empty when the value is missing. That compares unequal to any expected string, so a setter
  // that wrote nothing cannot pass as one that wrote an empty text.
  std::function<std::optional<std::string>(const TRegistryKey&)> Read;
  std::string strExpected;
};

// The value passed in a row has to differ from the constructor's, because a setter compares with
// the value in memory and skips the write when they are equal. MaxQtd, for example, starts at
// 10000 and becomes 0.5.
TEST_F(RotConfigManager, EachFamilyOfSettersWritesItsValueOnceWhereTheLoaderLooks) {
  // The returned lambda keeps a copy of the name pointer, which stays valid because the rows pass
  // string literals.
  const auto text = [](const char* name) { return [name](const TRegistryKey& key) { return key.ReadString(name); }; };
  // Turns the bytes into a string of the same length, zeros included, so binary and text values
  // share one expected type. For MaxQtd, 0.5 is a double whose eight little-endian bytes are six
  // zeros, then E0 and 3F; that row gives the length 8 because a plain literal would end at its
  // first zero.
  const auto binary = [](const char* name) {
    return [name](const TRegistryKey& key) -> std::optional<std::string> {
      const auto bytes = key.ReadBinary(name);
      if (!bytes) return std::nullopt;
      return std::string(bytes->begin(), bytes->end());
    };
  };
  const TStoredCase cases[] = {
      {"Confirm_Order", [](M& c) { c.Confirmations().SetConfirmOrder(true); }, RoutingPath, text("Confirm_Order"), "1"},
      {"Confirm_Move_Breakeven", [](M& c) { c.Confirmations().SetConfirmMoveBreakeven(true); }, RoutingPath,
       text("Confirm_Move_Breakeven"), "1"},
      {"ShowAccounOrWallet", [](M& c) { c.Prompts().SetShowAccountOrWallet(false); }, RoutingPath,
       text("ShowAccounOrWallet"), "0"},
      {"Show_Order_Shortcut_ToolBar", [](M& c) { c.OrderTicket().SetShowOrderShortCutToolBar(true); }, RoutingPath,
       text("Show_Order_Shortcut_ToolBar"), "1"},
      {"UseLocalRiskValidation", [](M& c) { c.OrderEntry().SetUseRiskLocalValidation(false); }, RoutingPath,
       text("UseLocalRiskValidation"), "0"},
      {"Boleta_Top", [](M& c) { c.OrderTicket().SetBoletaTop(-12); }, RoutingPath, text("Boleta_Top"), "-12"},
      {"OpenOrder_Color", [](M& c) { c.Colors().SetOpenOrderColor(0xFF00); }, RoutingPath, text("OpenOrder_Color"),
       "65280"},
      {"One_Click_Trading", [](M& c) { c.OrderTicket().SetOneClickType(TOneClickTradingType::otMouseRight); },
       RoutingPath, text("One_Click_Trading"), "1"},
      {"New_Full_Line_Color", [](M& c) { c.Colors().SetFullLineColor(TFullLineColorType::flcOrderSide); }, RoutingPath,
       text("New_Full_Line_Color"), "2"},
      {"CopilotConfirm", [](M& c) { c.OrderEntry().SetCopilotConfirm(TCopilotConfirm::comNone); }, RoutingPath,
       binary("CopilotConfirm"), std::string(1, '\x02')},
      {"DefaultRoute", [](M& c) { c.OrderEntry().SetDefaultRoute("DMA ROUTE"); }, RoutingPath, text("DefaultRoute"),
       "DMA ROUTE"},
      {"MaxQtd", [](M& c) { c.OrderEntry().SetMaxQtd(0.5); }, RoutingPath, binary("MaxQtd"),
       std::string("\x00\x00\x00\x00\x00\x00\xe0\x3f", 8)},
      {"ViewAvgPosition", [](M& c) { c.ChartTrading().SetViewAvgPosition(false); }, ChartTradingPath,
       text("ViewAvgPosition"), "0"},
      {"PreDefValuesQtdOp", [](M& c) { c.Presets().SetPreDefValuesOp(3); }, ChartTradingPath, text("PreDefValuesQtdOp"),
       "3"},
      {"PreDefStrat2", [](M& c) { c.Presets().SetPreDefStrat2("OCO 2"); }, ChartTradingPath, text("PreDefStrat2"),
       "OCO 2"},
      {"Total3", [](M& c) { c.Presets().SetnTot3(7); }, TickerConfigPath, text("Total3"), "7"},
      {"DefaultAccountEnabled", [](M& c) { c.DefaultAccount().SetDefaultAccountEnabled(true); }, DefaultPath,
       text("DefaultAccountEnabled"), "1"},
      {"HasSetTovarDayTrade", [](M& c) { c.DefaultAccount().SetHasSetTovarDayTrade(true); }, DefaultPath,
       text("HasSetTovarDayTrade"), "1"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.strName);
    // A new manager for each row starts from the constructor's values again, so no row depends on
    // the one before it.
    M config;
    const TRegistryKey key(test.Path());
    test.Set(config);
    EXPECT_EQ(test.Read(key), test.strExpected);
    // The same value again writes nothing.
    key.DeleteValue(test.strName);
    test.Set(config);
    // Deleting the value first makes a second write visible, since it would bring the name back.
    // The name stays away because the setter compares with the manager's own copy, which the
    // deletion does not touch.
    EXPECT_FALSE(key.ValueExists(test.strName));
  }
}

// Each call passes the opposite of what the getter reports, yet neither the getter nor the
// registry moves. Both keys are checked because the setters belong to families that store in
// different places.
TEST_F(RotConfigManager, SettersThatChangeNothing) {
  M config;
  config.Colors().SetColorBookOffers(false);
  config.OrderTicket().SetBoletasOnTop(true);
  config.ChartTrading().SetCancelInvertCriptoButton(false);
  config.Results().SetUseStopAtMarket(true);
  EXPECT_TRUE(config.Colors().ColorBookOffers());
  EXPECT_FALSE(config.OrderTicket().BoletasOnTop());
  EXPECT_TRUE(config.ChartTrading().CancelInvertCriptoButton());
  EXPECT_FALSE(config.Results().UseStopAtMarket());
  EXPECT_TRUE(m_Routing.ValueNames().empty());
  EXPECT_TRUE(TRegistryKey(ChartTradingPath()).ValueNames().empty());
}

// The theme's colour is not stored as a colour. ChartTradingColorDefault() is the marker
// 0x20000000, which ChartTradingColor() turns into the colour of the current theme, 0xF0F0F0 for
// light and 0x333333 for dark. Keeping the marker is what lets the setting follow a later change
// of theme.
TEST_F(RotConfigManager, TheChartTradingColourFollowsTheTheme) {
  M config;
  EXPECT_EQ(config.Presets().ChartTradingColor(), 0xF0F0F0);
  config.Presets().SetChartTradingColor(0xF0F0F0);  // the light theme's own colour
  // The marker is already in effect, so choosing the light colour changes nothing and no value is
  // created.
  EXPECT_FALSE(TRegistryKey(ChartTradingPath()).ValueExists("ChartTradingColor"));
  config.Presets().SetChartTradingColor(0x123456);
  EXPECT_EQ(TRegistryKey(ChartTradingPath()).ReadString("ChartTradingColor"), "1193046");
  config.Presets().SetChartTradingColor(0xF0F0F0);
  // Going back from 0x123456 is a change, so it is written, but as the marker: 536870912 is
  // 0x20000000 in decimal.
  EXPECT_EQ(TRegistryKey(ChartTradingPath()).ReadString("ChartTradingColor"), "536870912");
  EXPECT_EQ(config.Presets().ChartTradingColorDefault(), 0x20000000);
  EXPECT_EQ(config.Presets().ChartTradingColor(), 0xF0F0F0);

  // The flag is global and outlives the test, so it is put back below. EXPECT lets the test run on
  // to that line after a failed check, where ASSERT would leave the flag set for later tests.
  DarkThemeFlag = true;
  EXPECT_EQ(config.Presets().ChartTradingColor(), 0x333333);
  DarkThemeFlag = false;
}

// A stored 9 is not accepted, so the loader falls back to patAll. The setter refuses patNone in
// the same way and remembers patAll, stored as 0.
TEST_F(RotConfigManager, ThePopulateTypeKeepsToItsRange) {
  m_Routing.WriteString("PopulateAccountType", "9");
  M config;
  config.LoadAllConfigs();
  EXPECT_EQ(config.OrderEntry().LastPopulateAccountType(), TPopulateAccountType::patAll);

  config.OrderEntry().SetLastPopulateAccountType(TPopulateAccountType::patGroups);
  EXPECT_EQ(m_Routing.ReadString("PopulateAccountType"), "5");
  // patGroups was set just before, so the fallback to patAll counts as a change and overwrites the
  // stored 5.
  config.OrderEntry().SetLastPopulateAccountType(TPopulateAccountType::patNone);
  EXPECT_EQ(config.OrderEntry().LastPopulateAccountType(), TPopulateAccountType::patAll);
  EXPECT_EQ(m_Routing.ReadString("PopulateAccountType"), "0");
}

TEST_F(RotConfigManager, DatesAndAccountsAreStoredAsText) {
  M config;
  // The fraction is the time of day, so 45123.5 is noon, and it is written after a decimal comma.
  // A whole day such as 45000 has no comma.
  config.OrderEntry().SetLastValidityDate(45123.5);
  EXPECT_EQ(m_Routing.ReadString("LastValidityDate"), "45123,5");
  config.Presets().SetValidityDefaultDate(45000);
  EXPECT_EQ(TRegistryKey(ChartTradingPath()).ReadString("ValidityDefaultDate"), "45000");

  // The text joins the fields with underscores, the broker first and the wallet fourth.
  // SetAccountDesc clears the wallet, while SetDefaultAccDesc keeps it, so the same account is
  // stored with 0 in one place and with 77 in the other.
  TAccountDescription account(12, "ACC", "SUB", 77);
  config.OrderEntry().SetAccountDesc(account);
  EXPECT_EQ(config.OrderEntry().AccountDesc().nWalletID, 0);  // a wallet is never remembered
  EXPECT_EQ(m_Routing.ReadString("AccountDesc"), "12_ACC_SUB_0_0");
  config.DefaultAccount().SetDefaultAccDesc(account);
  EXPECT_EQ(TRegistryKey(DefaultPath()).ReadString("DefaultAccDesc"), "12_ACC_SUB_77_0");
}

TEST_F(RotConfigManager, TheLoaderReadsStoredValuesAndStoresTheDefaultsOfMissingOnes) {
  m_Routing.WriteString("Confirm_Zerar", "0");
  m_Routing.WriteString("Confirm_CancelAll", "0");
  m_Routing.WriteString("Boleta_Left", "33");
  m_Routing.WriteString("HideBroker", "1");
  // Stored as one binary byte, not as text. The byte 0 loads as cotChart, while the constructor
  // gives cotBoth.
  m_Routing.WriteBinary("CopilotType", TBytes{0});
  TRegistryKey(ChartTradingPath()).WriteString("ViewMargin", "0");
  TRegistryKey(TickerConfigPath()).WriteString("Total2", "75");
  TRegistryKey(DefaultPath()).WriteString("DefaultAccountEnabled", "1");
  M config;
  config.LoadAllConfigs();

  EXPECT_TRUE(config.Confirmations().ConfirmOrder());  // missing: true
  // The default reaches the registry as well, so a later load finds a stored 1.
  EXPECT_EQ(m_Routing.ReadString("Confirm_Order"), "1");
  EXPECT_FALSE(config.Confirmations().ConfirmCancelThenZero());  // missing: neither of the two it follows
  EXPECT_EQ(config.OrderTicket().BoletaLeft(), 33);
  EXPECT_EQ(config.OrderTicket().BoletaTop(), 270);  // missing
  EXPECT_TRUE(config.Results().HideBroker());
  EXPECT_EQ(config.OrderEntry().CopilotType(), TCopilotType::cotChart);
  EXPECT_FALSE(config.ChartTrading().ViewMargin());
  EXPECT_EQ(config.Presets().nTot2(), 75);
  EXPECT_TRUE(config.DefaultAccount().DefaultAccountEnabled());
  EXPECT_TRUE(config.OrderEntry().LastMarket());  // missing: true, though created false
  EXPECT_FALSE(config.ChartOrders().GraphicCoverPoint());
  EXPECT_EQ(config.ChartOrders().TradesDays(), 1);
  EXPECT_TRUE(config.ChartOrders().PreventAccWheelChange());
  EXPECT_FALSE(config.OrderEntry().ShowOnlyPercResult());
  EXPECT_EQ(config.OrderEntry().MaxQtd(), 10000);
  // This default is stored in binary as a double, the form that SetMaxQtd writes, so it is read
  // back with ReadDouble.
  EXPECT_EQ(TRegistryKey(RoutingPath()).ReadDouble("MaxQtd"), 10000);
  EXPECT_EQ(m_Routing.ReadString("Boleta_Qtd_Option"), "1");
  // Read without storing a default.
  EXPECT_FALSE(TRegistryKey(ChartTradingPath()).ValueExists("CancelInvertCriptoButton"));
  // Never read, so never stored.
  EXPECT_FALSE(m_Routing.ValueExists("ShowZeroingWarning"));
  EXPECT_FALSE(m_Routing.ValueExists("VoskDailyResultType"));

  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stPositionType), std::vector<std::string>{"Consolidated||"});
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.LoadAllConfigs : DayTradeMode=False"));
  EXPECT_TRUE(m_Log.Contains(
      "Graphic Config : cbGraphicOrders=True, cbChartPosition=True, cbCoverPoint=False, cbObjectives=True, "
      "cbGraphicTrades=False, cbbAlignment=1, cbbResult=True, cbbOCOAlignment=1, cbGraphicClosePosition=True, "
      "cbGraphicDragPosition=True, cbSendGraphicOrders=True, cbAutoStop=False, rbSelectedAccount=True"))
      << m_Log.Text();
  // Zerar and CancelAll are False from the planted zeros, and CancelThenZero because it follows
  // them. ConfirmButtonIsOK is the one other False; the remaining flags show a loader default of
  // True.
  EXPECT_TRUE(
      m_Log.Contains("Confirm Config : DOMOrder=True, DOMCancel=True, DOMChange=True, Order=True, "
                     "Cancel=True, Change=True, Basket=True, MoveToBreakeven=True, Zerar=False, "
                     "Inverter=True, CancelAll=False, CancelThenZero=False, ConfirmButtonIsOK=False, "
                     "CancelCriptoOrders=True, PopupFollowCopy=True, PopupPlayCopy=True, "
                     "TransferWallet=True, GraphOrder=True, GraphCancel=True, GraphChange=True, "
                     "FxOrder=True, AddOCOPosition=True, StopTurnOff=True, ShortLocate=True"));
  EXPECT_TRUE(m_Log.Contains("#Per#"));
}

// With Confirm_CancelThenZero missing, one neighbour set to 1 is enough: 0 and 1 give true here,
// while 0 and 0 gave false in the test above. The result is stored under its own name.
TEST_F(RotConfigManager, CancelThenZeroFollowsEitherOfItsNeighbours) {
  m_Routing.WriteString("Confirm_Zerar", "0");
  m_Routing.WriteString("Confirm_CancelAll", "1");
  M config;
  config.LoadAllConfigs();
  EXPECT_TRUE(config.Confirmations().ConfirmCancelThenZero());
  EXPECT_EQ(m_Routing.ReadString("Confirm_CancelThenZero"), "1");
}

// Values under old names are carried over and then deleted, so a later load has nothing left to
// convert. Full_Line_Color 0 becomes New_Full_Line_Color 0, and Send_Qtd_Boleta 1 becomes
// Boleta_Qtd_Option 2, where nothing stored gives 1. Currency keeps its name, but a stored 255
// loads as 1.
TEST_F(RotConfigManager, OldValuesAreMigrated) {
  m_Routing.WriteString("Full_Line_Color", "0");
  m_Routing.WriteString("Send_Qtd_Boleta", "1");
  m_Routing.WriteString("Currency", "255");
  M config;
  config.LoadAllConfigs();
  EXPECT_EQ(config.Colors().FullLineColor(), TFullLineColorType::flcDontPaint);
  EXPECT_FALSE(m_Routing.ValueExists("Full_Line_Color"));
  EXPECT_EQ(m_Routing.ReadString("New_Full_Line_Color"), "0");
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.LoadAllConfigs : Converted config Full_Line_Color"));
  EXPECT_EQ(config.OrderTicket().BoletaQtdOption(), 2);
  EXPECT_FALSE(m_Routing.ValueExists("Send_Qtd_Boleta"));
  EXPECT_EQ(m_Routing.ReadString("Boleta_Qtd_Option"), "2");
  EXPECT_EQ(config.Currency(), 1);
}

TEST_F(RotConfigManager, StoredDatesReadWithADecimalCommaAndDropTheirDots) {
  struct TCase {
    const char* strStored;
    TDateTime dtExpected;
  };
  // The dot is dropped and the comma read as the decimal point, so 1.234,5 gives 1234.5. Numbers
  // out of range, here 200000 and -3, give 0. Halves are exact in a double, so EXPECT_EQ needs no
  // tolerance.
  const TCase cases[] = {{"45123,5", 45123.5}, {"1.234,5", 1234.5}, {"200000", 0}, {"-3", 0}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.strStored);
    m_Routing.WriteString("LastValidityDate", test.strStored);
    TRegistryKey(ChartTradingPath()).WriteString("ValidityDefaultDate", test.strStored);
    M config;
    config.LoadAllConfigs();
    EXPECT_EQ(config.OrderEntry().LastValidityDate(), test.dtExpected);
    EXPECT_EQ(config.Presets().ValidityDefaultDate(), test.dtExpected);
  }
}

TEST_F(RotConfigManager, StoredAccountsAndPositionTypeAreRead) {
  m_Routing.WriteString("AccountDesc", "12_ACC_SUB_0_1");
  m_Routing.WriteString("VelmarPositionType", "1");
  // The sub-account is empty between two neighbouring underscores. The reader has to keep that
  // empty field in its place, or the fields after it would shift.
  TRegistryKey(DefaultPath()).WriteString("DefaultAccDesc", "7_XYZ__0_1");
  M config;
  config.LoadAllConfigs();
  EXPECT_EQ(config.OrderEntry().AccountDesc().nCorretoraID, 12);
  EXPECT_EQ(config.OrderEntry().AccountDesc().strSubAccountID, "SUB");
  EXPECT_EQ(config.DefaultAccount().DefaultAccDesc().strAccountID, "XYZ");
  // A stored 1 is ptIntraday, and the load log then reports DayTradeMode=True, where
  // ptConsolidated gave False.
  EXPECT_EQ(config.Results().PositionType(), TPositionType::ptIntraday);
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.LoadAllConfigs : DayTradeMode=True"));
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stPositionType), std::vector<std::string>{"Intraday||"});
}

// A listener that may fail, and may first leave the list during its own notice.
class TListener : public IRotConfigNotifiable {
 public:
  // LeavesAndThrows covers a listener that is already off the list when the manager comes to
  // remove it for throwing. Removing by position once more would then take out the listener after
  // it.
  enum class TFailure : std::uint8_t { None, Throws, LeavesAndThrows };
  explicit TListener(M& config, TFailure failure = TFailure::None) : m_Config(config), m_Failure(failure) {}
  // Counts before it can throw, so a failed call is counted too. Leaving here shortens the list
  // while the manager is still going through it.
  void OnRefreshConfig() override {
    ++nCalls;
    if (m_Failure == TFailure::LeavesAndThrows) m_Config.RemoveRotConfigSubscriber(this);
    if (m_Failure != TFailure::None) throw std::runtime_error("broken view");
  }
  int nCalls = 0;

 private:
  // A reference, so the manager has to outlive the use of the listener; the tests declare the
  // manager first.
  M& m_Config;
  TFailure m_Failure;
};

TEST_F(RotConfigManager, AListenerThatThrowsIsRemovedAndTheNextIsStillCalled) {
  // m_Log belongs to the fixture and gathers lines from both passes, so the expected counts are 1
  // after the first pass and 2 after the second.
  int round = 0;
  for (const auto failure : {TListener::TFailure::Throws, TListener::TFailure::LeavesAndThrows}) {
    SCOPED_TRACE(static_cast<int>(failure));
    ++round;
    M config;
    TListener first(config);
    TListener broken(config, failure);
    TListener last(config);
    config.AddRotConfigSubscriber(&first);
    config.AddRotConfigSubscriber(&broken);
    config.AddRotConfigSubscriber(&last);

    // Toggling makes sure of a change, whatever the starting value. The broken listener sits
    // between two good ones: nIndex=1 in the log is its place counted from zero, and the last one
    // must be called once, neither skipped nor called again after the removal.
    config.Results().SetHideBroker(!config.Results().HideBroker());
    EXPECT_EQ(first.nCalls, 1);
    EXPECT_EQ(broken.nCalls, 1);
    EXPECT_EQ(last.nCalls, 1);
    EXPECT_EQ(m_Log.Count("TRotConfigManager.NotifyRefreshConfig : nIndex=1 Class="), round);
    EXPECT_EQ(m_Log.Count("ERROR=broken view"), round);

    config.Results().SetHideBroker(config.Results().HideBroker());  // no change, no notice
    // Unlike the setter, this call notifies without a change. The counts 2, 1 and 2 show that the
    // good listeners stayed subscribed and the broken one is gone.
    config.RefreshRoteamentoConfig();
    EXPECT_EQ(first.nCalls, 2);
    EXPECT_EQ(broken.nCalls, 1);
    EXPECT_EQ(last.nCalls, 2);
  }
}

TEST_F(RotConfigManager, WhatHidesPartOfAnAccountTellsTheListenersOfAChange) {
  // All rows share one bool signature, where false is the constructor's value and true is the
  // change. The daily result type is no bool, so its row maps the two to drIntraDaily and drTotal.
  const std::pair<const char*, std::function<void(M&, bool)>> setters[] = {
      {"HideBroker", [](M& c, bool v) { c.Results().SetHideBroker(v); }},
      {"HideAccountNumber", [](M& c, bool v) { c.Results().SetHideAccountNumber(v); }},
      {"HideAccountTitular", [](M& c, bool v) { c.Results().SetHideAccountTitular(v); }},
      {"HideTotalResult", [](M& c, bool v) { c.Results().SetHideTotalResult(v); }},
      {"DailyResultType",
       [](M& c, bool v) {
         c.OrderEntry().SetDailyResultType(v ? TDailyResultType::drTotal : TDailyResultType::drIntraDaily);
       }},
  };
  for (const auto& [name, set] : setters) {
    SCOPED_TRACE(name);
    M config;
    TListener listener(config);
    config.AddRotConfigSubscriber(&listener);
    set(config, false);  // as it was
    EXPECT_EQ(listener.nCalls, 0);
    set(config, true);
    EXPECT_EQ(listener.nCalls, 1);
    set(config, true);
    EXPECT_EQ(listener.nCalls, 1);
  }
}

// 10000 and False are the constructor's values, so SetMaxQtd and SetLastMarket leave a log line
// although nothing changes. SetDailyResultType logs the old and the new name of a real change.
TEST_F(RotConfigManager, SomeSettersLogEveryCallAndSomeOnlyAChange) {
  M config;
  config.OrderEntry().SetMaxQtd(10000);
  config.OrderEntry().SetLastMarket(false);
  config.Results().SetUseBrokerageValues(true);
  config.OrderEntry().SetDailyResultType(TDailyResultType::drTotal);
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.SetMaxQtd : MaxQtd=10000"));
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.SetLastMarket : False"));
  EXPECT_FALSE(m_Log.Contains("TRotConfigManager.SetUseBrokerageValues"));
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.SetDailyResultType: Old=IntraDaily New=Total"));
  EXPECT_EQ(m_Routing.ReadString("VoskDailyResultType"), "2");
  // Logging and storing are decided apart: SetMaxQtd left its line in the log, but the equal value
  // was not written.
  EXPECT_FALSE(m_Routing.ValueExists("MaxQtd"));
}

}  // namespace
}  // namespace velmar
