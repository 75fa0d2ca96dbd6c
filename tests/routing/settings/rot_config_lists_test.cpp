#include <gtest/gtest.h>

#include "core/byte_writer.h"
#include "core/registry_config.h"
#include "core/translator.h"
#include "core/user_folder.h"
#include "logging/quiet_log.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "routing/common/routing_texts.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

std::string SummaryPath() { return JoinPath(JoinPath(GetUserDirPath(), "roteamento"), "OpResume.dat"); }

TRegistryKey RoutingKey() { return TRegistryKey(TRotConfigKeys::Current().strR); }

// One record of the summary file: start byte, length, key, quantity, validity, end byte.
void SummaryRecord(TByteWriter& out, std::string_view key, std::int64_t quantity, std::uint8_t validity,
                   std::uint8_t end = 0x03, std::optional<std::uint32_t> length = std::nullopt) {
  out.Byte(0x02);
  out.UInt32(length.value_or(static_cast<std::uint32_t>(key.size() + 17)));
  out.Word(static_cast<std::uint16_t>(key.size()));
  out.Chars(key);
  out.Int64(quantity);
  out.Byte(validity);
  out.Byte(end);
}

class RotConfigLists : public testing::Test {
 protected:
  RotConfigLists() { UseLanguage(TVelmarLanguage::EN_US); }
  ~RotConfigLists() override { ReleaseTranslator(); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(RotConfigLists, DeskIDItemsSplitIntoLists) {
  const std::string key = TRotConfigKeys::Current().strR;
  WriteRegInteger(key, "DeskIDCount", 4);
  WriteRegString(key, "DeskIDItem_0", "lonely");  // no ";": the all-accounts list
  WriteRegString(key, "DeskIDItem_1", "all;x y;z");
  WriteRegString(key, "DeskIDItem_2", "1234;d1;d2");
  WriteRegString(key, "DeskIDItem_3", "");
  TRotConfigManager manager;
  manager.AccountLists().LoadDeskIDList();
  const std::string all = GetDeskIDMEMOKey();
  ASSERT_EQ(all, "All Accounts");
  ASSERT_NE(manager.AccountLists().DeskIDList().Find(all), nullptr);
  EXPECT_EQ(*manager.AccountLists().DeskIDList().Find(all), (std::vector<std::string>{"lonely"}));
  // "all" again makes a second list for one key, which ends the load; what came before stays.
  EXPECT_EQ(manager.AccountLists().DeskIDList().Find("1234"), nullptr);
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.LoadDeskIDList : Exception= "));
}

TEST_F(RotConfigLists, TheAllAccountsListIsSavedAsAllAndReadBack) {
  const std::string key = TRotConfigKeys::Current().strR;
  {
    TRotConfigManager manager;
    manager.AccountLists().MEMOList().Add(GetDeskIDMEMOKey(), {"a", "b"});
    manager.AccountLists().MEMOList().Add("77", {"c"});
    manager.AccountLists().MEMOList().Add("88", {});
    manager.AccountLists().SaveMEMOList();
    manager.AccountLists().DeskIDList().Add("77", {"d"});
    manager.AccountLists().SaveDeskIDList();
    EXPECT_EQ(RoutingKey().ReadString("DeskIDItem_0"), "77;d");
    EXPECT_EQ(RoutingKey().ReadString("MEMOItem_0"), "all;a;b");
    EXPECT_EQ(RoutingKey().ReadString("MEMOItem_1"), "77;c");
    EXPECT_EQ(RoutingKey().ReadString("MEMOCount"), "2");
  }
  TRotConfigManager manager;
  // A load replaces what the lists held.
  manager.AccountLists().MEMOList().Add("55", {"old"});
  manager.AccountLists().LoadMEMOList();
  EXPECT_EQ(manager.AccountLists().MEMOList().Find("55"), nullptr);
  EXPECT_EQ(*manager.AccountLists().MEMOList().Find(GetDeskIDMEMOKey()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*manager.AccountLists().MEMOList().Find("77"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(manager.AccountLists().MEMOList().Count(), 2u);
}

TEST_F(RotConfigLists, TheSummaryScanSkipsWhatIsNoRecordAndNeverStalls) {
  TByteWriter out;
  out.Byte(0);
  out.Byte(0);  // do not save the password
  SummaryRecord(out, "PETR4_B_0", 300, 1);
  out.Byte(0x02);
  out.UInt32(0);  // a length of 0, whose "last byte" would be the end byte just before it
  SummaryRecord(out, "VALE3_B_0", 500, 2, 0x09);  // no end byte: skipped
  out.Byte(0x02);
  out.UInt32(3);                                     // shorter than any record
  SummaryRecord(out, "WINFUT_F_0", 2, 3, 0x03, 20);  // shorter than its own key
  out.Byte(0x05);                                    // a whole record but for its start byte
  out.UInt32(9 + 17);
  out.Word(9);
  out.Chars("BBAS3_B_0");
  out.Int64(7);
  out.Byte(1);
  out.Byte(0x03);
  SummaryRecord(out, "ITUB4_B_0", 100, 4);
  SummaryRecord(out, "ABEV3_B_0", 7, 5);
  ReplaceFile(SummaryPath(), out.Written().first(out.Written().size() - 3));  // the last one cut short

  TRotConfigManager manager;
  ASSERT_TRUE(manager.OrderEntry().SavePassword());
  manager.Summary().LoadOperationSummary();
  EXPECT_FALSE(manager.OrderEntry().SavePassword());
  const auto summary = manager.Summary().OperationSummary();
  EXPECT_EQ(summary.size(), 2u);
  ASSERT_TRUE(summary.contains("PETR4_B_0"));
  EXPECT_EQ(summary.at("PETR4_B_0").nQtd, 300);
  EXPECT_EQ(Ord(summary.at("PETR4_B_0").Validity), 1);
  ASSERT_TRUE(summary.contains("ITUB4_B_0"));
  EXPECT_EQ(summary.at("ITUB4_B_0").nQtd, 100);
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.UpdateOperationSummary : Init AssetID=PETR4_B_0 NewQtd=300"));
}

TEST_F(RotConfigLists, ASummaryOfOneByteKeepsThePasswordChoice) {
  ReplaceFile(SummaryPath(), std::string_view("\x00", 1));
  TRotConfigManager manager;
  manager.OrderEntry().SetSavePassword(false);
  manager.Summary().LoadOperationSummary();
  EXPECT_FALSE(manager.OrderEntry().SavePassword());
  EXPECT_TRUE(manager.Summary().OperationSummary().empty());
}

TEST_F(RotConfigLists, ASummaryOfOnlyItsHeaderIsEmptyAndAWrittenOneReadsBack) {
  ReplaceFile(SummaryPath(), std::string_view("\x00\x01", 2));
  {
    TRotConfigManager manager;
    manager.OrderEntry().SetSavePassword(false);
    manager.Summary().LoadOperationSummary();
    EXPECT_TRUE(manager.OrderEntry().SavePassword());
    EXPECT_TRUE(manager.Summary().OperationSummary().empty());

    // A test broker's orders leave no trace.
    TAccountDescription test(7, "1");
    test.bCorretoraIsTest = true;
    m_Log.Take();
    manager.UpdateOperationSummary(TAssetIdentifier("PETR4", 'B'), TOrderValidity{1}, test, 100);
    EXPECT_TRUE(manager.Summary().OperationSummary().empty());
    EXPECT_FALSE(m_Log.Contains("UpdateOperationSummary"));

    TAccountDescription real = test;
    real.bCorretoraIsTest = false;
    manager.UpdateOperationSummary(TAssetIdentifier("PETR4", 'B'), TOrderValidity{1}, real, 100);
    manager.UpdateOperationSummary(TAssetIdentifier("PETR4", 'B'), TOrderValidity{2}, real, 400);
    manager.UpdateOperationSummary(TAssetIdentifier("WDOF27", 'F'), TOrderValidity{1}, real, 5);
    EXPECT_TRUE(
        m_Log.Contains("TRotConfigManager.UpdateOperationSummary : AssetID=PETR4_B_0 NewQtd=400 "
                       "Validade=AtTheOpening"));
    EXPECT_TRUE(
        m_Log.Contains("TRotConfigManager.UpdateOperationSummary : AssetID=WDOF27_F_0 NewQtd=5 "
                       "Validade=GoodTillCancel"));
    manager.Summary().OnSaveSummaryTimer();
    // The timer writes only what changed since it last wrote.
    EXPECT_TRUE(FileExists(SummaryPath()));
    DeleteFile(SummaryPath());
    manager.Summary().OnSaveSummaryTimer();
    EXPECT_FALSE(FileExists(SummaryPath()));
    manager.UpdateOperationSummary(TAssetIdentifier("WDOF27", 'F'), TOrderValidity{1}, real, 5);
    manager.Summary().OnSaveSummaryTimer();
    EXPECT_TRUE(FileExists(SummaryPath()));
  }
  TRotConfigManager manager;
  manager.Summary().LoadOperationSummary();
  const auto summary = manager.Summary().OperationSummary();
  ASSERT_EQ(summary.size(), 2u);
  EXPECT_EQ(summary.at(TAssetIdentifier("PETR4", 'B').ToString()).nQtd, 400);
  EXPECT_EQ(Ord(summary.at(TAssetIdentifier("PETR4", 'B').ToString()).Validity), 2);
  EXPECT_TRUE(manager.OrderEntry().SavePassword());
}

// Each update lands in the entry of its own asset, whatever was loaded or updated between.
TEST_F(RotConfigLists, AnUpdateChangesTheEntryOfItsAssetAlone) {
  TByteWriter out;
  out.Byte(0);
  out.Boolean(true);
  SummaryRecord(out, "PETR4_B_0", 300, 1);
  ReplaceFile(SummaryPath(), out.Written());
  TRotConfigManager manager;
  manager.Summary().LoadOperationSummary();
  TAccountDescription account(7, "1");
  account.bCorretoraIsTest = false;
  const auto update = [&](TAssetIdentifier asset, std::int64_t quantity) {
    manager.UpdateOperationSummary(asset, TOrderValidity{2}, account, quantity);
  };
  update({"PETR4", 'B'}, 100);
  update({"VALE3", 'B'}, 50);
  update({"PETR4", 'B'}, 200);
  update({"PETR4", 'F'}, 7);
  update({"PETR4", 'B'}, 250);
  update({"PETR4", 'B'}, 260);
  update({"VALE3", 'B'}, 60);

  const auto summary = manager.Summary().OperationSummary();
  ASSERT_EQ(summary.size(), 3u);
  EXPECT_EQ(summary.at("PETR4_B_0").nQtd, 260);
  EXPECT_EQ(Ord(summary.at("PETR4_B_0").Validity), 2);
  EXPECT_EQ(summary.at("PETR4_F_0").nQtd, 7);
  EXPECT_EQ(summary.at("VALE3_B_0").nQtd, 60);
  EXPECT_TRUE(m_Log.Contains("UpdateOperationSummary : AssetID=PETR4_B_0 NewQtd=260 ")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("UpdateOperationSummary : AssetID=PETR4_F_0 NewQtd=7 ")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("UpdateOperationSummary : AssetID=VALE3_B_0 NewQtd=60 ")) << m_Log.Text();
}

// The key is stored one byte per character, and its lengths count those bytes.
TEST_F(RotConfigLists, AnAssetWithAnAccentedTickerIsSavedAndReadBack) {
  const std::string key = TAssetIdentifier("AÇÃO3", 'B').ToString();
  TAccountDescription account(7, "1");
  account.bCorretoraIsTest = false;
  {
    TRotConfigManager manager;
    manager.UpdateOperationSummary(TAssetIdentifier("AÇÃO3", 'B'), TOrderValidity{1}, account, 300);
    manager.UpdateOperationSummary(TAssetIdentifier("VALE3", 'B'), TOrderValidity{2}, account, 50);
    manager.Summary().OnSaveSummaryTimer();
  }
  const std::string bytes = ReadFileText(SummaryPath());
  ASSERT_GE(bytes.size(), 7u);
  // The header, then the record: start byte, its length n + 17, and n.
  EXPECT_EQ(bytes[2], '\x02');
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[3]), key.size() - 2 + 17);  // two letters take one byte each, not two
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[7]), key.size() - 2);
  TRotConfigManager manager;
  manager.Summary().LoadOperationSummary();
  const auto summary = manager.Summary().OperationSummary();
  ASSERT_EQ(summary.size(), 2u);
  ASSERT_TRUE(summary.contains(key));
  EXPECT_EQ(summary.at(key).nQtd, 300);
  EXPECT_EQ(summary.at(TAssetIdentifier("VALE3", 'B').ToString()).nQtd, 50);
}

TEST_F(RotConfigLists, StrategyTypesAreCachedAndTheDayTradeAgentAlwaysTradesTheDay) {
  const std::string key = TRotConfigKeys::Current().strR;
  WriteRegString(key, "Strategy_Type_Chart_7_100", "1");
  TRotConfigManager manager;
  EXPECT_EQ(manager.StrategyTypes().GetStrategyType(7, "100", "Test", 0, 1), TBrokerStrategyType{1});
  EXPECT_TRUE(
      m_Log.Contains("TRotConfigManager.GetStrategyType : Day Trade 1 Path=Strategy_Type_Chart_7_100 AgentID=1 "
                     "FromClass=Test bReg=True"));
  WriteRegString(key, "Strategy_Type_Chart_7_100", "0");
  EXPECT_EQ(manager.StrategyTypes().GetStrategyType(7, "100", "Test", 0, 1), TBrokerStrategyType{1});
  EXPECT_TRUE(m_Log.Contains("bReg=False"));
  EXPECT_EQ(manager.StrategyTypes().GetStrategyType(7, "100", "Test", 0, 4090), TBrokerStrategyType{1002});
  EXPECT_EQ(manager.StrategyTypes().GetStrategyType(7, "100", "Test", 1, 1),
            TBrokerStrategyType{0});  // the DOM key is another
}

TEST_F(RotConfigLists, AStrategyTypeIsNotLoggedWhileTheLogsAreQuiet) {
  TRotConfigManager manager;
  QuietLogSwitches.bQuiet = true;
  EXPECT_EQ(manager.StrategyTypes().GetStrategyType(7, "100", "Test", 0, 4090), TBrokerStrategyType{1002});
  QuietLogSwitches.bQuiet = false;
  EXPECT_FALSE(m_Log.Contains("TRotConfigManager.GetStrategyType"));
  manager.StrategyTypes().GetStrategyType(7, "100", "Test", 0, 4090);
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.GetStrategyType : Day Trade 1002 Path=Strategy_Type_Chart_7_100"));
}

TEST_F(RotConfigLists, TheCurrencyViewWithAndWithoutAManager) {
  EXPECT_EQ(TRotConfigManager::GetCurrencyView(nullptr), 1);
  EXPECT_FALSE(TRotConfigManager::IsCurrencyViewCripto(nullptr));
  EXPECT_EQ(TRotConfigManager::CurrencyViewString2(nullptr), "BRL");
  EXPECT_EQ(TRotConfigManager::CurrencyViewString(nullptr, false), "R$");

  TRotConfigManager manager;
  manager.SetCurrency(2);
  EXPECT_EQ(TRotConfigManager::GetCurrencyView(&manager), 2);
  EXPECT_EQ(RoutingKey().ReadString("Currency"), "2");
  EXPECT_EQ(manager.CurrencyString(), TRotConfigManager::CurrencyViewString(&manager, false));
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.SetCurrency : CurrencyView= " +
                             TRotConfigManager::CurrencyViewString2(&manager)));
  // The texts that every caller shares follow the view.
  EXPECT_EQ(TRotConfigManager::CurrencyViewString2(nullptr), TRotConfigManager::CurrencyViewString2(&manager));
  manager.SetCurrency(200);
  EXPECT_TRUE(TRotConfigManager::IsCurrencyViewCripto(&manager));
  {
    // A new manager makes its own view the one that every caller shares.
    const TRotConfigManager fresh;
    EXPECT_NE(TRotConfigManager::GetCurrencyView(&fresh), 200);
    EXPECT_EQ(TRotConfigManager::CurrencyViewString2(nullptr), TRotConfigManager::CurrencyViewString2(&fresh));
    EXPECT_EQ(TRotConfigManager::CurrencyViewString(nullptr, false), fresh.CurrencyString());
  }
  manager.SetCurrency(1);
}

TEST_F(RotConfigLists, PeriodsKeepTheFirstTenAndMoveOutOfTheOldKey) {
  const std::string key = TRotConfigKeys::Current().strR;
  {
    TRotConfigManager manager;
    std::vector<std::string> periods;
    for (int i = 0; i < 12; ++i) periods.push_back("P" + std::to_string(i));
    manager.SetLastPeriods(&periods);
    manager.SetLastPeriods(nullptr);
    EXPECT_EQ(manager.LastPeriods().size(), 10u);
    EXPECT_EQ(manager.LastPeriods().back(), "P9");
  }
  WriteRegInteger(key, "lstLastPeriodCount", 1);
  WriteRegString(key, "LastPeriod(0)", "old");
  WriteRegString(key, "LastPeriodStray", "old");
  // The count says how many are read, whatever else the key still holds.
  WriteRegInteger(key + "LastPeriods", "lstLastPeriodCount", 9);
  TRotConfigManager manager;
  manager.LoadAllConfigs();
  EXPECT_EQ(manager.LastPeriods().size(), 9u);
  EXPECT_EQ(manager.LastPeriods().front(), "P0");
  EXPECT_EQ(manager.LastPeriods().back(), "P8");
  EXPECT_FALSE(RoutingKey().ValueExists("LastPeriod(0)"));
  EXPECT_FALSE(RoutingKey().ValueExists("LastPeriodStray"));
  EXPECT_TRUE(m_Log.Contains("TRotConfigManager.LoadAllConfigs: 1 Deprecated Last Period Keys Deleted"))
      << m_Log.Text();
}

TEST_F(RotConfigLists, WithoutARoutingManagerNoAccountEntryResolves) {
  const TRegistryKey recent = RoutingKey().SubKey("RecentAccounts");
  recent.WriteString("RecentAccount_0", "C|1234");
  TRotConfigManager manager;
  EXPECT_FALSE(manager.AccountLists().LoadRecentAccounts());
  EXPECT_TRUE(recent.ValueExists("RecentAccount_0"));
  EXPECT_EQ(manager.AccountLists().ParseAccountEntry("C"), TAccountDescription::Empty());
}

}  // namespace
}  // namespace velmar
