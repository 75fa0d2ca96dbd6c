// The Dumbar requests, byte for byte against frames written by hand.
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/dumbar_decoder.h"

namespace velmar::test {
namespace {

using sandbox::ToHex;

constexpr std::int64_t c_nMsgID = 0x0102030405060708;

// The head of a request: broker 12, the message id, the inner type and the message id again.
TFields Head(std::uint8_t innerType) { return TFields().U16(c_nBroker).I64(c_nMsgID).U8(innerType).I64(c_nMsgID); }

class DumbarRequests : public TKrovanFixture {
 protected:
  TBytes Built(auto build) {
    std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
    const std::size_t size = build(m_Decoder, TFrameBuffer(buffer));
    return TBytes(buffer.begin(), buffer.begin() + size);
  }

  TDumbarProtocolDecoder m_Decoder{m_Client->Protocol()};
};

TaskChangeState Change(std::int64_t nTaskID) {
  return {.nBrokerID = 0x1000C,
          .strAccount = "ACC",
          .strSenha = "pw",
          .nMessageID = c_nMsgID,
          .nTaskID = nTaskID,
          .tsStatus = TAlgoTaskStatus::ctsPaused};
}

TEST_F(DumbarRequests, TaskActionsAndCareOrders) {
  using B = TDumbarProtocolDecoder;
  const TCareActionRec action{
      .nBrokerID = c_nBroker, .strOperatorID = "op", .nMessageID = c_nMsgID, .nCareID = 77, .catAction = 2};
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
  const TNewManualOrderRec manual{.nBrokerID = c_nBroker,
                                  .nMessageID = c_nMsgID,
                                  .nTaskID = 9,
                                  .strTicker = "X",
                                  .nQty = 4,
                                  .dPrice = 2.5,
                                  .strAccountID = "unsent"};
  const AlgoTaskEventRequestDesc events{
      .nBrokerID = c_nBroker, .strAccountID = "A", .nMessageID = c_nMsgID, .nTaskID = 3, .nVelmarID = 4};
  const TTaskHistoryRequest history{.nBrokerID = c_nBroker,
                                    .strAccount = "A",
                                    .nMessageID = c_nMsgID,
                                    .dtBegin = 1.5,
                                    .dtEnd = 2.5,
                                    .bHistory = true};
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
  const TTaskValidateRec validate{.nBrokerID = c_nBroker,
                                  .strAccount = "A",
                                  .strSenha = "p",
                                  .nMessageID = c_nMsgID,
                                  .nTaskID = 12,
                                  .vsValid = TValidationStatus::vsValid};

  const struct {
    const char* name;
    std::function<std::size_t(B&, TFrameBuffer)> build;
    TFields expected;
  } cases[] = {
      // Task -1 is every task of the account, and the frame ends after the password. The broker keeps its low bits.
      {"cancel all", [](B& d, TFrameBuffer b) { return d.BuildCancelDumbarTaskPacket(b, Change(-1)); },
       Head(3).Text8("ACC").Text8("pw")},
      {"cancel one", [](B& d, TFrameBuffer b) { return d.BuildCancelDumbarTaskPacket(b, Change(0)); },
       Head(2).Text8("ACC").Text8("pw").I64(0)},
      {"pause", [](B& d, TFrameBuffer b) { return d.BuildPauseDumbarTaskPacket(b, Change(7)); },
       Head(4).Text8("ACC").Text8("pw").I64(7).U8(9)},
      {"task history", [&](B& d, TFrameBuffer b) { return d.BuildTaskHistoryPacket(b, history); },
       Head(5).Text8("A").Double(1.5).Double(2.5)},
      {"care history", [&](B& d, TFrameBuffer b) { return d.BuildCareHistoryPacket(b, history); },
       Head(11).Text8("A").Double(1.5).Double(2.5)},
      {"fix attachment", [&](B& d, TFrameBuffer b) { return d.BuildFixAttachmentPacket(b, fix); },
       Head(6).Text8("A").Text8("p").I64(6).U8('F').Text8("WIN").U8(2)},
      // The version comes last here, in four bytes.
      {"events", [&](B& d, TFrameBuffer b) { return d.BuildEventRequestPacket(b, events); },
       Head(7).Text8("A").I64(3).I64(4).I32(44)},
      {"care action", [&](B& d, TFrameBuffer b) { return d.BuildCareActionPacket(b, action); },
       Head(12).I64(44).Text8("op").I64(77).U8(2).U16(0)},
      // The ticker goes before its exchange.
      {"new care", [&](B& d, TFrameBuffer b) { return d.BuildNewCarePacket(b, care); },
       Head(13).I64(44).I64(5).Text8("S1").Text8("VALE3").U8('B').U8(2).I64(300).Double(1.5).Text16("go").U8(1)},
      {"manual fill", [&](B& d, TFrameBuffer b) { return d.BuildCareManualFillPacket(b, fill); },
       Head(14).I64(44).Text8("o").I64(8).I64(10).Double(3.25)},
      {"cash action", [&](B& d, TFrameBuffer b) { return d.BuildDumbarCashActionPacket(b, cash); },
       Head(16).I64(44).Text8("A").Text8("p").I64(11).U8(3)},
      {"validate", [&](B& d, TFrameBuffer b) { return d.BuildValidateDumbarTaskPacket(b, validate); },
       Head(17).I64(44).Text8("A").Text8("p").I64(12).U8(1)},
      {"manual order", [&](B& d, TFrameBuffer b) { return d.BuildDumbarManualOrderPacket(b, manual); },
       Head(18).I64(44).U8(0).I64(9).Text8("X").I64(4).Double(2.5)},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(Built(c.build)), ToHex(Frame(10, c.expected))) << c.name;
  EXPECT_TRUE(
      m_Log.Contains("TDumbarProtocolDecoder.BuildDumbarManualOrderPacket : BrokerID=12 Qtd=4 Price=2.50 "
                     "GPH= MessageID=72623859790382856 TaskID=9 TimeStamp="));
  // The steering requests share one line; its broker is the whole id, not the low bits sent.
  for (const char* line :
       {"BuildPauseDumbarTaskPacket : BrokerID=65548 Conta=ACC MessageID=72623859790382856 TaskID=7 ",
        "BuildDumbarCashActionPacket : BrokerID=12 Conta=A MessageID=72623859790382856 TaskID=11 ",
        "BuildValidateDumbarTaskPacket : BrokerID=12 Conta=A MessageID=72623859790382856 TaskID=12 "}) {
    EXPECT_TRUE(m_Log.Contains(std::string("TDumbarProtocolDecoder.") + line + "TimeStamp=")) << line;
  }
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
  EXPECT_TRUE(m_Log.Contains("DateBegin=1.50 DateEnd=2.50"));
}

TEST_F(DumbarRequests, TextsKeepTheLowBitsOfTheirLength) {
  TaskChangeState change = Change(1);
  change.strAccount = std::string(300, 'a');
  change.strSenha = "";
  const TBytes frame = Built([&](auto& d, TFrameBuffer b) { return d.BuildPauseDumbarTaskPacket(b, change); });
  EXPECT_EQ(ToHex(frame), ToHex(Frame(10, Head(4).Text8(std::string(44, 'a')).U8(0).I64(1).U8(9))));
}

TTaskRec TaskHead() {
  TTaskRec task;
  task.nCorretoraID = c_nBroker;
  task.nMessageID = c_nMsgID;
  task.strAccountID = "A";
  task.nWalletID = 0x1'0000'0005;
  task.strSenha = "p";
  task.strName = "n";
  task.bUseTradingHour = true;
  task.tsSource = TTaskSource::atsSpreadForm;
  task.TradeStrategy = TBrokerStrategyType::stDayTrade;
  task.nTaskID = -1;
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

// What TaskHead writes from its trading-hour flag to its window: source 2, day trade 1002, task -1, one care.
TFields ExpectedSchedule(TFields fields) {
  return fields.U8(1).U8(2).I32(1002).I64(-1).U8(1).I64(31).I64(41).Double(1.25).Double(2.25);
}

TFields ExpectedHead(std::uint8_t innerType) {
  return ExpectedSchedule(Head(innerType).I64(44).Text8("A").I32(5).Text8("p").Text8("n"));
}

TEST_F(DumbarRequests, AParticipativeTask) {
  TTaskRec task = TaskHead();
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
  p.Params = TWAPParameters{.nInterventions = 4,
                            .dAggressiveness = 0.5,
                            .bFollowTendency = true,
                            .nRandom = 0x105,
                            .nQtdMaxMarket = 66,
                            .bAutoRedist = true};
  p.aesStyle = TExecutionStyle::aesBestOfferSniper;
  p.dGhostPrice = 11.5;
  p.nClosingAditional = 2;
  p.lprRules = {TLimitPriceRule::lprRefAsset};
  p.dPriceOffset1 = 0.125;
  p.dPriceOffset2 = 0.375;
  p.RefAssetID.strTicker = "IBOV";
  p.RefAssetID.nBolsa = 'B';
  p.nMaxSpread = 9;
  p.dStopPrice = 12.5;
  task.bSendFractionalOrder = true;

  const TFields expected = ExpectedHead(8)
                               .U8('B')
                               .Text8("PETR4")
                               .I64(1000)
                               .Double(0.5)
                               .I64(100)
                               .U8(1)
                               .Double(10.5)
                               .Double(9.5)
                               .I64(7)
                               .Double(8.5)
                               .I64(6)
                               .I32(0)
                               .U8(0)
                               .Double(0.25)
                               .I32(3)
                               .Double(0.75)
                               .U8(4)
                               .Double(1.75)
                               .U8(2)
                               .U8(3)
                               // The TWAP block, its random percentage in one byte.
                               .I32(4)
                               .Double(0.5)
                               .U8(1)
                               .U8(0)
                               .U8(5)
                               .U8(0)
                               .I64(66)
                               .U8(1)
                               // Style 3 carries the ghost price twice.
                               .Double(11.5)
                               .Double(11.5)
                               .Text8("o")
                               .Text8("d")
                               .Text8("m")
                               .U8(1)
                               .U8(0)
                               .I64(2)
                               .U8(0)
                               .U8(4)
                               .Double(0.125)
                               .Double(0.375)
                               // The reference asset, ticker first.
                               .Text8("IBOV")
                               .U8('B')
                               .I32(9)
                               .Double(12.5)
                               .U8(1)
                               .U8(2);
  EXPECT_EQ(ToHex(Built([&](auto& d, TFrameBuffer b) { return d.BuildNewTaskParticipativaPacket(b, task); })),
            ToHex(Frame(10, expected)));

  // Two rules besides the reference asset do not carry it; a strategy without a block goes straight to the style.
  p.lprRules = {TLimitPriceRule::lprRefAsset, TLimitPriceRule::lprLastPrice};
  p.psStrategy = TParticipativaStrategy::psPegged;
  p.aesStyle = TExecutionStyle::aesFixedPrice;
  p.btfValidity = TOrderValidity::btfGoodTillCancel;
  const TBytes frame = Built([&](auto& d, TFrameBuffer b) { return d.BuildNewTaskParticipativaPacket(b, task); });
  const TFields tail = TFields()
                           .U8(13)
                           .U8(2)
                           .U8(1)  // validity
                           .Double(11.5)
                           .Text8("o")
                           .Text8("d")
                           .Text8("m")
                           .U8(1)
                           .U8(0)
                           .I64(2)
                           .U8(0)
                           .U8(12)
                           .Double(0.125)
                           .Double(0.375)
                           .I32(9)
                           .Double(12.5)
                           .U8(1)
                           .U8(2)
                           .U8(3);
  ASSERT_GT(frame.size(), tail.Size());
  EXPECT_EQ(ToHex(TByteSpan(frame).last(tail.Size())), ToHex(tail.Bytes()));
  EXPECT_EQ(frame[2] | frame[3] << 8, std::ssize(frame));
}

TEST_F(DumbarRequests, ACashAndCarrySpreadWritesItsBlocksInOrder) {
  TTaskRec task = TaskHead();
  TSpreadRec& s = task.NewSpread();
  TSpreadAsset& leg = s.lstAssets.emplace_back();
  leg.AssetID.strTicker = "DOLF25";
  leg.AssetID.nBolsa = 'F';
  leg.nTotalQuantity = 5;
  leg.bosSide = TOrderSide::bosSell;
  leg.nMaxFishing = 3;
  leg.nMinFishing = 1;
  leg.nAssetConfig = {TSpreadAssetConfig::sacFishing};
  leg.frRule = TFishingRule::frFirst;
  leg.dFinancial = 0.5;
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
  s.nTargetConfig = TSpreadTargetConfigs::FromBits(0x0102);
  s.dSpreadGain = 1.25;
  s.dSpreadLoss = 1.75;
  s.ppPescaPriority = TFishingPriority::ppOptionsOnly;
  s.dExecutionProportion = 0.5;

  const TFields expected = ExpectedHead(9)
                               .U8(1)
                               .U8('F')
                               .Text8("DOLF25")
                               .I64(5)
                               .U8(2)
                               .I64(3)
                               .I64(1)
                               .U8(2)
                               .U8(1)
                               .Double(0.5)
                               .U8(19)
                               .Double(1.5)
                               .U8(2)
                               .I64(2)
                               .U8(1)
                               .I64(3)
                               .Text8("o")
                               .Text8("d")
                               .Text8("m")
                               .U8(1)
                               .U8(0)
                               // The cash-and-carry block, with the sell side only.
                               .I32(4)
                               .U8(1)
                               .Double(0.25)
                               .U8(2)
                               .I32(1)
                               .Text8("T")
                               .I64(6)
                               .U8(2)
                               .U8(0)
                               .Double(7.5)
                               .I32(8)
                               .Text8("SA")
                               .Text8("SS")
                               .I32(9)
                               .U8(1)
                               .U8(2)
                               .Double(0.75)
                               .U16(0x0102)
                               .Double(1.25)
                               .Double(1.75)
                               .U8(2)
                               .Double(0.5);
  EXPECT_EQ(ToHex(Built([&](auto& d, TFrameBuffer b) { return d.BuildNewDumbarSpreadPacket(b, task); })),
            ToHex(Frame(10, expected)));
}

TEST_F(DumbarRequests, ACustomTaskWithoutPartnerEndsAfterItsFlags) {
  TTaskRec task = TaskHead();
  task.Custom.emplace();
  const TFields expected =
      ExpectedSchedule(Head(10).I64(7).I32(0).Text8("A").I32(5).Text8("p").Text8("n").Text8("o").Text8("d").Text8("m"))
          .U8(1)
          .U8(0);
  EXPECT_EQ(ToHex(Built([&](auto& d, TFrameBuffer b) { return d.BuildNewTaskCustomPacket(b, task); })),
            ToHex(Frame(10, expected)));
}

TEST_F(DumbarRequests, WhatTheFrameCannotExpressIsNotBuilt) {
  TTaskRec task = TaskHead();
  task.NewParticipativa().psStrategy = TParticipativaStrategy::psVWAP;  // and no VWAP parameters
  TTaskRec cares = TaskHead();
  cares.NewSpread();
  cares.lstCareID.assign(256, 1);
  TaskChangeState change = Change(1);
  change.strAccount = std::string(5000, 'a');  // more than the buffer
  EXPECT_EQ(Built([&](auto& d, TFrameBuffer b) { return d.BuildNewTaskParticipativaPacket(b, task); }).size(), 0u);
  EXPECT_EQ(Built([&](auto& d, TFrameBuffer b) { return d.BuildNewDumbarSpreadPacket(b, cares); }).size(), 0u);
  EXPECT_EQ(Built([&](auto& d, TFrameBuffer b) { return d.BuildNewTaskCustomPacket(b, cares); }).size(), 0u);
  std::array<std::uint8_t, 16> small{};
  EXPECT_EQ(m_Decoder.BuildPauseDumbarTaskPacket(small, change), 0u);
  EXPECT_EQ(m_Log.Count("TDumbarProtocolDecoder.BuildPauseDumbarTaskPacket : not built"), 1);
}

}  // namespace
}  // namespace velmar::test
