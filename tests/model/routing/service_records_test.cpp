// The records of the back office, of challenge and simulator accounts, and of the host interface.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <unordered_set>

#include "core/translator.h"
#include "logging/structured_log.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/challenge_records.h"
#include "model/routing/host_records.h"
#include "model/routing/simulator_records.h"
#include "model/routing/sub_account_records.h"
#include "platform/hashes.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

TEST(BackOfficeRecords, TheBalanceLogsItsDatesAsNumbers) {
  KrovanBalanceReturnRec balance;
  balance.strClientCode = "C1";
  balance.curAvailable = 10.5;
  balance.curProj_D3 = -3;
  balance.strCorretoraNome = "Broker";
  balance.strCodCliente = "77";
  balance.strAssessor = "Ana";
  balance.dtLastCheck = 45'000.25;
  balance.nMessageID = 5'000'000'000;
  balance.curRendaFixaDiariaLiquido = 4;
  EXPECT_EQ(balance.ToFmtBlock().ToString(),
            "ClientCode=C1 CurAvailable=10.50 CurTotal=0.00 curProj_D1=0.00 D2=0.00 D3=-3.00 Corretora=Broker "
            "CodCliente=77 Assessor=Ana LastCheck=45000.25 LastChange=0.00 MessageID=5000000000 "
            "RendaFixaTotalBruto=0.00 RendaFixaTotalLiquido=0.00 RendaFixaDiariaBruto=0.00 "
            "RendaFixaDiariaLiquido=4.00");
}

TEST(BackOfficeRecords, AnInitializedNoteHasNoNumberAndNoLines) {
  KrovanBovespaNotaRec bovespa;
  bovespa.nNotaNumber = 12;
  bovespa.bListLines = true;
  bovespa.lstLines.push_back({.chCV = u'C'});
  bovespa.strCorretoraNome = "Broker";
  bovespa.Initialize();
  EXPECT_EQ(bovespa.nNotaNumber, -1);
  EXPECT_FALSE(bovespa.bListLines);
  EXPECT_TRUE(bovespa.lstLines.empty());
  EXPECT_EQ(bovespa.strCorretoraNome, "");

  KrovanBMFNotaRec bmf;
  bmf.nNotaNumber = 9;
  bmf.lstLines.emplace_back();
  bmf.chTotalLiquidoSinal = u'D';
  bmf.Initialize();
  EXPECT_EQ(bmf.nNotaNumber, -1);
  EXPECT_TRUE(bmf.lstLines.empty());
  EXPECT_EQ(bmf.chTotalLiquidoSinal, u'\0');
}

TEST(ServiceRecords, Captions) {
  UseLanguage(TVelmarLanguage::EN_US);
  const std::pair<std::string, std::string> cases[] = {
      {ExtratoTypeToString(TExtratoType{0}), "Movimentação"},
      {ExtratoTypeToString(TExtratoType{1}), "Liquidação"},
      {ExtratoTypeToString(TExtratoType{7}), "Desconhecido"},
      {CommissionTypeToCaption(TCommissoinType{0}), "Volume"},
      {CommissionTypeToCaption(TCommissoinType{1}), "Percentage (%)"},
      {CommissionTypeToCaption(TCommissoinType{2}), ""},
      {SwapTypeToCaption(TSwapType{0}), "Points (pts)"},
      {SwapTypeToCaption(TSwapType{1}), "Percentage (%)"},
      {SwapTypeToCaption(TSwapType{2}), ""},
      {BVOperationTypeToString(TBVOperationType{1}), "Withdrawal"},
      {BVOperationTypeToString(TBVOperationType{2}), "Unknown"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(SubAccountRecords, LogEachValueBehindItsLabel) {
  const KrovanSubAccountBrokerageRec brokerage{.nBrokerID = 12,
                                               .nMessageID = 5'000'000'000,
                                               .strAccountID = "ACC",
                                               .curBrokerage = Currency{25'000},
                                               .sISSTax = 0.5,
                                               .sEmoluments = 0.25,
                                               .dtStart = 45'000.5};
  EXPECT_EQ(brokerage.ToFmtBlock().ToString(),
            "BrokerID=12 AccountID=ACC MessageID=5000000000 CurrentBrokerage=" + Format("%m", 2.5) +
                " ISSTax=0.50 Emoluments=0.25 DateStart=2023/03/15 12:00:00.000");
  const SubAccountPlanDesc plan{.strNome = "Plano", .nProfileID = 7};
  EXPECT_EQ(plan.ToFmtBlock().ToString(), "Nome=Plano ProfileID=7");
}

TEST(ChallengeAccountKey, IgnoresOuterBlanksButNotTheBroker) {
  const std::unordered_set<TChallengeAccountKey, TChallengeAccountKeyComparer> keys{
      {5, "ACC"}, {5, "ACC "}, {5, " ACC"}, {6, "ACC"}};
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(TChallengeAccountKeyComparer::GetHashCode({5, "ACC "}),
            TChallengeAccountKeyComparer::GetHashCode({5, "ACC"}));
  EXPECT_NE((TChallengeAccountKey{5, "ACC"}), (TChallengeAccountKey{6, "ACC"}));
}

// The hash runs over the UTF-16 bytes of the trimmed account id, seeded with the broker id.
TEST(ChallengeAccountKey, HashesTheTrimmedIdsUtf16BytesFromTheBroker) {
  const TBytes units{'A', 0, 'C', 0, 'C', 0};
  EXPECT_EQ(TChallengeAccountKeyComparer::GetHashCode({5, " ACC "}), Lookup3(units, 5));
  EXPECT_EQ(TChallengeAccountKeyComparer::GetHashCode({6, "ACC"}), Lookup3(units, 6));
}

TEST(HostRecords, KeepTheirLayout) {
  EXPECT_EQ(offsetof(TAccountIdentifierIn, SubAccountID), 210u);
  EXPECT_EQ(offsetof(TAccountTradeIn, Date), 752u);
  EXPECT_EQ(offsetof(TOrderTradeIn, ExecIDLength), 242u);
  EXPECT_EQ(offsetof(TBrokerRec, AccessType) - offsetof(TBrokerRec, ConnectionState), 12u);
}

// The records that hold no pointer lie the same for every host, so each field is checked where the host reads it.
TEST(HostRecords, RecordsWithoutPointersPutEveryFieldWhereTheHostReadsIt) {
  const struct {
    const char* szField;
    std::size_t nActual;
    std::size_t nExpected;
  } cases[] = {
      {"TAccountIdentifierIn.Version", offsetof(TAccountIdentifierIn, Version), 0},
      {"TAccountIdentifierIn.BrokerID", offsetof(TAccountIdentifierIn, BrokerID), 4},
      {"TAccountIdentifierIn.AccountID", offsetof(TAccountIdentifierIn, AccountID), 8},
      {"TAccountIdentifierIn.AccountIDLength", offsetof(TAccountIdentifierIn, AccountIDLength), 208},
      {"TAccountIdentifierIn.SubAccountID", offsetof(TAccountIdentifierIn, SubAccountID), 210},
      {"TAccountIdentifierIn.SubAccountIDLength", offsetof(TAccountIdentifierIn, SubAccountIDLength), 410},
      {"TAccountIdentifierIn.WalletID", offsetof(TAccountIdentifierIn, WalletID), 416},
      {"TOrderIdentifierIn.ServerID", offsetof(TOrderIdentifierIn, ServerID), 0},
      {"TOrderIdentifierIn.ServerIDLength", offsetof(TOrderIdentifierIn, ServerIDLength), 200},
      {"TOrderIdentifierIn.PlatformID", offsetof(TOrderIdentifierIn, PlatformID), 208},
      {"TOrderTradeIn.Version", offsetof(TOrderTradeIn, Version), 0},
      {"TOrderTradeIn.Date", offsetof(TOrderTradeIn, Date), 2},
      {"TOrderTradeIn.Price", offsetof(TOrderTradeIn, Price), 24},
      {"TOrderTradeIn.Quantity", offsetof(TOrderTradeIn, Quantity), 32},
      {"TOrderTradeIn.TradeType", offsetof(TOrderTradeIn, TradeType), 40},
      {"TOrderTradeIn.ExecID", offsetof(TOrderTradeIn, ExecID), 42},
      {"TOrderTradeIn.ExecIDLength", offsetof(TOrderTradeIn, ExecIDLength), 242},
      {"TAccountTradeIn.Version", offsetof(TAccountTradeIn, Version), 0},
      {"TAccountTradeIn.AccountID", offsetof(TAccountTradeIn, AccountID), 8},
      {"TAccountTradeIn.OrderID", offsetof(TAccountTradeIn, OrderID), 432},
      {"TAccountTradeIn.AssetID", offsetof(TAccountTradeIn, AssetID), 648},
      {"TAccountTradeIn.Date", offsetof(TAccountTradeIn, Date), 752},
      {"TAccountTradeIn.OrderSide", offsetof(TAccountTradeIn, OrderSide), 768},
      {"TAccountTradeIn.Quantity", offsetof(TAccountTradeIn, Quantity), 776},
      {"TAccountTradeIn.Price", offsetof(TAccountTradeIn, Price), 784},
      {"TAccountTradeIn.OrderTradeIndex", offsetof(TAccountTradeIn, OrderTradeIndex), 792},
      {"TAccountTradeIn.AccountTradeFlags", offsetof(TAccountTradeIn, AccountTradeFlags), 796},
      {"TAccountOrderRequest.Version", offsetof(TAccountOrderRequest, Version), 0},
      {"TAccountOrderRequest.ReferenceDate", offsetof(TAccountOrderRequest, ReferenceDate), 2},
      {"TAccountOrderRequest.Status", offsetof(TAccountOrderRequest, Status), 18},
      {"TAccountOrderRequest.OrderRequestFlags", offsetof(TAccountOrderRequest, OrderRequestFlags), 20},
      {"TAccountBrokerageIn.Version", offsetof(TAccountBrokerageIn, Version), 0},
      {"TAccountBrokerageIn.Exchange", offsetof(TAccountBrokerageIn, Exchange), 1},
      {"TAccountBrokerageIn.AssetType", offsetof(TAccountBrokerageIn, AssetType), 2},
      {"TAccountBrokerageIn.AssetPrefix", offsetof(TAccountBrokerageIn, AssetPrefix), 4},
      {"TAccountBrokerageIn.AssetPrefixLength", offsetof(TAccountBrokerageIn, AssetPrefixLength), 104},
      {"TAccountBrokerageIn.OrderCommission", offsetof(TAccountBrokerageIn, OrderCommission), 112},
      {"TAccountBrokerageIn.ContractCommission", offsetof(TAccountBrokerageIn, ContractCommission), 120},
      {"TAccountBrokerageIn.OrderPercentage", offsetof(TAccountBrokerageIn, OrderPercentage), 128},
      {"TAccountBrokerageIn.TaxPercentage", offsetof(TAccountBrokerageIn, TaxPercentage), 136},
      {"TAccountBrokerageIn.StartDate", offsetof(TAccountBrokerageIn, StartDate), 144},
  };
  for (const auto& [field, actual, expected] : cases) EXPECT_EQ(actual, expected) << field;
  EXPECT_EQ(sizeof(TOrderTradeIn), 248u);
  EXPECT_EQ(sizeof(TAccountTradeIn), 800u);
  EXPECT_EQ(sizeof(TAccountOrderRequest), 24u);
  EXPECT_EQ(sizeof(TAccountBrokerageIn), 160u);
}

TEST(HostRecords, TheBuildersPointAtTheGivenTextsAndCopyTheNumbers) {
  const std::u16string clientOrderID = u"CL-1";
  const auto order = MakeOrderIdentifier(clientOrderID.c_str(), 5'000'000'000);
  EXPECT_EQ(order.ServerID, clientOrderID.c_str());
  EXPECT_EQ(order.PlatformID, 5'000'000'000);

  const std::u16string account = u"ACC";
  const std::u16string subAccount = u"SUB";
  const auto identifier = MakeAccountIdentifier(7, account.c_str(), subAccount.c_str(), 6'000'000'000);
  EXPECT_EQ(identifier.Version, 0);
  EXPECT_EQ(identifier.BrokerID, 7);
  EXPECT_EQ(identifier.AccountID, account.c_str());
  EXPECT_EQ(identifier.SubAccountID, subAccount.c_str());
  EXPECT_EQ(identifier.WalletID, 6'000'000'000);
}

}  // namespace
}  // namespace velmar
