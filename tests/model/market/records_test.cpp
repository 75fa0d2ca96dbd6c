/*
 * Checks the smaller market records: the texts they print, how they merge, swap and compare, and
 * the arithmetic of adjustments and moving averages. Most tests feed plain values to one function
 * and compare the result with a literal, several of them from a table of cases. No state is shared
 * between the tests; those that need a log or a data folder create their own.
 */
#include <gtest/gtest.h>

#include "model/market/adjustments.h"
#include "model/market/agent_records.h"
#include "model/market/agent_summary.h"
#include "model/market/book_records.h"
#include "model/market/file_version.h"
#include "model/market/indicator_data_types.h"
#include "model/market/iv_rank.h"
#include "model/market/market_signals.h"
#include "model/market/replay_records.h"
#include "model/market/security_lists.h"
#include "model/market/serie_requests.h"
#include "model/market/server_files.h"
#include "model/market/ticker_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

TEST(MarketCodes, PrintByTheirWireNumbers) {
  // The values are built from raw numbers, so a renumbered one shows up as a wrong name. What a
  // code without a name prints depends on its type: Unknown for a security type, the number itself
  // for a subtype, and an empty text for a file service.
  const std::pair<std::string, std::string> cases[] = {
      {TickerStateToStr(TTickerState{20}), "tsIrrevocable"},
      {SecurityTypeToStr(TSecurityType{19}), "CorporateFixedIncome"},
      {SecurityTypeToStr(TSecurityType{20}), "Unknown"},
      {SecuritySubTypeToStr(TSecuritySubType{88}), "StockRollover"},
      {SecuritySubTypeToStr(TSecuritySubType{105}), "105"},
      {BrivantoTypeToStr(TBrivantoType{239}), "bt144A"},
      {BrivantoTypeToStr(TBrivantoType{255}), "btBrivantoSyntheticAsset"},
      {SecurityListTypeToStr(TSecurityListType{27}), "slGlobalAssetTickers"},
      {SecurityListTypeToStr(c_slFuturesContracts), "28"},
      {FileServiceToStr(TFileService{21}), "VelmarAI"},
      {FileServiceToStr(TFileService{10}), ""},
      {BookSideToStr(TBookSide{254}), "Both"},
      {ReplayResultToStr(TReplayStatus{255}), "repUnknown"},
      {FrequencySerieUpdateToStr(TFrequencySerieUpdate{10}), "500ms"},
      {FrequencySerieUpdateToStr(TFrequencySerieUpdate{11}), "Unknown"},
      {DataSerieDataTypeToStr(TDataSerieDataType{3}), "None"},
      {SerieRequestOriginToStr(TSerieRequestOrigin{0}), "None    "},
      {IntTripleToStr({TSerieLevel{200}, 5, 2}), "1_5_2"}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(MarketCodes, EveryDisplayNameHasATranslation) {
  const TLogCapture log;
  // Codes without a name are included, so the fallback text needs a translation too.
  for (int code = 0; code < 256; ++code) {
    const std::string texts[] = {BrivantoTypeDisplayName(TBrivantoType(code)), TradeTypeToStr(TTradeType(code)),
                                 LevelToDisplayStr(TSerieLevel(code)),
                                 StateChangeReasonToDisplayStr(TStateChangeReason(code))};
    for (const std::string& text : texts) EXPECT_NE(text, "DUMMY") << code;
  }
  // The functions go into a braced list as pointers, so they must share one signature.
  for (const auto names :
       {AgressAccVolTypeNames, PriorTypeNames, PriorPeriodNames, ValueChoiceNames, AverageTypeNames}) {
    for (const std::string& text : names()) EXPECT_NE(text, "DUMMY") << log.Text();
  }
}

TEST(MarketRecords, HaveTheirLogForms) {
  // The identifiers come out last to first, and date 0 prints as 30/12/1899, day zero of
  // TDateTime.
  EXPECT_EQ(AssetListRequestToStr({{{"A", 'B'}, {"B", 'F'}}, 0, TDaysRequestInterval::driYear}),
            " Count=2 Date=30/12/1899 Interval=Year AssetID=B_F_0 AssetID=A_B_0");
  EXPECT_EQ(ReplayRoomActionRequestToStr({"r", 'B', TReplayRoomAction{9}, "c", 4}),
            R"(Exchange=B ReplayID=4 RoomID="r" Action=RemoveAsset ClientID="c")");
  // 'B' prints as a letter and 12 as a number. In the byte list below, 66, the same code, stays a
  // number.
  EXPECT_EQ((TAssetStateListRequest{{'B', 12}, TTickerState::tsAuctioned, true}.ToString()),
            " Exchanges=[B, 12] State=tsAuctioned Subscribe=True Option=False");
  EXPECT_EQ(IVRankKeyToStr(InitIVRankKey(TIVRankSubscribeType::stIVRank, 45000)), "IVRankType=IVRank");
  EXPECT_EQ(ByteListToStr(TBytes{1, 66}), "1,66");

  // A default record has agent -1, and its lines are divided by CR and LF.
  const auto lines = Split(AgentAssetRecToStr({.curLPBruto = 1.5}), "\r\n");
  ASSERT_EQ(lines.size(), 23U);
  EXPECT_EQ(lines.front(), "Agente ID: -1");
  EXPECT_EQ(lines.back(), "LPBruto: 1.5");
}

TEST(MarketSignals, ASwapExchangesEveryMember) {
  // The two signals differ in each member checked below, and each sets a time stamp that the other
  // leaves out, so a member missed by the swap would keep its old value.
  QuoteAssetSignal trade{.DataSerieID = TDataSerieIdentifier::CreateTradeSerie({"PETR4", 'B'}),
                         .QuoteType = TQuoteSignalKind::qskTrade,
                         .Signal = IntraSignal{.dtDate = 45'000.5, .nTradeNumber = 7, .dPrice = 38.5},
                         .bPriority = true,
                         .TimeStamp = {.bTracking = true, .nTimeStampZephelArrive = 11, .nTimeStampMainDone = 66}};
  QuoteAssetSignal cancel{.DataSerieID = TDataSerieIdentifier::CreateDailySerie({"WINZ24", 'F'}),
                          .QuoteType = TQuoteSignalKind::qskCancel,
                          .Signal = TradeCancel{.dtDate = 45'001, .nTradeNumber = 9},
                          .TimeStamp = {.nTimeStampCalcArrive = 33}};
  swap(trade, cancel);

  EXPECT_EQ(trade.DataSerieID, TDataSerieIdentifier::CreateDailySerie({"WINZ24", 'F'}));
  EXPECT_EQ(trade.QuoteType, TQuoteSignalKind::qskCancel);
  // std::get throws on the wrong alternative, so the kind that is held is asserted first.
  ASSERT_TRUE(std::holds_alternative<TradeCancel>(trade.Signal));
  EXPECT_EQ(std::get<TradeCancel>(trade.Signal).nTradeNumber, 9U);
  EXPECT_FALSE(trade.bPriority);
  EXPECT_FALSE(trade.TimeStamp.bTracking);
  EXPECT_EQ(trade.TimeStamp.nTimeStampCalcArrive, 33);
  // cancel did not set this stamp, so 0 has to replace the 66 that trade had.
  EXPECT_EQ(trade.TimeStamp.nTimeStampMainDone, 0);

  EXPECT_EQ(cancel.DataSerieID, TDataSerieIdentifier::CreateTradeSerie({"PETR4", 'B'}));
  EXPECT_EQ(cancel.QuoteType, TQuoteSignalKind::qskTrade);
  ASSERT_TRUE(std::holds_alternative<IntraSignal>(cancel.Signal));
  EXPECT_EQ(std::get<IntraSignal>(cancel.Signal), (IntraSignal{.dtDate = 45'000.5, .nTradeNumber = 7, .dPrice = 38.5}));
  EXPECT_TRUE(cancel.bPriority);
  EXPECT_TRUE(cancel.TimeStamp.bTracking);
  EXPECT_EQ(cancel.TimeStamp.nTimeStampZephelArrive, 11);
  EXPECT_EQ(cancel.TimeStamp.nTimeStampMainDone, 66);
  EXPECT_EQ(cancel.TimeStamp.nTimeStampCalcArrive, 0);
}

TEST(FileVersion, ParsesLenientlyAndOrdersByNumber) {
  // The empty second part and the x read as 0, and the fifth part is dropped.
  EXPECT_EQ(FileVersionToStr(StrToFileVersion("1..3.x.9")), "1.0.3.0");
  EXPECT_EQ(StrToFileVersion(""), TFileVersionRec{});
  // The parts compare as numbers: as text, 1.10 would come before 1.9.
  EXPECT_GT(StrToFileVersion("1.10"), StrToFileVersion("1.9.9.9"));
}

TEST(Adjustments, CombineAndApply) {
  // The members combine one by one: 1 and 0.5 give 0.5, while 2 with -1 and NaN with 1 both come
  // out as 1.
  const TAdjustMultiplier combined = TAdjustMultiplier{2, 1, NaN}.CombineWith({-1, 0.5, 1});
  EXPECT_EQ((TAdjustMultiplierChecksum{1, 0.5, 1}), combined);
  EXPECT_EQ((TAdjustMultiplierChecksum{NaN, 1, 1}), TAdjustMultiplier::FromSplitMultiplier(NaN));
  // The display settings decide the volume: with splits shown 100 stays 100, and with dividends
  // shown it becomes 300.
  EXPECT_EQ((TAdjustMultiplier{2, 3, 0.5}.ApplyToVolume(100, {.bShowSplits = true})), 100);
  EXPECT_EQ((TAdjustMultiplier{2, 3, 0.5}.ApplyToVolume(100, {.bShowDividends = true})), 300);

  EXPECT_TRUE((TAdjustmentRec{.atTipo = AdjustType::ajtGrupamento, .bSoma = true}.IsSplit()));
  EXPECT_TRUE(TAdjustmentRec{.atTipo = AdjustType::ajtCisao}.IsSplit());
  EXPECT_FALSE(TAdjustmentRec{.atTipo = AdjustType::ajtBonificacao}.IsSplit());
}

TEST(AgentSummary, MergesWithoutLosingOrReorderingLines) {
  // LineOf adds a line for an agent that has none yet, so the order of these calls is the order of
  // the lines.
  TAgentSummary kept{'B'};
  kept.LineOf(7).m_nQuantityBuy = 1;
  kept.LineOf(9).m_nQuantityBuy = 2;
  TAgentSummary received{'F', 45000};
  received.LineOf(5).m_nQuantityBuy = 3;
  received.LineOf(7).m_nQuantityBuy = 4;
  // A line present on both sides takes the received quantity: agent 7 gets 4, not 1 + 4. Agent 9
  // stays, and the new agent 5 goes to the end although it was received first. The date is taken
  // over, the exchange is not.
  kept.Assign(received);

  std::vector<std::pair<int, int>> lines;
  for (const auto& line : kept.m_lstSummaries.Values()) lines.emplace_back(line.m_nAgentID, line.m_nQuantityBuy);
  EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{7, 4}, {9, 2}, {5, 3}}));
  EXPECT_EQ(kept.m_nExchange, 'B');
  EXPECT_EQ(kept.m_dtDate, 45000);
}

TEST(MovingAverage, FollowsItsKindAndRestartsAfterAGap) {
  using enum RuvAverageType;
  struct TCase {
    RuvAverageType kaType;
    int nPeriod;
    std::vector<double> arValues;
    // A NoValue in the input makes the average start over: with period 2, the 4 and 6 after the
    // gap give a new mean of 5. NoValue is compared here, so it must equal itself, which NaN would
    // not.
    std::vector<double> arExpected;
  };
  // A period of n needs n values for its first result, so the output is n - 1 shorter. Arithmetic:
  // 3, 6, 9 give 6, then 6, 9, 18 give 11. Exponential starts from the same 6 and goes half way to
  // each new value: 12, then 7.5. Welles gives the new value a weight of 1/n: (3 * 4 + 8) / 4 = 5.
  // Weighted counts the values 1, 2, 3 times: (3 + 12 + 27) / 6 = 7. Too few values leave an empty
  // result.
  const TCase cases[] = {{kaArithmetic, 3, {3, 6, 9, 18, 3}, {6, 11, 10}},
                         {kaExponential, 3, {3, 6, 9, 18, 3}, {6, 12, 7.5}},
                         {kaMirto, 3, {3, 6, 9, 18, 3}, {6, 12, 7.5}},
                         {kaWelles, 4, {2, 2, 6, 6, 8}, {4, 5}},
                         {kaADX, 4, {2, 2, 6, 6, 8}, {4, 5}},
                         {kaWeighted, 3, {3, 6, 9, 18}, {7, 13}},
                         {kaWelles, 2, {1, 3, NoValue, 4, 6, 9, 1}, {2, NoValue, NoValue, 5, 7, 4}},
                         {kaArithmetic, 2, {NoValue, 2, 4, 8}, {NoValue, 3, 6}},
                         {kaArithmetic, 3, {1, 2}, {}},
                         {kaArithmetic, 1, {1, 2}, {1, 2}}};
  // Each case is copied because ApplyMovingAverage overwrites the values in place and the table is
  // const.
  for (TCase c : cases) {
    ApplyMovingAverage(c.arValues, c.nPeriod, c.kaType);
    EXPECT_EQ(c.arValues, c.arExpected) << EnumName(c.kaType);
  }
}

TEST(IndicatorDefaults, TheRSIPeriodIsNineUntilSet) {
  // The temporary data folder keeps stored settings out of the way, so the default shows.
  const TTempDataFolder folder;
  EXPECT_EQ(GetDefaultRSIPeriod(), 9);
}

}  // namespace
}  // namespace velmar
