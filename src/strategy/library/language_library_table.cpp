// The built-in function table, merged from the groups' rows at compile time.
#include "strategy/library/language_library_table.h"

#include <array>
#include <initializer_list>

#include "strategy/library/language_asset_functions.h"
#include "strategy/library/language_bar_functions.h"
#include "strategy/library/language_candle_functions.h"
#include "strategy/library/language_date_functions.h"
#include "strategy/library/language_math_functions.h"
#include "strategy/library/language_order_functions.h"
#include "strategy/library/language_oscillator_functions.h"
#include "strategy/library/language_period_functions.h"
#include "strategy/library/language_plot_functions.h"

namespace velmar {

namespace {

// The ids with a visible effect (plots, drawings, plot settings, alerts, selection, console, order verbs), which a
// replay of skipped calls must not repeat.
constexpr std::int32_t c_arReplaySkipped[][2] = {{0, 0},     {5, 13},    {18, 20},   {28, 30},   {136, 136}, {139, 139},
                                                 {141, 141}, {144, 147}, {151, 154}, {160, 160}, {162, 162}, {168, 264},
                                                 {266, 268}, {275, 275}, {279, 279}, {291, 304}, {310, 310}, {314, 315},
                                                 {318, 319}, {322, 322}, {338, 341}};

// The groups of built-ins, each a constexpr array of entries from its own header.
constexpr std::initializer_list<std::span<const TLibraryFunctionEntry>> c_lstLibraryGroups = {
    c_arMathFunctions,  c_arDateFunctions,     c_arPlotFunctions,   c_arNumberedPlotFunctions,
    c_arBarFunctions,   c_arCandleFunctions,   c_arPeriodFunctions, c_arOscillatorFunctions,
    c_arOrderFunctions, c_arPositionFunctions, c_arAssetFunctions};

constexpr TLibraryFunctionTable MakeLibraryFunctionTable() {
  TLibraryFunctionTable table{};
  // Kept apart from the bodies: a compiler with sanitizers cannot compare a function's address during constant
  // evaluation.
  std::array<bool, c_nLibraryFunctionCount> arFilled{};
  for (const auto& range : c_arReplaySkipped)
    for (std::int32_t id = range[0]; id <= range[1]; ++id) table[static_cast<std::size_t>(id)].bSkippedOnReplay = true;
  for (const auto group : c_lstLibraryGroups) {
    for (const TLibraryFunctionEntry& entry : group) {
      // No id outside the table, none twice, and 265 stays empty.
      if (entry.nID < 0 || entry.nID >= c_nLibraryFunctionCount || entry.nID == 265 || entry.nArgCells < 0)
        throw "bad built-in row";
      const auto index = static_cast<std::size_t>(entry.nID);
      if (arFilled[index]) throw "built-in id filled twice";
      arFilled[index] = true;
      TLibraryFunctionRow& row = table[index];
      row.Body = entry.Body;
      row.nArgCells = entry.nArgCells;
    }
  }
  return table;
}

}  // namespace

constexpr TLibraryFunctionTable LibraryFunctionTable = MakeLibraryFunctionTable();

bool IsAllowedOnMissingCalls(std::int32_t nID) {
  const TLibraryFunctionRow* row = GetLibraryFunction(nID);
  return row == nullptr || !row->bSkippedOnReplay;
}

}  // namespace velmar
