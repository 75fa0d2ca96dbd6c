/*
 * Writes for each bar the settlement of its market session, taken from a daily series, or from the
 * base series itself when no daily one is held. The full and the real-time calculation both place
 * the daily cursor with PositionDaily and then call SettlementAt for each bar, which moves that
 * cursor only when the session changes. NothingToDraw must be passed first, and both walks put the
 * cursors back where they found them.
 */
#include "indicators/market/grafico_ajuste_calc_sgdb.h"

#include "calc/calc_asset.h"
#include "indicators/classic/calc_support.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

bool IsWeeklyOrLonger(TSerieLevel Level) {
  using enum TSerieLevel;
  return IsOneOf(Level, lvWeek, lvMonth, lvYear);
}

}  // namespace

// A daily base carries its own settlements and needs no second series. If the asset or its manager
// cannot be found, the calculator also falls back on the base.
TGraficoAjusteCalcSGDB::TGraficoAjusteCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itGraficoAjuste, a_pdbData, std::move(lstParams), 1, 0, false) {
  if (!a_pdbData || a_pdbData->GetLevel() == TSerieLevel::lvDay) return;
  TCalcAsset* asset = FindCalcAsset(a_pdbData->AssetID(), false);
  TCalcIndicatorManager* manager = asset ? asset->IndicatorManager() : nullptr;
  if (!manager) return;
  m_DailyPriceSGDB = manager->RequestPriceSGDB(TSerieLevel::lvDay, 1, 1, nullptr, false);
  if (m_DailyPriceSGDB) m_DailyPriceSGDB->SetCalcMaxMin(false);
}

// Gives back what the constructor requested; the series belongs to the manager and is not deleted
// here.
TGraficoAjusteCalcSGDB::~TGraficoAjusteCalcSGDB() {
  // The base series may be gone by now; the calculator keeps its asset.
  if (!m_DailyPriceSGDB) return;
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(AssetID())) {
    manager->UnrequestPriceSGDB(m_DailyPriceSGDB);
  }
}

// The last condition also protects SettlementAt: without a daily series the base must be a price
// series, or the reference cast there would throw.
bool TGraficoAjusteCalcSGDB::NothingToDraw() {
  return !m_pdbData || m_pdbData->GetSize() <= 1 || IsWeeklyOrLonger(m_pdbData->GetLevel()) ||
         (!m_DailyPriceSGDB && !dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData));
}

// Moves by the distance to the session's day, then one bar further back if that day's settlement
// is still 0: a delta of -3 followed by a 0 ends four bars back. With bAlwaysBack the step back is
// also tried when the day was not found.
void TGraficoAjusteCalcSGDB::PositionDaily(const TMarketSession& session, bool bAlwaysBack) {
  TCustomCalcPriceSGDB& daily = *m_DailyPriceSGDB;
  std::int32_t delta = 0;
  const bool bFound = daily.DeltaBetweenActualData(session.dtMarket, delta);
  if (bFound) {
    if (delta > 0) daily.NextN(delta);
    if (delta < 0) daily.PriorN(-delta);
  }
  if ((bFound || bAlwaysBack) && daily.Ajuste() == 0) daily.Prior();
}

double TGraficoAjusteCalcSGDB::SettlementAt(TMarketSession& remembered) {
  const TMarketSession session = m_pdbData->GetMarketSession();
  double value = 0;
  if (m_DailyPriceSGDB) {
    // Bars of one session share a daily bar, so the search is made once per session.
    if (!(session == remembered)) PositionDaily(session, false);
    value = m_DailyPriceSGDB->Ajuste();
  } else {
    auto& own = dynamic_cast<TCustomCalcPriceSGDB&>(*m_pdbData);
    value = own.Ajuste();
    // Not yet published: the bar before's. At the first bar there is none, and the cursor stays.
    if (value == 0 && own.Prior()) {
      value = own.Ajuste();
      own.Next();
    }
  }
  remembered = session;
  return value;
}

void TGraficoAjusteCalcSGDB::CreateIndicatorValues() {
  if (NothingToDraw()) return NotificaProgress(100);
  TCustomCalcSGDB& serie = *m_pdbData;
  const std::int32_t nBack = serie.GetActualIndex();
  const std::int32_t nDailyBack = m_DailyPriceSGDB ? m_DailyPriceSGDB->GetActualIndex() : 0;
  std::vector<double>& line = Lines()[0];
  const std::int32_t S = serie.GetSize();
  line.assign(static_cast<std::size_t>(S), 0);
  serie.PriorAll();
  // Set to the first bar's session, so the first SettlementAt keeps the position that
  // PositionDaily gives just below.
  TMarketSession remembered = serie.GetMarketSession();
  if (m_DailyPriceSGDB) {
    // From the last daily bar, so a session without a daily bar reads the latest settlement.
    m_DailyPriceSGDB->NextAll();
    PositionDaily(remembered, true);
  }
  TPercentProgress progress(this);
  for (std::int32_t k = 0; k < S; ++k) {
    // If the series ends early, the remaining values stay 0.
    if (k > 0 && !serie.Next()) break;
    line[static_cast<std::size_t>(k)] = SettlementAt(remembered);
    progress.Report(k, S);
  }
  serie.GoToIndex(nBack);
  if (m_DailyPriceSGDB) m_DailyPriceSGDB->GoToIndex(nDailyBack);
  NotificaProgress(100);
}

std::int32_t TGraficoAjusteCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbData || IsWeeklyOrLonger(m_pdbData->GetLevel())) return -1;
  std::vector<double>& line = Lines()[0];
  // A line of one value or none is too short to extend and is calculated whole.
  if (line.size() <= 1) {
    CreateIndicatorValues();
    return 0;
  }
  if (NothingToDraw()) return -1;
  TCustomCalcSGDB& serie = *m_pdbData;
  const std::int32_t S = serie.GetSize();
  // Checked before any cursor moves, so there is nothing to restore.
  if (nStart < 0 || nStart >= S) return -1;
  const std::int32_t nBack = serie.GetActualIndex();
  const std::int32_t nDailyBack = m_DailyPriceSGDB ? m_DailyPriceSGDB->GetActualIndex() : 0;
  line.resize(static_cast<std::size_t>(S), 0);
  serie.GoToIndex(nStart);
  TMarketSession remembered = serie.GetMarketSession();
  if (m_DailyPriceSGDB) {
    m_DailyPriceSGDB->NextAll();
    PositionDaily(remembered, true);
  }
  // Stays -1 if no bar gets a new nonzero value; an added bar whose settlement reads 0 keeps its 0
  // and is not reported.
  std::int32_t nResult = -1;
  for (std::int32_t k = nStart; k < S; ++k) {
    if (k > nStart && !serie.Next()) break;
    const double value = SettlementAt(remembered);
    // A settlement that reads 0 never overwrites a stored one.
    double& stored = line[static_cast<std::size_t>(k)];
    if (value != 0 && value != stored) {
      stored = value;
      if (nResult < 0) nResult = k;
    }
  }
  serie.GoToIndex(nBack);
  if (m_DailyPriceSGDB) m_DailyPriceSGDB->GoToIndex(nDailyBack);
  return nResult;
}

}  // namespace velmar
