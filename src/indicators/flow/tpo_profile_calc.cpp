/*
 * Builds one profile per trading session: a ladder of price rows, each with a cell per period of
 * the session. LoadParams creates a series of its own, of minute candles or, for the volume heat
 * type, of single trades, and CreateIndicatorValues runs the pass that fits it. For each price
 * touched, a pass gets the row from FindMarketPrice and fills the cell through AddTPO; EndSession
 * then completes the profile. The passes and helpers share that series' cursor, and the row step
 * m_curMinIncrement has to be set and usable before a pass starts.
 */
#include "indicators/flow/tpo_profile_calc.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/translator.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// A price that needs more new rows than this, or a bar over more increments, adds none.
constexpr double c_dMaxRows = 100'000;
constexpr std::int32_t c_nCandlesBack = 4'000;
constexpr std::int64_t c_nSlowNs = 2'000'000'000;
constexpr std::int32_t c_nRowsPerCheck = 10'000;

const std::string& IndexSectorText() { return Translate("TPOProfileCalcU", "Index", false); }

TDateTime ServerClock() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->ServerClock(false) : Now();
}

// Without a daemon no exchange counts as BMF, and HistoryStart then goes back the longer two
// weeks.
bool IsExchangeBMF(std::uint8_t nBolsa) {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon && daemon->ExchangeManager().IsBMF(nBolsa);
}

}  // namespace

TTPOProfileCalc::TTPOProfileCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    // The base series only tells when the history is there; the own series drives the calculation.
    : TCalcIndicatorData(nID, IndicatorType::itTPOProfile, a_pdbData, std::move(lstParams), 0, 0, false) {
  // Without a price series that has data there is no asset; the increment is then 0 and
  // HasIncrement holds the calculation back.
  if (auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData); price && price->Data()) {
    m_Asset = dynamic_cast<TCalcAsset*>(&price->Data()->ParentAsset());
  }
  m_curMinIncrement = ComputeIncrement();
}

TTPOProfileCalc::~TTPOProfileCalc() {
  if (m_SGDB) m_SGDB->RemoveNotifiable(this, true);
  m_SGDB.reset();
}

// Parameters and series.

void TTPOProfileCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (param.Name == "Interval") {
      m_nInterval = param.AsInteger();
    } else if (param.Name == "ptType") {
      m_ptType = static_cast<TPaintType>(static_cast<std::uint8_t>(param.Value));
    } else if (param.Name == "sPercValueArea") {
      m_sPercValueArea = param.AsDouble();
    }
  }
  // Comes after the loop because the paint type and the interval read there decide which series is
  // built.
  CreateOwnSerie();
  // With an empty base the framework waits; the own series may already hold what the calculation needs.
  if (m_SGDB && m_pdbData && m_pdbData->GetSize() == 0 && m_pdbData->GetLoadingProgress() != 100 &&
      (m_SGDB->GetSize() > 0 || m_SGDB->GetLoadingProgress() == 100)) {
    // The calculator notifies itself of a full change, either because its series already has
    // entries or because that series finished loading with none.
    OnNewData(this, 0, TDataChangeAction::caFull, 0);
  }
}

// Does nothing once a series exists, or while the base is not a price series with data. The volume
// heat type adds up the volume of single trades and so needs the trade level; the other types use
// candles of m_nInterval minutes.
void TTPOProfileCalc::CreateOwnSerie() {
  auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (m_SGDB || !price || !price->Data()) return;
  const bool bTrades = m_ptType == TPaintType::ptVolHeat;
  m_SGDB = std::make_unique<TCustomCalcPriceSGDB>(*price->Data(), false, price->GetCurrentFrequency(), nullptr, 1,
                                                  bTrades ? 1 : m_nInterval,
                                                  bTrades ? TSerieLevel::lvTrade : TSerieLevel::lvMinute);
  m_SGDB->AddNotifiable(this, 0);
  if (!bTrades) return;
  m_dtStartDate = HistoryStart();
  m_SGDB->RequestSerieValues({m_dtStartDate, 0}, {}, "TTPOProfileCalc", 0);
}

// Monday 00:00 of the week a week (two weeks off the BMF exchange) before the opening of the last trade's session.
TDateTime TTPOProfileCalc::HistoryStart() {
  TDateTime dtLast = ServerClock();
  // The server clock serves only until the series holds trades. This moves the series' cursor to
  // its end, so a caller has to position it again afterwards, as CalculateByTrade does with
  // GoToDate.
  if (m_SGDB && m_SGDB->GetSize() > 0 && m_SGDB->GoToIndex(m_SGDB->GetSize() - 1)) dtLast = m_SGDB->Date();
  const TDateTime dtOpen = SessionAt(dtLast).GetOpenTime();
  const std::uint8_t nBolsa = m_Asset ? m_Asset->AssetID().nBolsa : 0;
  // On BMF a last session on a Thursday leads to the Thursday before and then to that week's
  // Monday, ten days back in all; elsewhere it is seventeen.
  return StartOfTheWeek(IncDay(dtOpen, IsExchangeBMF(nBolsa) ? -7 : -14));
}

void TTPOProfileCalc::SerieFrequencyChanged() {
  auto* price = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (m_SGDB && price) m_SGDB->SetCurrentFrequency(price->GetCurrentFrequency());
}

// The pointer handed out stays owned by this calculator and is null until CreateOwnSerie has built
// the series.
bool TTPOProfileCalc::OwnSerieProgress(TCustomCalcSGDB*& a_pdbOwn) const {
  a_pdbOwn = m_SGDB.get();
  return true;
}

TMarketSession TTPOProfileCalc::SessionAt(TDateTime dtDate) const {
  TMarketSession session;
  if (m_Asset) m_Asset->AfterDateManager().GetSession(m_Asset->Bolsa(), session, m_Asset->Ticker(), dtDate);
  return session;
}

// Indices step by ten points or more; a crypto asset by its quantity step when that is larger; anything else by at
// least a thousandth.
double TTPOProfileCalc::ComputeIncrement() const {
  // A step of 0 fails HasIncrement, so no pass runs without an asset.
  if (!m_Asset) return 0;
  const double b = m_Asset->PriceBookIncrement();
  double inc = b;
  const std::string& sector = IndexSectorText();
  if ((!sector.empty() && m_Asset->Setor() == sector) || m_Asset->Ticker() == "IBOV" || m_Asset->Ticker() == "DJI") {
    // An index whose book step is 5 gets rows of 10, while one whose step is 25 keeps 25.
    inc = b <= 10 ? 10 : b;
  }
  if (m_Asset->IsCripto()) {
    // Crypto assets skip the floor below, so a price step of 0.0001 with a smaller quantity step
    // stays 0.0001.
    if (m_Asset->QtdRotIncrement() > inc) inc = m_Asset->QtdRotIncrement();
  } else if (inc <= 0.001) {
    inc = 0.001;
  }
  return inc;
}

// The ladder rounds each new row to the series' digits, so a step that rounds to 0 would repeat
// the same price and its growing loops would never end. A step of 0.001 on a series with 2 digits
// is refused for that reason.
bool TTPOProfileCalc::HasIncrement() {
  const std::int32_t nDigits = m_SGDB ? std::clamp(m_SGDB->FloatDigits(), 0, 15) : 2;
  return RoundTo(m_curMinIncrement, -nDigits) != 0;
}

std::string TTPOProfileCalc::SerieLogText() const { return m_SGDB ? m_SGDB->GetDataSerieID().ToString() : ""; }

// The trade at the own series' cursor: the agent filter, then the kinds shown; off-exchange trades never count.
bool TTPOProfileCalc::AcceptTrade() {
  TCustomCalcPriceSGDB& serie = *m_SGDB;
  // An agent filter of -1 lets every agent through. Otherwise m_nTradeType tells which side the
  // agent must be on: 1 the buyer, -1 the seller, 0 either of them.
  if (m_nAgentFilter != -1) {
    const bool bBuyer = serie.BuyAgent() == m_nAgentFilter;
    const bool bSeller = serie.SellAgent() == m_nAgentFilter;
    const bool bAgent =
        (m_nTradeType == 0 && (bBuyer || bSeller)) || (m_nTradeType == 1 && bBuyer) || (m_nTradeType == -1 && bSeller);
    if (!bAgent) return false;
  }
  const TTradeType kind = serie.GetTradeType();
  const bool bCross = IsOneOf(kind, TTradeType::ttCrossTrade, TTradeType::ttRLP);
  const bool bAuction = kind == TTradeType::ttAuction;
  // Standard means neither cross, RLP nor auction, so the three switches work independently: an
  // RLP trade depends on m_bShowCross alone, whatever m_bShowStandard says.
  if (!m_bShowStandard && !bCross && !bAuction) return false;
  if (!m_bShowCross && bCross) return false;
  if (!m_bShowAuction && bAuction) return false;
  return !IsOffExchangeTradeType(kind);
}

MarketProfileRec TTPOProfileCalc::NewProfile(TDateTime dtDate) const {
  const TMarketSession session = SessionAt(dtDate);
  MarketProfileRec profile;
  profile.nIBUpperIndex = -1;
  profile.nIBLowerIndex = -1;
  profile.dtStart = session.GetDisplayOpenTime();
  profile.dtEnd = session.GetDisplayCloseTime();
  return profile;
}

// The ladder.

std::int32_t TTPOProfileCalc::FindMarketPrice(MarketProfileRec& Profile, double dPrice) {
  const std::int32_t nDigits = m_SGDB ? std::clamp(m_SGDB->FloatDigits(), 0, 15) : 2;
  const double inc = m_curMinIncrement;
  const double p = RoundTo(dPrice, -nDigits);
  std::vector<MarketPriceRec>& rows = Profile.lstPrices;
  const auto newRow = [&](double dAt) {
    const double dMinutes = static_cast<double>(MinutesBetween(Profile.dtEnd, Profile.dtStart));
    // A displayed session of 480 minutes in periods of 30 gives 16 + 7 = 23 cells.
    const auto nCells = Round(m_nInterval > 0 ? dMinutes / m_nInterval : 0.0) + 7;
    return MarketPriceRec{.curPrice = RoundTo(dAt, -nDigits), .lstAlphabetVal = std::vector<double>(nCells, 0.0)};
  };
  if (rows.empty()) {
    // The first price of a session anchors the ladder; all later rows are whole steps away from
    // it.
    rows.push_back(newRow(p));
    Profile.nOpenIndex = 0;
    return 0;
  }
  // Distance from the lowest row in whole steps, rounded to the nearest. With rows 100 to 101.5 in
  // steps of 0.5, a price of 101.2 is 2.4 steps up and falls in row 2, while 103 is 6 steps up and
  // 3 beyond the top row.
  const double dSteps = std::rint((p - rows.front().curPrice) / inc);
  const double dBeyond = dSteps < 0 ? -dSteps : dSteps - static_cast<double>(rows.size() - 1);
  // Checked before any row is added, so that one stray price cannot make the ladder grow without
  // bound; a result that is not finite is refused as well.
  if (!std::isfinite(dSteps) || dBeyond > c_dMaxRows) {
    TExceptionObject::SilentException(
        this, fmt::format("TTPOProfileCalc.FindMarketPrice: far prices AssetID={} Price={} Min={} Max={}",
                          AssetID().ToString(), FloatToStr(p), FloatToStr(rows.front().curPrice),
                          FloatToStr(rows.back().curPrice)));
    return -1;
  }
  if (dSteps >= 0 && dSteps < static_cast<double>(rows.size())) return static_cast<std::int32_t>(dSteps);
  // A ladder that grows long is timed every 10,001 rows, and reported when that took more than two seconds.
  const TStopwatch watch;
  std::int64_t nLastReport = 0;
  std::int32_t nCreated = 0;
  const auto checkTime = [&](bool bDown) {
    if (++nCreated <= c_nRowsPerCheck) return;
    nCreated = 0;
    const std::int64_t nNow = watch.ElapsedNanos();
    if (nNow - nLastReport <= c_nSlowNs) return;
    const std::string strDate = m_SGDB ? DateTimeToStr(m_SGDB->Date()) : std::string();
    const std::string strHead = fmt::format("DataSerieID={} Increment={} Date={} Current={}", SerieLogText(),
                                            FloatToStr(inc), strDate, FloatToStr(p));
    LogCalcPerformance(bDown ? fmt::format("TTPOProfileCalc.FindMarketPrice1: {} Min={} nPos={}", strHead,
                                           FloatToStr(rows.front().curPrice), dSteps)
                             : fmt::format("TTPOProfileCalc.FindMarketPrice2: {} Max={} nPos={}", strHead,
                                           FloatToStr(rows.back().curPrice), dSteps),
                       nNow - nLastReport);
    nLastReport = nNow;
  };
  if (dSteps < 0) {
    // New rows are gathered from the top down and inserted reversed in one go, which puts the
    // lowest in front. Below a lowest row of 100 in steps of 10, a price of 72 adds 90, 80 and 70
    // and gets row 0.
    std::vector<MarketPriceRec> below;
    for (double dLowest = rows.front().curPrice; p < dLowest;) {
      dLowest = RoundTo(dLowest - inc, -nDigits);
      below.push_back(newRow(dLowest));
      checkTime(true);
    }
    // The opening row has moved up by as many places as were inserted below it.
    Profile.nOpenIndex += static_cast<std::int32_t>(below.size());
    rows.insert(rows.begin(), std::make_move_iterator(below.rbegin()), std::make_move_iterator(below.rend()));
    return 0;
  }
  // Grows until the top row is at or above the price: over a top row of 100 in steps of 10, a
  // price of 112 adds 110 and 120 and gets the 120 row.
  for (double dHighest = rows.back().curPrice; p > dHighest;) {
    dHighest = RoundTo(dHighest + inc, -nDigits);
    rows.push_back(newRow(dHighest));
    checkTime(false);
  }
  return static_cast<std::int32_t>(rows.size()) - 1;
}

// A period beyond the row's cells, or before its first, is written in cell 0.
void TTPOProfileCalc::AddTPO(MarketPriceRec& Row, MarketProfileRec& Profile, std::int32_t k) {
  if (k < 0 || k >= static_cast<std::int32_t>(Row.lstAlphabetVal.size())) k = 0;
  if (Row.lstAlphabetVal.empty()) return;
  double v = 0;
  switch (m_ptType) {
    case TPaintType::ptAchromatic:
    case TPaintType::ptValueArea:
    case TPaintType::ptTPOHeat: v = 1.0; break;
    // Reads the trade at the series' cursor, so the pass must not move on before the cell is
    // filled.
    case TPaintType::ptVolHeat: v = m_SGDB->Volume(); break;
    default: break;
  }
  double& cell = Row.lstAlphabetVal[static_cast<std::size_t>(k)];
  // A cell counts once, when it is first touched, so the test has to come before the addition. Two
  // trades of volume 5 and 3 in the same row and period leave 8 in the cell and one TPO.
  if (cell == 0) {
    ++Row.nTPO;
    ++Profile.nTPOSum;
  }
  cell += v;
  if (cell > Profile.curMaxValue) Profile.curMaxValue = cell;
}

// The full calculation.

void TTPOProfileCalc::CreateIndicatorValues() {
  if (m_SGDB && m_SGDB->GetSize() > 0) {
    // Computed again for each full calculation, as every row of the new profiles is spaced by it.
    m_curMinIncrement = ComputeIncrement();
    AppendLogCalc("TTPOProfileCalc.CreateIndicatorValues: DataSerieID={} Increment={}", SerieLogText(),
                  FloatToStr(m_curMinIncrement));
  }
  // A period below one minute divides nothing.
  if (m_SGDB && HasIncrement() && m_nInterval >= 1) {
    // Cleared only when a pass is sure to run; otherwise the earlier profiles stay.
    m_lstProfiles.clear();
    if (m_ptType == TPaintType::ptVolHeat) {
      CalculateByTrade();
      m_SGDB->ReleaseMemory();
    } else {
      CalculateByCandle();
    }
  }
  // Sent even when no pass ran.
  NotificaProgress(100);
}

void TTPOProfileCalc::ReportPassProgress(std::int32_t nDone, std::int32_t nTotal, std::int32_t& nReported) {
  if (nTotal <= 0) return;
  const auto nProgress = static_cast<std::int32_t>(Round(static_cast<double>(nDone) / nTotal * 100));
  if (nProgress <= nReported) return;
  nReported = nProgress;
  NotificaProgress(nProgress);
}

// The profile is null when nothing in the session was usable. The opening price comes from the
// session's first bar or trade, even if the filters refused that trade.
void TTPOProfileCalc::EndSession(MarketProfileRec* Profile, double dOpen) {
  if (!Profile) return;
  CalculateValueArea(*Profile);
  CalculateInitialBalance(*Profile);
  Profile->curOpen = dOpen;
}

// Each bar is one period of its session, by its place in the session; the last 4,000 bars before the cursor.
void TTPOProfileCalc::CalculateByCandle() {
  TCustomCalcPriceSGDB& bars = *m_SGDB;
  const std::int32_t nSize = bars.GetSize();
  if (nSize == 0) return;
  // With 5,000 bars the pass starts at index 999, so it covers 4,000 bars and the last one.
  const std::int32_t nStart = std::max(nSize - 1 - c_nCandlesBack, 0);
  if (!bars.GoToIndex(nStart)) return;
  const double inc = m_curMinIncrement;
  std::int32_t nReported = 0;
  // Each round handles one session, looked up from the bar at the cursor. A bar that lies outside
  // its own session skips the inner loop and is passed over at the end of the round.
  for (bool bEnded = false; !bEnded;) {
    MarketProfileRec* profile = nullptr;
    std::int32_t k = 0;
    const double dOpen = bars.Open();
    const TMarketSession session = SessionAt(bars.Date());
    while (bars.GetSize() > 0 && session.IsInSession(bars.Date())) {
      const double high = bars.Max();
      const double low = bars.Min();
      if (high >= 0) {
        if ((high - low) / inc > c_dMaxRows) {
          TExceptionObject::SilentException(this, fmt::format("TTPOProfileCalc.CalculateByCandle: far prices "
                                                              "AssetID={} Min={} Max={}",
                                                              AssetID().ToString(), FloatToStr(low), FloatToStr(high)));
        } else {
          const TStopwatch watch;
          // The small addition makes up for a division that lands just under a whole number: a
          // high of 0.3 and a low of 0 in steps of 0.1 give 2.9999999999999996, which would lose a
          // row. With it nSteps is 3, and j from 0 to 3 touches four rows, high and low included.
          const auto nSteps = static_cast<std::int64_t>(std::max(std::floor((high - low) / inc + 1e-9), 0.0));
          for (std::int64_t j = 0; j <= nSteps; ++j) {
            // The profile is created at the first usable bar, so a session without one leaves no
            // empty entry.
            if (!profile) {
              m_lstProfiles.push_back(NewProfile(bars.Date()));
              profile = &m_lstProfiles.back();
            }
            profile->curClose = bars.Close();
            const std::int32_t nRow = FindMarketPrice(*profile, high - inc * static_cast<double>(j));
            if (nRow >= 0) AddTPO(profile->lstPrices[static_cast<std::size_t>(nRow)], *profile, k);
          }
          if (watch.ElapsedNanos() > c_nSlowNs) {
            AppendLogPerformance(fmt::format("TTPOProfileCalc.CalculateByCandle: DataSerieID={} Increment={} Date={} "
                                             "Max={} Min={} Interation={}",
                                             SerieLogText(), FloatToStr(inc), DateTimeToStr(bars.Date()),
                                             FloatToStr(high), FloatToStr(low), Round((high - low) / inc)),
                                 PerformanceLogType::pltCalc, watch.ElapsedNanos(), {.bAggregated = true});
          }
          if (profile) {
            // Looked up again after each bar, since rows added below shift the index. The lookup
            // may itself add rows for the opening price, without any TPO.
            const std::int32_t nOpen = FindMarketPrice(*profile, dOpen);
            if (nOpen >= 0) profile->nOpenIndex = nOpen;
          }
        }
      }
      ReportPassProgress(bars.CurrIndex() - nStart, nSize - nStart, nReported);
      if (!bars.Next()) {
        bEnded = true;
        break;
      }
      // Counts the bars that were skipped too, so the later bars keep their period.
      ++k;
    }
    EndSession(profile, dOpen);
    // The bar that ended the session begins the next one.
    if (profile && !bEnded) bars.Prior();
    // After a step back this returns to the bar that ended the session. Without a profile there
    // was no step back, so it moves past the current bar and the loop cannot stay on one that
    // belongs to no session.
    if (!bEnded && !bars.Next()) bEnded = true;
  }
}

// Each trade touches the period of whole minutes since the session's displayed opening, with its volume.
void TTPOProfileCalc::CalculateByTrade() {
  TCustomCalcPriceSGDB& trades = *m_SGDB;
  if (m_dtStartDate == 0) m_dtStartDate = HistoryStart();
  const std::int32_t nSize = trades.GetSize();
  if (nSize == 0) return;
  trades.GoToDate(m_dtStartDate);
  // GoToDate can stop on a trade before the start date; the pass then begins one trade later, or
  // ends if there is none.
  if (CompareDateTimeMS(trades.Date(), m_dtStartDate) < 0 && !trades.Next()) return;
  std::int32_t nReported = 0;
  for (bool bEnded = false; !bEnded;) {
    MarketProfileRec* profile = nullptr;
    const double dOpen = trades.Open();
    const TMarketSession session = SessionAt(trades.Date());
    while (trades.GetSize() > 0 && session.IsInSession(trades.Date())) {
      const TDateTime dtTrade = trades.Date();
      // With an opening at 09:00 and periods of 30 minutes, a trade at 10:10 is 70 minutes in and
      // gets period 2. CreateIndicatorValues has already ruled out an interval below 1.
      const auto k = static_cast<std::int32_t>(MinutesBetween(dtTrade, session.GetDisplayOpenTime()) / m_nInterval);
      const double dPrice = trades.Close();
      // A refused trade changes neither the ladder nor the close, and a session in which all are
      // refused gets no profile.
      if (dPrice > 0 && AcceptTrade()) {
        if (!profile) {
          m_lstProfiles.push_back(NewProfile(dtTrade));
          profile = &m_lstProfiles.back();
        }
        profile->curClose = dPrice;
        const std::int32_t nRow = FindMarketPrice(*profile, dPrice);
        if (nRow >= 0) AddTPO(profile->lstPrices[static_cast<std::size_t>(nRow)], *profile, k);
      }
      ReportPassProgress(trades.CurrIndex(), nSize, nReported);
      if (!trades.Next()) {
        bEnded = true;
        break;
      }
    }
    EndSession(profile, dOpen);
    // The same step back as in the candle pass: the trade that ended this session is read again as
    // the first of the next.
    if (profile && !bEnded) trades.Prior();
    if (!bEnded && !trades.Next()) bEnded = true;
  }
}

}  // namespace velmar
