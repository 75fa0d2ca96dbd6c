/*
 * Looks accounts up by description against a broker that holds one account, and expects the very
 * object the broker holds or null, with nothing created on the way.
 */
#include "routing/manager/routing_account_lookups.h"

#include <gtest/gtest.h>

#include "routing/brokers/corretora.h"
#include "tests/routing/accounts/account_fixture.h"

namespace velmar::test {
namespace {

using RoutingAccountLookups = AccountFixture;

TEST_F(RoutingAccountLookups, AnAccountIsFoundByItsDescriptionAndNeverCreated) {
  TCorretora* broker = m_Routing.Brokers().FindOrCreateBroker(20);
  ASSERT_NE(broker, nullptr);
  TRoteamentoAccount* known = broker->Accounts().GetAccountByID("55", TAccountLookup::alFindOrCreate, "Test");
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(GetRoteamentoAccountByDesc(m_Routing, TAccountDescription(20, "55", "")), known);
  EXPECT_EQ(GetRoteamentoAccountByDesc(m_Routing, TAccountDescription(20, "56", "")), nullptr);
  // The miss on 56 above must leave the list at the one account made by alFindOrCreate.
  EXPECT_EQ(broker->Accounts().AccountItems().Count(), 1U);
  EXPECT_EQ(GetRoteamentoAccountByDesc(m_Routing, TAccountDescription(21, "55", "")), nullptr);
}

}  // namespace
}  // namespace velmar::test
