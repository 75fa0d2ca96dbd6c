// The Qvl fundamentals service's "ARRG" answer for the chart's ticker as four lines: the angle of each quarter in the
// direction/acceleration plane, that angle turned by a quarter turn, the quarter's result date and its quadrant, one
// row per quarter and one for the forecast. The chart's bars only name the ticker. It hears the calculation thread's
// Qvl manager from its creation to its end. The indicator manager of the chart's asset owns it; only the calculation
// thread touches one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/qvl_records.h"

namespace velmar {

class TBaseQvlDataManager;

class TQvlARRGCalcSGDB final : public TCalcIndicatorData, public IQvlSubscriber {
 public:
  TQvlARRGCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TQvlARRGCalcSGDB() override;

  // The bars never change the lines.
  void OnNewData(TCustomCalcSGDB*, std::int32_t, TDataChangeAction, std::int32_t) override {}
  // Run only on a recalculation: the lines wait for the next answer.
  void CreateIndicatorValues() override;
  // Asks the manager for the ticker's answer, which may come at once.
  void LoadParams() override;

  // IQvlSubscriber.
  void OnARRGData(const std::string& ticker, const std::vector<TQvlQuarter>* quarters, const TQuarterForecast* forecast,
                  TQvlErrorCode status) override;
  void OnATVData(const std::string&, const TQvlATVSubscriber*, TQvlErrorCode) override {}
  void OnATVHistoryData(const std::string&, const std::vector<TQvlATVHistory>*, TQvlErrorCode) override {}

 private:
  void WriteRow(std::size_t nRow, const TQvlQuarter& Quarter, bool bForecast);

  TBaseQvlDataManager* m_QvlDataManager = nullptr;  // not owned; null outside the thread's run
};

}  // namespace velmar
