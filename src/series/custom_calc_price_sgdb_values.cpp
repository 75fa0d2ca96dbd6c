// The values of a calculation view: the item at the cursor, indexed by a second asset when the view is indexed, the
// asset's trading parameters, the name and hash of the view and the values that the strategy engine keeps beside it.
#include <fmt/format.h>

#include <cmath>

#include "assets/custom_asset.h"
#include "calc/calc_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/translator.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "platform/date_time.h"
#include "platform/encodings.h"
#include "series/calc_adjust_asset.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

// Reads a calculation view at its cursor and combines the prices with a second asset when the view
// is indexed. The getters take the item at m_nIndex from the series; prices and aggressor volumes
// then pass through IndexValue, which uses the indexer's close at m_nIndexIndex or an accumulated
// percent. Both positions must belong together, so AtualizaIndexIndex has to run between a cursor
// move and an indexed read, and ReadAt takes care of that for reads at another position. SetIndex
// builds the index, then refreshes the multiplier and the position, in that order. Without a
// series or calculation data, the getters fall back to neutral values such as 0 or 1.
constexpr std::string_view c_strUnit = "CustomCalcPriceSGDBU";
// The dollar quote that dollarizes a series, which only its daily bars can do below a day.
constexpr std::string_view c_strDollar = "DOLPT";

// Signed, in whole seconds.
std::int64_t SecondsFrom(TDateTime from, TDateTime to) {
  return (DateTimeToMilliseconds(to) - DateTimeToMilliseconds(from)) / 1'000;
}

// This is the 64-bit finalizer of MurmurHash3. Each step can be reversed, so different inputs give
// different results, and 0 is the only input that gives 0, which GetUniqueHash relies on.
std::uint64_t Finalize(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

// Prices at the cursor.

double TCustomCalcPriceSGDB::GetOpen() { return m_DataSerie ? IndexValue(m_DataSerie->GetOpen(m_nIndex)) : 0; }
double TCustomCalcPriceSGDB::GetMax() { return m_DataSerie ? IndexValue(m_DataSerie->GetMax(m_nIndex)) : 0; }
double TCustomCalcPriceSGDB::GetMin() { return m_DataSerie ? IndexValue(m_DataSerie->GetMin(m_nIndex)) : 0; }
double TCustomCalcPriceSGDB::GetClose() { return m_DataSerie ? IndexValue(m_DataSerie->GetClose(m_nIndex)) : 0; }
double TCustomCalcPriceSGDB::CloseRaw() { return m_DataSerie ? m_DataSerie->GetCloseRaw(m_nIndex) : 0; }
double TCustomCalcPriceSGDB::VolBuy() { return m_DataSerie ? IndexValue(m_DataSerie->GetVolBuy(m_nIndex)) : 0; }
double TCustomCalcPriceSGDB::VolSell() { return m_DataSerie ? IndexValue(m_DataSerie->GetVolSell(m_nIndex)) : 0; }

// Other figures at the cursor.

std::int64_t TCustomCalcPriceSGDB::QtdBuy() { return m_DataSerie ? m_DataSerie->GetQtdBuy(m_nIndex) : 0; }
std::int64_t TCustomCalcPriceSGDB::QtdSell() { return m_DataSerie ? m_DataSerie->GetQtdSell(m_nIndex) : 0; }
std::int64_t TCustomCalcPriceSGDB::NegBuy() { return m_DataSerie ? m_DataSerie->GetNegBuy(m_nIndex) : 0; }
std::int64_t TCustomCalcPriceSGDB::NegSell() { return m_DataSerie ? m_DataSerie->GetNegSell(m_nIndex) : 0; }
std::int64_t TCustomCalcPriceSGDB::Quantidade() { return m_DataSerie ? m_DataSerie->GetQuantidade(m_nIndex) : 0; }
Extended TCustomCalcPriceSGDB::QuantidadeExtended() {
  return m_DataSerie ? m_DataSerie->GetQuantidadeExtended(m_nIndex) : 0;
}
std::int32_t TCustomCalcPriceSGDB::BuyAgent() { return m_DataSerie ? m_DataSerie->GetBuyAgent(m_nIndex) : 0; }
std::int32_t TCustomCalcPriceSGDB::SellAgent() { return m_DataSerie ? m_DataSerie->GetSellAgent(m_nIndex) : 0; }
std::uint32_t TCustomCalcPriceSGDB::Negocios() { return m_DataSerie ? m_DataSerie->GetNegocios(m_nIndex) : 0; }
double TCustomCalcPriceSGDB::Ajuste() { return m_DataSerie ? m_DataSerie->GetAjuste(m_nIndex) : 0; }
std::int64_t TCustomCalcPriceSGDB::ContratosAbertos() {
  return m_DataSerie ? m_DataSerie->GetContratosOpen(m_nIndex) : 0;
}
const BMCotacao* TCustomCalcPriceSGDB::BookMapCote() {
  return m_DataSerie ? m_DataSerie->GetBookMapCote(m_nIndex) : nullptr;
}
TQuoteType TCustomCalcPriceSGDB::QuoteType() {
  return m_DataSerie ? m_DataSerie->GetQuoteType(m_nIndex) : TQuoteType{};
}
TTradeType TCustomCalcPriceSGDB::GetTradeType() {
  return m_DataSerie ? m_DataSerie->GetTradeType(m_nIndex) : TTradeType{};
}

// The record is not copied: the pointer looks straight into the bytes that the series hands out.
// An item shorter than a QuoteRec is refused, since reading it as one would run past its end.
const QuoteRec* TCustomCalcPriceSGDB::Quote() {
  if (!m_DataSerie || m_nIndex < 0 || m_nIndex >= GetSize()) return nullptr;
  TByteSpan item;
  if (!m_DataSerie->GetData(m_nIndex, item) || item.size() < sizeof(QuoteRec)) return nullptr;
  return reinterpret_cast<const QuoteRec*>(item.data());
}

// A quantity of 250 with an increment of 0.01 gives 2.5.
double TCustomCalcPriceSGDB::QuantidadeConverted() { return static_cast<double>(Quantidade()) * QtdIncrement(); }
double TCustomCalcPriceSGDB::QtdBuyConverted() { return static_cast<double>(QtdBuy()) * QtdIncrement(); }
double TCustomCalcPriceSGDB::QtdSellConverted() { return static_cast<double>(QtdSell()) * QtdIncrement(); }

// Both outputs are zeroed first, so a caller without a series sees an empty page with no items.
TByteSpan TCustomCalcPriceSGDB::GetQuoteFrame(std::int32_t& nPosWithinFrame, std::int32_t& nFrameItemCount) {
  nPosWithinFrame = nFrameItemCount = 0;
  return m_DataSerie ? m_DataSerie->GetDataFrame(m_nIndex, nPosWithinFrame, nFrameItemCount) : TByteSpan{};
}

// The first item has no predecessor and counts as unchanged. Cutting off the time of day makes
// 23:50 and 00:10 of the next day differ although only 20 minutes lie between them.
bool TCustomCalcPriceSGDB::DateChanged() {
  if (!m_DataSerie || m_nIndex <= 0) return false;
  return std::floor(m_DataSerie->GetDate(m_nIndex)) != std::floor(m_DataSerie->GetDate(m_nIndex - 1));
}

std::int64_t TCustomCalcPriceSGDB::Duration() {
  const std::int32_t nSize = GetSize();
  if (m_nIndex < 0 || m_nIndex >= nSize) return 0;
  const TDateTime t = m_DataSerie->GetDate(m_nIndex);
  const TDateTime e = GetMarketSession().dtEndAfter;
  std::int64_t nSeconds = 0;
  if (m_nIndex < nSize - 1) {
    const TDateTime n = m_DataSerie->GetDate(m_nIndex + 1);
    // A bar lasts until the next one starts, unless the session ends first. A bar at 17:55 with
    // the session ending at 18:00 and the next bar on the following morning lasts 300 seconds, not
    // the whole night.
    nSeconds = e > t && e > n ? SecondsFrom(t, n) : SecondsFrom(t, e);
  } else {
    // The last bar may still be running, so it counts up to the server clock but not past the end
    // of the session.
    nSeconds = SecondsFrom(t, std::min(ServerClock(), e));
  }
  // Two items in the same second, or an item after the session's end, would give 0 or less; 1
  // keeps the result usable as a divisor.
  return nSeconds <= 0 ? 1 : nSeconds;
}

// The volume at the cursor. An indexed view indexes its average price and multiplies it back.
double TCustomCalcPriceSGDB::Volume() {
  if (!m_DataSerie || !m_Dados) return 0;
  TCustomAsset& asset = m_Dados->ParentAsset();
  double v = asset.NormalizeVolume(m_DataSerie->GetVolume(m_nIndex));
  // The product is formed in Extended and narrowed to double only at the end, which keeps the
  // precision of large quantities.
  const double q = static_cast<double>(QuantidadeExtended() * static_cast<Extended>(asset.ContractMultiplier()));
  // Without an index the volume stands as it is; a zero quantity has no average price and would
  // divide by zero.
  if (!m_bIndexed || q == 0) return v;
  // A volume of 50,000 over 100 contracts with a multiplier of 5 gives 50,000 / 500 = 100 as the
  // average price.
  const double p = v / q;
  if (m_bIsDI1Contract) {
    // For a DI1 contract the average is a unit price while the indexed prices are rates. It is
    // therefore turned into a rate, indexed as one and turned back into a unit price before the
    // quantity is multiplied in again.
    const double rate = IndexValue(CalcDI1PUVolume(m_AssetID.nBolsa, p, asset.Maturity(), GetDate()));
    v = CalcDI1PU(m_AssetID.nBolsa, false, rate, asset.Maturity(), GetDate()) * q;
    return std::isnan(v) ? 0 : v;
  }
  // With the average of 100 from 500 units, an index that subtracts 10 leaves 90, so the volume
  // becomes 45,000.
  return IndexValue(p) * q;
}

double TCustomCalcPriceSGDB::FinancialAverage() {
  // High, low and close are already indexed here. The value is needed on both paths:
  // FinancialAveragePrice receives it too, and without a quantity it is the result.
  const double hlc3 = (GetMax() + GetMin() + GetClose()) / 3;
  const double dContractMultiplier = ContractMult();
  const double dQtdIncrement = QtdIncrement();
  const Extended nQtdExtended = QuantidadeExtended();
  const double q = static_cast<double>(nQtdExtended * static_cast<Extended>(dContractMultiplier) *
                                       static_cast<Extended>(dQtdIncrement));
  if (q != 0) {
    const TDI1Terms terms{.nBolsa = m_AssetID.nBolsa, .dtMaturity = MaturityDate(), .dtDate = GetDate()};
    return FinancialAveragePrice(Volume(), q, hlc3, m_bIsDI1Contract ? &terms : nullptr);
  }
  // The flag belongs to the view, so a long run of bars without quantity writes one line instead
  // of one per bar.
  if (!m_bLoggedFinancialAverageFallback) {
    m_bLoggedFinancialAverageFallback = true;
    AppendLogCalc(
        "TCustomCalcPriceSGDB.GetValueByType: Fallback HLC3 (dQtd=0) | {} ChartInterval={} ChartOffset={} Date={} "
        "QuantidadeExtended={} ContractMultiplier={} QtdIncrement={} Volume={} FallbackHLC3={}",
        m_AssetID.ToString(), LevelToDisplayStr(m_nLevel), m_nOffset, DateTimeToStr(GetDate()),
        static_cast<double>(nQtdExtended), dContractMultiplier, dQtdIncrement, Volume(), hlc3);
  }
  return hlc3;
}

double TCustomCalcPriceSGDB::GetValueByType(TSerieValueType a_ValueType) { return ValueOfType(*this, a_ValueType); }

// A price view has one value per item, its close, so this method and the three after it ignore the
// sender and answer with it. They return true even without a series, when the close reads as 0.
bool TCustomCalcPriceSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = GetClose();
  return true;
}

bool TCustomCalcPriceSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = GetClose();
  return true;
}

bool TCustomCalcPriceSGDB::GetDoubleValue(const TCustomCalcSGDB*, double& a_sValue1, double& a_sValue2) {
  a_sValue1 = a_sValue2 = GetClose();
  return true;
}

// Assign replaces whatever the caller's vector held, leaving exactly one element.
bool TCustomCalcPriceSGDB::GetIndicatorValues(const TCustomCalcSGDB*, std::vector<double>& a_arValues) {
  a_arValues.assign(1, GetClose());
  return true;
}

// Indexing.

struct TCustomCalcPriceSGDB::TPercentIndex {
  // The identifier and ticker are kept here because a rate index leaves m_DadosIndexador null, and
  // IndexAssetID and GetName still have to name the index.
  TAssetIdentifier AssetID;
  std::string strTicker;
  std::unique_ptr<TCustomCalcPriceSGDB> DailyView;  // the calculator's base: it goes after it
  TCalcIndicatorPtr Calculator;
};

// The header only declares TPercentIndex, so its owner there cannot delete it by default. This
// operator stands where the type is complete.
void TCustomCalcPriceSGDB::TPercentIndexDeleter::operator()(TPercentIndex* Index) const noexcept {
  std::unique_ptr<TPercentIndex>{Index}.reset();
}

TCalcIndicatorData* TCustomCalcPriceSGDB::PercentIndex() const {
  return m_PercentIndex ? m_PercentIndex->Calculator.get() : nullptr;
}

// Unregistering needs both pointers, so it comes before they are cleared. m_bIndexed is left
// alone: until the caller sets up another index, IndexValue finds neither source and returns its
// input.
void TCustomCalcPriceSGDB::ReleaseIndex() {
  if (m_DataSerieIndexer && m_DadosIndexador) m_DadosIndexador->Unreg(m_DataSerieIndexer, this);
  m_DataSerieIndexer = nullptr;
  m_DadosIndexador = nullptr;
  m_PercentIndex.reset();
}

// The new indexer is looked up before the old one is released, so an unknown asset or a failed
// lookup leaves the present index in force. After that the old registration goes first, and one of
// two forms is built: an accumulated percent for inflation and interest, or a second registered
// series for the rest.
void TCustomCalcPriceSGDB::SetIndex(const TAssetIdentifier& AssetID, bool bChangeType, TIndexingType itIndexingType,
                                    std::int32_t a_nAssetMultiplier, std::int32_t a_nIndexerMultiplier) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return;
  TCalcAsset* indexer = nullptr;
  Guarded([&] { indexer = daemon->AssetManager().GetAsset(AssetID, {.bCreateAsset = true}); },
          [&](const std::string& error) {
            indexer = nullptr;
            AppendLogError("TCustomCalcPriceSGDB.SetIndex: {} | ERROR={}", AssetID.ToString(), error);
          });
  if (!indexer) return;
  if (m_bIndexed) ReleaseIndex();
  m_bIndexed = true;
  TCalcData* data = indexer->CalcData();
  const std::string& segment = indexer->Segmento();
  // The segment is compared with translated names, so both must be in the same language for a rate
  // index to be recognized.
  const bool bRateIndex = segment == Translate(c_strUnit, "Inflation") || segment == Translate(c_strUnit, "Interest");
  if (!data) {
    // An asset without calculation data cannot index; the prices then pass through unchanged,
    // although the type and multipliers below are still stored.
    m_bIndexed = false;
  } else if (bRateIndex) {
    // An inflation or interest index deflates by its percentages accumulated day by day.
    auto index = std::unique_ptr<TPercentIndex, TPercentIndexDeleter>(std::make_unique<TPercentIndex>().release());
    index->AssetID = AssetID;
    index->strTicker = indexer->Ticker();
    // The view is daily whatever the level of this one, and has no indexer of its own.
    index->DailyView = std::make_unique<TCustomCalcPriceSGDB>(*data, false, TFrequencySerieUpdate::fsuUnknown, nullptr,
                                                              1, 1, TSerieLevel::lvDay);
    index->Calculator = TCalcIndicatorManager::CreateIndicatorByType(
        -1, index->DailyView.get(), IndicatorType::itPercentAcum, {}, TBaseSerieReference::bsrNone);
    if (index->Calculator) {
      // The index is taken over only with a calculator, because the other methods use the
      // calculator without testing it.
      m_PercentIndex = std::move(index);
    } else {
      m_bIndexed = false;
    }
  } else {
    // The indexer normally follows the view's own level, offset and factor, so that bars pair up.
    // Under a view below a day, the dollar quote is registered as single daily bars instead.
    const bool bOwnLevel = AssetID.strTicker != c_strDollar || IsDailyOrLongerLevel(m_nLevel);
    m_DadosIndexador = data;
    m_DataSerieIndexer =
        bOwnLevel
            ? data->Registrate(m_nLevel, m_nOffset, m_nFactor, this, 0, 0, TFrequencySerieUpdate::fsuUnknown, false)
            : data->Registrate(TSerieLevel::lvDay, 1, 1, this, 0, 0, TFrequencySerieUpdate::fsuUnknown, false);
  }
  // With bChangeType false the operation chosen earlier stays, so the asset can be exchanged while
  // a division remains a division.
  if (bChangeType) m_itIndexingType = itIndexingType;
  m_nAssetMultiplier = a_nAssetMultiplier;
  m_nIndexerMultiplier = a_nIndexerMultiplier;
  // The order matters for a rate index: RefreshIndexMultiply moves the calculator to its last day,
  // and AtualizaIndexIndex then brings it back to the day of the cursor.
  RefreshIndexMultiply();
  AtualizaIndexIndex();
}

// The asset's multiplier is applied to the price and the indexer's to the second operand; the
// chosen operation joins the two, and the index multiplier scales the outcome.
double TCustomCalcPriceSGDB::IndexValue(double x) {
  if (!m_bIndexed || (!m_DataSerieIndexer && !m_PercentIndex)) return x;
  const double v = x * m_nAssetMultiplier;
  double y = 0;
  double m = m_sIndexMultiply;
  if (m_PercentIndex) {
    // A day without an accumulated percent counts as no change.
    double dPercent = 0;
    if (!m_PercentIndex->Calculator->GetValue(this, dPercent)) dPercent = 0;
    // With 5 percent accumulated at the cursor and 12 at the last day, y is 1.05 and m is 1.12.
    // Under division a price of 100 becomes 100 / 1.05 * 1.12, about 106.67, which restates it at
    // the level of the last day.
    y = dPercent * m_nIndexerMultiplier / 100 + 1;
    m = m_sIndexMultiply / 100 + 1;
  } else if (m_DataSerieIndexer) {
    y = m_DataSerieIndexer->GetClose(m_nIndexIndex) * m_nIndexerMultiplier;
  }
  // A second operand of 0, such as a missing close, would break the division, so the price keeps
  // only its own multiplier.
  if (y == 0) return v;
  double r = 0;
  // For v = 10 and y = 4 the cases give 6, 2.5, 14 and 40.
  switch (m_itIndexingType) {
    case TIndexingType::itSubtraction: r = v - y; break;
    case TIndexingType::itDivision: r = v / y; break;
    case TIndexingType::itSum: r = v + y; break;
    case TIndexingType::itMultiplication: r = v * y; break;
  }
  return m * r;
}

// A currency indexer other than the dollar quote gives its last daily close as multiplier.
void TCustomCalcPriceSGDB::RefreshIndexMultiply() {
  // Starting from 1 keeps the multiplier of an earlier indexer from surviving a change of index.
  m_sIndexMultiply = 1.0;
  // The percent accumulated up to the index's last day; without one, no change at all.
  if (m_bIndexed && m_PercentIndex) {
    TCalcIndicatorData& percent = *m_PercentIndex->Calculator;
    // The calculator is shared with IndexValue, so this move must be followed by
    // AtualizaIndexIndex before the next indexed read.
    percent.NextAll();
    double dPercent = 0;
    m_sIndexMultiply = percent.GetValue(this, dPercent) ? dPercent : 0;
    return;
  }
  if (!m_bIndexed || !m_DataSerieIndexer || !m_DadosIndexador) return;
  const TCustomAsset& indexer = m_DadosIndexador->ParentAsset();
  if (indexer.Segmento() == Translate(c_strUnit, "Currencies") && indexer.Ticker() != c_strDollar) {
    // Dividing by the indexer and multiplying by its last close restates the price: 100 at a close
    // of 5, with 5.5 as the last one, gives 100 / 5 * 5.5 = 110.
    m_sIndexMultiply = m_DadosIndexador->GetDailyClose(m_DadosIndexador->GetAbsoluteDailyCount() - 1, false);
  }
}

// A rate index moves its calculator, while a second series only gets a new m_nIndexIndex. Both are
// placed by the identifier at the cursor, since positions in the two series need not match.
void TCustomCalcPriceSGDB::AtualizaIndexIndex() {
  if (m_bIndexed && m_Dados && m_PercentIndex) {
    TCalcIndicatorData& percent = *m_PercentIndex->Calculator;
    const TQuoteIdentifier cursor = GetQuoteID();
    std::int32_t nDelta = 0;
    percent.DeltaBetweenActualData(cursor.dtDate, cursor.nQuoteNumber, nDelta);
    // The distance is signed: 3 steps forward, while -3 becomes PriorN(3).
    nDelta > 0 ? percent.NextN(nDelta) : percent.PriorN(-nDelta);
    return;
  }
  if (!m_bIndexed || !m_Dados || !m_DataSerieIndexer || !m_DataSerie) return;
  const std::int32_t nSize = m_DataSerieIndexer->GetSize();
  // The last item is tried first, which spares the search when the cursor stands on the same
  // newest bar.
  m_nIndexIndex = std::max(nSize - 1, 0);
  const TQuoteIdentifier cursor = GetQuoteID();
  if (cursor == m_DataSerieIndexer->GetQuoteID(m_nIndexIndex)) return;
  std::int32_t nPos = 0;
  m_DataSerieIndexer->IndexOf(cursor, nPos);
  // The clamp keeps the position inside the indexer's series. With an empty one, min(nPos, -1)
  // gives at most -1 and the outer max turns that into 0.
  m_nIndexIndex = std::max(std::min(nPos, nSize - 1), 0);
}

// A rate index answers from its own record, a second series through its data, and a view without
// either gives an empty identifier.
TAssetIdentifier TCustomCalcPriceSGDB::IndexAssetID() const {
  if (m_PercentIndex) return m_PercentIndex->AssetID;
  return m_DadosIndexador ? m_DadosIndexador->AssetID() : TAssetIdentifier{};
}

// The asset's parameters.

TCustomAsset* TCustomCalcPriceSGDB::GetAsset() { return m_Dados ? &m_Dados->ParentAsset() : nullptr; }

// The fallbacks from here on are chosen to be harmless in arithmetic: increments, lots and
// multipliers are 1, so a product with them changes nothing, and prices show 2 digits.
std::int32_t TCustomCalcPriceSGDB::GetFloatDigits() { return m_Dados ? m_Dados->ParentAsset().FloatDigits() : 2; }
double TCustomCalcPriceSGDB::PriceIncrement() { return m_Dados ? m_Dados->ParentAsset().MinPriceIncrement() : 1; }
double TCustomCalcPriceSGDB::ContractMult() { return m_Dados ? m_Dados->ParentAsset().ContractMultiplier() : 1; }
TDateTime TCustomCalcPriceSGDB::MaturityDate() { return m_Dados ? m_Dados->ParentAsset().Maturity() : 0; }
bool TCustomCalcPriceSGDB::IsCripto() { return m_Dados && m_Dados->ParentAsset().IsCripto(); }
std::string TCustomCalcPriceSGDB::Setor() { return m_Dados ? m_Dados->ParentAsset().Setor() : std::string{}; }
std::int64_t TCustomCalcPriceSGDB::Lote() { return m_Dados ? m_Dados->ParentAsset().Lote() : 1; }
std::int64_t TCustomCalcPriceSGDB::GetRotLote() { return m_Dados ? m_Dados->ParentAsset().RotLote() : 1; }
std::int64_t TCustomCalcPriceSGDB::GetMinRotOrderQtd() { return m_Dados ? m_Dados->ParentAsset().MinRotOrderQtd() : 1; }
std::int64_t TCustomCalcPriceSGDB::GetMaxRotOrderQtd() { return m_Dados ? m_Dados->ParentAsset().MaxRotOrderQtd() : 1; }
double TCustomCalcPriceSGDB::QtdIncrement() { return m_Dados ? m_Dados->ParentAsset().QtdIncrement() : 1.0; }
double TCustomCalcPriceSGDB::GetRotIncrement() { return m_Dados ? m_Dados->ParentAsset().QtdRotIncrement() : 1.0; }
double TCustomCalcPriceSGDB::GetMinOrderIncrement() {
  return m_Dados ? m_Dados->ParentAsset().MinOrderIncrement() : 1.0;
}
std::int64_t TCustomCalcPriceSGDB::GetMinOrderQty() { return m_Dados ? m_Dados->ParentAsset().MinOrderQtd() : 1; }
const QuoteRec* TCustomCalcPriceSGDB::LastCotation() { return m_DataSerie ? m_DataSerie->GetLastQuote() : nullptr; }
bool TCustomCalcPriceSGDB::HasData() { return m_DataSerie && m_DataSerie->HasData(); }

// Corporate events. A crypto asset has none.

bool TCustomCalcPriceSGDB::HasAjuste() {
  TCalcAdjustAsset* adjust = m_Dados ? m_Dados->AdjustAsset() : nullptr;
  return adjust && adjust->AdjustCount() > 0;
}

// Without calculation data, for a crypto asset or without an adjust asset, the quantity comes back
// unchanged.
std::int64_t TCustomCalcPriceSGDB::AjustaQuantidade(std::int64_t nQtd, TDateTime dtDate) {
  TCalcAdjustAsset* adjust = m_Dados && !IsCripto() ? m_Dados->AdjustAsset() : nullptr;
  return adjust ? adjust->AjustaQuantidade(false, dtDate, nQtd) : nQtd;
}

std::int64_t TCustomCalcPriceSGDB::DesajustaQuantidade(std::int64_t nQtd, TDateTime dtDate) {
  TCalcAdjustAsset* adjust = m_Dados && !IsCripto() ? m_Dados->AdjustAsset() : nullptr;
  return adjust ? adjust->DesajustaQuantidade(false, dtDate, nQtd) : nQtd;
}

// The adjustment goes through the calculation data, whereas DesajustaDado asks the adjust asset
// directly.
double TCustomCalcPriceSGDB::AjustaDado(double dValue, TDateTime dtDate, bool bAllowedNegativeValues) {
  if (!m_Dados || IsCripto()) return dValue;
  return m_Dados->AjustaDado(dValue, dtDate, bAllowedNegativeValues, false);
}

double TCustomCalcPriceSGDB::DesajustaDado(double dValue, TDateTime dtDate) {
  TCalcAdjustAsset* adjust = m_Dados && !IsCripto() ? m_Dados->AdjustAsset() : nullptr;
  return adjust ? adjust->DesajustaPreco(false, dtDate, dValue) : dValue;
}

// Name and hash.

std::string TCustomCalcPriceSGDB::GetName() {
  // A book map is named by its ticker alone, whether or not the view is indexed.
  if (m_nLevel == TSerieLevel::lvBookMap) return Translate(c_strUnit, "BookMap") + " - " + m_Ticker;
  std::string description = m_Dados ? m_Dados->ParentAsset().Description() : std::string{};
  if (m_bIndexed && m_PercentIndex) return description + "/" + m_PercentIndex->strTicker;
  if (!m_bIndexed || !m_DadosIndexador) return description;
  const TCustomAsset& indexer = m_DadosIndexador->ParentAsset();
  // The dollar quote adds a translated word without a slash, so any space before it has to come
  // from the translation.
  if (indexer.Ticker() == c_strDollar) return description + Translate(c_strUnit, "Dollarized");
  return description + "/" + indexer.Description();
}

std::uint64_t TCustomCalcPriceSGDB::GetUniqueHash() {
  if (m_nUniqueHash != 0) return m_nUniqueHash;
  // The text is summed by UTF-16 units: "A_" would add 65 + 95 = 160. The underscores keep the sum
  // above 0, and Finalize gives 0 only for 0, so a computed hash is not mistaken for one still
  // missing.
  const std::u16string text = Utf8ToUtf16(m_AssetID.ToString() + "_" + GetName() + "_" + Description() + "_");
  std::uint64_t h = 0;
  for (const char16_t c : text) h += c;
  m_nUniqueHash = Finalize(h);
  return m_nUniqueHash;
}

// Strategy values.

template <class Read>
auto TCustomCalcPriceSGDB::ReadAt(std::int32_t nPos, Read&& read) {
  // The realignment passed along makes the indexed getters see the indexer at nPos too. The body
  // must stand ahead of its callers below, because the compiler needs it to deduce the return
  // type.
  return ReadAtCursor(
      m_nIndex, m_nIndexIndex, nPos, [this] { AtualizaIndexIndex(); }, read);
}

bool TCustomCalcPriceSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  // Strategy keys are answered from the stored values first, so they work without a series.
  if (TStrategyValues::IsKey(nItemIndex)) return m_dctStrategyCalcs.Get(nItemIndex, nPos, dValue);
  if (nItemIndex < 0 || nItemIndex > 5 || nPos < 0 || !m_DataSerie) return false;
  const double dQtdIncrement = QtdIncrement();
  // An indexed value depends on the indexer's position as well, so it is read through the cursor
  // getters at nPos. The plain path below reads the series directly and leaves the cursor where it
  // is.
  if (m_bIndexed) {
    dValue = ReadAt(nPos, [&] {
      switch (nItemIndex) {
        case 0: return GetClose();
        case 1: return Volume();
        case 2: return QuantidadeConverted();
        case 3: return GetOpen();
        case 4: return GetMax();
        default: return GetMin();
      }
    });
    return true;
  }
  switch (nItemIndex) {
    case 0: dValue = m_DataSerie->GetClose(nPos); break;
    case 1: dValue = m_DataSerie->GetVolume(nPos); break;
    case 2: dValue = static_cast<double>(m_DataSerie->GetQuantidade(nPos)) * dQtdIncrement; break;
    case 3: dValue = m_DataSerie->GetOpen(nPos); break;
    case 4: dValue = m_DataSerie->GetMax(nPos); break;
    default: dValue = m_DataSerie->GetMin(nPos); break;
  }
  return true;
}

// The value types are resolved by getters that work at the cursor, so even a view without an index
// reads through ReadAt. Positions past the end are refused first, with the value left at 0.
bool TCustomCalcPriceSGDB::GetBasicValue(std::int32_t nPos, double& dValue, TSerieValueType a_ValueType) {
  dValue = 0;
  if (nPos < 0 || nPos >= GetSize()) return false;
  dValue = ReadAt(nPos, [&] { return GetValueByType(a_ValueType); });
  return true;
}

// Only dValue of the record is kept, and the current item count goes along with it.
void TCustomCalcPriceSGDB::SetBasicItem(std::int32_t nPos, const SeriesRec& Item, std::int64_t nItemIndex) {
  m_dctStrategyCalcs.Set(nItemIndex, nPos, Item.dValue, Count());
}

// This drops the strategy values only; the series, the cursor and the index stay.
void TCustomCalcPriceSGDB::Reset() { m_dctStrategyCalcs.Clear(); }

bool TCustomCalcPriceSGDB::GetNeg(std::int32_t nPos, std::int64_t& nValue) {
  nValue = 0;
  if (nPos < 0 || !m_DataSerie) return false;
  // The trade count itself is not indexed. The explicit 64-bit result widens the unsigned count,
  // so both branches yield the type of nValue.
  nValue = m_bIndexed ? ReadAt(nPos, [&] { return std::int64_t{Negocios()}; }) : m_DataSerie->GetNegocios(nPos);
  return true;
}

// The two flags are ignored: the date comes back as the series stores it.
bool TCustomCalcPriceSGDB::GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool, bool) {
  dtDate = 0;
  if (nPos < 0 || !m_DataSerie) return false;
  dtDate = m_DataSerie->GetDate(nPos);
  return true;
}

bool TCustomCalcPriceSGDB::GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) {
  qidPos = {};
  if (nPos < 0 || !m_DataSerie) return false;
  qidPos = m_DataSerie->GetQuoteID(nPos);
  return true;
}

bool TCustomCalcPriceSGDB::GetIndex(TDateTime dtDate, std::int32_t& nPos) { return GetIndex({dtDate, 0}, nPos); }

// The position is -1 when there is no storage to search; otherwise Find decides both the position
// and the answer.
bool TCustomCalcPriceSGDB::GetIndex(const TQuoteIdentifier& qidPos, std::int32_t& nPos) {
  nPos = -1;
  TPageDataSerie* serie = m_DataSerie ? m_DataSerie->Serie() : nullptr;
  return serie && serie->Find(qidPos, nPos);
}

// The best offers.

namespace {

// The reader is a plain function pointer, so the lambdas passed by the methods below must not
// capture anything. A missing quote reads as 0 and gives false.
bool Offer(const TCalcData* data, double (*read)(const TCalcAssetQuote&), double& dValue) {
  const TCalcAssetQuote* quote = data ? data->ParentQuote() : nullptr;
  dValue = quote ? read(*quote) : 0;
  return dValue != 0;
}

}  // namespace

bool TCustomCalcPriceSGDB::GetBidPrice(double& dValue) {
  return Offer(
      m_Dados, [](const TCalcAssetQuote& q) { return q.BuyOfferPrice(); }, dValue);
}
bool TCustomCalcPriceSGDB::GetAskPrice(double& dValue) {
  return Offer(
      m_Dados, [](const TCalcAssetQuote& q) { return q.SellOfferPrice(); }, dValue);
}
bool TCustomCalcPriceSGDB::GetBidSize(double& dValue) {
  return Offer(
      m_Dados, [](const TCalcAssetQuote& q) { return static_cast<double>(q.BuyOfferQtd()); }, dValue);
}
bool TCustomCalcPriceSGDB::GetAskSize(double& dValue) {
  return Offer(
      m_Dados, [](const TCalcAssetQuote& q) { return static_cast<double>(q.SellOfferQtd()); }, dValue);
}
// Offers of 10.50 and 10.52 give 0.02. When both sides stand at the same price the spread is 0 and
// the answer is false, as for a missing quote.
bool TCustomCalcPriceSGDB::GetBookSpread(double& dValue) {
  return Offer(
      m_Dados, [](const TCalcAssetQuote& q) { return q.SellOfferPrice() - q.BuyOfferPrice(); }, dValue);
}

}  // namespace velmar
