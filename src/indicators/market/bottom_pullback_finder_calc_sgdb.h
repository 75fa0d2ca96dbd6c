// Two-line signals combined from classic oscillators that they request of the asset's indicator manager: the bottom
// finder from a full stochastic, its average and the ADX; the pullback finder from the RSI and Williams %R. Each walks
// the bars of its driving sub-calculator (the stochastic's average, respectively the RSI), reading the others at the
// shared series cursor. The indicator manager of the asset owns them; only the calculation thread touches one.
#pragma once

#include <cstdint>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TAdxCalcSGDB;
class TAverageCalcSGDB;
class TFullStochasticCalcSGDB;
class TRsiCalcSGDB;
class TWilliamsRCalcSGDB;

// Line 0 the stochastic against its average; line 1 how far a low stochastic stands against the ADX's turn.
class TBottomFinderCalcSGDB final : public TCalcIndicatorData {
 public:
  TBottomFinderCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TBottomFinderCalcSGDB() override;

  // The sub-calculators; null when the manager could not give them.
  const TFullStochasticCalcSGDB* Stochastic() const { return m_Stochastic; }
  const TAverageCalcSGDB* Trigger() const { return m_Trigger; }
  const TAdxCalcSGDB* ADX() const { return m_ADX; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // Output index i at the bar under the shared cursor.
  void Step(std::size_t i);

  TFullStochasticCalcSGDB* m_Stochastic = nullptr;  // the manager's, as the two below; given back by the base
  TAverageCalcSGDB* m_Trigger = nullptr;
  TAdxCalcSGDB* m_ADX = nullptr;
};

// Line 0 an oversold (positive) or overbought (negative) Williams %R that agrees with the trend, doubled; line 1 the
// trend, RSI - 50.
class TPullbackFinderCalcSGDB final : public TCalcIndicatorData {
 public:
  TPullbackFinderCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TPullbackFinderCalcSGDB() override;

  std::int32_t PeriodWilliams() const { return m_nPeriodWil; }
  std::int32_t PeriodRSI() const { return m_nPeriodRSI; }
  const TRsiCalcSGDB* RSI() const { return m_IFR; }
  const TWilliamsRCalcSGDB* Williams() const { return m_Williams; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  void Step(std::size_t i);

  TRsiCalcSGDB* m_IFR = nullptr;
  TWilliamsRCalcSGDB* m_Williams = nullptr;
  std::int32_t m_nPeriodWil = 4;
  std::int32_t m_nPeriodRSI = 21;
};

}  // namespace velmar
