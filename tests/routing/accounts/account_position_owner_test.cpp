/*
 * Checks what a position learns of the account it belongs to when it asks its owner through
 * IPositionAccount. The fixture lists one account at the broker and gives it one sub-account, and
 * the tests reach both owners through the Position() of each. Identity, description, user type and
 * today's list differ between the two owners, while order lookups, open orders and pending cancels
 * must give the same answers for both. The last test goes the other way, from ids at the broker to
 * those same owner objects.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "account_fixture.h"
#include "routing/positions/position_account.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar::test {
namespace {

// A broker account listed by its broker, with a sub-account of its own, as their positions see them.
class AccountPositionOwner : public AccountFixture {
 protected:
  // The member initialisers run before this body, so m_Master is already listed at the broker when
  // the sub-account is added to it.
  AccountPositionOwner() {
    const SubAccountDesc sub{.strAccountID = "4321", .strSubAccountID = "S1", .strNomeTitular = "Ana", .bValid = true};
    // A failed EXPECT lets the constructor go on, so m_Sub may still be null afterwards; SubOwner
    // checks for that.
    EXPECT_TRUE(m_Master->SubAccounts().UpdateSubAccountDefinition({sub}));
    m_Sub = m_Master->SubAccounts().GetSubAccountByID("S1");
  }

  IPositionAccount& MasterOwner() const { return m_Master->Position()->Owner(); }
  IPositionAccount& SubOwner() const {
    // An ASSERT cannot be used in a function that returns a reference. The exception ends the test
    // as a failure instead of letting a null pointer be followed.
    if (!m_Sub) throw std::logic_error("the sub-account was not made");
    return m_Sub->Position()->Owner();
  }

  // NewAccount gives a unique pointer, which goes to the dictionary; only a plain pointer stays
  // here, and it must not be deleted.
  TRoteamentoAccount* m_Master = m_Broker.Accounts().AddAccountToDictionary(NewAccount("4321"), false, false);
  TRoteamentoSubAccount* m_Sub = nullptr;
  const TAssetIdentifier m_Petr{"PETR4", 'B'};
  const TAssetIdentifier m_Vale{"VALE3", 'B'};
};

TEST_F(AccountPositionOwner, AnAccountAnswersItsPositionForItselfAndASubAccountForItselfAndItsMaster) {
  IPositionAccount& master = MasterOwner();
  EXPECT_EQ(&master.BasicAccount(), m_Master);
  // Addresses are compared, not contents: an account is its own master, and the sub-account must
  // lead to this very object.
  EXPECT_EQ(&master.Master(), &master);
  EXPECT_FALSE(master.IsSubAccount());

  IPositionAccount& sub = SubOwner();
  EXPECT_EQ(&sub.BasicAccount(), m_Sub);
  EXPECT_EQ(&sub.Master(), &master);
  EXPECT_TRUE(sub.IsSubAccount());
  EXPECT_EQ(sub.GetAccountDescription().strSubAccountID, "S1");
  EXPECT_EQ(sub.GetAccountDescription().strSubTitular, "Ana");
  EXPECT_EQ(sub.UserType(), TUserType::utSubAccount);
  EXPECT_EQ(master.UserType(), TUserType::utOwner);
  EXPECT_EQ(master.GetAccountDescription().strTitular, "Maria Silva");
  // The order lists are each account's own.
  EXPECT_EQ(&sub.OrdersToday(), &m_Sub->OrdersToday());
  EXPECT_EQ(&master.OrdersToday(), &m_Master->OrdersToday());
}

TEST_F(AccountPositionOwner, ASubAccountAnswersTheOrdersAndCancelsOfItsMaster) {
  // Today's list keeps the closed orders before the open ones.
  AddToday(*m_Master, {.strClOrdID = "A2",
                       .dtLastUpdate = 46'000.25,
                       .dtCloseDate = 46'000.25,
                       .Status = TOrderStatus::bstFilled,
                       .AssetID = m_Vale});
  // A1 sets no close date, so it counts as open, and it is added after the closed A2 to keep the
  // list's order. It names no asset either; the checks below expect it under PETR4.
  TRoteamentoOrder& open = AddToday(*m_Master, {.strClOrdID = "A1", .strSubAccountID = "S1"});
  for (IPositionAccount* owner : {&MasterOwner(), &SubOwner()}) {
    SCOPED_TRACE(owner->IsSubAccount() ? "sub-account" : "account");
    EXPECT_EQ(owner->GetOrder("A1"), &open);
    EXPECT_EQ(owner->GetOrder("none"), nullptr);
    EXPECT_TRUE(owner->HasOpenOrders(m_Petr));
    // VALE3 does have an order today, A2, but that one is closed, so it must not count.
    EXPECT_FALSE(owner->HasOpenOrders(m_Vale));
    EXPECT_FALSE(owner->HasPendingCancelOrders());
  }

  const std::vector<TRoteamentoOrder*> waiting = {&open};
  // The cancel is handed to the master alone, so the sub-account can only answer for it by asking
  // its master.
  m_Master->CancelThenZero().AddPendingCancelOrders(&waiting, TOrderOrigin{}, "", "S1");
  for (IPositionAccount* owner : {&MasterOwner(), &SubOwner()}) {
    SCOPED_TRACE(owner->IsSubAccount() ? "sub-account" : "account");
    EXPECT_TRUE(owner->HasPendingCancelOrders());
    EXPECT_TRUE(owner->HasPendingCancelOrders(m_Petr, 0));
    EXPECT_FALSE(owner->HasPendingCancelOrders(m_Vale, 0));
  }
}

TEST_F(AccountPositionOwner, TheBrokerFindsWhatAListedAccountOrSubAccountAnswersItsPosition) {
  IAccountBroker& broker = m_Broker.AccountBroker();
  // The broker must give the same object that the position holds as its owner, hence the
  // comparison of addresses. An empty sub-account id means the account itself.
  EXPECT_EQ(broker.FindPositionAccount("4321", ""), &MasterOwner());
  EXPECT_EQ(broker.FindPositionAccount("4321", "S1"), &SubOwner());
  EXPECT_EQ(broker.FindPositionAccount("9999", ""), nullptr);
  EXPECT_EQ(broker.FindPositionAccount("4321", "S9"), nullptr);
}

}  // namespace
}  // namespace velmar::test
