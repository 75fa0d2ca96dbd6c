// The bodies of the built-ins that give the open, high, low, close and volume of a whole day, week, month or year of
// the main series, the current one or one some periods back. The highs and lows keep a memo per bar in the series'
// strategy slots 6 to 13, so that a run over a period reads one or two bars a call; the opens move the series'
// cursor. Called on the machine's thread.
#pragma once

#include "strategy/library/language_library_table.h"

namespace velmar {

namespace periodlib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(CloseD);
VELMAR_LIB_BODY(HighD);
VELMAR_LIB_BODY(LowD);
VELMAR_LIB_BODY(OpenD);
VELMAR_LIB_BODY(CloseW);
VELMAR_LIB_BODY(HighW);
VELMAR_LIB_BODY(LowW);
VELMAR_LIB_BODY(OpenW);
VELMAR_LIB_BODY(CloseM);
VELMAR_LIB_BODY(HighM);
VELMAR_LIB_BODY(LowM);
VELMAR_LIB_BODY(OpenM);
VELMAR_LIB_BODY(CloseY);
VELMAR_LIB_BODY(HighY);
VELMAR_LIB_BODY(LowY);
VELMAR_LIB_BODY(OpenY);
VELMAR_LIB_BODY(VolumeD);
VELMAR_LIB_BODY(VolumeW);
VELMAR_LIB_BODY(VolumeM);
VELMAR_LIB_BODY(VolumeY);
#undef VELMAR_LIB_BODY

}  // namespace periodlib

inline constexpr TLibraryFunctionEntry c_arPeriodFunctions[] = {
    {53, periodlib::CloseD, 1},   {54, periodlib::HighD, 1},    {55, periodlib::LowD, 1},
    {56, periodlib::OpenD, 1},    {65, periodlib::CloseW, 1},   {66, periodlib::HighW, 1},
    {67, periodlib::LowW, 1},     {68, periodlib::OpenW, 1},    {57, periodlib::CloseM, 1},
    {58, periodlib::HighM, 1},    {59, periodlib::LowM, 1},     {60, periodlib::OpenM, 1},
    {61, periodlib::CloseY, 1},   {62, periodlib::HighY, 1},    {63, periodlib::LowY, 1},
    {64, periodlib::OpenY, 1},    {118, periodlib::VolumeD, 1}, {121, periodlib::VolumeW, 1},
    {119, periodlib::VolumeM, 1}, {120, periodlib::VolumeY, 1},
};

}  // namespace velmar
