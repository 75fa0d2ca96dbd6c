/*
 * Pins the texts, keys, hashes and comparison rules of the account and broker records. Account
 * checks build a record, change one field at a time and look at the key, the full text, the hash
 * and three comparisons, or read a key back into a record. Broker checks set flags and codes one
 * by one and compare both text forms, the sentence-like ToString and the label=value log block.
 * Enum checks go from raw numbers to names, including numbers past the last listed one. The cases
 * build their own records, so they share none, but the expected strings are exact down to spaces
 * and must move together with the printing code.
 */
#include "model/routing/account_description.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/translator.h"
#include "logging/structured_log.h"
#include "model/routing/account_records.h"
#include "model/routing/broker_records.h"
#include "platform/text.h"
#include "support/name_table.h"

namespace velmar {
namespace {

// A key has five parts joined by underscores: broker, account, sub-account, wallet and currency.
// Here they are 12, ACC, an empty sub-account, 0 and 1, and the empty part still keeps its place,
// hence the double underscore.
TEST(AccountKey, ReadsBackWithTheCurrencyAsGroup) {
  TAccountDescription account(12, "ACC");
  account.pcCurrency = 1;
  ASSERT_EQ(account.ToKey(), "12_ACC__0_1");

  // Reading puts the fifth part into the group as well as the currency. The source account had no
  // group, so a round trip does not give back an equal record until its group is set to "1".
  account.strGroupID = "1";
  EXPECT_EQ(TAccountDescription::FromString2("12_ACC__0_1"), account);
}

// The constructor sets the identifying fields and everything else comes from defaults. Agent and
// instance use -1 for "none", while feed and currency start at 0, so zero there is an ordinary
// value.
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

// 5,000,000,000 does not fit in 32 bits. Passing through a 32-bit integer would leave 705,032,704
// (5,000,000,000 - 4,294,967,296), so both the writer and the reader of the key need a 64-bit
// wallet.
TEST(AccountKey, KeepsALargeWalletID) {
  const TAccountDescription account(12, "ACC", "SUB", 5'000'000'000);
  EXPECT_EQ(TAccountDescription::FromString2(account.ToKey()).nWalletID, 5'000'000'000);
}

TEST(AccountKey, RepeatsItsLastPartWhenShort) {
  // With only two parts, the last one, "ACC", also serves as sub-account, wallet and group. As a
  // wallet it is no number, so the result is 0.
  EXPECT_EQ(TAccountDescription::FromString2("12_ACC"), TAccountDescription(12, "ACC", "ACC", 0, "ACC"));
  // An empty key has no part to repeat and gives an empty account instead of an error.
  EXPECT_TRUE(TAccountDescription::FromString2("").IsEmpty());
}

// Each row changes a single field of a copy, so a result can be traced to that field. operator==
// ignores the two holder names but sees group and currency. SameAccount looks at broker, account,
// sub-account and feed among these fields. SameAccountAndHolder adds wallet, both names, the test
// flag and the user type, yet still ignores group and currency, so none of the three contains the
// others in full.
TEST(AccountDescription, EachComparisonLooksAtItsOwnFields) {
  const struct {
    // Lambdas without captures convert to this plain function pointer, which lets the rows stay in
    // a simple array.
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
    // The rows have no names, so the changed account's full text is attached to failures to show
    // which row was running.
    SCOPED_TRACE(other.ToStringFull());
    EXPECT_EQ(account == other, c.bEqual);
    EXPECT_EQ(SameAccount(account, other), c.bSameAccount);
    EXPECT_EQ(SameAccountAndHolder(account, other), c.bSameHolder);
    // Accounts that SameAccount treats as one must hash alike, or a hashed container would miss
    // them. Nothing is asked of the other rows, because different accounts may collide. Adding the
    // wallet to the hash, for example, would break the wallet row.
    if (c.bSameAccount) {
      EXPECT_EQ(TAccountDescComparer::GetHashCode(account), TAccountDescComparer::GetHashCode(other));
    }
  }
}

// The label Currency appears twice in the full text: first the currency code text, BRL, then the
// number pcCurrency, 0. Anything that searches this text by label has to take that into account.
TEST(AccountDescription, MasksTheHolderInItsFullText) {
  TAccountDescription account(12, "ACC", "SUB", 3, "G");
  account.strTitular = "Mariana";
  EXPECT_EQ(account.ToStringFull(),
            "BrokerID=12 Conta=ACC SubConta=SUB WalletID=3 ftFeedID=0 Titular=Ma***na SubTitular= BrokerIsTest=True "
            "BrokerIsNewTest=False IsCripto=False Currency=BRL GroupID=G Currency=0 UserType=0 Visible=True AgentID=-1 "
            "DayTrade=False");

  // The visible letters at each end fit a third of the length, rounded down: 4 letters keep 1, 8
  // keep 2 and 9 keep 3, while a single letter stays as it is. Length has to be counted in
  // characters, since é takes two bytes in UTF-8 and cutting by bytes would split it. The first
  // element is written as std::pair because it fixes the type for the rest of the list.
  for (const auto& [name, masked] :
       {std::pair{"A", "A"}, {"José", "J***é"}, {"Fernanda", "Fe***da"}, {"Alexandre", "Ale***dre"}}) {
    account.strTitular = name;
    // The leading space keeps SubTitular= from matching, and the trailing one makes sure that the
    // masked name ends there.
    EXPECT_TRUE(ContainsStr(account.ToStringFull(), std::string(" Titular=") + masked + " ")) << name;
  }
}

// These are fixed reference values, so a change to the joined text or the mixing step should show
// here. "Ç" is one UTF-16 unit but two UTF-8 bytes, which makes hashing the raw bytes give a
// different input. The cases also cover an empty text and a negative number.
TEST(AccountHashKey, MixesTheUtf16UnitsOfTheJoinedText) {
  EXPECT_EQ(CalcAccountHashKey(12, "", 7), 0x9B9023052E0AF499U);
  EXPECT_EQ(CalcSubAccountHashKey(12, "A", "Ç", -1), 0x54FFA5D31D6ACD8BU);
}

// The list mixes letters and plain numbers as exchange codes. 12 gives futures only and 53 options
// only. 'B' gives neither, as the last list shows, so in the first list it is 36 that brings both
// markets.
TEST(AccountDesc, KnowsItsMarketsByExchange) {
  const AccountDesc both{.lstAllowExchange = {'B', 36}};
  const AccountDesc futures{.lstAllowExchange = {12}};
  const AccountDesc options{.lstAllowExchange = {53}};
  EXPECT_TRUE(both.HasFutures() && both.HasOptions());
  EXPECT_TRUE(futures.HasFutures() && !futures.HasOptions());
  EXPECT_TRUE(!options.HasFutures() && options.HasOptions());
  const AccountDesc neither{.lstAllowExchange = {0, 'B', 'F'}};
  EXPECT_FALSE(neither.HasFutures() || neither.HasOptions());
}

// Strategy, validity and order types are printed as their enum numbers, each followed by a space,
// so an empty list is [] and a filled one ends in " ]". The permission group is printed by name.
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

// Money is held as an integer in ten-thousandths: 25,000 prints as 2.5, 12,345 as 1.2345 and
// 10,000 as 1, without trailing zeros. Dates count days from 30 December 1899, so 45000 is 15
// March 2023 and the added .5 is noon. The time is printed only for the value that has a fraction.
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

// Several old codes share a new one (0, 1 and 2 all become 3), so the mapping cannot be reversed.
// Codes outside 0 to 4, tried here on both sides with -1 and 5, become 255.
TEST(BrokerFiles, OldCodesMapToTheNewField) {
  for (const auto& [oldCode, newCode] : {std::pair{-1, 255}, {0, 3}, {1, 3}, {2, 3}, {3, 2}, {4, 1}, {5, 255}}) {
    EXPECT_EQ(MapLegacyBrokerCode(oldCode), newCode) << oldCode;
  }
}

// The fallback differs by function: an unlisted connection state reads as connected to the broker,
// an unlisted position mode as "Unknown", and an unlisted login result as an empty string. Callers
// can't test for one common "not found" text.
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

TEST(AccountDescription, TheAllAccountsEntryIsCaptionedInTheUsersLanguage) {
  // The language is chosen before the caption is requested, because the English text below is
  // expected only under this setting.
  UseLanguage(TVelmarLanguage::EN_US);
  EXPECT_EQ(AllAccountsCaption(), "All Accounts");
}

// The lambdas cast a plain number to the enum, which also picks the right overload of ToString.
// Rows go one past the last listed value where a fallback exists, so inserting an enumerator in
// the middle shifts names and fails here.
TEST(AccountNames, EveryListedValueByNumber) {
  ExpectNames([](int value) { return ToString(TMarginType(value)); },
              {{0, "mtIsolated"}, {1, "mtCross"}, {2, "mtBoth"}, {3, "Unknown"}, {255, "mtNone"}});
  ExpectNames([](int value) { return ToString(TPositionMode(value)); },
              {{0, "OneWay"}, {1, "Hedge"}, {2, "Both"}, {3, "Unknown"}});
  ExpectNames([](int value) { return AccountTypeToString(TAccountType(value)); },
              {{0, "atCFD"}, {1, "atMargin"}, {2, "atCash"}, {3, "atB3"}, {4, "Unknown"}});
  ExpectNames([](int value) { return BrokerTypeToString(TBrokerType(value)); },
              {{0, "btB3"}, {1, "btProp"}, {2, "btUS"}, {3, "btCrypto"}, {4, "btCFD"}, {5, "Unknown"}});
  ExpectNames([](int value) { return AccountOperationTypeToString(TAccountOperationType(value)); },
              {{0, "aotSimulator"}, {1, "aotFunded"}, {2, "aotDemo"}, {3, "aotChallenge"}, {4, "Unknown"}});
  ExpectNames([](int value) { return PermissionGroupToString(TPermissionGroup(value)); },
              {{0, "bpgBovespa"}, {1, "bpgBMF"}, {2, "bpgOthers"}, {3, "Unknown"}});
  // The values jump from 1 to 10. The rows for 2 and 13 check that both the gap and the end fall
  // back to "Unknown".
  ExpectNames([](int value) { return PasswordChangeResultToString(TPasswordChangeResult(value)); },
              {{0, "prSucess"},
               {1, "prRepeatedPassword"},
               {2, "Unknown"},
               {10, "prInvalidLogin"},
               {11, "prUnknownError"},
               {12, "prBlockPassword"},
               {13, "Unknown"}});
  // "Unknown" is the name of the listed value 200 here, while a number without a name, such as
  // 201, gives an empty string. Login kinds below behave the same way with 200 and 4.
  ExpectNames([](int value) { return ToString(TAuthResult(value)); }, {{0, "Success"},
                                                                       {1, "LoginInvalid"},
                                                                       {2, "PasswordInvalid"},
                                                                       {3, "PasswordBlocked"},
                                                                       {4, "PasswordExpired"},
                                                                       {5, "PasswordEmpty"},
                                                                       {200, "Unknown"},
                                                                       {201, ""}});
  ExpectNames([](int value) { return LoginKindToString(TLoginKind(value)); },
              {{0, "Login"}, {1, "RotPass"}, {2, "CarLogin"}, {3, "WalletLogin"}, {4, ""}, {200, "Unknown"}});
  ExpectNames([](int value) { return ToString(TBrokerConnectionState(value)); }, {{0, "hcsDisconnected"},
                                                                                  {1, "hcsConnecting"},
                                                                                  {2, "hcsConnected"},
                                                                                  {3, "hcsBrokerDisconnected"},
                                                                                  {4, "hcsBrokerConnecting"},
                                                                                  {5, "hcsBrokerConnected"},
                                                                                  {6, "hcsBrokerConnected"}});
}

// Each flag set alone, so that a flag printed behind another's label shows.
TEST(BrokerDesc, LogsEachValueBehindItsLabel) {
  // Margin and position are logged by name, but access type and broker type as numbers, 7 and 3.
  // The two agent numbers differ so that a swap between them would be visible.
  const BrokerDesc broker{.strNome = "XP",
                          .strNomeCompleto = "XP Investimentos",
                          .nAgenteID = 3,
                          .nKrovanAgentID = 300,
                          .batAccessType = TBrokerAccessType::batSimulator,
                          .mtMarginAllowed = TMarginType::mtCross,
                          .pmPositionAllowed = TPositionMode::pmHedge,
                          .btBrokerType = TBrokerType::btCrypto};
  EXPECT_EQ(broker.ToFmtBlock().ToString(),
            "Nome=XP NomeCompleto=XP Investimentos AgentID=3 KrovanAgentID=300 AccessType=7 HasOCOSupport=0 "
            "AssumeControl=0 OnlyPermiss=0 HasSwing=0 ScheduleEnabled=0 RiskThermometerEnabled=0 ServerHalvard=0 "
            "MarginAllowed=mtCross PositionAllowed=Hedge AuthenticatePassword=0 RealtimeBalance=0 RealtimeMargin=0 "
            "HasLocate=0 HasRoutes=0 bHasActionMessage=0 bHasBuyingPower=0 BrokerType=3");

  // Pointers to members let one loop set each flag by itself. The spaces around a label make it
  // match as a whole word, so HasSwing cannot be found inside a longer label.
  const std::pair<bool BrokerDesc::*, const char*> flags[] = {
      {&BrokerDesc::bHasOCOSupport, " HasOCOSupport=1 "},
      {&BrokerDesc::bAssumeControl, " AssumeControl=1 "},
      {&BrokerDesc::bOnlyPermiss, " OnlyPermiss=1 "},
      {&BrokerDesc::bHasSwing, " HasSwing=1 "},
      {&BrokerDesc::bScheduleEnabled, " ScheduleEnabled=1 "},
      {&BrokerDesc::bRiskThermometerEnabled, " RiskThermometerEnabled=1 "},
      {&BrokerDesc::bServerHalvard, " ServerHalvard=1 "},
      {&BrokerDesc::bAuthenticatePasswd, " AuthenticatePassword=1 "},
      {&BrokerDesc::bRealTimeBalance, " RealtimeBalance=1 "},
      {&BrokerDesc::bRealTimeMargin, " RealtimeMargin=1 "},
      {&BrokerDesc::bHasLocate, " HasLocate=1 "},
      {&BrokerDesc::bHasRoutes, " HasRoutes=1 "},
      {&BrokerDesc::bHasActionMessage, " bHasActionMessage=1 "},
      {&BrokerDesc::bHasBuyingPower, " bHasBuyingPower=1 "},
  };
  for (const auto& [flag, label] : flags) {
    BrokerDesc flagged;
    flagged.*flag = true;
    const std::string text = flagged.ToFmtBlock().ToString();
    EXPECT_TRUE(ContainsStr(text, label)) << text;
    // A single '1' in the whole text proves that no second flag was printed as set. This relies on
    // the other defaults printing without that digit, so a new field whose default is 1 or -1
    // would fail every row.
    EXPECT_EQ(std::ranges::count(text, '1'), 1) << text;
  }
}

TEST(BrokerPermission, LogsEachValueBehindItsLabel) {
  // A validity without a listed name, 201, must survive as its number. In the log block the
  // brackets follow the equals sign directly, unlike in ToString, which puts a space between them.
  const BrokerPermissionRec permission{.arStrategyType = {TBrokerStrategyType::stDayTrade},
                                       .arValidateType = {TOrderValidity::btfGoodTillDate, TOrderValidity{201}},
                                       .arOrderType = {TOrderType::botStopLimit},
                                       .PermissionGroup = TPermissionGroup::bpgOthers};
  EXPECT_EQ(permission.ToFmtBlock().ToString(),
            "Bolsa=bpgOthers Enabled=0 EditStop=0 HasIceberg=0 HasFinancial=0 HasCrossMatch=0 StrategyType=[1002 ] "
            "ValidateType=[6 201 ] OrderType=[4 ]");

  // Each flag has its log form (0 or 1) and its ToString form (True or False). A null szText marks
  // a flag that ToString leaves out, as with bEnabled.
  const struct {
    bool BrokerPermissionRec::*pFlag;
    const char* szLogged;
    const char* szText;
  } flags[] = {
      {&BrokerPermissionRec::bEnabled, " Enabled=1 ", nullptr},
      {&BrokerPermissionRec::bEditStop, " EditStop=1 ", " EditStop=True "},
      {&BrokerPermissionRec::bHasIceberg, " HasIceberg=1 ", " HasIceberg=True "},
      {&BrokerPermissionRec::bHasFinancial, " HasFinancial=1 ", " HasFinancial=True "},
      {&BrokerPermissionRec::bHasCrossMatch, " HasCrossMatch=1 ", " HasCrossMatch=True "},
  };
  for (const auto& flag : flags) {
    BrokerPermissionRec flagged;
    flagged.*flag.pFlag = true;
    const std::string logged = flagged.ToFmtBlock().ToString();
    EXPECT_TRUE(ContainsStr(logged, flag.szLogged)) << logged;
    EXPECT_EQ(std::ranges::count(logged, '1'), 1) << logged;
    const std::string text = flagged.ToString();
    // For the omitted flag this demands that no "True" appears at all, and for the others that one
    // does, before the exact label is checked below.
    EXPECT_EQ(ContainsStr(text, "True"), flag.szText != nullptr) << text;
    if (flag.szText) {
      EXPECT_TRUE(ContainsStr(text, flag.szText)) << text;
    }
  }
}

}  // namespace
}  // namespace velmar
