// The Dumbar server's frames, received by the Krovan client and delivered to the routing manager's stand-in.
#include "model/market/zephel_manager.h"
#include "routing/protocol/krovan_fixture.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

TBytes Dumbar(std::uint8_t innerType, const TFields& body) {
  return Frame(12, TFields().U16(c_nBroker).U8(innerType).Append(body));
}

// A length and its content, with bytes that a newer server appended.
TFields Block(const TFields& content, std::size_t nExtra = 0) {
  return TFields().U16(content.Size() + nExtra).Append(content).Zeros(nExtra);
}

struct TTaskFrame {
  bool bHistory = false;
  std::string strAccount = "A";
  TDateTime dtClose = 0;
  std::size_t nExtra = 0;  // unknown bytes at the end of every block
  std::uint8_t nStyle = 2;
  TFields styleBlock = TFields().U8(3);
  std::uint8_t nType = 0;  // participative
};

TFields BasicInfo(const TTaskFrame& t) {
  return TFields()
      .I64(501)
      .I64(601)
      .Double(45'000.1)
      .Double(45'000.9)
      .I64(701)
      .U8(t.bHistory)
      .Text8("name")
      .Text8(t.strAccount)
      .I64(0x1'0000'0002)
      .U8(t.nType)
      .Double(44'999.5)
      .Double(t.dtClose)
      .Double(45'000.2)
      .U8(1)
      .I32(1002)
      .U8(1)
      .Text8("op")
      .Text8("desk")
      .Text8("memo")
      .U8(1)
      .U8(0)
      // The optional tail.
      .Text8("sender")
      .I64(0)
      .U8(2)
      .I64(81)
      .I64(82)
      .U8(1)
      .U8(4)
      .U8(1)
      .Text16("val")
      .Double(45'000.3);
}

TFields Participativa(const TTaskFrame& t) {
  const TFields twap = TFields().I32(4).Double(0.5).U8(1).U8(0).U8(7).U8(1).I64(66).U8(1);
  const TFields hedge = TFields()
                            .I32(3)
                            .Text8("HA")
                            .Text8("HS")
                            .Text8("WDO")
                            .U8('F')
                            .U8(2)
                            .U8(1)
                            .I64(9)
                            .Double(0.5)
                            .Double(0.25)
                            .U8(1)
                            .Double(2.0);
  return TFields()
      .U8('B')
      .Text8("PETR4")
      .I64(1000)
      .Double(0.5)
      .I64(100)
      .U8(1)
      .Double(10.5)
      .Double(9.5)
      .I64(7)
      .I64(6)
      .U8(2)
      .Double(0.25)
      .I32(3)
      .Double(0.75)
      .U8(4)
      .Double(1.75)
      .U8(2)  // TWAP
      .U8(t.nStyle)
      .Append(Block(twap, t.nExtra))
      .Append(t.styleBlock.Size() == 0 ? TFields().U16(0) : Block(t.styleBlock, t.nExtra))
      .Double(11.5)
      .Double(0.125)
      .U8(4)  // the reference asset follows
      .I64(2)
      .U8(1)
      .I32(1)
      .Append(Block(hedge, t.nExtra))
      .U8('B')
      .Text8("IBOV")
      .I64(0)
      .I32(9)
      .Double(0.375)
      .Double(12.5)
      .Double(8.5);
}

TFields Status(std::size_t nExtra) {
  const TFields asset = TFields()
                            .Text8("PETR4")
                            .I64(10)
                            .I64(20)
                            .I64(30)
                            .Double(1.5)
                            .Double(2.5)
                            .U8(2)
                            .Text8("why")
                            .I64(4)
                            .Double(5.5)
                            .Double(6.5);
  const TFields figures = TFields().I64(1).Double(2).Double(3).I64(4).I64(5).Double(6).I64(7);
  return TFields().U8(2).Text8("msg").U8(1).Append(Block(asset, nExtra)).Append(Block(figures, nExtra));
}

TBytes TaskFrame(const TTaskFrame& t = {}) {
  return Dumbar(2, TFields()
                       .Append(Block(BasicInfo(t), t.nExtra))
                       .Append(Block(Participativa(t), t.nExtra))
                       .Append(Block(Status(t.nExtra), t.nExtra)));
}

class DumbarReplies : public TKrovanFixture {
 protected:
  std::vector<TTaskRec> TakeTasks(TMessageID id) { return m_Manager.TakePosted<TTaskRec>(id); }
};

TEST_F(DumbarReplies, ALiveTaskArrivesWhole) {
  Receive(TaskFrame());
  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 1u);
  const TTaskRec& task = tasks[0];
  EXPECT_EQ(task.nCorretoraID, c_nBroker);
  EXPECT_EQ(task.nTaskID, 501);
  EXPECT_EQ(task.nVelmarID, 601);
  EXPECT_EQ(task.nMessageID, 701);
  EXPECT_EQ(task.nWalletID, 0x1'0000'0002);
  EXPECT_EQ(task.TradeStrategy, TBrokerStrategyType::stDayTrade);
  EXPECT_EQ(task.strSenderName, "sender");
  EXPECT_THAT(task.lstCareID, ElementsAre(81, 82));  // a single care id of 0 is not one
  EXPECT_TRUE(task.nAutomaticCheckbox.Contains(TAutomaticCheckbox::acEndDate));
  EXPECT_EQ(task.vsValidStatus, TValidationStatus::vsValid);
  EXPECT_EQ(task.strValidationUser, "val");
  EXPECT_EQ(task.dtValidation, 45'000.3);

  ASSERT_TRUE(task.Participativa);
  const TParticipativaRec& p = *task.Participativa;
  EXPECT_EQ(p.AssetID.strTicker, "PETR4");
  EXPECT_EQ(p.nWouldQuantityAparente, 6);
  EXPECT_TRUE(p.pcConfigs.Contains(TParticipativaConfig::pcMultiple));
  const auto* twap = std::get_if<TWAPParameters>(&p.Params);
  ASSERT_TRUE(twap);
  EXPECT_EQ(twap->nRandom, 7);
  EXPECT_EQ(twap->nQtdMaxMarket, 66);
  EXPECT_TRUE(twap->bAutoRedist);
  EXPECT_EQ(p.btfValidity, TOrderValidity{3});
  EXPECT_EQ(p.dGhostPrice, 11.5);
  ASSERT_EQ(p.lstHedge.size(), 1u);
  EXPECT_EQ(p.lstHedge[0].HedgeID.strTicker, "WDO");
  EXPECT_EQ(p.lstHedge[0].dABRatio, 2.0);
  EXPECT_EQ(p.RefAssetID.strTicker, "IBOV");
  EXPECT_EQ(p.nMaxSpread, 9);
  EXPECT_EQ(p.dWouldFinancial, 8.5);

  ASSERT_TRUE(task.Status);
  const TDumbarResp& status = *task.Status;
  EXPECT_EQ(status.ctsStatus, TAlgoTaskStatus::ctsWorking);
  EXPECT_EQ(status.strMessage, "msg");
  ASSERT_EQ(status.lstAssets.size(), 1u);
  EXPECT_EQ(status.lstAssets[0].strReason, "why");
  EXPECT_EQ(status.lstAssets[0].nCrossQtd, 4);
  EXPECT_EQ(status.lstAssets[0].dExecutedFin, 6.5);
  EXPECT_EQ(status.nQtdLate, 7);
  EXPECT_EQ(status.dOpenWouldPrice, 6);
}

// A spread or custom task: its basic block, the content of its type and a status without assets.
TBytes TypedTaskFrame(std::uint8_t nType, const TFields& content, const TFields& figures) {
  return Dumbar(2, TFields()
                       .Append(Block(BasicInfo({.nType = nType})))
                       .Append(Block(content))
                       .Append(Block(TFields().U8(2).Text8("msg").U8(0).Append(Block(figures)))));
}

// The spread content up to its correction margin, for strategy `nStrategy`, with `sides` after the fixed fields.
TFields SpreadHead(std::uint8_t nStrategy, const TFields& sides) {
  const TFields asset = TFields().U8('F').Text8("DI1F27").I64(100).U8(1).I64(10).I64(5).U8(1).U8(2).Double(3.5);
  return TFields()
      .U8(1)
      .Append(Block(asset))
      .U8(nStrategy)
      .Double(0.75)
      .U8(0)
      .I64(11)
      .U8(1)
      .I64(12)
      .Double(4.5)
      .Append(sides)
      .I32(13);
}

TFields SpreadTail() { return TFields().U8(1).Double(0.2).U16(3).Double(0.3).Double(0.4).U8(1).Double(0.5); }

TEST_F(DumbarReplies, SpreadTasksCarryTheirSidesByStrategy) {
  // Cash and carry: its own block, which ends with the sell side only.
  const TFields cashCarry = TFields()
                                .I32(2)
                                .U8(1)
                                .Double(0.1)
                                .U8(1)
                                .I32(1)
                                .Text8("WDOF27")
                                .I64(7)
                                .U8(1)
                                .U8(0)
                                .Double(99.5)
                                .I32(44)
                                .Text8("SA")
                                .Text8("SSA");
  Receive(
      TypedTaskFrame(1, SpreadHead(19, {}).Append(cashCarry).Append(SpreadTail()), TFields().Double(1.5).Double(2.5)));
  // A cross strategy: both sides after the fixed fields, and no cash-and-carry block.
  const TFields sides = TFields().I32(21).Text8("BA").Text8("BSA").I32(22).Text8("SA2").Text8("SSA2");
  Receive(TypedTaskFrame(1, SpreadHead(17, sides).Append(SpreadTail()), TFields().Double(1.5).Double(2.5)));
  EXPECT_FALSE(m_Log.Contains("ByPassBytes"));

  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 2u);
  for (const TTaskRec& task : tasks) {
    ASSERT_TRUE(task.Spread);
    const TSpreadRec& s = *task.Spread;
    ASSERT_EQ(s.lstAssets.size(), 1u);
    EXPECT_EQ(s.lstAssets[0].AssetID.strTicker, "DI1F27");
    EXPECT_EQ(s.lstAssets[0].AssetID.nBolsa, 'F');
    EXPECT_EQ(s.lstAssets[0].nMinFishing, 5);
    EXPECT_EQ(s.lstAssets[0].dFinancial, 3.5);
    EXPECT_EQ(s.sTarget, 0.75);
    EXPECT_EQ(s.nAutomatic, 12);
    EXPECT_EQ(s.dCasado, 4.5);
    EXPECT_EQ(s.nCorrectionMargin, 13);
    EXPECT_TRUE(s.bManualQty);
    EXPECT_EQ(s.dDiffStop, 0.2);
    EXPECT_EQ(s.dSpreadGain, 0.3);
    EXPECT_EQ(s.dSpreadLoss, 0.4);
    EXPECT_EQ(s.dExecutionProportion, 0.5);
    ASSERT_TRUE(task.Status);
    EXPECT_EQ(task.Status->dEffective, 1.5);
    EXPECT_EQ(task.Status->dSpreadMarket, 2.5);
  }
  const TSpreadRec& cash = *tasks[0].Spread;
  EXPECT_EQ(cash.nQtdInterventions, 2);
  EXPECT_EQ(cash.ccrTaxRate, 1);
  EXPECT_EQ(cash.dFixedRate, 0.1);
  ASSERT_EQ(cash.lstDistribution.size(), 1u);
  EXPECT_EQ(cash.lstDistribution[0].strTicker, "WDOF27");
  EXPECT_EQ(cash.lstDistribution[0].nNewQtd, 7);
  EXPECT_EQ(cash.dMaxFinAtContras, 99.5);
  EXPECT_EQ(cash.nBuyBroker, 0);
  EXPECT_EQ(cash.strBuyAccountID, "");
  EXPECT_EQ(cash.nSellBroker, 44);
  EXPECT_EQ(cash.strSellAccountID, "SA");
  EXPECT_EQ(cash.strSellSubAccountID, "SSA");

  const TSpreadRec& cross = *tasks[1].Spread;
  EXPECT_EQ(cross.nBuyBroker, 21);
  EXPECT_EQ(cross.strBuyAccountID, "BA");
  EXPECT_EQ(cross.strBuySubAccountID, "BSA");
  EXPECT_EQ(cross.nSellBroker, 22);
  EXPECT_EQ(cross.strSellSubAccountID, "SSA2");
  EXPECT_EQ(cross.nQtdInterventions, 0);
  EXPECT_EQ(cross.ccrTaxRate, 255);
  EXPECT_TRUE(cross.lstDistribution.empty());
  EXPECT_EQ(cross.dMaxFinAtContras, 0);
}

TEST_F(DumbarReplies, ACustomTaskCarriesItsPartnerBlock) {
  const TFields brisan = TFields()
                             .U8('B')
                             .Text8("PETR4")
                             .I64(100)
                             .U8(1)
                             .Double(1.5)
                             .Double(2.5)
                             .I64(50)
                             .Double(0.3)
                             .I64(1)
                             .I64(2)
                             .I64(3)
                             .U8(1)
                             .U8(2)
                             .I32(7)
                             .I32(8);
  Receive(TypedTaskFrame(4, TFields().I32(1).Append(Block(brisan)), {}));
  EXPECT_FALSE(m_Log.Contains("ByPassBytes"));
  // Another custom type has no partner record, and its block is stepped over.
  Receive(TypedTaskFrame(4, TFields().I32(0).Append(Block(TFields().U8(9))), {}));
  EXPECT_EQ(m_Log.Count("ByPassBytes"), 1);
  EXPECT_TRUE(m_Log.Contains("TDumbarProtocolDecoder.DecodeCustom : ByPassBytes nTotal :1"));

  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 2u);
  ASSERT_TRUE(tasks[0].Custom);
  EXPECT_EQ(tasks[0].Custom->tptType, TCustomType::tptBrisan);
  ASSERT_TRUE(tasks[0].Custom->Brisan);
  const TCustomBrisanRec& b = *tasks[0].Custom->Brisan;
  EXPECT_EQ(b.AssetID.strTicker, "PETR4");
  EXPECT_EQ(b.AssetID.nBolsa, 'B');
  EXPECT_EQ(b.nQtd, 100);
  EXPECT_TRUE(b.bAllowReentry);
  EXPECT_EQ(b.dTargetMin, 1.5);
  EXPECT_EQ(b.dTargetMax, 2.5);
  EXPECT_EQ(b.nBookMinQtd, 50);
  EXPECT_EQ(b.dMarketSharePerc, 0.3);
  EXPECT_EQ(b.nBreakeven, 1);
  EXPECT_EQ(b.nStopLoss, 2);
  EXPECT_EQ(b.nSpreadLoss, 3);
  EXPECT_TRUE(b.bZeroPosition);
  EXPECT_THAT(b.lstMarketMakers, ElementsAre(7, 8));
  ASSERT_TRUE(tasks[1].Custom);
  EXPECT_EQ(tasks[1].Custom->tptType, TCustomType::tptUnknown);
  EXPECT_FALSE(tasks[1].Custom->Brisan);
}

TEST_F(DumbarReplies, BlocksWithUnknownTailsGiveTheSameTask) {
  Receive(TaskFrame());
  Receive(TaskFrame({.nExtra = 3}));
  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[1].ToString(), tasks[0].ToString());
  EXPECT_EQ(tasks[1].Status->ToString(), tasks[0].Status->ToString());
  EXPECT_EQ(tasks[1].Participativa->dWouldFinancial, 8.5);
  EXPECT_EQ(tasks[1].Status->nQtdLate, 7);
  EXPECT_TRUE(m_Log.Contains("TDumbarProtocolDecoder.DecodeItemHedge : ByPassBytes nTotal :3"));
}

TEST_F(DumbarReplies, AShortBlockIsReadOnAndRealignedBackwards) {
  // The style block says it is empty, yet a fixed-price style reads its validity from it.
  Receive(TaskFrame({.styleBlock = TFields()}));
  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].Participativa->dGhostPrice, 11.5);
  EXPECT_EQ(tasks[0].Status->nQtdLate, 7);
  EXPECT_TRUE(m_Log.Contains("TDumbarProtocolDecoder.DecodeStyle : ByPassBytes nTotal :-1"));
}

TEST_F(DumbarReplies, AFrameCutShortAnywhereIsDroppedWithoutReadingPastIt) {
  const TBytes whole = TaskFrame();
  for (std::size_t size = 8; size < whole.size(); ++size) {
    TBytes cut(whole.begin(), whole.begin() + size - 1);
    cut.push_back(0x03);
    cut[2] = static_cast<std::uint8_t>(size);
    cut[3] = static_cast<std::uint8_t>(size >> 8);
    Receive(cut);
  }
  EXPECT_TRUE(TakeTasks(WM_DUMBAR_TASK_FULL_RETURN).empty());
  for (std::uint8_t innerType : {0, 1, 3, 4, 5, 6, 7, 8, 10}) {
    Receive(Dumbar(innerType, TFields()));
    Receive(Dumbar(innerType, TFields().U8(1)));
  }
  Receive(TaskFrame());
  EXPECT_EQ(TakeTasks(WM_DUMBAR_TASK_FULL_RETURN).size(), 1u);
}

TEST_F(DumbarReplies, HistoryTasksWaitForTheirEndAndGoByTheServersDay) {
  // The server's clock is a day behind the local one.
  Receive(Frame(0, TFields().Double(44'999.5)));
  Receive(TaskFrame({.bHistory = true, .dtClose = 44'999.2}));
  Receive(TaskFrame({.bHistory = true, .dtClose = 44'998.9}));
  Receive(TaskFrame({.bHistory = true, .strAccount = "B"}));
  EXPECT_TRUE(TakeTasks(WM_DUMBAR_TASK_FULL_RETURN).empty());

  Receive(Dumbar(4, TFields().Text8("A").I64(701)));
  auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].strAccountID, "A");
  EXPECT_THAT(lists[0].lstTaskToday, ElementsAre(Field(&TTaskRec::dtClose, 44'999.2)));
  EXPECT_THAT(lists[0].lstTaskHistory, ElementsAre(Field(&TTaskRec::dtClose, 44'998.9)));
  EXPECT_TRUE(m_Log.Contains("MsgID=701 BrokerID=12 Conta=A"));

  // Without an account, every account's lists are gathered, and none is kept; without an id, the id is -1.
  Receive(TaskFrame({.bHistory = true, .strAccount = "A"}));
  Receive(Dumbar(4, TFields().Text8("")));
  lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_THAT(lists[0].lstTaskToday,
              ElementsAre(Field(&TTaskRec::strAccountID, "A"), Field(&TTaskRec::strAccountID, "B")));
  EXPECT_TRUE(m_Log.Contains("nMsgID=-1 BrokerID=12 Conta= TaskCountToday=2 TaskCountHistory=0"));
  Receive(Dumbar(4, TFields().Text8("")));
  lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0].lstTaskToday.empty());
}

TEST_F(DumbarReplies, ADroppedConnectionLosesTheHistoryReceived) {
  auto peer = LogIn();
  Receive(TaskFrame({.bHistory = true}));
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Receive(Dumbar(4, TFields().Text8("A")));
  const auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0].lstTaskToday.empty());
}

TFields Care(bool bHistory, std::string_view account, TDateTime dtClose) {
  return TFields()
      .U8(bHistory)
      .I64(55)
      .Text8(account)
      .Text8("op")
      .I64(66)
      .U8(1)
      .Text8("ext")
      .Text8("VALE3")
      .U8('B')
      .I64(300)
      .U8(2)
      .Double(1.5)
      .I32(2)
      .Text8("o1")
      .Text8("o2")
      .I32(1)
      .I64(501)
      .Text16("instr")
      .I64(100)
      .Double(1.25)
      .Text8("m")
      .Double(45'000.1)
      .Double(dtClose)
      .I64(5)
      .Double(1.75)
      .Text8("Oper")
      .I64(400)
      .Double(1.6)
      .Text16("new")
      .I64(50);
}

TEST_F(DumbarReplies, CareOrdersLiveAndInHistory) {
  Receive(Dumbar(6, Care(false, "S", 0)));
  const auto live = m_Manager.TakePosted<TCareRec>(WM_DUMBAR_CARE_FULL_RETURN);
  ASSERT_EQ(live.size(), 1u);
  const TCareRec& care = live[0];
  EXPECT_EQ(care.nBrokerID, c_nBroker);
  EXPECT_EQ(care.AssetID.strTicker, "VALE3");
  EXPECT_THAT(care.lstOrders, ElementsAre("o1", "o2"));
  EXPECT_THAT(care.lstTasks, ElementsAre(501));
  EXPECT_EQ(care.strInstruction, "instr");
  EXPECT_EQ(care.strOperatorName, "Oper");
  EXPECT_EQ(care.strNewInstruction, "new");
  EXPECT_EQ(care.nAllocatedQtd, 50);

  Receive(Dumbar(6, Care(true, "S", 0)));
  Receive(Dumbar(6, Care(true, "S", 40'000)));
  Receive(Dumbar(7, TFields().Text8("S").I64(55)));
  const auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarCareReturn);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].lstCareToday.size(), 1u);
  EXPECT_EQ(lists[0].lstCareHistory.size(), 1u);
  EXPECT_TRUE(lists[0].lstTaskToday.empty());
  EXPECT_TRUE(m_Log.Contains("CareTodayCount=1 CareHistoryCount=1"));

  Receive(Dumbar(8, TFields().Text8("S").Text8("op").I64(66).U8(4).I64(10).Double(2.5).Text8("done").I64(7)));
  const auto statuses = m_Manager.TakePosted<TCareRec>(WM_DUMBAR_CARE_RESULT_RETURN);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].ccsStatus, TCareStatus::ccsDone);
  EXPECT_EQ(statuses[0].nAllocatedQtd, 7);
}

TEST_F(DumbarReplies, EventsGatherUntilTheLastChunk) {
  const auto event = [](std::int32_t id) {
    return TFields().Double(45'000.5).U8(1).U8(2).Text8("r").I64(10).Text8("login").I32(id);
  };
  Receive(Dumbar(5, TFields().Text8("A").I64(9).U8(0).Append(event(1)).Append(event(2))));
  EXPECT_TRUE(m_Manager.TakePosted<AlgoTaskEventListDesc>(WM_DUMBAR_TASK_EVENT).empty());
  Receive(Dumbar(5, TFields().Text8("A").I64(9).U8(1).Append(event(3))));
  const auto lists = m_Manager.TakePosted<AlgoTaskEventListDesc>(WM_DUMBAR_TASK_EVENT);
  ASSERT_EQ(lists.size(), 1u);
  const AlgoTaskEventListDesc& list = lists[0];
  EXPECT_EQ(list.nTaskID, 9);
  EXPECT_THAT(list.lstEvents,
              ElementsAre(Field(&AlgoTaskEventDesc::nEventID, 1), Field(&AlgoTaskEventDesc::nEventID, 2),
                          Field(&AlgoTaskEventDesc::nEventID, 3)));
}

TEST_F(DumbarReplies, ResultsStatusesAndValidations) {
  Receive(Dumbar(1, TFields().I64(77).U8(2).I64(501).Text8("ok")));
  const auto results = m_Manager.TakePosted<KrovanDumbarResultRec>(WM_DUMBAR_TASK_MESSAGE_RETURN);
  ASSERT_EQ(results.size(), 1u);
  const KrovanDumbarResultRec& result = results[0];
  EXPECT_EQ(result.nMessageID, 77);
  EXPECT_EQ(result.nVelmarID, -1);
  EXPECT_EQ(result.ResultCode, TMessageResultCode::mrcSentToKrovanProxy);
  EXPECT_EQ(result.strMessage, "ok");

  const TFields figures = TFields().Double(1.5).Double(2.5);
  Receive(Dumbar(3, TFields()
                        .Append(Block(TFields().Text8("A").I64(2).I64(70).I64(501).U8(1)))
                        .Append(Block(TFields().U8(3).Text8("").U8(0).Append(Block(figures))))));
  const std::vector<TTaskRec> statuses = TakeTasks(WM_DUMBAR_TASK_RESULT_RETURN);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].nVelmarID, -1);
  EXPECT_EQ(statuses[0].nTaskID, 501);
  EXPECT_EQ(statuses[0].Status->ttType, TAlgoTaskType::ttSpread);
  EXPECT_EQ(statuses[0].Status->dSpreadMarket, 2.5);

  Receive(Dumbar(10, TFields().Text8("A").I64(501).U8(1).Text16("boss").Double(45'000.25)));
  const auto validations = m_Manager.TakePosted<TTaskValidateRec>(WM_DUMBAR_VALIDATE_TASK_RESULT);
  ASSERT_EQ(validations.size(), 1u);
  EXPECT_EQ(validations[0].nMessageID, -1);
  EXPECT_EQ(validations[0].strValidationUser, "boss");
}

TEST_F(DumbarReplies, OnlyPasswordsThatMustChangeReachTheLogin) {
  for (std::uint8_t result : {0, 1, 2, 3, 4, 5}) Receive(Dumbar(0, TFields().U8(result)));
  const auto posts = m_Manager.TakePosted<std::int32_t, TLoginKind, TAuthResult>(WM_KROVAN_AUTH_RESULT);
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(std::get<1>(posts[0]), TLoginKind{2});
  EXPECT_EQ(std::get<2>(posts[0]), TAuthResult::arPasswordInvalid);
  EXPECT_EQ(std::get<2>(posts[2]), TAuthResult::arPasswordExpired);
}

TEST_F(DumbarReplies, TheServiceStateOfBothDumbarServices) {
  Receive(Frame(4, TFields().U8(2).I64(c_nBroker).U8(5).U8(3)));
  Receive(Frame(4, TFields().U8(17).I64(c_nBroker).U8(1).U8(3)));
  const auto states = m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_DUMBAR_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(std::get<1>(states[0]), TBrokerConnectionState::hcsBrokerConnected);
  EXPECT_EQ(std::get<0>(states[1]), c_nBroker);
}

TEST_F(DumbarReplies, AServiceWithoutProtocolVersionMakesTheClientReconnect) {
  auto peer = LogIn();
  Receive(Frame(4, TFields().U8(2).I64(c_nBroker).U8(5).U8(0)));
  peer.ExpectClosed();
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  EXPECT_TRUE(m_Log.Contains("Serviço conectado com protocolo versão 0, BrokerID=12"));
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_DUMBAR_CONNECTION_STATE).empty()));
}

}  // namespace
}  // namespace velmar::test
