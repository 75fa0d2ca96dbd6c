// The volume that a day, a week or a month is heading for. Used on the calculation thread.
#pragma once

#include "model/market/serie_identifier.h"

namespace velmar {

// dVolume is what the period has traded up to dtDate, and the hours are those at which the session opens and closes.
// Never throws: 0 before the period has begun, for another level, and for a past date outside its session.
double GetProjectedVolume(const TAssetIdentifier& AssetID, TSerieLevel Level, int nStartHour, int nEndHour,
                          double dVolume, TDateTime dtDate);

}  // namespace velmar
