// The Dumbar server's frames, received by the Krovan client and delivered to the routing manager's stand-in.
#include "model/market/zephel_manager.h"
#include "routing/protocol/krovan_fixture.h"
#include "support/dumbar_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

// The task that the tests follow, with blocks that a newer server lengthened by nNewerBytes, and a style block given.
struct TTaskFrame {
  bool bHistory = false;
  // A history end that names this account hands over the tasks gathered under it, so tests of
  // history use a second account to see what stays behind.
  std::string strAccount = "A";
  // A history task that leaves this at 0 is listed with today's tasks rather than the past ones,
  // as the task of account B shows further down.
  TDateTime dtClose = 0;
  // With 0 the blocks end where the decoder expects. Any other number leaves that many bytes at
  // the end of a block for it to step over.
  std::size_t nNewerBytes = 0;
  // The single byte 3 comes back as btfValidity 3. An empty TFields leaves the block too short for
  // the style that reads it.
  TFields style = TFields().U8(3);
};

// The number of newer bytes is passed on twice, because the content has nested blocks of its own
// besides those that DumbarTask writes. Passing it once would leave part of the frame at its usual
// length.
TBytes TaskFrame(const TTaskFrame& t = {}) {
  ParticipativaTask participativa;
  participativa.Style = t.style;
  return DumbarTask{.Basic = {.bHistory = t.bHistory, .strAccountID = t.strAccount, .dtClose = t.dtClose},
                    .Content = participativa.Fields(t.nNewerBytes),
                    .nNewerBytes = t.nNewerBytes}
      .Bytes();
}

// What a spread task's status adds: its effective and its market spread.
const TDumbarResp c_SpreadFigures{.dEffective = 1.5, .dSpreadMarket = 2.5};

class DumbarReplies : public TKrovanFixture {
 protected:
  // Taking also removes, so a second call returns just what was posted since the first one. The
  // counts in the tests rely on this.
  std::vector<TTaskRec> TakeTasks(TMessageID id) { return m_Manager.TakePosted<TTaskRec>(id); }
};

// Apart from the few members of TTaskFrame, the values expected here are the defaults of the frame
// builders in support/dumbar_frames.h. Changing a default there means changing it here too.
TEST_F(DumbarReplies, ALiveTaskArrivesWhole) {
  Receive(TaskFrame());
  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  // This must be an ASSERT: the next line binds a reference to the first element, which an empty
  // list does not have.
  ASSERT_EQ(tasks.size(), 1u);
  const TTaskRec& task = tasks[0];
  EXPECT_EQ(task.nCorretoraID, c_nBroker);
  EXPECT_EQ(task.nTaskID, 501);
  EXPECT_EQ(task.nVelmarID, 601);
  EXPECT_EQ(task.nMessageID, 701);
  // The id needs more than 32 bits: 0x1'0000'0002 is 4294967298, and a decoder that kept the low
  // 32 bits would report 2.
  EXPECT_EQ(task.nWalletID, 0x1'0000'0002);
  EXPECT_EQ(task.TradeStrategy, TBrokerStrategyType::stDayTrade);
  EXPECT_EQ(task.strSenderName, "sender");
  EXPECT_THAT(task.lstCareID, ElementsAre(81, 82));  // a single care id of 0 is not one
  EXPECT_TRUE(task.nAutomaticCheckbox.Contains(TAutomaticCheckbox::acEndDate));
  EXPECT_EQ(task.vsValidStatus, TValidationStatus::vsValid);
  EXPECT_EQ(task.strValidationUser, "val");
  // Exact equality is meant. A trip through a float would turn 45000.3 into about 45000.3008 and
  // fail here.
  EXPECT_EQ(task.dtValidation, 45'000.3);

  ASSERT_TRUE(task.Participativa);
  const TParticipativaRec& p = *task.Participativa;
  EXPECT_EQ(p.AssetID.strTicker, "PETR4");
  EXPECT_EQ(p.nWouldQuantityAparente, 6);
  EXPECT_TRUE(p.pcConfigs.Contains(TParticipativaConfig::pcMultiple));
  // get_if gives null when the variant holds the parameters of another strategy, so the ASSERT
  // below has to come before the pointer is used.
  const auto* twap = std::get_if<TWAPParameters>(&p.Params);
  ASSERT_TRUE(twap);
  EXPECT_EQ(twap->nRandom, 7);
  EXPECT_EQ(twap->nQtdMaxMarket, 66);
  EXPECT_TRUE(twap->bAutoRedist);
  // This is the one byte of the style block, the 3 that TTaskFrame puts there.
  EXPECT_EQ(p.btfValidity, TOrderValidity{3});
  EXPECT_EQ(p.dGhostPrice, 11.5);
  ASSERT_EQ(p.lstHedge.size(), 1u);
  EXPECT_EQ(p.lstHedge[0].HedgeID.strTicker, "WDO");
  EXPECT_EQ(p.lstHedge[0].dABRatio, 2.0);
  EXPECT_EQ(p.RefAssetID.strTicker, "IBOV");
  EXPECT_EQ(p.nMaxSpread, 9);
  EXPECT_EQ(p.dWouldFinancial, 8.5);

  // The status is optional in the record, as the strategy's part is, so its presence is asserted
  // before it is dereferenced.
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
TBytes TypedTaskFrame(std::uint8_t ttType, const TFields& content, const TFields& figures) {
  // The assets are emptied on purpose, so that the figures of the task's type follow directly in
  // the status. A custom task passes no figures at all.
  return DumbarTask{.Basic = {.ttType = ttType}, .Content = content, .Status = {.lstAssets = {}, .ByType = figures}}
      .Bytes();
}

// The strategy decides where the accounts are found: cash and carry has them inside its own block,
// the cross strategy in a separate pair of sides. One frame of each is received, and the fields
// common to both are checked in one loop.
TEST_F(DumbarReplies, SpreadTasksCarryTheirSidesByStrategy) {
  constexpr std::uint8_t c_nSpread = 1;
  // Cash and carry: its own block, which ends with the sell side only.
  Receive(TypedTaskFrame(c_nSpread, SpreadTask{.Cash = CashCarry{}}.Fields(), SpreadStatusFields(c_SpreadFigures)));
  // A cross strategy: both sides after the fixed fields, and no cash-and-carry block.
  Receive(TypedTaskFrame(c_nSpread, SpreadTask{.ssStrategy = 17, .Sides = SpreadSides{}}.Fields(),
                         SpreadStatusFields(c_SpreadFigures)));
  // The decoder logs this word when the bytes it read differ from a block's stated length. Its
  // absence shows that the blocks were read to their exact ends, which right values alone would
  // not prove.
  EXPECT_FALSE(m_Log.Contains("ByPassBytes"));

  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  // The checks after the loop index both tasks, so the count is asserted first. They are told
  // apart by position: tasks come out in the order in which their frames were received.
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
  // The fields from here to dMaxFinAtContras come from the cash-and-carry block, and the cross
  // task below has their unset values instead.
  EXPECT_EQ(cash.nQtdInterventions, 2);
  EXPECT_EQ(cash.ccrTaxRate, 1);
  EXPECT_EQ(cash.dFixedRate, 0.1);
  ASSERT_EQ(cash.lstDistribution.size(), 1u);
  EXPECT_EQ(cash.lstDistribution[0].strTicker, "WDOF27");
  EXPECT_EQ(cash.lstDistribution[0].nNewQtd, 7);
  EXPECT_EQ(cash.dMaxFinAtContras, 99.5);
  // The block has no buy side, so the buyer stays at 0 and empty text. A decoder that looked for
  // both sides here would read the seller's broker, 44, as the buyer's.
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
  // No cash-and-carry block was sent, so these fields must keep their initial values and not pick
  // up bytes from the sides.
  EXPECT_EQ(cross.nQtdInterventions, 0);
  // The unset tax rate is 255, unlike the zeros around it, which keeps it apart from a rate of 0
  // sent by the server.
  EXPECT_EQ(cross.ccrTaxRate, 255);
  EXPECT_TRUE(cross.lstDistribution.empty());
  EXPECT_EQ(cross.dMaxFinAtContras, 0);
}

// The partner block is decoded according to the custom type. The two frames show a type with a
// record and one without, and the second must still give a task.
TEST_F(DumbarReplies, ACustomTaskCarriesItsPartnerBlock) {
  constexpr std::uint8_t c_nCustom = 4;
  Receive(TypedTaskFrame(c_nCustom, CustomTask{}.Fields(), {}));
  EXPECT_FALSE(m_Log.Contains("ByPassBytes"));
  // Another custom type has no partner record, and its block is stepped over.
  Receive(TypedTaskFrame(c_nCustom, CustomTask{.tptType = 0, .Partner = TFields().U8(9)}.Fields(), {}));
  // The first frame logged no such line, so the single one belongs to the second. Its total is 1
  // because the one byte in the partner block, the 9, was left unread.
  EXPECT_EQ(m_Log.Count("ByPassBytes"), 1);
  EXPECT_TRUE(m_Log.Contains("TDumbarProtocolDecoder.DecodeCustom : ByPassBytes nTotal :1"));

  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 2u);
  // These checks guard two levels: the custom part of the task, and within it the partner record,
  // which the second task lacks.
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
  // Type 0 is reported as unknown, and the partner record stays absent instead of being filled
  // with defaults.
  EXPECT_EQ(tasks[1].Custom->tptType, TCustomType::tptUnknown);
  EXPECT_FALSE(tasks[1].Custom->Brisan);
}

// A block's stated length, not the fields the decoder knows, decides where the next block starts.
// Without that, 3 extra bytes in one block would shift every field read after it.
TEST_F(DumbarReplies, BlocksWithUnknownTailsGiveTheSameTask) {
  Receive(TaskFrame());
  Receive(TaskFrame({.nNewerBytes = 3}));
  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 2u);
  // Comparing the texts covers many fields at once but would pass if both tasks were wrong in the
  // same way, so two fields are also held against fixed values below.
  EXPECT_EQ(tasks[1].ToString(), tasks[0].ToString());
  EXPECT_EQ(tasks[1].Status->ToString(), tasks[0].Status->ToString());
  EXPECT_EQ(tasks[1].Participativa->dWouldFinancial, 8.5);
  EXPECT_EQ(tasks[1].Status->nQtdLate, 7);
  EXPECT_TRUE(m_Log.Contains("TDumbarProtocolDecoder.DecodeItemHedge : ByPassBytes nTotal :3"));
}

// The decoder reads one byte from a block of stated length 0, which makes the remainder 0 - 1 =
// -1. It then steps back by that byte, so that the next field starts in its proper place.
TEST_F(DumbarReplies, AShortBlockIsReadOnAndRealignedBackwards) {
  // The style block says it is empty, yet a fixed-price style reads its validity from it.
  Receive(TaskFrame({.style = TFields()}));
  const std::vector<TTaskRec> tasks = TakeTasks(WM_DUMBAR_TASK_FULL_RETURN);
  ASSERT_EQ(tasks.size(), 1u);
  // The ghost price is read after the style block, so it would be garbled if the position were
  // still one byte too far on.
  EXPECT_EQ(tasks[0].Participativa->dGhostPrice, 11.5);
  EXPECT_EQ(tasks[0].Status->nQtdLate, 7);
  EXPECT_TRUE(m_Log.Contains("TDumbarProtocolDecoder.DecodeStyle : ByPassBytes nTotal :-1"));
}

// Each cut is given a consistent outer shape, with its own length and a closing 0x03, so that the
// shortage is met inside the task's blocks rather than in the check of the frame's size.
TEST_F(DumbarReplies, AFrameCutShortAnywhereIsDroppedWithoutReadingPastIt) {
  const TBytes whole = TaskFrame();
  for (std::size_t size = 8; size < whole.size(); ++size) {
    // One byte fewer than size is copied, because the closing byte pushed next brings the cut to
    // exactly size bytes.
    TBytes cut(whole.begin(), whole.begin() + size - 1);
    cut.push_back(0x03);
    // The length goes in low byte first. A cut of 300 bytes, 0x012C, gets 0x2C here and 0x01 in
    // the next byte.
    cut[2] = static_cast<std::uint8_t>(size);
    cut[3] = static_cast<std::uint8_t>(size >> 8);
    Receive(cut);
  }
  EXPECT_TRUE(TakeTasks(WM_DUMBAR_TASK_FULL_RETURN).empty());
  // Every other frame, empty or of a single byte.
  for (const TDumbarReply type :
       {TDumbarReply::LoginResult, TDumbarReply::MessageResult, TDumbarReply::TaskStatus, TDumbarReply::TaskHistoryEnd,
        TDumbarReply::TaskEvents, TDumbarReply::Care, TDumbarReply::CareHistoryEnd, TDumbarReply::CareStatus,
        TDumbarReply::TaskValidResult}) {
    // An empty body fails at the first field, while a single byte may satisfy a first small field
    // or a text's length and fail on what follows.
    Receive(DumbarMessage(type, TFields()));
    Receive(DumbarMessage(type, TFields().U8(1)));
  }
  // A whole frame after the broken ones must still arrive, which shows that none of them left the
  // decoder out of step.
  Receive(TaskFrame());
  EXPECT_EQ(TakeTasks(WM_DUMBAR_TASK_FULL_RETURN).size(), 1u);
}

// History tasks are held by account and sorted by closing time against the server's day. They
// reach the manager as one list when the end arrives.
TEST_F(DumbarReplies, HistoryTasksWaitForTheirEndAndGoByTheServersDay) {
  // The server's clock is a day behind the local one.
  Receive(Frame(TFromServer::ImAlive, TFields().Double(44'999.5)));
  // The server's day is 44999, so 44999.2 is today and 44998.9 is past. By the local clock, a day
  // ahead, both would count as past.
  Receive(TaskFrame({.bHistory = true, .dtClose = 44'999.2}));
  Receive(TaskFrame({.bHistory = true, .dtClose = 44'998.9}));
  Receive(TaskFrame({.bHistory = true, .strAccount = "B"}));
  // History tasks must not also be posted as live ones.
  EXPECT_TRUE(TakeTasks(WM_DUMBAR_TASK_FULL_RETURN).empty());

  Receive(DumbarHistoryEnd{}.Bytes());
  auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  // The end names account A, so the task of account B is not in these lists but stays held for the
  // next end.
  EXPECT_EQ(lists[0].strAccountID, "A");
  EXPECT_THAT(lists[0].lstTaskToday, ElementsAre(Field(&TTaskRec::dtClose, 44'999.2)));
  EXPECT_THAT(lists[0].lstTaskHistory, ElementsAre(Field(&TTaskRec::dtClose, 44'998.9)));
  EXPECT_TRUE(m_Log.Contains("MsgID=701 BrokerID=12 Conta=A"));

  // Without an account, every account's lists are gathered, and none is kept; without an id, the id is -1.
  Receive(TaskFrame({.bHistory = true, .strAccount = "A"}));
  Receive(DumbarHistoryEnd{.strAccountID = "", .nMessageID = std::nullopt}.Bytes());
  lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  // Two tasks, not three: the first end had already handed over and cleared the task of A that
  // closed at 44999.2. What remains is the new one of A and the waiting one of B.
  EXPECT_THAT(lists[0].lstTaskToday,
              ElementsAre(Field(&TTaskRec::strAccountID, "A"), Field(&TTaskRec::strAccountID, "B")));
  EXPECT_TRUE(m_Log.Contains("nMsgID=-1 BrokerID=12 Conta= TaskCountToday=2 TaskCountHistory=0"));
  Receive(DumbarHistoryEnd{.strAccountID = "", .nMessageID = std::nullopt}.Bytes());
  lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  // The end before this one emptied the lists of all accounts, yet an end with nothing gathered is
  // still answered with one empty list.
  EXPECT_TRUE(lists[0].lstTaskToday.empty());
}

// The message id is read only when a whole one follows the account; a shorter tail, which no server sends, leaves it
// -1 and still ends the history. The id reaches only the log lines.
TEST_F(DumbarReplies, AHistoryEndReadsItsMessageIdOnlyWhenAWholeOneFollows) {
  using TOperation = TRecordingRoutingManager::TOperation;
  // Both kinds of history end share the layout of account and id but differ in the operation
  // called and in the log prefix, so each tail is tried with both.
  const struct {
    TDumbarReply type;
    TOperation operation;
    std::string_view context;
  } ends[] = {
      {TDumbarReply::TaskHistoryEnd, TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn,
       "TDumbarProtocolDecoder.ProcessDumbarTaskHistoryResult : "},
      {TDumbarReply::CareHistoryEnd, TOperation::AlgoritmosManagerSafeAddDumbarCareReturn,
       "TDumbarProtocolDecoder.ProcessDumbarCareHistoryResult : "},
  };
  const struct {
    TFields tail;
    std::string_view account;
    std::string_view id;
  } tails[] = {
      {TFields().U32(702), "C", "nMsgID=-1"},            // four bytes, too few for an id
      {TFields().I64(703).Zeros(7), "D", "nMsgID=703"},  // an id with more bytes behind it
      {TFields().I64(704), "E", "nMsgID=704"},           // an id alone
  };
  for (const auto& end : ends) {
    for (const auto& tail : tails) {
      // Names the end and the account in a failure message, since the six combinations run through
      // the same lines.
      SCOPED_TRACE(std::string(end.context) + std::string(tail.account));
      Receive(DumbarMessage(end.type, TFields().Text8(tail.account).Append(tail.tail)));
      // Taking the lists in each round keeps the count at one for the next.
      const auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(end.operation);
      ASSERT_EQ(lists.size(), 1u);
      EXPECT_EQ(lists[0].strAccountID, tail.account);
      // The spaces after the id and the account matter: they keep 703 from matching a longer
      // number that begins with the same digits.
      EXPECT_TRUE(m_Log.Contains(fmt::format("{}{} BrokerID=12 Conta={} ", end.context, tail.id, tail.account)));
    }
  }
}

TEST_F(DumbarReplies, ADroppedConnectionLosesTheHistoryReceived) {
  auto peer = LogIn();
  Receive(TaskFrame({.bHistory = true}));
  peer.Close();
  // The client notices the close on its own time. Sending the end before this line appears could
  // find the old history still there.
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Receive(DumbarHistoryEnd{.nMessageID = std::nullopt}.Bytes());
  const auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarTaskReturn);
  ASSERT_EQ(lists.size(), 1u);
  // The end is still answered after the reconnection, but the task received before it is gone.
  EXPECT_TRUE(lists[0].lstTaskToday.empty());
}

// Care orders follow the same paths as tasks: posted at once when live, held until the end when
// history, and with a separate message for a change of status.
TEST_F(DumbarReplies, CareOrdersLiveAndInHistory) {
  Receive(DumbarCare{}.Bytes());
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

  Receive(DumbarCare{.bHistory = true}.Bytes());
  // Day 40000 lies before the server's day, so this order goes to the past list, while the one
  // without a closing time counts as today's.
  Receive(DumbarCare{.bHistory = true, .dtClose = 40'000}.Bytes());
  Receive(DumbarHistoryEnd{.type = TDumbarReply::CareHistoryEnd, .strAccountID = "S", .nMessageID = 55}.Bytes());
  const auto lists = m_Manager.Take<KrovanTaskHistoryListRec>(
      TRecordingRoutingManager::TOperation::AlgoritmosManagerSafeAddDumbarCareReturn);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].lstCareToday.size(), 1u);
  EXPECT_EQ(lists[0].lstCareHistory.size(), 1u);
  // Care and task histories share one record type, and a care end must leave its task lists empty.
  EXPECT_TRUE(lists[0].lstTaskToday.empty());
  EXPECT_TRUE(m_Log.Contains("CareTodayCount=1 CareHistoryCount=1"));

  Receive(DumbarCareStatus{}.Bytes());
  const auto statuses = m_Manager.TakePosted<TCareRec>(WM_DUMBAR_CARE_RESULT_RETURN);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].ccsStatus, TCareStatus::ccsDone);
  EXPECT_EQ(statuses[0].nAllocatedQtd, 7);
}

// Chunks are joined in the order received, and the list is posted once, with the last one. Events
// 1 and 2 wait here until 3 arrives.
TEST_F(DumbarReplies, EventsGatherUntilTheLastChunk) {
  Receive(DumbarTaskEvents{.bLast = false, .lstEvents = {{.nEventID = 1}, {.nEventID = 2}}}.Bytes());
  EXPECT_TRUE(m_Manager.TakePosted<AlgoTaskEventListDesc>(WM_DUMBAR_TASK_EVENT).empty());
  Receive(DumbarTaskEvents{.lstEvents = {{.nEventID = 3}}}.Bytes());
  const auto lists = m_Manager.TakePosted<AlgoTaskEventListDesc>(WM_DUMBAR_TASK_EVENT);
  ASSERT_EQ(lists.size(), 1u);
  const AlgoTaskEventListDesc& list = lists[0];
  EXPECT_EQ(list.nTaskID, 9);
  EXPECT_THAT(list.lstEvents,
              ElementsAre(Field(&AlgoTaskEventDesc::nEventID, 1), Field(&AlgoTaskEventDesc::nEventID, 2),
                          Field(&AlgoTaskEventDesc::nEventID, 3)));
}

TEST_F(DumbarReplies, ResultsStatusesAndValidations) {
  Receive(DumbarMessageResult{}.Bytes());
  const auto results = m_Manager.TakePosted<KrovanDumbarResultRec>(WM_DUMBAR_TASK_MESSAGE_RETURN);
  ASSERT_EQ(results.size(), 1u);
  const KrovanDumbarResultRec& result = results[0];
  EXPECT_EQ(result.nMessageID, 77);
  // A result from the server has -1 here, whereas the client's own report of a sent task carries
  // the task's id. The message id is what ties this one to its request.
  EXPECT_EQ(result.nVelmarID, -1);
  EXPECT_EQ(result.ResultCode, TMessageResultCode::mrcSentToKrovanProxy);
  EXPECT_EQ(result.strMessage, "ok");

  Receive(DumbarTaskStatus{
      .Status = {.ctsStatus = 3, .strMessage = "", .lstAssets = {}, .ByType = SpreadStatusFields(c_SpreadFigures)}}
              .Bytes());
  const std::vector<TTaskRec> statuses = TakeTasks(WM_DUMBAR_TASK_RESULT_RETURN);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].nVelmarID, -1);
  EXPECT_EQ(statuses[0].nTaskID, 501);
  // The type must be set in the status itself, because it decides how the figures at its end are
  // read.
  EXPECT_EQ(statuses[0].Status->ttType, TAlgoTaskType::ttSpread);
  EXPECT_EQ(statuses[0].Status->dSpreadMarket, 2.5);

  Receive(DumbarTaskValidResult{.strValidationUser = "boss", .dtValidation = 45'000.25}.Bytes());
  const auto validations = m_Manager.TakePosted<TTaskValidateRec>(WM_DUMBAR_VALIDATE_TASK_RESULT);
  ASSERT_EQ(validations.size(), 1u);
  EXPECT_EQ(validations[0].nMessageID, -1);
  EXPECT_EQ(validations[0].strValidationUser, "boss");
}

TEST_F(DumbarReplies, OnlyPasswordsThatMustChangeReachTheLogin) {
  for (std::uint8_t result : {0, 1, 2, 3, 4, 5}) Receive(DumbarLoginResult{.LoginResult = result}.Bytes());
  const auto posts = m_Manager.TakePosted<std::int32_t, TLoginKind, TAuthResult>(WM_KROVAN_AUTH_RESULT);
  // Six results go in and three posts come out, so the other three must not reach the login.
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(std::get<1>(posts[0]), TLoginKind{2});
  EXPECT_EQ(std::get<2>(posts[0]), TAuthResult::arPasswordInvalid);
  EXPECT_EQ(std::get<2>(posts[2]), TAuthResult::arPasswordExpired);
}

TEST_F(DumbarReplies, TheServiceStateOfBothDumbarServices) {
  Receive(ServiceState{.nService = c_nDumbarService, .nVersion = 3}.Bytes());
  // The care service shares the message of the task service, so two posts are expected under one
  // id.
  Receive(ServiceState{.nService = c_nDumbarCareService, .state = TServiceState::Connecting, .nVersion = 3}.Bytes());
  const auto states = m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_DUMBAR_CONNECTION_STATE);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(std::get<1>(states[0]), TBrokerConnectionState::hcsBrokerConnected);
  EXPECT_EQ(std::get<0>(states[1]), c_nBroker);
}

TEST_F(DumbarReplies, AServiceWithoutProtocolVersionMakesTheClientReconnect) {
  auto peer = LogIn();
  Receive(ServiceState{.nService = c_nDumbarService, .nVersion = 0}.Bytes());
  // The client closes first, on reading version 0. The peer then closes its own end, and the log
  // line shows that the client went on to reconnect.
  peer.ExpectClosed();
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  EXPECT_TRUE(m_Log.Contains("Serviço conectado com protocolo versão 0, BrokerID=12"));
  // No state may be posted, or the manager would take the service as usable. The extra parentheses
  // keep the macro from splitting its argument at the comma between the template types.
  EXPECT_TRUE((m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(WM_DUMBAR_CONNECTION_STATE).empty()));
}

}  // namespace
}  // namespace velmar::test
