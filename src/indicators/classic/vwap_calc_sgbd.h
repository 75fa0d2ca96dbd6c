// The volume-weighted average price of a price series, restarted at every period of a chosen length counted from the
// session's opening (minutes, seconds, a day, week, month or year), or per bar, or anchored at a date and never
// restarted. It keeps the sums of the current period and the bars where periods start, so a trade costs one bar and a
// change in an older period that period. The indicator manager of the asset owns it; only the calculation thread
// touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TVWAPCalcSGBD final : public TCalcIndicatorData {
 public:
  TVWAPCalcSGBD(std::int32_t a_nID, TCustomCalcSGDB* a_pdbData, ParamArray a_lstParams);

  // Period code 1 reports the dated type, 3 the weekly and 4 the monthly, whatever was asked for.
  IndicatorType IndType() const override;
  bool IsValidPeriod() const { return m_bIsValidPeriod; }
  TSerieLevel PeriodLevel() const { return m_VWAPDataSerieId.Level; }
  std::int32_t PeriodOffset() const { return m_VWAPDataSerieId.Offset; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The sums of the current period up to bar nIndex.
  struct TVWAPState {
    double dWeightSum = 0;
    double dWeightedPriceSum = 0;
    std::int32_t nIndex = -1;
  };

  bool CalcIsValidPeriod();
  // The time of day at which the session of dtDate opens for display; midnight without an asset.
  TDateTime OpenTime(TDateTime dtDate);
  bool SamePeriod(TDateTime dtAnchor, TDateTime dtDate, TDateTime dtOpen) const;
  void ResetState();
  void PushBreak(std::int32_t nBar);
  std::int32_t RestartIndex(std::int32_t nBar);
  // The weight of the cursor's bar: its quantity for the financial average price, else its financial volume.
  double Weight(TCustomCalcSGDB& Serie) const;
  void Accumulate();
  void SizeLines();
  // The list that holds a value per bar: the line, or the anchored list in last-value mode.
  std::vector<double>& PerBar();
  // Writes the empty value from nBar on while the bars lie before the anchor; the bar where that stops.
  std::int32_t SkipBeforeAnchor(std::int32_t nBar);

  TDataSerieIdentifier m_VWAPDataSerieId;  // the period: its level and, for minutes and seconds, N
  bool m_bBarMode = false;
  bool m_bFromTime = false;
  TDateTime m_dtFromTime = 0;
  TSerieValueType m_vtType = 14;
  std::vector<std::int32_t> m_stBreakIndices;  // bars where periods start, ascending to the top
  TVWAPState m_vsState;
  bool m_bIsValidPeriod = false;
  std::vector<double> m_FromTimeValueList;  // per bar, anchored in last-value mode
};

}  // namespace velmar
