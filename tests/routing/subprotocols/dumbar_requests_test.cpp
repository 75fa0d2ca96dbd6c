// The Dumbar requests, byte for byte against frames written by hand.
#include "routing/subprotocols/dumbar_requests.h"
#include "routing/protocol/krovan_fixture.h"
#include "support/dumbar_frames.h"

namespace velmar::test {
namespace {

using sandbox::ToHex;

// All eight bytes differ, so a swapped order or a dropped byte shows in the comparison. In
// decimal, as the log lines print it, this is 72623859790382856.
constexpr std::int64_t c_nMsgID = 0x0102030405060708;

// A request of broker 12 with that message id, as the server must receive it.
TBytes Expected(const auto& request) { return DumbarRequestBytes(request, c_nMsgID); }

// Deriving from the client fixture gives these tests the captured log, which they check along with
// the frames.
class DumbarRequests : public TKrovanFixture {
 protected:
  // Runs a builder on a zeroed buffer of the largest request size and keeps just the bytes it
  // reports as written. A builder that refuses returns 0, which becomes an empty result here.
  TBytes Built(auto build) {
    std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
    const std::size_t size = build(TFrameBuffer(buffer));
    return TBytes(buffer.begin(), buffer.begin() + size);
  }
};

TaskChangeState Change(std::int64_t nTaskID) {
  // 0x1000C is 65548, whose low bits are 0x000C, or 12. The frame therefore carries broker 12,
  // while the log shows 65548.
  return {.nBrokerID = 0x1000C,
          .strAccount = "ACC",
          .strSenha = "pw",
          .nMessageID = c_nMsgID,
          .nTaskID = nTaskID,
          .tsStatus = TAlgoTaskStatus::ctsPaused};
}

// Builds each request from a record with recognisable values, compares it with the bytes written
// by hand, and then looks for the line that the builder logged. The log checks come last because
// they need the builders to have run.
TEST_F(DumbarRequests, TaskActionsAndCareOrders) {
  const TCareActionRec action{
      .nBrokerID = c_nBroker, .strOperatorID = "op", .nMessageID = c_nMsgID, .nCareID = 77, .catAction = 2};
  // Text, number and flag fields are all given values other than their defaults, so that a field
  // left out or written in the wrong place changes the bytes.
  TCareRec care{.nBrokerID = c_nBroker,
                .strSenderAccID = "S1",
                .strOperatorID = "op",
                .nMessageID = c_nMsgID,
                .nCareID = 5,
                .nQtd = 300,
                .dPrice = 1.5,
                .bosSide = TOrderSide::bosSell,
                .strInstruction = "go",
                .bCancel = true};
  care.AssetID.strTicker = "VALE3";
  care.AssetID.nBolsa = 'B';
  // The account is in the record but has no place in the expected frame. Its text, unsent, would
  // stand out in the hex if the builder wrote it.
  const TNewManualOrderRec manual{.nBrokerID = c_nBroker,
                                  .nMessageID = c_nMsgID,
                                  .nTaskID = 9,
                                  .strTicker = "X",
                                  .nQty = 4,
                                  .dPrice = 2.5,
                                  .strAccountID = "unsent"};
  const AlgoTaskEventRequestDesc events{
      .nBrokerID = c_nBroker, .strAccountID = "A", .nMessageID = c_nMsgID, .nTaskID = 3, .nVelmarID = 4};
  // One record serves both the task and the care history, whose expected frames differ in the
  // request type alone.
  const TTaskHistoryRequest history{.nBrokerID = c_nBroker,
                                    .strAccount = "A",
                                    .nMessageID = c_nMsgID,
                                    .dtBegin = 1.5,
                                    .dtEnd = 2.5,
                                    .bHistory = true};
  // The routine crSameSide must go out as 2, the number written in the expected request.
  const TFixAttachmentParams fix{.nBrokerID = c_nBroker,
                                 .strAccount = "A",
                                 .strSenha = "p",
                                 .nMessageID = c_nMsgID,
                                 .nTaskID = 6,
                                 .nBolsa = 'F',
                                 .strTicker = "WIN",
                                 .crRoutine = TCorrectionRoutine::crSameSide};
  const TCareManualFillRec fill{
      .nBrokerID = c_nBroker, .strOperatorID = "o", .nMessageID = c_nMsgID, .nCareID = 8, .nQtd = 10, .dPrice = 3.25};
  const TCashCarryActionRec cash{.nBrokerID = c_nBroker,
                                 .strAccount = "A",
                                 .strSenha = "p",
                                 .nMessageID = c_nMsgID,
                                 .nTaskID = 11,
                                 .ccaAction = 3};
  // The validation status travels in the field that the cash action uses for its action, and
  // vsValid is sent there as 1.
  const TTaskValidateRec validate{.nBrokerID = c_nBroker,
                                  .strAccount = "A",
                                  .strSenha = "p",
                                  .nMessageID = c_nMsgID,
                                  .nTaskID = 12,
                                  .vsValid = TValidationStatus::vsValid};

  // std::function lets lambdas with and without captures stand in one table. Those with captures
  // hold references to the records above, which live until the test ends.
  const struct {
    const char* name;
    std::function<std::size_t(TFrameBuffer)> build;
    TBytes expected;
  } cases[] = {
      // Task -1 is every task of the account, and the frame ends after the password. The broker keeps its low bits.
      {"cancel all", [](TFrameBuffer b) { return BuildCancelDumbarTaskPacket(b, Change(-1)); },
       Expected(CancelTaskRequest{})},
      {"cancel one", [](TFrameBuffer b) { return BuildCancelDumbarTaskPacket(b, Change(0)); },
       Expected(CancelTaskRequest{.nTaskID = 0})},
      {"pause", [](TFrameBuffer b) { return BuildPauseDumbarTaskPacket(b, Change(7)); },
       Expected(PauseTaskRequest{.nTaskID = 7})},
      {"task history", [&](TFrameBuffer b) { return BuildTaskHistoryPacket(b, history); },
       Expected(HistoryRequest{.dtBegin = 1.5, .dtEnd = 2.5})},
      {"care history", [&](TFrameBuffer b) { return BuildCareHistoryPacket(b, history); },
       Expected(HistoryRequest{.type = TDumbarRequest::CareHistory, .dtBegin = 1.5, .dtEnd = 2.5})},
      {"fix attachment", [&](TFrameBuffer b) { return BuildFixAttachmentPacket(b, fix); },
       Expected(FixAttachmentRequest{.nTaskID = 6, .nBolsa = 'F', .strTicker = "WIN", .crRoutine = 2})},
      {"events", [&](TFrameBuffer b) { return BuildEventRequestPacket(b, events); },
       Expected(EventRequest{.nTaskID = 3, .nVelmarID = 4})},
      {"care action", [&](TFrameBuffer b) { return BuildCareActionPacket(b, action); },
       Expected(CareActionRequest{.nCareID = 77, .catAction = 2})},
      {"new care", [&](TFrameBuffer b) { return BuildNewCarePacket(b, care); },
       Expected(NewCareRequest{.nCareID = 5,
                               .strSenderAccID = "S1",
                               .strTicker = "VALE3",
                               .nBolsa = 'B',
                               .bosSide = 2,
                               .nQtd = 300,
                               .dPrice = 1.5,
                               .strInstruction = "go",
                               .bCancel = true})},
      {"manual fill", [&](TFrameBuffer b) { return BuildCareManualFillPacket(b, fill); },
       Expected(CareManualFillRequest{.strOperatorID = "o", .nCareID = 8, .nQtd = 10, .dPrice = 3.25})},
      {"cash action", [&](TFrameBuffer b) { return BuildDumbarCashActionPacket(b, cash); },
       Expected(TaskActionRequest{.nTaskID = 11, .nAction = 3})},
      {"validate", [&](TFrameBuffer b) { return BuildValidateDumbarTaskPacket(b, validate); },
       Expected(TaskActionRequest{.type = TDumbarRequest::ValidateTask, .nTaskID = 12, .nAction = 1})},
      {"manual order", [&](TFrameBuffer b) { return BuildDumbarManualOrderPacket(b, manual); },
       Expected(ManualOrderRequest{.strGHP = "", .nTaskID = 9, .strTicker = "X", .nQty = 4, .dPrice = 2.5})},
  };
  // Hex text makes a failure readable byte by byte, and the case's name says which builder it came
  // from.
  for (const auto& c : cases) EXPECT_EQ(ToHex(Built(c.build)), ToHex(c.expected)) << c.name;
  EXPECT_TRUE(
      m_Log.Contains("TDumbarProtocolDecoder.BuildDumbarManualOrderPacket : BrokerID=12 Qtd=4 Price=2.50 "
                     "GPH= MessageID=72623859790382856 TaskID=9 TimeStamp="));
  // The steering requests share one line; its broker is the whole id, not the low bits sent.
  for (const char* line :
       {"BuildPauseDumbarTaskPacket : BrokerID=65548 Conta=ACC MessageID=72623859790382856 TaskID=7 ",
        "BuildDumbarCashActionPacket : BrokerID=12 Conta=A MessageID=72623859790382856 TaskID=11 ",
        "BuildValidateDumbarTaskPacket : BrokerID=12 Conta=A MessageID=72623859790382856 TaskID=12 "}) {
    // The text stops at the time stamp, whose value changes from run to run.
    EXPECT_TRUE(m_Log.Contains(std::string("TDumbarProtocolDecoder.") + line + "TimeStamp=")) << line;
  }
  // Cancelling all tasks and cancelling task 0 are different requests, and the log must keep -1
  // and 0 apart as the frames do.
  for (const char* line : {
           "BuildCancelDumbarTaskPacket : BrokerID=65548 Conta=ACC MessageID=72623859790382856 TaskID=-1 TimeStamp=",
           "BuildCancelDumbarTaskPacket : BrokerID=65548 Conta=ACC MessageID=72623859790382856 TaskID=0 TimeStamp=",
           "BuildTaskHistoryPacket : BrokerID=12 Conta=A MessageID=72623859790382856 dtBegin=",
           "BuildTaskHistoryPacket MsgID=72623859790382856 BrokerID=12 Conta=A TimeStamp=",
           "BuildCareHistoryPacket : BrokerID=12 Conta=A MessageID=72623859790382856 TimeStamp=",
           "BuildFixAttachmentPacket : Conta=A TaskID=6 AssetID=WIN CRoutine=",
           "BuildEventRequestPacket : Conta=A TaskID=3 VelmarID=4 TimeStamp=",
           "BuildNewCarePacket : ContaSender=S1 Operador=op CareID=5 MessageID=72623859790382856 TimeStamp=",
           "BuildCareActionPacket : Operador=op CareID=77 TimeStamp=",
           "BuildCareManualFillPacket : Operador=o CareID=8 TimeStamp=",
       }) {
    EXPECT_TRUE(m_Log.Contains(std::string("TDumbarProtocolDecoder.") + line)) << line;
  }
  // Days 1.5 and 2.5 are noon of 31 December 1899 and of 1 January 1900.
  EXPECT_TRUE(m_Log.Contains("dtBegin=12/31/1899 dtEnd=01/01/1900 TimeStamp="));
  // The same two days also appear as plain numbers with two decimals in another line of the
  // history request.
  EXPECT_TRUE(m_Log.Contains("DateBegin=1.50 DateEnd=2.50"));
}

// A text's length is sent in one byte. For 300 characters, 0x12C, that byte is 0x2C, or 44, and
// just 44 characters must follow it. Writing all 300 would make the receiver read the rest of the
// text as the next fields.
TEST_F(DumbarRequests, TextsKeepTheLowBitsOfTheirLength) {
  TaskChangeState change = Change(1);
  change.strAccount = std::string(300, 'a');
  // An empty password right behind the long account shows that the next text starts where the
  // shortened one ends.
  change.strSenha = "";
  const TBytes frame = Built([&](TFrameBuffer b) { return BuildPauseDumbarTaskPacket(b, change); });
  EXPECT_EQ(ToHex(frame),
            ToHex(Expected(PauseTaskRequest{.strAccount = std::string(44, 'a'), .strSenha = "", .nTaskID = 1})));
}

// The part common to every new task. The expected requests carry these same values as their
// defaults, so a change here must be matched in support/dumbar_frames.h.
TTaskRec TaskHead() {
  TTaskRec task;
  task.nCorretoraID = c_nBroker;
  task.nMessageID = c_nMsgID;
  task.strAccountID = "A";
  // Wider than 32 bits, so that a wallet id written in four bytes would lose its leading 1 and be
  // noticed.
  task.nWalletID = 0x1'0000'0005;
  task.strSenha = "p";
  task.strName = "n";
  task.bUseTradingHour = true;
  task.tsSource = TTaskSource::atsSpreadForm;
  task.TradeStrategy = TBrokerStrategyType::stDayTrade;
  task.nTaskID = -1;
  // A single care id here. The list has an upper bound, which the last test of this file goes
  // beyond.
  task.lstCareID = {31};
  task.nVelmarID = 41;
  task.dtStart = 1.25;
  task.dtEnd = 2.25;
  task.strOperatorID = "o";
  task.strDeskID = "d";
  task.strMemoID = "m";
  task.bUseCrossMatch = true;
  task.nAutomaticCheckbox = {TAutomaticCheckbox::acInterventions};
  return task;
}

// Builds two frames from one task: first with a strategy that has a parameter block, then, after
// changing the strategy, style and rules, with one that has none.
TEST_F(DumbarRequests, AParticipativeTask) {
  TTaskRec task = TaskHead();
  // The reference points into the task, so the changes made to it between the two builds reach the
  // builder through the task.
  TParticipativaRec& p = task.NewParticipativa();
  p.AssetID.strTicker = "PETR4";
  p.AssetID.nBolsa = 'B';
  p.nTotalQuantity = 1000;
  p.dFinancial = 0.5;
  p.nOrderQuantity = 100;
  p.bosSide = TOrderSide::bosBuy;
  p.dPrice = 10.5;
  p.dWouldPrice = 9.5;
  p.nWouldQuantity = 7;
  p.dWouldFinancial = 8.5;
  p.nWouldQuantityAparente = 6;
  p.dGapLimit = 0.25;
  p.nForceSeconds = 3;
  p.dMarketShare = 0.75;
  p.nFilter = {TTradeFilter::tfDirect};
  p.dFilterPrice = 1.75;
  p.psStrategy = TParticipativaStrategy::psTWAP;
  // The random value is given as 0x105, or 261, which does not fit its one byte in the frame. The
  // low byte, 5, is what must arrive.
  p.Params = TWAPParameters{.nInterventions = 4,
                            .dAggressiveness = 0.5,
                            .bFollowTendency = true,
                            .nRandom = 0x105,
                            .nQtdMaxMarket = 66,
                            .bAutoRedist = true};
  p.aesStyle = TExecutionStyle::aesBestOfferSniper;
  p.dGhostPrice = 11.5;
  p.nClosingAditional = 2;
  // With this as the only rule, the reference asset is written to the frame. The second half adds
  // another rule and the asset drops out.
  p.lprRules = {TLimitPriceRule::lprRefAsset};
  p.dPriceOffset1 = 0.125;
  p.dPriceOffset2 = 0.375;
  p.RefAssetID.strTicker = "IBOV";
  p.RefAssetID.nBolsa = 'B';
  p.nMaxSpread = 9;
  p.dStopPrice = 12.5;
  // This flag belongs to the task and not to its participative part, although both end up in the
  // same frame.
  task.bSendFractionalOrder = true;

  // The TWAP block, its random percentage in one byte; style 3 carries the ghost price twice.
  NewParticipativaRequest expected{.Params = TwapFields({.nInterventions = 4,
                                                         .dAggressiveness = 0.5,
                                                         .bFollowTendency = true,
                                                         .bFinalAdjustment = false,
                                                         .nRandom = 5,
                                                         .bRedistAfterPause = false,
                                                         .nQtdMaxMarket = 66,
                                                         .bAutoRedist = true})};
  // The whole frame is compared here, from the header to the end byte, which the second comparison
  // does not do.
  EXPECT_EQ(ToHex(Built([&](TFrameBuffer b) { return BuildNewTaskParticipativaPacket(b, task); })),
            ToHex(Expected(expected)));

  // Two rules besides the reference asset do not carry it; a strategy without a block goes straight to the style.
  p.lprRules = {TLimitPriceRule::lprRefAsset, TLimitPriceRule::lprLastPrice};
  // The TWAP parameters are still in the record. The strategy must decide what is written, so they
  // have to stay out of the frame.
  p.psStrategy = TParticipativaStrategy::psPegged;
  p.aesStyle = TExecutionStyle::aesFixedPrice;
  // The fixed-price style sends this validity, expected below as 1, where the earlier style sent
  // its ghost price.
  p.btfValidity = TOrderValidity::btfGoodTillCancel;
  const TBytes frame = Built([&](TFrameBuffer b) { return BuildNewTaskParticipativaPacket(b, task); });
  expected.Rules.psStrategy = 13;  // pegged
  expected.Rules.aesStyle = 2;     // a fixed price, which sends its validity
  expected.Params = {};
  expected.btfValidity = 1;
  // A set of rules is sent as bits, one for each rule. Two rules make 4 + 8 = 12.
  expected.lprRules = 12;
  // An absent ticker, unlike an empty one, leaves the reference asset out of the expected frame
  // altogether.
  expected.strRefTicker.reset();
  const TBytes whole = Expected(expected);
  // From the strategy on: its byte, the style's, the validity, then the rest with no reference asset, and the end byte.
  const std::size_t nTail = 1 + 1 + 1 + 8 + 3 * 2 + 2 + 8 + 1 + 1 + 8 + 8 + 4 + 8 + 1 + 1 + 1;
  // Taking the last bytes of a span that is shorter than asked for is undefined, so the size is
  // asserted first. The sum above comes to 60 bytes.
  ASSERT_GT(frame.size(), nTail);
  EXPECT_EQ(ToHex(TByteSpan(frame).last(nTail)), ToHex(TByteSpan(whole).last(nTail)));
  // The tail says nothing about the start of the frame, so the length is checked separately. It
  // stands in bytes 2 and 3, low byte first, and counts the whole frame.
  EXPECT_EQ(frame[2] | frame[3] << 8, std::ssize(frame));
}

// The values differ from field to field wherever possible, since the order of the blocks is what
// is being tested and two equal neighbours could be swapped unseen.
TEST_F(DumbarRequests, ACashAndCarrySpreadWritesItsBlocksInOrder) {
  TTaskRec task = TaskHead();
  TSpreadRec& s = task.NewSpread();
  // The reference into the list holds because no second asset is added. Another emplace_back could
  // move the elements and leave it dangling.
  TSpreadAsset& leg = s.lstAssets.emplace_back();
  leg.AssetID.strTicker = "DOLF25";
  leg.AssetID.nBolsa = 'F';
  leg.nTotalQuantity = 5;
  leg.bosSide = TOrderSide::bosSell;
  leg.nMaxFishing = 3;
  leg.nMinFishing = 1;
  // Sets of options go out as bits, and this one alone is expected as 2.
  leg.nAssetConfig = {TSpreadAssetConfig::sacFishing};
  leg.frRule = TFishingRule::frFirst;
  leg.dFinancial = 0.5;
  // Expected as 19 in the frame. This choice is what brings in the cash-and-carry block, which a
  // cross strategy does not have.
  s.ssStrategy = TSpreadStrategyType::ssCashCarry;
  s.sTarget = 1.5;
  s.nConfig = {TSpreadConfig::scMultiOrder};
  s.nAttachedFishing = 2;
  s.crRoutine = TCorrectionRoutine::crBestOffer;
  s.nAutomatic = 3;
  s.nQtdInterventions = 4;
  s.ccrTaxRate = 1;
  s.dFixedRate = 0.25;
  s.cccConfigs = {TCashCarryConfig::cccUseHoliday};
  // The correction routine of this entry is crAsMarket, sent as 0, while the one of the spread
  // itself is crBestOffer, sent as 1. The two must not be mixed up.
  s.lstDistribution.push_back(
      {.strTicker = "T", .nNewQtd = 6, .ccdDistType = 2, .crType = TCorrectionRoutine::crAsMarket});
  s.dMaxFinAtContras = 7.5;
  s.nBuyBroker = 99;  // not sent for cash and carry
  s.nSellBroker = 8;
  s.strSellAccountID = "SA";
  s.strSellSubAccountID = "SS";
  s.nCorrectionMargin = 9;
  s.bManualQty = true;
  s.dDiffStop = 0.75;
  // Both bytes are set and they differ, so writing just one of them, or writing them in the other
  // order, would change the frame.
  s.nTargetConfig = TSpreadTargetConfigs::FromBits(0x0102);
  s.dSpreadGain = 1.25;
  s.dSpreadLoss = 1.75;
  s.ppPescaPriority = TFishingPriority::ppOptionsOnly;
  s.dExecutionProportion = 0.5;

  // The cash-and-carry block, with the sell side only.
  const NewSpreadRequest expected{
      .lstAssets = {{.nBolsa = 'F',
                     .strTicker = "DOLF25",
                     .nTotalQuantity = 5,
                     .bosSide = 2,
                     .nMaxFishing = 3,
                     .nMinFishing = 1,
                     .nAssetConfig = 2,
                     .frRule = 1,
                     .dFinancial = 0.5}},
      .ssStrategy = 19,
      .sTarget = 1.5,
      .nConfig = 2,
      .nAttachedFishing = 2,
      .crRoutine = 1,
      .nAutomatic = 3,
      .Cash = CashCarry{.nQtdInterventions = 4,
                        .ccrTaxRate = 1,
                        .dFixedRate = 0.25,
                        .cccConfigs = 2,
                        .lstDistribution = {{.strTicker = "T", .nNewQtd = 6, .ccdDistType = 2, .crType = 0}},
                        .dMaxFinAtContras = 7.5,
                        .nSellBroker = 8,
                        .strSellAccountID = "SA",
                        .strSellSubAccountID = "SS"},
      .nCorrectionMargin = 9,
      .bManualQty = true,
      .dDiffStop = 0.75,
      .nTargetConfig = 0x0102,
      .dSpreadGain = 1.25,
      .dSpreadLoss = 1.75,
      .ppPescaPriority = 2,
      .dExecutionProportion = 0.5};
  // One comparison of the complete frame covers the order of the blocks as well as the value of
  // each field.
  EXPECT_EQ(ToHex(Built([&](TFrameBuffer b) { return BuildNewDumbarSpreadPacket(b, task); })),
            ToHex(Expected(expected)));
}

// The common head, the custom part's own fields and nothing of a partner: such a task is short but
// still valid, and must be built rather than refused.
TEST_F(DumbarRequests, ACustomTaskWithoutPartnerEndsAfterItsFlags) {
  TTaskRec task = TaskHead();
  // The part has to exist even though its fields keep their defaults, since it is what marks the
  // task as a custom one.
  task.Custom.emplace();
  EXPECT_EQ(ToHex(Built([&](TFrameBuffer b) { return BuildNewTaskCustomPacket(b, task); })),
            ToHex(Expected(NewCustomRequest{})));
}

// A builder refuses by returning 0 and never by returning part of a frame. The client relies on
// this: it sends nothing and reports the task as mrcUnknown.
TEST_F(DumbarRequests, WhatTheFrameCannotExpressIsNotBuilt) {
  TTaskRec task = TaskHead();
  task.NewParticipativa().psStrategy = TParticipativaStrategy::psVWAP;  // and no VWAP parameters
  TTaskRec cares = TaskHead();
  cares.NewSpread();
  // 256 ids are one more than a single byte can count. Here the task is refused, unlike a long
  // text, which is shortened to the low bits of its length.
  cares.lstCareID.assign(256, 1);
  TaskChangeState change = Change(1);
  // Reduced to the low byte of its length, 5000 or 0x1388, the text would still have 0x88, or 136,
  // characters and overrun the 16 bytes given below.
  change.strAccount = std::string(5000, 'a');  // more than the buffer
  EXPECT_EQ(Built([&](TFrameBuffer b) { return BuildNewTaskParticipativaPacket(b, task); }).size(), 0u);
  EXPECT_EQ(Built([&](TFrameBuffer b) { return BuildNewDumbarSpreadPacket(b, cares); }).size(), 0u);
  // The same task has a spread part but no custom one, and too many care ids besides.
  EXPECT_EQ(Built([&](TFrameBuffer b) { return BuildNewTaskCustomPacket(b, cares); }).size(), 0u);
  // The builder is called directly because Built() always supplies a buffer of the full request
  // size, in which this frame would fit.
  std::array<std::uint8_t, 16> small{};
  EXPECT_EQ(BuildPauseDumbarTaskPacket(small, change), 0u);
}

}  // namespace
}  // namespace velmar::test
