#include "indicators/framework/calc_indicator_manager.h"

#include <algorithm>
#include <atomic>

#include "calc/calc_adjustment_data.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "core/guarded.h"
#include "loaders/calc_data_loader.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Calculator IDs stand above every main-side indicator ID.
std::atomic<std::int32_t> g_nLastIndicatorID = c_nLastMainIndicatorID + 1;

// The strategy kinds read other calculators of their asset, so they go first.
bool IsStrategyKind(IndicatorType type) {
  using enum IndicatorType;
  return IsOneOf(type, itLanguageIndicator, itColorStrategy, itTradeStrategy, itSelectStrategy, itAlarmStrategy);
}

ParamRec MainIndicatorParam(std::int32_t a_nID) {
  return ParamRec{.Name = "MainIndicatorID", .ParamType = TLanguageDataType::dtInteger, .Value = a_nID};
}

}  // namespace

TCalcAsset* FindCalcAsset(const TAssetIdentifier& AssetID, bool bCreate) {
  TCalcDaemon* daemon = g_CalcDaemon;
  // Only the calculation thread reads its assets: a program's calculators on another thread find none.
  if (!daemon || daemon->ThreadID() != GetCurrentThreadID()) return nullptr;
  return daemon->AssetManager().GetAsset(AssetID, {.bCreateAsset = bCreate, .bCreateData = bCreate});
}

TCalcIndicatorManager* FindCalcIndicatorManager(const TAssetIdentifier& AssetID) {
  TCalcAsset* asset = FindCalcAsset(AssetID, false);
  return asset ? asset->IndicatorManager() : nullptr;
}

std::int32_t TCalcIndicatorManager::NewIndicatorID() { return g_nLastIndicatorID++; }

TCalcIndicatorManager::TCalcIndicatorManager(TCalcAsset& Asset) : m_Asset(&Asset) {}

TCalcIndicatorManager::TCalcIndicatorManager() = default;

TCalcIndicatorManager::~TCalcIndicatorManager() {
  FreeIndicators(true);
  FreeIndicators(false);
  m_lstSGDBs.clear();
  m_AdjustmentData.reset();
}

// From the last to the first; a calculator that fails to go keeps its entry. One that goes may give back those it
// requested, which then leave the list before their turn.
void TCalcIndicatorManager::FreeIndicators(bool bStrategiesOnly) {
  for (std::size_t i = m_lstIndicators.size(); i-- > 0;) {
    if (i >= m_lstIndicators.size()) continue;
    TIndicatorEntry& entry = *m_lstIndicators[i];
    if (bStrategiesOnly && entry.Indicator && !IsStrategyKind(entry.Indicator->IndType())) continue;
    TCalcIndicatorPtr indicator = std::move(entry.Indicator);
    m_lstIndicators.erase(m_lstIndicators.begin() + static_cast<std::ptrdiff_t>(i));
    if (!indicator) continue;
    indicator->SetDestroyingAsset(m_bDestroyingAsset);
    Guarded([&] { indicator.reset(); }, [](const std::string&) {});
  }
}

// Requests.

// Calculators need the asset's calculation data, which the first request creates; a program's manager has only the
// series it is given.
bool TCalcIndicatorManager::HasData() {
  if (!m_Asset) return true;
  if (!m_Asset->CalcData()) {
    if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AssetManager().CreateData(*m_Asset);
  }
  return m_Asset->CalcData() != nullptr;
}

TCalcIndicatorData* TCalcIndicatorManager::RequestIndicatorDataSerie(std::int32_t a_nID, TSerieLevel a_Level,
                                                                     std::int32_t a_nOffset, std::int32_t a_nFactor,
                                                                     IndicatorType a_itpIndicator,
                                                                     ParamArray a_lstParam,
                                                                     const TAssetIndexer* a_AssetIndexer) {
  if (!HasData()) return nullptr;
  return ShareOrCreate(a_nID, a_Level, a_nOffset, a_nFactor, a_itpIndicator, std::move(a_lstParam), a_AssetIndexer,
                       nullptr);
}

TCalcIndicatorData* TCalcIndicatorManager::RequestIndicatorDataSerie(std::int32_t a_nID, TCustomCalcSGDB& a_SGDB,
                                                                     IndicatorType a_itpIndicator,
                                                                     ParamArray a_lstParam,
                                                                     const TAssetIndexer* a_AssetIndexer) {
  if (!HasData()) return nullptr;
  return ShareOrCreate(a_nID, a_SGDB.GetLevel(), a_SGDB.GetOffset(), a_SGDB.GetFactor(), a_itpIndicator,
                       std::move(a_lstParam), a_AssetIndexer, &a_SGDB);
}

TCalcIndicatorData* TCalcIndicatorManager::ShareOrCreate(std::int32_t a_nID, TSerieLevel a_Level,
                                                         std::int32_t a_nOffset, std::int32_t a_nFactor,
                                                         IndicatorType a_itpIndicator, ParamArray a_lstParam,
                                                         const TAssetIndexer* a_AssetIndexer, TCustomCalcSGDB* a_SGDB) {
  for (const auto& entry : m_lstIndicators) {
    if (!entry->Indicator ||
        !entry->Indicator->Equals(a_Level, a_nOffset, a_nFactor, a_itpIndicator, a_lstParam, a_AssetIndexer)) {
      continue;
    }
    // Only a calculator over the same series is shared: a request without one shares those over the manager's own
    // price series, and one over a given series those over that series. Two series of one level, offset and factor
    // keep cursors of their own, and the bars shown by a calculator are other bars than the series' own.
    const TCustomCalcSGDB* base = entry->Indicator->BaseSource();
    if (a_SGDB ? base != a_SGDB : !FindPriceSGDB(base)) continue;
    ++entry->nRefCount;
    if (a_nID != -1) Bind(*entry, a_nID);
    return entry->Indicator.get();
  }

  // Nothing is stored for a type without a calculator, and no series is kept for it.
  if (!HasIndicatorCalculator(a_itpIndicator)) return nullptr;
  const std::int32_t nID = NewIndicatorID();
  a_lstParam.push_back(MainIndicatorParam(a_nID));
  TCustomCalcSGDB* base = a_SGDB;
  TBaseSerieReference reference = TBaseSerieReference::bsrNone;
  if (!base) {
    base = RequestPriceSGDB(a_Level, a_nOffset, a_nFactor, a_AssetIndexer, a_nID != -1);
    if (!base) return nullptr;
    reference = TBaseSerieReference::bsrPriceSerie;
  } else if (TSGDBEntry* shared = FindPriceSGDB(base)) {
    // A calculator may be shared by requesters that did not give its series, and outlive the one that did: it keeps
    // the shared price series with a reference of its own.
    ++shared->nRefCount;
    reference = TBaseSerieReference::bsrPriceSerie;
  }
  TCalcIndicatorPtr indicator;
  try {
    indicator = CreateIndicatorByType(nID, base, a_itpIndicator, std::move(a_lstParam), reference, this);
  } catch (...) {
    if (reference == TBaseSerieReference::bsrPriceSerie) UnrequestPriceSGDB(base);
    throw;
  }
  auto& entry = *m_lstIndicators.emplace_back(std::make_unique<TIndicatorEntry>());
  entry.Indicator = std::move(indicator);
  entry.nRefCount = 1;
  if (a_nID != -1) entry.lstMainIDs.push_back(a_nID);
  return entry.Indicator.get();
}

// Values go to the latest requester.
void TCalcIndicatorManager::Bind(TIndicatorEntry& Entry, std::int32_t a_nID) {
  Entry.lstMainIDs.push_back(a_nID);
  Entry.Indicator->SetMainID(a_nID);
}

TCalcIndicatorData* TCalcIndicatorManager::RequestIndicatorDataSerie(std::int32_t a_nID) {
  const auto found = FindEntry(a_nID);
  if (found == m_lstIndicators.end()) return nullptr;
  ++(*found)->nRefCount;
  return (*found)->Indicator.get();
}

TCalcIndicatorData* TCalcIndicatorManager::FindIndicator(std::int32_t a_nKey) const {
  const auto found = const_cast<TCalcIndicatorManager*>(this)->FindEntry(a_nKey);
  return found == m_lstIndicators.end() ? nullptr : (*found)->Indicator.get();
}

// A main-side key finds the calculator that any of its requesters still holds.
TCalcIndicatorManager::TIndicatorList::iterator TCalcIndicatorManager::FindEntry(std::int32_t a_nKey) {
  return std::ranges::find_if(m_lstIndicators, [&](const auto& entry) {
    if (!entry->Indicator) return false;
    if (IsCalculatorID(a_nKey)) return entry->Indicator->ID() == a_nKey;
    return std::ranges::find(entry->lstMainIDs, a_nKey) != entry->lstMainIDs.end();
  });
}

TCalcIndicatorManager::TIndicatorList::iterator TCalcIndicatorManager::FindEntry(
    const TCalcIndicatorData* a_Indicator) {
  return std::ranges::find_if(m_lstIndicators,
                              [&](const auto& entry) { return a_Indicator && entry->Indicator.get() == a_Indicator; });
}

void TCalcIndicatorManager::UnrequestIndicatorDataSerie(std::int32_t a_nID) {
  const auto found = FindEntry(a_nID);
  if (found != m_lstIndicators.end()) DropReference(found, IsCalculatorID(a_nID) ? -1 : a_nID);
}

void TCalcIndicatorManager::UnrequestIndicatorDataSerie(const TCalcIndicatorData* a_Indicator) {
  const auto found = FindEntry(a_Indicator);
  if (found != m_lstIndicators.end()) DropReference(found, -1);
}

void TCalcIndicatorManager::DropReference(TIndicatorList::iterator Entry, std::int32_t a_nMainID) {
  TIndicatorEntry& entry = **Entry;
  if (entry.nRefCount <= 1) {
    std::unique_ptr<TIndicatorEntry> owned = std::move(*Entry);
    m_lstIndicators.erase(Entry);
    Guarded([&] { owned->Indicator.reset(); }, [](const std::string&) {});
    return;
  }
  if (a_nMainID >= 0) {
    if (const auto id = std::ranges::find(entry.lstMainIDs, a_nMainID); id != entry.lstMainIDs.end()) {
      entry.lstMainIDs.erase(id);
    }
    // When the requester that receives the values lets go, nobody receives them any more.
    if (entry.Indicator->MainID() == a_nMainID) entry.Indicator->SetMainID(-1);
  }
  --entry.nRefCount;
}

// Shared price series.

TCustomCalcPriceSGDB* TCalcIndicatorManager::RequestPriceSGDB(TSerieLevel a_Level, std::int32_t a_nOffset,
                                                              std::int32_t a_nFactor,
                                                              const TAssetIndexer* a_AssetIndexer,
                                                              bool a_bMainRequest) {
  if (!m_Asset) return nullptr;
  for (TSGDBEntry& entry : m_lstSGDBs) {
    TCustomCalcPriceSGDB& serie = *entry.SGDB;
    if (serie.GetLevel() == a_Level && serie.GetOffset() == a_nOffset && serie.GetFactor() == a_nFactor &&
        SameAssetIndexer(serie.AssetIndexer(), a_AssetIndexer)) {
      ++entry.nRefCount;
      return &serie;
    }
  }
  TCalcData& data = Deref(m_Asset->CalcData());
  TDataSerieIdentifier id(m_Asset->AssetID(), a_Level, a_nOffset, a_nFactor);
  id.HasModifiedSerie = true;
  id.Adjusted = false;
  const TFrequencySerieUpdate frequency = data.GetCurrentFrequency(id);
  auto serie = std::make_unique<TCustomCalcPriceSGDB>(data, a_bMainRequest, frequency, a_AssetIndexer, a_nFactor,
                                                      a_nOffset, a_Level);
  TCustomCalcPriceSGDB* result = serie.get();
  m_lstSGDBs.push_back({std::move(serie), 1});
  return result;
}

TCalcIndicatorManager::TSGDBEntry* TCalcIndicatorManager::FindPriceSGDB(const TCustomCalcSGDB* a_SGDB) {
  const auto found = std::ranges::find_if(m_lstSGDBs, [&](const TSGDBEntry& entry) {
    return a_SGDB && static_cast<const TCustomCalcSGDB*>(entry.SGDB.get()) == a_SGDB;
  });
  return found == m_lstSGDBs.end() ? nullptr : &*found;
}

void TCalcIndicatorManager::UnrequestPriceSGDB(const TCustomCalcSGDB* a_SGDB) {
  const auto found = std::ranges::find_if(m_lstSGDBs, [&](const TSGDBEntry& entry) {
    return a_SGDB && static_cast<const TCustomCalcSGDB*>(entry.SGDB.get()) == a_SGDB;
  });
  if (found == m_lstSGDBs.end()) return;
  if (found->nRefCount > 1) {
    --found->nRefCount;
    return;
  }
  std::unique_ptr<TCustomCalcPriceSGDB> serie = std::move(found->SGDB);
  m_lstSGDBs.erase(found);
}

}  // namespace velmar
