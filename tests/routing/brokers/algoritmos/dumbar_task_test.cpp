// A task as the server's records build and update it: its asset entries, its result, its care ids and its texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "routing/brokers/algoritmos/algoritmos_manager.h"
#include "tests/routing/brokers/algoritmos/algoritmos_fixture.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

TResponseAsset Executed(std::string ticker, TOrderSide side, std::int64_t qty, double price) {
  return {.AssetID = {std::move(ticker), 'B'},
          .nTotalQuantity = qty,
          .nExecutedQtd = qty,
          .dAveragePrice = price,
          .asStatus = TResponseAssetStatus::asDone,
          .bosSide = side};
}

class DumbarTask : public OrderEntryFixture {
 protected:
  static TTaskRec Record(std::int64_t nTaskID, std::vector<TResponseAsset> assets) {
    TTaskRec record = TaskRecord(5, "A1", nTaskID);
    record.Status->lstAssets = std::move(assets);
    return record;
  }
};

TEST_F(DumbarTask, ANewTaskHasOneFreshEntryPerAssetOfItsKind) {
  TTaskRec record = TaskRecord(5, "A1", 9);
  record.Status.reset();
  const auto task = TDumbarTask::Create<TTestTask>(&*m_Manager, record, 3);
  ASSERT_EQ(task->AssetStatus().size(), 3u);
  for (const TResponseAsset& entry : task->AssetStatus()) {
    EXPECT_EQ(entry.asStatus, TResponseAssetStatus::asUnknown);
    EXPECT_TRUE(entry.strReason.empty());
  }
  EXPECT_EQ(task->Status(), TAlgoTaskStatus::ctsUnknown);
  EXPECT_EQ(task->TaskID(), 9);
}

TEST_F(DumbarTask, TheResultCountsSalesInAndPurchasesOutAtTheContractMultiplier) {
  m_Market.AddStock("PETR4");
  m_Market.AddStock("VALE3");
  const auto task = TDumbarTask::Create<TTestTask>(
      &*m_Manager,
      Record(1, {Executed("PETR4", TOrderSide::bosSell, 100, 10.0), Executed("VALE3", TOrderSide::bosBuy, 10, 50.0)}),
      2);
  EXPECT_DOUBLE_EQ(task->ProfitLoss(), 1000.0 - 500.0);

  // A block without assets changes the status alone; one with fewer assets changes only those it lists.
  TTaskRec update = Record(1, {});
  update.Status->ctsStatus = TAlgoTaskStatus::ctsPaused;
  update.Status->strMessage = "paused";
  task->UpdateTaskResp(update);
  EXPECT_EQ(task->Status(), TAlgoTaskStatus::ctsPaused);
  EXPECT_EQ(task->Message(), "paused");
  EXPECT_DOUBLE_EQ(task->ProfitLoss(), 500.0);

  task->UpdateTaskResp(Record(1, {Executed("PETR4", TOrderSide::bosBuy, 100, 10.0)}));
  EXPECT_DOUBLE_EQ(task->ProfitLoss(), -1000.0);
  EXPECT_EQ(task->AssetStatus()[1].AssetID.strTicker, "VALE3");
  EXPECT_EQ(task->AssetStatus()[1].nExecutedQtd, 10);
}

TEST_F(DumbarTask, CareIdsAccumulateOnceEach) {
  TTaskRec record = TaskRecord(5, "A1", 4);
  record.lstCareID = {5};
  const auto task = TDumbarTask::Create<TTestTask>(&*m_Manager, record);
  record.lstCareID = {5, 6};
  task->UpdateTaskFull(record);
  record.lstCareID = {};
  task->UpdateTaskFull(record);
  EXPECT_THAT(task->CareIDs(), ElementsAre(5, 6));
  EXPECT_THAT(task->AsRecord().lstCareID, ElementsAre(5, 6));
  EXPECT_FALSE(task->AsRecord().Status.has_value());
}

TEST_F(DumbarTask, TextsOfATask) {
  m_Market.AddFuture("WINZ26");
  m_Market.AddStock("PETR4");
  TTaskRec record =
      Record(77, {{.AssetID = {"WINZ26", 'F'}}, {.AssetID = {"PETR4", 'B'}}, {.AssetID = {"ABEV3", 'B'}}});
  record.nCorretoraID = 99;
  const auto task = TDumbarTask::Create<TTestTask>(&*m_Manager, record, 3);
  // The stock leads; the others follow in their order.
  EXPECT_EQ(task->GetTickersStr(false, "|", false), "PETR4|WINZ26|ABEV3");
  EXPECT_EQ(task->GetTickersStr(true, "|", false), "PETR4 WINZ26 ABEV3");
  EXPECT_EQ(task->AsFilterableStrTickers(), "WINZ26 PETR4 ABEV3 ");
  // Broker 99 is unknown, so the text starts with the task id.
  EXPECT_THAT(task->AsFilterableStr(), StartsWith(" 77 msg "));
  EXPECT_THAT(task->ToLog(), HasSubstr(" nTaskID=77 nCareID= nWalletID=0 "));
  EXPECT_THAT(task->ToLog(), HasSubstr(" ctsStatus=Executing "));

  Broker(5, {"A1"});
  record.nCorretoraID = 5;
  task->UpdateTaskFull(record);
  EXPECT_THAT(task->AsFilterableStr(), StartsWith("A1 Holder Broker5 "));
  EXPECT_THAT(task->AsFilterableStr(), HasSubstr("  Open 77 msg"));
}

TEST_F(DumbarTask, AStatusUpdateMakesSureTheAlgorithmicOrderManagerExists) {
  EXPECT_EQ(m_Manager->AlgoritmosManager(), nullptr);
  const auto task = TDumbarTask::Create<TTestTask>(&*m_Manager, TaskRecord(5, "A1", 1));
  EXPECT_NE(m_Manager->AlgoritmosManager(), nullptr);
}

}  // namespace
}  // namespace velmar::test
