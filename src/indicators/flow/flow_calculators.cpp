#include "indicators/flow/flow_calculators.h"

#include "indicators/flow/flow_slices.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/calculator_rows.h"

namespace velmar {
namespace {

TFlowSliceBudget& Budget() {
  static TFlowSliceBudget budget;
  return budget;
}

}  // namespace

const TFlowSliceBudget& FlowSliceBudget() { return Budget(); }
void SetFlowSliceBudget(const TFlowSliceBudget& a_Budget) { Budget() = a_Budget; }

// One block of rows per family of calculators.
void RegisterFlowCalculators() {}

}  // namespace velmar
