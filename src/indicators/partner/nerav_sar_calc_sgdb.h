// The Nerav SAR and super SAR: trailing stop lines from a ladder of nine Nerav lines, each shown at a bar only where
// the ladder stands in trend order. The SAR's ladder is of the close (itNeravSar) or of the Vessak fractal line
// (itVessakNeravSar, which shows that line too); the super SAR shows the Nerav lines of the highs and lows by the
// order of four levels of the close. The indicator manager of the asset owns each calculator and what it requests;
// only the calculation thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indicators/framework/smoothed_update_calc.h"
#include "indicators/partner/nerav_calc_sgdb.h"
#include "indicators/partner/partner_support.h"

namespace velmar {

// The intervals of the ladder's levels.
inline constexpr std::array<std::int32_t, 9> NeravSarPeriods{2, 4, 8, 17, 34, 72, 144, 305, 610};

// The ladder: per level its Nerav values and their 4-period trigger, aligned to the end of the base series, and the
// levels' oscillators at the bar being judged.
struct TNeravLadder {
  static constexpr std::size_t c_nLevels = NeravSarPeriods.size();

  std::array<std::vector<double>, c_nLevels> arNeravs;
  std::array<std::vector<double>, c_nLevels> arTriggers;
  std::array<double, c_nLevels> arSlots{};  // R(1) to R(8); slot 0 unused

  // The position of bar i in a list; negative before its first value.
  static std::int32_t Position(const std::vector<double>& List, std::int32_t nValid, std::int32_t i) {
    return i - (nValid - static_cast<std::int32_t>(List.size()));
  }
  // The value of a list at bar i; NaN where it has none.
  static double At(const std::vector<double>& List, std::int32_t nValid, std::int32_t i);
  // Each level's oscillator at bar i: its Nerav less its trigger, NaN before the first of either.
  void FillSlots(std::int32_t nValid, std::int32_t i);
  void ClearSlots();
  // The trigger lists as the full passes make them: the exponential average of period 4 of the Nerav values.
  void MakeTriggers();
  // Each level's values read from its Nerav line over the valid bars of the series, then the triggers; Sender reads
  // under the series' shared cursor, which comes back.
  void Fill(TCustomCalcSGDB& Serie, const TCustomCalcSGDB* Sender, const std::vector<TCalcIndicatorData*>& Neravs);
  // Stores level k's value at bar i and steps its trigger from the one before; the first trigger is the mean of the
  // first four values, as the full pass seeds it.
  void StepLevel(std::size_t k, std::int32_t nValid, std::int32_t i, double dValue);
};

class TNeravSarCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TNeravSarCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams, std::int32_t nIndicators);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // The flags of the levels at the bar being judged.
  struct TFlags {
    std::array<bool, TNeravLadder::c_nLevels> arNeravUp{};
    std::array<bool, TNeravLadder::c_nLevels> arNeravDn{};
    std::array<bool, TNeravLadder::c_nLevels> arNeravUpFour{};
    std::array<bool, TNeravLadder::c_nLevels> arNeravDnFour{};
    std::array<bool, TNeravLadder::c_nLevels> arOscFall{};
    std::array<bool, TNeravLadder::c_nLevels> arOscRise{};
  };

  bool IsVessak() const { return IndType() == IndicatorType::itVessakNeravSar; }
  std::vector<TCustomCalcSGDB*> Sources() const;
  bool Ready() const;
  void CalculateBooleanLogic(std::int32_t nBar);
  bool IsLineShown(std::size_t i, bool bRising) const;
  // Writes M(L) or 0 into the two lines of level L = i + 3 at bar p; bChanged stores only what differs.
  void WriteLevel(std::size_t i, std::int32_t p, double dValue, bool bChanged, std::int32_t& nFirst);
  void BuildVessakLadder();
  void FullWalk();
  void SizeLevels(const std::array<std::int32_t, TNeravLadder::c_nLevels>& arCounts);
  std::int32_t UpdatedBar(std::int32_t a_nStart, std::int32_t nValid);
  std::int32_t UpdateClose(std::int32_t a_nStart);
  std::int32_t UpdateVessak(std::int32_t a_nStart);
  void RollStates(std::int32_t i);
  std::vector<NeravAverageState*> States();

  std::vector<TCalcIndicatorData*> m_lstCloseNeravs;  // the manager's
  TCalcIndicatorData* m_Vessak = nullptr;
  std::vector<double> m_arVessakFractal;
  NeravAverageState m_arLastAvgFirstVF;
  NeravAverageState m_arLastAvgSecondVF;
  NeravAverageState m_arLastAvgThirdVF;
  std::array<NeravAverageState, TNeravLadder::c_nLevels> m_arLastAvgs;
  TNeravLadder m_Ladder;
  TFlags m_Flags;
  std::int32_t m_nFractal = 17;
  std::int32_t m_nCalculatedValues = 0;
  bool m_bSeeded = false;  // every smoothing of the Vessak ladder has two values
  TWarmUpWatch m_WarmUps;
};

class TNeravSuperSarCalcSGDB final : public TSmoothedUpdateCalc {
 public:
  TNeravSuperSarCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  struct TFlags {
    std::array<bool, TNeravLadder::c_nLevels> arFallFour{};
    std::array<bool, TNeravLadder::c_nLevels> arRiseFour{};
    std::array<bool, TNeravLadder::c_nLevels> arOscFallFour{};
    std::array<bool, TNeravLadder::c_nLevels> arOscRiseFour{};
  };

  bool Ready() const;
  std::vector<TCustomCalcSGDB*> Sources() const;
  void PrepareLines();
  void CalculateStackFlags(std::int32_t nBar);
  void WriteLines(std::int32_t i, bool bChanged, std::int32_t& nFirst);

  std::vector<TCalcIndicatorData*> m_lstCloseNeravs;  // the manager's
  std::vector<TCalcIndicatorData*> m_lstHighNeravs;
  std::vector<TCalcIndicatorData*> m_lstLowNeravs;
  TNeravLadder m_Ladder;
  TFlags m_Flags;
  TWarmUpWatch m_WarmUps;
};

}  // namespace velmar
