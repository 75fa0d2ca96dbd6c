// What the calculators that read other assets share: the other asset on the calculation thread, and a price series of
// their own on its data, which they listen to and free. Calculation thread only; the calculator owns the series.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/param_rec.h"
#include "model/market/serie_identifier.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

class TCalcAsset;
class ICalcSGDBNotifiable;

// The calculation thread's asset of that identifier, created with its data when missing; null without the thread,
// for a replay exchange, or when it cannot be had. Valid while the thread holds the asset.
TCalcAsset* GetOtherAsset(const TAssetIdentifier& AssetID);

// Whether a parameter's name names an asset: the text form of an identifier holds "_".
inline bool NamesAsset(std::string_view Name) { return Name.find('_') != std::string_view::npos; }

// A price series on another asset's data with its listener, which leaves it before it is freed.
class TListenedSerie {
 public:
  TListenedSerie() = default;
  TListenedSerie(std::unique_ptr<TCustomCalcPriceSGDB> Serie, ICalcSGDBNotifiable* Listener);
  ~TListenedSerie() { reset(); }
  TListenedSerie(TListenedSerie&& Other) noexcept;
  TListenedSerie& operator=(TListenedSerie&& Other) noexcept;

  TCustomCalcPriceSGDB* get() const { return m_Serie.get(); }
  TCustomCalcPriceSGDB* operator->() const { return m_Serie.get(); }
  TCustomCalcPriceSGDB& operator*() const { return *m_Serie; }
  explicit operator bool() const { return m_Serie != nullptr; }
  void reset();

 private:
  std::unique_ptr<TCustomCalcPriceSGDB> m_Serie;
  ICalcSGDBNotifiable* m_Listener = nullptr;
};

// The bars of a series: level, offset and factor.
struct TSerieShape {
  TSerieLevel Level = TSerieLevel::lvMinute;
  std::int32_t nOffset = 1;
  std::int32_t nFactor = 1;
};
// Those of the base series; minute bars without one.
TSerieShape ShapeOf(TCustomCalcSGDB* Base);

// A series of that shape on the asset's data, with the base series' update frequency and the indexer given, which
// the listener hears at priority 0; empty when the asset has no data.
TListenedSerie OpenSerie(TCalcAsset& Asset, TCustomCalcSGDB* Base, const TSerieShape& Shape,
                         ICalcSGDBNotifiable* Listener, const TAssetIndexer* Indexer = nullptr);

// A series like the base's on the asset of every parameter whose name names one and that has data, in their order.
std::vector<TListenedSerie> OpenNamedSeries(const ParamArray& Params, TCustomCalcSGDB* Base,
                                            ICalcSGDBNotifiable* Listener);
// Whether the sender is one of the series.
bool IsOneOfSeries(const std::vector<TListenedSerie>& Series, const TCustomCalcSGDB* Sender);

// The series' cursor on its first bar and nIndex bars on.
inline void MoveTo(TCustomCalcSGDB& Serie, std::int32_t nIndex) {
  Serie.PriorAll();
  Serie.NextN(nIndex);
}

}  // namespace velmar
