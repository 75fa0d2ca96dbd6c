// The modes and references that the partners' robot calculators read from their parameters, as enumeration ordinals.
// Plain values; any thread.
#pragma once

#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

// The entry rule of the force indicator's state machine.
VELMAR_ENUM(TForceMode, std::uint8_t, fmModerate, fmAgressive, fmConservative, fmTrevane, fmDefault, fmVolatility);
// What a trigger is measured from.
VELMAR_ENUM(TZorvikTriggerType, std::uint8_t, zttLastClose, zttLastAdjust, zttOpen, zttVWAP, zttFixed);
// What an oscillation filter is measured from.
VELMAR_ENUM(TZorvikOscilationType, std::uint8_t, zotLastClose, zotLastAdjust, zotOpen, zotVWAP, zotFixed);
// How many extra bars must repeat an entry before it holds.
VELMAR_ENUM(TRiskFilter, std::uint8_t, rfNone, rfLow, rfMedium, rfHigh);
VELMAR_ENUM(TUlvaneRobotMode, std::uint8_t, urmTendencia, urmContraTendencia);
VELMAR_ENUM(TUlvaneRobotCloseMode, std::uint8_t, urcmAverage, urcmKeltner, urcmFixed);

}  // namespace velmar
