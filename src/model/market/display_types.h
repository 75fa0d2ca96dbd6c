// Choices that charts, alarms and order tickets store. The numbers are those of the stored settings.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"

namespace velmar {

// 0x00BBGGRR
using TColor = std::int32_t;

VELMAR_ENUM(TAnnotationType, std::uint8_t, atValue, atLine, atFibo, atFiboPrice, atFiboFan, atFan, atPitch, atRiskGain,
            atResistance, atAuction, atAdjustment, atCrossTrade, atOffer, atAggression, atInversion, atCandleClose,
            atPtax, atStrategy, atPercentage, atScreening, atCorrelation, atTime, atChannel, atEconomicCalendar,
            atRiskGainNew = 25, atGoal, atNone = 255);

// Empty for a value that has no name.
std::string AnnotationTypeToStr(TAnnotationType type);

VELMAR_ENUM(TStudyAction, std::uint8_t, saNormal, saAdded, saModified, saRemoved);
VELMAR_ENUM(TCriptoSignal, std::uint8_t, bsBRL, bsUSD);

// The order ticket.
VELMAR_ENUM(TBoletaFocusType, std::uint8_t, ftQtd, ftTicker, ftPrice, ftAccount);
VELMAR_ENUM(TBoletaType, std::uint8_t, btNormal, btMini, btMicro);
VELMAR_ENUM(TBoletaPriceType, std::uint8_t, bpLast, bpBuy, bpSell);

}  // namespace velmar
