// How the Dumbar server describes a task or a care order. Most task parts are blocks that state their length, so that a
// newer server can append fields that this client steps over.
#include "routing/subprotocols/dumbar_bodies.h"

#include "logging/log.h"
#include "model/market/zephel_manager.h"

namespace velmar {
namespace {

TAssetIdentifier Translated(TAssetIdentifier AssetID) {
  const TZephelManager* manager = g_ZephelManager;
  return manager ? manager->TranslateAssetID(AssetID) : AssetID;
}

// An asset as the library knows it: exchange byte then ticker str8, or the ticker first.
TAssetIdentifier ReadAsset(TKrovanReader& in, bool bTickerFirst = false) {
  TAssetIdentifier AssetID;
  if (bTickerFirst) {
    in.Fields(AssetID.strTicker, AssetID.nBolsa);
  } else {
    in.Fields(AssetID.nBolsa, AssetID.strTicker);
  }
  return Translated(AssetID);
}

// A set, in the width of its mask.
template <class E, class Mask>
void ReadSet(TKrovanReader& in, TEnumSet<E, Mask>& set) {
  set = TEnumSet<E, Mask>::FromBits(in.Read<Mask>());
}

// A uint16 length and that many bytes. Reads inside it are bounded by the frame, not by the length: a block that is
// shorter than its fields is realigned backwards, and the record still counts.
class TBlock {
 public:
  TBlock(TKrovanReader& in, std::string_view where) : m_In(in), m_strWhere(where) {
    m_nLength = in.Word();
    m_nStart = in.Position();
  }

  std::size_t Read() const { return m_In.Position() - m_nStart; }
  // Whether the block still has unread bytes, for the optional fields at its end.
  bool HasMore() const { return Read() < m_nLength; }
  std::size_t Left() const { return HasMore() ? m_nLength - Read() : 0; }

  void ByPassBytes() {
    const std::size_t nRead = Read();
    if (nRead == m_nLength) return;
    AppendLogError("{} : ByPassBytes nTotal :{}", m_strWhere,
                   static_cast<std::int64_t>(m_nLength) - static_cast<std::int64_t>(nRead));
    m_In.Seek(m_nStart + m_nLength);
  }

 private:
  TKrovanReader& m_In;
  std::string_view m_strWhere;
  std::size_t m_nLength = 0;
  std::size_t m_nStart = 0;
};

// A task's head, a block:
//   task id            int64
//   local order id     int64
//   start, end         double each   date-times
//   message id         int64
//   history            byte
//   task name          str8
//   account            str8
//   wallet id          int64
//   task type          byte     TAlgoTaskType
//   creation, close, last update     double each   date-times
//   task source        byte     TTaskSource
//   trade strategy     int32    TBrokerStrategyType, its low 16 bits
//   trading hours      byte
//   operator, desk, memo             str8 each
//   cross match, start paused        byte each
//   then each while the block lasts:
//   sender name        str8
//   care id            int64    kept when above 0
//   cares              byte count, then an int64 care id each
//   fractional orders  byte
//   automatic boxes    byte     TAutomaticCheckboxes
//   validation status  byte     TValidationStatus
//   validated by, when str16, double
void DecodeBasicInfo(TKrovanReader& in, TTaskRec& task) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeBasicInfo");
  in.Fields(task.nTaskID, task.nVelmarID, task.dtStart, task.dtEnd, task.nMessageID, task.bHistory, task.strName,
            task.strAccountID, task.nWalletID, task.ttType, task.dtCreation, task.dtClose, task.dtLastUpdate,
            task.tsSource, As<std::int32_t>(task.TradeStrategy), task.bUseTradingHour, task.strOperatorID,
            task.strDeskID, task.strMemoID, task.bUseCrossMatch, task.bStartPaused);
  task.Status->ttType = task.ttType;
  if (block.HasMore()) in.Fields(task.strSenderName);
  if (block.HasMore()) {
    const std::int64_t nCareID = in.Int64();
    if (nCareID > 0) task.lstCareID.push_back(nCareID);
  }
  if (block.HasMore()) {
    for (std::size_t n = in.Byte(); n > 0; --n) task.lstCareID.push_back(in.Int64());
  }
  if (block.HasMore()) in.Fields(task.bSendFractionalOrder);
  if (block.HasMore()) ReadSet(in, task.nAutomaticCheckbox);
  if (block.HasMore()) in.Fields(task.vsValidStatus);
  if (block.HasMore()) in.Fields(Ansi16(task.strValidationUser), task.dtValidation);
  block.ByPassBytes();
}

// The two sides of a cross, buy then sell, each:
//   broker id          int32
//   account            str8
//   sub-account        str8
//   quantity           int64
//   financial          double
//   limit price        double
//   most share         double
void ReadSides(TKrovanReader& in, TCrossSides& sides) {
  in.Fields(sides.nBuyBroker, sides.strBuyAccountID, sides.strBuySubAccountID, sides.nBuyQtd, sides.dBuyFin,
            sides.dBuyLimitPrice, sides.dBuyMaxPart);
  in.Fields(sides.nSellBroker, sides.strSellAccountID, sides.strSellSubAccountID, sides.nSellQtd, sides.dSellFin,
            sides.dSellLimitPrice, sides.dSellMaxPart);
}

// What the time-sliced strategies start with:
//   interventions      int32
//   aggressiveness     double
//   follow tendency    byte
//   final adjustment   byte
//   random             byte     percent
void ReadTwapHead(TKrovanReader& in, TWAPParameters& twap) {
  in.Fields(twap.nInterventions, twap.dAggressiveness, twap.bFollowTendency, twap.bFinalAdjustment,
            As<std::uint8_t>(twap.nRandom));
}

// The parameters of a participative task's strategy, a block:
//   VWAP               the TWAP head (ReadTwapHead), reserves' begin and end double each, redistribute after a
//                      pause byte, most at market int64, redistribute by itself byte
//   TWAP               the TWAP head, redistribute after a pause byte, most at market int64, redistribute by
//                      itself byte
//   POV                aggressiveness double, least quantity int64
//   sniper             least quantity int64
//   best execution     mini share double, mini ticker str8, book depth byte
//   scale-in           aggressiveness double, least quantity int64, levels int32 count, then each level's
//                      least price, most price and market share, double each
//   TWAP cross         the TWAP head, redistribute after a pause byte, the sides (ReadSides), mid price byte
//                      TMidPriceType, least quantity int64, fill at market byte, most at market int64,
//                      redistribute by itself byte
//   VWAP cross         as a TWAP cross, with reserves' begin and end, double each, after fill at market
//   POV cross          aggressiveness double, least quantity int64, the sides, mid price byte, fill at market byte
//   sniper cross       least quantity int64, the sides
//   iceberg            the exchange's own iceberg byte
//   switch             stop-loss quantity int32, stop-loss limit double, stop-loss trigger double, most shown
//                      byte, pegged configuration int32, differential double
//   auction, another   nothing
void DecodeTypeStg(TKrovanReader& in, TParticipativaRec& p) {
  using enum TParticipativaStrategy;
  TBlock block(in, "TDumbarProtocolDecoder.DecodeTypeStg");
  switch (p.psStrategy) {
    case psVWAP: {
      auto& v = p.Params.emplace<VWAPParameters>();
      ReadTwapHead(in, v);
      in.Fields(v.dtBeginReserves, v.dtEndReserves, v.bRedistAfterPause, v.nQtdMaxMarket, v.bAutoRedist);
      break;
    }
    case psTWAP: {
      auto& v = p.Params.emplace<TWAPParameters>();
      ReadTwapHead(in, v);
      in.Fields(v.bRedistAfterPause, v.nQtdMaxMarket, v.bAutoRedist);
      break;
    }
    case psPOV: {
      auto& v = p.Params.emplace<POVParameters>();
      in.Fields(v.dAggressiveness, v.nMinQtd);
      break;
    }
    case psAuction: p.Params.emplace<AuctionParameters>(); break;
    case psSniper: in.Fields(p.Params.emplace<SniperParameters>().nMinQtd); break;
    case psBestExec: {
      auto& v = p.Params.emplace<BestExecParameters>();
      in.Fields(v.dMiniPercentage, v.strMiniTicker, v.bDeepQty);
      break;
    }
    case psScaleIn: {
      auto& v = p.Params.emplace<ScaleInParameters>();
      in.Fields(v.dAggressiveness, v.nMinQtd);
      v.lstScaleIn.resize(in.Count32(3 * sizeof(double)));
      for (TScaleIn& level : v.lstScaleIn) in.Fields(level.dPriceMin, level.dPriceMax, level.dMShare);
      break;
    }
    case psTWAPCross: {
      auto& v = p.Params.emplace<TWAPCrossParameters>();
      ReadTwapHead(in, v);
      in.Fields(v.bRedistAfterPause);
      ReadSides(in, v);
      in.Fields(v.mptPriceType, v.nMinQtd, v.bFillAtMarket, v.nQtdMaxMarket, v.bAutoRedist);
      break;
    }
    case psVWAPCross: {
      auto& v = p.Params.emplace<VWAPCrossParameters>();
      ReadTwapHead(in, v);
      in.Fields(v.bRedistAfterPause);
      ReadSides(in, v);
      in.Fields(v.mptPriceType, v.nMinQtd, v.bFillAtMarket, v.dtBeginReserves, v.dtEndReserves, v.nQtdMaxMarket,
                v.bAutoRedist);
      break;
    }
    case psPOVCross: {
      auto& v = p.Params.emplace<POVCrossParameters>();
      in.Fields(v.dAggressiveness, v.nMinQtd);
      ReadSides(in, v);
      in.Fields(v.mptPriceType, v.bFillAtMarket);
      break;
    }
    case psSniperCross: {
      auto& v = p.Params.emplace<SniperCrossParameters>();
      in.Fields(v.nMinQtd);
      ReadSides(in, v);
      break;
    }
    case psIceberg: in.Fields(p.Params.emplace<IcebergParameters>().bIcebergB3); break;
    case psSwitch: {
      auto& v = p.Params.emplace<SwitchParameters>();
      in.Fields(v.nStopLossQtd, v.dLimitStopLoss, v.dTriggerStopLoss, v.bQtdMaxVisivel, v.nPeggedConfig,
                v.dDiferential);
      break;
    }
    default: p.Params = std::monostate{};
  }
  block.ByPassBytes();
}

// The execution style's block:
//   validity           byte     TOrderValidity, for aesFixedPrice only; btfUnknown otherwise
void DecodeStyle(TKrovanReader& in, TParticipativaRec& p) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeStyle");
  p.btfValidity = TOrderValidity::btfUnknown;  // none
  if (p.aesStyle == TExecutionStyle::aesFixedPrice) in.Fields(p.btfValidity);
  block.ByPassBytes();
}

// A hedge, a block:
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
void DecodeItemHedge(TKrovanReader& in, TParticipativaRec& p) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeItemHedge");
  THedgeParameters& hedge = p.lstHedge.emplace_back();
  in.Fields(hedge.nCorretoraID, hedge.strAccountID, hedge.strSubAccountID, hedge.HedgeID.strTicker,
            hedge.HedgeID.nBolsa, hedge.bosSide, hedge.htHedgeType, hedge.nQuantity, hedge.dHedgeFactor,
            hedge.dRoundHedgePerc, hedge.hrtRatioType, hedge.dABRatio);
  block.ByPassBytes();
}

// The body of a participative task:
//   exchange, ticker   byte, str8   as the library knows the asset
//   total quantity     int64
//   financial          double
//   order quantity     int64
//   side               byte     TOrderSide
//   price              double
//   would price        double
//   would quantity     int64
//   would shown qty    int64
//   configurations     byte     TParticipativaConfigs
//   gap limit          double
//   force seconds      int32
//   market share       double
//   trade filters      byte     TTradeFilters
//   filter price       double
//   strategy           byte     TParticipativaStrategy
//   execution style    byte     TExecutionStyle
//   the parameters     (DecodeTypeStg)
//   the style          (DecodeStyle)
//   ghost price        double
//   first price offset double
//   price rules        byte     TLimitPriceRules
//   closing additional int64
//   closing rest       byte
//   hedges             int32 count, then each (DecodeItemHedge)
//   reference asset    exchange byte, ticker str8, 8 bytes skipped; only when the rules are lprRefAsset alone
//   most spread        int32
//   second offset      double
//   stop price         double
//   would financial    double
void DecodeParticipativa(TKrovanReader& in, TParticipativaRec& p) {
  p.AssetID = ReadAsset(in);
  in.Fields(p.nTotalQuantity, p.dFinancial, p.nOrderQuantity, p.bosSide, p.dPrice, p.dWouldPrice, p.nWouldQuantity,
            p.nWouldQuantityAparente);
  ReadSet(in, p.pcConfigs);
  in.Fields(p.dGapLimit, p.nForceSeconds, p.dMarketShare);
  ReadSet(in, p.nFilter);
  in.Fields(p.dFilterPrice, p.psStrategy, p.aesStyle);
  DecodeTypeStg(in, p);
  DecodeStyle(in, p);
  in.Fields(p.dGhostPrice, p.dPriceOffset1);
  ReadSet(in, p.lprRules);
  in.Fields(p.nClosingAditional, p.bClosingRest);
  p.lstHedge.clear();
  // A hedge block takes its two length bytes at least.
  for (std::size_t n = in.Count32(sizeof(std::uint16_t)); n > 0; --n) DecodeItemHedge(in, p);
  if (p.lprRules == TLimitPriceRules{TLimitPriceRule::lprRefAsset}) {
    p.RefAssetID = ReadAsset(in);
    in.Fields(Reserved{8});
  } else {
    p.RefAssetID = TAssetIdentifier::Clear();
  }
  in.Fields(p.nMaxSpread, p.dPriceOffset2, p.dStopPrice, p.dWouldFinancial);
}

// The body of a spread task:
//   legs               byte count, then a block each:
//     exchange, ticker byte, str8   as the library knows the asset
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
//   combined price     double
//   for a cross strategy only (IsCrossSpreadStrategy): buy broker int32, account str8, sub-account str8, then the
//   same for the sell side
//   correction margin  int32
//   for ssCashCarry only:
//     interventions    int32
//     tax rate         byte
//     fixed rate       double
//     configurations   byte     TCashCarryConfigs
//     distribution     int32 count, then each: ticker str8, new quantity int64, kind byte, routine byte
//     most financial at the counterparts   double
//     sell broker int32, sell account str8, sell sub-account str8
//   manual quantity    byte
//   stop difference    double
//   target configs     uint16   TSpreadTargetConfigs
//   spread gain        double
//   spread loss        double
//   fishing priority   byte     TFishingPriority
//   execution share    double
void DecodeSpread(TKrovanReader& in, TSpreadRec& s) {
  s.lstAssets.clear();
  for (std::size_t n = in.Byte(); n > 0; --n) {
    TBlock block(in, "TDumbarProtocolDecoder.DecodeSpread");
    TSpreadAsset& asset = s.lstAssets.emplace_back();
    asset.AssetID = ReadAsset(in);
    in.Fields(asset.nTotalQuantity, asset.bosSide, asset.nMaxFishing, asset.nMinFishing);
    ReadSet(in, asset.nAssetConfig);
    in.Fields(asset.frRule, asset.dFinancial);
    block.ByPassBytes();
  }
  in.Fields(s.ssStrategy, s.sTarget);
  ReadSet(in, s.nConfig);
  in.Fields(s.nAttachedFishing, s.crRoutine, s.nAutomatic, s.dCasado);
  if (IsCrossSpreadStrategy(s.ssStrategy)) {
    in.Fields(s.nBuyBroker, s.strBuyAccountID, s.strBuySubAccountID, s.nSellBroker, s.strSellAccountID,
              s.strSellSubAccountID);
  } else {
    s.nBuyBroker = s.nSellBroker = 0;
    s.strBuyAccountID.clear();
    s.strBuySubAccountID.clear();
    s.strSellAccountID.clear();
    s.strSellSubAccountID.clear();
  }
  in.Fields(s.nCorrectionMargin);
  s.lstDistribution.clear();
  if (s.ssStrategy == TSpreadStrategyType::ssCashCarry) {
    in.Fields(s.nQtdInterventions, s.ccrTaxRate, s.dFixedRate);
    ReadSet(in, s.cccConfigs);
    // A distribution takes a length byte, eight and two bytes at least.
    s.lstDistribution.resize(in.Count32(11));
    for (TCashDistribution& entry : s.lstDistribution)
      in.Fields(entry.strTicker, entry.nNewQtd, entry.ccdDistType, entry.crType);
    in.Fields(s.dMaxFinAtContras);
    s.nBuyBroker = 0;
    s.strBuyAccountID.clear();
    s.strBuySubAccountID.clear();
    in.Fields(s.nSellBroker, s.strSellAccountID, s.strSellSubAccountID);
  } else {
    s.nQtdInterventions = 0;
    s.ccrTaxRate = 255;
    s.cccConfigs = {};
    s.dMaxFinAtContras = 0;
  }
  in.Fields(s.bManualQty, s.dDiffStop);
  ReadSet(in, s.nTargetConfig);
  in.Fields(s.dSpreadGain, s.dSpreadLoss, s.ppPescaPriority, s.dExecutionProportion);
}

// The body of a custom task:
//   custom type        int32    TCustomType
//   then a block, which for tptBrisan holds:
//     exchange, ticker byte, str8   as the library knows the asset
//     quantity         int64
//     reentry allowed  byte
//     least, most target            double each
//     least book qty   int64
//     market share     double   percent
//     breakeven, stop loss, spread loss   int64 each
//     zero the position              byte
//     market makers    byte count, then an int32 broker id each
void DecodeCustom(TKrovanReader& in, TCustomRec& custom) {
  in.Fields(As<std::int32_t>(custom.tptType));
  TBlock block(in, "TDumbarProtocolDecoder.DecodeCustom");
  custom.Brisan.reset();
  if (custom.tptType == TCustomType::tptBrisan) {
    TCustomBrisanRec& b = custom.Brisan.emplace();
    b.AssetID = ReadAsset(in);
    in.Fields(b.nQtd, b.bAllowReentry, b.dTargetMin, b.dTargetMax, b.nBookMinQtd, b.dMarketSharePerc, b.nBreakeven,
              b.nStopLoss, b.nSpreadLoss, b.bZeroPosition);
    b.lstMarketMakers.resize(in.CheckedCount(in.Byte(), sizeof(std::int32_t)));
    for (std::int32_t& nBroker : b.lstMarketMakers) in.Fields(nBroker);
  }
  block.ByPassBytes();
}

// The body of the task's type, a block: DecodeParticipativa, DecodeSpread or DecodeCustom; another type's is
// stepped over.
void DecodeInfoByType(TKrovanReader& in, TTaskRec& task) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeInfoByType");
  switch (task.ttType) {
    case TAlgoTaskType::ttParticipativa: DecodeParticipativa(in, task.NewParticipativa()); break;
    case TAlgoTaskType::ttSpread: DecodeSpread(in, task.NewSpread()); break;
    case TAlgoTaskType::ttCustom: DecodeCustom(in, task.Custom.emplace()); break;
    default: break;
  }
  block.ByPassBytes();
}

// The status of one of a task's assets, a block:
//   ticker             str8     no exchange
//   executed quantity  int64
//   remaining quantity int64
//   open quantity      int64
//   open price         double
//   average price      double
//   status             byte     TResponseAssetStatus
//   reason             str8
//   cross quantity, cross financial  int64, double; only when 16 bytes of the block are left
//   executed financial double
void DecodeStatusAssets(TKrovanReader& in, TDumbarResp& status) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeStatusAssets");
  TResponseAsset& asset = status.lstAssets.emplace_back();
  asset.Clear();
  in.Fields(asset.AssetID.strTicker, asset.nExecutedQtd, asset.nRemainingQtd, asset.nOpenQtd, asset.dOpenPrice,
            asset.dAveragePrice, asset.asStatus, asset.strReason);
  if (block.Left() >= 16) in.Fields(asset.nCrossQtd, asset.dCrossFinancial);
  in.Fields(asset.dExecutedFin);
  block.ByPassBytes();
}

// What the status adds for the task's type, a block:
//   participative      remaining would quantity int64, remaining financial double, average would price double,
//                      executed would quantity int64, open would quantity int64, open would price double, late
//                      quantity int64
//   spread             effective double, market spread double
//   custom, another    nothing
void DecodeTaskStatusByType(TKrovanReader& in, TDumbarResp& status) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeTaskStatusByType");
  switch (status.ttType) {
    case TAlgoTaskType::ttParticipativa:
      in.Fields(status.nRemainWouldQtd, status.dRemainFinancial, status.dAvgWouldPrice, status.nExecQtdWould,
                status.nOpenQtdWould, status.dOpenWouldPrice, status.nQtdLate);
      status.dWouldFinancial = status.dEffective = status.dSpreadMarket = 0;
      break;
    case TAlgoTaskType::ttSpread:
    case TAlgoTaskType::ttCustom: {
      const bool bSpread = status.ttType == TAlgoTaskType::ttSpread;
      status.nRemainWouldQtd = status.nExecQtdWould = status.nOpenQtdWould = status.nQtdLate = 0;
      status.dRemainFinancial = status.dAvgWouldPrice = status.dOpenWouldPrice = status.dWouldFinancial = 0;
      status.dEffective = status.dSpreadMarket = 0;
      if (bSpread) in.Fields(status.dEffective, status.dSpreadMarket);
      break;
    }
    default: break;
  }
  block.ByPassBytes();
}

// A task's status, a block:
//   status             byte     TAlgoTaskStatus
//   message            str8
//   assets             byte count, then each (DecodeStatusAssets)
//   by type            (DecodeTaskStatusByType)
void DecodeTaskStatus(TKrovanReader& in, TDumbarResp& status) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeTaskStatus");
  in.Fields(status.ctsStatus, status.strMessage);
  status.lstAssets.clear();
  for (std::size_t n = in.Byte(); n > 0; --n) DecodeStatusAssets(in, status);
  DecodeTaskStatusByType(in, status);
  block.ByPassBytes();
}

// The head of a task's status, a block:
//   account            str8
//   wallet id          int64
//   message id         int64
//   task id            int64
//   task type          byte     TAlgoTaskType
//   sender name        str8     while the block lasts
void DecodeBasicStatus(TKrovanReader& in, TTaskRec& task) {
  TBlock block(in, "TDumbarProtocolDecoder.DecodeBasicStatus");
  in.Fields(task.strAccountID, task.nWalletID, task.nMessageID, task.nTaskID, task.ttType);
  task.nVelmarID = -1;
  task.Status->ttType = task.ttType;
  if (block.HasMore()) in.Fields(task.strSenderName);
  block.ByPassBytes();
}

}  // namespace

bool IsCrossSpreadStrategy(TSpreadStrategyType strategy) {
  const std::uint8_t value = Ord(strategy);
  return value == 17 || value == 18 || (value >= 21 && value <= 30);
}

// A whole task: its head (DecodeBasicInfo), its type's body (DecodeInfoByType) and its status (DecodeTaskStatus).
void DecodeDumbarTask(TKrovanReader& in, TTaskRec& task) {
  if (!task.Status) task.Status.emplace();
  DecodeBasicInfo(in, task);
  DecodeInfoByType(in, task);
  DecodeTaskStatus(in, *task.Status);
}

// A task's status: its head (DecodeBasicStatus), then the status (DecodeTaskStatus).
void DecodeDumbarTaskStatus(TKrovanReader& in, TTaskRec& task) {
  if (!task.Status) task.Status.emplace();
  DecodeBasicStatus(in, task);
  DecodeTaskStatus(in, *task.Status);
}

// A whole care order:
//   history            byte
//   message id         int64
//   sender account     str8
//   operator           str8
//   care id            int64
//   status             byte     TCareStatus
//   external id        str8
//   ticker, exchange   str8, byte   as the library knows the asset
//   quantity           int64
//   side               byte     TOrderSide
//   price              double
//   orders             int32 count, then a str8 client order id each
//   tasks              int32 count, then an int64 task id each
//   instruction        str16
//   executed quantity  int64
//   average price      double
//   message            str8
//   creation, close    double each   date-times
//   manual quantity    int64
//   manual average     double
//   operator name      str8
//   new quantity       int64
//   new price          double
//   new instruction    str16
//   allocated quantity int64
void DecodeDumbarCare(TKrovanReader& in, TCareRec& care) {
  in.Fields(care.bHistory, care.nMessageID, care.strSenderAccID, care.strOperatorID, care.nCareID, care.ccsStatus,
            care.strExternID);
  care.AssetID = ReadAsset(in, true);
  in.Fields(care.nQtd, care.bosSide, care.dPrice);
  care.lstOrders.resize(in.Count32());
  for (std::string& strOrder : care.lstOrders) in.Fields(strOrder);
  care.lstTasks.resize(in.Count32(sizeof(std::int64_t)));
  for (std::int64_t& nTaskID : care.lstTasks) in.Fields(nTaskID);
  in.Fields(Ansi16(care.strInstruction), care.nQtdExec, care.dAvgPrice, care.strMessage, care.dtCreation, care.dtClose,
            care.nQtdManual, care.dAvgManual, care.strOperatorName, care.nNewQtd, care.dNewPrice,
            Ansi16(care.strNewInstruction), care.nAllocatedQtd);
}

// A care order's status:
//   sender account     str8
//   operator           str8
//   care id            int64
//   status             byte     TCareStatus
//   executed quantity  int64
//   average price      double
//   message            str8
//   allocated quantity int64
void DecodeDumbarCareStatus(TKrovanReader& in, TCareRec& care) {
  in.Fields(care.strSenderAccID, care.strOperatorID, care.nCareID, care.ccsStatus, care.nQtdExec, care.dAvgPrice,
            care.strMessage, care.nAllocatedQtd);
}

}  // namespace velmar
