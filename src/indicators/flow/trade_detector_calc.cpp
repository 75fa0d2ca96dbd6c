/*
 * Builds and maintains a ladder of buy and sell quantities per price for each bar, by walking two
 * cursors in step: one on the base series, one on the trades. A full pass rebuilds the list of
 * candles from the start date, the real-time path continues after m_qidLast, and edits adjust a
 * single candle. OnNewData chooses between these paths. Bar prices are read at the base cursor, so
 * that cursor must stand on a candle's bar before its rows are looked up. Rows below the minimum
 * stay in the candles held here and are filtered out only when candles are sent.
 */
#include "indicators/flow/trade_detector_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/flow/flow_trades.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/serie_dates.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nMaxRows = 150;         // a wider bar gets no rows
constexpr std::int32_t c_nLadderGrowth = 1'200;  // rows that a far price may add at either end

}  // namespace

TTradeDetectorCalc::TTradeDetectorCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TTradeCandlesCalc(nID, IndicatorType::itTradeDetectorPrice, a_pdbData, std::move(lstParams),
                        TFrequencySerieUpdate::fsuUnknown) {
  ListenToTrades();
}

// A parameter that is absent leaves its member as it was, so the minimum volume stays at 100
// without nMinVolume. The history request comes last, after the base class has loaded its own
// parameters.
void TTradeDetectorCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nMinVolume")) m_dMinVolume = p->Value;
  if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->Value));
  RequestHistory();
}

void TTradeDetectorCalc::RequestHistory() {
  if (!m_pdbTradeData || !m_Asset || !m_pdbData) return;
  TDateTime D = 0;
  // The day to count back from is the server's current day when the base series is empty or the
  // asset is valid, otherwise the day of the last bar. std::floor cuts off the time of day.
  if (m_pdbData->GetSize() == 0 || m_Asset->IsValid()) {
    const TExchangeManager* exchanges = g_ExchangeManager;
    const TCalcDaemon* daemon = g_CalcDaemon;
    const bool bReplay = exchanges && exchanges->IsReplay(AssetID());
    D = std::floor(daemon ? daemon->ServerClock(bReplay) : Now());
  } else {
    m_pdbData->NextAll();
    D = std::floor(m_pdbData->GetDate());
  }
  TCustomAfterDateManager& sessions = m_pdbTradeData->Data()->SessionManager();
  // Two candidate starts are compared: the session start for trades and the second working day
  // before D. ResetStartDate later starts the walk only one working day back.
  const TDateTime dtStart = LaterDate(sessions.GetStartDateForTrades(AssetID(), D, 1),
                                      sessions.IncWorkingDays(AssetID().nBolsa, -2, AssetID().strTicker, D));
  m_pdbTradeData->RequestSerieValues({dtStart, 0}, {}, "TTradeDetectorCalc", 0);
  AppendLogPerformance(fmt::format("TTradeDetectorCalc.LoadParams - Asset: [{}] StartDate: {}", AssetID().ToString(),
                                   DateToStr(dtStart)),
                       PerformanceLogType::pltCalc, 0);
}

// Leaves m_dtStartDate at 0 when a series or the asset is missing or there are no bars. Otherwise
// moves the base cursor to its end, since the start is derived from the last bar's date.
TDateTime TTradeDetectorCalc::ResetStartDate() {
  m_dtStartDate = 0;
  if (!m_pdbData || m_pdbData->GetSize() == 0 || !m_Asset || !m_pdbTradeData) return 0;
  m_pdbData->NextAll();
  const TDateTime dtOpen = m_Asset->GetStartDate(m_pdbData->GetDate());
  m_dtStartDate =
      m_pdbTradeData->Data()->SessionManager().IncWorkingDays(AssetID().nBolsa, -1, AssetID().strTicker, dtOpen);
  return m_dtStartDate;
}

// Candles and rows.

CandleDetectorRec TTradeDetectorCalc::InitializeCandle() {
  // Both cursors must already be placed: the candle takes its identity from the bar at the base
  // cursor and qidFirst from the trade at the trade cursor.
  CandleDetectorRec candle;
  candle.qidCandle = m_pdbData->GetQuoteID();
  candle.qidFirst = m_pdbTradeData->GetQuoteID();
  const double low = RoundPrice(m_pdbData->GetValueByType(bar::Low));
  const double high = RoundPrice(m_pdbData->GetValueByType(bar::High));
  const double inc = Increment();
  // Without a positive step the row loop below would not advance and FindCandlePrice would divide
  // by zero, so the candle goes back before bValid is set.
  if (inc <= 0) {
    TExceptionObject::SilentException(
        this, fmt::format("TTradeDetectorCalc.InitializeCandle: RoundInc=0 AssetID={} PriceBookIncrement={} "
                          "DisplayDigits={}",
                          AssetID().ToString(), FloatToStr(m_Asset ? m_Asset->PriceBookIncrement() : 0),
                          m_Asset ? m_Asset->DisplayDigits() : 0));
    return candle;
  }
  // With a step of 0.5 the limit is a range of 75: a bar exactly that wide still gets its 151
  // rows, a wider one is returned without rows and without bValid.
  if (inc * c_nMaxRows < high - low) return candle;
  candle.bValid = true;
  // The half step of slack keeps the row at the high when repeated addition drifts slightly above
  // it. Each stored price is rounded, because callers compare row prices for equality.
  for (double p = low; p <= high + inc / 2; p += inc) candle.lstPrices.push_back({.dPrice = RoundPrice(p)});
  return candle;
}

PriceDetectorRec* TTradeDetectorCalc::FindCandlePrice(CandleDetectorRec& Candle, double dPrice) {
  if (!Candle.bValid || Candle.lstPrices.empty() || !m_Asset) return nullptr;
  const double inc = Increment();
  const double low = RoundPrice(m_pdbData->GetValueByType(bar::Low));
  const double high = RoundPrice(m_pdbData->GetValueByType(bar::High));
  // A price outside the bar counts at the bar's nearest edge. The min and max keep the bounds
  // ordered, which std::clamp requires.
  const double p = std::clamp(RoundPrice(dPrice), std::min(low, high), std::max(low, high));
  auto& rows = Candle.lstPrices;
  // Steps from the first row: with a first row at 10.0 and a step of 0.5, a price of 11.5 gives 3
  // and a price of 9.0 gives -2, which makes LadderRow add two rows in front.
  const auto i = static_cast<std::int64_t>(std::nearbyint((p - rows.front().dPrice) / inc));
  const auto nCount = std::ssize(rows);
  if (i < -c_nLadderGrowth || i > nCount + c_nLadderGrowth) {
    if (!m_Asset->IsIndex()) {
      TExceptionObject::SilentException(
          this, fmt::format("TTradeDetectorCalc.FindCandlePrice  {} Interval:{} Offset:{} "
                            "nPos:{} Price:{}",
                            AssetID().ToString(), LevelToStr(m_pdbData->GetLevel()), m_pdbData->GetOffset(), i,
                            FloatToStr(p)));
    }
    return nullptr;
  }
  // Growing the ladder can move the rows in memory, so a row pointer obtained earlier must not be
  // used after this call.
  return LadderRow(rows, i, inc);
}

void TTradeDetectorCalc::AddQuantities(CandleDetectorRec& Candle, PriceDetectorRec& Row, std::int64_t nBuy,
                                       std::int64_t nSell) {
  // The maxima can only rise here; RemoveTrade has to recompute them when a quantity goes down.
  Row.nQtdBuy += nBuy;
  Row.nQtdSell += nSell;
  Candle.nMaxBuy = std::max(Candle.nMaxBuy, Row.nQtdBuy);
  Candle.nMaxSell = std::max(Candle.nMaxSell, Row.nQtdSell);
}

// Every path reads the sides from the trade's own kind: the trade series answers QtdBuy and QtdSell alike with the
// aggressor's quantity, whichever side it took.
void TTradeDetectorCalc::AddSides(CandleDetectorRec& Candle, PriceDetectorRec& Row, const IntraSignal& Trade) {
  // A trade that is neither buyer nor seller adds nothing to either side.
  AddQuantities(Candle, Row, Trade.TradeType == TTradeType::ttBuyer ? Trade.nQtd : 0,
                Trade.TradeType == TTradeType::ttSeller ? Trade.nQtd : 0);
}

// Bars other than Renko and Range hold the trades before the next bar; those hold them by date, and at the next
// bar's very moment by the price rule.
bool TTradeDetectorCalc::IsTradeInCandle(const IntraSignal& Trade, const TQuoteIdentifier& qidNext) {
  if (!RangeBars()) return Trade.QuoteID() < qidNext;
  return CompareDateTimeMS(Trade.dtDate, qidNext.dtDate) < 0;
}

bool TTradeDetectorCalc::IsTradePastCandle(const IntraSignal& Trade) { return RangeBars() && IsPastRangeBar(Trade); }

// Full pass.

void TTradeDetectorCalc::CreateIndicatorValues() {
  // Without both series there is nothing to calculate, yet progress is still reported as complete.
  if (!m_pdbTradeData || !m_pdbData) return NotificaProgress(100);
  m_bDownloading = false;
  ResetStartDate();
  m_lstCandles.clear();
  m_nCalcProgress = 0;
  if (PlaceCursors()) {
    const bool bAdjust = m_pdbTradeData->HasAjuste();
    const std::int32_t nCount = m_pdbTradeData->GetSize();
    bool bGoesOn = true;
    bool bNextBar = true;
    while (bNextBar && bGoesOn) {
      bool bLast = false;
      TQuoteIdentifier qidNext;
      // Looks one bar ahead for the boundary and steps back, so that InitializeCandle reads the
      // current bar. On the last bar qidNext is only a filler, since bLast is tested first and
      // lets every remaining trade in.
      if (m_pdbData->Next()) {
        qidNext = m_pdbData->GetQuoteID();
        m_pdbData->Prior();
      } else {
        qidNext = m_pdbData->GetQuoteID();
        bLast = true;
      }
      CandleDetectorRec candle = InitializeCandle();
      PriceDetectorRec* row = nullptr;
      // Tested again for each frame, because a bar's trades may span several frames and the cursor
      // moves after each one.
      const auto belongs = [&] {
        const std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), m_pdbTradeData->CurrIndex());
        return trade && IsTradeInCandle(*trade, qidNext);
      };
      while (bGoesOn && (bLast || belongs())) {
        std::int32_t nPos = 0;
        std::int32_t nFrame = 0;
        const TByteSpan frame = m_pdbTradeData->GetQuoteFrame(nPos, nFrame);
        if (nFrame <= 0 || nPos >= nFrame) {
          bGoesOn = false;
          break;
        }
        // The stride comes from the frame itself and not from sizeof(IntraSignal): 6,400 bytes
        // holding 100 items gives 64 bytes per item, of which the leading IntraSignal is copied.
        const std::size_t nItemSize = frame.size() / static_cast<std::size_t>(nFrame);
        std::int32_t nConsumed = 0;
        for (; nPos < nFrame; ++nPos) {
          IntraSignal trade;
          std::memcpy(&trade, frame.data() + static_cast<std::size_t>(nPos) * nItemSize, sizeof(IntraSignal));
          // Every candle stops at the next bar; a candle without rows takes nothing.
          if (!bLast && (CompareDateTimeMS(trade.dtDate, qidNext.dtDate) >= 0 ||
                         (RangeBars() ? false : !(trade.QuoteID() < qidNext)))) {
            break;
          }
          ++nConsumed;
          // Trades of a candle without rows are still counted as consumed, so that the cursor
          // passes them and the next bar starts at its own trades.
          if (!candle.bValid) continue;
          const double dPrice = bAdjust ? m_pdbTradeData->AjustaDado(trade.dPrice, trade.dtDate, true) : trade.dPrice;
          // Consecutive trades at one price reuse the row. A different price looks it up again,
          // which also replaces a pointer that ladder growth made stale.
          if (!row || row->dPrice != RoundPrice(dPrice)) row = FindCandlePrice(candle, dPrice);
          if (!row) continue;
          AddSides(candle, *row, trade);
        }
        // Share of the trades walked since the start: start 1,000, count 3,000 and cursor 2,500
        // give 75. Equal start and count would divide by zero. Reports only go up and stop at 99
        // until the pass is over.
        const std::int32_t nProgress = nCount == m_nStartTrade
                                           ? 100
                                           : static_cast<std::int32_t>(std::nearbyint(
                                                 static_cast<double>(m_pdbTradeData->CurrIndex() - m_nStartTrade) /
                                                 (nCount - m_nStartTrade) * 100));
        if (nProgress > m_nCalcProgress) {
          m_nCalcProgress = nProgress;
          NotificaProgress(std::min(nProgress, 99));
        }
        // Taking no trade, or moving fewer steps than were taken, ends the whole pass; otherwise
        // the loop could read the same frame forever. The current candle is still stored.
        if (nConsumed == 0 || m_pdbTradeData->NextN(nConsumed) != nConsumed) bGoesOn = false;
      }
      candle.qidLast = m_pdbTradeData->GetQuoteID();
      m_lstCandles.push_back(std::move(candle));
      bNextBar = !bLast && m_pdbData->Next();
    }
  }
  m_pdbTradeData->ReleaseMemory();
  // The real-time path resumes after this trade, so it must be set once the walk has ended.
  m_qidLast = m_pdbTradeData->GetQuoteID();
  NotificaProgress(100);
  SendFullCandles();
}

// Real-time update.

std::int32_t TTradeDetectorCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbTradeData || !m_pdbData || m_pdbTradeData->GetSize() == 0) return nStart;
  // Steps to the trade after the last one taken. If none is newer, nothing is touched.
  m_pdbTradeData->GoToQuoteID(m_qidLast);
  bool bMoved = m_pdbTradeData->Next();
  std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), m_pdbTradeData->CurrIndex());
  if (!trade || !(trade->QuoteID() > m_qidLast)) return nStart;
  if (m_lstCandles.empty()) {
    ResetStartDate();
    if (!PlaceCursors()) return nStart;
    m_lstCandles.push_back(InitializeCandle());
    // PlaceCursors has moved the trade cursor to the start date, so it is put back behind the last
    // trade taken.
    m_pdbTradeData->GoToQuoteID(m_qidLast);
    bMoved = m_pdbTradeData->Next();
    trade = TradeAt(m_pdbTradeData.get(), m_pdbTradeData->CurrIndex());
  }
  // The bar lookups below read the base cursor, so it must stand on the last candle's bar; when
  // the search lands before that bar, it is moved one on.
  m_pdbData->GoToQuoteID(m_lstCandles.back().qidCandle);
  if (m_pdbData->GetQuoteID() < m_lstCandles.back().qidCandle) m_pdbData->Next();
  bool bTrades = trade.has_value();
  while (bTrades) {
    CandleDetectorRec& candle = m_lstCandles.back();
    bool bLast = false;
    TQuoteIdentifier qidNext;
    if (m_pdbData->Next()) {
      qidNext = m_pdbData->GetQuoteID();
      m_pdbData->Prior();
    } else {
      bLast = true;
    }
    PriceDetectorRecArray arChanged;
    PriceDetectorRec* row = nullptr;
    while (bTrades && (bLast || IsTradeInCandle(*trade, qidNext))) {
      if (candle.bValid) {
        if (!row || row->dPrice != RoundPrice(trade->dPrice)) row = FindCandlePrice(candle, trade->dPrice);
        if (row) {
          if (m_pdbData->GetValueByType(bar::Trades) == 0) {
            // The assignment replaces the rows that row points into, so the loop has to be left at
            // once.
            candle = InitializeCandle();
            break;
          }
          AddSides(candle, *row, *trade);
          // A row is large once the trade at hand is in it.
          const auto it = std::ranges::find(arChanged, row->dPrice, &PriceDetectorRec::dPrice);
          // arChanged keeps copies, one per price. With a minimum of 100, a row going from 90 to
          // 110 is added, and a further trade of 5 overwrites the copy with 115.
          if (it != arChanged.end()) {
            *it = *row;
          } else if (IsLarge(*row)) {
            arChanged.push_back(*row);
          }
        }
      }
      candle.qidLast = trade->QuoteID();
      bMoved = m_pdbTradeData->Next();
      trade = bMoved ? TradeAt(m_pdbTradeData.get(), m_pdbTradeData->CurrIndex()) : std::nullopt;
      bTrades = trade.has_value();
      // For Renko and Range bars the price can close the candle before the date does.
      if (bTrades && IsTradePastCandle(*trade)) break;
    }
    if (!arChanged.empty()) {
      SendPartialCandle(candle, arChanged, static_cast<std::int32_t>(m_lstCandles.size()) - 1);
    }
    // When a price has closed the last bar, the trade at hand stays untaken, as no next bar exists
    // yet to hold it.
    if (bLast || !bTrades) break;
    m_pdbData->Next();
    m_lstCandles.push_back(InitializeCandle());
  }
  // After a successful move the cursor stands on a trade not yet taken, so it steps back and
  // m_qidLast names the last one taken. The next call then begins with the pending trade.
  if (bMoved) m_pdbTradeData->Prior();
  m_qidLast = m_pdbTradeData->GetQuoteID();
  return nStart;
}

// Edits.

void TTradeDetectorCalc::InsertTrade(std::int32_t nIndex) {
  const std::optional<IntraSignal> trade = TradeAt(m_pdbTradeData.get(), nIndex);
  if (!trade) return;
  m_pdbTradeData->SetCurrIndex(nIndex);
  const std::int32_t c = FindCandle(trade->QuoteID());
  if (c < 0) return;
  CandleDetectorRec& candle = m_lstCandles[static_cast<std::size_t>(c)];
  m_pdbData->GoToQuoteID(candle.qidCandle);
  // Unlike the other paths, a price outside the bar is dropped here before FindCandlePrice could
  // clamp it to an edge row.
  if (!candle.bValid || trade->dPrice < m_pdbData->GetValueByType(bar::Low) ||
      trade->dPrice > m_pdbData->GetValueByType(bar::High)) {
    return;
  }
  PriceDetectorRec* row = FindCandlePrice(candle, trade->dPrice);
  if (!row) return;
  if (m_pdbData->GetValueByType(bar::Trades) == 0) {
    candle = InitializeCandle();
    return SendPartialCandle(candle, {}, c);
  }
  AddSides(candle, *row, *trade);
  // The test follows the addition, so that the trade that makes the row large is sent.
  if (IsLarge(*row)) SendPartialCandle(candle, {*row}, c);
}

void TTradeDetectorCalc::RemoveTrade(const IntraSignal& Old) {
  const std::int32_t c = FindCandle(Old.QuoteID());
  if (c < 0) return;
  CandleDetectorRec& candle = m_lstCandles[static_cast<std::size_t>(c)];
  m_pdbData->GoToQuoteID(candle.qidCandle);
  if (!candle.bValid) return;
  PriceDetectorRec* row = FindCandlePrice(candle, Old.dPrice);
  if (!row) return;
  // A copy, because the old quantities are needed below to tell whether this row held a maximum.
  const PriceDetectorRec before = *row;
  if (Old.TradeType == TTradeType::ttBuyer) row->nQtdBuy -= Old.nQtd;
  if (Old.TradeType == TTradeType::ttSeller) row->nQtdSell -= Old.nQtd;
  // Only a row that held the maximum can lower it. If it falls from 500 to 400 while another row
  // has 450, the search over all rows gives 450.
  if (candle.nMaxBuy == before.nQtdBuy && row->nQtdBuy != before.nQtdBuy) {
    candle.nMaxBuy = std::ranges::max(candle.lstPrices, {}, &PriceDetectorRec::nQtdBuy).nQtdBuy;
  }
  if (candle.nMaxSell == before.nQtdSell && row->nQtdSell != before.nQtdSell) {
    candle.nMaxSell = std::ranges::max(candle.lstPrices, {}, &PriceDetectorRec::nQtdSell).nQtdSell;
  }
  // Sent without the IsLarge test, so that a row falling below the minimum is also reported with
  // its new quantities.
  SendPartialCandle(candle, {*row}, c);
}

// Notifications.

void TTradeDetectorCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                   std::int32_t) {
  // Decides whether a_nStart is read as a trade index or as a bar index, here and in
  // RemoveCandlesFrom.
  const bool bFromTrades = Sender == m_pdbTradeData.get() || Sender == this;
  if (!bFromTrades && Sender != m_pdbData) return;
  if (!m_pdbData || m_pdbData->GetSize() == 0) return;
  // With no candles there is nothing to update, so any kind of change leads to a full pass.
  if ((a_nStart == 0 && a_atType == TDataChangeAction::caFull) || m_lstCandles.empty()) {
    m_atAddedType = TDataChangeAction::caFull;
    CreateIndicatorValues();
    return;
  }
  m_atAddedType = a_atType;
  if (a_atType == TDataChangeAction::caFull && RemoveCandlesFrom(a_nStart, bFromTrades)) {
    CreateIndicatorValues();
    return;
  }
  // A change of the base series brings no trade edit of its own; unless it is a full one, it only
  // prompts taking trades that are still waiting.
  if (!bFromTrades) {
    if (a_atType != TDataChangeAction::caFull) CreateIndicatorValuesRT(a_nStart);
    return;
  }
  if (a_atType == TDataChangeAction::caEdited || a_atType == TDataChangeAction::caDeleted ||
      a_atType == TDataChangeAction::caInserted) {
    // The optional must outlive the call, since ApplyTradeChange receives a pointer into it.
    const std::optional<IntraSignal> old = NotifiedOldTrade(Sender);
    ApplyTradeChange(a_nStart, a_atType, old ? &*old : nullptr);
  } else if (a_atType == TDataChangeAction::caAdded) {
    CreateIndicatorValuesRT(a_nStart);
  }
}

void TTradeDetectorCalc::FullProgress() {
  if (m_atAddedType == TDataChangeAction::caFull && Progress() < 100) NotificaProgress(100);
}

// Hand-over: only the large rows go.

void TTradeDetectorCalc::SendFullCandles() {
  if (HasNoMain()) return;
  std::vector<CandleDetectorRec> lstCopy;
  lstCopy.reserve(m_lstCandles.size());
  for (const CandleDetectorRec& candle : m_lstCandles) {
    // Works on a copy, because the small rows must stay here to keep adding up until they become
    // large. The candle's maxima still cover the rows removed from the copy.
    CandleDetectorRec copy = candle;
    std::erase_if(copy.lstPrices, [&](const PriceDetectorRec& row) { return !IsLarge(row); });
    lstCopy.push_back(std::move(copy));
  }
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddTradeDetectorFullSafe(AssetID(), MainID(), std::move(lstCopy));
}

void TTradeDetectorCalc::SendPartialCandle(const CandleDetectorRec& Candle, const PriceDetectorRecArray& arRows,
                                           std::int32_t nIndex) {
  if (HasNoMain()) return;
  // The index tells the receiver which candle of the full list the rows belong to.
  if (TBaseDataLoader* loader = g_DataLoader)
    loader->AddTradeDetectorPartialSafe(AssetID(), MainID(), nIndex, arRows, Candle);
}

}  // namespace velmar
