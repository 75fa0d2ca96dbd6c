#include "model/market/serie_identifier.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/constant_texts.h"
#include "core/enum_texts.h"
#include "logging/structured_log.h"

namespace velmar {
namespace {

using enum TSerieLevel;

struct TLevelTexts {
  TSerieLevel Level;
  const char* strLogName;
  const char* strDisplayKey;  // null: not shown to users
  const char* strExtension;
};

constexpr TLevelTexts c_NoLevel{lvNone, "NONE", nullptr, ".non"};
constexpr TLevelTexts c_arLevels[] = {
    {lvTrade, "Trade", "Trades", ".trd"},
    {lvMinute, "Minute", "Minutes", ".min"},
    {lvDay, "Day", "Days", ".dayV1"},
    {lvWeek, "Week", "Weeks", ".wekV1"},
    {lvMonth, "Month", "Months", ".monV1"},
    {lvYear, "Year", "Years", ".yeaV1"},
    {lvAggressor, "Aggressor", "Aggression", ".agg"},
    {lvLot, "Lot", "Lotes", ".lot"},
    {lvTick, "Tick", "Variation", ".var"},
    {lvInversion, "Inversion", "Invertion", ".inv"},
    {lvQtd, "Qtd", "Qtd", ".qtd"},
    {lvRenko, "Renko", "Renko", ".rnk"},
    {lvRange, "Range", "Range", ".ran"},
    {lvPointFigure, "PointFigure", "PointFigure", ".ptf"},
    {lvKagi, "Kagi", "Kagi", ".kgc"},
    {lvPriceAction, "PriceAction", "PriceAction", ".prc"},
    {lvVarInv, "VarInv", "VarInv", ".vin"},
    {lvSecond, "Second", "Second", ".sec"},
    {lvVolume, "Volume", nullptr, ".non"},
    {lvBookMap, "BookMap", "BookMap", ".bkm"},
};

const TLevelTexts& TextsOf(TSerieLevel level) {
  const auto* found = std::ranges::find(c_arLevels, level, &TLevelTexts::Level);
  return found == std::end(c_arLevels) ? c_NoLevel : *found;
}

const char* ModifiedText(const TDataSerieIdentifier& id) { return id.HasModifiedSerie ? "AF" : "NAF"; }
const char* AdjustedText(const TDataSerieIdentifier& id) { return id.Adjusted ? "A" : "NA"; }

template <class Record>
double CloseOf(const Record& item) {
  if constexpr (requires { item.dClose; }) {
    return item.dClose;
  } else {
    return item.dPrice;
  }
}

std::int64_t TradeCountOf(const IntraSignal&) { return 1; }

std::int64_t TradeCountOf(const VolumeQuoteRec& item) {
  std::int64_t count = 0;
  for (const auto& totals : item.arTotals) count += totals.nTrades;
  return count;
}

std::int64_t TradeCountOf(const auto& bar) { return bar.nNegocios; }

}  // namespace

std::string LevelToStr(TSerieLevel level) { return TextsOf(level).strLogName; }

std::string LevelToDisplayStr(TSerieLevel level) {
  const char* key = TextsOf(level).strDisplayKey;
  return key ? DataFormatText(key) : "None";
}

std::string ChangeActionToStr(TDataChangeAction action) { return BareEnumNameOr(action, ""); }

std::string DataSerieDataTypeToStr(TDataSerieDataType type) {
  return type <= TDataSerieDataType::dstQuote ? BareEnumName(type) : "None";
}

std::string FrequencySerieUpdateToStr(TFrequencySerieUpdate frequency) {
  constexpr int stepMs = 50;
  const bool delayed =
      frequency >= TFrequencySerieUpdate::fsuDelay50 && frequency <= TFrequencySerieUpdate::fsuDelay500;
  return delayed ? fmt::format("{}ms", Ord(frequency) * stepMs) : BareEnumName(frequency);
}

std::size_t TDataSerieIdentifier::GetItemSize() const {
  return VisitItemType([]<class Record>(std::type_identity<Record>) { return sizeof(Record); });
}

TSerieItem TDataSerieIdentifier::NewItem() const { return TSerieItem(TBytes(GetItemSize())); }

TSerieItem TDataSerieIdentifier::CloneItem(TByteSpan item) const {
  if (item.empty()) return {};
  const std::size_t size = GetItemSize();
  if (item.size() < size) ThrowInvalidCast();
  return TSerieItem(ToBytes(item.first(size)));
}

bool TDataSerieIdentifier::SameItem(TByteSpan a, TByteSpan b) const {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return VisitItemType(
      [&]<class Record>(std::type_identity<Record>) { return velmar::SameItem(ItemAs<Record>(a), ItemAs<Record>(b)); });
}

double TDataSerieIdentifier::GetItemClose(TByteSpan item) const {
  if (item.empty()) return 0;
  return VisitItemType([&]<class Record>(std::type_identity<Record>) { return CloseOf(ItemAs<Record>(item)); });
}

std::int64_t TDataSerieIdentifier::GetItemTradeCount(TByteSpan item) const {
  if (item.empty()) return 0;
  return VisitItemType([&]<class Record>(std::type_identity<Record>) { return TradeCountOf(ItemAs<Record>(item)); });
}

std::string TDataSerieIdentifier::GetFileExtension() const { return TextsOf(Level).strExtension; }

std::string TDataSerieIdentifier::ToString() const {
  return fmt::format("[{}][{}, {} {} {} {}]", AssetID.ToString(), Offset, Factor, LevelToStr(Level),
                     ModifiedText(*this), AdjustedText(*this));
}

std::string TDataSerieIdentifier::ToKeyText() const {
  return fmt::format("{}_{}_{}_{}_{:d}_{:d}", AssetID.ToFileName(), Ord(Level), Offset, Factor, HasModifiedSerie,
                     Adjusted);
}

TFmtBlock DataSerieKeyToStr(const TDataSerieIdentifier& id) {
  return {" [%s][%d, %d %d %s %s]",
          {id.AssetID.ToString(), id.Offset, id.Factor, Ord(id.Level), ModifiedText(id), AdjustedText(id)}};
}

std::string IntTripleToStr(const TIntervalTicker& interval) {
  const TSerieLevel level = interval.Interval > lvVolume ? lvMinute : interval.Interval;
  return fmt::format("{}_{}_{}", Ord(level), interval.nOffset, interval.nFactor);
}

}  // namespace velmar
