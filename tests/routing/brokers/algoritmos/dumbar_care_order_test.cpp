// A care order as a record builds it, and the record it gives back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "routing/brokers/algoritmos/dumbar_care_order.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Both flags at the end are set to true, and the other fields get values of their own, so a field
// that a conversion drops shows up as a default instead of passing by luck. The quantities 300,
// 200, 100, 50 and 150 all differ, so two swapped quantities show as well.
TCareRec FullCare() {
  return {.nBrokerID = 5,
          .strSenderAccID = "A1",
          .strOperatorID = "op1",
          .strOperatorName = "Ana",
          .nMessageID = 41,
          .nCareID = 12,
          .strExternID = "X-3",
          .ccsStatus = TCareStatus::ccsAccepted,
          .AssetID = {"PETR4", 'B'},
          .nQtd = 300,
          .dPrice = 10.5,
          .nNewQtd = 200,
          .dNewPrice = 11.25,
          .bosSide = TOrderSide::bosSell,
          .lstOrders = {"c1", "c2"},
          .lstTasks = {88},
          .strInstruction = "slowly",
          .strNewInstruction = "faster",
          .nQtdExec = 100,
          .dAvgPrice = 10.75,
          .nQtdManual = 50,
          .dAvgManual = 10.5,
          .strMessage = "ok",
          .nAllocatedQtd = 150,
          .bHistory = true,
          .dtCreation = 46000.5,
          .dtClose = 46001.25,
          .bCancel = true};
}

// The sender's description comes from the broker's account.
class DumbarCareOrder : public OrderEntryFixture {};

// FullCare sets bHistory and bCancel to true, so the last two checks hold only if AsRecord itself
// leaves the flags out.
TEST_F(DumbarCareOrder, GivesBackItsRecordWithoutTheHistoryAndCancelFlags) {
  // The id and the account match nBrokerID and strSenderAccID of the record, so the sender can be
  // found.
  Broker(5, {"A1"});
  const TDumbarCareOrder care(m_Manager->Brokers().Services(), FullCare());
  const TCareRec back = care.AsRecord();
  EXPECT_EQ(back.nBrokerID, 5);
  EXPECT_EQ(back.strSenderAccID, "A1");
  EXPECT_EQ(back.strOperatorName, "Ana");
  EXPECT_EQ(back.nCareID, 12);
  EXPECT_EQ(back.AssetID, (TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_EQ(back.nNewQtd, 200);
  // Prices and dates are compared exactly. That works because 11.25 and 46001.25 have exact binary
  // forms and are only copied, never calculated.
  EXPECT_EQ(back.dNewPrice, 11.25);
  EXPECT_EQ(back.bosSide, TOrderSide::bosSell);
  EXPECT_THAT(back.lstOrders, ElementsAre("c1", "c2"));
  EXPECT_THAT(back.lstTasks, ElementsAre(88));
  EXPECT_EQ(back.strNewInstruction, "faster");
  EXPECT_EQ(back.nQtdManual, 50);
  EXPECT_EQ(back.nAllocatedQtd, 150);
  EXPECT_EQ(back.dtClose, 46001.25);
  EXPECT_FALSE(back.bHistory);
  EXPECT_FALSE(back.bCancel);
}

// No broker is registered here, so the first check ends at "SenderAccDesc=" and leaves the
// description open. The texts are matched character by character, including the name that follows
// OperatorName without an equals sign. A change to the log format has to be made here too.
TEST_F(DumbarCareOrder, LogNamesTheNewInstructionAsTheOldOne) {
  const TDumbarCareOrder care(m_Manager->Brokers().Services(), FullCare());
  EXPECT_THAT(care.ToLog(), HasSubstr(" OperatorID=op1 OperatorNameAna SenderAccDesc="));
  EXPECT_THAT(care.ToLog(), HasSubstr(" MessageID=41 CareID=12 ExternID=X-3 "));
  EXPECT_THAT(care.ToLog(), HasSubstr(" Orders.Count=2 Tasks.Count=1 Instruction=slowly OldInstruction=faster "
                                      "QtdExec=100 "));
  EXPECT_THAT(care.ToLog(), HasSubstr(" QtdManual=50 "));
  EXPECT_THAT(care.ToLog(), HasSubstr(" nAllocatedQtd=150"));
}

// Building the care order leaves the market as it was; only the call of GetAsset adds VALE3. The
// null check before that call is what proves it, so the two must stay in this order.
TEST_F(DumbarCareOrder, ItsAssetIsCreatedWithoutItsDataWhenMissing) {
  TCareRec record = FullCare();
  record.AssetID = {"VALE3", 'B'};
  const TDumbarCareOrder care(m_Manager->Brokers().Services(), record);
  ASSERT_EQ(m_Market->GetAsset(record.AssetID), nullptr);
  TAsset* asset = care.GetAsset();
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->AssetID(), record.AssetID);
  EXPECT_EQ(asset->Data(), nullptr);
  // The market now returns the same pointer, so the asset was entered there and is not a separate
  // object of the care order.
  EXPECT_EQ(m_Market->GetAsset(record.AssetID), asset);
  // Nor is one made while the manager has no loader.
  const std::atomic<TBaseDataLoader*> noLoader{nullptr};
  // This manager has neither a market loader nor a broker, and the same record now gives a null
  // asset. Callers of GetAsset therefore have to expect null.
  const TRoteamentoManager unloaded(nullptr, noLoader);
  EXPECT_EQ(TDumbarCareOrder(unloaded.Brokers().Services(), record).GetAsset(), nullptr);
}

}  // namespace
}  // namespace velmar::test
