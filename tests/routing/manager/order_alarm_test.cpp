// The order alarm hears every notification of the routing manager and, switched off, changes nothing; the OCO preview
// of a position forgets nothing that it was not waiting for.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "routing/manager/roteamento_alarm.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_oco_preview.h"
#include "support/routing_owner.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class OrderAlarmTest : public OrderEntryFixture {};

// Message id 5 and Velmar id 6 are what the tracked records of the lookup test are matched
// against, so changing either one here changes the indexes expected there.
TNewOrderTerms LimitBuy() {
  return {.IDs = {.nMessageID = 5, .nVelmarID = 6},
          .AssetID = {"PETR4", 'B'},
          .dPrice = 10,
          .nQtd = 100,
          .TipoOrdem = TOrderType::botLimit,
          .Side = TOrderSide::bosBuy,
          .Validade = TOrderValidity::btfDay,
          .TipoStop = TStopType::sttUnknown,
          .TradeStrategy = TBrokerStrategyType::stNormal};
}

TEST_F(OrderAlarmTest, TheManagerSubscribesItsAlarmWhichFindsNoTrackedOrder) {
  m_Manager->AfterCreate();
  TRoteamentoAlarm* alarm = m_Manager->RoteamentoAlarm();
  ASSERT_NE(alarm, nullptr);
  // The manager's listeners name each one by its address.
  const IRoutingListener* listener = alarm;
  // The text is built from the base pointer because a base part of an object may lie at another
  // address than the object itself; the format pads it to at least eight uppercase hex digits.
  EXPECT_TRUE(m_Log.Contains(fmt::format("RoteamentoManager.AddRoteamentoSubscriber: TRoteamentoAlarm Object={:08X}",
                                         reinterpret_cast<std::uintptr_t>(listener))))
      << m_Log.Text();
  TCorretora& broker = Broker(10);
  TRoteamentoAccount* account = broker.Accounts().GetAccountByID("A1", TAccountLookup::alFind, {});
  TRoteamentoOrder order(account->OrderServices(), LimitBuy());
  m_Manager->Subscribers().NotifyOrderChange(&broker, true, TOrderUpdateType::outNew, &order, account);
  EXPECT_TRUE(alarm->LocalOrders().empty());
  EXPECT_TRUE(alarm->LocalOrdersEx().empty());
  // FindOrder gives a position in the list, so -1 stands for no match and 0 is a hit.
  EXPECT_EQ(TRoteamentoAlarm::FindOrder(order, alarm->LocalOrdersEx()), -1);
  EXPECT_TRUE(alarm->PathExecSound().empty());
}

TEST_F(OrderAlarmTest, ATrackedOrderIsFoundByMessageIDClientOrderIDOrVelmarID) {
  TRoteamentoOrder order(Broker(10).Accounts().GetAccountByID("A1", TAccountLookup::alFind, {})->OrderServices(),
                         LimitBuy());
  // The first record shares neither number with the order, and its empty client order id must not
  // count as a match; the second has Velmar id 6, hence index 1.
  std::vector<RecLocalOrder> tracked{{.nMessageID = -1, .nVelmarID = 9, .strClOrdID = ""},
                                     {.nMessageID = -1, .nVelmarID = 6, .strClOrdID = ""}};
  EXPECT_EQ(TRoteamentoAlarm::FindOrder(order, tracked), 1);
  // One equal id is enough: message id 5 matches although the Velmar id 0 and the client order id
  // "X" do not.
  std::vector<RecLocalOrder> byMessage{{.nMessageID = 5, .nVelmarID = 0, .strClOrdID = "X"}};
  EXPECT_EQ(TRoteamentoAlarm::FindOrder(order, byMessage), 0);
  std::vector<RecLocalOrder> none;
  EXPECT_EQ(TRoteamentoAlarm::FindOrder(order, none), -1);
}

TEST(OCOPreview, AnIdlePreviewIgnoresEveryResult) {
  // Declared before the preview, which is built on this manager's services, so that it is
  // destroyed after it.
  TRoutingOwner owner;
  TRoteamentoAccountOCOPreview preview(owner.Manager().PositionServices());
  // An idle preview's own message id is also -1, so a result carrying -1 equals it and must still
  // be ignored.
  preview.OnOCOStrategyResult({.nMessageID = -1});
  preview.OnOCOStrategyResult({.nMessageID = 12});
  EXPECT_EQ(preview.OCOMessageID(), -1);
  EXPECT_EQ(preview.LstOCOPreview(), nullptr);
}

}  // namespace
}  // namespace velmar::test
