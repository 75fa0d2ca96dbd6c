// The factory: the one place where the indicator types meet the calculator classes. The classes live in the folders
// of the calculators, which enter their types into the table at start-up, so the framework includes none of them.
#include <array>

#include "indicators/framework/calc_indicator_manager.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"

namespace velmar {
namespace {

using TCalculatorTable = std::array<TCalculatorConstructor, c_nIndicatorTypeCount>;

TCalculatorTable& CalculatorTable() {
  static TCalculatorTable table{};
  return table;
}

TCalculatorConstructor ConstructorOf(IndicatorType a_itType) {
  return Ord(a_itType) < c_nIndicatorTypeCount ? CalculatorTable()[Ord(a_itType)] : nullptr;
}

const char* SlowCreationBucket(std::int64_t ns) {
  if (ns < 2 * NanosPerSecond) return "1sec";
  return ns < 5 * NanosPerSecond ? "2sec" : "5sec";
}

}  // namespace

void RegisterIndicatorCalculator(IndicatorType a_itType, TCalculatorConstructor a_Constructor) {
  if (Ord(a_itType) < c_nIndicatorTypeCount) CalculatorTable()[Ord(a_itType)] = a_Constructor;
}

void ClearIndicatorCalculators() { CalculatorTable().fill(nullptr); }

bool HasIndicatorCalculator(IndicatorType a_itType) { return ConstructorOf(a_itType) != nullptr; }

TCalcIndicatorPtr TCalcIndicatorManager::CreateIndicatorByType(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                               IndicatorType a_itType, ParamArray lstParams,
                                                               TBaseSerieReference a_Reference,
                                                               TCalcIndicatorManager* a_Maker) {
  const TStopwatch watch;
  const TCalculatorConstructor construct = ConstructorOf(a_itType);
  if (!construct) return nullptr;
  TCalcIndicatorPtr indicator = construct(nID, a_itType, a_pdbData, std::move(lstParams));
  indicator->SetBaseReference(a_Reference);
  indicator->SetMaker(a_Maker);
  // A class that serves several types computes its first history as the requested one; an "itType" parameter that
  // its phase two reads still decides that first calculation, and the requested type holds after it. A Heikin-Ashi
  // calculator stands for the price and keeps the type its class gave it.
  const bool bStamp = a_itType != IndicatorType::itHeikinAshi;
  if (bStamp) indicator->SetIndType(a_itType);
  indicator->Initialize();
  if (bStamp) indicator->SetIndType(a_itType);
  if (const std::int64_t ns = watch.ElapsedNanos(); ns >= NanosPerSecond) {
    SendStatistic(TVelmarStatisticType::stIndicatorCreate, indicator->Name(), indicator->StrategyName(),
                  SlowCreationBucket(ns));
  }
  return indicator;
}

}  // namespace velmar
