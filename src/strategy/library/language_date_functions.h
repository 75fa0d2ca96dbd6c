// The bodies of the built-ins that read, build, check and move dates and times, and the decoders of integer dates
// and times that the drawing and bar-search built-ins share.
#pragma once

#include <cstdint>

#include "strategy/library/language_library_table.h"

namespace velmar {

// An integer date split and checked; Year comes back less 1900, and only 1901 to 2899 pass.
bool DecodeNDate(std::uint16_t& Day, std::uint16_t& Month, std::uint16_t& Year, std::int64_t Value);
// An integer time split and checked; digits above the fourth are ignored.
bool DecodeNTime(std::uint16_t& Hour, std::uint16_t& Minute, std::int64_t Value);

namespace datelib {

// Declares the bodies of the date and time built-ins and ties each one to its numeric library ids
// in a single constexpr table. The macro gives every body the same signature: the virtual machine,
// a pointer to 64-bit stack values, nTop, and a 64-bit result. That common shape is what lets
// bodies as different as Monday and CalcDate sit side by side in one array. The two decoders
// declared above stay outside the table and report through their bool whether the integer could be
// split.
#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
// The nested namespace keeps short names such as Date, Time and Year out of velmar itself. A
// declaration here gives a body no id; it also needs an entry in the table below.
VELMAR_LIB_BODY(Monday);
VELMAR_LIB_BODY(Tuesday);
VELMAR_LIB_BODY(Wednesday);
VELMAR_LIB_BODY(Thursday);
VELMAR_LIB_BODY(Friday);
VELMAR_LIB_BODY(Saturday);
VELMAR_LIB_BODY(Sunday);
VELMAR_LIB_BODY(Date);
VELMAR_LIB_BODY(Time);
VELMAR_LIB_BODY(TimeExchange);
VELMAR_LIB_BODY(LastCalcDate);
VELMAR_LIB_BODY(LastCalcTime);
VELMAR_LIB_BODY(CurrentDate);
VELMAR_LIB_BODY(Yesterday);
VELMAR_LIB_BODY(CurrentTime);
VELMAR_LIB_BODY(LastDayOfMonth);
VELMAR_LIB_BODY(Year);
VELMAR_LIB_BODY(Month);
VELMAR_LIB_BODY(DayOfMonth);
VELMAR_LIB_BODY(ELDateConsol);
VELMAR_LIB_BODY(ELDate);
VELMAR_LIB_BODY(DayOfWeek);
VELMAR_LIB_BODY(CalcDate);
VELMAR_LIB_BODY(CalcTime);
VELMAR_LIB_BODY(TimeToMinutes);
VELMAR_LIB_BODY(MinutesIntoWeek);
VELMAR_LIB_BODY(QuarterStart);
VELMAR_LIB_BODY(QuarterEnd);
VELMAR_LIB_BODY(CalcWorkingDate);
VELMAR_LIB_BODY(DaysToExpiration);
VELMAR_LIB_BODY(Next3rdFriday);
VELMAR_LIB_BODY(IsWorkingDay);
VELMAR_LIB_BODY(FirstWorkingDayOfWeek);
VELMAR_LIB_BODY(LastWorkingDayOfWeek);
VELMAR_LIB_BODY(FirstWorkingDayOfMonth);
VELMAR_LIB_BODY(LastWorkingDayOfMonth);
VELMAR_LIB_BODY(FirstWorkingDayOfYear);
VELMAR_LIB_BODY(LastWorkingDayOfYear);
#undef VELMAR_LIB_BODY

}  // namespace datelib

// Entries are not sorted by id (133 stands between 109 and 110), so a binary search cannot run on
// the array as it stands. One body may serve two ids, as CurrentDate does for 100 and 308, but
// each id appears only once and should stay unique.
inline constexpr TLibraryFunctionEntry c_arDateFunctions[] = {
    {105, datelib::Monday, 0},
    {106, datelib::Tuesday, 0},
    {107, datelib::Wednesday, 0},
    {108, datelib::Thursday, 0},
    {109, datelib::Friday, 0},
    {133, datelib::Saturday, 0},
    {110, datelib::Sunday, 0},
    {99, datelib::Date, 0},
    {114, datelib::Time, 0},
    {312, datelib::TimeExchange, 0},
    {76, datelib::LastCalcDate, 0},
    {77, datelib::LastCalcTime, 0},
    {100, datelib::CurrentDate, 0},
    {308, datelib::CurrentDate, 0},
    {307, datelib::Yesterday, 0},
    {104, datelib::CurrentTime, 0},
    {78, datelib::LastDayOfMonth, 1},
    {88, datelib::Year, 1},
    {103, datelib::Month, 1},
    {116, datelib::DayOfMonth, 1},
    {73, datelib::ELDateConsol, 1},
    {72, datelib::ELDate, 3},
    {117, datelib::DayOfWeek, 1},
    {70, datelib::CalcDate, 2},
    {71, datelib::CalcTime, 2},
    {81, datelib::TimeToMinutes, 1},
    {79, datelib::MinutesIntoWeek, 2},
    {332, datelib::QuarterStart, 1},
    {333, datelib::QuarterEnd, 1},
    {331, datelib::CalcWorkingDate, 2},
    {51, datelib::DaysToExpiration, 2},
    {52, datelib::Next3rdFriday, 1},
    {330, datelib::IsWorkingDay, 1},
    {324, datelib::FirstWorkingDayOfWeek, 1},
    {325, datelib::LastWorkingDayOfWeek, 1},
    {326, datelib::FirstWorkingDayOfMonth, 1},
    {327, datelib::LastWorkingDayOfMonth, 1},
    {328, datelib::FirstWorkingDayOfYear, 1},
    {329, datelib::LastWorkingDayOfYear, 1},
};

}  // namespace velmar
