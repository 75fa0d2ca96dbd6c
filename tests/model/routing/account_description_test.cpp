#include "model/routing/account_description.h"

#include <gtest/gtest.h>

#include "model/routing/account_records.h"
#include "model/routing/broker_records.h"
#include "platform/text.h"

namespace velmar {
namespace {

TEST(AccountKey, ReadsBackWithTheCurrencyAsGroup) {
  TAccountDescription account(12, "ACC");
  account.pcCurrency = 1;
  ASSERT_EQ(account.ToKey(), "12_ACC__0_1");

  account.strGroupID = "1";
  EXPECT_EQ(TAccountDescription::FromString2("12_ACC__0_1"), account);
}

TEST(AccountDescription, StartsAsAVisibleOwnersAccountAtATestBroker) {
  TAccountDescription account(12, "ACC", "SUB", 3, "G");
  EXPECT_EQ(account.ftFeedID, TFeedType{0});
  EXPECT_TRUE(account.bCorretoraIsTest);
  EXPECT_FALSE(account.bCorretoraIsNewTest);
  EXPECT_EQ(account.utUserType, TUserType::utOwner);
  EXPECT_EQ(account.pcCurrency, 0);
  EXPECT_EQ(account.strCurrency, "BRL");
  EXPECT_FALSE(account.bIsCripto);
  EXPECT_TRUE(account.bVisible);
  EXPECT_EQ(account.nAgentID, -1);
  EXPECT_FALSE(account.bDayTrade);
  EXPECT_EQ(account.nInstanceID, -1);
}

TEST(AccountKey, KeepsALargeWalletID) {
  const TAccountDescription account(12, "ACC", "SUB", 5'000'000'000);
  EXPECT_EQ(TAccountDescription::FromString2(account.ToKey()).nWalletID, 5'000'000'000);
}

TEST(AccountKey, RepeatsItsLastPartWhenShort) {
  EXPECT_EQ(TAccountDescription::FromString2("12_ACC"), TAccountDescription(12, "ACC", "ACC", 0, "ACC"));
  EXPECT_TRUE(TAccountDescription::FromString2("").IsEmpty());
}

TEST(AccountDescription, EachComparisonLooksAtItsOwnFields) {
  const struct {
    void (*Change)(TAccountDescription&);
    bool bEqual, bSameAccount, bSameHolder;
  } cases[] = {
      {[](TAccountDescription& a) { a.pcCurrency = 2; }, false, true, true},
      {[](TAccountDescription& a) { a.strGroupID = "G"; }, false, true, true},
      {[](TAccountDescription& a) { a.strTitular = "Ana"; }, true, true, false},
      {[](TAccountDescription& a) { a.nWalletID = 3; }, false, true, false},
      {[](TAccountDescription& a) { a.ftFeedID = TFeedType::ftReplay; }, false, false, false},
      {[](TAccountDescription& a) { a.strSubAccountID = "S"; }, false, false, false},
      {[](TAccountDescription& a) { a.strSubTitular = "Bia"; }, true, true, false},
      {[](TAccountDescription& a) { a.bCorretoraIsTest = false; }, false, true, false},
      {[](TAccountDescription& a) { a.utUserType = TUserType::utAssessor; }, false, true, false},
      {[](TAccountDescription& a) { a.nCorretoraID = 13; }, false, false, false},
      {[](TAccountDescription& a) { a.strAccountID = "ACD"; }, false, false, false},
  };
  const TAccountDescription account(12, "ACC");
  for (const auto& c : cases) {
    TAccountDescription other = account;
    c.Change(other);
    SCOPED_TRACE(other.ToStringFull());
    EXPECT_EQ(account == other, c.bEqual);
    EXPECT_EQ(SameAccount(account, other), c.bSameAccount);
    EXPECT_EQ(SameAccountAndHolder(account, other), c.bSameHolder);
    if (c.bSameAccount) {
      EXPECT_EQ(TAccountDescComparer::GetHashCode(account), TAccountDescComparer::GetHashCode(other));
    }
  }
}

TEST(AccountDescription, MasksTheHolderInItsFullText) {
  TAccountDescription account(12, "ACC", "SUB", 3, "G");
  account.strTitular = "Mariana";
  EXPECT_EQ(account.ToStringFull(),
            "BrokerID=12 Conta=ACC SubConta=SUB WalletID=3 ftFeedID=0 Titular=Ma***na SubTitular= BrokerIsTest=True "
            "BrokerIsNewTest=False IsCripto=False Currency=BRL GroupID=G Currency=0 UserType=0 Visible=True AgentID=-1 "
            "DayTrade=False");

  for (const auto& [name, masked] :
       {std::pair{"A", "A"}, {"José", "J***é"}, {"Fernanda", "Fe***da"}, {"Alexandre", "Ale***dre"}}) {
    account.strTitular = name;
    EXPECT_TRUE(ContainsStr(account.ToStringFull(), std::string(" Titular=") + masked + " ")) << name;
  }
}

TEST(AccountHashKey, MixesTheUtf16UnitsOfTheJoinedText) {
  EXPECT_EQ(CalcAccountHashKey(12, "", 7), 0x9B9023052E0AF499U);
  EXPECT_EQ(CalcSubAccountHashKey(12, "A", "Ç", -1), 0x54FFA5D31D6ACD8BU);
}

TEST(AccountDesc, KnowsItsMarketsByExchange) {
  const AccountDesc both{.lstAllowExchange = {'B', 36}};
  const AccountDesc futures{.lstAllowExchange = {12}};
  const AccountDesc options{.lstAllowExchange = {53}};
  EXPECT_TRUE(both.HasFutures() && both.HasOptions());
  EXPECT_TRUE(futures.HasFutures() && !futures.HasOptions());
  EXPECT_TRUE(!options.HasFutures() && options.HasOptions());
}

TEST(BrokerPermission, ListsItsCodesAsNumbers) {
  const BrokerPermissionRec permission{
      .bEditStop = true,
      .arStrategyType = {TBrokerStrategyType::stNormal, TBrokerStrategyType::stDayTrade},
      .arOrderType = {TOrderType::botLimit},
      .PermissionGroup = TPermissionGroup::bpgBMF};
  EXPECT_EQ(permission.ToString(),
            " Bolsa=bpgBMF EditStop=True HasIceberg=False HasFinancial=False HasCrossMatch=False "
            "StrategyType= [0 1002 ] ValidateType= [] OrderType= [2 ]");
}

TEST(Brokerage, RulesPrintTheirFeesAsDecimalNumbers) {
  const TBrokerageDesc byKind{.btBrokerage = TAtivoType::atOpcao,
                              .curOrder = {25'000},
                              .sPercentage = 0.5,
                              .sISSTax = 5,
                              .dtStart = 45000.5,
                              .strExchange = "Bovespa"};
  EXPECT_EQ(byKind.ToString(),
            "AtivoType=Opcao Order=2.5 Percentage=0.5 ISSTax=5 dtStart=03/15/2023 12:00:00 Bolsa=Bovespa");

  const TBrokeragePrefixDesc byPrefix{
      .strPrefix = "WIN", .curOrder = {10'000}, .curContract = {12'345}, .dtStart = 45000, .strExchange = "BMF"};
  EXPECT_EQ(byPrefix.ToString(), "Prefix=WIN Order=1 Contract=1.2345 ISSTax=0 dtStart=03/15/2023 Bolsa=BMF");
}

TEST(BrokerFiles, OldCodesMapToTheNewField) {
  for (const auto& [oldCode, newCode] : {std::pair{-1, 255}, {0, 3}, {1, 3}, {2, 3}, {3, 2}, {4, 1}, {5, 255}}) {
    EXPECT_EQ(MapLegacyBrokerCode(oldCode), newCode) << oldCode;
  }
}

TEST(AccountNames, TreatUnlistedValuesEachInTheirWay) {
  EXPECT_EQ(ToString(TBrokerConnectionState{9}), "hcsBrokerConnected");
  EXPECT_EQ(ToString(TMarginType{255}), "mtNone");
  EXPECT_EQ(ToString(TPositionMode{3}), "Unknown");
  EXPECT_EQ(ToString(TAuthResult{5}), "PasswordEmpty");
  EXPECT_EQ(ToString(TAuthResult{6}), "");
  EXPECT_EQ(PasswordChangeResultToString(TPasswordChangeResult{12}), "prBlockPassword");
  EXPECT_EQ(BackOfficeTagTypeToString(TBackOfficeTagType{1}), "gttFundingRate");
  EXPECT_EQ(BackOfficeTagTypeToString(TBackOfficeTagType{0}), "");
}

}  // namespace
}  // namespace velmar
