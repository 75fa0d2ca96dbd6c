// The two tables of the built-in indicator functions: the translated names that most of their parameters carry, and
// for 43 parameters the only integer values that a program may pass as a constant. Both are read-only; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmar {

// The keys of the parameter names, in the order in which they are loaded.
inline constexpr std::array<std::string_view, 39> c_arIndicatorParameterNameKeys = {"Interval",
                                                                                    "Average",
                                                                                    "Type",
                                                                                    "VariationAlert",
                                                                                    "VolumeType",
                                                                                    "RatioType",
                                                                                    "Levels",
                                                                                    "ValueLevel",
                                                                                    "AverageInterval",
                                                                                    "Deviation",
                                                                                    "AverageType",
                                                                                    "LongAverage",
                                                                                    "ShortAverage",
                                                                                    "StochasticPeriod",
                                                                                    "Line",
                                                                                    "ValueType",
                                                                                    "Risk",
                                                                                    "CalculateMode",
                                                                                    "UseVwap",
                                                                                    "UseAtr",
                                                                                    "VolumeProjected",
                                                                                    "AgressorOnly",
                                                                                    "Factor",
                                                                                    "MaxMinInterval",
                                                                                    "ATRInterval",
                                                                                    "VHInterval",
                                                                                    "Coefficient",
                                                                                    "Offset",
                                                                                    "Model",
                                                                                    "OptionType",
                                                                                    "Signal",
                                                                                    "UseUpperDeviation",
                                                                                    "UpperDeviation",
                                                                                    "UseLowerDeviation",
                                                                                    "LowerDeviation",
                                                                                    "Limit",
                                                                                    "ThreeLines",
                                                                                    "Open",
                                                                                    "Multiplier"};

// The 39 texts in the translator's language, fetched on first use under the unit "LanguageSymbolTable".
class TIndicatorParameterNames {
 public:
  TIndicatorParameterNames();
  // The text of a key of the list; "DUMMY" for any other key.
  const std::string& Name(std::string_view strKey) const;

 private:
  std::array<std::string, c_arIndicatorParameterNameKeys.size()> m_arNames;
};

std::shared_ptr<const TIndicatorParameterNames> IndicatorParameterNames();
// The end of a run: the names are fetched again, in the language of the next run.
void ReleaseIndicatorParameterNames();

// A set of byte values.
struct TParameterValueSet {
  std::array<std::uint64_t, 4> arBits{};

  constexpr bool Contains(std::int64_t nValue) const {
    if (nValue < 0 || nValue > 255) return false;
    return (arBits[static_cast<std::size_t>(nValue / 64)] >> (nValue % 64) & 1) != 0;
  }
  // 0 to nLast.
  static constexpr TParameterValueSet UpTo(int nLast) {
    TParameterValueSet set;
    for (int value = 0; value <= nLast; ++value)
      set.arBits[static_cast<std::size_t>(value / 64)] |= 1ULL << (value % 64);
    return set;
  }
};

// The averaging kinds kaArithmetic to kaADX, and the prior-quote kinds ptClose to ptAjuste.
inline constexpr TParameterValueSet c_AveragingKinds = TParameterValueSet::UpTo(4);
inline constexpr TParameterValueSet c_PriorQuoteKinds = TParameterValueSet::UpTo(4);
inline constexpr TParameterValueSet c_FourValues = TParameterValueSet::UpTo(3);
inline constexpr TParameterValueSet c_TwoValues = TParameterValueSet::UpTo(1);
inline constexpr TParameterValueSet c_ThreeValues = TParameterValueSet::UpTo(2);

struct TParameterValueSetEntry {
  std::int32_t nKey;  // indicator type * 256 + parameter position (from 0, modulo 256)
  const TParameterValueSet* Set;
};

constexpr std::int32_t ParameterValueSetKey(std::int32_t nIndicatorType, std::int32_t nPosition) {
  return nIndicatorType << 8 | (nPosition & 0xFF);
}

// The 43 parameters with allowed values, in the order in which they were added.
inline constexpr TParameterValueSetEntry c_arIndicatorParameterValueSets[] = {
    {ParameterValueSetKey(17, 1), &c_AveragingKinds},   // AvgTrueRange Type
    {ParameterValueSetKey(16, 1), &c_AveragingKinds},   // ArmsEaseOfMov Type
    {ParameterValueSetKey(126, 1), &c_AveragingKinds},  // AvgSeparation Type
    {ParameterValueSetKey(27, 1), &c_AveragingKinds},   // BalanceOfPower Type
    {ParameterValueSetKey(32, 1), &c_AveragingKinds},   // BearPower Type
    {ParameterValueSetKey(31, 1), &c_AveragingKinds},   // BullPower AverageType
    {ParameterValueSetKey(12, 2), &c_AveragingKinds},   // BollingerBands Type
    {ParameterValueSetKey(41, 2), &c_AveragingKinds},   // BollingerBPerc Type
    {ParameterValueSetKey(42, 2), &c_AveragingKinds},   // BollingerBandW Type
    {ParameterValueSetKey(40, 1), &c_AveragingKinds},   // DruskIndex TypeR
    {ParameterValueSetKey(40, 3), &c_AveragingKinds},   // DruskIndex Type1
    {ParameterValueSetKey(40, 5), &c_AveragingKinds},   // DruskIndex Type2
    {ParameterValueSetKey(20, 2), &c_AveragingKinds},   // Envelope Type
    {ParameterValueSetKey(14, 2), &c_AveragingKinds},   // SlowStochastic AverageType
    {ParameterValueSetKey(13, 2), &c_AveragingKinds},   // FastStochastic AverageType
    {ParameterValueSetKey(15, 2), &c_AveragingKinds},   // FullStochastic AverageType
    {ParameterValueSetKey(125, 2), &c_AveragingKinds},  // DTOscillator TypeSK
    {ParameterValueSetKey(125, 4), &c_AveragingKinds},  // DTOscillator TypeSD
    {ParameterValueSetKey(29, 1), &c_AveragingKinds},   // ForceIndex Type
    {ParameterValueSetKey(87, 1), &c_AveragingKinds},   // HeikinAshi Type
    {ParameterValueSetKey(52, 2), &c_AveragingKinds},   // KeltnerCh Type
    {ParameterValueSetKey(33, 2), &c_AveragingKinds},   // Momentum Type
    {ParameterValueSetKey(121, 1), &c_AveragingKinds},  // OBVAvg Type
    {ParameterValueSetKey(37, 1), &c_AveragingKinds},   // PriceOsc Type1
    {ParameterValueSetKey(37, 3), &c_AveragingKinds},   // PriceOsc Type2
    {ParameterValueSetKey(23, 2), &c_AveragingKinds},   // ROC Type
    {ParameterValueSetKey(66, 2), &c_AveragingKinds},   // StopATR Type
    {ParameterValueSetKey(30, 1), &c_AveragingKinds},   // TRIX Type
    {ParameterValueSetKey(34, 1), &c_AveragingKinds},   // TRIXM Type
    {ParameterValueSetKey(45, 1), &c_AveragingKinds},   // HistVolatility Type
    {ParameterValueSetKey(3, 1), &c_FourValues},        // SMA ValueType
    {ParameterValueSetKey(3, 2), &c_AveragingKinds},    // SMA AverageType
    {ParameterValueSetKey(145, 0), &c_FourValues},      // Kelbrin Risk
    {ParameterValueSetKey(145, 1), &c_AveragingKinds},  // Kelbrin CalculateMode
    {ParameterValueSetKey(428, 1), &c_FourValues},      // EMA ValueType
    {ParameterValueSetKey(1, 1), &c_TwoValues},         // RSI Type
    {ParameterValueSetKey(86, 0), &c_PriorQuoteKinds},  // PriorCote Type
    {ParameterValueSetKey(129, 0), &c_FourValues},      // DecisionPoints Type
    {ParameterValueSetKey(106, 1), &c_TwoValues},       // AvgAgrTotal VolumeType
    {ParameterValueSetKey(106, 2), &c_ThreeValues},     // AvgAgrTotal RatioType
    {ParameterValueSetKey(107, 1), &c_TwoValues},       // AvgAgrBuySell VolumeType
    {ParameterValueSetKey(107, 2), &c_ThreeValues},     // AvgAgrBuySell RatioType
    {ParameterValueSetKey(103, 0), &c_ThreeValues},     // AccAgressSaldo Type
};

// The allowed values of a parameter, or none when any value is allowed.
constexpr const TParameterValueSet* FindParameterValueSet(std::int32_t nIndicatorType, std::int32_t nPosition) {
  const std::int32_t key = ParameterValueSetKey(nIndicatorType, nPosition);
  for (const TParameterValueSetEntry& entry : c_arIndicatorParameterValueSets)
    if (entry.nKey == key) return entry.Set;
  return nullptr;
}

// The allowed-value check of an INTEGER constant passed to an indicator parameter. On refusal the message is the
// compiler's InvalidParameterValue with the value and the parameter's name.
bool CheckParameterValue(std::int32_t nIndicatorType, std::int32_t nPosition, std::int64_t nValue,
                         const std::string& strParameterName, std::string& strMessage);

}  // namespace velmar
