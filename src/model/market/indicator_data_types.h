// Enumerations and small routines that the indicator calculators share. The numbers are those of stored parameters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/enum_names.h"

namespace velmar {

// Stands, exactly, at a position that has no value.
inline constexpr double NoValue = -1.0E16;

// The high and the low of one bar.
struct TMaxMin {
  double dMax = 0;
  double dMin = 0;
};

VELMAR_ENUM(RuvAverageType, std::uint8_t, kaArithmetic, kaExponential, kaWelles, kaWeighted, kaADX, kaMirto);
VELMAR_ENUM(TAgressAccVolType, std::uint8_t, accFinanc, accQtd, accNegocios);
// What an aggressor calculator measures: financial volume, quantity or number of trades.
VELMAR_ENUM(TAgressVolType, std::uint8_t, avtFinanc, avtQtd, avtNegocios);
VELMAR_ENUM(TPriorType, std::uint8_t, ptClose, ptOpen, ptMax, ptMin, ptAjuste);

// How the main side shows an indicator.
VELMAR_ENUM(TIndicatorMode, std::uint8_t, imNormal, imGrid, imFromReg, imPreview, imGridFromReg, imDDE, imAux, imDOM,
            imTreeMap, imAlarm);

VELMAR_ENUM(TVolumeType, std::uint8_t, vtFinanceiro, vtQuantidade, vtTrades);
VELMAR_ENUM(TAgentReturnType, std::uint8_t, artVol, artAverage, artBalance, artHighestVolumePrice, artHighestVolume,
            artVolumeAtPrice);
VELMAR_ENUM(TTradesPeriodType, std::uint8_t, ptHour, ptCustom, ptPriceVariation, ptToday);
VELMAR_ENUM(TPaintType, std::uint8_t, ptAchromatic, ptValueArea, ptVolHeat, ptTPOHeat);

VELMAR_ENUM(TradeSide, std::uint8_t, Buy, Sell);
VELMAR_ENUM(TradeSignal, std::uint8_t, tsBuy, tsSell, tsNoSignal, tsBuyToCover, tsSellToCover);
VELMAR_ENUM(SignalStrength, std::uint8_t, ssNone, ssLow, ssMedium, ssHigh, ssHighest);

// The translated names of the choices, in the order in which they are offered. The first two follow their enumerations.
std::vector<std::string> AgressAccVolTypeNames();
std::vector<std::string> PriorTypeNames();
std::vector<std::string> PriorPeriodNames();
std::vector<std::string> ValueChoiceNames();
std::vector<std::string> AverageTypeNames();

// Replaces the values by the average of each full window of `period` of them, which leaves period - 1 fewer. A window
// that holds NoValue gives NoValue, and the average starts afresh after it.
void ApplyMovingAverage(std::vector<double>& values, int period, RuvAverageType kaType);
// The one average that ApplyMovingAverage gives for the window of `period` values that ends at `last` (at least
// period - 1), from the average it gave for the window before (NoValue for none): what a tail update computes again.
double MovingAverageAt(std::span<const double> values, std::size_t last, int period, RuvAverageType kaType,
                       double previous);

// The value kind of the VWAP calculator for the number in its "TypeValue" parameter.
std::uint8_t ConvertValueKind(std::uint8_t nStored);

// From the user's settings.
int GetDefaultRSIPeriod();

}  // namespace velmar
