// A task as the server's records build and update it: its asset entries, its result, its care ids and its texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "routing/manager/algoritmos_manager.h"
#include "tests/routing/brokers/algoritmos/algoritmos_fixture.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Total and executed quantity are equal, so the entry is completely filled and its value is simply
// qty times price. Fields not named here keep their defaults.
TResponseAsset Executed(std::string ticker, TOrderSide side, std::int64_t qty, double price) {
  return {.AssetID = {std::move(ticker), 'B'},
          .nTotalQuantity = qty,
          .nExecutedQtd = qty,
          .dAveragePrice = price,
          .asStatus = TResponseAssetStatus::asDone,
          .bosSide = side};
}

// Adds to the order entry fixture a way to make records whose status block already lists assets.
class DumbarTask : public OrderEntryFixture {
 protected:
  static TTaskRec Record(std::int64_t nTaskID, std::vector<TResponseAsset> assets) {
    TTaskRec record = TaskRecord(5, "A1", nTaskID);
    // Status can be dereferenced without a check because TaskRecord fills it for each record it
    // makes.
    record.Status->lstAssets = std::move(assets);
    return record;
  }
};

// The 3 after the record becomes the asset count of TTestTask, and the task makes that many
// entries although the record lists none.
TEST_F(DumbarTask, ANewTaskHasOneFreshEntryPerAssetOfItsKind) {
  TTaskRec record = TaskRecord(5, "A1", 9);
  // TaskRecord supplies a block with ctsWorking. Without this reset the task would take its status
  // from there and not stay at ctsUnknown.
  record.Status.reset();
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record, 3);
  ASSERT_EQ(task->AssetStatus().size(), 3u);
  for (const TResponseAsset& entry : task->AssetStatus()) {
    EXPECT_EQ(entry.asStatus, TResponseAssetStatus::asUnknown);
    EXPECT_TRUE(entry.strReason.empty());
  }
  EXPECT_EQ(task->Status(), TAlgoTaskStatus::ctsUnknown);
  EXPECT_EQ(task->TaskID(), 9);
}

// Sales count as money in and purchases as money out: 100 sold at 10.0 gives +1000, 10 bought at
// 50.0 gives -500, so the result is 500.
TEST_F(DumbarTask, TheResultCountsSalesInAndPurchasesOutAtTheContractMultiplier) {
  m_Market.AddStock("PETR4");
  m_Market.AddStock("VALE3");
  const auto task = TDumbarTask::Create<TTestTask>(
      m_Manager->Brokers().Services(),
      Record(1, {Executed("PETR4", TOrderSide::bosSell, 100, 10.0), Executed("VALE3", TOrderSide::bosBuy, 10, 50.0)}),
      2);
  EXPECT_DOUBLE_EQ(task->ProfitLoss(), 1000.0 - 500.0);

  // A block without assets changes the status alone; one with fewer assets changes only those it lists.
  TTaskRec update = Record(1, {});
  update.Status->ctsStatus = TAlgoTaskStatus::ctsPaused;
  update.Status->strMessage = "paused";
  // The empty asset list must not be taken as "no assets left": status and message change, while
  // the entries and with them the 500 stay.
  task->UpdateTaskResp(update);
  EXPECT_EQ(task->Status(), TAlgoTaskStatus::ctsPaused);
  EXPECT_EQ(task->Message(), "paused");
  EXPECT_DOUBLE_EQ(task->ProfitLoss(), 500.0);

  // The same PETR4 quantity is now a purchase, which gives 100 times 10.0 out, or -1000. The VALE3
  // entry stays in its place with its 10 executed, but its 500 is not part of the result after
  // this update, which listed PETR4 alone.
  task->UpdateTaskResp(Record(1, {Executed("PETR4", TOrderSide::bosBuy, 100, 10.0)}));
  EXPECT_DOUBLE_EQ(task->ProfitLoss(), -1000.0);
  EXPECT_EQ(task->AssetStatus()[1].AssetID.strTicker, "VALE3");
  EXPECT_EQ(task->AssetStatus()[1].nExecutedQtd, 10);
}

// Ids are merged, not replaced: {5} followed by {5, 6} gives 5 and 6, with 5 held once.
TEST_F(DumbarTask, CareIdsAccumulateOnceEach) {
  TTaskRec record = TaskRecord(5, "A1", 4);
  record.lstCareID = {5};
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record);
  record.lstCareID = {5, 6};
  task->UpdateTaskFull(record);
  // An empty list removes nothing, so a full update cannot be used to detach a task from its care
  // orders.
  record.lstCareID = {};
  task->UpdateTaskFull(record);
  EXPECT_THAT(task->CareIDs(), ElementsAre(5, 6));
  EXPECT_THAT(task->AsRecord().lstCareID, ElementsAre(5, 6));
  EXPECT_FALSE(task->AsRecord().Status.has_value());
}

// ABEV3 is deliberately not added to the market, so the texts also have to cope with an asset that
// has no data there.
TEST_F(DumbarTask, TextsOfATask) {
  m_Market.AddFuture("WINZ26");
  m_Market.AddStock("PETR4");
  TTaskRec record =
      Record(77, {{.AssetID = {"WINZ26", 'F'}}, {.AssetID = {"PETR4", 'B'}}, {.AssetID = {"ABEV3", 'B'}}});
  // No broker 99 is registered, which leaves the account's part of the filter text empty until the
  // second half of the test.
  record.nCorretoraID = 99;
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record, 3);
  // The stock leads; the others follow in their order.
  EXPECT_EQ(task->GetTickersStr(false, "|", false), "PETR4|WINZ26|ABEV3");
  // With the first argument true the given separator is ignored and a space is used.
  EXPECT_EQ(task->GetTickersStr(true, "|", false), "PETR4 WINZ26 ABEV3");
  // The filter text keeps the order of the record, without moving the stock to the front, and puts
  // a space after each ticker, the last one included.
  EXPECT_EQ(task->AsFilterableStrTickers(), "WINZ26 PETR4 ABEV3 ");
  // Broker 99 is unknown, so the text starts with the task id.
  EXPECT_THAT(task->AsFilterableStr(), StartsWith(" 77 msg "));
  // With no care ids the name is followed directly by the space that opens the next field.
  EXPECT_THAT(task->ToLog(), HasSubstr(" nTaskID=77 nCareID= nWalletID=0 "));
  // The log shows a display text for the status: ctsWorking appears as "Executing".
  EXPECT_THAT(task->ToLog(), HasSubstr(" ctsStatus=Executing "));

  Broker(5, {"A1"});
  record.nCorretoraID = 5;
  // The full update also replaces the broker id of an existing task, so the account registered
  // just above is now found and its description leads the text.
  task->UpdateTaskFull(record);
  EXPECT_THAT(task->AsFilterableStr(), StartsWith("A1 Holder Broker5 "));
  EXPECT_THAT(task->AsFilterableStr(), HasSubstr("  Open 77 msg"));
}

// PETR4 leads as the spot asset and its root PETR is cut from the others: PETRA100 becomes A100
// and PETRM90 becomes M90.
TEST_F(DumbarTask, TheOptionsFormLeavesTheRootOutOfEveryTickerAfterASeparator) {
  m_Market.AddStock("PETR4");
  TTaskRec record =
      Record(3, {{.AssetID = {"PETR4", 'B'}}, {.AssetID = {"PETRA100", 'B'}}, {.AssetID = {"PETRM90", 'B'}}});
  record.tsSource = TTaskSource::atsOptionsExecutionForm;
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record, 3);
  EXPECT_EQ(task->GetTickersStr(false, "/", true), "PETR4/A100/M90");
  // The last argument decides about the shortening; with false the full tickers appear even for a
  // task from the options form.
  EXPECT_EQ(task->GetTickersStr(false, "/", false), "PETR4/PETRA100/PETRM90");
  // Without a spot or option instrument the first ticker leads and keeps its root.
  record.Status->lstAssets = {{.AssetID = {"PETRA100", 'B'}}, {.AssetID = {"PETRM90", 'B'}}};
  // Neither ticker is in the market, so no spot asset can be picked to lead. PETRA100 stays whole
  // in first place and only PETRM90 loses its root.
  const auto unknown = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record, 2);
  EXPECT_EQ(unknown->GetTickersStr(true, "/", true), "PETRA100 M90");
}

// Each named field of the copy holds what the given record held.
template <class... Fields>
void ExpectCarried(const TTaskRec& given, const TTaskRec& copy, Fields... fields) {
  // A pointer to member has no name to print, so a failure gives the position in the argument
  // list, counted from 1.
  std::size_t place = 0;
  const auto expectSame = [&](auto field) {
    ++place;
    // EXPECT rather than ASSERT lets the remaining fields be compared after a mismatch, so one run
    // shows all of them.
    EXPECT_EQ(copy.*field, given.*field) << "field " << place << " of the list";
  };
  (expectSame(fields), ...);
}

// The options are set to true beforehand, so the false values at the end come from AsRecord
// leaving them out. bSendFractionalOrder is the exception among the flags: it is carried over.
TEST_F(DumbarTask, ItsRecordCarriesItsDataButNotItsOptionsOrStatus) {
  Broker(5, {"A1"});
  TTaskRec record = TaskRecord(5, "A1", 4);
  record.strName = "Twap";
  record.strSenderName = "ana";
  record.strOperatorID = "op";
  record.strDeskID = "desk";
  record.strMemoID = "memo";
  record.nWalletID = 12;
  record.nMessageID = 31;
  record.nVelmarID = 32;
  record.dtStart = 46000.5;
  record.bUseTradingHour = true;
  record.bUseCrossMatch = true;
  record.bStartPaused = true;
  record.bSendFractionalOrder = true;
  record.bHistory = true;
  record.vsValidStatus = TValidationStatus::vsValid;
  record.strValidationUser = "boss";
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record);
  const TTaskRec copy = task->AsRecord();
  // A field that AsRecord is to carry belongs in this list, with a value other than its default
  // set above; otherwise losing it could go unnoticed.
  ExpectCarried(record, copy, &TTaskRec::nCorretoraID, &TTaskRec::strAccountID, &TTaskRec::strName,
                &TTaskRec::strSenderName, &TTaskRec::strOperatorID, &TTaskRec::strDeskID, &TTaskRec::strMemoID,
                &TTaskRec::nWalletID, &TTaskRec::nMessageID, &TTaskRec::nVelmarID, &TTaskRec::nTaskID,
                &TTaskRec::ttType, &TTaskRec::dtStart, &TTaskRec::bSendFractionalOrder, &TTaskRec::vsValidStatus,
                &TTaskRec::strValidationUser);
  EXPECT_FALSE(copy.bUseTradingHour);
  EXPECT_FALSE(copy.bUseCrossMatch);
  EXPECT_FALSE(copy.bStartPaused);
  EXPECT_FALSE(copy.bHistory);
  EXPECT_FALSE(copy.Status.has_value());
}

// Each care id is written with a space before it and each checkbox name with a comma after it, so
// a comma also stands before the closing bracket.
TEST_F(DumbarTask, ItsLogListsCareIdsOptionsAndCheckboxes) {
  Broker(5, {"A1"});
  TTaskRec record = TaskRecord(5, "A1", 4);
  record.lstCareID = {5, 6};
  record.bUseTradingHour = true;
  record.nAutomaticCheckbox = {TAutomaticCheckbox::acSendQty, TAutomaticCheckbox::acQtdMax};
  record.strValidationUser = "boss";
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record);
  const std::string log = task->ToLog();
  EXPECT_THAT(log, StartsWith(" nCorretoraID=5 strAccountID=A1 "));
  EXPECT_THAT(log, HasSubstr(" nTaskID=4 nCareID= 5 6 nWalletID=0 "));
  // The option is still true in the task and shows in its log, even though AsRecord does not pass
  // it on.
  EXPECT_THAT(log, HasSubstr(" bUseTradingHour=True ttType=Over the Day "));
  EXPECT_THAT(log, HasSubstr(" SendFractionalOrder=False AutomaticCheckbox=[acSendQty,acQtdMax,] "));
  EXPECT_THAT(log, HasSubstr(" strValidationUserboss dtValidation"));
}

// The quantities appear in the order total, executed, remaining, open, here 100 40 60 10, and
// unset ones are written as 0 and not left out. PETR4 is not in the market, yet its entry is in
// the text.
TEST_F(DumbarTask, TheFilterTextHasTheNamesThatAreNotBlankAndEveryAsset) {
  TTaskRec record = Record(8, {{.AssetID = {"PETR4", 'B'},
                                .nTotalQuantity = 100,
                                .nExecutedQtd = 40,
                                .nRemainingQtd = 60,
                                .nOpenQtd = 10,
                                .asStatus = TResponseAssetStatus::asDone,
                                .strReason = "why",
                                .bosSide = TOrderSide::bosSell,
                                .nCrossQtd = 3}});
  record.strSenderName = "ana";
  // An id of spaces alone counts as blank, so "ana" and "memo" end up next to each other with a
  // single space between them.
  record.strOperatorID = "  ";
  record.strMemoID = "memo";
  record.lstCareID = {70};
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), record);
  const std::string text = task->AsFilterableStr();
  EXPECT_THAT(text, HasSubstr(" 70 ana memo "));
  EXPECT_THAT(text, HasSubstr(" 100 40 60 10 0 0 "));
  EXPECT_THAT(text, HasSubstr(" why 3 0 0"));
}

// The record carries a status block, so building the task already counts as a status update; no
// separate call is needed. The null check has to come first, since any such task creates the
// manager.
TEST_F(DumbarTask, AStatusUpdateMakesSureTheAlgorithmicOrderManagerExists) {
  EXPECT_EQ(m_Manager->AlgoritmosManager(), nullptr);
  const auto task = TDumbarTask::Create<TTestTask>(m_Manager->Brokers().Services(), TaskRecord(5, "A1", 1));
  EXPECT_NE(m_Manager->AlgoritmosManager(), nullptr);
}

}  // namespace
}  // namespace velmar::test
