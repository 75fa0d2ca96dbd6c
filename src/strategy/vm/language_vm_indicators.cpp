// The indicators of the machine this system uses: the key of a call, its calculator and the reading of its lines.
#include <fmt/format.h>

#include <variant>

#include "core/guarded.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "indicators/framework/indicator_catalogue.h"
#include "logging/log.h"
#include "series/custom_calc_price_sgdb.h"
#include "strategy/library/language_indicator_functions.h"
#include "strategy/vm/language_calc_serie.h"
#include "strategy/vm/language_indicator_calls.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Gives a program's indicator calls their calculators and reads the values back at the bar being
// run. CreateIndicator appends an entry for a call, and AttachCalculator fills it with either a
// calculator shared through the asset's manager or one that the machine's own manager makes over a
// view of the series. GetIndicatorValue then finds the bar of the entry's series that matches the
// current one and reads 0 where there is no value. ReleaseIndicators has to run while the machine
// is still whole, as it hands shared calculators back and tells the strategies of the series that
// go.
constexpr std::string_view c_strCurrentAsset = "@CURRENTASSET";
// The level of a call that keeps the interval of the program's series; CreateAssetSerie tests for
// the same value.
constexpr std::uint8_t c_nKeepLevel = 255;

// The range is tested before the cast, so a number outside the enumeration gives null like a type
// without a row.
const TIndicatorFunctionRow* RowOf(std::int32_t nID) {
  if (nID < 0 || nID >= c_nIndicatorTypeCount) return nullptr;
  return FindIndicatorFunctionRow(static_cast<IndicatorType>(nID));
}

// The calculation thread's price series behind a program's series; null for any other.
TCustomCalcPriceSGDB* CalcPriceSerieOf(ILanguageDataSerie& Serie) {
  const TLanguageSerieObject object = Serie.GetObject();
  TCustomCalcPriceSGDB* const* price = std::get_if<TCustomCalcPriceSGDB*>(&object);
  return price ? *price : nullptr;
}

}  // namespace

// The arguments come from the machine's state and not from a parameter, so this must be called
// while those of the same call are in place. An unknown function has its bare number as key.
std::string TLanguageVirtualMachine::GetIndicatorKey(std::int32_t nID) {
  const TIndicatorFunctionRow* row = RowOf(nID);
  if (!row) return std::to_string(nID);
  const TIndicatorArguments arguments(*row, IndicatorArguments());
  return fmt::format("{}({})", IndicatorTypeToStr(row->Type), arguments.KeyText());
}

// The entry is appended even when no calculator could be attached, so the list grows by one for a
// call that fails too, and that entry reads 0.
void TLanguageVirtualMachine::CreateIndicator(const std::string& strKey, const std::string& strAsset,
                                              std::int32_t nFactor, std::int32_t nOffset, std::uint8_t nLevel,
                                              std::int32_t nID) {
  TIndicatorEntry entry{.strKey = strKey};
  std::string why;
  // An exception counts as a failure like a returned reason: the entry is left without a
  // calculator and the message is what gets logged.
  Guarded([&] { why = AttachCalculator(entry, strAsset, nFactor, nOffset, nLevel, nID); },
          [&](const std::string& error) {
            entry.Calculator = nullptr;
            why = error;
          });
  if (!entry.Calculator) LogIndicatorFailure(nID, why);
  IndicatorList().push_back(std::move(entry));
}

// Returns the empty text on success and otherwise the reason. Entry.Calculator is set near the
// end, past the checks, so an entry given back with a reason has none, which is what
// CreateIndicator tests.
std::string TLanguageVirtualMachine::AttachCalculator(TIndicatorEntry& Entry, const std::string& strAsset,
                                                      std::int32_t nFactor, std::int32_t nOffset, std::uint8_t nLevel,
                                                      std::int32_t nID) {
  const TIndicatorFunctionRow* row = RowOf(nID);
  if (!row) return "not an indicator function";
  const TIndicatorCallMap* map = FindIndicatorCallMap(row->Type);
  // A function may stand for another type's calculator.
  const IndicatorType type = map ? map->Calculator() : row->Type;
  // Tested ahead of the map, so a type with no calculator at all is logged for that and not for
  // its arguments.
  if (!HasIndicatorCalculator(type)) return "the indicator has no calculator";
  if (!map) return "the function's arguments are not handed to its calculator here";
  std::string why;
  ILanguageDataSerie* serie = IndicatorSerie(strAsset, nFactor, nOffset, nLevel, why);
  if (!serie) return why;
  ParamArray params = TIndicatorArguments(*row, IndicatorArguments()).CalculatorParams(*map);

  TCalcIndicatorData* calculator = nullptr;
  if (TCustomCalcPriceSGDB* price = CalcPriceSerieOf(*serie)) {
    // On the calculation thread the asset's manager shares the calculator and its sub-calculators.
    TCalcIndicatorManager* manager = FindCalcIndicatorManager(price->AssetID());
    if (!manager) return "the asset has no calculations";
    calculator = manager->RequestIndicatorDataSerie(-1, *price, type, std::move(params), price->AssetIndexer());
    // Tells ReleaseIndicators that this calculator must be handed back to the asset's manager.
    Entry.bShared = calculator != nullptr;
  } else {
    if (!map->strNeeds.empty())
      return fmt::format("the indicator needs {}, which only the calculation thread has", map->strNeeds);
    TLanguageCalcSerie& view = ViewOf(*serie);
    view.Synchronize();
    // The machine's manager makes it as the asset's makes one over a series it is given, with its sub-calculators.
    if (!m_Calculators) m_Calculators = std::make_unique<TCalcIndicatorManager>();
    calculator = m_Calculators->RequestIndicatorDataSerie(-1, view, type, std::move(params), nullptr);
    Entry.View = &view;
  }
  if (!calculator) return "the calculator could not be made";
  // Paired with RemoveVMNotifiable in ReleaseIndicators, which finds the calculator through the
  // entry filled in next.
  calculator->AddVMNotifiable(this);
  Entry.Calculator = calculator;
  Entry.Serie = serie;
  return {};
}

// A call that changes nothing (no asset, level 255, factor and offset -1) gets the program's own
// series. Any other, such as the same call with factor 2, gets a new one that m_lstIndicatorSeries
// owns; no equal earlier one is looked for.
ILanguageDataSerie* TLanguageVirtualMachine::IndicatorSerie(const std::string& strAsset, std::int32_t nFactor,
                                                            std::int32_t nOffset, std::uint8_t nLevel,
                                                            std::string& strWhy) {
  // A call that names no asset has the empty text.
  const bool bCurrent = strAsset.empty() || strAsset == c_strCurrentAsset;
  if (bCurrent && nLevel == c_nKeepLevel && nOffset == -1 && nFactor == -1) {
    if (!DataSerie()) strWhy = "the program has no series";
    return DataSerie();
  }
  // CreateAssetSerie knows the current asset by its marker only, so the empty text is replaced by
  // it.
  std::unique_ptr<TCustomPriceSGDB> made =
      CreateAssetSerie(bCurrent ? std::string(c_strCurrentAsset) : strAsset, nLevel, strWhy, nFactor, nOffset);
  if (!made) return nullptr;
  // Stored before the strategies hear of it, so the series they are given already has its owner.
  TCustomPriceSGDB& serie = *m_lstIndicatorSeries.emplace_back(std::move(made));
  NotifyAddIndicator(serie);
  return &serie;
}

// Views are matched by the address of their series, so calls on one series share a view. Being
// held by pointer, a view stays in place as the list grows, which Entry.View relies on.
TLanguageCalcSerie& TLanguageVirtualMachine::ViewOf(ILanguageDataSerie& Serie) {
  for (const std::unique_ptr<TLanguageCalcSerie>& view : m_lstViews) {
    if (&view->Serie() == &Serie) return *view;
  }
  return *m_lstViews.emplace_back(std::make_unique<TLanguageCalcSerie>(Serie));
}

void TLanguageVirtualMachine::LogIndicatorFailure(std::int32_t nID, const std::string& strWhy) {
  // A function is logged once per machine, even if a later call of it fails for another reason.
  if (!m_setLoggedFailures.insert(nID).second) return;
  const TIndicatorFunctionRow* row = RowOf(nID);
  AppendLogError("TLanguageVirtualMachine.CreateIndicator : Function={} reads 0: {}",
                 row ? std::string(row->strName) : std::to_string(nID), strWhy);
}

// With the matching bar at 10, an offset of 3 reads item 7, while an offset of 12 gives -2 and so
// 0. The caller cannot tell a missing value from a true 0.
double TLanguageVirtualMachine::GetIndicatorValue(const TIndicatorEntry& Entry, std::int64_t nOffset,
                                                  std::int64_t nLine) {
  TCalcIndicatorData* calculator = Entry.Calculator;
  if (!calculator || !Entry.Serie || nOffset < 0 || nLine < 0) return 0;
  if (Entry.View && !m_bViewsSynchronized) SynchronizeViews();
  // The program's own series shares its positions with the machine. Another series, even one of
  // the same asset, may count its bars differently and is matched by quote identifier.
  const std::int64_t bar = Entry.Serie == DataSerie() ? std::int64_t{CurrentPos()} : AlignedBar(*Entry.Serie);
  if (bar < 0) return 0;
  const std::int64_t d = bar - nOffset;
  if (d < 0 || d >= calculator->Count()) return 0;
  double value = 0;
  if (!calculator->GetBasicItem(static_cast<std::int32_t>(d), value, nLine) || value == c_dEmptySerieValue) return 0;
  return value;
}

void TLanguageVirtualMachine::SetCurrentPos(std::int32_t Value) {
  BeginIndicatorReads();
  TCustomLanguageVirtualMachine::SetCurrentPos(Value);
}

// The reads are begun ahead of the base class, whose run is what executes the program.
bool TLanguageVirtualMachine::Run() {
  BeginIndicatorReads();
  return TCustomLanguageVirtualMachine::Run();
}

// The flag goes up first, so if a view throws, later reads do not try again while it stays set.
void TLanguageVirtualMachine::SynchronizeViews() {
  m_bViewsSynchronized = true;
  for (const std::unique_ptr<TLanguageCalcSerie>& view : m_lstViews) view->Synchronize();
}

// Gives -1, which the reader turns into 0, when the current position has no bar or GetIndex sets
// no index. Identifiers of intraday bars are moved to the other exchange's time zone before the
// search; daily and longer ones are used as they are.
std::int32_t TLanguageVirtualMachine::AlignedBar(ILanguageDataSerie& Serie) {
  ILanguageDataSerie* data = DataSerie();
  TQuoteIdentifier qid;
  if (!data || !data->GetBasicQuoteID(CurrentPos(), qid)) return -1;
  if (!IsDailyOrLongerLevel(data->GetInterval()))
    qid = AdjustQuoteID(qid, data->GetAssetID().nBolsa, Serie.GetAssetID().nBolsa);
  std::int32_t i = -1;
  Serie.GetIndex(qid, i);
  return i;
}

// The calculators go first: the shared ones, which go back to their managers (one that its manager freed first is in
// no entry any more), and the machine's own with its manager, which frees them with their sub-calculators. The views
// and the series they show go after them with the machine's members; each series is told to the strategies first.
void TLanguageVirtualMachine::ReleaseIndicators() {
  for (TIndicatorEntry& entry : IndicatorList()) {
    TCalcIndicatorData* calculator = entry.Calculator;
    // Cleared before the calculator is used, so a second release finds nothing to hand back.
    entry.Calculator = nullptr;
    if (!calculator) continue;
    calculator->RemoveVMNotifiable(this);
    if (!entry.bShared) continue;
    // Guarded one at a time, so one failure does not keep the other calculators from going back,
    // nor let an exception out of the destructor.
    GuardedLog("TLanguageVirtualMachine.Destroy : UnrequestIndicatorDataSerie : Error=", [&] {
      if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(calculator->AssetID()))
        manager->UnrequestIndicatorDataSerie(calculator);
    });
  }
  m_Calculators.reset();
  for (const std::unique_ptr<TCustomPriceSGDB>& serie : m_lstIndicatorSeries) {
    GuardedLog("TLanguageVirtualMachine.Destroy : NotifyDelIndicator : Error=", [&] { NotifyDelIndicator(*serie); });
  }
}

}  // namespace velmar
