// The full calculation of the volume profile: from the volume-at-price series for a closed range, else from the trade
// series, period after period, in slices that give the calculation thread back after the budget's time.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/custom_asset.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/number_utils.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/flow_trades.h"
#include "indicators/flow/volume_profile_calc.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/market_session.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Turns trades into price ladders. CalcFull chooses the source, places the cursor of the trade
// series and then handles one candle per turn: a compute method walks the candle's trades once to
// find the price range, GrowLadder lays or extends the levels for it, and a second walk over the
// same trades fills them. The methods share the series cursor, m_lstVolume, the ladder bounds
// m_dCurrentMin and m_dCurrentMax, and m_sMinIncrement, so the two walks must start at the same
// index. When the time of a slice is spent, the cursor index is saved and the daemon is asked to
// continue; the periods go to the main side after the last slice.
constexpr std::int32_t c_nMaxBuckets = 100'000;
// Above this number of trades, a calculation that pauses between slices also releases the memory
// of the trade series.
constexpr std::int32_t c_nReleaseAbove = 1'000'000;
// Limits the empty levels laid between two neighbouring items of the volume series, so that one
// far-off price cannot fill the ladder without end.
constexpr std::int32_t c_nMaxGapLevels = 15'000;
constexpr TDateTime c_dtLastValidDate = 116'334;

// A zero date fails the test. The callers still keep such a period, with its date set to 0 and an
// error in the log.
bool ValidPeriodDate(TDateTime dtDate) { return dtDate >= 1 && dtDate <= c_dtLastValidDate; }

}  // namespace

// Rounds to the decimals of the increment and never goes below it, so the result can serve as a
// divisor while the increment is positive. With an increment of 0.01, 0.0374 becomes 0.04, and
// 0.002 rounds to 0 and is raised to 0.01.
double TVolumeProfileCalc::RoundToIncrementDigits(double dValue) const {
  const int nDigits = CountDecimalDigits(m_sMinIncrement);
  return std::max(RoundTo(dValue, -nDigits), m_sMinIncrement);
}

// Both walks of ComputeVolumeProfile take their prices from here with the same bAdjust; a price
// adjusted in one walk and raw in the other would miss the ladder laid for it.
double TVolumeProfileCalc::TradePrice(const IntraSignal& Trade, bool bAdjust) const {
  return bAdjust ? m_pdbTrade->AjustaDado(Trade.dPrice, Trade.dtDate, false) : Trade.dPrice;
}

void TVolumeProfileCalc::CreateIndicatorValues() { CalcFull(GetNanoTickCount()); }

// CalcFull tells a resumed run from a new one by ContinueCalc(), and then keeps the periods and
// the increment of the earlier slices.
void TVolumeProfileCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

// Releases the trade series but not the volume series. CalcFull calls it between slices after
// saving the cursor index, from which the next slice finds its place again.
void TVolumeProfileCalc::IndicatorReleaseMemory() {
  TCalcIndicatorData::IndicatorReleaseMemory();
  if (m_pdbTrade) m_pdbTrade->ReleaseMemory();
}

// Ignored while a sliced calculation is pending, whose half-built periods and saved index would
// otherwise be mixed with a new start. Otherwise the refresh takes the same way as a full data
// change, with the calculator itself as sender.
void TVolumeProfileCalc::RefreshIndicator() {
  if (ContinueCalc()) return;
  m_bFirstCalcFull = true;
  OnNewData(static_cast<TCustomCalcSGDB*>(this), 0, TDataChangeAction::caFull, 0);
}

void TVolumeProfileCalc::CalcFull(std::int64_t nStartNs) {
  const TFlowSlice slice;
  static_cast<void>(nStartNs);
  TCustomCalcPriceSGDB* trades = m_pdbTrade.get();
  const std::string strTradeSize = trades ? fmt::format("TradeSize={}", trades->GetSize()) : std::string("Trade=nil");
  if (m_bMustUseVolumeSerie) {
    // An empty volume series leaves without reporting 100, so the calculation does not count as
    // finished; without a series object, 100 is reported at once.
    if (!m_pdbVolume || m_pdbVolume->GetSize() == 0) {
      AppendLogVelmar("TVolumeProfileCalc.CreateIndicatorValues [VolumeSerie - NoData] hasVolume={} Asset={}",
                      BoolToLogText(m_pdbVolume != nullptr), AssetText());
      if (!m_pdbVolume) NotificaProgress(100);
      return;
    }
    AppendLogVelmar(
        "TVolumeProfileCalc.CreateIndicatorValues [VolumeSerie] Volume disponivel, calculando. "
        "VolumeSize={} {} Asset={}",
        m_pdbVolume->GetSize(), strTradeSize, AssetText());
  } else {
    // The calculation needs single trades, so a series of another level is refused like a missing
    // or empty one. Progress still goes to 100, so that nobody waits for it, and the periods
    // already in m_lstVolume stay as they are.
    if (!trades || trades->GetSize() == 0 || trades->GetDataSerieID().Level != TSerieLevel::lvTrade) {
      if (trades) {
        AppendLogVelmar(
            "TVolumeProfileCalc.CreateIndicatorValues [TradeSerie] Trade invalido, saindo sem dados. "
            "TradeSize={} Level={} Asset={}",
            trades->GetSize(), static_cast<int>(trades->GetDataSerieID().Level), AssetText());
      } else {
        AppendLogVelmar(
            "TVolumeProfileCalc.CreateIndicatorValues [TradeSerie] Trade invalido, saindo sem dados. "
            "Trade=nil Asset={}",
            AssetText());
      }
      NotificaProgress(100);
      return;
    }
    AppendLogVelmar(
        "TVolumeProfileCalc.CreateIndicatorValues [TradeSerie] Trade disponivel, calculando. TradeSize={} "
        "Asset={}",
        trades->GetSize(), AssetText());
    // The saved index counts from the start of the series, so the cursor first goes back to the
    // first trade and then forward by that number.
    if (ContinueCalc()) {
      trades->PriorAll();
      trades->NextN(CalcToIndex());
      SetCalcToIndex(0);
    }
  }
  // Only a new run resets these. A resumed one must keep the periods and also m_sMinIncrement,
  // which an earlier slice may have widened and on which the spacing of the existing levels rests.
  if (!ContinueCalc()) {
    ComputeIncrement(true);
    m_lstVolume.clear();
    if (trades && !m_bMustUseVolumeSerie) {
      // A window of 1 to 1499 minutes starts relative to the clock; any other value starts at
      // m_dtStartDate.
      if (m_nMinutesInterval < 1 || m_nMinutesInterval > 1499) {
        // Without a start date, it is derived from the date of the last trade, hence the move to
        // the end of the series.
        if (m_dtStartDate == 0) {
          trades->NextAll();
          m_dtStartDate =
              m_Asset ? m_Asset->AfterDateManager().GetStartDateForTrades(m_Asset->AssetID(), trades->GetDate(), 1.0)
                      : trades->GetDate();
        }
        const TMarketSession session = SessionAt(m_dtStartDate);
        // A start date without a time of day means the whole session, which begins at its
        // displayed opening when there are electronic hours.
        if (session.HasElectronicHours() && TimeOf(m_dtStartDate) == 0) m_dtStartDate = session.GetDisplayOpenTime();
        // When the exact date is not found, the cursor may rest on the trade before it; one step
        // forward then makes the first trade read lie at or after the start.
        if (!trades->GoToDate(m_dtStartDate) && trades->GetDate() < m_dtStartDate) trades->Next();
      } else {
        TDateTime dtNow = ServerClock();
        if (m_Asset && m_Asset->AssetID().IsForeignMarket()) {
          if (const TCalcDaemon* daemon = g_CalcDaemon; daemon && daemon->TimeZoneManager()) {
            dtNow = daemon->TimeZoneManager()->ServerToExchangeTime(m_Asset->Bolsa(), dtNow);
          }
        }
        // The milliseconds are dropped before the window is subtracted: at 14:30:15.250, a window
        // of 60 minutes starts at 13:30:15.000. The start then replaces m_dtStartDate, and the end
        // date is cleared because a moving window has none.
        const TDateTime dtStart = IncMinute(IncMilliSecond(dtNow, -MilliSecondOf(dtNow)), -m_nMinutesInterval);
        if (!trades->GoToDate(dtStart) && trades->GetDate() < dtStart) trades->Next();
        m_dtStartDate = dtStart;
        m_dtEndDate = 0;
        m_bNoLastDate = true;
        m_qidStartQuoteID = {dtStart, 0};
      }
      m_nProgress = 0;
      // The base of the percentage below: trades before the start do not count as work done. A
      // cursor past the end is pulled back to the last trade.
      m_nStartTrade = trades->CurrIndex();
      if (m_nStartTrade == trades->GetSize()) --m_nStartTrade;
      AppendLogPerformance(
          fmt::format("TVolumeProfileCalc.CreateIndicatorValues DateStart={}", DateTimeToStr(trades->GetDate())),
          PerformanceLogType::pltCalc, 0);
    }
  }

  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  // A resumed run goes on with its last period. An index of -1 tells the compute methods to open a
  // new period at their first trade.
  std::int32_t nPeriod = m_lstVolume.empty() ? -1 : static_cast<std::int32_t>(m_lstVolume.size()) - 1;
  if (m_bMustUseVolumeSerie) {
    // The volume series gives one period for the whole range, opened at the start date.
    if (nPeriod < 0) {
      VolumeProfileRec period = InitPeriod(m_dtStartDate);
      if (!ValidPeriodDate(period.dtDate)) {
        period.dtDate = 0;
        AppendLogError("TVolumeProfileCalc.CreateIndicatorValues : PVolume.dtDate=Invalid UseVolumeSerie=True");
      }
      m_lstVolume.push_back(std::move(period));
      nPeriod = static_cast<std::int32_t>(m_lstVolume.size()) - 1;
    }
    VolumeProfileRec& period = m_lstVolume[static_cast<std::size_t>(nPeriod)];
    ComputeVolumeProfilePriceSerie(period);
    const TQuoteIdentifier last = m_pdbVolume->GetLastTrade();
    // A fixed end of a custom range takes precedence over the series' last trade; the end date
    // also stands in when the series reports no last trade.
    const TDateTime dtLast = last.dtDate == 0 || (m_bCustomInterval && m_dtEndDate != 0) ? m_dtEndDate : last.dtDate;
    m_lstVolume[static_cast<std::size_t>(nPeriod)].dtLastTrade = dtLast;
    m_dtLastTradeBase = dtLast;
  } else {
    for (bool bGoOn = true; bGoOn;) {
      // On failure the loop ends, but the steps after it still run, so the periods built so far
      // are sent and progress reaches 100.
      if (!GetAssetCandleTimes(trades->GetDate(), dtStart, dtEnd)) {
        AppendLogError("TVolumeProfileCalc.GetAssetCandleTimes Failed to retreive serie, Date is 0");
        break;
      }
      // A period whose last trade is not after the start of the current candle is complete, and
      // the next trade opens a new one. A dtLastTrade of 0 has not been set yet, so that period
      // goes on.
      if (nPeriod >= 0) {
        const TDateTime dtLast = m_lstVolume[static_cast<std::size_t>(nPeriod)].dtLastTrade;
        if (dtLast != 0 && dtLast <= dtStart) nPeriod = -1;
      }
      // Outside the displayed hours of a session that has electronic hours, the trades are skipped.
      TDateTime dtCountEnd = dtEnd;
      TMarketSession session = SessionAt(trades->GetDate());
      // The very first period is exempt: until one exists, no trade is skipped for lying outside
      // the displayed hours.
      const bool bSkip = trades->GetDate() > 0 && session.HasElectronicHours() &&
                         session.GetDisplayOpenTime() > session.GetOpenTime() && !m_lstVolume.empty();
      if (bSkip) {
        for (;;) {
          const TDateTime dtAt = trades->GetDate();
          const TDateTime dtOpen = session.GetDisplayOpenTime();
          const TDateTime dtClose = session.GetDisplayCloseTime();
          if (dtAt >= dtOpen && dtAt < dtClose) break;
          // Before the displayed opening the cursor jumps to that opening, after the displayed
          // close to the end of the session. With displayed hours of 9:00 to 18:00 and a session
          // end at 18:30, a trade at 18:10 leads to 18:30, from where the next session is
          // examined.
          const TDateTime dtTarget = dtAt < dtOpen ? dtOpen : session.GetCloseTime();
          // A target that is not ahead of the cursor would repeat the same jump forever.
          if (dtTarget <= dtAt) break;
          if (!trades->GoToDate(dtTarget) && trades->GetDate() < dtTarget) trades->Next();
          // A jump over skipped trades ends the period. The candle times and the session must then
          // be read again, since the cursor may have reached another day.
          nPeriod = -1;
          GetAssetCandleTimes(trades->GetDate(), dtStart, dtEnd);
          session = SessionAt(trades->GetDate());
          // The cursor did not reach the target because the series ends before it.
          if (trades->GetDate() < dtTarget) break;
        }
        dtCountEnd = std::min(dtEnd, session.GetDisplayCloseTime());
      }
      if (trades->GetDate() < m_dtStartDate) {
        if (!trades->Next()) break;
        continue;
      }
      std::int64_t nCount = 0;
      const bool bMore = trades->IsIndexed() ? ComputeVolumeProfileIndexed(nPeriod, nCount, dtCountEnd)
                                             : ComputeVolumeProfile(nPeriod, nCount, dtCountEnd);
      // A count of 0 means that nothing was read or that the end of the series was reached. Next()
      // then decides: it steps over the current trade, or fails on the last one and ends the loop.
      bGoOn = nCount != 0 || trades->Next();
      const std::int32_t nSize = trades->GetSize();
      if (nSize > m_nStartTrade) {
        // From start index 200 in a series of 1200 trades, a cursor at 700 gives 500 / 1000, or 50
        // percent. Only a rise is reported, and at most 99, because 100 is the signal that the
        // calculation has ended.
        const auto p = static_cast<std::int32_t>(
            std::lround(static_cast<double>(trades->CurrIndex() - m_nStartTrade) / (nSize - m_nStartTrade) * 100));
        if (p > m_nProgress) {
          m_nProgress = p;
          NotificaProgress(std::min(p, 99));
        }
      }
      // A pause comes only where trades of the current candle remain. The index is saved before
      // the memory is released, and the return skips the final progress and the sending, so the
      // main side does not get a half-built profile.
      if (bMore && slice.Spent()) {
        SetContinueCalc(true);
        SetCalcToIndex(trades->CurrIndex());
        if (nSize > c_nReleaseAbove) IndicatorReleaseMemory();
        if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), AssetID(), 0, false);
        return;
      }
      if (nPeriod >= 0) {
        VolumeProfileRec& period = m_lstVolume[static_cast<std::size_t>(nPeriod)];
        // If the loop goes on, the cursor already stands on the first uncounted trade, so the
        // period's last trade is the one before it. At the end of the series the cursor stands on
        // the last trade itself.
        if (bGoOn && trades->CurrIndex() > 0) {
          trades->Prior();
          period.dtLastTrade = trades->GetDate();
          trades->Next();
        } else {
          period.dtLastTrade = trades->GetDate();
        }
      }
      if (m_bCustomInterval) break;
    }
    m_dtLastTradeBase = trades->GetDate();
  }
  // Stays 0 after a calculation from the volume series, which does not go through candles.
  m_dtNextCandle = dtEnd;
  SetContinueCalc(false);
  NotificaProgress(100);
  SendFullProfiles();
  // Must come last, because NotificaProgress(100) sets this flag to true.
  m_bFirstCalcFull = false;
}

// The ladder of a period for the range of this step. Levels that an earlier step laid at a finer spacing are first
// merged into the level of the new spacing that holds their price, so that every trade finds the level of its price.
void TVolumeProfileCalc::GrowLadder(VolumeProfileRec& Period, double dLowest, double dHighest, double dBucket,
                                    double dLevelStep) {
  auto& levels = Period.lstPrices;
  const auto newLevel = [](double dAt) {
    VolumePriceRec level;
    level.curPrice = dAt;
    level.nRank = -1;
    return level;
  };
  // Existing levels are merged only when the new spacing is truly wider; the small tolerance keeps
  // rounding noise between equal spacings from starting a merge.
  if (!levels.empty() && levels.size() >= 2 && levels[1].curPrice - levels[0].curPrice < dLevelStep * (1 - 1e-9)) {
    // The old bounds are moved outward to multiples of the new spacing and joined with the range
    // of this step. At a spacing of 0.05, an old minimum of 10.03 becomes 10.00.
    const double dMin = std::min(std::floor(m_dCurrentMin / dLevelStep) * dLevelStep, dLowest);
    const double dMax = std::max(std::ceil(m_dCurrentMax / dLevelStep) * dLevelStep, dHighest);
    std::vector<VolumePriceRec> merged;
    const auto nCount = static_cast<std::size_t>(std::lround((dMax - dMin) / dLevelStep)) + 1;
    merged.reserve(nCount);
    for (std::size_t i = 0; i < nCount; ++i) merged.push_back(newLevel(dMin + static_cast<double>(i) * dLevelStep));
    for (const VolumePriceRec& old : levels) {
      // The thousandth of a step lifts prices that floating point left just under their level.
      // With a minimum of 10.00 and a step of 0.05, an old level at 10.07 gives 1.401 and goes
      // into level 1, at 10.05. The clamp below keeps the volume of the outermost levels instead
      // of dropping it.
      const auto k = static_cast<std::int64_t>(std::floor((old.curPrice - dMin + dLevelStep / 1000) / dLevelStep));
      VolumePriceRec& into = merged[static_cast<std::size_t>(std::clamp<std::int64_t>(k, 0, nCount - 1))];
      into.nQtd = SafeAdd(into.nQtd, old.nQtd);
      into.nAgrBuy = SafeAdd(into.nAgrBuy, old.nAgrBuy);
      into.nAgrSell = SafeAdd(into.nAgrSell, old.nAgrSell);
      into.nTrades += old.nTrades;
      into.nBuyTrades += old.nBuyTrades;
      into.nSellTrades += old.nSellTrades;
      into.sBuyVol += old.sBuyVol;
      into.sSellVol += old.sSellVol;
      into.sVol += old.sVol;
    }
    levels = std::move(merged);
    // The bounds must change together with the levels, since every index is calculated from
    // m_dCurrentMin. The maximum is recomputed because several small levels may now form the
    // largest one.
    m_dCurrentMin = dMin;
    m_dCurrentMax = dMax;
    RecomputeMaximum(Period);
    return;
  }
  if (!levels.empty()) {
    // With a minimum of 10.00, a new low of 9.97 and a spacing of 0.01, three levels are put in
    // front: 9.97, 9.98 and 9.99. The indexes of the existing levels shift by the same number.
    if (m_dCurrentMin > dLowest) {
      const auto n = static_cast<std::size_t>(std::lround((m_dCurrentMin - dLowest) / dBucket));
      std::vector<VolumePriceRec> front;
      for (std::size_t i = 0; i < n; ++i) front.push_back(newLevel(dLowest + static_cast<double>(i) * dBucket));
      levels.insert(levels.begin(), front.begin(), front.end());
      m_dCurrentMin = dLowest;
    }
    if (m_dCurrentMax < dHighest) {
      const auto n = static_cast<std::size_t>(std::lround((dHighest - m_dCurrentMax) / dBucket));
      // Starts at 1 because the level at m_dCurrentMax already exists.
      for (std::size_t i = 1; i <= n; ++i) levels.push_back(newLevel(m_dCurrentMax + static_cast<double>(i) * dBucket));
      m_dCurrentMax = dHighest;
    }
    return;
  }
  m_dCurrentMin = dLowest;
  m_dCurrentMax = dHighest;
  // Both ends get a level: 10.00 to 10.05 at a spacing of 0.01 makes six.
  const auto nCount = static_cast<std::size_t>(std::lround((dHighest - dLowest) / dBucket)) + 1;
  levels.reserve(nCount);
  for (std::size_t i = 0; i < nCount; ++i) levels.push_back(newLevel(dLowest + static_cast<double>(i) * dLevelStep));
}

// Returns whether trades of the candle remain after this step. nPeriod comes back with the index
// of the period used, and nTradeCount with 0 when CalcFull has to try the next trade itself.
bool TVolumeProfileCalc::ComputeVolumeProfile(std::int32_t& nPeriod, std::int64_t& nTradeCount, TDateTime dtEnd) {
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  const std::int32_t nPagesMax = std::max(FlowSliceBudget().nPages, 1);
  nTradeCount = 0;
  double dHighest = 0;
  double dLowest = std::numeric_limits<double>::infinity();
  double dBucket = m_sMinIncrement;
  const bool bAdjust = trades.HasAjuste();
  TDateTime dtLimit = m_bAccumulate ? m_dtEndDate : dtEnd;
  // The earlier of the candle's end and the end date bounds the step; when accumulating, the end
  // date alone does.
  if (!m_bAccumulate && m_dtEndDate != 0 && m_dtEndDate < dtLimit) dtLimit = m_dtEndDate;
  // A range that starts and ends at the same millisecond would be empty under the exclusive end,
  // so trades at exactly that instant are let through instead.
  const bool bSingle = CompareDateTimeMS(dtLimit, m_dtStartDate) == 0;
  const std::int32_t nNoted = trades.CurrIndex();
  const std::int32_t nSize = trades.GetSize();
  bool bMore = false;

  // Whether the pass reads on at the trade at nAt.
  const auto goesOn = [&](TDateTime dtAt) {
    // Asked once per page, at its first trade, while stops below is asked for each trade within
    // the page.
    if (m_bCustomInterval) {
      return (m_dtEndDate != 0 && dtAt < dtLimit) || (bSingle && CompareDateTimeMS(dtAt, dtLimit) == 0) ||
             m_dtEndDate == 0;
    }
    return dtAt < dtEnd;
  };
  // Whether the page stops before the trade.
  const auto stops = [&](TDateTime dtAt) {
    if (m_bAccumulate) return false;
    return bSingle ? CompareDateTimeMS(dtAt, dtLimit) != 0 : dtAt >= dtLimit;
  };
  // Walks at most nPagesMax pages from nFrom; fn sees each trade that the limits let through. Gives the index after
  // the last trade looked at and whether the page limit stopped it.
  const auto walk = [&](std::int32_t nFrom, auto&& fn, std::int64_t& nLooked) {
    std::int32_t nAt = nFrom;
    nLooked = 0;
    for (std::int32_t nPage = 0; nAt < nSize; ++nPage) {
      // The walk moves the shared cursor, so whoever needs the old place must note it first and
      // put it back.
      trades.SetCurrIndex(nAt);
      if (!goesOn(trades.GetDate())) return std::pair{nAt, false};
      const TTradePage page = CursorPage(trades);
      if (page.nCount <= 0) return std::pair{nAt, false};
      std::int32_t k = page.nPos;
      for (; k < page.nCount; ++k) {
        const IntraSignal trade = page.At(k);
        if (stops(trade.dtDate)) break;
        fn(trade);
      }
      const std::int32_t nRead = k - page.nPos;
      nLooked += nRead;
      nAt += nRead;
      // This test comes before the one for a reached limit, so a walk may report the page limit
      // although its candle ended on the same page. The code after the counting walk therefore
      // compares the date at the cursor again.
      if (nPage + 1 >= nPagesMax) return std::pair{nAt, true};
      if (nRead == 0 || k < page.nCount) return std::pair{nAt, false};
    }
    return std::pair{nAt, false};
  };

  std::int64_t nLooked = 0;
  const auto [nRangeEnd, bRangeLimit] = walk(
      nNoted,
      [&](const IntraSignal& trade) {
        // The range leaves out off-exchange trades and unusable prices but does not apply the
        // agent filters, so the ladder covers the range of the market and not just that of the
        // selected agent.
        if (IsOffExchangeTradeType(trade.TradeType)) return;
        const double dPrice = TradePrice(trade, bAdjust);
        if (!std::isfinite(dPrice)) return;
        dHighest = std::max(dHighest, dPrice);
        dLowest = std::min(dLowest, dPrice);
      },
      nLooked);
  nTradeCount = nLooked;
  if (bRangeLimit) bMore = true;
  static_cast<void>(nRangeEnd);
  if (std::isfinite(dLowest)) {
    // Aims at about a thousand levels: with an increment of 0.01, a range of 50 gives 0.05, while
    // a range of 5 stays at 0.01. The wider value is kept in m_sMinIncrement, so later steps use
    // it too, and GrowLadder merges levels laid at the finer one.
    const double dGrown = std::max(dBucket, RoundToIncrementDigits((dHighest - dLowest) / 1000));
    if (dGrown > dBucket) {
      dBucket = dGrown;
      m_sMinIncrement = dGrown;
    }
    // Both ends move outward to whole buckets, so the extreme prices still have a level: at 0.05,
    // 10.03 to 10.12 becomes 10.00 to 10.15.
    dLowest = std::floor(dLowest / dBucket) * dBucket;
    dHighest = std::ceil(dHighest / dBucket) * dBucket;
  }
  if (nTradeCount == 0 || !std::isfinite(dLowest)) {
    trades.SetCurrIndex(std::min(nNoted, std::max(nSize - 1, 0)));
    return bMore;
  }
  // Back to the first trade of the step, whose date opens the period and from which the counting
  // walk reads again.
  trades.SetCurrIndex(nNoted);
  if (nPeriod < 0) {
    VolumeProfileRec period = InitPeriod(trades.GetDate());
    if (!ValidPeriodDate(period.dtDate)) {
      period.dtDate = 0;
      AppendLogError("TVolumeProfileCalc.CreateIndicatorValues : PVolume.dtDate Invalid");
    }
    m_lstVolume.push_back(std::move(period));
    nPeriod = static_cast<std::int32_t>(m_lstVolume.size()) - 1;
  }
  VolumeProfileRec& period = m_lstVolume[static_cast<std::size_t>(nPeriod)];
  const double dRange = dHighest - dLowest;
  const std::int64_t nStored = std::llround(dRange / dBucket) + 1;
  // Checked before GrowLadder allocates anything. Too many levels lead to a second, wider spacing
  // from the same range.
  if (nStored > c_nMaxBuckets) {
    m_sMinIncrement = dBucket;
    dBucket = RoundToIncrementDigits(dRange / 1000);
    const std::int64_t nAgain = std::llround(dRange / dBucket) + 1;
    if (nAgain > c_nMaxBuckets) {
      TExceptionObject::SilentException(
          this,
          fmt::format("TVolumeProfileCalc.ComputeVolumeProfile AssetID={} StoredBuckets={} Buckets={} Increment={} "
                      "dMin={} dMax={} nTradeCount={}",
                      AssetText(), nStored, nAgain, m_sMinIncrement, dLowest, dHighest, nTradeCount),
          TExceptionType::etInfo);
      return false;
    }
    TExceptionObject::SilentException(this,
                                      fmt::format("TVolumeProfileCalc.ComputeVolumeProfile FailSafe AssetID={} "
                                                  "StoredBuckets={} Buckets={} Increment={}",
                                                  AssetText(), nStored, nAgain, m_sMinIncrement),
                                      TExceptionType::etInfo);
    m_sMinIncrement = dBucket;
  }
  GrowLadder(period, dLowest, dHighest, dBucket, dBucket);

  const auto [nCountEnd, bCountLimit] = walk(
      nNoted,
      [&](const IntraSignal& trade) {
        if (!AcceptTrade(trade)) return;
        const double dPrice = TradePrice(trade, bAdjust);
        // The index counts from m_dCurrentMin, which may lie below this step's lowest price if the
        // period already had levels. From 10.00 at 0.05, a price of 10.12 gives 2.401, which is
        // level 2, at 10.10.
        const auto k = static_cast<std::int64_t>(std::floor((dPrice - m_dCurrentMin + dBucket / 1000) / dBucket));
        if (k < 0 || k >= static_cast<std::int64_t>(period.lstPrices.size())) return;
        VolumePriceRec& level = period.lstPrices[static_cast<std::size_t>(k)];
        AddTradeToLevel(period, level, trade);
        // Comes after the trade is added, so that the maximum is compared with the level's new
        // total.
        UpdateMaximum(period, level);
      },
      nLooked);
  if (bCountLimit) {
    trades.SetCurrIndex(std::min(nCountEnd, nSize - 1));
    bMore = nCountEnd < nSize && (m_bAccumulate || trades.GetDate() < dtLimit);
    // At the end of the series the cursor is held on the last trade, and the 0 makes CalcFull call
    // Next(), which fails there and ends its loop.
    if (nCountEnd >= nSize) nTradeCount = 0;
  } else {
    trades.SetCurrIndex(std::min(nCountEnd, nSize - 1));
    if (nCountEnd >= nSize || nLooked == 0) nTradeCount = 0;
    bMore = false;
  }
  return bMore;
}

// Same two walks and same results as ComputeVolumeProfile, but trade by trade through the cursor:
// the price of an indexed series is Close(), not the price stored in the trade. The budget
// therefore counts trades instead of pages.
bool TVolumeProfileCalc::ComputeVolumeProfileIndexed(std::int32_t& nPeriod, std::int64_t& nTradeCount,
                                                     TDateTime dtEnd) {
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  const std::int64_t nTradesMax = std::max<std::int64_t>(FlowSliceBudget().nTrades, 1);
  double dStep = m_sMinIncrement;
  if (m_Asset && !m_Asset->HasNewInfoData() && dStep <= 0.001) dStep = 0.001;
  nTradeCount = 0;
  double dHighest = 0;
  double dLowest = std::numeric_limits<double>::infinity();
  const std::int32_t nNoted = trades.CurrIndex();
  const auto goesOn = [&](TDateTime dtAt) {
    if (m_bCustomInterval) return m_dtEndDate == 0 || dtAt < m_dtEndDate;
    return dtAt < dtEnd;
  };
  bool bMore = false;
  for (;;) {
    if (!goesOn(trades.GetDate())) break;
    // Counted before the price is tested, so trades without a usable price also use up the budget
    // and the count matches the steps of the cursor.
    ++nTradeCount;
    const double dClose = trades.Close();
    if (std::isfinite(dClose)) {
      dHighest = std::max(dHighest, dClose);
      dLowest = std::min(dLowest, dClose);
    }
    if (nTradeCount >= nTradesMax) {
      bMore = true;
      break;
    }
    if (!trades.Next()) {
      bMore = false;
      break;
    }
  }
  dLowest = std::isfinite(dLowest) ? std::floor(dLowest / dStep) * dStep : 0;
  const double dHighIndex = std::ceil(dHighest / dStep);
  if (nTradeCount == 0) return bMore;
  trades.SetCurrIndex(nNoted);
  if (nPeriod < 0) {
    VolumeProfileRec period = InitPeriod(trades.GetDate());
    if (!ValidPeriodDate(period.dtDate)) {
      period.dtDate = 0;
      AppendLogError("TVolumeProfileCalc.ComputeVolumeProfileIndexed : PVolume.dtDate Invalid");
    }
    m_lstVolume.push_back(std::move(period));
    nPeriod = static_cast<std::int32_t>(m_lstVolume.size()) - 1;
  }
  VolumeProfileRec& period = m_lstVolume[static_cast<std::size_t>(nPeriod)];
  GrowLadder(period, dLowest, dStep * dHighIndex, dStep, m_sMinIncrement);
  std::int64_t nCounted = 0;
  for (;;) {
    if (!goesOn(trades.GetDate())) break;
    if (const auto trade = CursorTrade(trades); trade && AcceptTrade(*trade)) {
      // Works on a copy that carries the indexed price, so that the level and the period are
      // updated with it and the series' own trade stays unchanged.
      IntraSignal indexed = *trade;
      indexed.dPrice = trades.Close();
      const auto k = static_cast<std::int64_t>(std::floor((indexed.dPrice - m_dCurrentMin + dStep / 1000) / dStep));
      if (k >= 0 && k < static_cast<std::int64_t>(period.lstPrices.size())) {
        VolumePriceRec& level = period.lstPrices[static_cast<std::size_t>(k)];
        AddTradeToLevel(period, level, indexed);
        UpdateMaximum(period, level);
      }
    }
    // Stops after as many trades as the first walk measured; later ones could lie outside the
    // ladder.
    if (++nCounted >= nTradesMax) {
      trades.Next();
      return true;
    }
    if (!trades.Next()) {
      nTradeCount = 0;
      return bMore;
    }
  }
  return bMore;
}

VolumePriceRec TVolumeProfileCalc::FillPriceFromVolumeItem(const VolumeQuoteRec& Item) {
  VolumePriceRec level;
  level.nRank = -1;
  level.curPrice = Item.dPrice;
  if (m_pdbVolume->HasAjuste() && m_Asset && m_Asset->Replay()) {
    level.curPrice = m_pdbVolume->AjustaDado(Item.dPrice, m_dtStartDate, false);
  }
  // The aggressors' parts come from standard trades alone. With 30 bought, 20 sold and 5 in the
  // standard totals, nQtd is 55; a cross total of 10 makes it 65 and leaves both sides unchanged,
  // so nQtd can exceed their sum.
  if (m_bShowStandard) {
    level.nAgrBuy = Item.nAgrQtdBuy;
    level.nAgrSell = Item.nAgrQtdSell;
    level.nBuyTrades = Item.nAgrNegBuy;
    level.nSellTrades = Item.nAgrNegSell;
    level.sBuyVol = Item.sAgrVolBuy;
    level.sSellVol = Item.sAgrVolSell;
    level.nQtd = SafeAdd(SafeAdd(Item.nAgrQtdBuy, Item.nAgrQtdSell), Item.Standard().Quantity());
    level.nTrades = static_cast<std::int32_t>(Item.nAgrNegBuy + Item.nAgrNegSell + Item.Standard().Trades());
    level.sVol = Item.sAgrVolBuy + Item.sAgrVolSell + Item.Standard().Volume();
  }
  const auto add = [&](const VolumeQuoteRec::TTotals& totals) {
    level.nQtd = SafeAdd(level.nQtd, totals.Quantity());
    level.nTrades += static_cast<std::int32_t>(totals.Trades());
    level.sVol += totals.Volume();
  };
  if (m_bShowCross) add(Item.Cross());
  if (m_bShowAuction) add(Item.Auction());
  return level;
}

bool TVolumeProfileCalc::ComputeVolumeProfilePriceSerie(VolumeProfileRec& Period) {
  const TStopwatch watch;
  if (!m_pdbVolume || m_pdbVolume->GetSize() == 0) return false;
  TCustomCalcPriceSGDB& volume = *m_pdbVolume;
  // The period is rebuilt from the first item with its totals at zero, so a repeated run does not
  // count volume twice.
  volume.PriorAll();
  Period.lstPrices.clear();
  Period.nQtdMax = 0;
  Period.nQtdMaxPrice = 0;
  Period.nQuantidade = 0;
  Period.nTrades = 0;
  Period.sVolume = 0;
  Period.curClose = 0;
  const double dStep = m_sMinIncrement > 0 ? m_sMinIncrement : 1;
  std::uint32_t nLastNumber = 0;
  double dPrevious = 0;
  std::vector<VolumePriceRec> levels;
  const std::int32_t nSize = volume.GetSize();
  for (std::int32_t i = 0; i < nSize; ++i) {
    volume.SetCurrIndex(i);
    std::int32_t nPos = 0;
    std::int32_t nCount = 0;
    const TByteSpan frame = volume.GetQuoteFrame(nPos, nCount);
    // A frame too short to hold the whole record at nPos is skipped instead of being read past its
    // end.
    if (frame.size() < static_cast<std::size_t>(nPos + 1) * sizeof(VolumeQuoteRec)) continue;
    const auto item = ItemAs<VolumeQuoteRec>(frame.subspan(static_cast<std::size_t>(nPos) * sizeof(VolumeQuoteRec)));
    VolumePriceRec level = FillPriceFromVolumeItem(item);
    // Fills the gap so that the levels follow one another at the increment: after 10.00, an item
    // at 10.03 brings in 10.01 and 10.02 at a step of 0.01. The half step in the loop's condition
    // prevents a second 10.03 through rounding error.
    if (!levels.empty() && dPrevious < level.curPrice) {
      double dAt = RoundLevelPrice(dPrevious + dStep);
      for (std::int32_t n = 0; dAt < level.curPrice - dStep / 2 && n < c_nMaxGapLevels; ++n) {
        VolumePriceRec empty;
        empty.curPrice = dAt;
        empty.nRank = -1;
        levels.push_back(empty);
        dAt = RoundLevelPrice(dAt + dStep);
      }
    }
    Period.nTrades += level.nTrades;
    Period.nQuantidade = SafeAdd(Period.nQuantidade, level.nQtd);
    Period.sVolume += level.sBuyVol + level.sSellVol;
    // With equal quantities, the later item becomes the maximum.
    if (level.nQtd >= Period.nQtdMax) {
      Period.nQtdMax = level.nQtd;
      Period.nQtdMaxPrice = level.curPrice;
    }
    // Items come by price, not by time, so the close is the price of the item with the highest
    // quote number.
    if (Period.curClose == 0 || item.nQuoteNumber > nLastNumber) {
      Period.curClose = level.curPrice;
      nLastNumber = item.nQuoteNumber;
    }
    dPrevious = level.curPrice;
    levels.push_back(level);
  }
  Period.lstPrices = std::move(levels);
  m_qidVolumeLastTrade = volume.GetLastTrade();
  LogCalcPerformance("TVolumeProfileCalc.ComputeVolumeProfilePriceSerie", watch.ElapsedNanos());
  // A range that has already ended takes no further trades, so the trade series is left alone.
  if (m_dtEndDate != 0 && CompareDateTimeMS(m_dtEndDate, ServerClock()) <= 0) return true;
  if (m_pdbTrade && m_pdbTrade->GetSize() > 0) {
    // An open range is brought up to the last trade of the trade series. The null stands for no
    // list of changed levels, since the whole profile is sent afterwards.
    m_pdbTrade->NextAll();
    AdjustVolumeSerieWithTrade(m_pdbTrade->GetQuoteID(), nullptr);
    m_bCalculateRT = true;
  }
  return true;
}

// Progress.

void TVolumeProfileCalc::NotificaProgress(std::int32_t nProgress) {
  // A calculation from the volume series reports its end but no steps in between.
  if (m_bMustUseVolumeSerie && nProgress != 100) return;
  m_nProgress = nProgress;
  if (nProgress == 100) {
    m_bFirstCalcFull = true;
    TCalcIndicatorData::NotificaProgress(100);
    return;
  }
  if (HasNoMain() || (LastValue() && m_nProgress < 100)) return;
  const std::int32_t nBase = m_pdbData ? m_pdbData->GetLoadingProgress() : 0;
  // Loading the trades weighs 40 percent, the base series 10 and the calculation 50: with 100, 50
  // and 20 loaded, the sum is 40 + 5 + 10 = 55. Without a trade series the base weighs 40 and the
  // calculation 60.
  const std::int32_t nValue =
      m_pdbTrade ? static_cast<std::int32_t>(
                       std::lround(0.4 * m_pdbTrade->GetLoadingProgress() + 0.1 * nBase + 0.5 * m_nProgress))
                 : static_cast<std::int32_t>(std::lround(0.4 * nBase + 0.6 * m_nProgress));
  m_nLoading = nValue;
  if (TBaseDataLoader* main = g_DataLoader) main->AddIndicatorProgressSafe(AssetID(), MainID(), nValue);
}

// Ignores the value passed in and asks the trade series. While that is partly loaded, the
// calculator's own share goes back to 0; at 0 or 100 nothing is reported.
void TVolumeProfileCalc::OnNewProgress(std::int32_t nProgress) {
  static_cast<void>(nProgress);
  if (!m_pdbTrade) return;
  const std::int32_t nLoading = m_pdbTrade->GetLoadingProgress();
  if (nLoading >= 1 && nLoading <= 99) {
    m_nProgress = 0;
    NotificaProgress(0);
  }
}

// Closes the progress at 100 unless it is already there or m_nLastStart is set.
void TVolumeProfileCalc::FullProgress() {
  if (m_nLastStart == 0 && m_nProgress < 100) NotificaProgress(100);
}

}  // namespace velmar
