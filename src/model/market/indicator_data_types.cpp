#include "model/market/indicator_data_types.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>

#include "core/registry_config.h"
#include "core/translator.h"

namespace velmar {
namespace {

using enum RuvAverageType;

std::vector<std::string> Translated(std::string_view module, std::initializer_list<std::string_view> keys) {
  std::vector<std::string> texts;
  for (const std::string_view key : keys) texts.push_back(Translate(module, key));
  return texts;
}

// The newest value weighs most.
double WeightedMean(std::span<const double> window) {
  const double period = window.size();
  double sum = 0;
  double weight = 0;
  for (const double value : window) sum += ++weight * value;
  return sum / (period * (period + 1) / 2);
}

// The kinds that follow from the previous average and the newest value alone.
double Smoothed(RuvAverageType kaType, double period, double previous, double newest) {
  if (kaType == kaWelles) return newest / period + (period - 1) / period * previous;
  if (kaType == kaADX) return ((period - 1) * previous + newest) / period;
  return previous + 2 / (period + 1) * (newest - previous);
}

}  // namespace

std::vector<std::string> AgressAccVolTypeNames() {
  return Translated("VolumeAgressorAccCalcU", {"Finantial", "Quantity", "Negocios"});
}

std::vector<std::string> PriorTypeNames() {
  return Translated("PriorCoteCalcSGDBU", {"Close", "Open", "Max", "Min", "Ajuste"});
}

std::vector<std::string> PriorPeriodNames() {
  return Translated("PriorCoteCalcSGDBU", {"Automatic", "Daily", "Weekly", "Monthly", "Yearly"});
}

std::vector<std::string> ValueChoiceNames() {
  auto names = Translated("ScreeningFormU", {"tr_Close", "tr_Open", "tr_Max", "tr_Min", "tr_Vol", "tr_Qtd"});
  names.insert(names.end(), {"HLC3", "OHLC4"});
  return names;
}

std::vector<std::string> AverageTypeNames() {
  return Translated("AverageVisualSGDBU", {"Weighted", "Arithmetic", "Exponential", "WellesWilder"});
}

void ApplyMovingAverage(std::vector<double>& values, int period, RuvAverageType kaType) {
  if (std::ssize(values) < period) values.clear();
  if (period < 2 || values.empty()) return;

  const std::size_t length = period;
  std::vector<double> averages;
  averages.reserve(values.size() - length + 1);
  std::size_t sinceGap = 0;
  double sum = 0;
  for (std::size_t last = 0; last < values.size(); ++last) {
    sinceGap = values[last] == NoValue ? 0 : sinceGap + 1;
    if (last + 1 < length) continue;

    const auto window = std::span<const double>(values).subspan(last + 1 - length, length);
    if (sinceGap < length) {
      averages.push_back(NoValue);
    } else if (kaType == kaWeighted) {
      averages.push_back(WeightedMean(window));
    } else if (sinceGap == length) {
      sum = std::accumulate(window.begin(), window.end(), 0.0);
      averages.push_back(sum / period);
    } else if (kaType == kaArithmetic) {
      sum = sum + values[last] - values[last - length];
      averages.push_back(sum / period);
    } else {
      averages.push_back(Smoothed(kaType, period, averages.back(), values[last]));
    }
  }
  values = std::move(averages);
}

double MovingAverageAt(std::span<const double> values, std::size_t last, int period, RuvAverageType kaType,
                       double previous) {
  const auto length = static_cast<std::size_t>(period);
  const std::span<const double> window = values.subspan(last + 1 - length, length);
  // After a whole window the newest value decides; a weighted mean always takes its window.
  if (kaType != kaWeighted && last + 1 > length && previous != NoValue) {
    const double newest = values[last];
    if (newest == NoValue) return NoValue;
    if (kaType == kaArithmetic) return previous + (newest - values[last - length]) / period;
    return Smoothed(kaType, period, previous, newest);
  }
  if (std::ranges::find(window, NoValue) != window.end()) return NoValue;
  if (kaType == kaWeighted) return WeightedMean(window);
  return std::accumulate(window.begin(), window.end(), 0.0) / period;
}

std::uint8_t ConvertValueKind(std::uint8_t nStored) {
  constexpr std::array<std::uint8_t, 8> kinds{1, 2, 3, 0, 12, 10, 11, 13};
  constexpr std::uint8_t financialAverage = 14;
  return nStored < kinds.size() ? kinds[nStored] : financialAverage;
}

int GetDefaultRSIPeriod() { return ReadRegInteger(RegistryKeys().strIndicators, "RSI", 9); }

}  // namespace velmar
