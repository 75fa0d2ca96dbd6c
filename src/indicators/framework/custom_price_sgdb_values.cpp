// The readers of a price view: the bar at the cursor, adjusted and combined with the index source, dates as shown and
// as stored, the asset's trading parameters, the view's name and hash, sessions and the strategy values per bar.
#include <fmt/format.h>

#include <cmath>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/translator.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "loaders/asset_data.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "model/calendar/serie_dates.h"
#include "model/calendar/time_zone_manager.h"
#include "model/calendar/working_days.h"
#include "platform/date_time.h"
#include "platform/encodings.h"
#include "platform/hashes.h"
#include "series/adjust_manager.h"

namespace velmar {
namespace {

// Turns the bar under the view's cursor into the figures that charts and strategies read. A price
// goes from the asset's data, with corporate events applied where the level allows, through
// ApplyIndex, which combines it with the index source's bar; that bar must first be aligned with
// the cursor by AtualizaIndexIndex. Reads at another position borrow the cursor through ReadAt, so
// they share its state with the plain readers. Stored dates pass through the display conversion on
// the way out, and dates handed in for corporate events pass through the reverse one. Without data
// the readers fall back to zeros, empty values or neutral parameters.
constexpr std::string_view c_strUnit = "CustomPriceSGDBU";
// The dollar quote; a series indexed by it reads its daily bars below a day.
constexpr std::string_view c_strDollar = "DOLPT";

// An invalid or NaN date reads as 0.
TDateTime ValidDate(TDateTime dtDate) {
  // Zero is also what the date readers return without data, so a caller has one value to test for
  // "no date".
  return !std::isnan(dtDate) && dtDate >= MinValidDate && dtDate <= MaxValidDate ? dtDate : 0;
}

// Null both without data and when the data has no parent asset, so callers test this one result
// instead of two pointers.
TAsset* OwnerOf(const TData* data) { return data ? data->ParentAsset() : nullptr; }

}  // namespace

bool TCustomPriceSGDB::Adjusted() {
  const TDataSerieIdentifier id = GetDataSerieID();
  return id.IsIntraday() || id.IsDailySerie();
}

std::string TCustomPriceSGDB::SerieText() { return GetDataSerieID().ToString(); }

// Dates.

// Only intraday dates of foreign markets are shown in local time, and only when the user asked for it.
TRuvTimeZoneManager* TCustomPriceSGDB::LocalTimeZones(TDateTime dtDate) {
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  // A daily or longer date marks a whole day and must not be shifted: midnight moved to a zone
  // three hours behind would become 21:00 of the previous day. The range test keeps an empty or
  // broken date away from the zone conversion.
  if (!zones || !TRuvTimeZoneManager::ShowLocalTime() || IsDailyOrLongerLevel(m_nLevel) ||
      !IsDateInValidRange(dtDate) || !m_AssetID.IsForeignMarket()) {
    return nullptr;
  }
  return zones;
}

TDateTime TCustomPriceSGDB::ToDisplayTime(TDateTime dtDate) {
  TRuvTimeZoneManager* zones = LocalTimeZones(dtDate);
  return zones ? zones->ToLocalTime(m_AssetID.nBolsa, dtDate) : dtDate;
}

TDateTime TCustomPriceSGDB::ToSeriesTime(TDateTime dtDate) {
  // The same test decides both directions, so a date that was shown as stored is also taken back
  // unchanged.
  TRuvTimeZoneManager* zones = LocalTimeZones(dtDate);
  return zones ? zones->ToExchangeTime(m_AssetID.nBolsa, dtDate) : dtDate;
}

TDateTime TCustomPriceSGDB::GetDate() {
  return m_Dados ? ValidDate(ToDisplayTime(m_Dados->GetDate(m_nIndex, m_RegID))) : 0;
}

TDateTime TCustomPriceSGDB::GetExchangeDate() { return m_Dados ? ValidDate(m_Dados->GetDate(m_nIndex, m_RegID)) : 0; }

TDateTime TCustomPriceSGDB::LastDate() {
  // The later dereference of m_Dados has no null test of its own and relies on GetSize() giving 0
  // without data.
  const std::int32_t nCount = GetSize();
  return nCount > 0 ? ValidDate(ToDisplayTime(m_Dados->GetDate(nCount - 1, m_RegID))) : 0;
}

TQuoteIdentifier TCustomPriceSGDB::LastQuoteID() {
  const std::int32_t nCount = GetSize();
  // The date in this identifier stays as stored, unlike the one from GetQuoteID(), so the two must
  // not be compared directly for a foreign intraday series shown in local time.
  return nCount > 0 ? m_Dados->GetQuoteID(nCount - 1, m_RegID) : TQuoteIdentifier{};
}

TQuoteIdentifier TCustomPriceSGDB::GetQuoteIDFromIndex(std::int32_t a_nIndex) {
  if (!m_Dados) return {};
  TQuoteIdentifier id = m_Dados->GetQuoteID(a_nIndex, m_RegID);
  // Only the date is converted; the rest of the identifier stays as the data gave it. The result
  // is for showing, and a lookup in the series needs the stored date from GetExchangeQuoteID().
  id.dtDate = ToDisplayTime(id.dtDate);
  return id;
}

TQuoteIdentifier TCustomPriceSGDB::GetQuoteID() { return GetQuoteIDFromIndex(m_nIndex); }

TQuoteIdentifier TCustomPriceSGDB::GetExchangeQuoteID() {
  return m_Dados ? m_Dados->GetQuoteID(m_nIndex, m_RegID) : TQuoteIdentifier{};
}

std::int32_t TCustomPriceSGDB::GetQuoteNumber() {
  return m_Dados ? static_cast<std::int32_t>(m_Dados->GetQuoteNumber(m_nIndex, m_RegID)) : 0;
}

bool TCustomPriceSGDB::DateChanged() {
  // The first bar has no predecessor to compare with, so it does not count as a change of date.
  if (m_nIndex < 1 || !m_Dados) return false;
  // The whole part of a TDateTime is the day and the fraction the time: 45000.99 and 45001.01 give
  // 45000 and 45001, a change, while 45001.01 and 45001.60 do not. Stored dates are compared, so
  // the day is the series' own and not that of the local clock.
  return std::floor(m_Dados->GetDate(m_nIndex, m_RegID)) != std::floor(m_Dados->GetDate(m_nIndex - 1, m_RegID));
}

bool TCustomPriceSGDB::GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) {
  if (nPos < 0) return false;
  // There is no upper bound check here: a true result says only that nPos is not negative, and
  // without data the date starts from 0.
  const TDateTime stored = m_Dados ? m_Dados->GetDate(nPos, m_RegID) : 0;
  dtDate = bRawValue ? stored : bExchangeTime ? ToSeriesTime(stored) : ToDisplayTime(stored);
  return true;
}

bool TCustomPriceSGDB::GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) {
  const bool bInside = nPos >= 0;
  if (bInside && m_Dados) qidPos = m_Dados->GetQuoteID(nPos, m_RegID);
  qidPos.dtDate = ToDisplayTime(qidPos.dtDate);
  return bInside;
}

bool TCustomPriceSGDB::GetIndex(TDateTime dtDate, std::int32_t& nPos) {
  // The date is looked up as given, without conversion, so a date taken from the display has to go
  // through ToSeriesTime first.
  return m_Dados && m_Dados->GetIndex(dtDate, m_RegID, nPos);
}

bool TCustomPriceSGDB::GetIndex(const TQuoteIdentifier& qidPos, std::int32_t& nPos) {
  return m_Dados && m_Dados->IndexOf(m_RegID, qidPos, nPos);
}

// The index transform.

double TCustomPriceSGDB::ApplyIndex(double x) {
  // Without a source (an index of inflation or interest, or an asset not loaded) the price stands as it is.
  if (!m_bIndexed || !m_DataSerieIndexer || m_IndexerRegID < 0) return x;
  // With a price of 10, an asset multiplier of 2, a source close of 4 and an indexer multiplier of
  // 1, p is 20 and a is 4. Subtraction then gives 16, division 5, sum 24 and multiplication 80,
  // each scaled by m_dIndexMultiply at the end.
  const double p = x * m_nAssetMultiplier;
  // Whether the source is adjusted depends on its own registration, not on the level of this view.
  const bool bSourceAdjusted = m_DataSerieIndexer->GetDataSerieID(m_IndexerRegID).IsIntradayOrDaily();
  // m_nIndexIndex is taken as it stands. After the cursor moves, AtualizaIndexIndex has to run
  // first, or the price is combined with the source's close of another bar.
  const double a = m_DataSerieIndexer->GetClose(m_nIndexIndex, m_IndexerRegID, bSourceAdjusted) * m_nIndexerMultiplier;
  // A zero source value would divide by zero in a ratio, so for every indexing type the price
  // comes back with the asset multiplier applied but neither the source nor m_dIndexMultiply.
  if (a == 0) return p;
  double b = 0;
  switch (m_itIndexingType) {
    case TIndexingType::itSubtraction: b = p - a; break;
    case TIndexingType::itDivision: b = p / a; break;
    case TIndexingType::itSum: b = a + p; break;
    case TIndexingType::itMultiplication: b = a * p; break;
  }
  return m_dIndexMultiply * b;
}

void TCustomPriceSGDB::AtualizaIndexIndex() {
  // Finds the source's bar that belongs to the bar at the cursor, matching by quote identifier
  // because the two series can differ in length and their positions need not correspond.
  if (!m_bIndexed || !m_Dados || !m_DataSerieIndexer || m_IndexerRegID < 0) return;
  const std::int32_t nSourceCount = m_DataSerieIndexer->GetCount(m_IndexerRegID);
  // An empty source gives 0 rather than -1, which also keeps the bounds of the clamp below in
  // order.
  const std::int32_t k = std::max(nSourceCount - 1, 0);
  const TQuoteIdentifier id = m_Dados->GetQuoteID(m_nIndex, m_RegID);
  // When the source's last bar carries the same identifier, the search is spared.
  if (id == m_DataSerieIndexer->GetQuoteID(k, m_IndexerRegID)) {
    m_nIndexIndex = k;
    return;
  }
  // The result of IndexOf is not tested: the position starts at 0 and, whatever the search leaves
  // in it, the clamp brings it into 0 to k. With 50 source bars, k is 49 and a position of 50
  // becomes 49.
  std::int32_t index = 0;
  m_DataSerieIndexer->IndexOf(m_IndexerRegID, id, index);
  m_nIndexIndex = std::clamp(index, 0, k);
}

void TCustomPriceSGDB::UpdateIndexMultiply() {
  // Back to 1 first, so that a factor from an earlier source does not survive a change of
  // indexing.
  m_dIndexMultiply = 1;
  if (!m_bIndexed || !m_DataSerieIndexer) return;
  const TAsset* source = m_DataSerieIndexer->ParentAsset();
  // The segment is compared with the translated word, so the asset's segment text has to be in the
  // language that Translate returns.
  if (!source || source->Segmento() != Translate(c_strUnit, "Currencies")) return;
  // The factor is the currency's quote at the time of this call, not a value per bar: with a quote
  // of 1.25, ApplyIndex scales the combined price of old and new bars alike by 1.25 until the next
  // call.
  if (source->Ticker() != c_strDollar) m_dIndexMultiply = source->Quote().Close();
}

TAssetIdentifier TCustomPriceSGDB::IndexAssetID() const {
  return m_bIndexed && m_DataSerieIndexer ? m_DataSerieIndexer->AssetID() : TAssetIdentifier{};
}

// Prices at the cursor.

double TCustomPriceSGDB::Open() {
  double result = 0;
  // A failure inside the read is logged and becomes a price of 0 instead of reaching the caller.
  Guarded([&] { result = m_Dados ? ApplyIndex(m_Dados->GetOpen(m_nIndex, m_RegID, Adjusted())) : 0; },
          [&](const std::string& error) {
            TExceptionObject::SilentException(this,
                                              fmt::format("TCustomPriceSGDB.GetOpen : m_Dados is nil? {} ERROR={}",
                                                          BoolToLogText(m_Dados == nullptr), error));
            result = 0;
          });
  return result;
}

double TCustomPriceSGDB::Max() { return m_Dados ? ApplyIndex(m_Dados->GetMax(m_nIndex, m_RegID, Adjusted())) : 0; }
double TCustomPriceSGDB::Min() { return m_Dados ? ApplyIndex(m_Dados->GetMin(m_nIndex, m_RegID, Adjusted())) : 0; }
double TCustomPriceSGDB::Close() { return m_Dados ? ApplyIndex(m_Dados->GetClose(m_nIndex, m_RegID, Adjusted())) : 0; }
// Raw prices skip both the corporate events and the index source, even in an indexed view.
double TCustomPriceSGDB::OpenRaw() { return m_Dados ? m_Dados->GetOpen(m_nIndex, m_RegID, false) : 0; }
double TCustomPriceSGDB::CloseRaw() { return m_Dados ? m_Dados->GetClose(m_nIndex, m_RegID, false) : 0; }

TCandleInfo TCustomPriceSGDB::Price() {
  // The data's ready-made candle knows nothing of the index source, so each price goes through its
  // own reader. The order in the braces is open, close, low, high and has to match the fields of
  // TCandleInfo.
  if (m_bIndexed) return {Open(), Close(), Min(), Max()};
  return m_Dados ? m_Dados->GetPrice(m_nIndex, m_RegID, Adjusted()) : TCandleInfo{};
}

bool TCustomPriceSGDB::GetValue(const TCustomSGDB*, double& a_sValue) {
  // The call succeeds even without data; the value is then 0.
  a_sValue = Close();
  return true;
}

// Volumes and counts at the cursor.

double TCustomPriceSGDB::Volume() {
  if (!m_Dados) return 0;
  const double volume = m_Dados->GetVolume(m_nIndex, m_RegID, Adjusted());
  if (!m_bIndexed) return volume;
  // The index source applies to a price, not to a total, so the volume is broken down to an
  // average price, transformed and multiplied back. A volume of 5000 over 100 units averages 50;
  // divided by a source at 5, with multipliers of 1, it becomes 10 and the volume 1000.
  Extended q = QuantidadeExtended();
  if (const TAsset* asset = OwnerOf(m_Dados)) q *= static_cast<Extended>(asset->ContractMultiplier());
  // Without a quantity there is no average price to transform, and the division below would fail,
  // so the volume stays unindexed.
  if (q == 0) return volume;
  const auto nQtd = static_cast<double>(q);
  return nQtd * ApplyIndex(volume / nQtd);
}

double TCustomPriceSGDB::VolBuy() { return m_Dados ? ApplyIndex(m_Dados->GetVolBuy(m_nIndex, m_RegID, true)) : 0; }
double TCustomPriceSGDB::VolSell() { return m_Dados ? ApplyIndex(m_Dados->GetVolSell(m_nIndex, m_RegID, true)) : 0; }
// The side quantities ask for the adjusted figure at every level, whereas Quantidade() leaves that
// to Adjusted().
std::int64_t TCustomPriceSGDB::QtdBuy() { return m_Dados ? m_Dados->GetQtdBuy(m_nIndex, m_RegID, true) : 0; }
std::int64_t TCustomPriceSGDB::QtdSell() { return m_Dados ? m_Dados->GetQtdSell(m_nIndex, m_RegID, true) : 0; }
std::uint32_t TCustomPriceSGDB::NegBuy() { return m_Dados ? m_Dados->GetNegBuy(m_nIndex, m_RegID) : 0; }
std::uint32_t TCustomPriceSGDB::NegSell() { return m_Dados ? m_Dados->GetNegSell(m_nIndex, m_RegID) : 0; }
std::int64_t TCustomPriceSGDB::Quantidade() {
  return m_Dados ? m_Dados->GetQuantidade(m_nIndex, m_RegID, Adjusted()) : 0;
}

Extended TCustomPriceSGDB::QuantidadeExtended() {
  if (!m_Dados) return 0;
  const Extended q = m_Dados->GetQuantidadeExtended(m_nIndex, m_RegID, Adjusted());
  const TAsset* asset = OwnerOf(m_Dados);
  // The stored count is in steps of the asset's quantity increment: 250 steps of 0.01 are 2.5
  // units. Callers must not apply the increment a second time.
  return asset ? q * static_cast<Extended>(asset->QtdIncrement()) : q;
}

double TCustomPriceSGDB::QuantidadeConverted() {
  const auto q = static_cast<double>(Quantidade());
  TBaseDataLoader* loader = g_DataLoader;
  // The asset comes from the loader by identifier here, not from the data's parent; if it is not
  // found, the plain count is returned.
  const TAsset* asset = loader ? loader->GetAsset(m_AssetID) : nullptr;
  return asset ? q * asset->QtdIncrement() : q;
}

// QuantidadeExtended already counts in quantity increments. The volume is the asset's normalised one, which is what
// the calculation thread's view weighs, so that the price is the same on both.
double TCustomPriceSGDB::FinancialAverage() {
  const double q = static_cast<double>(QuantidadeExtended() * static_cast<Extended>(ContractMult()));
  // The fallback for a bar without quantity: a high of 12, a low of 9 and a close of 9 give 10.
  // The three prices are already indexed, as is the volume.
  const double hlc3 = (Max() + Min() + Close()) / 3;
  const TAsset* asset = OwnerOf(m_Dados);
  const double volume = asset ? asset->NormalizeVolume(Volume()) : Volume();
  const TDI1Terms terms{
      .nBolsa = m_AssetID.nBolsa, .dtMaturity = asset ? asset->Maturity() : TDateTime{0}, .dtDate = GetDate()};
  // The terms are passed for a DI1 ticker alone, and their presence is what tells the calculation
  // to treat the price as a rate.
  return FinancialAveragePrice(volume, q, hlc3, IsDI1Ticker(m_Ticker) ? &terms : nullptr);
}

std::int32_t TCustomPriceSGDB::BuyAgent() { return m_Dados ? m_Dados->GetBuyAgent(m_nIndex, m_RegID) : 0; }
std::int32_t TCustomPriceSGDB::SellAgent() { return m_Dados ? m_Dados->GetSellAgent(m_nIndex, m_RegID) : 0; }
std::uint32_t TCustomPriceSGDB::Negocios() { return m_Dados ? m_Dados->GetNegocios(m_nIndex, m_RegID) : 0; }
double TCustomPriceSGDB::Ajuste() { return m_Dados ? m_Dados->GetAjuste(m_nIndex, m_RegID) : 0; }
std::int64_t TCustomPriceSGDB::ContratosAbertos() { return m_Dados ? m_Dados->GetContratosOpen(m_nIndex, m_RegID) : 0; }
TQuoteType TCustomPriceSGDB::QuoteType() {
  return m_Dados ? m_Dados->GetQuoteType(m_nIndex, m_RegID) : TQuoteType::qtLegacy;
}
TTradeType TCustomPriceSGDB::GetTradeType() { return GetTradeTypeFromIndex(m_nIndex); }
TTradeType TCustomPriceSGDB::GetTradeTypeFromIndex(std::int32_t a_nIndex) {
  return m_Dados ? m_Dados->GetTradeType(a_nIndex, m_RegID) : TTradeType::ttNone;
}
const BMCotacao* TCustomPriceSGDB::BookMapCote() {
  return m_Dados ? m_Dados->GetBookMapCote(m_nIndex, m_RegID) : nullptr;
}
const QuoteRec* TCustomPriceSGDB::LastCotation() { return m_Dados ? m_Dados->GetLastCotation(m_RegID) : nullptr; }
TExtHoursInfo TCustomPriceSGDB::ExtendedHoursInfo() {
  return m_Dados ? m_Dados->GetExtendedHoursInfo(m_nIndex, m_RegID) : TExtHoursInfo{};
}

// The asset's trading parameters.

double TCustomPriceSGDB::PriceIncrement() {
  const TAsset* asset = OwnerOf(m_Dados);
  // A neutral increment of 1 rather than 0 lets a caller without an asset still divide by it.
  return asset ? asset->MinPriceIncrement() : 1.0;
}
std::int64_t TCustomPriceSGDB::GetMinOrderQty() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->MinOrderQtd() : 1;
}
double TCustomPriceSGDB::QtdIncrement() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->QtdIncrement() : 1.0;
}
double TCustomPriceSGDB::GetMinOrderIncrement() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->MinOrderIncrement() : 1.0;
}
double TCustomPriceSGDB::GetRotIncrement() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->QtdRotIncrement() : 1.0;
}
std::int64_t TCustomPriceSGDB::Lote() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->Lote() : 1;
}
std::int64_t TCustomPriceSGDB::GetRotLote() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->RotLote() : 1;
}
std::int64_t TCustomPriceSGDB::GetMinRotOrderQtd() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->MinRotOrderQtd() : 1;
}
std::int64_t TCustomPriceSGDB::GetMaxRotOrderQtd() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->MaxRotOrderQtd() : 1;
}
double TCustomPriceSGDB::ContractMult() {
  if (!m_Dados) return 1.0;
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->ContractMultiplier() : 1.0;
}
bool TCustomPriceSGDB::IsCripto() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset && asset->IsCripto();
}
std::string TCustomPriceSGDB::Setor() {
  const TAsset* asset = OwnerOf(m_Dados);
  return asset ? asset->Setor() : std::string{};
}
TCustomAsset* TCustomPriceSGDB::GetAssetObject() { return OwnerOf(m_Dados); }
TCustomAsset* TCustomPriceSGDB::GetCustomAsset() { return OwnerOf(m_Dados); }

std::int32_t TCustomPriceSGDB::GetFloatDigits() {
  // A ratio of two prices is no longer in the asset's own price steps, so its digits do not apply.
  if (m_bIndexed && m_itIndexingType == TIndexingType::itDivision) return 4;
  std::int32_t digits = 2;
  Guarded(
      [&] {
        if (const TAsset* asset = OwnerOf(m_Dados)) digits = asset->FloatDigits();
      },
      [&](const std::string&) {
        TExceptionObject::SilentException(this, "TCustomPriceSGDB.GetFloatDigits: GetFloatDigits Error");
        // Sets the default again after a failure, so the caller gets a usable number of digits.
        digits = 2;
      });
  return digits;
}

// Best offers of the asset's quote.

namespace {

template <class Read>
bool ReadOffer(const TData* data, double& dValue, Read&& read) {
  // Zero stands for "no offer": the value is cleared first and a zero that is read counts as
  // failure, so a missing asset and an empty side look the same to the caller.
  dValue = 0;
  if (const TAsset* asset = OwnerOf(data)) dValue = read(asset->Quote());
  return dValue != 0;
}

}  // namespace

bool TCustomPriceSGDB::GetBidPrice(double& dValue) {
  return ReadOffer(m_Dados, dValue, [](const TAssetQuote& q) { return q.BuyOfferPrice(); });
}
bool TCustomPriceSGDB::GetBidSize(double& dValue) {
  return ReadOffer(m_Dados, dValue, [](const TAssetQuote& q) { return static_cast<double>(q.BuyOfferQtd()); });
}
bool TCustomPriceSGDB::GetAskPrice(double& dValue) {
  return ReadOffer(m_Dados, dValue, [](const TAssetQuote& q) { return q.SellOfferPrice(); });
}
bool TCustomPriceSGDB::GetAskSize(double& dValue) {
  return ReadOffer(m_Dados, dValue, [](const TAssetQuote& q) { return static_cast<double>(q.SellOfferQtd()); });
}
bool TCustomPriceSGDB::GetBookSpread(double& dValue) {
  // Offers at 10.00 and 10.02 give 0.02; equal offers give 0 and therefore false.
  return ReadOffer(m_Dados, dValue, [](const TAssetQuote& q) { return q.SellOfferPrice() - q.BuyOfferPrice(); });
}

// Corporate events.

std::int64_t TCustomPriceSGDB::AjustaQuantidade(std::int64_t nQtd, TDateTime dtData) {
  TAdjustAsset* adjust = m_Dados ? m_Dados->AdjustAsset() : nullptr;
  // Callers pass dates as shown, while corporate events are looked up by exchange time, hence the
  // conversion back. Without an adjuster the quantity is unchanged.
  return adjust ? adjust->AjustaQuantidade(nQtd, ToSeriesTime(dtData)) : nQtd;
}

std::int64_t TCustomPriceSGDB::DesajustaQuantidade(std::int64_t nQtd, TDateTime dtData) {
  TAdjustAsset* adjust = m_Dados ? m_Dados->AdjustAsset() : nullptr;
  return adjust ? adjust->DesajustaQuantidade(nQtd, ToSeriesTime(dtData)) : nQtd;
}

double TCustomPriceSGDB::AjustaDado(double fValue, TDateTime dtData, bool bAllowedNegativeValues) {
  // Values of crypto assets are returned as they came, without consulting the corporate events.
  if (!m_Dados || IsCripto()) return fValue;
  return m_Dados->AjustaDado(fValue, ToSeriesTime(dtData), bAllowedNegativeValues);
}

double TCustomPriceSGDB::DesajustaDado(double fValue, TDateTime dtData) {
  TAdjustAsset* adjust = m_Dados ? m_Dados->AdjustAsset() : nullptr;
  return adjust ? adjust->DesajustaPreco(fValue, ToSeriesTime(dtData)) : fValue;
}

bool TCustomPriceSGDB::HasAjuste() {
  TAdjustAsset* adjust = m_Dados ? m_Dados->AdjustAsset() : nullptr;
  return adjust && adjust->AdjustCount() > 0;
}

// Name and hash.

std::string TCustomPriceSGDB::GetName() {
  const TAsset* asset = OwnerOf(m_Dados);
  if (!asset) return {};
  // The book map is tested before indexing, so its name carries the ticker and, for a crypto
  // asset, the exchange, but no index source.
  if (m_nLevel == TSerieLevel::lvBookMap) {
    std::string name = LevelToDisplayStr(TSerieLevel::lvBookMap) + " - " + asset->Ticker();
    if (asset->IsCripto()) {
      const TExchangeManager* exchanges = g_ExchangeManager;
      if (exchanges) name += "|" + exchanges->GetExchangeDisplayName(asset->Bolsa());
    }
    return name;
  }
  if (!m_bIndexed || !m_DataSerieIndexer) return asset->Description();
  const TAsset* source = m_DataSerieIndexer->ParentAsset();
  if (!source) return asset->Description();
  // Nothing is put between the description and the translated word, so any separator has to come
  // with the translation. Other sources are named after a slash, as in "A/B".
  if (source->Ticker() == c_strDollar) return asset->Description() + Translate(c_strUnit, "Dollarized");
  return asset->Description() + "/" + source->Description();
}

std::uint64_t TCustomPriceSGDB::GetUniqueHash() {
  if (m_nUniqueHash != 0) return m_nUniqueHash;
  // The text is hashed as UTF-16 units, so an accented letter such as é counts as one unit and not
  // as its two UTF-8 bytes. Changing the encoding or the order of the parts changes every hash.
  const std::u16string text = Utf8ToUtf16(m_AssetID.ToFileName() + "_" + GetName() + "_" + Description() + "_");
  std::uint64_t h = 0;
  // Mixing after each unit makes the order count, so "ab" and "ba" do not simply add up to the
  // same sum.
  for (const char16_t c : text) h = Fmix64(h + c);
  // The first result is kept and later calls return it without building the name again. Should the
  // hash itself be 0, it is just computed anew on each call.
  m_nUniqueHash = h;
  return m_nUniqueHash;
}

// Sessions.

TDateTime TCustomPriceSGDB::IncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) {
  TBaseDataLoader* loader = g_DataLoader;
  // Without a loader there is no calendar to count with, and the date comes back unchanged.
  if (!loader) return dtDate;
  return loader->AfterManager().IncSessions(m_AssetID.nBolsa, nCount, bAllMarketDays, m_Ticker, dtDate);
}

TDateTime TCustomPriceSGDB::DateOfMarket(TDateTime dtDate) {
  TBaseDataLoader* loader = g_DataLoader;
  if (!loader) return dtDate;
  return loader->AfterManager().DateOfMarket(m_AssetID.nBolsa, m_Ticker, dtDate);
}

// The last moment of a day is kept apart from the day, whose other moments share one entry.
TDateTime TCustomPriceSGDB::CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool bAllMarketDays) {
  // With a count of 2, 10:15 and 16:40 of one day both use the key of that midnight, while
  // 23:59:59.999 keeps a key of its own. The entry holds the result for the moment that asked
  // first.
  const bool bDayEnd = MilliSecondOfTheDay(dtDate) == MSecsPerDay - 1;
  const std::string key = DateTimeToLogStr(bDayEnd ? dtDate : std::floor(dtDate)) + "_" + std::to_string(nCount);
  if (const auto found = m_dctCachedSessions.find(key); found != m_dctCachedSessions.end()) return found->second;
  const TDateTime result = IncSessions(dtDate, nCount, bAllMarketDays);
  m_dctCachedSessions.emplace(key, result);
  return result;
}

// Values at another bar, and the strategy values.

template <class Read>
auto TCustomPriceSGDB::ReadAt(std::int32_t nPos, Read&& read) {
  // The callback realigns the index source's bar from m_nIndex, so it has to run once the cursor
  // is on nPos. The lambda given as read may therefore use the cursor readers as if nPos were the
  // current bar.
  return ReadAtCursor(
      m_nIndex, m_nIndexIndex, nPos, [this] { AtualizaIndexIndex(); }, read);
}

bool TCustomPriceSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  // Strategy values live in the view and not in the asset's data, so they are answered before the
  // limits for items 0 to 5 and for negative positions apply.
  if (TStrategyValues::IsKey(nItemIndex)) return m_dctStrategyCalcs.Get(nItemIndex, nPos, dValue);
  if (nItemIndex < 0 || nItemIndex > 5 || nPos < 0) return false;
  const bool bAdjusted = Adjusted();
  dValue = ReadAt(nPos, [&]() -> double {
    if (m_bIndexed) {
      // These readers take no position; they work because ReadAt has put the cursor on nPos, and
      // they are used because they apply the index source, which the direct reads below do not.
      switch (nItemIndex) {
        case 0: return Close();
        case 1: return Volume();
        // The count is turned into units, as in the unindexed case: 300 steps of 0.1 are 30.
        case 2: return static_cast<double>(Quantidade()) * QtdIncrement();
        case 3: return Open();
        case 4: return Max();
        default: return Min();
      }
    }
    if (!m_Dados) return 0;
    switch (nItemIndex) {
      case 0: return m_Dados->GetClose(nPos, m_RegID, bAdjusted);
      case 1: return m_Dados->GetVolume(nPos, m_RegID, bAdjusted);
      case 2: return static_cast<double>(m_Dados->GetQuantidade(nPos, m_RegID, bAdjusted)) * QtdIncrement();
      case 3: return m_Dados->GetOpen(nPos, m_RegID, bAdjusted);
      case 4: return m_Dados->GetMax(nPos, m_RegID, bAdjusted);
      default: return m_Dados->GetMin(nPos, m_RegID, bAdjusted);
    }
  });
  return true;
}

bool TCustomPriceSGDB::GetBasicValue(std::int32_t nPos, double& dValue, TSerieValueType a_ValueType) {
  dValue = 0;
  // Unlike GetBasicItem, this also refuses positions past the last bar, and the value is then 0
  // rather than left as it was.
  if (nPos < 0 || nPos >= GetSize()) return false;
  dValue = ReadAt(nPos, [&] { return ValueOfType(*this, a_ValueType); });
  return true;
}

bool TCustomPriceSGDB::GetNeg(std::int32_t nPos, std::int64_t& nValue) {
  if (nPos < 0) return false;
  nValue = ReadAt(nPos, [&]() -> std::int64_t {
    // Both branches read the same bar, since the cursor stands on nPos here; a count of trades is
    // not a price and is not combined with the source.
    if (m_bIndexed) return Negocios();
    return m_Dados ? m_Dados->GetNegocios(nPos, m_RegID) : 0;
  });
  return true;
}

void TCustomPriceSGDB::SetBasicItem(std::int32_t nPos, const SeriesRec& Item, std::int64_t nItemIndex) {
  // Of the record only dValue is kept. The current bar count goes along with the position.
  m_dctStrategyCalcs.Set(nItemIndex, nPos, Item.dValue, Count());
}

// Clears the strategy values alone; the cached sessions, the hash and the cursor stay as they are.
void TCustomPriceSGDB::Reset() { m_dctStrategyCalcs.Clear(); }

}  // namespace velmar
