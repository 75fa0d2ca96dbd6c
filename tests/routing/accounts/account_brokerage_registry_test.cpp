/*
 * Writes brokerage rules into the registry as text, builds an account and checks which rules it
 * picked up. Constructing the account triggers both the reading and the one-time clean-up, so each
 * test must lay out its keys before calling NewAccount. Failures while reading do not leave the
 * constructor; they show up as a log line and as rules that were not loaded. SaveToReg covers the
 * way back, and a second account then proves that the saved text can be read again.
 */
#include <gtest/gtest.h>

#include "model/market/exchange_manager.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nBroker = 12;
constexpr std::int32_t c_nCriptoBroker = 88;

// Worked out afresh on each call, so it follows whatever root TRotConfigKeys::Current() names at
// that moment.
TRegistryKey BrokerageKey() { return TRegistryKey(TRotConfigKeys::Current().strR).SubKey("Brokerage"); }

// Keys nest as broker, then account: AccountKey("100") is the key 100 under 12 under Brokerage.
// Tests add the market and the entry number below it.
TRegistryKey AccountKey(std::string_view account, std::int32_t broker = c_nBroker) {
  return BrokerageKey().SubKey(std::to_string(broker)).SubKey(account);
}

// One entry of a market keyed by asset kind.
void WriteEntry(const TRegistryKey& section, std::string_view kind, std::string_view fee, std::string_view percentage,
                std::string_view tax = "0", std::string_view start = "1/2/2024") {
  // Numbers and dates are stored as text too. The date puts the day first, so the default
  // "1/2/2024" is 1 February 2024.
  section.WriteString("BrokerageType", kind);
  section.WriteString("Brokerage", fee);
  section.WriteString("Percentage", percentage);
  section.WriteString("ISSTax", tax);
  section.WriteString("Start", start);
}

// Gives each test its own temporary folder, log capture, exchange manager and broker. The
// brokerage keys start without rules, and the clean-up is switched off so that it cannot remove
// keys a test has just laid out.
class AccountBrokerageRegistry : public testing::Test {
 protected:
  AccountBrokerageRegistry() {
    g_ExchangeManager = &m_Exchanges;
    // The one-time clean-up has been done, unless a test asks for it.
    TRegIniFile(BrokerageKey().Path()).WriteBool("", "NeedClean", false);
  }
  // The destructor body runs before the members are destroyed, so the global is cleared while
  // m_Exchanges still exists.
  ~AccountBrokerageRegistry() override { g_ExchangeManager = nullptr; }

  // A null broker selects m_Broker, whose number 12 is also the default of AccountKey. An account
  // of another broker needs its keys written under that broker's number.
  std::unique_ptr<TRoteamentoAccount> NewAccount(const std::string& id, TCorretora* broker = nullptr) {
    return std::make_unique<TRoteamentoAccount>(
        m_Owner.Manager().AccountServices(), "Test",
        AccountDesc{.strContaID = id,
                    .strTitular = "Ana",
                    .utUserType = TUserType::utOwner,
                    .pcCurrency = 1,
                    .atAccType = TAccountType::atCash,
                    .aotAccountOperationType = TAccountOperationType::aotFunded},
        (broker ? *broker : m_Broker).AccountBroker());
  }

  // Members are built in this order and destroyed in reverse. m_Broker takes its services from
  // m_Owner and so must follow it, and the folder outlasts the rest.
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TExchangeManager m_Exchanges;
  test::TRoutingOwner m_Owner;
  TCorretora m_Broker{m_Owner.BrokerServices(), c_nBroker};
};

TEST_F(AccountBrokerageRegistry, DecimalsUseTheCommaAndAStrayDotIsDropped) {
  WriteEntry(AccountKey("100").SubKey("BOV").SubKey("0"), "0", "2,5", "0,03", "5");
  // The dot is no decimal sign here: "2.5" loses it and becomes 25.
  WriteEntry(AccountKey("100").SubKey("BOV").SubKey("1"), "1", "2.5", "0");
  const auto account = NewAccount("100");
  const auto& bovespa = account->BrokerageRules().BrokerageBovespa();
  ASSERT_EQ(bovespa.Count(), 2u);
  // Money is held in ten-thousandths, so "2,5" gives 2.5 * 10,000 = 25,000 units. The entry with
  // the dropped dot gives 25 * 10,000 = 250,000.
  EXPECT_EQ(bovespa.Find(TAtivoType{0})->curOrder.nUnits, 25'000);
  EXPECT_DOUBLE_EQ(bovespa.Find(TAtivoType{0})->sPercentage, 0.03);
  EXPECT_DOUBLE_EQ(bovespa.Find(TAtivoType{0})->sISSTax, 5);
  EXPECT_EQ(bovespa.Find(TAtivoType{0})->dtStart, EncodeDate(2024, 2, 1));
  // The entry stores no exchange; 'B' follows from its being read under the BOV key.
  EXPECT_EQ(bovespa.Find(TAtivoType{0})->nExchangeID, 'B');
  EXPECT_EQ(bovespa.Find(TAtivoType{1})->curOrder.nUnits, 250'000);
}

TEST_F(AccountBrokerageRegistry, EntriesWithoutAmountsOrOfAKindAlreadyReadAreLeftOut) {
  const TRegistryKey bov = AccountKey("100").SubKey("BOV");
  WriteEntry(bov.SubKey("0"), "0", "0", "0", "0");  // nothing to charge
  WriteEntry(bov.SubKey("1"), "3", "1", "0");
  // The first entry of a kind wins: the fee stays at 1 (10,000 units) and the 9 is ignored.
  WriteEntry(bov.SubKey("2"), "3", "9", "0");  // a second odd-lot entry
  // Kind 2 is not kept as such in this market but filed under 255, where its fee of 4 is found as
  // 40,000 units.
  WriteEntry(bov.SubKey("3"), "2", "4", "0");  // no Bovespa kind: other
  WriteEntry(AccountKey("100").SubKey("IVRANDEL").SubKey("0"), "7", "1", "0");
  const auto account = NewAccount("100");
  const auto& bovespa = account->BrokerageRules().BrokerageBovespa();
  // Four entries were written; the one without amounts and the repeated kind drop out, which
  // leaves kinds 3 and 255.
  EXPECT_EQ(bovespa.Count(), 2u);
  EXPECT_EQ(bovespa.Find(TAtivoType{3})->curOrder.nUnits, 10'000);
  EXPECT_EQ(bovespa.Find(TAtivoType{255})->curOrder.nUnits, 40'000);
  EXPECT_EQ(account->BrokerageRules().BrokerageIVRANDEL().Find(TAtivoType{255})->nExchangeID, 'c');
}

TEST_F(AccountBrokerageRegistry, ACriptoAccountReadsOnlyItsOwnMarketAndKeepsEveryKind) {
  TCorretora cripto(m_Owner.BrokerServices(), c_nCriptoBroker);
  // The fee is zero, but a percentage of 0,1 is enough to keep the entry. Its kind stays 2 here,
  // while the BOV market would turn it into 255.
  WriteEntry(AccountKey("9", c_nCriptoBroker).SubKey("CRIPTO").SubKey("0"), "2", "0", "0,1");
  WriteEntry(AccountKey("9", c_nCriptoBroker).SubKey("BOV").SubKey("0"), "0", "1", "0");
  const auto account = NewAccount("9", &cripto);
  // The remaining checks mean something only if broker 88 really counts as a cripto broker, so the
  // test stops here otherwise.
  ASSERT_TRUE(account->BrokerFacts().IsCripto());
  EXPECT_EQ(account->BrokerageRules().BrokerageCripto().Count(), 1u);
  EXPECT_NE(account->BrokerageRules().BrokerageCripto().Find(TAtivoType{2}), nullptr);
  EXPECT_EQ(account->BrokerageRules().BrokerageBovespa().Count(), 0u);
}

TEST_F(AccountBrokerageRegistry, AnAccountWithASuffixFindsTheRulesOfItsBase) {
  // The match works in both directions: "12345-6" finds the rules stored under "12345", and "777"
  // finds those stored under "777-1".
  WriteEntry(AccountKey("12345").SubKey("BOV").SubKey("0"), "0", "3", "0");
  WriteEntry(AccountKey("777-1").SubKey("BOV").SubKey("0"), "0", "4", "0");
  // The unnamed account lives until the comparison has been made, so the pointer returned by Find
  // can still be read.
  EXPECT_EQ(NewAccount("12345-6")->BrokerageRules().BrokerageBovespa().Find(TAtivoType{0})->curOrder.nUnits, 30'000);
  EXPECT_EQ(NewAccount("777")->BrokerageRules().BrokerageBovespa().Find(TAtivoType{0})->curOrder.nUnits, 40'000);
  // Written back under the exact id.
  EXPECT_EQ(NewAccount("12345-6")->BrokerageRules().GetBrokerageRegPath(false), AccountKey("12345-6").Path());
}

TEST_F(AccountBrokerageRegistry, TheLegacyKeyMovesIntoTheMarlowRulesOnce) {
  const TRegistryKey legacy = AccountKey("100").SubKey("KESTOVA").SubKey("0");
  WriteEntry(legacy, "0", "1,5", "0");
  // 82 is the character code of 'R', which is why the moved rule is looked up with Find('R')
  // below.
  legacy.WriteString("nExchangeID", "82");
  // The exchange is the name of the key here: the entry itself stores none, yet the loaded rule
  // carries 66.
  WriteEntry(AccountKey("100").SubKey("Marlow").SubKey("66").SubKey("0"), "1", "2", "0");
  const TRegistryKey bmf = AccountKey("100").SubKey("BMF").SubKey("WIN");
  bmf.WriteString("Order", "0,5");
  bmf.WriteString("Contract", "0,25");
  bmf.WriteString("ISSTax", "0");
  bmf.WriteString("Start", "3/4/2023");

  const auto account = NewAccount("100");
  const auto& marlow = account->BrokerageRules().BrokerageMarlow();
  ASSERT_EQ(marlow.Count(), 2u);
  EXPECT_EQ(marlow.Find('R')->Find(TAtivoType{0})->curOrder.nUnits, 15'000);
  EXPECT_EQ(marlow.Find(66)->Find(TAtivoType{1})->nExchangeID, 66);
  // The move deletes the legacy key, so a later account finds nothing left to move.
  EXPECT_FALSE(AccountKey("100").SubKey("KESTOVA").Exists());
  ASSERT_NE(account->BrokerageRules().BrokerageBMF().Find("WIN"), nullptr);
  // "0,25" in ten-thousandths is 2,500 units.
  EXPECT_EQ(account->BrokerageRules().BrokerageBMF().Find("WIN")->curContract.nUnits, 2'500);
  EXPECT_EQ(account->BrokerageRules().BrokerageBMF().Find("WIN")->nExchangeID, 'F');

  // A Marlow key for "R" next to the legacy key ends the reading: the BMF rules are not read.
  WriteEntry(AccountKey("200").SubKey("KESTOVA").SubKey("0"), "0", "1", "0");
  WriteEntry(AccountKey("200").SubKey("Marlow").SubKey("82").SubKey("0"), "0", "1", "0");
  AccountKey("200").SubKey("BMF").SubKey("WIN").WriteString("Order", "1");
  const auto stopped = NewAccount("200");
  // The BMF rules come after the Marlow ones in the reading order, so a failure there leaves them
  // empty.
  EXPECT_EQ(stopped->BrokerageRules().BrokerageBMF().Count(), 0u);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadFromReg: Exception=")) << m_Log.Text();
}

TEST_F(AccountBrokerageRegistry, AMissingStartEndsTheReadingAtThatEntry) {
  WriteEntry(AccountKey("100").SubKey("BOV").SubKey("0"), "0", "1", "0");
  const TRegistryKey broken = AccountKey("100").SubKey("BOV").SubKey("1");
  WriteEntry(broken, "1", "1", "0");
  // Without a start date the entry cannot be read. The failure is logged and ends the reading, but
  // entry 0, read before it, stays.
  broken.DeleteValue("Start");
  const auto account = NewAccount("100");
  EXPECT_EQ(account->BrokerageRules().BrokerageBovespa().Count(), 1u);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoAccount.LoadFromReg: Exception="));
}

TEST_F(AccountBrokerageRegistry, WhatIsSavedLoadsBackAndEmptyEntriesDisappear) {
  const TRegistryKey bov = AccountKey("100").SubKey("BOV");
  WriteEntry(bov.SubKey("0"), "0", "2,5", "0,05", "2", "31/12/2023");
  // An entry without amounts is not loaded, and saving then removes its key as well.
  WriteEntry(bov.SubKey("1"), "1", "0", "0", "0");
  WriteEntry(AccountKey("100").SubKey("Marlow").SubKey("66").SubKey("0"), "1", "2", "0");
  // This account is gone at the end of the statement, so what the test sees next comes from the
  // registry.
  NewAccount("100")->BrokerageRules().SaveToReg();
  EXPECT_FALSE(bov.SubKey("1").Exists());
  EXPECT_EQ(bov.SubKey("0").ReadString("Brokerage"), "2,5");
  EXPECT_EQ(bov.SubKey("0").ReadString("Start"), "31/12/2023");

  const auto reloaded = NewAccount("100");
  // The pointer leads into the rules of the reloaded account, which must stay alive while fee is
  // used.
  const TBrokerageDesc* fee = reloaded->BrokerageRules().BrokerageBovespa().Find(TAtivoType{0});
  ASSERT_NE(fee, nullptr);
  EXPECT_EQ(fee->curOrder.nUnits, 25'000);
  EXPECT_DOUBLE_EQ(fee->sPercentage, 0.05);
  EXPECT_EQ(fee->dtStart, EncodeDate(2023, 12, 31));
  EXPECT_EQ(reloaded->BrokerageRules().BrokerageMarlow().Find(66)->Count(), 1u);
}

TEST_F(AccountBrokerageRegistry, ALastClosingOfAnEarlierMonthBecomesLastMonths) {
  const TRegistryKey routing(TRotConfigKeys::Current().strR);
  // A day count with a decimal comma: the text is read as 40000.5, where the half day is noon.
  routing.WriteString("dtLastClosing", "40000,5");
  const auto account = NewAccount("100");
  EXPECT_EQ(account->LastClosing(), 40000.5);
  // Loading alone stores this value; the test never calls SaveToReg.
  EXPECT_EQ(routing.ReadString("dtLastClosingLastMonth"), "40000,5");
}

// Saving writes the account's last closing back, except for an account of a simulator.
TEST_F(AccountBrokerageRegistry, SavingWritesTheLastClosingUnlessTheBrokerIsASimulator) {
  const TRegistryKey routing(TRotConfigKeys::Current().strR);
  TCorretora simulator{m_Owner.BrokerServices(), c_nBroker + 1};
  // The access type makes this broker a simulator, not its number or name.
  simulator.UpdateBrokerDefinition(BrokerDesc{.strNome = "Sim", .batAccessType = TBrokerAccessType::batSimulator});
  // An empty optional means that the value must be absent after saving. The simulator has to come
  // first: the log is shared by both cases, and the broker's line would still be in it.
  const struct {
    const char* name;
    TCorretora* broker;
    std::optional<std::string> written;
  } cases[] = {
      {"a simulator", &simulator, std::nullopt},
      {"a broker", &m_Broker, "45000,25"},
  };
  for (const auto& test : cases) {
    routing.WriteString("dtLastClosing", "45000,25");
    const auto account = NewAccount("100", test.broker);
    // The account has already loaded the value, so one found after this deletion can only come
    // from SaveToReg.
    routing.DeleteValue("dtLastClosing");
    account->BrokerageRules().SaveToReg();
    EXPECT_EQ(routing.ReadString("dtLastClosing"), test.written) << test.name;
    EXPECT_EQ(m_Log.Contains("TRoteamentoAccount.SaveToReg: Corretora: "), test.written.has_value())
        << test.name << m_Log.Text();
  }
}

// Keys left empty by earlier versions go once; rules of any market keep their account.
TEST_F(AccountBrokerageRegistry, TheCleanUpKeepsEveryAccountThatHasRules) {
  // The fixture stored false here. A missing value counts as a clean-up still to be done.
  TRegIniFile(BrokerageKey().Path()).Key().DeleteValue("NeedClean");
  AccountKey("1").SubKey("BOV").Create();  // only an empty market
  AccountKey("2").SubKey("Marlow").SubKey("66").SubKey("0").WriteString("Brokerage", "1");
  AccountKey("3").SubKey("IVRANDEL").SubKey("0").WriteString("Brokerage", "1");
  AccountKey("4").SubKey("BMF").SubKey("WIN").WriteString("Order", "1");
  // Account 4 survives through its BMF rule, yet its empty CRIPTO key is still removed.
  AccountKey("4").SubKey("CRIPTO").Create();
  AccountKey("5").SubKey("Marlow").Create();  // a Marlow key without entries keeps nothing
  // When the last account of a broker goes, the key of the broker goes too.
  AccountKey("9", 30).SubKey("KESTOVA").Create();

  // Building one account of broker 12 cleans the keys of other brokers as well, such as broker 30.
  NewAccount("100");

  EXPECT_FALSE(AccountKey("1").Exists());
  EXPECT_TRUE(AccountKey("2").SubKey("Marlow").SubKey("66").Exists());
  EXPECT_TRUE(AccountKey("3").SubKey("IVRANDEL").SubKey("0").Exists());
  EXPECT_TRUE(AccountKey("4").SubKey("BMF").Exists());
  EXPECT_FALSE(AccountKey("4").SubKey("CRIPTO").Exists());
  EXPECT_FALSE(AccountKey("5").Exists());
  EXPECT_FALSE(BrokerageKey().SubKey("30").Exists());
  // The default is true, so reading false proves that the finished pass stored it.
  EXPECT_FALSE(TRegIniFile(BrokerageKey().Path()).ReadBool("", "NeedClean", true));

  // Once done, an empty key stays until the preferences force another pass.
  AccountKey("6").SubKey("BOV").Create();
  NewAccount("100");
  EXPECT_TRUE(AccountKey("6").Exists());
}

}  // namespace
}  // namespace velmar
