// What the calculators over the large aggressor prints of an asset share: requesting the large-print detector from
// the asset's manager for about the last weeks, finding the bar that holds a print, and the one-month window of bars
// that a full calculation covers. Calculation thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/market/calc_records.h"

namespace velmar {

class TBoletadaCalc;
class TCalcIndicatorData;
class TCustomCalcSGDB;

// The large-print detector over the asset's trades from the start of the week a few weeks back, which Listener
// hears; null without an asset or a manager. Writes the start line under strLogName. a_qidStart gets the start.
TBoletadaCalc* RequestAggressorPrints(TCalcIndicatorData& Listener, TCustomCalcSGDB& Base, std::string_view strLogName,
                                      std::int32_t nFactor, TQuoteIdentifier& a_qidStart);
// Gives it back to the asset's manager.
void ReleaseAggressorPrints(TCalcIndicatorData& Listener, TBoletadaCalc*& Prints);
// The bar of Base that holds the first trade of print nPrint; -1 when there is no such print or bar.
std::int32_t BarOfPrint(TCustomCalcSGDB& Base, const TBoletadaCalc& Prints, std::int32_t nPrint);
// The number of steps back from the last bar that stay later than one calendar month before it, at most
// nLength - 1; the cursor stands on the window's first bar.
std::int32_t MonthWindowSteps(TCustomCalcSGDB& Base, std::int32_t nLength);

}  // namespace velmar
