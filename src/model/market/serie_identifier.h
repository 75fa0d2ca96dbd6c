// The key of one price series, and what its level says about the series' items and files. A plain value, used on
// every thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "model/market/serie_items.h"

namespace velmar {

struct TFmtBlock;

VELMAR_ENUM(TSerieLevel, std::uint8_t, lvTrade, lvMinute, lvDay, lvWeek, lvMonth, lvYear, lvAggressor, lvLot, lvTick,
            lvInversion, lvQtd, lvRenko, lvRange, lvPointFigure, lvKagi, lvPriceAction, lvVarInv, lvSecond, lvVolume,
            lvBookMap = 200, lvNone = 255);

// What happened to the items of a series or a list, from a given index on.
VELMAR_ENUM(TDataChangeAction, std::uint8_t, caAdded, caEdited, caDeleted, caInserted, caFull, caNothing = 255);

// The kind of item that a history or a real-time message carries.
VELMAR_ENUM(TDataSerieDataType, std::uint8_t, dstTrade, dstDaily, dstQuote, dstPriceAction, dstVolumeQuote);

VELMAR_ENUM(TFrequencySerieUpdate, std::uint8_t, fsuRealTime, fsuDelay50, fsuDelay100, fsuDelay150, fsuDelay200,
            fsuDelay250, fsuDelay300, fsuDelay350, fsuDelay400, fsuDelay450, fsuDelay500, fsuUnknown);

constexpr bool IsDailyOrLongerLevel(TSerieLevel level) {
  return level >= TSerieLevel::lvDay && level <= TSerieLevel::lvYear;
}
// Its bars span a fixed time.
constexpr bool IsCandleLevel(TSerieLevel level) {
  return IsDailyOrLongerLevel(level) || IsOneOf(level, TSerieLevel::lvMinute, TSerieLevel::lvSecond);
}
constexpr bool IsIntradayLevel(TSerieLevel level) {
  return !IsDailyOrLongerLevel(level) && level != TSerieLevel::lvNone;
}

std::string LevelToStr(TSerieLevel level);
std::string LevelToDisplayStr(TSerieLevel level);
// Empty for a value that has no name.
std::string ChangeActionToStr(TDataChangeAction action);
std::string DataSerieDataTypeToStr(TDataSerieDataType type);
std::string FrequencySerieUpdateToStr(TFrequencySerieUpdate frequency);

// A default-constructed one is the cleared identifier.
struct TDataSerieIdentifier {
  TAssetIdentifier AssetID;
  TSerieLevel Level = TSerieLevel::lvNone;
  std::int32_t Offset = 0;  // the level's first size parameter; 1 for its base series
  std::int32_t Factor = 1;  // the second, for the levels that have one
  bool HasModifiedSerie = true;
  bool Adjusted = false;  // for corporate events

  static TDataSerieIdentifier CreateTradeSerie(TAssetIdentifier asset) {
    return {std::move(asset), TSerieLevel::lvTrade, 1};
  }
  static TDataSerieIdentifier CreateDailySerie(TAssetIdentifier asset) {
    return {std::move(asset), TSerieLevel::lvDay, 1};
  }

  bool IsTradeSerie() const { return IsBaseOf(TSerieLevel::lvTrade); }
  bool IsDailySerie() const { return IsBaseOf(TSerieLevel::lvDay); }
  bool IsPriceActionSerie() const { return IsBaseOf(TSerieLevel::lvPriceAction); }
  bool IsVolumeSerie() const { return IsBaseOf(TSerieLevel::lvVolume); }
  bool IsBookMapSerie() const { return Level == TSerieLevel::lvBookMap; }
  // Saved to the local cache, checked against it, and subscribed for real-time data.
  bool IsCacheable() const {
    return !IsOneOf(Level, TSerieLevel::lvVolume, TSerieLevel::lvBookMap, TSerieLevel::lvNone);
  }
  bool IsCandleSerie() const { return !IsTradeSerie() && Level != TSerieLevel::lvNone; }
  bool IsDailyOrLonger() const { return IsDailyOrLongerLevel(Level); }
  bool IsIntraday() const { return IsIntradayLevel(Level); }
  bool IsIntradayOrDaily() const { return IsIntraday() || IsDailySerie(); }
  bool HasCandleLevel() const { return IsCandleLevel(Level); }
  // Its items are QuoteRec, or DailyQuoteRec.
  bool IsBarSerie() const {
    return Level != TSerieLevel::lvPriceAction && !IsBookMapSerie() && !IsTradeSerie() && !IsVolumeSerie();
  }

  // Calls `visit(std::type_identity<Record>{})` for the record that this series' items are.
  template <class Visitor>
  auto VisitItemType(Visitor&& visit) const {
    if (IsTradeSerie()) return visit(std::type_identity<IntraSignal>{});
    if (IsDailyOrLonger()) return visit(std::type_identity<DailyQuoteRec>{});
    if (Level == TSerieLevel::lvPriceAction) return visit(std::type_identity<PriceActionRec>{});
    if (IsVolumeSerie()) return visit(std::type_identity<VolumeQuoteRec>{});
    if (IsBookMapSerie()) return visit(std::type_identity<BMCotacao>{});
    return visit(std::type_identity<QuoteRec>{});
  }

  // These take the bytes of one of this series' items. No bytes stand for no item, and too few are an EInvalidCast.
  std::size_t GetItemSize() const;
  TSerieItem NewItem() const;
  TSerieItem CloneItem(TByteSpan item) const;
  bool SameItem(TByteSpan a, TByteSpan b) const;
  double GetItemClose(TByteSpan item) const;
  std::int64_t GetItemTradeCount(TByteSpan item) const;

  std::string GetFileExtension() const;
  // For logs: [PETR4_B_0][1, 1 Minute AF NA]
  std::string ToString() const;
  // Safe in a file name: PETR4_B_0_1_1_1_1_0
  std::string ToKeyText() const;

  // The two flags take no part, here or in the hash.
  friend bool operator==(const TDataSerieIdentifier& a, const TDataSerieIdentifier& b) {
    return a.Offset == b.Offset && a.Level == b.Level && a.Factor == b.Factor && a.AssetID == b.AssetID;
  }

 private:
  bool IsBaseOf(TSerieLevel level) const { return Level == level && Offset == 1; }
};

// The identifier as a piece of a structured-log entry.
TFmtBlock DataSerieKeyToStr(const TDataSerieIdentifier& id);

// A level with its sizes, for any asset.
struct TIntervalTicker {
  TSerieLevel Interval{};
  std::int32_t nOffset = 0;
  std::int32_t nFactor = 0;
};

std::string IntTripleToStr(const TIntervalTicker& interval);

}  // namespace velmar

template <>
struct std::hash<velmar::TDataSerieIdentifier> {
  std::size_t operator()(const velmar::TDataSerieIdentifier& id) const noexcept {
    using velmar::HashCombine;
    const std::size_t level = HashCombine(std::hash<velmar::TAssetIdentifier>{}(id.AssetID), velmar::Ord(id.Level));
    return HashCombine(HashCombine(level, id.Offset), id.Factor);
  }
};
