// The requests to the Dumbar server: new tasks, their steering, histories and care orders.
#include "routing/subprotocols/dumbar_requests.h"

#include <variant>

#include "core/enum_texts.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/structured_log.h"
#include "model/market/zephel_manager.h"
#include "net/connection_log.h"
#include "net/custom_client_processor.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/number_text.h"
#include "routing/subprotocols/dumbar_bodies.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanDumbar = 10;
constexpr std::int64_t c_nRequestVersion = 44;
constexpr std::int64_t c_nCustomRequestVersion = 7;

enum TDumbarRequestType : std::uint8_t {
  drtCancelTask = 2,
  drtCancelAllTasks,
  drtPauseTask,
  drtTaskHistory,
  drtFixAttachment,
  drtEventRequest,
  drtNewParticipativa,
  drtNewSpread,
  drtNewCustom,
  drtCareHistory,
  drtCareAction,
  drtNewCare,
  drtCareManualFill,
  drtCashAction = 16,
  drtValidateTask,
  drtManualOrder,
};

// A text behind a two-byte length; a bare std::string goes behind one byte.
struct TText16 {
  const std::string& strText;
};

// An asset as the server knows it, and in which order its two fields go.
struct TServerAsset {
  TAssetIdentifier AssetID;
  bool bTickerFirst = false;
};

TServerAsset MappedBack(const TAssetIdentifier& AssetID, bool bTickerFirst = false) {
  const TZephelManager* manager = g_ZephelManager;
  return {manager ? manager->DeTranslateAssetID(AssetID) : AssetID, bTickerFirst};
}

// A count that the server takes in one byte.
std::uint8_t Count8(std::size_t count) {
  if (count > 255) throw EEncodeOverflow(fmt::format("List of {} entries behind a one-byte count", count));
  return static_cast<std::uint8_t>(count);
}

// One request frame:
//    0  byte     STX
//    1  byte     outer id 10
//    2  uint16   length of the whole frame
//    4  uint16   broker id, its low 16 bits
//    6  int64    message id
//   14  byte     inner type, TDumbarRequestType
//   15  int64    the message id again
//   23           the body, and the ETX
// A str8 or str16 here is ANSI behind a length that counts the text's UTF-16 units, of which only the low 8 or 16
// bits are kept. A flag takes a byte, a set the width of its mask.
class TDumbarRequest {
 public:
  TDumbarRequest(TFrameBuffer buffer, std::uint8_t innerType, std::int64_t nBrokerID, std::int64_t nMessageID)
      : m_Out(buffer) {
    Fields(STX, MsgToKrovanDumbar, std::uint16_t{0}, static_cast<std::uint16_t>(nBrokerID), nMessageID, innerType,
           nMessageID);
  }

  TDumbarRequest& Fields(const auto&... fields) {
    (Field(fields), ...);
    return *this;
  }

  std::size_t Finish() {
    Fields(ETX);
    m_Out.At(2).Word(static_cast<std::uint16_t>(m_Out.Position()));
    return m_Out.Position();
  }

 private:
  template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) void Field(T value) { m_Out.Write(value); }
  void Field(bool value) { m_Out.Boolean(value); }
  template <class E, class Mask>
  void Field(const TEnumSet<E, Mask>& set) {
    m_Out.Write(set.Bits());
  }
  void Field(const std::string& text) { Text(text, 0xFF); }
  void Field(const TText16& text) { Text(text.strText, 0xFFFF); }
  void Field(const TServerAsset& asset) {
    if (asset.bTickerFirst) {
      Fields(asset.AssetID.strTicker, asset.AssetID.nBolsa);
    } else {
      Fields(asset.AssetID.nBolsa, asset.AssetID.strTicker);
    }
  }

  // The server counts a text in UTF-16 units and keeps only the low bits of that count.
  void Text(const std::string& text, std::size_t mask) {
    const std::string ansi = Utf8ToAnsi(text);
    const std::size_t length = std::min(Utf16Length(text) & mask, ansi.size());
    if (mask == 0xFF) {
      m_Out.Byte(static_cast<std::uint8_t>(length));
    } else {
      m_Out.Word(static_cast<std::uint16_t>(length));
    }
    m_Out.Bytes(AsBytes(std::string_view(ansi).substr(0, length)));
  }

  TByteWriter m_Out;
};

// What cannot be expressed is not sent.
std::size_t Encoded(std::string_view operation, auto build) {
  std::size_t size = 0;
  Guarded([&] { size = build(); },
          [&](const std::string&) {
            AppendLogAlgoritmos("TDumbarProtocolDecoder.{} : not built : {}", operation, DescribeCurrentException());
          });
  return size;
}

std::int64_t TimeStamp() { return GetNanoTickCount(); }

// Every new task ends its head with when and how it trades, the cares it works and its window:
//   trading hours      byte     keep to the trading hours
//   task source        byte     TTaskSource
//   trade strategy     int32    the 16 bits of TBrokerStrategyType, zero-extended
//   task id            int64
//   cares              byte count, then an int64 care id each
//   local order id     int64
//   start, end         double each   date-times
void WriteTaskSchedule(TDumbarRequest& out, const TTaskRec& task) {
  out.Fields(task.bUseTradingHour, task.tsSource, static_cast<std::int32_t>(Ord(task.TradeStrategy)), task.nTaskID,
             Count8(task.lstCareID.size()));
  for (std::int64_t nCareID : task.lstCareID) out.Fields(nCareID);
  out.Fields(task.nVelmarID, task.dtStart, task.dtEnd);
}

// The head that participative and spread tasks share:
//   version            int64    44
//   account            str8
//   wallet id          int32    its low 32 bits
//   routing password   str8
//   task name          str8
//   the schedule       (WriteTaskSchedule)
void WriteTaskHead(TDumbarRequest& out, const TTaskRec& task) {
  out.Fields(c_nRequestVersion, task.strAccountID, static_cast<std::int32_t>(task.nWalletID), task.strSenha,
             task.strName);
  WriteTaskSchedule(out, task);
}

// What the time-sliced strategies start with:
//   interventions      int32
//   aggressiveness     double
//   follow tendency    byte
//   final adjustment   byte
//   random             byte     percent, its low 8 bits
//   redistribute after a pause   byte
//   most at market     int64
//   redistribute by itself       byte
void WriteTwapPrefix(TDumbarRequest& out, const TWAPParameters& twap) {
  out.Fields(twap.nInterventions, twap.dAggressiveness, twap.bFollowTendency, twap.bFinalAdjustment,
             static_cast<std::uint8_t>(twap.nRandom), twap.bRedistAfterPause, twap.nQtdMaxMarket, twap.bAutoRedist);
}

// The two sides of a cross:
//   buy broker         int32
//   buy account        str8
//   buy sub-account    str8
//   buy quantity       int64
//   buy financial      double
//   buy limit price    double
//   buy most share     double
//   the same seven for the sell side
void WriteSides(TDumbarRequest& out, const TCrossSides& sides) {
  out.Fields(sides.nBuyBroker, sides.strBuyAccountID, sides.strBuySubAccountID, sides.nBuyQtd, sides.dBuyFin,
             sides.dBuyLimitPrice, sides.dBuyMaxPart);
  out.Fields(sides.nSellBroker, sides.strSellAccountID, sides.strSellSubAccountID, sides.nSellQtd, sides.dSellFin,
             sides.dSellLimitPrice, sides.dSellMaxPart);
}

// The parameters of each strategy:
//   VWAP               the TWAP prefix (WriteTwapPrefix), then reserves' begin and end, double each
//   TWAP               the TWAP prefix
//   POV                aggressiveness double, least quantity int64
//   sniper             least quantity int64
//   best execution     mini share double, mini ticker str8, book depth byte
//   scale-in           aggressiveness double, least quantity int64, levels int32 count, then each level's
//                      least price, most price and market share, double each
//   TWAP cross         the TWAP prefix, the sides (WriteSides), mid price byte TMidPriceType, least quantity
//                      int64, fill at market byte
//   VWAP cross         as a TWAP cross, then reserves' begin and end, double each
//   POV cross          aggressiveness double, least quantity int64, the sides, mid price byte, fill at market byte
//   sniper cross       the sides, least quantity int64
//   iceberg            the exchange's own iceberg byte
//   switch             stop-loss quantity int32, stop-loss limit double, stop-loss trigger double, most shown
//                      byte, pegged configuration int32, differential double
//   auction, none      nothing
struct TStrategyBlockWriter {
  TDumbarRequest& out;

  void operator()(const std::monostate&) const {}
  void operator()(const AuctionParameters&) const {}
  void operator()(const TWAPParameters& p) const { WriteTwapPrefix(out, p); }
  void operator()(const VWAPParameters& p) const {
    WriteTwapPrefix(out, p);
    out.Fields(p.dtBeginReserves, p.dtEndReserves);
  }
  void operator()(const POVParameters& p) const { out.Fields(p.dAggressiveness, p.nMinQtd); }
  void operator()(const SniperParameters& p) const { out.Fields(p.nMinQtd); }
  void operator()(const BestExecParameters& p) const { out.Fields(p.dMiniPercentage, p.strMiniTicker, p.bDeepQty); }
  void operator()(const ScaleInParameters& p) const {
    out.Fields(p.dAggressiveness, p.nMinQtd, static_cast<std::int32_t>(p.lstScaleIn.size()));
    for (const TScaleIn& level : p.lstScaleIn) out.Fields(level.dPriceMin, level.dPriceMax, level.dMShare);
  }
  void operator()(const TWAPCrossParameters& p) const {
    WriteTwapPrefix(out, p);
    WriteSides(out, p);
    out.Fields(p.mptPriceType, p.nMinQtd, p.bFillAtMarket);
  }
  void operator()(const VWAPCrossParameters& p) const {
    WriteTwapPrefix(out, p);
    WriteSides(out, p);
    out.Fields(p.mptPriceType, p.nMinQtd, p.bFillAtMarket, p.dtBeginReserves, p.dtEndReserves);
  }
  void operator()(const POVCrossParameters& p) const {
    out.Fields(p.dAggressiveness, p.nMinQtd);
    WriteSides(out, p);
    out.Fields(p.mptPriceType, p.bFillAtMarket);
  }
  void operator()(const SniperCrossParameters& p) const {
    WriteSides(out, p);
    out.Fields(p.nMinQtd);
  }
  void operator()(const IcebergParameters& p) const { out.Fields(p.bIcebergB3); }
  void operator()(const SwitchParameters& p) const {
    out.Fields(p.nStopLossQtd, p.dLimitStopLoss, p.dTriggerStopLoss, p.bQtdMaxVisivel, p.nPeggedConfig, p.dDiferential);
  }
};

// The alternative of the parameters that a strategy carries; the single-order, auction and pegged strategies and
// those unknown here carry none.
std::size_t StrategyParamsIndex(TParticipativaStrategy strategy) {
  using enum TParticipativaStrategy;
  switch (strategy) {
    case psBasket:
    case psAuction:
    case psPegged: return 0;
    case psSwitch: return std::variant_size_v<TParticipativaParams> - 1;
    default: return Ord(strategy) < Ord(psSwitch) ? Ord(strategy) : 0;
  }
}

// The strategy's parameters (TStrategyBlockWriter), where it carries any; a task whose parameters are of another
// strategy is not built.
void WriteStrategyBlock(TDumbarRequest& out, const TParticipativaRec& task) {
  const std::size_t index = StrategyParamsIndex(task.psStrategy);
  if (index == 0) return;
  if (task.Params.index() != index)
    throw EEncodeOverflow(fmt::format("No parameters for strategy {}", Ord(task.psStrategy)));
  std::visit(TStrategyBlockWriter{out}, task.Params);
}

// A hedge of a participative task:
//   broker id          int32
//   account            str8
//   sub-account        str8
//   ticker             str8     as it stands
//   exchange           byte     as it stands
//   side               byte     TOrderSide
//   hedge type         byte     THedgeType
//   quantity           int64
//   hedge factor       double
//   rounding percent   double
//   ratio kind         byte
//   A/B ratio          double
void WriteHedge(TDumbarRequest& out, const THedgeParameters& hedge) {
  out.Fields(hedge.nCorretoraID, hedge.strAccountID, hedge.strSubAccountID, hedge.HedgeID.strTicker,
             hedge.HedgeID.nBolsa, hedge.bosSide, hedge.htHedgeType, hedge.nQuantity, hedge.dHedgeFactor,
             hedge.dRoundHedgePerc, hedge.hrtRatioType, hedge.dABRatio);
}

// The body of a participative task, after the task head:
//   exchange, ticker   byte, str8   as the server knows the asset (MappedBack)
//   total quantity     int64
//   financial          double
//   order quantity     int64
//   side               byte     TOrderSide
//   price              double
//   would price        double
//   would quantity     int64
//   would financial    double
//   would shown qty    int64
//   hedges             int32 count, then each (WriteHedge)
//   configurations     byte     TParticipativaConfigs
//   gap limit          double
//   force seconds      int32
//   market share       double
//   trade filters      byte     TTradeFilters
//   filter price       double
//   strategy           byte     TParticipativaStrategy
//   execution style    byte     TExecutionStyle
//   the parameters     (WriteStrategyBlock)
//   validity           byte     TOrderValidity, for aesFixedPrice only
//   ghost price        double   for aesBestOfferSniper only, a first time
//   ghost price        double
//   operator, desk, memo        str8 each
//   cross match, start paused   byte each
//   closing additional int64
//   closing rest       byte
//   price rules        byte     TLimitPriceRules
//   price offsets      double each, the first and the second
//   reference asset    ticker str8, exchange byte, mapped back; only when the rules are lprRefAsset alone
//   most spread        int32
//   stop price         double
//   fractional orders  byte
//   automatic boxes    byte     TAutomaticCheckboxes
void WriteParticipativa(TDumbarRequest& out, const TTaskRec& task, const TParticipativaRec& p) {
  out.Fields(MappedBack(p.AssetID), p.nTotalQuantity, p.dFinancial, p.nOrderQuantity, p.bosSide, p.dPrice,
             p.dWouldPrice, p.nWouldQuantity, p.dWouldFinancial, p.nWouldQuantityAparente,
             static_cast<std::int32_t>(p.lstHedge.size()));
  for (const THedgeParameters& hedge : p.lstHedge) WriteHedge(out, hedge);
  out.Fields(p.pcConfigs, p.dGapLimit, p.nForceSeconds, p.dMarketShare, p.nFilter, p.dFilterPrice, p.psStrategy,
             p.aesStyle);
  WriteStrategyBlock(out, p);
  if (p.aesStyle == TExecutionStyle::aesFixedPrice) out.Fields(p.btfValidity);
  // The server reads the ghost price of this style twice.
  if (p.aesStyle == TExecutionStyle::aesBestOfferSniper) out.Fields(p.dGhostPrice);
  out.Fields(p.dGhostPrice, task.strOperatorID, task.strDeskID, task.strMemoID, task.bUseCrossMatch, task.bStartPaused,
             p.nClosingAditional, p.bClosingRest, p.lprRules, p.dPriceOffset1, p.dPriceOffset2);
  if (p.lprRules == TLimitPriceRules{TLimitPriceRule::lprRefAsset}) out.Fields(MappedBack(p.RefAssetID, true));
  out.Fields(p.nMaxSpread, p.dStopPrice, task.bSendFractionalOrder, task.nAutomaticCheckbox);
}

// The body of a spread task, after the task head:
//   legs               byte count, then each:
//     exchange, ticker byte, str8   mapped back
//     total quantity   int64
//     side             byte     TOrderSide
//     most fishing     int64
//     least fishing    int64
//     configurations   byte     TSpreadAssetConfigs
//     fishing rule     byte     TFishingRule
//     financial        double
//   strategy           byte     TSpreadStrategyType
//   target             double
//   configurations     byte     TSpreadConfigs
//   attached fishing   int64
//   correction routine byte     TCorrectionRoutine
//   automatic          int64
//   operator, desk, memo        str8 each
//   cross match, start paused   byte each
//   combined price     double   for ssRatioCasadoDolar only
//   for ssCashCarry only:
//     interventions    int32
//     tax rate         byte
//     fixed rate       double
//     configurations   byte     TCashCarryConfigs
//     distribution     int32 count, then each: ticker str8, new quantity int64, kind byte, routine byte
//     most financial at the counterparts   double
//     sell broker int32, sell account str8, sell sub-account str8
//   for a cross strategy only (IsCrossSpreadStrategy): buy broker int32, account str8, sub-account str8, then the
//   same for the sell side
//   correction margin  int32
//   manual quantity    byte
//   automatic boxes    byte     TAutomaticCheckboxes
//   stop difference    double
//   target configs     uint16   TSpreadTargetConfigs
//   spread gain        double
//   spread loss        double
//   fishing priority   byte     TFishingPriority
//   execution share    double
void WriteSpread(TDumbarRequest& out, const TTaskRec& task, const TSpreadRec& s) {
  out.Fields(Count8(s.lstAssets.size()));
  for (const TSpreadAsset& asset : s.lstAssets) {
    out.Fields(MappedBack(asset.AssetID), asset.nTotalQuantity, asset.bosSide, asset.nMaxFishing, asset.nMinFishing,
               asset.nAssetConfig, asset.frRule, asset.dFinancial);
  }
  out.Fields(s.ssStrategy, s.sTarget, s.nConfig, s.nAttachedFishing, s.crRoutine, s.nAutomatic, task.strOperatorID,
             task.strDeskID, task.strMemoID, task.bUseCrossMatch, task.bStartPaused);
  if (s.ssStrategy == TSpreadStrategyType::ssRatioCasadoDolar) out.Fields(s.dCasado);
  if (s.ssStrategy == TSpreadStrategyType::ssCashCarry) {
    out.Fields(s.nQtdInterventions, s.ccrTaxRate, s.dFixedRate, s.cccConfigs,
               static_cast<std::int32_t>(s.lstDistribution.size()));
    for (const TCashDistribution& entry : s.lstDistribution)
      out.Fields(entry.strTicker, entry.nNewQtd, entry.ccdDistType, entry.crType);
    out.Fields(s.dMaxFinAtContras, s.nSellBroker, s.strSellAccountID, s.strSellSubAccountID);
  }
  if (IsCrossSpreadStrategy(s.ssStrategy)) {
    out.Fields(s.nBuyBroker, s.strBuyAccountID, s.strBuySubAccountID, s.nSellBroker, s.strSellAccountID,
               s.strSellSubAccountID);
  }
  out.Fields(s.nCorrectionMargin, s.bManualQty, task.nAutomaticCheckbox, s.dDiffStop, s.nTargetConfig, s.dSpreadGain,
             s.dSpreadLoss, s.ppPescaPriority, s.dExecutionProportion);
}

// The partner strategy of a custom task:
//   exchange, ticker   byte, str8   mapped back
//   quantity           int64
//   reentry allowed    byte
//   least, most target double each
//   least book qty     int64
//   market share       double   percent
//   breakeven          int64
//   stop loss          int64
//   spread loss        int64
//   market makers      byte count, then an int32 broker id each
//   zero the position  byte
void WriteBrisan(TDumbarRequest& out, const TCustomBrisanRec& b) {
  out.Fields(MappedBack(b.AssetID), b.nQtd, b.bAllowReentry, b.dTargetMin, b.dTargetMax, b.nBookMinQtd,
             b.dMarketSharePerc, b.nBreakeven, b.nStopLoss, b.nSpreadLoss, Count8(b.lstMarketMakers.size()));
  for (std::int32_t nBroker : b.lstMarketMakers) out.Fields(nBroker);
  out.Fields(b.bZeroPosition);
}

template <class T>
const T& Required(const std::optional<T>& value, std::string_view what) {
  if (!value) throw EEncodeOverflow(fmt::format("Task without its {} parameters", what));
  return *value;
}

void LogNewTask(std::string_view operation, const TTaskRec& task, const std::string& strategy,
                std::string_view tickerLabel) {
  AppendLogAlgoritmos(
      "TDumbarProtocolDecoder.{} : BrokerID={} Conta={} MessageID={} VelmarID={} TaskID={} Strategy={} {}={} "
      "TimeStamp={}",
      operation, task.nCorretoraID, task.strAccountID, task.nMessageID, task.nVelmarID, task.nTaskID, strategy,
      tickerLabel, TaskAssetListToString(task), TimeStamp());
}

// The steering of a running task: cancel, pause, validation and cash-and-carry actions.
void LogTaskAction(std::string_view operation, const auto& request) {
  AppendLogAlgoritmos("TDumbarProtocolDecoder.{} : BrokerID={} Conta={} MessageID={} TaskID={} TimeStamp={}", operation,
                      request.nBrokerID, request.strAccount, request.nMessageID, request.nTaskID, TimeStamp());
}

// A task action whose fields are always the same: the request, then the shared log line.
std::size_t BuildTaskAction(std::string_view operation, TFrameBuffer buffer, std::uint8_t innerType,
                            const auto& request, const auto&... fields) {
  return Encoded(operation, [&] {
    const std::size_t size =
        TDumbarRequest(buffer, innerType, request.nBrokerID, request.nMessageID).Fields(fields...).Finish();
    LogTaskAction(operation, request);
    return size;
  });
}

}  // namespace

// A new participative task: the task head (WriteTaskHead), then its body (WriteParticipativa).
std::size_t BuildNewTaskParticipativaPacket(TFrameBuffer buffer, const TTaskRec& task) {
  return Encoded("BuildNewTaskParticipativaPacket", [&] {
    const TParticipativaRec& p = Required(task.Participativa, "participative");
    TDumbarRequest out(buffer, drtNewParticipativa, task.nCorretoraID, task.nMessageID);
    WriteTaskHead(out, task);
    WriteParticipativa(out, task, p);
    const std::size_t size = out.Finish();
    LogNewTask("BuildNewTaskParticipativaPacket", task, ParticipativaTypeToString(p.psStrategy), "Ticker");
    return size;
  });
}

// A new spread task: the task head (WriteTaskHead), then its body (WriteSpread).
std::size_t BuildNewDumbarSpreadPacket(TFrameBuffer buffer, const TTaskRec& task) {
  return Encoded("BuildNewDumbarSpreadPacket", [&] {
    const TSpreadRec& spread = Required(task.Spread, "spread");
    TDumbarRequest out(buffer, drtNewSpread, task.nCorretoraID, task.nMessageID);
    WriteTaskHead(out, task);
    WriteSpread(out, task, spread);
    const std::size_t size = out.Finish();
    LogNewTask("BuildNewDumbarSpreadPacket", task, SpreadTargetToString(spread.ssStrategy), "Tickers");
    return size;
  });
}

// A new custom task:
//   version            int64    7
//   custom type        int32    TCustomType
//   account            str8
//   wallet id          int32    its low 32 bits
//   routing password   str8
//   task name          str8
//   operator, desk, memo        str8 each
//   the schedule       (WriteTaskSchedule)
//   cross match, start paused   byte each
//   the partner's      (WriteBrisan), for tptBrisan only
std::size_t BuildNewTaskCustomPacket(TFrameBuffer buffer, const TTaskRec& task) {
  return Encoded("BuildNewTaskCustomPacket", [&] {
    const TCustomRec& custom = Required(task.Custom, "custom");
    TDumbarRequest out(buffer, drtNewCustom, task.nCorretoraID, task.nMessageID);
    out.Fields(c_nCustomRequestVersion, static_cast<std::int32_t>(Ord(custom.tptType)), task.strAccountID,
               static_cast<std::int32_t>(task.nWalletID), task.strSenha, task.strName, task.strOperatorID,
               task.strDeskID, task.strMemoID);
    WriteTaskSchedule(out, task);
    out.Fields(task.bUseCrossMatch, task.bStartPaused);
    if (custom.tptType == TCustomType::tptBrisan) WriteBrisan(out, Required(custom.Brisan, "partner"));
    const std::size_t size = out.Finish();
    LogNewTask("BuildNewTaskCustomPacket", task, BareEnumNameOr(custom.tptType, ""), "Tickers");
    return size;
  });
}

// The cancel of a task, or with task id -1 of every task of the account (inner drtCancelAllTasks):
//   account            str8
//   routing password   str8
//   task id            int64    not for every task
std::size_t BuildCancelDumbarTaskPacket(TFrameBuffer buffer, const TaskChangeState& change) {
  return Encoded("BuildCancelDumbarTaskPacket", [&] {
    // Task id -1 stands for every task of the account.
    const bool bAll = change.nTaskID == -1;
    TDumbarRequest out(buffer, bAll ? drtCancelAllTasks : drtCancelTask, change.nBrokerID, change.nMessageID);
    out.Fields(change.strAccount, change.strSenha);
    if (!bAll) out.Fields(change.nTaskID);
    const std::size_t size = out.Finish();
    LogTaskAction("BuildCancelDumbarTaskPacket", change);
    return size;
  });
}

// A task's pause or resumption:
//   account            str8
//   routing password   str8
//   task id            int64
//   status             byte     TAlgoTaskStatus
std::size_t BuildPauseDumbarTaskPacket(TFrameBuffer buffer, const TaskChangeState& change) {
  return BuildTaskAction("BuildPauseDumbarTaskPacket", buffer, drtPauseTask, change, change.strAccount, change.strSenha,
                         change.nTaskID, change.tsStatus);
}

// An account's tasks over a period:
//   account            str8
//   begin, end         double each   date-times
std::size_t BuildTaskHistoryPacket(TFrameBuffer buffer, const TTaskHistoryRequest& request) {
  return Encoded("BuildTaskHistoryPacket", [&] {
    const std::size_t size = TDumbarRequest(buffer, drtTaskHistory, request.nBrokerID, request.nMessageID)
                                 .Fields(request.strAccount, request.dtBegin, request.dtEnd)
                                 .Finish();
    const std::int64_t nNow = TimeStamp();
    AppendLogAlgoritmos(
        "TDumbarProtocolDecoder.BuildTaskHistoryPacket : BrokerID={} Conta={} MessageID={} dtBegin={} dtEnd={} "
        "TimeStamp={}",
        request.nBrokerID, request.strAccount, request.nMessageID, DateToStr(request.dtBegin), DateToStr(request.dtEnd),
        nNow);
    GuardedSilent("TDumbarProtocolDecoder.BuildTaskHistoryPacket", [&] {
      LogStructured(
          "TDumbarProtocolDecoder.BuildTaskHistoryPacket MsgID=%d BrokerID=%d Conta=%s TimeStamp=%d DateBegin=%f "
          "DateEnd=%f",
          {request.nMessageID, request.nBrokerID, request.strAccount, nNow, request.dtBegin, request.dtEnd});
    });
    return size;
  });
}

// An account's care orders over a period: the layout of BuildTaskHistoryPacket.
std::size_t BuildCareHistoryPacket(TFrameBuffer buffer, const TTaskHistoryRequest& request) {
  return Encoded("BuildCareHistoryPacket", [&] {
    const std::size_t size = TDumbarRequest(buffer, drtCareHistory, request.nBrokerID, request.nMessageID)
                                 .Fields(request.strAccount, request.dtBegin, request.dtEnd)
                                 .Finish();
    AppendLogAlgoritmos(
        "TDumbarProtocolDecoder.BuildCareHistoryPacket : BrokerID={} Conta={} MessageID={} TimeStamp={}",
        request.nBrokerID, request.strAccount, request.nMessageID, TimeStamp());
    return size;
  });
}

// A task's correction routine for an asset:
//   account            str8
//   routing password   str8
//   task id            int64
//   exchange           byte     as it stands
//   ticker             str8
//   routine            byte     TCorrectionRoutine
std::size_t BuildFixAttachmentPacket(TFrameBuffer buffer, const TFixAttachmentParams& params) {
  return Encoded("BuildFixAttachmentPacket", [&] {
    const std::size_t size = TDumbarRequest(buffer, drtFixAttachment, params.nBrokerID, params.nMessageID)
                                 .Fields(params.strAccount, params.strSenha, params.nTaskID, params.nBolsa,
                                         params.strTicker, params.crRoutine)
                                 .Finish();
    AppendLogAlgoritmos(
        "TDumbarProtocolDecoder.BuildFixAttachmentPacket : Conta={} TaskID={} AssetID={} CRoutine={} "
        "TimeStamp={}",
        params.strAccount, params.nTaskID, params.strTicker, CorrectionRoutineToString(params.crRoutine), TimeStamp());
    return size;
  });
}

// A task's events:
//   account            str8
//   task id            int64
//   local order id     int64
//   version            int32    44
std::size_t BuildEventRequestPacket(TFrameBuffer buffer, const AlgoTaskEventRequestDesc& request) {
  return Encoded("BuildEventRequestPacket", [&] {
    // This request carries its version last, in four bytes.
    const std::size_t size = TDumbarRequest(buffer, drtEventRequest, request.nBrokerID, request.nMessageID)
                                 .Fields(request.strAccountID, request.nTaskID, request.nVelmarID,
                                         static_cast<std::int32_t>(c_nRequestVersion))
                                 .Finish();
    AppendLogAlgoritmos("TDumbarProtocolDecoder.BuildEventRequestPacket : Conta={} TaskID={} VelmarID={} TimeStamp={}",
                        request.strAccountID, request.nTaskID, request.nVelmarID, TimeStamp());
    return size;
  });
}

// An action on a care order:
//   version            int64    44
//   operator           str8
//   care id            int64
//   action             byte
//   reject message     str16
std::size_t BuildCareActionPacket(TFrameBuffer buffer, const TCareActionRec& action) {
  return Encoded("BuildCareActionPacket", [&] {
    const std::size_t size = TDumbarRequest(buffer, drtCareAction, action.nBrokerID, action.nMessageID)
                                 .Fields(c_nRequestVersion, action.strOperatorID, action.nCareID, action.catAction,
                                         TText16{action.strRejectMsg})
                                 .Finish();
    AppendLogAlgoritmos("TDumbarProtocolDecoder.BuildCareActionPacket : Operador={} CareID={} TimeStamp={}",
                        action.strOperatorID, action.nCareID, TimeStamp());
    return size;
  });
}

// A new care order, or its cancel:
//   version            int64    44
//   care id            int64
//   sender account     str8
//   ticker, exchange   str8, byte   mapped back
//   side               byte     TOrderSide
//   quantity           int64
//   price              double
//   instruction        str16
//   cancel             byte
std::size_t BuildNewCarePacket(TFrameBuffer buffer, const TCareRec& care) {
  return Encoded("BuildNewCarePacket", [&] {
    const std::size_t size =
        TDumbarRequest(buffer, drtNewCare, care.nBrokerID, care.nMessageID)
            .Fields(c_nRequestVersion, care.nCareID, care.strSenderAccID, MappedBack(care.AssetID, true), care.bosSide,
                    care.nQtd, care.dPrice, TText16{care.strInstruction}, care.bCancel)
            .Finish();
    AppendLogAlgoritmos(
        "TDumbarProtocolDecoder.BuildNewCarePacket : ContaSender={} Operador={} CareID={} MessageID={} "
        "TimeStamp={}",
        care.strSenderAccID, care.strOperatorID, care.nCareID, care.nMessageID, TimeStamp());
    return size;
  });
}

// A fill of a care order made by hand:
//   version            int64    44
//   operator           str8
//   care id            int64
//   quantity           int64
//   price              double
std::size_t BuildCareManualFillPacket(TFrameBuffer buffer, const TCareManualFillRec& fill) {
  return Encoded("BuildCareManualFillPacket", [&] {
    const std::size_t size = TDumbarRequest(buffer, drtCareManualFill, fill.nBrokerID, fill.nMessageID)
                                 .Fields(c_nRequestVersion, fill.strOperatorID, fill.nCareID, fill.nQtd, fill.dPrice)
                                 .Finish();
    AppendLogAlgoritmos("TDumbarProtocolDecoder.BuildCareManualFillPacket : Operador={} CareID={} TimeStamp={}",
                        fill.strOperatorID, fill.nCareID, TimeStamp());
    return size;
  });
}

// An action on a cash-and-carry task:
//   version            int64    44
//   account            str8
//   routing password   str8
//   task id            int64
//   action             byte
std::size_t BuildDumbarCashActionPacket(TFrameBuffer buffer, const TCashCarryActionRec& action) {
  return BuildTaskAction("BuildDumbarCashActionPacket", buffer, drtCashAction, action, c_nRequestVersion,
                         action.strAccount, action.strSenha, action.nTaskID, action.ccaAction);
}

// A task's validation: the layout of BuildDumbarCashActionPacket, whose last byte is the TValidationStatus.
std::size_t BuildValidateDumbarTaskPacket(TFrameBuffer buffer, const TTaskValidateRec& validate) {
  return BuildTaskAction("BuildValidateDumbarTaskPacket", buffer, drtValidateTask, validate, c_nRequestVersion,
                         validate.strAccount, validate.strSenha, validate.nTaskID, validate.vsValid);
}

// An order of a task placed by hand:
//   version            int64    44
//   operator's login   str8
//   task id            int64
//   ticker             str8     as it stands
//   quantity           int64
//   price              double
std::size_t BuildDumbarManualOrderPacket(TFrameBuffer buffer, const TNewManualOrderRec& order) {
  return Encoded("BuildDumbarManualOrderPacket", [&] {
    const std::size_t size =
        TDumbarRequest(buffer, drtManualOrder, order.nBrokerID, order.nMessageID)
            .Fields(c_nRequestVersion, order.strGHP, order.nTaskID, order.strTicker, order.nQty, order.dPrice)
            .Finish();
    AppendLogAlgoritmos(
        "TDumbarProtocolDecoder.BuildDumbarManualOrderPacket : BrokerID={} Qtd={} Price={} GPH={} MessageID={} "
        "TaskID={} TimeStamp={}",
        order.nBrokerID, order.nQty, FormatFloat("0.00", order.dPrice), order.strGHP, order.nMessageID, order.nTaskID,
        TimeStamp());
    return size;
  });
}

}  // namespace velmar
