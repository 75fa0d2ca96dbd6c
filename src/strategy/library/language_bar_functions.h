// The bodies of the built-ins about the bar being evaluated and its place in the main series: composite prices, true
// high, low and range, leader tests, positions and counts, the search for a bar by date and time, the bar's trading
// minutes, a number of units for an amount and the annualisation factor.
#pragma once

#include "strategy/library/language_library_table.h"

namespace velmar {

namespace barlib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(LastBarOnChart);
VELMAR_LIB_BODY(BarCount);
VELMAR_LIB_BODY(MaxBarsBack);
VELMAR_LIB_BODY(MaxBarsForward);
VELMAR_LIB_BODY(TrueHigh);
VELMAR_LIB_BODY(TrueLow);
VELMAR_LIB_BODY(TrueRange);
VELMAR_LIB_BODY(TrueRangeCustom);
VELMAR_LIB_BODY(TypicalPrice);
VELMAR_LIB_BODY(MedianPrice);
VELMAR_LIB_BODY(WeightedClose);
VELMAR_LIB_BODY(AvgPrice);
VELMAR_LIB_BODY(Leader);
VELMAR_LIB_BODY(RangeLeader);
VELMAR_LIB_BODY(MinutesToTime);
VELMAR_LIB_BODY(FindBar);
VELMAR_LIB_BODY(NumUnits);
VELMAR_LIB_BODY(BarAnnualization);
VELMAR_LIB_BODY(BarDuration);
VELMAR_LIB_BODY(BarDurationF);
#undef VELMAR_LIB_BODY

}  // namespace barlib

inline constexpr TLibraryFunctionEntry c_arBarFunctions[] = {
    {25, barlib::LastBarOnChart, 0},   {273, barlib::BarCount, 0},       {129, barlib::MaxBarsBack, 0},
    {130, barlib::MaxBarsForward, 0},  {39, barlib::TrueHigh, 0},        {40, barlib::TrueLow, 0},
    {41, barlib::TrueRange, 0},        {42, barlib::TrueRangeCustom, 3}, {43, barlib::TypicalPrice, 0},
    {84, barlib::TypicalPrice, 0},     {45, barlib::MedianPrice, 0},     {47, barlib::WeightedClose, 0},
    {49, barlib::AvgPrice, 0},         {46, barlib::Leader, 0},          {132, barlib::RangeLeader, 0},
    {44, barlib::MinutesToTime, 1},    {74, barlib::FindBar, 2},         {92, barlib::NumUnits, 2},
    {85, barlib::BarAnnualization, 0}, {148, barlib::BarDuration, 0},    {269, barlib::BarDurationF, 0},
};

}  // namespace velmar
