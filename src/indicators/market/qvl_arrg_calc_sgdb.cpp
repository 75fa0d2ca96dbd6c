/*
 * Turns quarterly records for the chart's ticker into four parallel lines, with the forecast as
 * the last row. LoadParams sends the request, and the rows are written when the manager calls
 * OnARRGData. The constructor subscribes before LoadParams can ask, so an answer that comes at
 * once is heard.
 */
#include "indicators/market/qvl_arrg_calc_sgdb.h"

#include <cmath>
#include <numbers>

#include "calc/calc_daemon.h"
#include "hub/qvl_data_manager.h"

namespace velmar {
namespace {

enum TQvlLine : std::size_t { qlAngle, qlTurned, qlResults, qlQuadrant };

constexpr double c_dQuarterTurn = 1.5707963267948966;
// Stands in the results line where other rows hold a date, and so marks the forecast's row.
constexpr double c_dForecastResults = -1.0;

TBaseQvlDataManager* ThreadQvlManager() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->QvlDataManager() : nullptr;
}

}  // namespace

TQvlARRGCalcSGDB::TQvlARRGCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itQvlARRGFlat, a_pdbData, std::move(lstParams), 4, 100, false),
      m_QvlDataManager(ThreadQvlManager()) {
  if (m_QvlDataManager) m_QvlDataManager->Subscribe(this);
}

TQvlARRGCalcSGDB::~TQvlARRGCalcSGDB() {
  // The manager may be gone or replaced by now, so the stored pointer is compared with the current
  // one before it is used.
  if (m_QvlDataManager && ThreadQvlManager() == m_QvlDataManager) m_QvlDataManager->Unsubscribe(this);
}

void TQvlARRGCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (m_QvlDataManager && m_pdbData) m_QvlDataManager->RequestARRGData(m_pdbData->AssetID().strTicker);
}

void TQvlARRGCalcSGDB::CreateIndicatorValues() {
  for (std::vector<double>& line : Lines()) line.clear();
  // The other half is reported by OnARRGData.
  NotificaProgress(50);
}

// The forecast's angle is kept turned but not brought back into (-pi, pi].
void TQvlARRGCalcSGDB::WriteRow(std::size_t nRow, const TQvlQuarter& Quarter, bool bForecast) {
  TDoubleListArray& lines = Lines();
  const double a = std::atan2(Quarter.dCompanyDirection, Quarter.dCompanyAcceleration);
  const double turned = a + c_dQuarterTurn;
  // Only the upper end needs a correction, since the angle is at least -pi. Direction 1 and
  // acceleration -1 give 3pi/4, turned 5pi/4, wrapped -3pi/4; a forecast keeps 5pi/4 in the angle
  // line.
  const double wrapped = turned > std::numbers::pi ? turned - 2 * std::numbers::pi : turned;
  lines[qlAngle][nRow] = bForecast ? turned : a;
  lines[qlTurned][nRow] = wrapped;
  lines[qlResults][nRow] = bForecast ? c_dForecastResults : Quarter.dtResults;
  lines[qlQuadrant][nRow] =
      QvlQuadrantCode(static_cast<float>(Quarter.dCompanyDirection), static_cast<float>(Quarter.dCompanyAcceleration));
}

void TQvlARRGCalcSGDB::OnARRGData(const std::string& ticker, const std::vector<TQvlQuarter>* quarters,
                                  const TQuarterForecast* forecast, TQvlErrorCode status) {
  if (status == c_qvlAnswered && m_pdbData && ticker == m_pdbData->AssetID().strTicker) {
    TDoubleListArray& lines = Lines();
    const std::size_t n = quarters ? quarters->size() : 0;
    if (quarters) {
      for (std::vector<double>& line : lines) line.assign(n, 0);
      for (std::size_t i = 0; i < n; ++i) WriteRow(i, (*quarters)[i], false);
    }
    if (forecast) {
      // Growing by one row keeps the quarters just written; without quarters n is 0 and the
      // forecast takes row 0.
      for (std::vector<double>& line : lines) line.resize(n + 1, 0);
      WriteRow(n, forecast->qvlQuarter, true);
    }
    NotifyNewValues(0, 0, 0, TDataChangeAction::caFull);
  }
  // Reached for a failed answer too, so progress does not stay at the half reported earlier.
  NotificaProgress(100);
}

}  // namespace velmar
