/*
 * Checks how a sub-account picks its own open orders out of its master's, and when a routing
 * operator counts as valid. Orders are added to the master alone; the sub-account then walks them
 * from the newest and filters by sub-account, asset, side and state. The logging flags and the
 * live sub-account count are shared by the whole process, so the test that trips the flags has to
 * put them back.
 */
#include <gmock/gmock.h>

#include "account_fixture.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/routing/live_counts.h"
#include "routing/accounts/roteamento_operator.h"
#include "support/routing_owner.h"

namespace velmar::test {
namespace {

class SubAccount : public AccountFixture {
 protected:
  // The order goes to the master. Its strSubAccountID is what ties it to m_Sub; with another value
  // there, the counts pass over it.
  TRoteamentoOrder& Order(const TOrderFields& fields) { return AddToday(*m_Master, fields); }

  // Declared before m_Sub, which is built from *m_Master: members are constructed in this order
  // and destroyed in reverse, so the master outlives the sub-account.
  std::unique_ptr<TRoteamentoAccount> m_Master = NewAccount("4321", TUserType::utPropOffice);
  TRoteamentoSubAccount m_Sub{m_Routing.AccountServices(), m_Broker.AccountBroker(), *m_Master, "S1", "Ana", true, 3};
  const TAssetIdentifier m_Asset{"PETR4", 'B'};
};

TEST_F(SubAccount, TakesItsIdentityFromTheMaster) {
  EXPECT_EQ(m_Sub.AccountID(), "4321");
  EXPECT_EQ(m_Sub.GetSubAccountID(), "S1");
  EXPECT_EQ(m_Sub.GetMasterAccount(), m_Master.get());
  EXPECT_EQ(m_Sub.UserType(), TUserType::utSubAccount);
  EXPECT_TRUE(m_Sub.IsSubAccount());
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoSubAccount.Create : CorretoraID=12 AccountID=4321 SubAccountID=S1 "
                     "Habilitado=True SubTitular=Ana PlanoID=3 Feed=0 UserType=utSubAccount"))
      << m_Log.Text();
}

// From the newest: waiting is skipped for its pending cancel, vale for its asset, other for its
// sub-account; sell gives 30, buy gives 100, and closed stops the walk. Side 1 takes the buys, 2
// the sells and 200 both, so 130 = 100 + 30.
TEST_F(SubAccount, CountsOnlyItsOwnOpenOrdersFromTheNewest) {
  Order({.strClOrdID = "old-open", .dtLastUpdate = 1, .nLeavesQtd = 1'000, .strSubAccountID = "S1"});
  Order({.strClOrdID = "closed",
         .dtLastUpdate = 2,
         .dtCloseDate = 2,
         .Status = TOrderStatus::bstFilled,
         .strSubAccountID = "S1"});
  Order({.strClOrdID = "buy", .dtLastUpdate = 3, .nLeavesQtd = 100, .strSubAccountID = "S1"});
  Order({.strClOrdID = "sell",
         .dtLastUpdate = 4,
         .Status = TOrderStatus::bstPartiallyFilled,
         .Side = TOrderSide::bosSell,
         .nLeavesQtd = 30,
         .strSubAccountID = "S1"});
  Order({.strClOrdID = "other", .dtLastUpdate = 5, .nLeavesQtd = 7, .strSubAccountID = "S2"});
  Order({.strClOrdID = "vale", .dtLastUpdate = 6, .nLeavesQtd = 9, .strSubAccountID = "S1", .AssetID = {"VALE3", 'B'}});
  Order({.strClOrdID = "waiting",
         .dtLastUpdate = 7,
         .Status = TOrderStatus::bstPendingCancel,
         .nLeavesQtd = 11,
         .strSubAccountID = "S1"});

  // The walk ends at the closed order, so the old open one never counts.
  EXPECT_EQ(m_Sub.GetQtdOpensOrders(m_Asset, 200, 0), 130);
  EXPECT_EQ(m_Sub.GetQtdOpensOrders(m_Asset, 1, 0), 100);
  EXPECT_EQ(m_Sub.GetQtdOpensOrders(m_Asset, 2, 0), 30);
  // The Total calls count orders, not quantity: one buy and one sell make 2.
  EXPECT_EQ(m_Sub.GetTotalOpensOrders(m_Asset, 200, 0), 2);
  EXPECT_EQ(m_Sub.GetTotalOpensOrders(m_Asset, 2, 0), 1);
  // Starting from -1 shows that the call sets the three outputs rather than adding to them.
  std::int64_t total = -1, buy = -1, sell = -1;
  m_Sub.GetTotalAndQtdOpenOrders(m_Asset, total, buy, sell, 0);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(buy, 100);
  EXPECT_EQ(sell, 30);
}

TEST_F(SubAccount, ANewestClosedOrderEndsTheWalkAtOnce) {
  Order({.strClOrdID = "open", .dtLastUpdate = 1, .strSubAccountID = "S1"});
  Order({.strClOrdID = "closed", .dtLastUpdate = 2, .dtCloseDate = 2, .strSubAccountID = "S1"});
  EXPECT_EQ(m_Sub.GetQtdOpensOrders(m_Asset, 200, 0), 0);
  EXPECT_EQ(m_Sub.GetTotalOpensOrders(m_Asset, 200, 0), 0);
}

TEST_F(SubAccount, OrdersOfAnotherSubAccountCountNothing) {
  Order({.strClOrdID = "a", .strSubAccountID = "S2"});
  Order({.strClOrdID = "b", .strSubAccountID = ""});
  EXPECT_EQ(m_Sub.GetQtdOpensOrders(m_Asset, 200, 0), 0);
}

TEST_F(SubAccount, OnACryptoExchangeACoinCountsTheOrdersOfItsPairs) {
  // Needed for this test alone and destroyed in its last line. The checks between are EXPECTs,
  // which do not return early, so that line is reached even after a failure.
  CreateExchangeManager();
  Order({.strClOrdID = "pair", .nLeavesQtd = 5, .strSubAccountID = "S1", .AssetID = {"BTC/USDT", 'Z'}});
  Order({.strClOrdID = "elsewhere", .nLeavesQtd = 7, .strSubAccountID = "S1", .AssetID = {"BTC/USDT", 'K'}});
  // The result is 5 and not 5 + 7, since the second order has the same pair but sits on exchange
  // 'K'.
  EXPECT_EQ(m_Sub.GetQtdOpensOrders({"BTC", 'Z'}, 1, 0), 5);
  EXPECT_EQ(m_Sub.GetQtdOpensOrders({"BTC", 'Z'}, 2, 0), 0);
  EXPECT_EQ(m_Sub.GetTotalOpensOrders({"BTC", 'Z'}, 200, 0), 1);
  // The buy spends the quote coin, so it counts on the selling side of USDT and not on the buying side.
  EXPECT_EQ(m_Sub.GetQtdOpensOrders({"USDT", 'Z'}, 1, 0), 0);
  // A count never turns the side over: the buy is a buy of USDT too.
  EXPECT_EQ(m_Sub.GetTotalOpensOrders({"USDT", 'Z'}, 1, 0), 1);
  EXPECT_EQ(m_Sub.GetTotalOpensOrders({"USDT", 'Z'}, 2, 0), 0);
  std::int64_t total = 0, buy = 0, sell = 0;
  m_Sub.GetTotalAndQtdOpenOrders({"USDT", 'Z'}, total, buy, sell, 0);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(sell, 0);
  EXPECT_EQ(m_Sub.GetQtdOpensOrders({"BTC", 'B'}, 200, 0), 0);
  DestroyExchangeManager();
}

TEST_F(SubAccount, AnUpdateReportsOnlyAChange) {
  // The same values m_Sub was built with, so nothing changes and nothing is logged. Moving the
  // plan from 3 to 4 is enough to get true and a line with the new state.
  SubAccountDesc desc{.strNomeTitular = "Ana", .bHabilitado = true, .nSubAccountPlanoID = 3};
  EXPECT_FALSE(m_Sub.UpdateSubAccount(desc));
  EXPECT_FALSE(m_Log.Contains("TRoteamentoSubAccount.UpdateSubAccount"));
  desc.nSubAccountPlanoID = 4;
  EXPECT_TRUE(m_Sub.UpdateSubAccount(desc));
  EXPECT_EQ(m_Sub.SubAccountPlanoID(), 4);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoSubAccount.UpdateSubAccount : CorretoraID=12 AccountID=4321 Habilitado=True "
                     "PlanoID=4 SubTitular=Ana"));
}

TEST_F(SubAccount, GroupsItsOrdersByAssetOnlyWhileAsked) {
  Order({.strClOrdID = "p1", .strSubAccountID = "S1"});
  Order({.strClOrdID = "v1", .strSubAccountID = "S1", .AssetID = {"VALE3", 'B'}});
  Order({.strClOrdID = "p2", .strSubAccountID = "S1"});
  Order({.strClOrdID = "x", .strSubAccountID = "S2"});
  EXPECT_TRUE(m_Sub.CreateOrderByAsset());
  EXPECT_FALSE(m_Sub.CreateOrderByAsset());
  // byAsset and petr refer into the grouping that FreeOrdersByAsset drops, so they are read before
  // that call. Order x belongs to S2 and is in no group.
  const auto& byAsset = *m_Sub.DicAuxOrderByAsset();
  ASSERT_EQ(byAsset.size(), 2U);
  const auto& petr = byAsset.at(m_Asset);
  ASSERT_EQ(petr.size(), 2U);
  EXPECT_EQ(petr[0]->ClOrdID(), "p1");
  EXPECT_EQ(petr[1]->ClOrdID(), "p2");
  m_Sub.FreeOrdersByAsset();
  EXPECT_EQ(m_Sub.DicAuxOrderByAsset(), nullptr);
  EXPECT_TRUE(m_Sub.CreateOrderByAsset());
}

TEST_F(SubAccount, TheHundredAndFirstSubAccountTurnsTheDetailedLogsOffForGood) {
  const auto alive = TRoteamentoSubAccount::LiveCount();
  ASSERT_LE(alive, c_nMaxDetailedLogAccounts);
  ASSERT_TRUE(g_bOptionalRoutingLog);
  std::vector<std::unique_ptr<TRoteamentoSubAccount>> subs;
  // The count covers the living sub-accounts of the process, m_Sub among them, so the loop fills
  // up from there. With a limit of 100 and just m_Sub alive it adds 99, and the one after the loop
  // is the 101st.
  while (TRoteamentoSubAccount::LiveCount() < c_nMaxDetailedLogAccounts) {
    subs.push_back(std::make_unique<TRoteamentoSubAccount>(m_Routing.AccountServices(), m_Broker.AccountBroker(),
                                                           *m_Master, "N" + std::to_string(subs.size()), "", true, 0));
  }
  EXPECT_TRUE(g_bOptionalRoutingLog);
  subs.push_back(std::make_unique<TRoteamentoSubAccount>(m_Routing.AccountServices(), m_Broker.AccountBroker(),
                                                         *m_Master, "last", "", true, 0));
  EXPECT_FALSE(g_bOptionalRoutingLog);
  EXPECT_FALSE(TRoteamentoAccount::DetailedOrderLogging());
  // Destroying sub-accounts lowers the count but does not switch the logs on again.
  subs.clear();
  EXPECT_EQ(TRoteamentoSubAccount::LiveCount(), alive);
  EXPECT_FALSE(g_bOptionalRoutingLog);
  g_bOptionalRoutingLog = true;  // for the tests that follow
  g_bDetailedAccountLog = true;
}

TEST(RoteamentoOperator, IsValidWhileItHasAccounts) {
  // The capture must be in place before the operator is built, because the creation line is
  // expected right after construction.
  const TLogCapture log;
  TRoutingOwner owner;
  TCorretora broker(owner.BrokerServices(), 12);
  TRoteamentoOperator roteamentoOperator(broker, "OP1");
  // Valid even before an update has given it accounts; an update with an empty list is what makes
  // it invalid.
  EXPECT_TRUE(roteamentoOperator.Valid());
  EXPECT_TRUE(log.Contains("TRoteamentoOperator.Create : OperatorID=OP1"));
  roteamentoOperator.Update({.strGHP = "OP1", .lstAccounts = {"1", "2"}});
  EXPECT_TRUE(roteamentoOperator.Valid());
  EXPECT_EQ(roteamentoOperator.AccountItems(), (std::set<std::string>{"1", "2"}));
  // An update replaces the accounts instead of adding to them, so leaving lstAccounts out clears 1
  // and 2.
  roteamentoOperator.Update({.strGHP = "OP1"});
  EXPECT_FALSE(roteamentoOperator.Valid());
  EXPECT_TRUE(roteamentoOperator.AccountItems().empty());
}

}  // namespace
}  // namespace velmar::test
