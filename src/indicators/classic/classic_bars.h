// What the classic calculators share beyond the framework: reading the bars of their series in one walk of its cursor,
// and smoothing the tail of a line again. Used on the calculation thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"
#include "series/custom_calc_sgdb.h"

namespace velmar {

class TCalcIndicatorData;

// The codes of GetValueByType that the classic calculators read.
namespace bar {
inline constexpr TSerieValueType Close = 0;
inline constexpr TSerieValueType Open = 1;
inline constexpr TSerieValueType High = 2;
inline constexpr TSerieValueType Low = 3;
inline constexpr TSerieValueType Trades = 4;
inline constexpr TSerieValueType Volume = 5;             // financial volume
inline constexpr TSerieValueType Quantity = 6;           // times the asset's quantity increment
inline constexpr TSerieValueType AggressorVolume = 7;    // bought plus sold by aggressors
inline constexpr TSerieValueType AggressorQuantity = 8;  // the raw quantities, not converted
inline constexpr TSerieValueType OpenInterest = 9;
inline constexpr TSerieValueType Typical = 10;           // (high + low + close) / 3
inline constexpr TSerieValueType FinancialAverage = 14;  // financial volume per quantity
}  // namespace bar

struct TBarOHLC {
  double dOpen = 0;
  double dHigh = 0;
  double dLow = 0;
  double dClose = 0;
};

// Bars nFrom .. nTo - 1 of the series, clamped to it, read in one walk; the cursor comes back to where it was.
std::vector<TBarOHLC> ReadPrices(TCustomCalcSGDB& Serie, std::int32_t nFrom, std::int32_t nTo);
// One value kind of those bars.
std::vector<double> ReadValues(TCustomCalcSGDB& Serie, TSerieValueType Kind, std::int32_t nFrom, std::int32_t nTo);
// Several kinds at once: entry k of the result holds kind Kinds[k].
std::vector<std::vector<double>> ReadValues(TCustomCalcSGDB& Serie, const std::vector<TSerieValueType>& Kinds,
                                            std::int32_t nFrom, std::int32_t nTo);

// A sub-calculator's value at bar nPos of the series it shares with its requester, whose cursor moves there; false
// and 0 when it has none.
bool CalculatorValueAt(TCustomCalcSGDB& Serie, TCustomCalcSGDB& Calculator, std::int32_t nPos, double& dValue);
// Its lines 0 and 1 there.
bool CalculatorValuesAt(TCustomCalcSGDB& Serie, TCustomCalcSGDB& Calculator, std::int32_t nPos, double& dValue1,
                        double& dValue2);

// Progress of a whole calculation, from 0 to 100 unless told otherwise.
class TPercentProgress : public TProgressSteps {
 public:
  explicit TPercentProgress(TCalcIndicatorData* Target, double dFrom = 0, double dSpan = 100)
      : TProgressSteps(Target, dFrom, dSpan) {}
};

// The entries of a line that moving averages of period n and kind Kind give for the raw entries, where Raw holds
// raw entries j0 - n .. (those before 0 absent) and Line the stored averages. Entries from j0 to Line's end are
// computed again: a window's mean (or weighted mean), or a step from the entry before for the recursive kinds, so
// that each costs at most its window. A period below 2 gives the raw entry.
// Changes writes line nLine, which is Line.
void SmoothTail(TLineChanges& Changes, std::size_t nLine, const std::vector<double>& Line,
                const std::vector<double>& Raw, std::int32_t nRawFirst, std::int32_t j0, std::int32_t n,
                std::uint8_t Kind);

}  // namespace velmar
