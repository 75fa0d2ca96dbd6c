// The records of the back office, of challenge and simulator accounts, and of the host interface.
#include <gtest/gtest.h>

#include <cstddef>
#include <unordered_set>

#include "core/translator.h"
#include "logging/structured_log.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/challenge_records.h"
#include "model/routing/host_records.h"
#include "model/routing/simulator_records.h"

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

TEST(ChallengeAccountKey, IgnoresOuterBlanksButNotTheBroker) {
  const std::unordered_set<TChallengeAccountKey, TChallengeAccountKeyComparer> keys{
      {5, "ACC"}, {5, "ACC "}, {5, " ACC"}, {6, "ACC"}};
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(TChallengeAccountKeyComparer::GetHashCode({5, "ACC "}),
            TChallengeAccountKeyComparer::GetHashCode({5, "ACC"}));
  EXPECT_NE((TChallengeAccountKey{5, "ACC"}), (TChallengeAccountKey{6, "ACC"}));
}

TEST(HostRecords, KeepTheirLayout) {
  EXPECT_EQ(offsetof(TAccountIdentifierIn, SubAccountID), 210u);
  EXPECT_EQ(offsetof(TAccountTradeIn, Date), 752u);
  EXPECT_EQ(offsetof(TOrderTradeIn, ExecIDLength), 242u);
  EXPECT_EQ(offsetof(TBrokerRec, AccessType) - offsetof(TBrokerRec, ConnectionState), 12u);
}

}  // namespace
}  // namespace velmar
