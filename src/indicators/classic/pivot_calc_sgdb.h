// Pivot points: on every bar, the pivot and its resistance and support levels from the previous bar of a longer
// period (the day before on intraday charts, the week or month before on daily charts, and so on), by one of seven
// methods. The calculator owns a price series of the longer period and listens to it. The indicator manager of the
// asset owns the calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/classic/calc_support.h"
#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

VELMAR_ENUM(TPivotMethod, std::uint8_t, pmClassic, pmTraditional, pmWoodie, pmCamarilla, pmDeMark, pmFibonacci,
            pmTavrin);

// Line 0 the pivot, then pairs of resistance and support, the outermost first.
class TPivotCalcSGDB final : public TCalcIndicatorData {
 public:
  TPivotCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TPivotCalcSGDB() override;

  TPivotMethod Method() const { return m_pmMethod; }
  std::int32_t MatrixSize() const { return m_nMatrixSize; }
  // The longer period's series; null without calculation data.
  TCustomCalcPriceSGDB* GreaterSerie() const { return m_GreaterSGDB.get(); }

  // Every line's value at the chart's cursor, 0 where a line has none; false, all 0, without a value there.
  bool GetPivotDoubleValue(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues);
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void SerieFrequencyChanged() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The bar of a series: its values and its identifier.
  struct TBar {
    TQuoteIdentifier qid;
    double dOpen = 0;
    double dHigh = 0;
    double dLow = 0;
    double dClose = 0;
  };

  std::int32_t PairCount() const;
  // The levels of a longer bar, given the open of the bar after it (0 without one). Woodie and Tavrin without that
  // open change only the pivot; the other lines keep what Levels holds.
  void CalcLevels(const TBar& Bar, double dNextOpen, std::vector<double>& Levels) const;
  bool HasEnoughBars();
  // Writes the values from chart value index j0 on; the first index written, -1 for none.
  std::int32_t Fill(std::int32_t j0, bool bFull);

  bool m_bNormal = true;  // the pivot of high, low and close, else with the open too
  TPivotMethod m_pmMethod = TPivotMethod::pmClassic;
  std::uint8_t m_plLine = 0;                    // 0 two pairs, 1 three, 3 four, 4 five
  std::vector<double> m_lstValues{0.618, 1.0};  // the ratios of the Tavrin method
  std::int32_t m_nMatrixSize = 5;
  std::int32_t m_nDelta = 0;  // chart bars before the second longer bar; they have no levels
  TOwnedPriceSerie m_GreaterSGDB;
};

}  // namespace velmar
