// Divergences between price and up to eleven oscillators, which it requests of the asset's indicator manager. It keeps
// the latest pivot high and pivot low of its price series; a later bar that makes a new extreme against the bars
// before it is compared with that pivot, and every oscillator that moves the other way between the two (or, hidden,
// the same way against price) confirms the divergence. The line is a list of pivot entries of seven values, appended
// as pivots are found: the pivot's date, quote number and price, the mask of the confirming oscillators, and the date,
// quote number and price of the last bar that formed a divergence with it. The indicator manager of the asset owns it;
// only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// A pivot of the price series; the null identifier means none.
struct TPivotPoint {
  TQuoteIdentifier QuoteID;
  double dPrice = 0;
};

class TDivergenceDetectorCalcSGDB final : public TCalcIndicatorData {
 public:
  // Values of one entry of the line.
  static constexpr std::int32_t c_nEntry = 7;

  TDivergenceDetectorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TDivergenceDetectorCalcSGDB() override;

  double Tolerance() const { return m_dTolerance; }
  std::int32_t PivotLeft() const { return m_nPivotLeft; }
  std::int32_t PivotRight() const { return m_nPivotRight; }
  std::int32_t LastIndexCalc() const { return m_nLastIndexCalc; }
  // The oscillators it reads, as the bits of the mask they set; only those it could have.
  std::int32_t OscillatorBits() const;

  void LoadParams() override;
  void CreateIndicatorValues() override;
  // The first value that may have changed: the lower of the two current entry positions.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  // Heard only once every oscillator is complete.
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  // Item 0: 1 at a pivot high's bar, -1 at a pivot low's; item 1: at the bar that completes a divergence, the
  // number of confirming oscillators, negative for a low.
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override;

 private:
  // One oscillator: the calculator, the line it reads, and its bit; the volume-weighted MACD reads two averages.
  struct TOscillator {
    TCalcIndicatorData* Calculator;
    std::size_t nLine;
    std::int32_t nBit;
    TCalcIndicatorData* Slow = nullptr;
  };
  // One side's state: its pivot, the pivot's bar, and its entry's position in the line.
  struct TSide {
    TPivotPoint& Pivot;
    std::int32_t& nPivotBar;
    std::int32_t& nLineIndex;
    bool bHigh;
  };

  TSide Highs() { return {m_ppHigh, m_nHighBar, m_nLastLineIndexHigh, true}; }
  TSide Lows() { return {m_ppLow, m_nLowBar, m_nLastLineIndexLow, false}; }
  void RequestOscillators();
  double Extreme(std::int32_t nBar, bool bHigh);
  double Close(std::int32_t nBar);
  TQuoteIdentifier QuoteAt(std::int32_t nBar);
  // Compared against the tolerance.
  int T(double x, double y) const;
  bool IsPivot(std::int32_t nBar, bool bHigh, std::int32_t L, std::int32_t R);
  bool OscillatorAt(const TOscillator& osc, std::int32_t nBar, double& dValue);
  std::int32_t Mask(std::int32_t nPivot, std::int32_t nBar, bool bHigh, int e);
  bool WholeEntry(std::int32_t nPos) const;
  void Step(TSide side, std::int32_t nBar);
  void Walk(std::int32_t nFrom, bool bProgress);
  // The position of the entry of the same side before nPos.
  std::int32_t PriorEntry(std::int32_t nPos, bool bHigh);
  // A pivot and its bar from the entry at nPos.
  void ReloadPivot(TSide side);
  std::string StateText() const;

  std::vector<TOscillator> m_lstOscillators;
  TCalcIndicatorData* m_RSI = nullptr;  // the manager's, as the others; given back by the base
  TCalcIndicatorData* m_MACD = nullptr;
  TCalcIndicatorData* m_Momentum = nullptr;
  TCalcIndicatorData* m_CCI = nullptr;
  TCalcIndicatorData* m_OBV = nullptr;
  TCalcIndicatorData* m_Stoch = nullptr;
  TCalcIndicatorData* m_DIOSC = nullptr;
  TCalcIndicatorData* m_VWMAFast = nullptr;
  TCalcIndicatorData* m_VWMASlow = nullptr;
  TCalcIndicatorData* m_Chaikin = nullptr;
  TCalcIndicatorData* m_MFI = nullptr;
  TPivotPoint m_ppHigh;
  TPivotPoint m_ppLow;
  std::int32_t m_nHighBar = -1;
  std::int32_t m_nLowBar = -1;
  std::int32_t m_nLastLineIndexHigh = 0;
  std::int32_t m_nLastLineIndexLow = 0;
  std::int32_t m_nLastIndexCalc = 0;  // the last bar whose pivot status can no longer change
  std::int32_t m_nPivotLeft = 5;
  std::int32_t m_nPivotRight = 5;
  bool m_bRSI = true;
  bool m_bMACD = true;
  bool m_bMACDH = true;
  bool m_bCCI = true;
  bool m_bStoch = true;
  bool m_bMomentum = true;
  bool m_bOBV = true;
  bool m_bDIOSC = true;
  bool m_bVWMACD = true;
  bool m_bChaikin = true;
  bool m_bMFI = true;
  double m_dTolerance = 0.001;
  bool m_bShowHidden = false;
  bool m_bCheckCutThrough = true;
  std::int32_t m_nShowThreshold = 1;
};

}  // namespace velmar
