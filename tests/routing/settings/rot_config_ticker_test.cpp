/*
 * Checks how the ticker settings turn the registry key of an asset into a RotAssetConfigType
 * record. A test adds assets to the test loader, writes raw values under a key named after the
 * asset's id, calls LoadTickerConfig, and reads the record with GetRotConfig or its limit with
 * GetRotConfigMaxQtd. The Version value decides under which names and in which form the quantities
 * are read, and the lot and the maximum then correct them. Values have to be written before the
 * load, because that is when the records are built.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "loaders/asset.h"
#include "platform/registry.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar {
namespace {

// The name is used as the subkey just as given. Tests pass AssetID().ToString(), or another
// spelling of the id on purpose, as in TwoKeysOfOneAssetLoadOnlyTheFirst.
TRegistryKey TickerKey(std::string_view name) { return TRegistryKey(TRotConfigKeys::Current().strTC).SubKey(name); }

// Stores the eight bytes in the machine's own order, the form of the V2 and V3 quantities and of
// Max_Qtd2.
void WriteInt64(const TRegistryKey& key, std::string_view name, std::int64_t value) {
  TBytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  key.WriteBinary(name, bytes);
}

// The width sets this apart from WriteInt64: version 1 quantities are four bytes long, so the
// other helper would store a value of the wrong size.
void WriteInt32(const TRegistryKey& key, std::string_view name, std::int32_t value) {
  TBytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  key.WriteBinary(name, bytes);
}

// The settings take the assets from the loader of the manager that they serve.
class RotConfigTicker : public testing::Test {
 protected:
  // m_Routing takes the address of m_Config and is therefore built after it, so the services can
  // be handed over here, once both exist.
  RotConfigTicker() { m_Config.SetRoutingServices(&m_Routing.SettingsServices()); }
  // Members are destroyed in reverse, m_Routing before m_Config. Clearing the pointer first keeps
  // the settings from holding the services of a manager that is already gone.
  ~RotConfigTicker() override { m_Config.SetRoutingServices(nullptr); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TTestLoader m_Market;
  TRotConfigManager m_Config;
  // g_DataLoader is read while this member is being built, which is after m_Market and m_Config.
  // The order of these declarations matters.
  TRoteamentoManager m_Routing{&m_Config, g_DataLoader};
};

TEST_F(RotConfigTicker, Version2QuantitiesAreCountedInTheAssetsIncrement) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("VALE3");
  info.dQtdIncrement = 100;  // the routing increment
  info.nQtdDigits = 0;       // an increment of 1
  info.nLote = 100;
  const TAsset& asset = m_Market.Add(info);
  ASSERT_EQ(asset.QtdIncrement(), 1);
  ASSERT_EQ(asset.QtdRotIncrement(), 100);
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("Version", "2");
  // Counted in steps of 100, the routing increment over the asset's own increment of 1, so 10
  // gives 1000 and 3 gives 300. The second quantity is left out to show that a missing one takes
  // its default.
  WriteInt64(key, "QuantidadeV2", 10);
  WriteInt64(key, "Quantidade3V2", 3);
  // Switches the maximum off, so the quantities are checked without a cap.
  key.WriteString("UseMaxQtd", "0");

  m_Config.Tickers().LoadTickerConfig();
  const RotAssetConfigType* config = m_Config.Tickers().GetRotConfig(asset.AssetID());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->nQtd, 1000);
  EXPECT_EQ(config->nQtd2, 200);  // the default, 2 x 100
  EXPECT_EQ(config->nQtd3, 300);
}

TEST_F(RotConfigTicker, EachVersion1QuantityReadsItsOwnValue) {
  const TAsset& asset = m_Market.AddStock("ITUB4");
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("Version", "1");
  key.WriteString("UseMaxQtd", "0");
  const std::int32_t stored[] = {100, 200, 300, 400, 500, 600};
  WriteInt32(key, "Quantidade", stored[0]);
  // The first quantity has no number in its name, so index 1 goes with Quantidade2 and index 5
  // with Quantidade6.
  for (int i = 1; i < 6; ++i) WriteInt32(key, "Quantidade" + std::to_string(i + 1), stored[i]);

  m_Config.Tickers().LoadTickerConfig();
  const RotAssetConfigType* config = m_Config.Tickers().GetRotConfig(asset.AssetID());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ((std::vector<std::int64_t>{config->nQtd, config->nQtd2, config->nQtd3, config->nQtd4, config->nQtd5,
                                       config->nQtd6}),
            (std::vector<std::int64_t>{100, 200, 300, 400, 500, 600}));
  // The six are whole lots and no maximum applies, so the check after reading has nothing to
  // correct and logs no change.
  EXPECT_FALSE(m_Log.Contains("(changed after check)"));
}

TEST_F(RotConfigTicker, QuantitiesFollowTheLotAndTheMaximum) {
  const TAsset& petr = m_Market.AddStock("PETR4");  // lots of 100
  const TRegistryKey key = TickerKey(petr.AssetID().ToString());
  // Version 0 keeps the quantities as decimal text, under the same names that version 1 uses for
  // binary values.
  key.WriteString("Version", "0");
  key.WriteString("Quantidade", "250");
  key.WriteString("Quantidade2", "50");
  key.WriteString("Quantidade3", "500");
  key.WriteString("UseMaxQtd", "1");
  WriteInt64(key, "Max_Qtd2", 350);  // not a whole lot: 300

  const TAsset& bbas = m_Market.AddStock("BBAS3");
  TickerKey(bbas.AssetID().ToString()).WriteString("UseMaxQtd", "0");

  m_Config.Tickers().LoadTickerConfig();
  const RotAssetConfigType* config = m_Config.Tickers().GetRotConfig(petr.AssetID());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->nMaxQtd, 300);
  // 250 goes down to the whole lot below it, 200. 50 is less than one lot and is raised to 100,
  // and 500 is cut to the maximum of 300.
  EXPECT_EQ(config->nQtd, 200);
  EXPECT_EQ(config->nQtd2, 100);
  EXPECT_EQ(config->nQtd3, 300);
  EXPECT_EQ(config->nQtd4, 300);  // the default 400 is above the maximum
  EXPECT_EQ(m_Log.Count("TRotConfigManager.LoadTickerConfig (changed after check) | AssetID=" +
                        petr.AssetID().ToString() + " | Qtd1=200 | Qtd2=100 | Qtd3=300 | Qtd4=300 | Qtd5=300"),
            1);
  // The untouched defaults of BBAS3 need no correction.
  EXPECT_FALSE(m_Log.Contains("(changed after check) | AssetID=" + bbas.AssetID().ToString()));
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(petr.AssetID()), 300);
}

// A whole number of lots above the asset's largest order comes down to that order; the line of the record shows the
// quantities as read and the limits as found.
TEST_F(RotConfigTicker, TheMaximumStopsAtTheAssetsLargestOrder) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("MGLU3");  // lots of 100
  info.nMaxOrderQtd = 5000;
  const TAsset& asset = m_Market.Add(info);
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("Version", "0");
  key.WriteString("Quantidade", "6000");
  key.WriteString("UseMaxQtd", "1");
  WriteInt64(key, "Max_Qtd2", 7000);

  m_Config.Tickers().LoadTickerConfig();
  const RotAssetConfigType* config = m_Config.Tickers().GetRotConfig(asset.AssetID());
  ASSERT_NE(config, nullptr);
  // 7000 is already 70 whole lots, so the cut to 5000 comes from nMaxOrderQtd. The stored quantity
  // of 6000 then meets the same limit.
  EXPECT_EQ(config->nMaxQtd, 5000);
  EXPECT_EQ(config->nQtd, 5000);
  EXPECT_EQ(config->nQtd2, 200);
  // The expected text stops at dsInfoState=, so what follows it in the log may vary without
  // failing the test.
  EXPECT_EQ(m_Log.Count("TRotConfigManager.LoadTickerConfig | AssetID=" + asset.AssetID().ToString() +
                        " | Qtd1=6000 | Qtd2=200 | Qtd3=300 | Qtd4=400 | Qtd5=500 | Qtd6=600 | bUseMaxQtd=True | "
                        "Lote=100 | MaxQtd=5000 | MaxOrderQtd=5000 | bUseDefaultAcc=False | bUseDefStopOffset=False | "
                        "dsInfoState="),
            1)
      << m_Log.Text();
}

TEST_F(RotConfigTicker, AnUnreadableQuantityGivesTheDefaultsAndVersion0) {
  const TAsset& asset = m_Market.AddStock("WEGE3");
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("Version", "3");
  // Text where version 3 expects binary makes the read fail. The quantities then fall back to the
  // defaults of one to six lots, and Version is rewritten as 0, so a later load no longer looks
  // for the V3 form.
  key.WriteString("QuantidadeV3", "not binary");
  key.WriteString("UseMaxQtd", "0");
  m_Config.Tickers().LoadTickerConfig();
  const RotAssetConfigType* config = m_Config.Tickers().GetRotConfig(asset.AssetID());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->nQtd, 100);
  EXPECT_EQ(config->nQtd6, 600);
  EXPECT_EQ(key.ReadString("Version"), "0");
}

TEST_F(RotConfigTicker, Version3QuantitiesAreUsedAsStoredAndTheOldMaximumIsText) {
  TNewTickerInfo info = test::TTestLoader::StockInfo("ITUB4");  // lots of 100, a default of 100
  // Far above the 800 stored below, so the cap in this test comes from Max_Qtd and not from the
  // asset's largest order.
  info.nMaxOrderQtd = 100'000;
  const TAsset& asset = m_Market.Add(info);
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("Version", "3");
  WriteInt64(key, "QuantidadeV3", 700);
  WriteInt64(key, "Quantidade6V3", 1200);
  key.WriteString("Quantidade2", "900");  // another form, not read
  key.WriteString("UseMaxQtd", "1");
  // No Max_Qtd2 is stored, so the maximum is taken from this older text value.
  key.WriteString("Max_Qtd", "800");

  m_Config.Tickers().LoadTickerConfig();
  const RotAssetConfigType* config = m_Config.Tickers().GetRotConfig(asset.AssetID());
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->nMaxQtd, 800);
  EXPECT_EQ(config->nQtd, 700);
  EXPECT_EQ(config->nQtd2, 200);
  // 1200 is cut to the maximum. The 700 above lies below it and is used as it is, without the
  // scaling by increments that version 2 applies.
  EXPECT_EQ(config->nQtd6, 800);
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(asset.AssetID()), 800);
}

TEST_F(RotConfigTicker, AnUnreadableSettingDeletesTheAssetsKeyAlone) {
  const TAsset& broken = m_Market.AddStock("LREN3");
  const TAsset& fine = m_Market.AddStock("SUZB3");
  const std::string name = broken.AssetID().ToString();
  // Not a number, and this fails the whole record, not one field: the asset gets no record and its
  // key is removed, so a later load does not meet the bad value again. The load goes on with the
  // other key.
  TickerKey(name).WriteString("QtdOption", "x");
  TickerKey(fine.AssetID().ToString()).WriteString("QtdOption", "2");

  m_Config.Tickers().LoadTickerConfig();
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(broken.AssetID()), nullptr);
  EXPECT_FALSE(TickerKey(name).Exists());
  EXPECT_EQ(m_Log.Count("LoadTickerConfig Ticker= " + name), 1) << m_Log.Text();
  ASSERT_NE(m_Config.Tickers().GetRotConfig(fine.AssetID()), nullptr);
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(fine.AssetID())->cqsQtdConfig, 2);
}

TEST_F(RotConfigTicker, AMaximumBelowMinusOneIsReportedAndGivesNone) {
  const TAsset& asset = m_Market.AddStock("CSNA3");  // lots of 100
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("UseMaxQtd", "1");
  // -200 is a whole number of lots, so the record keeps it unchanged. The getter logs it and
  // answers -1, which stands for no maximum.
  WriteInt64(key, "Max_Qtd2", -200);
  m_Config.Tickers().LoadTickerConfig();
  ASSERT_EQ(m_Config.Tickers().GetRotConfig(asset.AssetID())->nMaxQtd, -200);
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(asset.AssetID()), -1);
  EXPECT_EQ(m_Log.Count("TRotConfigManager.GetRotConfigMaxQtd MaxQtd=-200"), 1) << m_Log.Text();

  // Lowered to the whole lot below it, not towards zero, which would make it a maximum of nothing.
  WriteInt64(key, "Max_Qtd2", -50);
  // A repeated load replaces the earlier record, so -200 gives way to the new value. Integer
  // division would turn -50 / 100 into 0 lots; rounding down gives -1 lot, which is -100.
  m_Config.Tickers().LoadTickerConfig();
  ASSERT_EQ(m_Config.Tickers().GetRotConfig(asset.AssetID())->nMaxQtd, -100);
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(asset.AssetID()), -1);
}

TEST_F(RotConfigTicker, TheStopOffsetTakesADecimalComma) {
  const TAsset& asset = m_Market.AddStock("ABEV3");
  const TRegistryKey key = TickerKey(asset.AssetID().ToString());
  key.WriteString("StopOffset", "1.234,5");
  // The first asset is used again after this call, so the loader has to keep its references valid
  // when another asset is added.
  const TAsset& other = m_Market.AddStock("RENT3");
  TickerKey(other.AssetID().ToString()).WriteString("StopOffset", "abc");
  m_Config.Tickers().LoadTickerConfig();
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(asset.AssetID())->dStopOffset, 1234.5);
  EXPECT_TRUE(m_Config.Tickers().GetRotConfig(asset.AssetID())->bUseDefStopOffset);
  // An unreadable offset costs the offset alone: it reads as 0 and is not used, but the record
  // stays, unlike with an unreadable QtdOption.
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(other.AssetID())->dStopOffset, 0);
  EXPECT_FALSE(m_Config.Tickers().GetRotConfig(other.AssetID())->bUseDefStopOffset);
  // No account is named, so none is the default.
  EXPECT_FALSE(m_Config.Tickers().GetRotConfig(asset.AssetID())->bUseDefaultAcc);
}

TEST_F(RotConfigTicker, TwoKeysOfOneAssetLoadOnlyTheFirst) {
  const TAsset& asset = m_Market.AddStock("BBDC4");
  // ToString() has to give a text other than BBDC4_B, or the next line would overwrite this value
  // and there would be no second key.
  TickerKey("BBDC4_B").WriteString("Estrategia", "first");
  TickerKey(asset.AssetID().ToString()).WriteString("Estrategia", "second");
  ASSERT_EQ(TAssetIdentifier::FromString("BBDC4_B"), asset.AssetID());
  m_Config.Tickers().LoadTickerConfig();
  // The second key is passed over, neither merged into the record nor written over it. ASSERT also
  // keeps front() from being called on an empty list.
  ASSERT_EQ(m_Config.Tickers().AtivosConfig().size(), 1u);
  EXPECT_EQ(m_Config.Tickers().AtivosConfig().front().strStrategy, "first");
  EXPECT_TRUE(m_Config.Tickers().AtivosConfig().front().bUseDefaulStrategy);
}

// On an international exchange a stored maximum counts in the routing increment and is scaled to the asset's own,
// by the ratio of the two rounded to the nearest, a half to the even side; a domestic maximum is used as stored.
TEST_F(RotConfigTicker, AnInternationalMaximumIsScaledByTheRoundedRatioOfTheIncrements) {
  // nExpected is the stored 5 times the rounded ratio. On exchange N, 1 / 0.01 = 100 gives 500, 1
  // / 0.2 = 5 gives 25, and 1 / 0.4 = 2.5 goes to the even 2 and gives 10. On exchange B the
  // increment of 0.01 has no effect and 5 stays 5.
  struct TCase {
    const char* strTicker;
    std::uint8_t nBolsa;
    double dRotIncrement;
    std::int64_t nExpected;
  };
  for (const TCase& test : {TCase{"AAPL", 'N', 0.01, 500}, TCase{"MSFT", 'N', 0.4, 10}, TCase{"NVDA", 'N', 0.2, 25},
                            TCase{"WEGE3", 'B', 0.01, 5}}) {
    SCOPED_TRACE(test.strTicker);
    TNewTickerInfo info = test::TTestLoader::StockInfo(test.strTicker);
    info.AssetID.nBolsa = test.nBolsa;
    // A lot of 1 makes the stored 5 a whole number of lots, so the load does not trim it before
    // the scaling is checked.
    info.nLote = 1;
    info.nQtdDigits = 0;                      // an increment of 1
    info.dQtdIncrement = test.dRotIncrement;  // the routing increment
    const TAsset& asset = m_Market.Add(info);
    ASSERT_EQ(asset.QtdIncrement(), 1);
    ASSERT_EQ(asset.QtdRotIncrement(), test.dRotIncrement);
    const TRegistryKey key = TickerKey(asset.AssetID().ToString());
    key.WriteString("UseMaxQtd", "1");
    WriteInt64(key, "Max_Qtd2", 5);
    m_Config.Tickers().LoadTickerConfig();
    ASSERT_NE(m_Config.Tickers().GetRotConfig(asset.AssetID()), nullptr);
    // The record holds the number as stored; the scaling happens in GetRotConfigMaxQtd.
    ASSERT_EQ(m_Config.Tickers().GetRotConfig(asset.AssetID())->nMaxQtd, 5);
    EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(asset.AssetID()), test.nExpected);
  }
}

// A default account that is gone is looked for again under its id up to the first "-"; found or not, that is the
// default from then on. A record without a default account is left alone.
TEST_F(RotConfigTicker, ADefaultAccountThatIsGoneIsLookedForAgainUnderTheHeadOfItsID) {
  // The number matches Account_Corretora below. Account 1234 exists beside 1234-5 as its fallback,
  // while 99-1 has no account 99 to fall back to.
  TCorretora* broker = m_Routing.Brokers().FindOrCreateBroker(7);
  ASSERT_NE(broker->Accounts().GetAccountByID("1234-5", TAccountLookup::alFindOrCreate, "Test"), nullptr);
  ASSERT_NE(broker->Accounts().GetAccountByID("1234", TAccountLookup::alFindOrCreate, "Test"), nullptr);
  ASSERT_NE(broker->Accounts().GetAccountByID("99-1", TAccountLookup::alFindOrCreate, "Test"), nullptr);
  const TAsset& kept = m_Market.AddStock("PETR4");
  const TAsset& lost = m_Market.AddStock("VALE3");
  const TAsset& none = m_Market.AddStock("ITUB4");
  for (const auto& [asset, account] : {std::pair(&kept, "1234-5"), std::pair(&lost, "99-1"), std::pair(&none, "")}) {
    const TRegistryKey key = TickerKey(asset->AssetID().ToString());
    key.WriteString("Conta", account);
    key.WriteString("Account_Corretora", "7");
  }
  m_Config.Tickers().LoadTickerConfig();
  // While the accounts exist the ids stay whole, so the shorter id seen later comes from the
  // refresh and not from the load.
  ASSERT_EQ(m_Config.Tickers().GetRotConfig(kept.AssetID())->AccountDesc.strAccountID, "1234-5");
  ASSERT_EQ(m_Config.Tickers().GetRotConfig(lost.AssetID())->AccountDesc.strAccountID, "99-1");

  ASSERT_TRUE(broker->Accounts().RemoveAccountByID("1234-5"));
  ASSERT_TRUE(broker->Accounts().RemoveAccountByID("99-1"));
  // The refresh does the second lookup. 1234-5 is shortened to 1234 and found under broker 7; 99-1
  // is shortened to 99 and not found, which leaves the empty description.
  m_Config.Tickers().RefreshTickerConfig();
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(kept.AssetID())->AccountDesc.strAccountID, "1234");
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(kept.AssetID())->AccountDesc.nCorretoraID, 7);
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(lost.AssetID())->AccountDesc, TAccountDescription::Empty())
      << "no account 99";
  EXPECT_EQ(m_Config.Tickers().GetRotConfig(none.AssetID())->AccountDesc, TAccountDescription::Empty());
}

TEST_F(RotConfigTicker, WithoutARecordTheMaximumIsTheAssetsOrNone) {
  m_Config.Tickers().LoadTickerConfig();
  // No key was written, so there is no record to ask. DOLPRO still has a maximum of its own, while
  // NOPE11 gives -1, the answer for no maximum.
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(TAssetIdentifier("DOLPRO", 'F')), 10'000);
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(TAssetIdentifier("NOPE11", 'B')), -1);
  TNewTickerInfo info = test::TTestLoader::StockInfo("MGLU3");
  info.nMaxOrderQtd = 5000;
  const TAsset& asset = m_Market.Add(info);
  // Added after the load and without a key, so the getter falls back to the asset's own
  // MaxRotOrderQtd().
  EXPECT_EQ(m_Config.Tickers().GetRotConfigMaxQtd(asset.AssetID()), asset.MaxRotOrderQtd());
}

}  // namespace
}  // namespace velmar
