// The smoothed family: the base of the calculators whose line 0 is a raw line smoothed by a moving average of a chosen
// period and kind, and four of its members, the true range, TRIX, its momentum and the ease of movement. The base keeps
// the raw line of the last calculation, so that a tail update computes only the raw values from the changed bar on
// and smooths only the outputs whose windows hold them. The indicator manager of the asset owns each calculator; only
// the calculation thread touches one.
//
// A member fills line 0 with its raw values and calls TSmoothCalcIndicator::CreateIndicatorValues; its tail update
// writes the raw values from raw index k on into RawLine() (which it may lengthen) and answers SmoothRawFrom(k).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The values a calculator takes from its data series, one per bar that has one. A calculator base has none over its
// warm-up, so the values belong to the bars from the first that has one; a bar further on without one leaves them
// unplaced, and every update then calculates in full. The calculator keeps it, on the calculation thread.
class TSourceValues {
 public:
  std::vector<double>& Values() { return m_arValues; }
  std::int32_t FirstBar() const { return m_nFirstBar; }
  void Clear() {
    m_arValues.clear();
    m_nFirstBar = -1;
  }

  // Every bar of the series, from the first; read(value) answers whether the bar under the cursor has a value, and
  // then writes it. Each bar's index goes to step, for the progress.
  template <class Read, class Step>
  void ReadAll(TCustomCalcSGDB& Serie, Read&& read, Step&& step) {
    Clear();
    bool bGap = false;
    Serie.PriorAll();
    do {
      double x = 0;
      if (read(x)) {
        if (m_arValues.empty()) m_nFirstBar = Serie.GetActualIndex();
        bGap = bGap || m_nFirstBar + std::ssize(m_arValues) != Serie.GetActualIndex();
        m_arValues.push_back(x);
      }
      step(Serie.GetActualIndex());
    } while (Serie.Next());
    if (bGap) m_nFirstBar = -1;
  }
  // The bars from nStart on, in place of what they held: the index of bar nStart's value, or -1 when the values kept
  // cannot take them (the caller then calculates in full).
  template <class Read>
  std::int32_t ReadFrom(TCustomCalcSGDB& Serie, std::int32_t nStart, Read&& read) {
    const std::int32_t k = nStart - m_nFirstBar;
    if (m_nFirstBar < 0 || k <= 0 || k > std::ssize(m_arValues) || !Serie.GoToIndex(nStart)) return -1;
    m_arValues.resize(static_cast<std::size_t>(k));
    do {
      double x = 0;
      if (!read(x)) return -1;
      m_arValues.push_back(x);
    } while (Serie.Next());
    return k;
  }

 private:
  std::vector<double> m_arValues;
  std::int32_t m_nFirstBar = -1;
};

class TSmoothCalcIndicator : public TCalcIndicatorData {
 public:
  TSmoothCalcIndicator(std::int32_t nID, std::int32_t nPriority, std::int32_t nArrayValuesQtd, ParamArray lstParams,
                       TCustomCalcSGDB* a_pdbData, IndicatorType a_itType);

  std::int32_t SmoothPeriod() const { return m_nSmoothPeriod; }
  RuvAverageType AverageKind() const { return m_kaType; }
  std::int32_t Period() const { return m_nPeriod; }

  // Line `Line` brought up to the raw values changed from raw index k on: each output whose window holds one of them
  // is computed again from the output before it, exactly as ApplyMovingAverage computes it. A period below 2 copies
  // the raw values. The line takes the length that the raw values give (empty with fewer than n of them). The result
  // is the first changed index, counting every position the line gained, or -1 when none changed.
  static std::int32_t SmoothInto(const std::vector<double>& Raw, std::int32_t k, std::int32_t n, RuvAverageType Kind,
                                 std::vector<double>& Line);

  // TCalcIndicatorData.
  using TCalcIndicatorData::OnNewData;
  // A tail update after a complete calculation would spoil the smoothing: the smoothed notification of the base.
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  // The smoothing step on the raw values that the member left in line 0; the raw line is kept for updates.
  void CreateIndicatorValues() override;
  void LoadParams() override;

 protected:
  // The raw values of line 0 as the last calculation left them.
  std::vector<double>& RawLine() { return m_arRaw; }
  // SmoothInto over the kept raw line into line 0, with this calculator's period and kind.
  std::int32_t SmoothRawFrom(std::int32_t k);

  std::int32_t m_nSmoothPeriod = 0;  // below 2: no smoothing
  RuvAverageType m_kaType = RuvAverageType::kaArithmetic;
  std::int32_t m_nPeriod = 0;  // the main period of a member that needs one

 private:
  std::vector<double> m_arRaw;
};

// Wilder's true range, smoothed when "nSmoothPeriod" is 2 or more. Over a price series only.
class TTRCalcSGDB final : public TSmoothCalcIndicator {
 public:
  TTRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  // The unsmoothed true range of the bar under the cursor of the base series; false without a valid bar before it.
  // The cursor stays where it was.
  bool GetOriginalValue(double& Value);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // The true range of the bar under the cursor, from the close of the bar before; the cursor stays.
  double TrueRangeAtCursor();
};

// The one-bar percentage change of a triple moving average of the base series' values, into line m_nCalcAtIndex.
// The three smoothing stages are kept whole, so that an update follows any kind of average exactly.
class TTRIXCalcSGDB : public TSmoothCalcIndicator {
 public:
  TTRIXCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                std::int32_t nArrayValuesQtd);

  std::int32_t LastIndex() const { return m_nLastIndex; }
  const std::array<double, 3>& PrevExp() const { return m_dPrevExp; }
  const std::array<double, 3>& AfterExp() const { return m_dAfterExp; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 protected:
  TTRIXCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                std::int32_t nArrayValuesQtd, std::int32_t nCalcAtIndex);

  // The TRIX line.
  std::vector<double>& TrixLine() { return Lines()[static_cast<std::size_t>(m_nCalcAtIndex)]; }
  // The full calculation of the TRIX line; the other lines are the member's.
  void CalcTrix();
  // The update of the TRIX line: its first changed index, -1 for none, or 0 after a full calculation.
  std::int32_t UpdateTrix(std::int32_t nStart);

 private:
  // The source value of the bar under the cursor; false when a calculator base has none there.
  bool SourceValue(double& Value);
  // Stage values kept for the record: the last but one and the last of each stage.
  void KeepStageEnds();
  // TRIX from triple-average index e on; gives the first changed index of the TRIX line.
  std::int32_t WriteTrixFrom(std::int32_t e);
  void Clear();

  std::int32_t m_nCalcAtIndex = 0;
  std::array<double, 3> m_dPrevExp{};
  std::array<double, 3> m_dAfterExp{};
  std::int32_t m_nLastIndex = 0;
  TSerieValueType m_vtType = 0;
  TSourceValues m_Source;
  std::array<std::vector<double>, 3> m_arStages;  // the three averages
};

// Line 0 the one-bar change of TRIX, line 1 TRIX.
class TTRIXMCalcSGDB final : public TTRIXCalcSGDB {
 public:
  TTRIXMCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

 private:
  // Line 0 from TRIX index c on; gives its first changed index.
  std::int32_t WriteMomentumFrom(std::int32_t c);
};

// Arms' ease of movement over a volume scale chosen afresh each day (each year on daily and longer series), smoothed
// when "nSmoothPeriod" is 2 or more. Over a price series only.
class TArmsEaseCalcSGDB final : public TSmoothCalcIndicator {
 public:
  TArmsEaseCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

  bool UsesVolume() const { return m_bVolume; }
  std::int64_t Multiplier() const { return m_nMultiplier; }

  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // The raw value of bar b (at least 1), with the scale that its day takes, which it keeps at raw index b - 1.
  double RawAt(std::int32_t b);
  bool NewScalePeriod(TDateTime dtDate, TDateTime dtBefore) const;

  bool m_bVolume = true;
  std::int64_t m_nMultiplier = 1;
  TDateTime m_dtLastDate = 0;
  std::vector<std::int64_t> m_arMultipliers;  // the scale of each raw value
};

}  // namespace velmar
