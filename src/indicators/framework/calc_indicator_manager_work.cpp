// The manager's work on its calculators: stepped calculations, the self-test, refreshes, frequency changes and the
// settlement preview.
#include <fmt/format.h>

#include "calc/calc_adjustment_data.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/indicator_catalogue.h"
#include "loaders/base_data_loader.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// A slice that takes at least this long is logged even when the calculation goes on after it.
constexpr std::int64_t c_nSlowSliceNs = 500 * NanosPerMilli;
// Work after which a stepped calculator releases its working memory whatever its neighbours do, and after which it
// does when no neighbour still reads behind it.
constexpr std::int32_t c_nAlwaysRelease = 1'310'720;
// The comparison with this one is strict: exactly 327,680 processed indices do not release yet,
// 327,681 do.
constexpr std::int32_t c_nReleaseUnlessRead = 327'680;

// A catalogue lookup that throws falls back to the text of the type itself, so the log line still
// gets a name.
std::string CatalogueName(IndicatorType type) {
  std::string name;
  Guarded([&] { name = GetIndicatorName(type); }, [&](const std::string&) { name = IndicatorTypeToStr(type); });
  return name;
}

}  // namespace

void TCalcIndicatorManager::RefreshIndicator(std::int32_t a_nID) {
  if (TCalcIndicatorData* indicator = FindIndicator(a_nID)) indicator->RefreshIndicator();
}

void TCalcIndicatorManager::RefreshAllIndicators() {
  for (const auto& entry : m_lstIndicators) {
    if (entry->Indicator) entry->Indicator->RefreshIndicator();
  }
}

void TCalcIndicatorManager::SetStartFromGoBack(const ReplayActionRec& a_repActionRec) {
  for (const auto& entry : m_lstIndicators) {
    if (entry->Indicator) entry->Indicator->PrepareReplayAction(a_repActionRec);
  }
}

// Does nothing once the daemon is being destroyed. An unknown key is only logged, since the
// calculator may have been released before its slice came up.
void TCalcIndicatorManager::ContinueCalc(std::int32_t a_nID) {
  if (const TCalcDaemon* daemon = g_CalcDaemon; daemon && daemon->Destroying()) return;
  TCalcIndicatorData* indicator = FindIndicator(a_nID);
  if (!indicator)
    return LogCalcPerformance(fmt::format("TCalcIndicatorManager.ContinueCalc: Indicator not found, ID={}", a_nID));

  const TStopwatch watch;
  const std::int32_t nStartIndex = indicator->CalcToIndex();
  // The flag says that work is left. The slice may clear it, so it is read again after the slice
  // rather than kept in a local.
  if (indicator->ContinueCalc()) indicator->ContinueCreateIndicatorValues();
  // The count starts again at zero, so both limits measure the work since the last release and not
  // since the calculator was made.
  if (ShouldReleaseMemory(*indicator)) {
    indicator->IndicatorReleaseMemory();
    indicator->SetIndicesProcessed(0);
  }
  const std::int64_t nElapsed = watch.ElapsedNanos();
  // Only a slice with work left after it adds to the total. With slices of 200, 300 and a last one
  // of 100 ms, the closing log line shows a total of 500 ms and an elapsed time of 100 ms.
  if (indicator->ContinueCalc()) indicator->SetActualCalcDelay(indicator->ActualCalcDelay() + nElapsed);

  // Both indices at zero mean that nothing was calculated, which is not logged as a finish.
  const bool bFinished = !indicator->ContinueCalc() && (nStartIndex != 0 || indicator->CalcToIndex() != 0);
  if (nElapsed >= c_nSlowSliceNs || bFinished) {
    LogCalcPerformance(
        fmt::format("TCalcIndicatorManager.ContinueCalc: Indicator={} StrategyName={} AssetID={} IndexStart={} "
                    "IndexEnd={} IndID={} TotalDelay={}",
                    CatalogueName(indicator->IndType()), indicator->StrategyNameLog(),
                    m_Asset ? m_Asset->AssetID().ToString() : std::string(), nStartIndex, indicator->CalcToIndex(),
                    indicator->ID(), Format("%.0n", static_cast<double>(indicator->ActualCalcDelay()) / 1000)),
        nElapsed);
  }
  // Comes after the log line, which would otherwise show a total of zero; the next calculation
  // starts its sum afresh.
  if (!indicator->ContinueCalc()) indicator->SetActualCalcDelay(0);
}

// A calculator that another one with the same base series still reads behind keeps its memory a while longer.
bool TCalcIndicatorManager::ShouldReleaseMemory(const TCalcIndicatorData& Indicator) const {
  const std::int32_t n = Indicator.IndicesProcessed();
  if (n >= c_nAlwaysRelease) return true;
  auto& self = const_cast<TCalcIndicatorData&>(Indicator);
  for (const auto& entry : m_lstIndicators) {
    TCalcIndicatorData* other = entry->Indicator.get();
    if (!other || other->ID() == Indicator.ID() || !self.EqualSerie(*other)) continue;
    // With this calculator done up to index 5000, a neighbour standing at 4200 still has 800
    // indices to read, so the memory stays.
    if (other->GetActualIndex() < Indicator.CalcToIndex()) return false;
  }
  // With no neighbour behind, a small amount of work releases only when the cursor is on the last
  // element: 5000 elements and actual index 4999.
  return n > c_nReleaseUnlessRead || self.GetSize() - 1 == self.GetActualIndex();
}

// A type that was asked for but has no calculator here gets no entry, so a missing key means
// untested and not failed.
std::map<IndicatorType, bool> TCalcIndicatorManager::CalcIndicatorCompare(
    const std::vector<IndicatorType>& a_lstIndType) {
  std::map<IndicatorType, bool> results;
  for (const auto& entry : m_lstIndicators) {
    TCalcIndicatorData* indicator = entry->Indicator.get();
    if (!indicator || std::ranges::find(a_lstIndType, indicator->IndType()) == a_lstIndType.end()) continue;
    // The right side of the assignment is evaluated first, so a test that throws adds no entry and
    // leaves an earlier result of its type as it was.
    Guarded([&] { results[indicator->IndType()] = indicator->CompareCalcHistRT(); }, [](const std::string&) {});
  }
  return results;
}

void TCalcIndicatorManager::NotifyFrequencyChanged(const TDataSerieIdentifier& a_DataSerieID,
                                                   TFrequencySerieUpdate a_fsuFrequency) {
  // The series take the new frequency first, so a calculator that reads it from its series while
  // being told finds the new one.
  for (TSGDBEntry& entry : m_lstSGDBs) {
    if (entry.SGDB->GetDataSerieID() == a_DataSerieID) entry.SGDB->SetCurrentFrequency(a_fsuFrequency);
  }
  for (const auto& entry : m_lstIndicators) {
    if (entry->Indicator && entry->Indicator->GetDataSerieID() == a_DataSerieID) {
      entry->Indicator->SerieFrequencyChanged();
    }
  }
}

void TCalcIndicatorManager::FullProgressAll() {
  TBaseDataLoader* main = g_DataLoader;
  // A program's manager has no asset to report under and stops here.
  if (!main || !m_Asset) return;
  for (const auto& entry : m_lstIndicators) {
    if (entry->Indicator) main->AddIndicatorProgressSafe(m_Asset->AssetID(), entry->Indicator->MainID(), 100);
  }
}

// Settlement preview.

void TCalcIndicatorManager::RequestAdjustmentData() {
  // An asset without a preview is not counted either; the matching UnRequestAdjustmentData then
  // finds zero and changes nothing.
  if (!m_Asset || !m_Asset->ExchangeManager().HasAdjustPreview(m_Asset->AssetID())) return;
  // Only the step from 0 to 1 creates the data. After two requests and one release the count is 1
  // and the data stays.
  if (++m_nAdjustRequest == 1 && !m_AdjustmentData) m_AdjustmentData = TCalcAdjustmentData::Create(*m_Asset);
}

void TCalcIndicatorManager::UnRequestAdjustmentData() {
  // Keeps the count from going below zero; from -1 the next request would reach 0 and create
  // nothing.
  if (m_nAdjustRequest <= 0) return;
  if (--m_nAdjustRequest == 0) m_AdjustmentData.reset();
}

}  // namespace velmar
