#include <gmock/gmock.h>

#include "account_fixture.h"
#include "core/registry_keys.h"
#include "model/routing/live_counts.h"
#include "platform/format_settings.h"
#include "platform/registry.h"
#include "support/format_settings_scope.h"

namespace velmar::test {
namespace {

using BasicAccount = AccountFixture;

TEST_F(BasicAccount, ReadsTheAccountIdAsANumberWithoutThousandsSeparators) {
  const TScopedFormatSettings dots([](TFormatSettings& settings) { settings.ThousandSeparator = '.'; });
  const struct {
    std::string id;
    std::int64_t number;
  } cases[] = {{"1.234.567", 1'234'567}, {"ABC", 0}, {"0042", 42}, {"", 0}};
  for (const auto& item : cases) EXPECT_EQ(NewAccount(item.id)->Identity().NumericAccountID(), item.number) << item.id;
}

TEST_F(BasicAccount, KeysTheAccountByIdBrokerAndFeed) {
  const auto account = NewAccount("4321");
  EXPECT_EQ(account->Identity().AccountHashString(),
            "4321\x1d"
            "12\x1d"
            "0");
  const TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *account, "S7", "Ana", true,
                                  3);
  EXPECT_EQ(sub.Identity().AccountHashString(),
            "4321\x1d"
            "12\x1d"
            "0 | S7");
  EXPECT_EQ(sub.Identity().AccKey(), account->Identity().AccKey());
}

TEST_F(BasicAccount, HandsTheHostNulTerminatedIdsThatLastWithTheAccount) {
  const auto account = NewAccount("ação");
  const TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *account, "S7", "Ana", true,
                                  3);
  const auto first = sub.Identity().GetAccountID();
  const auto second = sub.Identity().GetAccountID();
  EXPECT_EQ(first.AccountID, second.AccountID);
  EXPECT_EQ(std::u16string(first.AccountID), u"ação");
  EXPECT_EQ(std::u16string(first.SubAccountID), u"S7");
  EXPECT_EQ(first.BrokerID, c_nBrokerID);
  EXPECT_EQ(first.WalletID, 0);
  EXPECT_EQ(std::u16string(account->Identity().GetAccountID().SubAccountID), u"");
}

TEST_F(BasicAccount, BuildsTheDescriptionOnceAndRebuildsItAfterAChange) {
  const auto account = NewAccount("4321", TUserType::utOwner, {}, "Maria Silva");
  const auto& description = account->GetAccountDescription();
  EXPECT_EQ(description.nCorretoraID, c_nBrokerID);
  EXPECT_EQ(description.strTitular, "Maria Silva");
  EXPECT_EQ(description.nAgentID, 308);
  EXPECT_EQ(description.strCurrency, "BRL");
  EXPECT_TRUE(description.bVisible);
  account->GetAccountDescription();
  EXPECT_EQ(m_Log.Count("TRoteamentoBasicAccount.GetAccountDescription : RoteamentoAccount="), 1);

  account->SetNomeTitular("Maria Silva");  // no change
  account->GetAccountDescription();
  EXPECT_EQ(m_Log.Count("GetAccountDescription"), 1);

  account->Display().SetVisible(false);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoBasicAccount.SetAccVisible : BrokerID=12 AccountID=4321 SubAccountID= "
                     "Visible=False"));
  EXPECT_FALSE(account->GetAccountDescription().bVisible);
  account->SetNomeTitular("Joana");
  EXPECT_EQ(account->GetAccountDescription().strTitular, "Joana");
  EXPECT_EQ(m_Log.Count("GetAccountDescription"), 3);
}

TEST_F(BasicAccount, ASubAccountIsDescribedWithItsMastersHolderAndCurrency) {
  const auto account = NewAccount("4321", TUserType::utPropOffice, {}, "Mesa Prop");
  const TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *account, "S7", "Ana", true,
                                  3);
  const auto& description = sub.GetAccountDescription();
  EXPECT_EQ(description.strAccountID, "4321");
  EXPECT_EQ(description.strSubAccountID, "S7");
  EXPECT_EQ(description.strSubTitular, "Ana");
  EXPECT_EQ(description.strTitular, "Mesa Prop");
  EXPECT_EQ(description.utUserType, TUserType::utSubAccount);
}

TEST_F(BasicAccount, CountsTheOfficeAndManagerAccountsAlive) {
  const auto before = TRoteamentoBasicAccount::OfficeOrManagerCount();
  auto office = NewAccount("1", TUserType::utPropOffice);
  auto manager = NewAccount("2", TUserType::utPropManager);
  const auto owner = NewAccount("3", TUserType::utOwner);
  EXPECT_EQ(TRoteamentoBasicAccount::OfficeOrManagerCount(), before + 2);
  office->SetUserType(TUserType::utOwner);
  EXPECT_EQ(TRoteamentoBasicAccount::OfficeOrManagerCount(), before + 1);
  manager.reset();
  office.reset();
  EXPECT_EQ(TRoteamentoBasicAccount::OfficeOrManagerCount(), before);
}

TEST_F(BasicAccount, FillsTheHostsRecordAndCopiesTheHolderOnlyWhenItFits) {
  const auto account = NewAccount("4321", TUserType::utMaster, {}, "Maria");
  AddToday(*account, {.strClOrdID = "A"});
  char16_t small[3] = {u'x', u'x', u'x'};
  TAccountRec record{.OwnerName = small, .OwnerNameLength = 3};
  account->FillRequestStatistics(record);
  EXPECT_EQ(record.OwnerNameLength, 5);
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(record.UserType, static_cast<std::uint8_t>(TUserType::utMaster));
  EXPECT_EQ(record.OrderTodayCount, 1);

  char16_t large[8] = {};
  record = {.OwnerName = large, .OwnerNameLength = 8};
  account->FillRequestStatistics(record);
  EXPECT_EQ(std::u16string(large, 5), u"Maria");
  EXPECT_EQ(record.OwnerNameLength, 5);
}

TEST_F(BasicAccount, KeepsTheExposuresTheServerSends) {
  const auto account = NewAccount();
  const TAccountExposure credit{.nBrokerID = 12, .strAccountID = "4321", .nLimit = 500, .strCurrency = "BRL"};
  account->Exposure().UpdateAccountCredit(&credit);
  EXPECT_EQ(account->Exposure().AccountCredit().nLimit, 500);
  account->Exposure().UpdateAccountCredit(nullptr);
  EXPECT_EQ(account->Exposure().AccountCredit().LevelType, 255);
  EXPECT_EQ(account->Exposure().AccountCredit().strCurrency, "USD");

  const TKrovanExposureUpdate update{.curBalanceValue = Currency{70'000},
                                     .dMarginValue = 3.5,
                                     .pcCurrency = 0x1'0205,
                                     .dBuyingPower = 9,
                                     .curOthers = Currency{10}};
  account->Exposure().UpdateExposureBalance(&update, true);
  EXPECT_EQ(account->Exposure().AccountMarginBalance().curBalanceValue.nUnits, 70'000);
  EXPECT_EQ(account->Exposure().AccountMarginBalance().pcBalance, 5);
  EXPECT_EQ(account->Exposure().AccountMarginBalance().dMarginValue, 0);
  account->Exposure().UpdateExposureBalance(&update, false);
  EXPECT_EQ(account->Exposure().AccountMarginBalance().dMarginValue, 3.5);
  EXPECT_EQ(account->Exposure().AccountMarginBalance().dBuyingPower, 9);
  EXPECT_EQ(account->Exposure().AccountMarginBalance().pcMargin, 5);
}

TEST_F(BasicAccount, KeepsOneFundingRatePerAsset) {
  const auto account = NewAccount();
  TAccountBackOfficeTags tags{.gttType = TBackOfficeTagType::gttFundingRate};
  tags.accFundingRate = TAccountFundingRate{.AssetID = {"BTCUSDT", 'Z'}, .dLongRate = 0.1};
  account->Exposure().UpdateAccountBackOfficeTags(&tags);
  tags.accFundingRate->dLongRate = 0.2;
  account->Exposure().UpdateAccountBackOfficeTags(&tags);
  EXPECT_EQ(m_Log.Count("UpdateAccountBackOfficeTags - FundingRate: AseetID="), 2);
  EXPECT_EQ(m_Log.Count("bFound=False"), 1);
  EXPECT_EQ(m_Log.Count("bFound=True"), 1);
}

TEST_F(BasicAccount, ReplacesItsStatementWithACopyOfTheGivenOne) {
  const auto account = NewAccount();
  std::vector<KrovanTarnisExtrato> lines{{.strID = "1"}, {.strID = "2"}};
  account->UpdateTarnisExtrato(&lines);
  lines.clear();
  EXPECT_EQ(account->Exposure().lstTarnisExtrato().size(), 2U);
  account->UpdateTarnisExtrato(nullptr);
  EXPECT_EQ(account->Exposure().lstTarnisExtrato().size(), 2U);
  account->UpdateTarnisExtrato(&lines);
  EXPECT_TRUE(account->Exposure().lstTarnisExtrato().empty());
}

TEST_F(BasicAccount, ReadsItsVisibilityFromTheRoutingKey) {
  const auto key = RegistryKeys().strRoteamento + "\\BrokerVisibilityV2\\12\\";
  TRegistryKey(key + "4321").WriteBool("Visibility", false);
  TRegistryKey(key + "4321S7").WriteBool("Visibility", false);
  EXPECT_FALSE(NewAccount("4321")->Display().Visible());
  EXPECT_TRUE(NewAccount("999")->Display().Visible());
  const auto master = NewAccount("55");
  const TRoteamentoSubAccount sub(m_Routing.AccountServices(), m_Broker.AccountBroker(), *master, "S7", "Ana", true, 3);
  EXPECT_TRUE(sub.Display().Visible());
}

TEST_F(BasicAccount, AnOfficeMustNameASubAccount) {
  std::string message;
  EXPECT_FALSE(NewAccount("1", TUserType::utPropOffice)->Admission().CheckOfficeSubAccount("", message));
  EXPECT_EQ(message, "Action not allowed without a Subaccount selected");
  message.clear();
  EXPECT_TRUE(NewAccount("2", TUserType::utPropOffice)->Admission().CheckOfficeSubAccount("S1", message));
  EXPECT_TRUE(NewAccount("3", TUserType::utPropManager)->Admission().CheckOfficeSubAccount("", message));
  EXPECT_TRUE(message.empty());
}

}  // namespace
}  // namespace velmar::test
