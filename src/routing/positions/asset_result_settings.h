// The routing settings that shape an asset's results, and the guarded quotient that the result formulas share. Read
// on the connector thread, once per calculation.
#pragma once

#include "model/routing/position_enums.h"

namespace velmar {

class TRotConfigManager;

struct TResultSettings {
  bool bUseOpposite = false;   // value at the opposite side of the book instead of the close
  bool bUseBrokerage = false;  // take the brokerage off the results
  bool bPtsAvg = false;        // points over the average prices of the day
  TDailyResultType DailyType = TDailyResultType::drIntraDaily;
};

// Those of the routing settings given; the defaults without them.
TResultSettings ResultSettings(const TRotConfigManager* Settings);

// x / y, or 0 when y is 0: a flat position or a missing multiplier gives no result rather than an infinite one.
inline double Ratio(double x, double y) { return y == 0 ? 0 : x / y; }

}  // namespace velmar
