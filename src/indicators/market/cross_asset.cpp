/*
 * Finds another asset on the calculation thread and opens price series on its data that report to
 * a listening calculator. Each TListenedSerie pairs a series with its listener: construction
 * registers the listener, and reset, which the destructor and move assignment also go through,
 * removes it before the series is freed. OpenNamedSeries does this for the parameters that name
 * assets, and IsOneOfSeries lets a listener tell by pointer whether a sender is one of them.
 */
#include "indicators/market/cross_asset.h"

#include <algorithm>
#include <utility>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "loaders/calc_data_loader.h"

namespace velmar {

TCalcAsset* GetOtherAsset(const TAssetIdentifier& AssetID) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon || AssetID.IsClear()) return nullptr;
  return daemon->AssetManager().GetAsset(AssetID, {.bCreateAsset = true, .bCreateData = true});
}

TListenedSerie::TListenedSerie(std::unique_ptr<TCustomCalcPriceSGDB> Serie, ICalcSGDBNotifiable* Listener)
    : m_Serie(std::move(Serie)), m_Listener(Listener) {
  if (m_Serie && m_Listener) m_Serie->AddNotifiable(m_Listener, 0);
}

// The series keeps its heap address, so its registration stays valid and is not repeated; the
// emptied source has nothing left to remove.
TListenedSerie::TListenedSerie(TListenedSerie&& Other) noexcept
    : m_Serie(std::move(Other.m_Serie)), m_Listener(std::exchange(Other.m_Listener, nullptr)) {}

TListenedSerie& TListenedSerie::operator=(TListenedSerie&& Other) noexcept {
  if (this != &Other) {
    // Without this the old series would be freed with its listener still registered.
    reset();
    m_Serie = std::move(Other.m_Serie);
    m_Listener = std::exchange(Other.m_Listener, nullptr);
  }
  return *this;
}

void TListenedSerie::reset() {
  if (m_Serie && m_Listener) m_Serie->RemoveNotifiable(m_Listener, true);
  m_Serie.reset();
  m_Listener = nullptr;
}

TSerieShape ShapeOf(TCustomCalcSGDB* Base) {
  if (!Base) return {};
  return {.Level = Base->GetLevel(), .nOffset = Base->GetOffset(), .nFactor = Base->GetFactor()};
}

TListenedSerie OpenSerie(TCalcAsset& Asset, TCustomCalcSGDB* Base, const TSerieShape& Shape,
                         ICalcSGDBNotifiable* Listener, const TAssetIndexer* Indexer) {
  TCalcData* data = Asset.CalcData();
  if (!data) return {};
  const TFrequencySerieUpdate frequency = Base ? Base->CurrentFrequency() : TFrequencySerieUpdate::fsuUnknown;
  return {std::make_unique<TCustomCalcPriceSGDB>(*data, false, frequency, Indexer, Shape.nFactor, Shape.nOffset,
                                                 Shape.Level),
          Listener};
}

std::vector<TListenedSerie> OpenNamedSeries(const ParamArray& Params, TCustomCalcSGDB* Base,
                                            ICalcSGDBNotifiable* Listener) {
  std::vector<TListenedSerie> series;
  for (const ParamRec& param : Params) {
    if (!NamesAsset(param.Name)) continue;
    TCalcAsset* asset = GetOtherAsset(TAssetIdentifier::FromString(param.Name));
    // Skipped parameters leave no gap, so a position in the result need not match the position in
    // Params.
    if (!asset || !asset->CalcData()) continue;
    series.push_back(OpenSerie(*asset, Base, ShapeOf(Base), Listener));
  }
  return series;
}

bool IsOneOfSeries(const std::vector<TListenedSerie>& Series, const TCustomCalcSGDB* Sender) {
  return Sender && std::ranges::any_of(Series, [&](const TListenedSerie& serie) { return serie.get() == Sender; });
}

}  // namespace velmar
