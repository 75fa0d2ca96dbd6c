/*
 * Sets a future against the spot price of the same crypto asset, converted by a rate where one is
 * open, and writes future, spot and difference, or the difference alone. Loading the parameters
 * opens up to three reference series and fixes the hour shifts between their exchanges and the
 * chart's. The passes walk the chart's bars, turn each into a target for each reference and write
 * one position per bar. Renko and range charts match by quote identifier, the others by shifted
 * time. PrepareLines must succeed before a pass touches the references, because the later steps
 * use the future and the spot without a check.
 */
#include "indicators/market/cripto_spot_calcs.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/clock.h"

namespace velmar {
namespace {

// The positions of the lines in a member that draws all three; the unscoped enumeration lets them
// index directly.
enum TSpotLine : std::size_t { slFuture, slSpot, slDifference };

// The quote number stays as it is and only the moment moves; a shift of 2 adds 120 minutes, a
// negative one goes back.
TQuoteIdentifier Shifted(const TQuoteIdentifier& qid, std::int32_t nHours) {
  return {IncMinute(qid.dtDate, static_cast<std::int64_t>(nHours) * 60), qid.nQuoteNumber};
}

}  // namespace

TCriptoSpotCalc::TCriptoSpotCalc(const TMember& a_Member, std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                 ParamArray lstParams)
    : TCalcIndicatorData(nID, a_Member.itType, a_pdbData, std::move(lstParams), a_Member.nLines, 0, false),
      m_Member(a_Member) {}

TCriptoSpotCalc::~TCriptoSpotCalc() { ReleaseReferences(); }

// Also runs at the start of each load, so a signal that opens no spot cannot go on using the
// former one.
void TCriptoSpotCalc::ReleaseReferences() {
  m_PriceFutureSGDB.reset();
  m_PriceSignalSGDB.reset();
  m_PriceConvertSGDB.reset();
}

TListenedSerie TCriptoSpotCalc::OpenReference(std::string_view strTicker, std::uint8_t nExchange) {
  // An empty result stands for an absent reference: no ticker, no such asset, or an asset without
  // data. An open reference takes the chart's shape.
  if (strTicker.empty()) return {};
  TCalcAsset* asset = GetOtherAsset({std::string(strTicker), nExchange, TFeedType::ftDefault});
  if (!asset || !asset->CalcData()) return {};
  return OpenSerie(*asset, m_pdbData, ShapeOf(m_pdbData), this);
}

// The type is the one the calculator was requested for: an "itType" naming another is not read.
void TCriptoSpotCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  ReleaseReferences();
  // Without this parameter the signal keeps the value it had.
  if (const ParamRec* p = FindParam("SignalType"))
    m_Signal = static_cast<TCriptoSignal>(static_cast<std::uint8_t>(p->Value));
  // The shifts are measured from the chart's exchange; a chart without an identified asset is
  // treated as standing on the future's exchange.
  std::uint8_t nOrigin = c_nFutureExchange;
  if (m_pdbData && m_pdbData->AssetID() != TAssetIdentifier::Clear()) nOrigin = m_pdbData->AssetID().nBolsa;
  // The differences of this moment hold for the whole history.
  TCalcDaemon* daemon = g_CalcDaemon;
  TRuvTimeZoneManager* zones = daemon ? daemon->TimeZoneManager() : nullptr;
  // Hour differences are looked up only for charts below the daily level; for daily and longer
  // bars the fields keep their values.
  if (zones && m_pdbData && !IsDailyOrLongerLevel(m_pdbData->GetLevel())) {
    const TDateTime now = Now();
    m_nDifBMF = zones->TimeZoneDif(now, nOrigin, c_nFutureExchange);
    m_nDifCripto = zones->TimeZoneDif(now, nOrigin, c_nSpotExchange);
    m_nDifOXR = zones->TimeZoneDif(now, nOrigin, c_nRateExchange);
  }
  m_PriceFutureSGDB = OpenReference(m_Member.strFuture, c_nFutureExchange);
  // Spot and rate are chosen together, so that the spot is converted by the rate of the same
  // signal. If the rate does not open, the spot is used unconverted.
  if (m_Signal == TCriptoSignal::bsBRL) {
    m_PriceSignalSGDB = OpenReference(m_Member.strSpotBRL, c_nSpotExchange);
    m_PriceConvertSGDB = OpenReference(m_Member.strRateBRL, c_nRateExchange);
  } else if (m_Signal == TCriptoSignal::bsUSD) {
    m_PriceSignalSGDB = OpenReference(m_Member.strSpotUSD, c_nSpotExchange);
    m_PriceConvertSGDB = OpenReference(m_Member.strRateUSD, c_nRateExchange);
  }
}

bool TCriptoSpotCalc::QuoteAligned() {
  // Without a chart series the answer is false.
  return m_pdbData && IsOneOf(m_pdbData->GetLevel(), TSerieLevel::lvRenko, TSerieLevel::lvRange);
}

TCriptoSpotCalc::TTargets TCriptoSpotCalc::TargetsOfBar() {
  // One chart bar seen on three clocks: with a spot shift of 3, a bar at 10:00 looks for the spot
  // at 13:00. Reads the chart's cursor, so that cursor must already stand on the bar.
  const TQuoteIdentifier qid = m_pdbData->GetQuoteID();
  return {Shifted(qid, m_nDifBMF), Shifted(qid, m_nDifCripto), Shifted(qid, m_nDifOXR)};
}

// Without the future or the spot there is nothing to draw.
bool TCriptoSpotCalc::PrepareLines(std::int32_t nFrom) {
  const std::int32_t nSize = m_pdbData->GetSize();
  // The resize comes before the check so that WriteEmpty finds a position for each bar. When the
  // references are missing, bars before nFrom keep their values.
  for (std::vector<double>& line : Lines()) line.resize(static_cast<std::size_t>(std::max(nSize, 0)), 0);
  if (CanCompute()) return true;
  for (std::int32_t i = std::max(nFrom, 0); i < nSize; ++i) WriteEmpty(i);
  return false;
}

void TCriptoSpotCalc::RewindAll() {
  m_pdbData->PriorAll();
  m_PriceFutureSGDB->PriorAll();
  m_PriceSignalSGDB->PriorAll();
  // The rate is the only reference that may be absent here.
  if (m_PriceConvertSGDB) m_PriceConvertSGDB->PriorAll();
}

// A spread member has only the difference.
void TCriptoSpotCalc::WriteBar(std::int32_t i, double dFuture, double dSpot) {
  // A future of 105 and a spot of 100 give a difference of 5. With more than one line, all three
  // must exist.
  TDoubleListArray& lines = Lines();
  const auto at = static_cast<std::size_t>(i);
  if (lines.size() == 1) {
    lines[0][at] = dFuture - dSpot;
    return;
  }
  lines[slFuture][at] = dFuture;
  lines[slSpot][at] = dSpot;
  lines[slDifference][at] = dFuture - dSpot;
}

void TCriptoSpotCalc::WriteEmpty(std::int32_t i) {
  for (std::vector<double>& line : Lines()) line[static_cast<std::size_t>(i)] = NoValue;
}

// A rate of 0 or below gives no spot at all.
double TCriptoSpotCalc::TimeAlignedSpot(const TTargets& Targets) {
  // Reads the spot where the caller has left its cursor and moves only the rate. A spot of 20 at a
  // rate of 5 becomes 100.
  double spot = m_PriceSignalSGDB->Close();
  if (!m_PriceConvertSGDB) return spot;
  m_PriceConvertSGDB->GoToDate(Targets.qidRate.dtDate);
  const double rate = m_PriceConvertSGDB->Close();
  return rate <= 0 ? 0 : spot * rate;
}

void TCriptoSpotCalc::ReportProgress(std::int32_t i, std::int32_t nSize, std::int32_t& nSent) {
  // The bars account for the first half of the scale, so bar 150 of 300 gives 25. The caller keeps
  // nSent between calls, and it is called only from loops over bars, so nSize is above 0.
  const auto p = static_cast<std::int32_t>(std::nearbyint(50.0 * i / nSize));
  if (p > nSent && nSent < 100) {
    nSent = p;
    NotificaProgress(p);
  }
}

// Passes.

void TCriptoSpotCalc::CreateIndicatorValues() {
  if (!m_pdbData) return NotificaProgress(100);
  if (QuoteAligned()) {
    FullByQuote();
  } else {
    FullByTime();
  }
  NotificaProgress(100);
}

void TCriptoSpotCalc::FullByTime() {
  TCustomCalcSGDB& B = *m_pdbData;
  if (!PrepareLines(0)) return;
  const std::int32_t nSize = B.GetSize();
  TCustomCalcPriceSGDB& F = *m_PriceFutureSGDB;
  TCustomCalcPriceSGDB& S = *m_PriceSignalSGDB;
  // PrepareLines has confirmed the references by now.
  RewindAll();
  const TTargets first = TargetsOfBar();
  F.GoToDate(first.qidFuture.dtDate);
  S.GoToDate(first.qidSpot.dtDate);
  if (m_PriceConvertSGDB) m_PriceConvertSGDB->GoToDate(first.qidRate.dtDate);
  // Bars stay empty until both references have once stood at or before their targets; from then on
  // each bar is written.
  bool bStarted = false;
  std::int32_t nSent = 0;
  for (std::int32_t i = 0; i < nSize; ++i) {
    const TTargets t = TargetsOfBar();
    // A reference already past its target is left where it is, and neither of the two moves unless
    // both can.
    if (F.Date() <= t.qidFuture.dtDate && S.Date() <= t.qidSpot.dtDate) {
      F.GoToDate(t.qidFuture.dtDate);
      S.GoToDate(t.qidSpot.dtDate);
      bStarted = true;
    }
    const double spot = TimeAlignedSpot(t);
    if (bStarted) {
      WriteBar(i, F.Close(), spot);
    } else {
      WriteEmpty(i);
    }
    // Has to keep step with i, since the targets are read from the chart's cursor.
    B.Next();
    ReportProgress(i, nSize, nSent);
  }
}

std::int32_t TCriptoSpotCalc::UpdateByTime(TCustomCalcSGDB* Sender, std::int32_t s) {
  TCustomCalcSGDB& B = *m_pdbData;
  if (!PrepareLines(s)) return s;
  const std::int32_t nSize = B.GetSize();
  TCustomCalcPriceSGDB& F = *m_PriceFutureSGDB;
  TCustomCalcPriceSGDB& S = *m_PriceSignalSGDB;
  TCalcDaemon* daemon = g_CalcDaemon;
  const bool bReplay = daemon && daemon->ExchangeManager().IsReplay(B.AssetID());
  std::int32_t nHours = 0;
  const bool bReference = Sender == &F || Sender == &S || (Sender && Sender == m_PriceConvertSGDB.get());
  // The shift that was added to reach this reference, needed to get back to the chart's clock.
  if (Sender == &F) nHours = m_nDifBMF;
  if (Sender == &S) nHours = m_nDifCripto;
  if (Sender && Sender == m_PriceConvertSGDB.get()) nHours = m_nDifOXR;
  // In a replay, or when no reference sent the notification, the start is already a chart bar.
  if (!bReference || bReplay) {
    MoveTo(B, s);
  } else {
    // The reference's bar, at the chart's moment.
    MoveTo(*Sender, s);
    // Subtracting undoes the shift: a spot bar at 13:00 with a shift of 3 belongs to the chart bar
    // at 10:00. From here on s is a chart index, and it is what the caller reports.
    B.GoToDate(IncMinute(Sender->GetDate(), -static_cast<std::int64_t>(nHours) * 60));
    s = B.GetActualIndex();
  }
  const TTargets first = TargetsOfBar();
  // Earlier work may have left the references beyond this bar, and the loop moves them only from
  // at or before a target, so they are placed outright first.
  F.GoToDate(first.qidFuture.dtDate);
  S.GoToDate(first.qidSpot.dtDate);
  if (m_PriceConvertSGDB) m_PriceConvertSGDB->GoToDate(first.qidRate.dtDate);
  for (std::int32_t i = s; i < nSize; ++i) {
    const TTargets t = TargetsOfBar();
    if (F.Date() <= t.qidFuture.dtDate && S.Date() <= t.qidSpot.dtDate) {
      F.GoToDate(t.qidFuture.dtDate);
      S.GoToDate(t.qidSpot.dtDate);
    }
    WriteBar(i, F.Close(), TimeAlignedSpot(t));
    B.Next();
  }
  return s;
}

// A bar has a value only when both references stand at or before their targets with a price, and so does the rate.
void TCriptoSpotCalc::WriteByQuote(std::int32_t i) {
  TCustomCalcPriceSGDB& F = *m_PriceFutureSGDB;
  TCustomCalcPriceSGDB& S = *m_PriceSignalSGDB;
  TCustomCalcPriceSGDB* C = m_PriceConvertSGDB.get();
  const TTargets t = TargetsOfBar();
  // The search is skipped when the cursor already has the wanted quote.
  if (F.QuoteID() != t.qidFuture) F.GoToQuoteID(t.qidFuture);
  if (S.QuoteID() != t.qidSpot) S.GoToQuoteID(t.qidSpot);
  if (C && C->QuoteID() != t.qidRate) C->GoToQuoteID(t.qidRate);
  // Checked after the moves because a search may end on another quote. The rate is tested for its
  // price only, not for its position.
  const bool bValue = F.QuoteID() <= t.qidFuture && S.QuoteID() <= t.qidSpot && F.Close() > 0 && S.Close() > 0 &&
                      (!C || C->Close() > 0);
  if (!bValue) return WriteEmpty(i);
  WriteBar(i, F.Close(), C ? S.Close() * C->Close() : S.Close());
}

void TCriptoSpotCalc::FullByQuote() {
  TCustomCalcSGDB& B = *m_pdbData;
  if (!PrepareLines(0)) return;
  const std::int32_t nSize = B.GetSize();
  RewindAll();
  std::int32_t nSent = 0;
  for (std::int32_t i = 0; i < nSize; ++i) {
    // Each bar is judged on its own here, so an empty bar can follow one with values.
    WriteByQuote(i);
    B.Next();
    ReportProgress(i, nSize, nSent);
  }
}

// The start is taken as a bar of the chart, whichever series told it: on these charts bars have no moment to match.
std::int32_t TCriptoSpotCalc::UpdateByQuote(TCustomCalcSGDB* Sender, std::int32_t s) {
  TCustomCalcSGDB& B = *m_pdbData;
  if (!PrepareLines(s)) return s;
  const std::int32_t nSize = B.GetSize();
  if (Sender &&
      (Sender == m_PriceFutureSGDB.get() || Sender == m_PriceSignalSGDB.get() || Sender == m_PriceConvertSGDB.get())) {
    MoveTo(*Sender, s);
  }
  MoveTo(B, s);
  // WriteByQuote places the references itself, so only the chart's cursor has to stand at the
  // start.
  for (std::int32_t i = s; i < nSize; ++i) {
    WriteByQuote(i);
    B.Next();
  }
  return s;
}

void TCriptoSpotCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                std::int32_t) {
  if (!m_pdbData) return;
  std::int32_t r = 0;
  // A start of 0, an empty first line or a full change calculates everything, and r stays 0 as the
  // reported bar.
  if (a_nStart != 0 && !Lines()[0].empty() && a_atType != TDataChangeAction::caFull) {
    r = QuoteAligned() ? UpdateByQuote(Sender, a_nStart) : UpdateByTime(Sender, a_nStart);
  } else {
    CreateIndicatorValues();
  }
  if (r < 0) return;
  if (const std::int32_t nMapped = MapCustomValues(r, r); nMapped >= 0) NotifyNewValues(r, nMapped, r, a_atType);
}

bool TCriptoSpotCalc::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  // A member with one line leaves the answer to the base class; the others offer their spot line,
  // whatever item index is asked for.
  if (m_Member.nLines == 1) return TCalcIndicatorData::GetBasicItem(nPos, dValue, nItemIndex);
  dValue = 0;
  const TDoubleListArray& lines = Values();
  if (lines.size() < 2 || lines[slSpot].empty() || nPos < 0 || !m_pdbData) return false;
  const std::int32_t nIndex =
      nPos + (static_cast<std::int32_t>(lines[slSpot].size()) - m_pdbData->GetSize()) - OffSet();
  if (nIndex < 0 || nIndex >= std::ssize(lines[slSpot])) return false;
  dValue = lines[slSpot][static_cast<std::size_t>(nIndex)];
  return true;
}

}  // namespace velmar
