/*
 * Keeps five short lists of price levels and rebuilds them together in CreateIndicatorValues. The
 * input is a daily series plus two optional sub-calculators, a volume profile and a VWAP, and
 * their notices arrive in OnNewData. It either rebuilds at once or asks CreateIndicatorValuesRT,
 * which compares the session of the previous daily bar with m_msLastCalc to see whether a rebuild
 * is due. ToPreviousDay places the shared cursor of the daily series, and what is read next
 * depends on it, so the order of cursor moves matters.
 */
#include "indicators/partner/kolda_indicator_calc_sgdb.h"

#include "indicators/framework/serie_cursor.h"

#include <cmath>
#include <utility>

#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/flow/volume_profile_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/partner/partner_support.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

constexpr double c_dStep = 0.01;  // 1 %

// The four levels 2 % and 1 % below and above a price.
void Around(std::vector<double>& Line, double P) {
  Line = {(1 - 2 * c_dStep) * P, (1 - c_dStep) * P, (1 + c_dStep) * P, (1 + 2 * c_dStep) * P};
}

// Appends instead of replacing, because the caller puts two days into one list. The levels lie
// below the high and above the low: a high of 110 and a low of 100 give 107.8, 108.9, 101 and 102.
void HighLow(std::vector<double>& Line, double H, double L) {
  for (const double value : {(1 - 2 * c_dStep) * H, (1 - c_dStep) * H, (1 + c_dStep) * L, (1 + 2 * c_dStep) * L}) {
    Line.push_back(value);
  }
}

}  // namespace

TKoldaIndicatorCalcSGDB::TKoldaIndicatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itKoldaIndicator, a_pdbData, std::move(lstParams), 5, 1, false) {
  // A daily series of its own over the chart's calculation data; without that data there is none.
  auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData);
  if (chart && chart->Data()) {
    m_GreaterSGDB = std::make_unique<TCustomCalcPriceSGDB>(*chart->Data(), false, chart->GetCurrentFrequency(), nullptr,
                                                           1, 1, TSerieLevel::lvDay);
    m_GreaterSGDB->AddNotifiable(this, 1);
  }
}

TKoldaIndicatorCalcSGDB::~TKoldaIndicatorCalcSGDB() {
  // The series must drop its pointer to this object before the object is gone.
  if (m_GreaterSGDB) m_GreaterSGDB->RemoveNotifiable(this, true);
}

TCalcIndicatorData* TKoldaIndicatorCalcSGDB::Request(IndicatorType a_itType, ParamArray a_lstParams) {
  // Without a daily series there is no level, offset or factor to request with, so the zone stays
  // without its source.
  if (!m_GreaterSGDB) return nullptr;
  TCalcIndicatorData* calc =
      RequestSubCalculator(a_itType, std::move(a_lstParams), m_GreaterSGDB->GetLevel(), m_GreaterSGDB->GetOffset(),
                           m_GreaterSGDB->GetFactor(), m_GreaterSGDB->AssetIndexer());
  // Listening is what brings the sub-calculator's new values into OnNewData as those of an own
  // sender.
  if (calc) calc->AddNotifiable(this, 0);
  return calc;
}

void TKoldaIndicatorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("bImpulse")) m_bImpulse = p->AsBoolean();
  if (const ParamRec* p = FindParam("bReversal")) m_bReversal = p->AsBoolean();
  if (const ParamRec* p = FindParam("bReversalPL")) m_bReversalPL = p->AsBoolean();
  // A reload gives back what the earlier load requested; a first request has the next update compute again.
  const auto renew = [&](TCalcIndicatorData*& heard, bool bWanted, IndicatorType type, auto&& params) {
    if (heard) {
      // The exchange sets the member to null before the release runs, so it does not point at a
      // calculator being given back.
      ReleaseSubCalculator(std::exchange(heard, nullptr));
    } else {
      // Resets the remembered session, so that the next update sees a different day and rebuilds.
      m_msLastCalc = TMarketSession::Create(32);
    }
    // The parameters come from a callable that runs only for a wanted zone. For the VWAP this
    // matters, since building them moves the cursor of the daily series.
    if (bWanted) heard = Request(type, params());
  };
  renew(m_vpVolumProfile, m_bImpulse, IndicatorType::itVolumeProfile, [] {
    return ParamArray{IntegerParam("Interval", 2),        IntegerParam("Offset", 1),
                      BooleanParam("ShowCross", true),    BooleanParam("ShowComposite", false),
                      BooleanParam("ShowAuction", false), DoubleParam("EndDate", 0),
                      DoubleParam("StartDate", 0),        IntegerParam("Days", 2)};
  });
  renew(m_VWAP, m_bReversal, IndicatorType::itVWAP, [&] {
    TDateTime dtPrevious = 0;
    // The date is read at the cursor that ToPreviousDay has just placed; without daily bars it
    // stays 0.
    if (ToPreviousDay()) dtPrevious = m_GreaterSGDB->GetDate();
    return ParamArray{IntegerParam("IntervalType", 2), IntegerParam("IntradayPeriod", 1),
                      BooleanParam("BarMode", false), BooleanParam("FromTime", false),
                      DoubleParam("FromDateTime", dtPrevious)};
  });
}

// Leaves the cursor on the bar it found, and callers read the daily values from there. The result
// of Prior is not checked, so a single daily bar also answers true.
bool TKoldaIndicatorCalcSGDB::ToPreviousDay() {
  if (!m_GreaterSGDB || m_GreaterSGDB->GetValidSize() <= 0) return false;
  m_GreaterSGDB->NextAll();
  m_GreaterSGDB->Prior();
  return true;
}

bool TKoldaIndicatorCalcSGDB::GetPointOfControl(double& dPrice) {
  dPrice = -1.0;
  const auto* profile = dynamic_cast<const TVolumeProfileCalc*>(m_vpVolumProfile);
  if (!profile) return false;
  const VolumeProfileRec* day = profile->GetVolume(1);
  if (!day || day->lstPrices.empty()) return false;
  for (const VolumePriceRec& price : day->lstPrices) {
    // The first price whose quantity equals the day's maximum wins a tie: with quantities 300, 500
    // and 500 it is the second. If none matches, dPrice stays -1 and the answer is false.
    if (price.nQtd != day->nQtdMax) continue;
    dPrice = price.curPrice;
    return true;
  }
  return false;
}

std::int32_t TKoldaIndicatorCalcSGDB::GetCombinedProgress() {
  std::int32_t p = m_GreaterSGDB ? m_GreaterSGDB->GetLoadingProgress() : 100;
  const auto blend = [&](const TCalcIndicatorData* heard, bool bWanted) {
    // Each wanted calculator weighs 60 % against all that came before it, so the order counts. A
    // daily series at 100 and a profile at 50 give 70, and a VWAP at 100 then gives 0.6 * 100 +
    // 0.4 * 70 = 88.
    if (bWanted && heard) p = static_cast<std::int32_t>(std::nearbyint(0.6 * heard->Progress() + 0.4 * p));
  };
  blend(m_vpVolumProfile, m_bImpulse);
  blend(m_VWAP, m_bReversal);
  return p;
}

// A new day is told by its session; the windows of a session without the asset's hours are all 0, so its day counts.
bool TKoldaIndicatorCalcSGDB::SessionsDiffer(const TMarketSession& a, const TMarketSession& b) {
  return !(a == b) || a.dtMarket != b.dtMarket;
}

void TKoldaIndicatorCalcSGDB::CreateIndicatorValues() {
  TDoubleListArray& lines = Lines();
  if (ToPreviousDay()) {
    TCustomCalcPriceSGDB& daily = *m_GreaterSGDB;
    // Taken while the cursor is on the previous day, the same bar that CreateIndicatorValuesRT
    // compares with.
    m_msLastCalc = daily.GetMarketSession();
    Around(lines[0], daily.GetValueByType(bar::Close));
    Around(lines[1], daily.Ajuste());
    double dControl = 0;
    if (GetPointOfControl(dControl)) {
      Around(lines[2], dControl);
    } else {
      lines[2].clear();
    }
    // Cleared first, so that a VWAP without a value leaves an empty zone and not the levels of an
    // earlier day.
    lines[3].clear();
    if (m_VWAP && m_VWAP->DataSource()) {
      TCustomCalcSGDB& vwapSerie = *m_VWAP->DataSource();
      TSerieCursorKeeper keep(vwapSerie);
      vwapSerie.NextAll();
      vwapSerie.Prior();
      double dVwap = 0;
      if (m_VWAP->GetValue(nullptr, dVwap)) Around(lines[3], dVwap);
    }
    // HighLow appends, so without this each rebuild would add eight more levels.
    lines[4].clear();
    HighLow(lines[4], daily.GetValueByType(bar::High), daily.GetValueByType(bar::Low));
    // Only now does the cursor leave the previous day, after everything that needs it has been
    // read. With a single daily bar both calls add the same four levels.
    daily.NextAll();
    HighLow(lines[4], daily.GetValueByType(bar::High), daily.GetValueByType(bar::Low));
  }
  NotificaProgress(GetCombinedProgress());
}

std::int32_t TKoldaIndicatorCalcSGDB::CreateIndicatorValuesRT(std::int32_t) {
  if (!ToPreviousDay()) return -1;
  const TDoubleListArray& lines = Lines();
  const bool bSameDay = !SessionsDiffer(m_GreaterSGDB->GetMarketSession(), m_msLastCalc);
  // A rebuild is skipped only if the day is the same, the close zone is filled and each wanted
  // zone has levels. With m_bReversalPL set, every update rebuilds.
  if (bSameDay && !lines[0].empty() && !m_bReversalPL && (!m_bImpulse || !lines[2].empty()) &&
      (!m_bReversal || !lines[3].empty())) {
    return -1;
  }
  CreateIndicatorValues();
  return 0;
}

bool TKoldaIndicatorCalcSGDB::IsOwnSender(const TCustomCalcSGDB* Sender) const {
  // The null test comes first because a calculator that was not requested is null too, and a null
  // sender would match it.
  return Sender && (Sender == m_GreaterSGDB.get() || Sender == m_vpVolumProfile || Sender == m_VWAP);
}

void TKoldaIndicatorCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                        std::int32_t a_nExtra) {
  if (!IsOwnSender(Sender)) return TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
  const bool bFull = a_atType == TDataChangeAction::caFull;
  std::int32_t nResult = a_nStart;
  // A start of 0 or a full change rebuilds without asking whether the day moved. nResult then
  // stays at a_nStart, so listeners are told the sender's own start.
  if (a_nStart != 0 && !bFull) {
    nResult = CreateIndicatorValuesRT(a_nStart);
  } else {
    CreateIndicatorValues();
  }
  // A result of -1 means nothing was rewritten, and listeners hear nothing.
  if (nResult >= 0) NotifyNewValues(nResult, nResult, nResult, a_atType);
  if (bFull) NotificaProgress(GetCombinedProgress());
}

}  // namespace velmar
