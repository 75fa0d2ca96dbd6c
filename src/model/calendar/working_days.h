// Monday-to-Friday working days of an exchange, and the unit price of the interest-rate futures that rests on them.
// Any thread. Whatever counts days throws EAccessViolation while the managers that it needs do not exist.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

class TExchangeManager;
class THolidayManager;
struct TAssetIdentifier;

// What bMainManagers = false stands for. The calculation thread publishes its own managers here, and clears them
// before they go.
inline constinit std::atomic<const TExchangeManager*> g_CalcExchangeManager{nullptr};
inline constinit std::atomic<const THolidayManager*> g_CalcHolidayManager{nullptr};

// Both days included; negative when dtLast lies before dtFirst. On a crypto exchange weekends count too. A count is
// cached for the rest of the run, whatever holidays arrive later.
std::int32_t CountWorkingDays(std::uint8_t nBolsa, bool bAllowRegional, bool bMainManagers, TDateTime dtFirst,
                              TDateTime dtLast);
// Ends a run.
void ResetWorkingDaysCache();

// dtDate counts as one of the days sought, so one working day after a Saturday is the Tuesday. A failure is reported
// and moves by calendar days.
TDateTime IncWorkingDays(std::uint8_t nBolsa, std::int32_t nInc, bool bAllowRegional, bool bMainManagers,
                         TDateTime dtDate);
// Weekdays, without regard to holidays or to the order of the two dates.
std::int32_t WorkingDaysBetween(TDateTime dtA, TDateTime dtB);

// From an annual rate in percent to a unit price, and back. A dtDate of 0 is the server's present time, and bMinusOne
// leaves that day out. The rate is 0 without working days or without a price.
double CalcDI1PU(std::uint8_t nBolsa, bool bMinusOne, double dRate, TDateTime dtMaturity, TDateTime dtDate = 0);
double CalcDI1PUVolume(std::uint8_t nBolsa, double dPU, TDateTime dtMaturity, TDateTime dtDate = 0);

bool IsDI1Ticker(std::string_view Ticker);
bool IsDAPTicker(std::string_view Ticker);
bool IsRateOptionTicker(const TAssetIdentifier& AssetID);
bool IsRateQuotedAssetID(const TAssetIdentifier& AssetID);

}  // namespace velmar
