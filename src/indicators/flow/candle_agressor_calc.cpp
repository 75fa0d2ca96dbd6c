/*
 * Builds for each bar a ladder of price rows with the buy and sell quantities traded there, the
 * three busiest prices, one agent's totals and the burst of aggressions under way. A full pass
 * walks the bars and the trades side by side, can stop after a budget and resumes from the saved
 * bar index, trade index and half-built candle. Real-time updates go on after the last trade taken
 * in, m_qidLast, while edits add a trade to its candle or take it out. The burst is handed from
 * candle to candle, so the candles must be built in order. Changes go to the main side as a full
 * list or as one candle with its changed rows.
 */
#include "indicators/flow/candle_agressor_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "calc/calc_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "core/number_utils.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/flow_trades.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nMaxRows = 100'000;  // a bar or a price that needs more rows gets none
// The row offsets, counted from the ladder's first price, between which FindCandlePrice looks for
// a row.
constexpr std::int64_t c_nMaxAbove = 1'024;
constexpr std::int64_t c_nMaxBelow = -1'200;

// Rounding to milliseconds comes first, so a time stored as 36,000.9999999 seconds counts as
// second 36,001 and not 36,000. A true 36,000.999 stays in second 36,000.
std::int64_t WholeSecond(TDateTime dtDate) { return std::llround(dtDate * 86'400'000.0) / 1000; }

}  // namespace

// The candle keeps the three price and quantity pairs as plain storage of another type. They are
// copied out here and back in UpdateTopPrices, and the assertion ties the two sizes together.
std::array<TCandleAgressorCalc::TTopPrice, 3> TCandleAgressorCalc::TopPrices(const CandleAgressorRec& Candle) {
  std::array<TTopPrice, 3> top;
  static_assert(sizeof(top) == sizeof(Candle.arVol));
  std::memcpy(top.data(), Candle.arVol.data(), sizeof(top));
  return top;
}

TCandleAgressorCalc::TCandleAgressorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TTradeCandlesCalc(nID, IndicatorType::itCandleAgressor, a_pdbData, std::move(lstParams), std::nullopt) {
  // The reference cast throws std::bad_cast on a series of another kind.
  if (m_pdbTradeData) m_dContractMult = dynamic_cast<TCustomCalcPriceSGDB&>(*a_pdbData).ContractMult();
  ListenToTrades();
}

void TCandleAgressorCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("BoletadaAlert")) m_bBoletadaAlert = p->AsBoolean();
  if (const ParamRec* p = FindParam("BoletadaQtd")) m_nBoletadaQtd = p->Value;
  if (const ParamRec* p = FindParam("AgentID")) m_nAgentID = p->AsInteger();
  if (const ParamRec* p = FindParam("ReturnType")) {
    // A value outside the enumeration is kept as it is; GetBasicItem then answers 0.
    m_artReturnValue = static_cast<TAgentReturnType>(static_cast<std::uint8_t>(p->Value));
  }
  if (const ParamRec* p = FindParam("FirstTrade")) m_bFirstTrade = p->AsBoolean();
}

void TCandleAgressorCalc::ResetStartDate() {
  const TDateTime dtBefore = m_dtStartDate;
  // A start of zero makes the full pass build no candles, so each early return below leaves the
  // calculator empty.
  m_dtStartDate = 0;
  if (!m_pdbTradeData || !m_Asset || !m_pdbData) return;
  TCustomAfterDateManager& sessions = m_pdbTradeData->Data()->SessionManager();
  // One working day before the market open of the newest bar's day, or of the clock's day when
  // there are no bars. It moves the bar cursor, so callers place the cursors again afterwards.
  const auto dayBefore = [&] {
    TDateTime dtDate = Now();
    if (m_pdbData->GetSize() > 0) {
      m_pdbData->NextAll();
      dtDate = m_pdbData->GetDate();
    } else if (const TCalcDaemon* daemon = g_CalcDaemon) {
      dtDate = daemon->ServerClock(m_pdbTradeData->Data()->IsReplay());
    }
    const TDateTime dtOpen = m_Asset->GetMarketSession(dtDate, true).GetOpenTime();
    return sessions.IncWorkingDays(AssetID().nBolsa, -1, AssetID().strTicker, dtOpen);
  };
  if (m_bFirstTrade) {
    m_dtStartDate = m_pdbTradeData->GetSize() > 0 ? m_pdbTradeData->DataSerie()->GetDate(0) : 0;
    // With no trade loaded yet, the day before serves as the start.
    if (m_dtStartDate == 0) m_dtStartDate = dayBefore();
    if (m_pdbData->GetLevel() >= TSerieLevel::lvDay && m_pdbData->GetLevel() <= TSerieLevel::lvYear) {
      // The fraction of a TDateTime is the time of day. For bars of a day or longer, a first trade
      // at 45,000.42 gives a start of 45,000, so the whole first day is covered.
      m_dtStartDate = std::floor(m_dtStartDate);
    }
  } else if (m_pdbData->GetSize() > 0) {
    m_dtStartDate = dayBefore();
  }
  // Only a changed start is requested. The answer can set off another full calculation, which
  // comes through here again and would otherwise repeat the request.
  if (m_dtStartDate > 0 && m_dtStartDate != dtBefore) {
    m_pdbTradeData->RequestSerieValues({m_dtStartDate, 0}, {}, "TCandleAgressorCalc", 0);
  }
  AppendLogPerformance(fmt::format("TCandleAgressorCalc.ResetStartDate : {}", DateTimeToStr(m_dtStartDate)),
                       PerformanceLogType::pltCalc, 0);
}

// Candles and rows.

CandleAgressorRec TCandleAgressorCalc::InitializeCandle() {
  // Both cursors must already stand right: the bar series on the candle's bar, the trade series on
  // its first trade.
  CandleAgressorRec candle;
  candle.qidCandle = m_pdbData->GetQuoteID();
  candle.qidFirst = m_pdbTradeData->GetQuoteID();
  // The candle counts as valid even if it gets no rows below; FindCandlePrice then returns null
  // for it and its trades are passed over.
  candle.bValid = true;
  const double low = RoundPrice(m_pdbData->GetValueByType(bar::Low));
  const double high = RoundPrice(m_pdbData->GetValueByType(bar::High));
  const double inc = Increment();
  const double dBook = m_Asset ? m_Asset->PriceBookIncrement() : 0;
  // The row count below divides by the increment, so zero has to leave first.
  if (inc == 0) {
    TExceptionObject::SilentException(
        this, fmt::format("TCandleAgressorCalc.InitializeCandle: RoundInc=0  AssetID={} PriceBookIncrement={} "
                          "DisplayDigits={} NumPrices={}",
                          AssetID().ToString(), FloatToStr(dBook), m_Asset ? m_Asset->DisplayDigits() : 0,
                          dBook != 0 ? std::llround((high - low) / dBook) : 0));
    return candle;
  }
  // A wild bar range gets no rows instead of a ladder without bound.
  if ((high - low) / inc > c_nMaxRows) {
    TExceptionObject::SilentException(this, fmt::format("TCandleAgressorCalc.InitializeCandle: far prices AssetID={} "
                                                        "Min={} Max={}",
                                                        AssetID().ToString(), FloatToStr(low), FloatToStr(high)));
    return candle;
  }
  // Repeated addition drifts a little, and the extra half increment keeps the row at the high from
  // being lost. From 10.00 to 10.03 by 0.01 this gives four rows.
  for (double p = low; p <= high + inc / 2; p += inc) candle.lstPrices.push_back({.dPrice = RoundPrice(p)});
  return candle;
}

CandlePriceRec* TCandleAgressorCalc::FindCandlePrice(CandleAgressorRec& Candle, double dPrice) {
  // This also keeps a zero increment away from the division below, since InitializeCandle lays out
  // no rows for one.
  if (Candle.lstPrices.empty()) return nullptr;
  const double inc = Increment();
  const double p = RoundPrice(dPrice);
  auto& rows = Candle.lstPrices;
  // The distance is rounded to the nearest whole step, as the division seldom comes out exact.
  // With a first row at 10.00 and an increment of 0.01, the price 10.03 gives 3.
  const auto i = static_cast<std::int64_t>(std::nearbyint((p - rows.front().dPrice) / inc));
  if (i > c_nMaxAbove) return nullptr;
  if (i < c_nMaxBelow) {
    if (!m_Asset || !m_Asset->IsIndex()) {
      TExceptionObject::SilentException(
          this, fmt::format("TCandleAgressorCalc.FindCandlePrice  {}Date: {} Interval:{} Offset:{} nPos:{} Price:{}",
                            AssetID().ToString(), DateTimeToStr(m_pdbData->GetDate()),
                            LevelToStr(m_pdbData->GetLevel()), m_pdbData->GetOffset(), i, FloatToStr(p)));
    }
    return nullptr;
  }
  // The offset is within the two limits here but may still lie outside the present rows, even
  // below the first one.
  return LadderRow(rows, i, inc);
}

// nQtd is the row's new total, not the quantity added. The three entries stay sorted from largest
// to smallest.
void TCandleAgressorCalc::UpdateTopPrices(CandleAgressorRec& Candle, std::int64_t nQtd, double dPrice) {
  std::array<TTopPrice, 3> e = TopPrices(Candle);
  const auto at = std::ranges::find(e, dPrice, &TTopPrice::dPrice);
  // A price already listed gets its new total and moves up. With 50, 40 and 30, a third entry that
  // rises to 60 gives 60, 50 and 40. A new price with 45 would instead give 50, 45 and 40, and the
  // 30 drops out.
  if (at != e.end()) {
    at->nQtd = nQtd;
    const auto i = at - e.begin();
    if (i == 1 && e[0].nQtd < e[1].nQtd) std::swap(e[0], e[1]);
    if (i == 2) {
      if (e[0].nQtd < e[2].nQtd) {
        e = {e[2], e[0], e[1]};
      } else if (e[1].nQtd < e[2].nQtd) {
        std::swap(e[1], e[2]);
      }
    }
  } else if (nQtd > e[0].nQtd) {
    e = {TTopPrice{dPrice, nQtd}, e[0], e[1]};
  } else if (nQtd > e[1].nQtd) {
    e = {e[0], TTopPrice{dPrice, nQtd}, e[1]};
  } else if (nQtd > e[2].nQtd) {
    e[2] = {dPrice, nQtd};
  }
  std::memcpy(Candle.arVol.data(), e.data(), sizeof(e));
}

bool TCandleAgressorCalc::IsAgentTrade(const IntraSignal& Trade) const {
  // Both sides need a chosen agent.
  if (m_nAgentID < 0) return false;
  // The agent's buys count for any trade type, its sells only for trades made on the exchange.
  return Trade.nBuyAgent == m_nAgentID || (Trade.nSellAgent == m_nAgentID && !IsOffExchangeTradeType(Trade.TradeType));
}

void TCandleAgressorCalc::AddTradeToCandle(CandleAgressorRec& C, CandlePriceRec& R, double dPrice,
                                           const IntraSignal& Trade) {
  const double v = m_Asset ? m_Asset->NormalizeVolume(Trade.sVol) : Trade.sVol;
  const std::int64_t q = Trade.nQtd;
  if (Trade.TradeType == TTradeType::ttBuyer) {
    R.nQtdBuy += q;
    R.sVolBuy += v;
    ++R.nTradesBuy;
    C.nSaldoQtd += q;
  } else if (Trade.TradeType == TTradeType::ttSeller) {
    R.nQtdSell += q;
    R.sVolSell += v;
    ++R.nTradesSell;
    C.nSaldoQtd -= q;
  }
  // Trades of neither side raise the totals alone. A row with 5 bought, 3 sold and 2 of another
  // type has an nQtd of 10 but enters the top prices with 8 and adds 2 to the candle's balance.
  R.nQtd += q;
  R.sVol += v;
  ++R.nTrades;
  // This needs the row's side quantities already updated, as do the two maxima after it.
  UpdateTopPrices(C, R.nQtdBuy + R.nQtdSell, dPrice);
  C.nMaxBuy = std::max(C.nMaxBuy, R.nQtdBuy);
  C.nMaxSell = std::max(C.nMaxSell, R.nQtdSell);
  if (IsAgentTrade(Trade)) {
    if (Trade.nBuyAgent == m_nAgentID) {
      C.dAgentBuyVol += v;
      C.nAgentBuyQtd = SafeAdd(C.nAgentBuyQtd, q);
    }
    if (Trade.nSellAgent == m_nAgentID) {
      C.dAgentSellVol += v;
      C.nAgentSellQtd = SafeAdd(C.nAgentSellQtd, q);
    }
    // An agent on both sides of one trade is counted twice: 100 bought and 100 sold give a balance
    // of 0 and a volume of 200.
    C.dAgentBalance = C.dAgentBuyVol - C.dAgentSellVol;
    C.dAgentVolume = C.dAgentBuyVol + C.dAgentSellVol;
    // Without any quantity there is nothing to divide by, and the average stays as it was.
    if (const std::int64_t n = SafeAdd(C.nAgentBuyQtd, C.nAgentSellQtd); n != 0) {
      C.dAgentAvgPrice = C.dAgentVolume / static_cast<double>(n);
    }
  }
  C.bLastBuy = Trade.TradeType == TTradeType::ttBuyer && q > 0;
}

void TCandleAgressorCalc::StartBoletada(CandleAgressorRec& Candle, const IntraSignal& Trade) const {
  BoletadaRec& B = Candle.PBoletada;
  B.qidFirst = B.qidLast = Trade.QuoteID();
  B.dPrice = RoundPrice(Trade.dPrice);
  // The quantity starts at zero because the same trade still goes through UpdateBoletada, which
  // adds it. Setting it here would count it twice.
  B.nQtd = 0;
  B.Trade = Trade.TradeType == TTradeType::ttBuyer || Trade.TradeType == TTradeType::ttSeller ? Trade.TradeType
                                                                                              : TTradeType::ttNone;
  B.nAgent = Trade.TradeType == TTradeType::ttBuyer    ? Trade.nBuyAgent
             : Trade.TradeType == TTradeType::ttSeller ? Trade.nSellAgent
                                                       : -1;
}

void TCandleAgressorCalc::UpdateBoletada(CandleAgressorRec& C, double p, const IntraSignal& Trade) {
  BoletadaRec& B = C.PBoletada;
  const TTradeType k = Trade.TradeType;
  const std::int32_t nAggressor = k == TTradeType::ttBuyer ? Trade.nBuyAgent : Trade.nSellAgent;
  // A burst goes on while side, agent and second stay the same and the price does not move back
  // against the aggressor.
  const bool bContinues = k == B.Trade && (k == TTradeType::ttBuyer || k == TTradeType::ttSeller) &&
                          nAggressor == B.nAgent && (k == TTradeType::ttBuyer ? p >= B.dPrice : p <= B.dPrice) &&
                          WholeSecond(Trade.dtDate) == WholeSecond(B.qidLast.dtDate);
  if (bContinues) {
    B.dPrice = p;
    B.nQtd += Trade.nQtd;
  } else {
    // A burst is counted when the trade that ends it arrives, at the row of its last price. With a
    // minimum of 500, buys of 200 at 10.00 and 400 at 10.01 followed by a sell add one to nBolBuy
    // at 10.01. An open burst is not counted yet.
    if (m_bBoletadaAlert && B.nQtd >= m_nBoletadaQtd &&
        (B.Trade == TTradeType::ttBuyer || B.Trade == TTradeType::ttSeller)) {
      if (CandlePriceRec* row = FindCandlePrice(C, B.dPrice))
        (B.Trade == TTradeType::ttBuyer ? row->nBolBuy : row->nBolSell)++;
    }
    B.dPrice = p;
    B.nQtd = Trade.nQtd;
  }
  B.qidLast = Trade.QuoteID();
  if (k == TTradeType::ttBuyer || k == TTradeType::ttSeller) {
    B.Trade = k;
    B.nAgent = nAggressor;
  } else {
    // A trade of neither side ends the burst, and with ttNone stored the next trade cannot
    // continue it.
    B.Trade = TTradeType::ttNone;
    B.nAgent = -1;
  }
}

bool TCandleAgressorCalc::IsTradeInCandle(const IntraSignal& Trade, const TQuoteIdentifier& qidNext) {
  // Time bars need only the quote order: what comes before the next bar's quote belongs to this
  // one.
  if (!RangeBars()) return Trade.QuoteID() < qidNext;
  const int c = CompareDateTimeMS(Trade.dtDate, qidNext.dtDate);
  // In range bars a trade and the next bar can share a millisecond; the price range then decides.
  return c != 0 ? c < 0 : !IsPastRangeBar(Trade);
}

bool TCandleAgressorCalc::IsTradePastCandle(const IntraSignal& Trade) {
  if (!RangeBars()) {
    const TSerieLevel level = m_pdbData->GetLevel();
    const TDateTime dtBar = m_pdbData->GetDate();
    TDateTime dtEnd = 0;
    // Only minute and second bars have an end worked out from their length: a 5-minute bar of
    // 10:00 ends at 10:05, and a trade at exactly 10:05:00.000 is past it. For other time bars
    // dtEnd stays zero and this test never reports a trade as past.
    if (level == TSerieLevel::lvMinute) dtEnd = dtBar + m_pdbData->GetOffset() / 1440.0;
    if (level == TSerieLevel::lvSecond) dtEnd = dtBar + m_pdbData->GetOffset() / 86'400.0;
    return dtEnd != 0 && CompareDateTimeMS(Trade.dtDate, dtEnd) >= 0;
  }
  return IsPastRangeBar(Trade);
}

void TCandleAgressorCalc::OpenCandle(const CandleAgressorRec* Before, std::int32_t nTrade) {
  m_pdbTradeData->SetCurrIndex(nTrade);
  // A look at the next bar, after which the cursor goes back, because InitializeCandle reads the
  // bar it stands on.
  if (m_pdbData->Next()) {
    m_qidNextDate = m_pdbData->GetQuoteID();
    m_pdbData->Prior();
  } else {
    m_qidNextDate = m_pdbData->GetQuoteID();
    m_bLast = true;
  }
  m_Candle = InitializeCandle();
  if (Before) {
    // A burst that crosses the bar's edge goes on in the new candle instead of starting afresh.
    m_Candle->PBoletada = Before->PBoletada;
  } else if (const std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), nTrade)) {
    StartBoletada(*m_Candle, *trade);
  }
}

// Full pass: each call is one step of at most 40,960 trades or 30 ms.

void TCandleAgressorCalc::CreateIndicatorValues() {
  if (m_bInPass) return;
  if (!m_pdbTradeData || !m_pdbData) return NotificaProgress(100);
  const TFlowSlice watch;
  const std::int64_t nStepTrades = FlowSliceBudget().nItems;
  std::int64_t n = 0;
  std::int32_t t = 0;
  std::int32_t nBars = 0;
  const auto logSlow = [&] {
    if (watch.ElapsedNanos() <= 500'000'000) return;
    AppendLogPerformance(fmt::format("TCandleAgressorCalc.CreateIndicatorValues ContinueCalc : IN={} OUT={} "
                                     "CalcIndex={}",
                                     n, nBars, m_nTradeDataIndex),
                         PerformanceLogType::pltCalc, watch.ElapsedNanos());
  };
  bool bResumed = ContinueCalc();
  if (bResumed) {
    // The bar cursor may have moved since the last step, so it is led back to the saved bar. The
    // open candle and the next bar's quote are still in the members.
    m_pdbData->PriorAll();
    m_pdbData->NextN(m_nDataIndex);
    t = m_nTradeDataIndex;
    m_nDataIndex = m_nTradeDataIndex = 0;
  } else {
    // The history request may answer at once; the pass under way covers that answer.
    m_bInPass = true;
    ResetStartDate();
    m_bInPass = false;
    m_bDownloading = false;
    m_nCalcProgress = 0;
    m_bLast = false;
    // On the last trade t stays where it is and this flag turns false, so read(t) never goes past
    // the series.
    m_bTradesLeft = true;
    m_bSuspended = false;
    m_Candle.reset();
    m_lstCandles.clear();
    // With t at -1 the walk is skipped, but the empty list is still sent, so the receiver does not
    // keep old candles.
    if (!PlaceCursors()) t = -1;
    if (t == 0) t = m_pdbTradeData->CurrIndex();
  }
  const std::int32_t nCount = m_pdbTradeData->GetSize();
  const bool bAdjust = m_pdbTradeData->HasAjuste();
  // Trades are read from the page that holds them.
  TByteSpan frame;
  std::int32_t nFrameFirst = 0;
  std::int32_t nFrameCount = 0;
  std::size_t nItemSize = 0;
  const auto read = [&](std::int32_t i) {
    if (i < nFrameFirst || i >= nFrameFirst + nFrameCount) {
      m_pdbTradeData->SetCurrIndex(i);
      std::int32_t nPos = 0;
      frame = m_pdbTradeData->GetQuoteFrame(nPos, nFrameCount);
      // The page's first trade follows from the position of trade i in it: index 1,050 at position
      // 26 means that the page begins at 1,024. Loading a page moves the trade cursor, which is
      // why the cursor is set again before each later GetQuoteID().
      nFrameFirst = i - nPos;
      nItemSize = nFrameCount > 0 ? frame.size() / static_cast<std::size_t>(nFrameCount) : 0;
    }
    IntraSignal trade;
    std::memcpy(&trade, frame.data() + static_cast<std::size_t>(i - nFrameFirst) * nItemSize, sizeof(IntraSignal));
    return trade;
  };
  if (t >= 0 && m_dtStartDate > 0 && nCount > 0) {
    for (bool bNextBar = true; bNextBar;) {
      // An off-exchange trade at a bar's start is passed over, not the bar.
      while (m_bTradesLeft && t < nCount && IsOffExchangeTradeType(read(t).TradeType)) {
        if (t + 1 < nCount) {
          ++t;
        } else {
          m_bTradesLeft = false;
        }
      }
      // A resumed step goes on with its half-built candle; opening it again would lose the trades
      // already added.
      if (!(bResumed && m_Candle)) {
        const CandleAgressorRec* before = m_lstCandles.empty() ? nullptr : &m_lstCandles.back();
        OpenCandle(before, t);
      }
      bResumed = false;
      ++nBars;
      CandleAgressorRec& candle = *m_Candle;
      CandlePriceRec* row = nullptr;
      // The last bar has no next quote to compare with, so it takes trades until the series ends
      // or IsTradePastCandle stops it.
      while (m_bTradesLeft && (m_bLast || IsTradeInCandle(read(t), m_qidNextDate))) {
        // A step takes at most a budget of trades, or its time.
        if (++n > nStepTrades || ((n & 1023) == 0 && watch.Spent())) {
          // Trade t has been counted against the budget but not processed, so the next step begins
          // with it.
          m_bSuspended = true;
          SetContinueCalc(true);
          m_nDataIndex = m_pdbData->GetActualIndex();
          m_nTradeDataIndex = t;
          logSlow();
          if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), AssetID(), 0, false);
          return;
        }
        const IntraSignal trade = read(t);
        if (!IsOffExchangeTradeType(trade.TradeType) && !candle.lstPrices.empty()) {
          const double dPrice =
              RoundPrice(bAdjust ? m_pdbTradeData->AjustaDado(trade.dPrice, trade.dtDate, true) : trade.dPrice);
          // Trades in a row at one price reuse the row without a new lookup.
          if (!row || row->dPrice != dPrice) row = FindCandlePrice(candle, dPrice);
          if (row) {
            AddTradeToCandle(candle, *row, row->dPrice, trade);
            UpdateBoletada(candle, row->dPrice, trade);
          }
        }
        if (t + 1 < nCount) {
          ++t;
        } else {
          m_bTradesLeft = false;
        }
        // Progress is worked out only as the budget runs out, not for each trade, and stays at 99
        // at most; 100 is kept for the finished pass.
        if (n >= nStepTrades - 1 && nCount > m_nStartTrade) {
          const auto p = static_cast<std::int32_t>(
              std::nearbyint(static_cast<double>(t - m_nStartTrade) / (nCount - m_nStartTrade) * 100));
          if (p > m_nCalcProgress) {
            m_nCalcProgress = p;
            NotificaProgress(std::min(p, 99));
          }
        }
        if (!m_bTradesLeft || IsTradePastCandle(read(t))) break;
      }
      m_pdbTradeData->SetCurrIndex(t);
      candle.qidLast = m_pdbTradeData->GetQuoteID();
      m_lstCandles.push_back(std::move(candle));
      // Moving the value out leaves the optional engaged, so it has to be emptied explicitly.
      m_Candle.reset();
      bNextBar = !m_bLast && m_pdbData->Next();
    }
  }
  if (t >= 0) m_pdbTradeData->SetCurrIndex(std::max(t, 0));
  // CreateIndicatorValuesRT goes on with the trade after this quote.
  m_qidLast = m_pdbTradeData->GetQuoteID();
  // A pass that was suspended ends outside the OnNewData call that began it. That call sent no
  // notification while the pass was pending, so it is made up for here.
  if (m_bSuspended) NotifyNewValues(0, 0, 0, TDataChangeAction::caNothing);
  SetContinueCalc(false);
  NotificaProgress(100);
  SendFullCandles();
  logSlow();
}

void TCandleAgressorCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

void TCandleAgressorCalc::IndicatorReleaseMemory() {
  TCalcIndicatorData::IndicatorReleaseMemory();
  if (m_pdbTradeData) m_pdbTradeData->ReleaseMemory();
}

// Real-time update.

std::int32_t TCandleAgressorCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  // A pending full pass will reach the new trades itself.
  if (ContinueCalc() || !m_pdbTradeData || !m_pdbData || m_pdbTradeData->GetSize() == 0) return nStart;
  const std::int32_t nCount = m_pdbTradeData->GetSize();
  m_pdbTradeData->GoToQuoteID(m_qidLast);
  std::int32_t t = m_pdbTradeData->CurrIndex() + 1;
  while (t < nCount - 1 && TradeAt(m_pdbTradeData.get(), t) &&
         IsOffExchangeTradeType(TradeAt(m_pdbTradeData.get(), t)->TradeType))
    ++t;
  std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), t);
  // Nothing newer than the last trade taken in, so a repeated notification does not count a trade
  // twice.
  if (!trade || !(trade->QuoteID() > m_qidLast)) return nStart;
  if (m_lstCandles.empty()) {
    ResetStartDate();
    if (!PlaceCursors()) return nStart;
    // OpenCandle sets this flag but does not clear it.
    m_bLast = false;
    OpenCandle(nullptr, m_pdbTradeData->CurrIndex());
    m_lstCandles.push_back(std::move(*m_Candle));
    m_Candle.reset();
  }
  m_pdbData->GoToQuoteID(m_lstCandles.back().qidCandle);
  // The cursor must not stand before the last candle's bar, or the loop below would compare trades
  // with the wrong next bar.
  if (m_pdbData->GetQuoteID() < m_lstCandles.back().qidCandle) m_pdbData->Next();
  bool bMoved = true;
  while (trade) {
    CandleAgressorRec& candle = m_lstCandles.back();
    bool bLast = false;
    TQuoteIdentifier qidNext;
    if (m_pdbData->Next()) {
      qidNext = m_pdbData->GetQuoteID();
      m_pdbData->Prior();
    } else {
      bLast = true;
    }
    CandlePriceRecArray arChanged;
    CandlePriceRec* row = nullptr;
    while (trade && (bLast || IsTradeInCandle(*trade, qidNext))) {
      if (candle.bValid && !IsOffExchangeTradeType(trade->TradeType)) {
        const double dPrice = RoundPrice(trade->dPrice);
        if (!row || row->dPrice != dPrice) row = FindCandlePrice(candle, dPrice);
        if (row) {
          // The bar reports no trades. Its rows are laid out again from its low and high, the
          // burst is kept, and the loop is left without taking this trade in.
          if (m_pdbData->GetValueByType(bar::Trades) == 0) {
            const BoletadaRec burst = candle.PBoletada;
            m_pdbTradeData->SetCurrIndex(t);
            candle = InitializeCandle();
            candle.PBoletada = burst;
            candle.PBoletada.qidFirst = trade->QuoteID();
            break;
          }
          AddTradeToCandle(candle, *row, row->dPrice, *trade);
          UpdateBoletada(candle, row->dPrice, *trade);
          // Each price is sent once with its latest state: three trades at 10.00 give one changed
          // row, not three.
          const auto it = std::ranges::find(arChanged, row->dPrice, &CandlePriceRec::dPrice);
          if (it != arChanged.end()) {
            *it = *row;
          } else {
            arChanged.push_back(*row);
          }
        }
      }
      candle.qidLast = trade->QuoteID();
      // On the last trade t stays put and bMoved turns false, which tells the end of the method
      // whether trade t was processed.
      bMoved = t + 1 < nCount;
      if (bMoved) ++t;
      trade = bMoved ? TradeAt(m_pdbTradeData.get(), t) : std::nullopt;
      if (trade && IsTradePastCandle(*trade)) break;
    }
    if (!arChanged.empty()) SendPartialCandle(candle, arChanged, static_cast<std::int32_t>(m_lstCandles.size()) - 1);
    // A trade past the last bar waits for a later call, when its bar exists.
    if (bLast || !trade) break;
    const CandleAgressorRec before = candle;
    m_pdbData->Next();
    m_pdbTradeData->SetCurrIndex(t);
    CandleAgressorRec next = InitializeCandle();
    next.PBoletada = before.PBoletada;
    // A second candle for the same bar would never be found, because GetBasicItem stops at the
    // first one with that quote. It is logged instead of added.
    if (m_lstCandles.back().qidCandle == next.qidCandle) {
      TExceptionObject::SilentException(
          this, fmt::format("TCandleAgressorCalc.CreateIndicatorValuesRT: duplicating candle {} AssetID={} "
                            "m_pdbData.QuoteID={} m_pdbTradeData.QuoteID= {} a_nStart={} m_lstCandles.Count={}",
                            next.qidCandle.ToString(), AssetID().ToString(), m_pdbData->GetQuoteID().ToString(),
                            trade->QuoteID().ToString(), nStart, m_lstCandles.size()));
    } else {
      m_lstCandles.push_back(std::move(next));
    }
  }
  // The cursor goes to the last trade processed. If trade 8 was left for later, that is 7; if the
  // final trade 9 was taken in, it is 9 itself.
  m_pdbTradeData->SetCurrIndex(bMoved ? t - 1 : t);
  m_qidLast = m_pdbTradeData->GetQuoteID();
  return nStart;
}

// Edits.

void TCandleAgressorCalc::InsertTrade(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), nIndex);
  if (!trade || IsOffExchangeTradeType(trade->TradeType)) return;
  // InitializeCandle below takes the candle's first quote from this cursor.
  m_pdbTradeData->SetCurrIndex(nIndex);
  const std::int32_t c = FindCandle(trade->QuoteID());
  if (c < 0) return;
  CandleAgressorRec& candle = m_lstCandles[static_cast<std::size_t>(c)];
  m_pdbData->GoToQuoteID(candle.qidCandle);
  // A price outside the bar's low and high is left out, so an insertion does not stretch the
  // ladder beyond its bar.
  if (!candle.bValid || trade->dPrice < m_pdbData->GetValueByType(bar::Low) ||
      trade->dPrice > m_pdbData->GetValueByType(bar::High)) {
    return;
  }
  CandlePriceRec* row = FindCandlePrice(candle, trade->dPrice);
  if (!row) return;
  if (m_pdbData->GetValueByType(bar::Trades) == 0) {
    const BoletadaRec burst = candle.PBoletada;
    candle = InitializeCandle();
    candle.PBoletada = burst;
    candle.PBoletada.qidFirst = trade->QuoteID();
    // No single row changed here; the candle goes out with its rows laid out anew.
    return SendPartialCandle(candle, {}, c);
  }
  AddTradeToCandle(candle, *row, row->dPrice, *trade);
  UpdateBoletada(candle, row->dPrice, *trade);
  SendPartialCandle(candle, {*row}, c);
}

void TCandleAgressorCalc::RemoveTrade(const IntraSignal& Old) {
  const std::int32_t c = FindCandle(Old.QuoteID());
  if (c < 0) return;
  CandleAgressorRec& candle = m_lstCandles[static_cast<std::size_t>(c)];
  m_pdbData->GoToQuoteID(candle.qidCandle);
  if (!candle.bValid) return;
  CandlePriceRec* row = FindCandlePrice(candle, Old.dPrice);
  if (!row) return;
  const double v = m_Asset ? m_Asset->NormalizeVolume(Old.sVol) : Old.sVol;
  const std::int64_t q = Old.nQtd;
  // The row as it was is needed further down, to tell whether it held one of the candle's maxima.
  const CandlePriceRec before = *row;
  if (Old.TradeType == TTradeType::ttBuyer) {
    row->nQtdBuy -= q;
    row->sVolBuy -= v;
    --row->nTradesBuy;
    candle.nSaldoQtd -= q;
  } else if (Old.TradeType == TTradeType::ttSeller) {
    row->nQtdSell -= q;
    row->sVolSell -= v;
    --row->nTradesSell;
    candle.nSaldoQtd += q;
  }
  row->nQtd -= q;
  row->sVol -= v;
  --row->nTrades;
  // The top three are rebuilt from all rows. With a smaller total, a price that had dropped out of
  // the list may belong there again, and UpdateTopPrices alone cannot bring it back.
  candle.arVol = {};
  for (const CandlePriceRec& r : candle.lstPrices) UpdateTopPrices(candle, r.nQtdBuy + r.nQtdSell, r.dPrice);
  if (IsAgentTrade(Old)) {
    if (Old.nBuyAgent == m_nAgentID) {
      // The floor at zero keeps rounding residue from leaving a negative volume.
      candle.dAgentBuyVol = std::max(candle.dAgentBuyVol - v, 0.0);
      candle.nAgentBuyQtd = std::max<std::int64_t>(candle.nAgentBuyQtd - q, 0);
    }
    if (Old.nSellAgent == m_nAgentID) {
      candle.dAgentSellVol = std::max(candle.dAgentSellVol - v, 0.0);
      candle.nAgentSellQtd = std::max<std::int64_t>(candle.nAgentSellQtd - q, 0);
    }
    candle.dAgentBalance = candle.dAgentBuyVol - candle.dAgentSellVol;
    candle.dAgentVolume = candle.dAgentBuyVol + candle.dAgentSellVol;
    if (const std::int64_t n = SafeAdd(candle.nAgentBuyQtd, candle.nAgentSellQtd); n != 0) {
      candle.dAgentAvgPrice = candle.dAgentVolume / static_cast<double>(n);
    }
  }
  // The rows are searched again only if this one held the maximum. With 80 and 50 bought, taking
  // 40 from the first leaves 40, and the maximum becomes 50.
  if (candle.nMaxBuy == before.nQtdBuy && row->nQtdBuy != before.nQtdBuy) {
    candle.nMaxBuy = std::ranges::max(candle.lstPrices, {}, &CandlePriceRec::nQtdBuy).nQtdBuy;
  }
  if (candle.nMaxSell == before.nQtdSell && row->nQtdSell != before.nQtdSell) {
    candle.nMaxSell = std::ranges::max(candle.lstPrices, {}, &CandlePriceRec::nQtdSell).nQtdSell;
  }
  BoletadaRec& burst = candle.PBoletada;
  if (m_bBoletadaAlert && burst.nQtd >= m_nBoletadaQtd &&
      (Old.TradeType == TTradeType::ttBuyer || Old.TradeType == TTradeType::ttSeller)) {
    (Old.TradeType == TTradeType::ttBuyer ? row->nBolBuy : row->nBolSell)--;
  }
  burst.nQtd -= q;
  // The candle ended on this trade, so its closing state is read again from the trade the series
  // now has at that place.
  if (candle.qidLast == Old.QuoteID()) {
    m_pdbTradeData->GoToQuoteID(Old.QuoteID());
    if (const std::optional<IntraSignal> at = TradeAt(m_pdbTradeData.get(), m_pdbTradeData->CurrIndex())) {
      burst.dPrice = RoundPrice(at->dPrice);
      candle.qidLast = at->QuoteID();
      candle.bLastBuy = at->TradeType == TTradeType::ttBuyer && at->nQtd > 0;
      const bool bAggression = at->TradeType == TTradeType::ttBuyer || at->TradeType == TTradeType::ttSeller;
      burst.Trade = bAggression ? at->TradeType : TTradeType::ttNone;
      burst.nAgent = at->TradeType == TTradeType::ttBuyer    ? at->nBuyAgent
                     : at->TradeType == TTradeType::ttSeller ? at->nSellAgent
                                                             : -1;
    }
  }
  SendPartialCandle(candle, {*row}, c);
}

// Notifications.

void TCandleAgressorCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                    std::int32_t) {
  // Notifications come from two series. Those of the trades carry a trade index, those of the bars
  // a bar index, and this flag tells them apart to the end of the method.
  const bool bFromTrades = Sender == m_pdbTradeData.get() || Sender == this;
  if (!bFromTrades && Sender != m_pdbData) return;
  if (!m_pdbData || m_pdbData->GetSize() == 0) return NotificaProgress(100);
  // Without candles there is nothing to update, so any kind of change starts a full pass.
  if ((a_nStart == 0 && a_atType == TDataChangeAction::caFull) || (m_lstCandles.empty() && !ContinueCalc())) {
    AppendLogError("TCandleAgressorCalc.OnNewData Full{} Candles={}", GetDataSerieID().ToString(), m_lstCandles.size());
    SetContinueCalc(false);
    m_atAddedType = TDataChangeAction::caFull;
    CreateIndicatorValues();
    return;
  }
  if (ContinueCalc()) return;
  m_atAddedType = a_atType;
  if (!bFromTrades) {
    if (a_atType == TDataChangeAction::caDeleted || a_atType == TDataChangeAction::caFull) {
      if (RemoveCandlesFrom(a_nStart, false)) {
        CreateIndicatorValues();
      } else {
        CreateIndicatorValuesRT(a_nStart);
      }
    } else {
      CreateIndicatorValuesRT(a_nStart);
    }
  } else if (a_atType == TDataChangeAction::caFull) {
    CreateIndicatorValues();
  } else if (a_atType == TDataChangeAction::caAdded) {
    CreateIndicatorValuesRT(a_nStart);
  } else if (a_atType == TDataChangeAction::caEdited || a_atType == TDataChangeAction::caDeleted ||
             a_atType == TDataChangeAction::caInserted) {
    const std::optional<IntraSignal> old = NotifiedOldTrade(Sender);
    // The pointer is good for this call only, as the old trade lives in this block.
    ApplyTradeChange(a_nStart, a_atType, old ? &*old : nullptr);
  }
  if (a_nStart >= 0 && !ContinueCalc()) {
    // Listeners count in bars, so a trade index is first turned into the index of its bar; trade
    // 50,000 may well be bar 120.
    std::int32_t nBase = a_nStart;
    if (bFromTrades) {
      if (const std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), a_nStart)) {
        m_pdbData->GoToQuoteID(trade->QuoteID());
        nBase = m_pdbData->GetActualIndex();
      }
    }
    NotifyNewValues(nBase, nBase, nBase, TDataChangeAction::caNothing);
  }
}

void TCandleAgressorCalc::FullProgress() {
  if (m_atAddedType == TDataChangeAction::caFull && Progress() < 100 && !ContinueCalc()) NotificaProgress(100);
}

// Reading one bar.

bool TCandleAgressorCalc::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t) {
  dValue = 0;
  if (m_lstCandles.empty() || !m_pdbData || nPos < 0 || nPos >= m_pdbData->GetSize()) return false;
  TQuoteIdentifier qid;
  if (!m_pdbData->GetBasicQuoteID(nPos, qid)) return false;
  // The candles may begin later than the series, so nPos is no index into them: bar 500 can be
  // candle 0. The search by quote needs the list sorted by qidCandle, which building the candles
  // bar by bar provides.
  const auto it = std::ranges::lower_bound(m_lstCandles, qid, {}, &CandleAgressorRec::qidCandle);
  // A bar without a candle gives false, with the value at 0.
  if (it == m_lstCandles.end() || it->qidCandle != qid) return false;
  switch (m_artReturnValue) {
    case TAgentReturnType::artVol: dValue = it->dAgentVolume; break;
    // The average comes from volume over quantity and is brought back by the contract multiplier:
    // 500 with a multiplier of 5 gives 100. A zero multiplier gives 0 instead of a division by
    // zero.
    case TAgentReturnType::artAverage: dValue = m_dContractMult != 0 ? it->dAgentAvgPrice / m_dContractMult : 0; break;
    case TAgentReturnType::artBalance: dValue = it->dAgentBalance; break;
    default: break;
  }
  return true;
}

// Hand-over.

void TCandleAgressorCalc::SendFullCandles() {
  // Without a main counterpart nothing is handed over; the values can still be read through
  // GetBasicItem.
  if (HasNoMain()) return;
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddCandleAgressorFullSafe(AssetID(), MainID(), m_lstCandles);
}

void TCandleAgressorCalc::SendPartialCandle(const CandleAgressorRec& Candle, const CandlePriceRecArray& arRows,
                                            std::int32_t nIndex) {
  if (HasNoMain()) return;
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddCandleAgressorPartialSafe(AssetID(), MainID(), nIndex, arRows, Candle);
  }
}

}  // namespace velmar
