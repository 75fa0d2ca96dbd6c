// How the volume profile follows its series: appended trades, one edited, deleted or inserted trade, the trades after
// the volume-at-price series, the moving window by the clock, and the daily restart; what goes to the main side; and
// the single values that other calculators and the strategy language read.
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/number_utils.h"
#include "indicators/flow/flow_trades.h"
#include "indicators/flow/volume_profile_calc.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/market_session.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

using enum TDataChangeAction;

// A value outside the listed kinds falls through to an empty string, so the log call gets a usable
// pointer for it too.
const char* KindText(TDataChangeAction kind) {
  switch (kind) {
    case caAdded: return "Added";
    case caEdited: return "Edited";
    case caDeleted: return "Deleted";
    case caInserted: return "Inserted";
    case caFull: return "Full";
    case caNothing: return "Nothing";
  }
  return "";
}

// The trade at the cursor as the single-trade paths read it: its close is the indexed price.
IntraSignal TradeAtCursor(TCustomCalcPriceSGDB& Serie) {
  // If the cursor gives no trade, a default one stands in, and its price is still replaced by the
  // series' close.
  IntraSignal trade = CursorTrade(Serie).value_or(IntraSignal{});
  trade.dPrice = Serie.Close();
  return trade;
}

}  // namespace

// Milliseconds are dropped before stepping back, so the cutoff falls on a whole second: with a 5
// minute window, a last trade at 10:07:30.250 gives 10:02:30.000. Callers compare with "less
// than", so a trade exactly on the cutoff stays in.
TDateTime TVolumeProfileCalc::WindowCutoff(TDateTime dtLast) const {
  return IncMinute(IncMilliSecond(dtLast, -MilliSecondOf(dtLast)), -m_nMinutesInterval);
}

// Keeps one entry per price. A price already listed is left with its old copy, which is why
// callers follow this call with a loop that overwrites the entry with the level's current state.
void TVolumeProfileCalc::AddChangedLevel(TChangedLevels& Changed, const VolumePriceRec& Level) {
  for (VolumePriceRec& entry : Changed) {
    if (entry.curPrice == Level.curPrice) return;
  }
  Changed.push_back(Level);
}

// Needed after volume is taken away, because UpdateMaximum can raise the maximum but not lower it.
// With no level above zero, both the quantity and its price end at 0.
void TVolumeProfileCalc::RecomputeMaximum(VolumeProfileRec& Period) {
  Period.nQtdMax = 0;
  Period.nQtdMaxPrice = 0;
  for (const VolumePriceRec& level : Period.lstPrices) UpdateMaximum(Period, level);
}

// The comparison is strict, so on a tie the level that got there first keeps the maximum: 500 at
// 10.0 followed by 500 at 10.5 leaves the price at 10.0.
void TVolumeProfileCalc::UpdateMaximum(VolumeProfileRec& Period, const VolumePriceRec& Level) {
  if (Level.nQtd > Period.nQtdMax) {
    Period.nQtdMax = Level.nQtd;
    Period.nQtdMaxPrice = Level.curPrice;
  }
}

// Dispatch.

void TVolumeProfileCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                   std::int32_t) {
  // The sender picks the path further down, so it is identified before the factor check, which may
  // replace m_pdbVolume.
  const bool bFromVolume = Sender && Sender == m_pdbVolume.get();
  const bool bFromTrade = Sender && Sender == m_pdbTrade.get();
  const bool bFromSelf = Sender == static_cast<TCustomCalcSGDB*>(this);
  // The waiting state ends with a caFull from the volume series itself; other notifications leave
  // the flag false.
  if (m_bMustUseVolumeSerie && !m_bVolumeSerieRcv) {
    m_bVolumeSerieRcv = bFromVolume && a_atType == caFull;
    if (m_bVolumeSerieRcv) {
      if (m_pdbTrade) {
        AppendLogVelmar("TVolumeProfileCalc.OnNewData VolumeSerie recebida. TradeSize={} Asset={}",
                        m_pdbTrade->GetSize(), AssetText());
      } else {
        AppendLogVelmar("TVolumeProfileCalc.OnNewData VolumeSerie recebida. Trade=nil Asset={}", AssetText());
      }
    }
  }
  // With a volume series, a full calculation waits until that series has arrived and the first
  // calculation is still due. Without one, a start of 0 is enough, so even an append reported from
  // index 0 rebuilds everything.
  const bool bFull = (m_bMustUseVolumeSerie && m_bVolumeSerieRcv && m_bFirstCalcFull) ||
                     (!m_bMustUseVolumeSerie && (a_nStart == 0 || a_atType == caFull || m_bFirstCalcFull));
  bool bFactor = false;
  // A start of 0 with caNothing brings no data. It serves as the cue to compare the adjustment
  // factor of the volume series with the one the manager holds now.
  if (a_nStart == 0 && a_atType == caNothing && m_bMustUseVolumeSerie && m_pdbVolume && m_pdbData && m_Asset) {
    const TCalcDaemon* daemon = g_CalcDaemon;
    const TDataSerieIdentifier base = m_pdbData->GetDataSerieID();
    if (daemon && daemon->AdjustManager() && (IsIntradayLevel(base.Level) || base.IsDailySerie())) {
      const std::int32_t nFactor =
          daemon->AdjustManager()->GetAdjustFactor({m_Asset->AssetID(), TSerieLevel::lvVolume, 1});
      if (nFactor != m_pdbVolume->GetFactor()) {
        // This object is unsubscribed while the pointer still leads to the old series; after the
        // assignment the old series could no longer be reached from here. If the request returns
        // true, the flags return to the waiting state and the rebuild comes with the new series.
        // If not, bFactor forces a rebuild in this same call.
        m_pdbVolume->RemoveNotifiable(this, true);
        m_pdbVolume = NewVolumeSerie(nFactor);
        if (m_pdbVolume &&
            m_pdbVolume->RequestSerieValues({m_dtStartDate, 0}, {m_dtEndDate, 0}, "TVolumeProfileCalc", 0)) {
          m_bVolumeSerieRcv = false;
          m_bFirstCalcFull = true;
          AppendLogPerformance("TVolumeProfileCalc.OnNewData: Requested Volume Serie", PerformanceLogType::pltCalc, 0);
          return;
        }
        bFactor = true;
      }
    }
  }
  const bool bTradeHasData = m_pdbTrade && m_pdbTrade->GetSize() > 0;
  // Notifications from other senders end here. The exception is the base series, which may start
  // the first calculation once trades exist. With no trades there is nothing to calculate, so
  // progress is reported as complete.
  if (!bFactor && !bFromVolume && !bFromTrade && !bFromSelf &&
      !(Sender == m_pdbData && bTradeHasData && m_bFirstCalcFull)) {
    if (!bTradeHasData) NotificaProgress(100);
    return;
  }
  // A rebuild replaces the incremental state, so the remembered start index returns to 0 and the
  // next append is not taken for a redelivery.
  if (bFull || bFactor || m_bFirstCalcFull || bFromVolume) {
    SetContinueCalc(false);
    CreateIndicatorValues();
    m_nLastStart = 0;
    return;
  }
  if (ContinueCalc()) return;
  if (a_atType != caFull && bFromTrade) {
    TChangedLevels changed;
    std::int32_t nFirstPeriod = -1;
    if (a_atType == caAdded) {
      CreateIndicatorValuesRT(a_nStart, changed);
    } else if (IsOneOf(a_atType, caEdited, caDeleted, caInserted)) {
      // The series already holds the new state of the trade, so the old values have to come from
      // the notification to be subtracted.
      const std::optional<IntraSignal> old = NotifiedOldTrade(*m_pdbTrade);
      SingleQuoteIndicatorUpdate(a_nStart, nFirstPeriod, changed, old ? &*old : nullptr, a_atType);
    } else {
      AppendLogError("TVolumeProfileCalc.OnNewData ( {} ) : AddedType = atNothing - Start: {} Size: {}",
                     m_Asset ? m_Asset->Ticker() : std::string(), a_nStart, m_pdbData ? m_pdbData->GetSize() : 0);
    }
    if (!m_lstVolume.empty()) {
      // m_nVolumeCount is the number of periods in the last full send. A partial message describes
      // levels of one period and cannot announce a new one, so if 3 periods were sent and a candle
      // change made it 4, the full list goes out and the count becomes 4.
      if (static_cast<std::int32_t>(m_lstVolume.size()) == m_nVolumeCount) {
        VolumeProfileRec* period = nullptr;
        if (a_atType == caAdded) {
          period = &m_lstVolume.back();
        } else if (nFirstPeriod >= 0 && nFirstPeriod < static_cast<std::int32_t>(m_lstVolume.size())) {
          period = &m_lstVolume[static_cast<std::size_t>(nFirstPeriod)];
        }
        if (period && !changed.empty()) SendPartialProfile(changed, *period);
      } else {
        SendFullProfiles();
      }
      // A later append that starts below this index is treated as a redelivery by
      // CreateIndicatorValuesRT.
      m_nLastStart = a_nStart;
    }
    return;
  }
  // Without a volume series a caFull has already caused a rebuild above. It gets this far when the
  // volume series is in use and the first calculation is done; the levels are then kept and just
  // the progress is reported.
  if (a_atType == caFull && (bFromTrade || bFromSelf)) {
    if (m_bMustUseVolumeSerie && bFromTrade) {
      AppendLogVelmar(
          "TVolumeProfileCalc.OnNewData TradeSerie atFull apos primeiro calc completo, sem recalculo. "
          "TradeSize={} Asset={}",
          m_pdbTrade->GetSize(), AssetText());
    }
    NotificaProgress(100);
  }
}

// Appended trades.

bool TVolumeProfileCalc::RemoveTradesBefore(TDateTime dtCutoff, TChangedLevels& Changed) {
  // The caller must have placed the cursor on the oldest trade still counted, and there must be at
  // least one period, since the last one is taken without a check.
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  VolumeProfileRec& period = m_lstVolume.back();
  std::int32_t nLevel = -1;
  bool bRemoved = false;
  for (bool bMore = true; bMore && trades.GetDate() < dtCutoff; bMore = trades.Next()) {
    const IntraSignal trade = TradeAtCursor(trades);
    if (!AcceptTrade(trade)) continue;
    // Runs of trades at one price reuse the level found before; a new search is made when the
    // price changes.
    if (nLevel < 0 || period.lstPrices[static_cast<std::size_t>(nLevel)].curPrice != trade.dPrice) {
      nLevel = FindVolumePrice(period, trade.dPrice);
    }
    if (nLevel < 0) continue;
    VolumePriceRec& level = period.lstPrices[static_cast<std::size_t>(nLevel)];
    RemoveTradeFromLevel(period, level, trade);
    AddChangedLevel(Changed, level);
    for (VolumePriceRec& entry : Changed) {
      if (entry.curPrice == level.curPrice) entry = level;
    }
    bRemoved = true;
  }
  // The largest level may have lost trades.
  if (bRemoved) RecomputeMaximum(period);
  // The trade where the walk stopped becomes the new start, even if the filter rejected all those
  // passed. The next removal resumes here, so no trade is subtracted twice.
  m_dtStartDate = trades.GetDate();
  m_qidStartQuoteID = trades.GetQuoteID();
  return bRemoved;
}

// Works in three steps: merge once what the volume series lacked, remove trades that left the
// window, then add the trades from nIndex to the end. The steps share one cursor, so it has to be
// positioned again before each of them.
void TVolumeProfileCalc::CreateIndicatorValuesRT(std::int32_t nIndex, TChangedLevels& Changed) {
  if (ContinueCalc() || !m_pdbTrade) return;
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  Changed.clear();
  // Done once, on the first append after the flag is set. It merges up to the trade just before
  // the new ones: for nIndex 120 that is index 119, so trades from 120 on are left to the loop
  // below and not counted twice.
  if (m_bCalculateRT) {
    trades.PriorAll();
    trades.NextN(std::max(nIndex - 1, 0));
    AdjustVolumeSerieWithTrade(trades.GetQuoteID(), &Changed);
    m_bCalculateRT = false;
  }
  const std::int32_t nSize = trades.GetSize();
  if (nSize == 0) return;
  trades.NextAll();
  const TDateTime dtCutoff = WindowCutoff(trades.GetDate());
  if (HasWindow() && m_dtStartDate < dtCutoff && !m_lstVolume.empty()) {
    // If no trade has exactly the start date and the cursor rests on an earlier one, a step
    // forward avoids subtracting a trade that is outside the profile.
    if (!trades.GoToDate(m_dtStartDate) && trades.GetDate() < m_dtStartDate) trades.Next();
    RemoveTradesBefore(dtCutoff, Changed);
  }
  trades.PriorAll();
  trades.NextN(nIndex);
  // Marks where live counting began. A redelivery stops at this date, because trades from there on
  // have been through the live path.
  if (m_dtFirstTradeRT == 0) m_dtFirstTradeRT = trades.GetDate();
  const TDateTime dtTrade = trades.GetDate();
  // Daily restart: the first trade at or after the next session's opening discards the old day
  // through a full recalculation.
  if (m_bVolumeAtPrice && m_ptPeriodType == TTradesPeriodType::ptToday && m_dtNextSession != 0 &&
      dtTrade >= m_dtNextSession) {
    Changed.clear();
    // With the volume series switched off, the caFull sent below takes the rebuild branch of
    // OnNewData. Left on, the same call would merely report progress once the first calculation is
    // done.
    m_bMustUseVolumeSerie = false;
    m_dtStartDate = m_dtNextSession;
    if (m_Asset) {
      const TMarketSession session = m_Asset->GetMarketSession(dtTrade, false);
      m_dtNextSession = m_Asset->AfterDateManager().GetNextSession(session).GetOpenTime();
    }
    // The next opening must lie after the new start. Otherwise later trades would meet the restart
    // condition again and again, so it is set to 0, which turns the check off.
    if (m_dtStartDate >= m_dtNextSession) {
      AppendLogError("TVolumeProfileCalc.CreateIndicatorValuesRT {} NextSession={} Date={}",
                     m_Asset ? m_Asset->Ticker() : std::string(), DateTimeToStr(m_dtNextSession),
                     DateTimeToStr(dtTrade));
      m_dtNextSession = 0;
    }
    AppendLogCalc("TVolumeProfileCalc.CreateIndicatorValuesRT | calc reset day | AssetID={} NextSession={} Date={}",
                  m_Asset ? m_Asset->Ticker() : std::string(), DateTimeToStr(m_dtNextSession), DateTimeToStr(dtTrade));
    OnNewData(static_cast<TCustomCalcSGDB*>(this), 0, caFull, 0);
    return;
  }
  if (!m_bNoLastDate && dtTrade > m_dtEndDate) return;
  std::int32_t nPeriod = m_lstVolume.empty() ? -1 : static_cast<std::int32_t>(m_lstVolume.size()) - 1;
  std::int32_t nLevel = -1;
  // A period opened before any period end was crossed here (a custom range, or a profile without periods yet) starts
  // where the profile starts.
  TDateTime dtStart = m_dtStartDate;
  // Example: after an append at 500, a call with 300 is a redelivery. From it, just the trades
  // later than m_dtLastTradeBase and earlier than m_dtFirstTradeRT are added, which fills the gap
  // between the base calculation and the live trades.
  const bool bRedelivery = nIndex < m_nLastStart;
  for (bool bMore = true; bMore; bMore = trades.Next()) {
    const IntraSignal trade = TradeAtCursor(trades);
    if (bRedelivery && trade.dtDate >= m_dtFirstTradeRT) break;
    if (!AcceptTrade(trade)) continue;
    if (bRedelivery && trade.dtDate <= m_dtLastTradeBase) continue;
    // Past the candle's end the period is closed but the next is not created yet, so a candle
    // without usable trades leaves no empty period. The level index must be reset too, as it
    // points into the old period's list.
    if (!m_bCustomInterval && trade.dtDate >= m_dtNextCandle) {
      GetAssetCandleTimes(trade.dtDate, dtStart, m_dtNextCandle);
      nPeriod = -1;
      nLevel = -1;
    }
    if (nPeriod < 0) {
      const TMarketSession session = SessionAt(trade.dtDate);
      // Checked while no period is open: if the session opens at 9:00 and its display hours at
      // 10:00, a trade at 9:30 does not open a period. Once one is open, this test no longer
      // applies to its trades.
      if (session.HasElectronicHours() && session.GetDisplayOpenTime() > session.GetOpenTime() &&
          (trade.dtDate < session.GetDisplayOpenTime() || trade.dtDate >= session.GetDisplayCloseTime())) {
        continue;
      }
      m_lstVolume.push_back(InitPeriod(dtStart));
      nPeriod = static_cast<std::int32_t>(m_lstVolume.size()) - 1;
    }
    // The reference is taken again for each trade, because the push_back above may move the whole
    // vector.
    VolumeProfileRec& period = m_lstVolume[static_cast<std::size_t>(nPeriod)];
    if (nLevel < 0 || period.lstPrices[static_cast<std::size_t>(nLevel)].curPrice != RoundLevelPrice(trade.dPrice)) {
      nLevel = FindVolumePrice(period, trade.dPrice);
    }
    if (nLevel < 0) continue;
    VolumePriceRec& level = period.lstPrices[static_cast<std::size_t>(nLevel)];
    AddTradeToLevel(period, level, trade);
    UpdateMaximum(period, level);
    period.dtLastTrade = trade.dtDate;
    AddChangedLevel(Changed, level);
    for (VolumePriceRec& entry : Changed) {
      if (entry.curPrice == level.curPrice) entry = level;
    }
  }
}

// One changed trade.

void TVolumeProfileCalc::SingleQuoteIndicatorUpdate(std::int32_t nIndex, std::int32_t& nFirstPeriod,
                                                    TChangedLevels& Changed, const IntraSignal* pOldTrade,
                                                    TDataChangeAction a_atType) {
  // An insert adds, a delete subtracts, and an edit does both, adding first. Editing a trade from
  // 100 to 300 in a level of 1,000 passes through 1,300 and ends at 1,200.
  const TStopwatch watch;
  nFirstPeriod = -1;
  if (!m_pdbTrade || m_pdbTrade->GetSize() == 0) return;
  m_pdbTrade->PriorAll();
  m_pdbTrade->NextN(nIndex);
  // AddTradeAtIndex does not apply the trade filter itself, so it must be applied here.
  if (IsOneOf(a_atType, caEdited, caInserted) && AcceptTrade(TradeAtCursor(*m_pdbTrade))) {
    AddTradeAtIndex(nIndex, nFirstPeriod, Changed);
  }
  if (IsOneOf(a_atType, caEdited, caDeleted) && pOldTrade) RemoveChangedTrade(*pOldTrade, nFirstPeriod, Changed);
  LogCalcPerformance(fmt::format("TVolumeProfileCalc.SingleQuoteIndicatorUpdate ( {} ) : AddedType ={} Index={} "
                                 "Size: {}",
                                 m_Asset ? m_Asset->Ticker() : std::string(), KindText(a_atType), nIndex,
                                 m_pdbData ? m_pdbData->GetSize() : 0),
                     watch.ElapsedNanos());
}

// The cursor first visits the newest trade, whose date sets the window's cutoff, and then returns
// to nIndex. nFirstPeriod keeps the lowest period index touched, with -1 meaning none so far.
void TVolumeProfileCalc::AddTradeAtIndex(std::int32_t nIndex, std::int32_t& nFirstPeriod, TChangedLevels& Changed) {
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  trades.NextAll();
  const TDateTime dtCutoff = WindowCutoff(trades.GetDate());
  trades.PriorAll();
  trades.NextN(nIndex);
  const IntraSignal trade = TradeAtCursor(trades);
  if (!m_bNoLastDate && trade.dtDate > m_dtEndDate) return;
  // A window of 0 minutes is no window, as -1 is.
  if (HasWindow() && trade.dtDate < dtCutoff) return;
  if (!HasWindow() && trade.dtDate < m_dtStartDate) return;
  std::int32_t nPeriod = -1;
  if (VolumeProfileRec* period = FindPeriodByDate(trade.dtDate, nPeriod)) {
    nFirstPeriod = nFirstPeriod < 0 ? nPeriod : std::min(nFirstPeriod, nPeriod);
    if (const std::int32_t nLevel = FindVolumePrice(*period, trade.dPrice); nLevel >= 0) {
      VolumePriceRec& level = period->lstPrices[static_cast<std::size_t>(nLevel)];
      AddTradeToLevel(*period, level, trade);
      UpdateMaximum(*period, level);
      // An inserted older trade leaves the period's last trade where it was. The date is copied out of the packed
      // trade, which std::max would take by reference.
      period->dtLastTrade = std::max(period->dtLastTrade, +trade.dtDate);
      AddChangedLevel(Changed, level);
      for (VolumePriceRec& entry : Changed) {
        if (entry.curPrice == level.curPrice) entry = level;
      }
    }
  }
  if (HasWindow() && trade.dtDate < m_dtStartDate) m_dtStartDate = trade.dtDate;
}

void TVolumeProfileCalc::RemoveChangedTrade(const IntraSignal& Trade, std::int32_t& nFirstPeriod,
                                            TChangedLevels& Changed) {
  // A trade outside the profile's dates is not part of its totals, so there is nothing to
  // subtract.
  if (!m_pdbTrade || Trade.dtDate < m_dtStartDate || (!m_bNoLastDate && Trade.dtDate > m_dtEndDate)) return;
  std::int32_t nPeriod = -1;
  VolumeProfileRec* period = FindPeriodByDate(Trade.dtDate, nPeriod);
  if (!period) return;
  std::int64_t nBefore = 0;
  if (AcceptTrade(Trade)) {
    if (const std::int32_t nLevel = FindVolumePrice(*period, Trade.dPrice); nLevel >= 0) {
      VolumePriceRec& level = period->lstPrices[static_cast<std::size_t>(nLevel)];
      if (level.nQtd != 0) {
        nBefore = level.nQtd;
        RemoveTradeFromLevel(*period, level, Trade);
        AddChangedLevel(Changed, level);
        for (VolumePriceRec& entry : Changed) {
          if (entry.curPrice == level.curPrice) entry = level;
        }
      }
    }
  }
  // If the level held the maximum before the removal, another may lead now: a level at 900 that
  // loses 50 falls behind one at 880. This also clears the temporary peak of an edit: 1,300 was
  // recorded when the new trade was added, nBefore is 1,300, and the recount finds 1,200.
  if (nBefore == period->nQtdMax) RecomputeMaximum(*period);
  // The removed trade was the window's first, so the stored start would name a trade that is gone.
  // The start moves to the first trade found from that date on.
  if (HasWindow() && Trade.nTradeNumber == m_qidStartQuoteID.nQuoteNumber &&
      CompareDateTimeMS(Trade.dtDate, m_qidStartQuoteID.dtDate) == 0) {
    TCustomCalcPriceSGDB& trades = *m_pdbTrade;
    if (!trades.GoToDate(m_dtStartDate) && trades.GetDate() < m_dtStartDate) trades.Next();
    m_dtStartDate = trades.GetDate();
    m_qidStartQuoteID = trades.GetQuoteID();
  }
  nFirstPeriod = nFirstPeriod < 0 ? nPeriod : std::min(nFirstPeriod, nPeriod);
}

void TVolumeProfileCalc::AdjustVolumeSerieWithTrade(const TQuoteIdentifier& LastTrade, TChangedLevels* Changed) {
  // The volume series ends at m_qidVolumeLastTrade; trades after it, up to and including
  // LastTrade, are added to the last period. Moving the mark to LastTrade at the end makes a
  // second call with the same trade do nothing.
  if (!(LastTrade.IsValid() && m_qidVolumeLastTrade.IsValid() && m_qidVolumeLastTrade.dtDate != 0 && m_pdbTrade &&
        LastTrade > m_qidVolumeLastTrade && !m_lstVolume.empty() && m_bMustUseVolumeSerie)) {
    // A zero date gives no point to merge from, so LastTrade is taken as the base for later calls.
    if (m_qidVolumeLastTrade.dtDate == 0) {
      AppendLogError(
          "TVolumeProfileCalc.AdjustVolumeSerieWithTrade skipping update, m_qidVolumeLastTrade.dtDate is "
          "zero, a gap might form in the volume serie.");
      m_qidVolumeLastTrade = LastTrade;
    }
    return;
  }
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  VolumeProfileRec& period = m_lstVolume.back();
  std::int64_t nCount = 0;
  bool bMore = true;
  // Steps past the last trade the volume series already contains. If there is no next trade, bMore
  // is false and the loop does not run.
  if (trades.GoToQuoteID(m_qidVolumeLastTrade) || trades.GetQuoteID() < m_qidVolumeLastTrade) bMore = trades.Next();
  for (; bMore && trades.GetQuoteID() <= LastTrade; bMore = trades.Next()) {
    const IntraSignal trade = TradeAtCursor(trades);
    if (!AcceptTrade(trade)) continue;
    ++nCount;
    const std::int32_t nLevel = FindVolumePrice(period, trade.dPrice);
    if (nLevel < 0) continue;
    VolumePriceRec& level = period.lstPrices[static_cast<std::size_t>(nLevel)];
    AddTradeToLevel(period, level, trade);
    // Every merged trade may make its level the largest.
    UpdateMaximum(period, level);
    if (Changed) {
      AddChangedLevel(*Changed, level);
      for (VolumePriceRec& entry : *Changed) {
        if (entry.curPrice == level.curPrice) entry = level;
      }
    }
  }
  AppendLogVelmar("TVolumeProfileCalc.AdjustVolumeSerieWithTrade: LastTrade={} LastVolumeTrade={} Count={} Asset={}",
                  LastTrade.ToString(), m_qidVolumeLastTrade.ToString(), nCount, AssetText());
  m_qidVolumeLastTrade = LastTrade;
}

// The moving window by the clock.

void TVolumeProfileCalc::OnIntervalChange(TDateTime dtNow) {
  TCalcIndicatorData::OnIntervalChange(dtNow);
  PurgeWindow(dtNow);
}

// Lets trades expire when no new ones arrive, since the cutoff comes from the clock: with a 5
// minute window, a trade at 10:00:00 leaves on a call at 10:05:01, when the cutoff is 10:00:01.
void TVolumeProfileCalc::PurgeWindow(TDateTime dtNow) {
  if (m_lstVolume.empty() || !m_pdbTrade || m_pdbTrade->GetSize() == 0) return;
  // Outside 1 to 1499 minutes the cutoff equals the start date, so the next test returns and
  // nothing is purged.
  const TDateTime dtCutoff =
      m_nMinutesInterval >= 1 && m_nMinutesInterval <= 1499 ? WindowCutoff(dtNow) : m_dtStartDate;
  if (!(m_dtStartDate < dtCutoff)) return;
  TCustomCalcPriceSGDB& trades = *m_pdbTrade;
  // Resumes by quote ID and not by date, as several trades can share one date.
  if (!trades.GoToQuoteID(m_qidStartQuoteID) && trades.GetQuoteID() < m_qidStartQuoteID) trades.Next();
  TChangedLevels changed;
  // False means that the trades passed did not change a level; the start may have moved, but there
  // is nothing to send.
  if (!RemoveTradesBefore(dtCutoff, changed)) return;
  if (static_cast<std::int32_t>(m_lstVolume.size()) == m_nVolumeCount) {
    SendPartialProfile(changed, m_lstVolume.back());
  } else {
    SendFullProfiles();
  }
}

// Results.

void TVolumeProfileCalc::UpdateTopValues(VolumeProfileRec& Period, TChangedLevels* Changed) const {
  // Ranks are read for these two results alone, so the sort is skipped for the others. Indexes are
  // sorted and not the levels, which leaves the order of lstPrices untouched; rank 0 is the
  // largest.
  if (!IsOneOf(m_artReturnValue, TAgentReturnType::artHighestVolumePrice, TAgentReturnType::artHighestVolume)) return;
  std::vector<std::size_t> order(Period.lstPrices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto& levels = Period.lstPrices;
  const auto larger = [&](std::size_t a, std::size_t b) {
    const VolumePriceRec& x = levels[a];
    const VolumePriceRec& y = levels[b];
    switch (m_VolumeType) {
      case TVolumeType::vtFinanceiro: {
        // Amounts that differ by rounding noise count as equal. For two values near 5,000,000 the
        // tolerance is 0.000005, so a difference of 0.01 still decides the order; the floor of
        // 1e-12 covers values near zero.
        const double eps = std::max(1e-12, 1e-12 * std::min(std::abs(x.sVol), std::abs(y.sVol)));
        return x.sVol - y.sVol > eps;
      }
      case TVolumeType::vtQuantidade: return x.nQtd > y.nQtd;
      case TVolumeType::vtTrades: return x.nTrades > y.nTrades;
    }
    return false;
  };
  // The stable sort leaves ties in list order, so equal levels do not swap ranks between calls and
  // get sent as changed for no reason.
  std::stable_sort(order.begin(), order.end(), larger);
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    VolumePriceRec& level = Period.lstPrices[order[rank]];
    // A trade in one level can shift others: when rank 2 rises to 0, the former 0 and 1 become 1
    // and 2, and all three are added to the changed levels.
    if (level.nRank == static_cast<std::int32_t>(rank)) continue;
    level.nRank = static_cast<std::int32_t>(rank);
    if (Changed) {
      AddChangedLevel(*Changed, level);
      for (VolumePriceRec& entry : *Changed) {
        if (entry.curPrice == level.curPrice) entry = level;
      }
    }
  }
}

// Records the period count that OnNewData and PurgeWindow later compare to choose between full and
// partial sends. Ranks are refreshed before the list is handed over.
void TVolumeProfileCalc::SendFullProfiles() {
  m_nVolumeCount = static_cast<std::int32_t>(m_lstVolume.size());
  for (VolumeProfileRec& period : m_lstVolume) UpdateTopValues(period, nullptr);
  if (TBaseDataLoader* main = g_DataLoader) main->AddVolumeProfileFullSafe(AssetID(), MainID(), m_lstVolume);
  NotifyNewValues(0, 0, 0, caFull);
}

// Ranking comes first because it can add levels to Changed. The message carries the period's
// totals and the changed levels, so it suits a period that a full send has already delivered.
void TVolumeProfileCalc::SendPartialProfile(TChangedLevels& Changed, VolumeProfileRec& Period) {
  UpdateTopValues(Period, &Changed);
  if (Changed.empty()) return;
  if (TBaseDataLoader* main = g_DataLoader) {
    main->AddVolumeProfilePartialSafe(AssetID(), MainID(), Period.dAgentAvgPrice, Period.dAgentBalance,
                                      Period.dAgentVolume, Period.nQtdMaxPrice, Period.nQtdMax, Period.dtLastTrade,
                                      Changed);
  }
}

// Reads from the last period whatever nPos is. False means there are no periods; a position or
// rank without a value returns true with 0.
bool TVolumeProfileCalc::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  if (m_pdbData) m_pdbData->NextAll();
  if (m_lstVolume.empty()) return false;
  VolumeProfileRec& period = m_lstVolume.back();
  // The agent's volume, average and balance are given for the last position of the base series;
  // other positions get 0.
  const bool bLast = m_pdbData && nPos == m_pdbData->GetSize() - 1;
  const auto bySize = [&](const VolumePriceRec& level) {
    switch (m_VolumeType) {
      case TVolumeType::vtFinanceiro: return level.sVol;
      case TVolumeType::vtQuantidade: return static_cast<double>(level.nQtd);
      case TVolumeType::vtTrades: return static_cast<double>(level.nTrades);
    }
    return 0.0;
  };
  const auto ranked = [&]() -> const VolumePriceRec* {
    for (const VolumePriceRec& level : period.lstPrices) {
      if (level.nRank == nItemIndex) return &level;
    }
    return nullptr;
  };
  // Rank 0 by quantity is already kept as the period's maximum. Other ranks and volume types need
  // the nRank values set by UpdateTopValues.
  const bool bByRank = nItemIndex != 0 || m_VolumeType != TVolumeType::vtQuantidade;
  switch (m_artReturnValue) {
    case TAgentReturnType::artVol:
      if (bLast) dValue = period.dAgentVolume;
      break;
    case TAgentReturnType::artAverage:
      // The stored average includes the contract multiplier: 1,250 with a multiplier of 5 gives
      // 250.
      if (bLast) dValue = period.dAgentAvgPrice / m_dContractMult;
      break;
    case TAgentReturnType::artBalance:
      if (bLast) dValue = period.dAgentBalance;
      break;
    case TAgentReturnType::artHighestVolumePrice:
      if (bByRank) {
        const VolumePriceRec* level = ranked();
        dValue = level ? level->curPrice : 0;
      } else {
        dValue = period.nQtdMaxPrice;
      }
      break;
    case TAgentReturnType::artHighestVolume:
      if (bByRank) {
        const VolumePriceRec* level = ranked();
        dValue = level ? bySize(*level) : 0;
      } else {
        dValue = static_cast<double>(period.nQtdMax);
      }
      break;
    case TAgentReturnType::artVolumeAtPrice: {
      // Here nItemIndex holds the bit pattern of a double price, not a rank or a whole number. The
      // caller must pack it the same way: a plain 10 would be read as a value close to zero.
      const std::int32_t nLevel = FindVolumePrice(period, std::bit_cast<double>(nItemIndex));
      dValue = nLevel >= 0 ? bySize(period.lstPrices[static_cast<std::size_t>(nLevel)]) : 0;
      break;
    }
  }
  return true;
}

}  // namespace velmar
