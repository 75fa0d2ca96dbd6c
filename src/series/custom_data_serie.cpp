// Creation, destruction, reading and the merging of trades and days into bars.
#include "series/custom_data_serie.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "assets/custom_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/translator.h"
#include "logging/silent_error.h"
#include "model/calendar/serie_dates.h"
#include "model/market/exchange_manager.h"
#include "model/ports/market_data_feed.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "series/bar_building.h"
#include "series/calc_adjust_asset.h"

namespace velmar {
namespace {

// Raised as the constructor's last step and lowered in the destructor. A constructor that throws
// earlier never gets a destructor call, so the count stays balanced.
std::atomic<std::int64_t> g_nLiveSeries = 0;

// Prices and volumes merged into bars: to the digits, halves to even.
double RoundToDigits(double value, double digits) { return static_cast<double>(Round(value * digits)) / digits; }

// A NaN value never replaces the field, because every comparison with NaN is false.
void KeepLower(double& field, double value) {
  if (value < field) field = value;
}
// A NaN in the bar gives way.
void KeepHigher(double& field, double value) {
  // The comparison alone would keep a NaN field for good, since no value is greater than NaN.
  if (value > field || std::isnan(field)) field = value;
}

}  // namespace

std::string SubscribeReasonToStr(TSubscribeReason reason) {
  // A value without a name comes out as its number, so a log line can still show it.
  return EnumStem(reason).value_or(std::to_string(Ord(reason)));
}

std::int64_t TCustomDataSerie::LiveCount() { return g_nLiveSeries; }

// Reads the asset and the settings only. m_DataSerie stays null until Initialize, because a
// virtual call made here would not reach the derived class.
TCustomDataSerie::TCustomDataSerie(IPriceSerieData& a_Data, TCustomDataSerie* a_BasicDataSerie, TSerieLevel a_nLevel,
                                   std::int32_t a_nOffset, std::int32_t a_nFactor, TFrequencySerieUpdate)
    : m_tmrClose(TVelmarTimer::Disabled("TCustomDataSerie.m_tmrClose", 1'000, [this] { OnCandleCloseTimer(); })),
      m_Data(a_Data),
      m_Asset(a_Data.ParentAsset()),
      m_DataSerieID{a_Data.AssetID(), a_nLevel, a_nOffset, a_nFactor},
      m_BaseDataSerie(a_BasicDataSerie) {
  m_dtCreated = Now();
  m_qidLastTrade = m_qidLastNotified = TQuoteIdentifier::Invalid();
  m_nFloatDigits = m_Asset.DisplayDigits();
  m_bPriceBookDigits = m_Asset.PriceBookDigits();
  // Depends on m_nFloatDigits being set just above. With 2 digits the factor is 100, so a price of
  // 10.126 becomes 1012.6, then 1013, then 10.13.
  m_dPrcDigits = static_cast<double>(IntPower(10, m_nFloatDigits));
  // Volumes keep at least four decimals: 2 price digits give 10,000 and 5 give 100,000.
  m_dVolDigits = static_cast<double>(IntPower(10, std::max(m_nFloatDigits, 4)));
  m_bIsIndex = m_Data.IsIndexAsset();
  m_bIsTemporalSerie = m_DataSerieID.HasCandleLevel();
  m_bIsCMEGroup = m_Asset.ExchangeManager().IsCMEGroup(m_DataSerieID.AssetID.nBolsa);
  // The hour settings are copied from the globals here, so a later change of a global does not
  // reach these fields by itself.
  m_ehExtendedHours = GetSerieExtendedHours(g_ExtendedHours);
  m_edExtendedDailyHours = g_ExtendedDailyHours;
  m_ehElectronicHours = GetSerieElectronicHours(g_ElectronicHours);
  // Comes after the digits, which PriceStepOf uses for the rounding and for its fallback step.
  m_sPriceIncrement = PriceStepOf(true);
  ++g_nLiveSeries;
}

// The order matters: old files go before the storage opens, the stored dates are checked before
// the copies are built from them, and only then does the series join its source of new data.
void TCustomDataSerie::Initialize() {
  const TStopwatch stopwatch;
  ResetDataSerieState();
  DeleteSerieFiles();
  m_DataSerie = std::make_shared<TPageDataSerie>(GetFilePath(), m_DataSerieID, this,
                                                 TPageDataSerieOptions{.bPreventInitialize = true});
  // A replay series starts empty, whatever the storage held when it was opened.
  if (IsReplay()) m_DataSerie->Clear();
  CheckStoredDates();
  CreateModifiedCopies();
  // A series with a base hears of changes through it and does not subscribe. One without a base
  // subscribes only when its identifier is cacheable.
  if (m_BaseDataSerie) {
    m_BaseDataSerie->AddNotifiable(this);
  } else if (m_DataSerieID.IsCacheable()) {
    m_bIsSerieSubscribe = true;
    m_srSubscribeReason = TSubscribeReason::srCreate;
    // The feed may be absent. The series still counts as subscribing, and the time-out below is
    // started all the same.
    if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeDataSerie(m_DataSerieID, m_fsuCurrentFrequency);
    AddSubscribeTimeout();
  }
  // Read after CheckStoredDates, so the key of a discarded item can never become the consistent
  // mark.
  UpdateLastConsistent("TCustomDataSerie.Create", GetLastQuoteID());
  m_qidFirstQuote = m_qidQuoteStart = TQuoteIdentifier::Invalid();
  LogCalcPerformance(fmt::format("TCustomDataSerie.Create: {} |{}Size={} IsRTSubscribe={}", ToString(),
                                 FirstLastQuoteText(), GetSize(), BoolToLogText(m_bIsSerieSubscribe)),
                     std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
  NotificaProgress(0);
}

// A storage whose ends hold no usable date was damaged; it starts again empty.
void TCustomDataSerie::CheckStoredDates() {
  if (m_DataSerie->Count() == 0) return;
  const TQuoteIdentifier first = GetFirstQuoteID();
  const TQuoteIdentifier last = GetLastQuoteID();
  // A date passes when it lies in range and the date arithmetic on it does not throw. The results
  // of CompareDate and IncHour are dropped, as only an error matters here.
  const auto usable = [](TDateTime date) {
    return IsDateInRange(date) &&
           Guarded([&] { CompareDate(date, Today()), IncHour(date, 48); }, [](const std::string&) {});
  };
  if (usable(first.dtDate) && usable(last.dtDate)) return;
  TExceptionObject::SilentException(this, fmt::format("TCustomDataSerie.Create: {} | [InvalidDateForSerie] | "
                                                      "FirstQuoteID={} LastQuoteID={}",
                                                      ToString(), first.ToString(), last.ToString()));
  // The identifiers in the report are copies taken earlier, so the storage can be emptied after
  // they are logged.
  m_DataSerie->Clear();
  ResetLastAccessedQuote();
}

// The flag is cleared on a local copy, and m_DataSerieID keeps its own value.
TDataSerieIdentifier TCustomDataSerie::CopyIdentifier() const {
  TDataSerieIdentifier id = m_DataSerieID;
  id.HasModifiedSerie = false;
  return id;
}

// The storage takes a non-const parent, hence the cast in this const method. The parent is this
// series, which owns the copy and so outlives it.
std::unique_ptr<TPageDataSerie> TCustomDataSerie::NewCopyStorage(bool bPreventInitialize) const {
  return std::make_unique<TPageDataSerie>("", CopyIdentifier(), const_cast<TCustomDataSerie*>(this),
                                          TPageDataSerieOptions{.bPreventInitialize = bPreventInitialize});
}

void TCustomDataSerie::CreateModifiedCopies() {
  if (UsesModifiedSerie()) {
    // The storage must exist before the build below, which fills it from index 0.
    m_DataSerieModified = NewCopyStorage(false);
    if (m_bIsCMEGroup) {
      BuildElectronicSerie(0, TDataChangeAction::caFull);
    } else {
      BuildModifiedSerie(0, TDataChangeAction::caFull);
    }
  }
  // Independent of the test above, so a series may end up with both copies. GetSerie then prefers
  // the daily one.
  if (m_DataSerieID.IsDailyOrLonger()) {
    m_DataSerieModifiedDaily = NewCopyStorage(false);
    ProcessExtendedHoursDailyQuotes(0, TDataChangeAction::caFull);
  }
}

// Takes the series off each list that may hold a pointer to it and frees its storages while its
// members still exist.
TCustomDataSerie::~TCustomDataSerie() {
  const TStopwatch stopwatch;
  // Taken now because the closing log line needs it after the storage is gone.
  const std::string strFirstLast = m_DataSerie ? FirstLastQuoteText() : std::string();
  if (TCalcAssetQuote* quote = m_Data.ParentQuote()) quote->RemoveStateSubscriber(this);
  // The base is called here, so it must still be alive. Destroy derived series first.
  if (m_BaseDataSerie) {
    m_BaseDataSerie->RemoveNotifiable(this);
  } else if (IMarketDataFeed* feed = g_MarketDataFeed) {
    feed->UnSubscribeDataSerie(m_DataSerieID);
  }
  // The storage is shared and another holder may keep it longer, so it must not go on pointing to
  // a destroyed parent.
  if (m_DataSerie) m_DataSerie->SetParent(nullptr);
  m_DataSerie.reset();
  m_DataSerieModified.reset();
  if (m_DataSerieModifiedDaily) m_DataSerieModifiedDaily->Clear();
  m_DataSerieModifiedDaily.reset();
  // A replay series joins the replay clock's list also while its timer waits for the replay to play.
  TCalcDaemon* daemon = g_CalcDaemon;
  if (IsReplay() && daemon) daemon->RemoveReplaySyncNotifiable(this);
  // The timer's callback captures this object, so it is stopped before the members go.
  m_tmrClose.SetEnabled(false);
  --g_nLiveSeries;
  if (daemon) daemon->AssetManager().RemoveSubscribeTimeoutNotifiable(this);
  LogCalcPerformance(fmt::format("TCustomDataSerie.Destroy: {} |{}", ToString(), strFirstLast),
                     std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
}

double TCustomDataSerie::RoundPrc(double value) const { return RoundPrice(value, m_nFloatDigits); }

std::string TCustomDataSerie::FirstLastQuoteText() const {
  return fmt::format(" FirstQuoteID={} LastQuoteID={}", GetFirstQuoteID().ToString(), GetLastQuoteID().ToString());
}

TDateTime TCustomDataSerie::ServerClock() const {
  // The daemon's clock is preferred. Without a daemon the global server time is used, and both are
  // told whether this is a replay.
  if (const TCalcDaemon* daemon = g_CalcDaemon) return daemon->ServerClock(IsReplay());
  return GetServerDateTime(IsReplay());
}

// The index sector and the two indexes move in whole points, whatever the book says.
double TCustomDataSerie::PriceStepOf(bool bCreation) {
  const std::string& ticker = m_DataSerieID.AssetID.strTicker;
  // The sector is matched as translated text and the two tickers by exact spelling. A match skips
  // the price book and the rounding below.
  if (m_Asset.Setor() == Translate("CustomDataSerieU", "Index") || ticker == "IBOV" || ticker == "DJI") return 1.0;
  const double increment = m_Asset.PriceBookIncrement();
  // Starts as the unrounded increment, which remains the step if the rounding throws.
  double step = increment;
  // Creation rounds by the digit count, while an update rounds with m_dPrcDigits, so that factor
  // must be refreshed before an update calls this method.
  Guarded([&] { step = bCreation ? RoundTo(increment, -m_nFloatDigits) : RoundToDigits(increment, m_dPrcDigits); },
          [&](const std::string& error) {
            // Rounding errors are reported at creation only. An update keeps the unrounded
            // increment without a message.
            if (!bCreation) return;
            TExceptionObject::SilentException(
                this, fmt::format("TCustomDataSerie.Create: Asset={} PriceBookIncrement={} FloatDigits={} | Error={}",
                                  m_DataSerieID.AssetID.ToString(), FloatToStr(increment), m_nFloatDigits, error));
          });
  // The bar builders divide by the step, so it is never 0.
  if (step != 0) return step;
  if (bCreation) {
    AppendLogError("TCustomDataSerie.Create: {} | PriceBookIncrement zerado na criação da serie de renko", ToString());
  }
  // The smallest step that the digits can show. With 2 digits an increment of 0.001 rounds to 0,
  // and the step becomes 0.01.
  return static_cast<double>(IntPower(10, -m_nFloatDigits));
}

// The digits and factors are renewed before the step, which is computed from them. Bars already
// stored are not rounded again; only later merges use the new factors.
void TCustomDataSerie::UpdateAssetInfo() {
  m_nFloatDigits = m_Asset.DisplayDigits();
  m_dPrcDigits = static_cast<double>(IntPower(10, m_nFloatDigits));
  m_dVolDigits = static_cast<double>(IntPower(10, std::max(m_nFloatDigits, 4)));
  m_sPriceIncrement = PriceStepOf(false);
}

TDataserieAdjustType TCustomDataSerie::GetAdjustFactor() const {
  const bool longer = IsOneOf(m_DataSerieID.Level, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear);
  // A daily level counts as longer only when it spans several days. lvDay with offset 1 gives
  // datNone, while lvDay with offset 5 and factor 4 goes on to datSplit.
  if (!longer && !(m_DataSerieID.Level == TSerieLevel::lvDay && m_DataSerieID.Offset > 1)) {
    return TDataserieAdjustType::datNone;
  }
  switch (m_DataSerieID.Factor) {
    case 3: return TDataserieAdjustType::datAdjust;
    case 4: return TDataserieAdjustType::datSplit;
    case 5: return TDataserieAdjustType::datBoth;
    default: return TDataserieAdjustType::datNone;
  }
}

// Storage.

TPageDataSerie* TCustomDataSerie::GetSerie() const {
  // The daily copy is tested first and wins over the other copy.
  if (m_DataSerieID.IsDailyOrLonger() && m_DataSerieModifiedDaily) return m_DataSerieModifiedDaily.get();
  // An existing copy is used only while the current settings ask for it; otherwise reading falls
  // back to the own storage.
  if (m_DataSerieModified && UsesModifiedSerie()) return m_DataSerieModified.get();
  return m_DataSerie.get();
}

TPageDataSerie* TCustomDataSerie::GetBaseSerie() const {
  return m_BaseDataSerie ? m_BaseDataSerie->GetSerie() : nullptr;
}

// Only the own storage is exchanged. The extended-hours copies are left as they are, so GetSerie
// can still return a copy built from the old items.
void TCustomDataSerie::SetSerie(std::shared_ptr<TPageDataSerie> Value) {
  // Another holder may keep the old storage, so it is detached from this series first.
  if (m_DataSerie) m_DataSerie->SetParent(nullptr);
  m_DataSerie = std::move(Value);
  if (m_DataSerie) m_DataSerie->SetParent(this);
  ResetLastAccessedQuote();
}

std::int32_t TCustomDataSerie::GetSize() const {
  const TPageDataSerie* serie = GetSerie();
  return serie ? serie->Count() : 0;
}

bool TCustomDataSerie::IndexOf(const TQuoteIdentifier& QuoteID, std::int32_t& nIndex) const {
  // Gives the caller a defined index even when there is no storage to search.
  nIndex = 0;
  TPageDataSerie* serie = m_DataSerie ? GetSerie() : nullptr;
  return serie && serie->Find(QuoteID, nIndex);
}

TQuoteIdentifier TCustomDataSerie::GetFirstQuoteID() const {
  if (!m_DataSerie || m_DataSerie->Count() == 0) return {};
  TQuoteIdentifier first;
  // An error while reading the first item is reported, and the caller then gets the cleared
  // identifier.
  Guarded([&] { first = m_DataSerie->QuoteIDOf(m_DataSerie->GetItem(0)); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(this, fmt::format("TPageDataSerie.FirstQuoteID: {} | False {}",
                                                                m_DataSerie->DataSerieID().ToString(), error));
          });
  return first;
}

TQuoteIdentifier TCustomDataSerie::GetLastQuoteID() const {
  if (!m_DataSerie || m_DataSerie->Count() == 0) return {};
  return m_DataSerie->QuoteIDOf(m_DataSerie->Last());
}

// Must run whenever items are removed or a storage is exchanged: the cache holds a view into the
// storage, not a copy of the item.
void TCustomDataSerie::ResetLastAccessedQuote() {
  m_nLastAccessedIndex = -1;
  m_pLastAccessedQuote = {};
}

// An item that cannot be read has the series reloaded; an error is reported and reads as no item.
template <class Read>
TByteSpan TCustomDataSerie::ReadReported(std::string_view strMethod, TPageDataSerie& serie, std::int32_t nIndex,
                                         bool bCached, Read&& read) {
  TByteSpan bytes;
  Guarded(
      [&] {
        bytes = read();
        // A successful read ends here; the rest of this block handles an empty result.
        if (!bytes.empty()) return;
        ResetLastAccessedQuote();
        if (TCalcDaemon* daemon = g_CalcDaemon) daemon->SetSerieToReload(this);
        // The reload is already requested at this point. The storage decides only whether the
        // failure is also reported.
        if (!serie.CanNotifyExcept()) return;
        TExceptionObject::SilentException(this, fmt::format("TCustomDataSerie.{}: {} | Data = nil {}/{}", strMethod,
                                                            ToString(), nIndex, serie.Count()));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomDataSerie.{}: {} | {}/{}{} | {}", strMethod, ToString(), nIndex, serie.Count(),
                              bCached ? " (Cached)" : "", error));
        ResetLastAccessedQuote();
        // The read may have set the bytes before it threw, so they are cleared and the caller sees
        // no item.
        bytes = {};
      });
  return bytes;
}

bool TCustomDataSerie::GetData(std::int32_t nIndex, TByteSpan& Data) {
  Data = {};
  TPageDataSerie* serie = GetSerie();
  const std::int32_t count = serie ? serie->Count() : 0;
  if (count == 0) {
    ResetLastAccessedQuote();
    return false;
  }
  // With 10 items, index 12 reads item 9. The lower end is limited only after the cache test.
  nIndex = std::min(nIndex, count - 1);
  const bool cached = nIndex == m_nLastAccessedIndex;
  // A negative index can equal the reset value -1, so the view must also be filled before this
  // counts as a hit.
  if (cached && !m_pLastAccessedQuote.empty()) {
    Data = m_pLastAccessedQuote;
    return true;
  }
  nIndex = std::max(nIndex, 0);
  Data = ReadReported("GetData", *serie, nIndex, cached, [&] { return serie->GetItem(nIndex); });
  // ReadReported has already reset the cache on failure, so the index must not be stored.
  if (Data.empty()) return false;
  m_nLastAccessedIndex = nIndex;
  m_pLastAccessedQuote = Data;
  return true;
}

TByteSpan TCustomDataSerie::GetDataFrame(std::int32_t nIndex, std::int32_t& nPosWithinFrame,
                                         std::int32_t& nFrameItemCount) {
  nPosWithinFrame = nFrameItemCount = 0;
  TPageDataSerie* serie = GetSerie();
  const std::int32_t count = serie ? serie->Count() : 0;
  if (count == 0) {
    ResetLastAccessedQuote();
    return {};
  }
  nIndex = std::clamp(nIndex, 0, count - 1);
  // The comparison with the cached index only marks the error text. A frame is neither read from
  // the one-item cache nor put into it.
  return ReadReported("GetDataFrame", *serie, nIndex, nIndex == m_nLastAccessedIndex,
                      [&] { return serie->GetItemFrame(nIndex, nPosWithinFrame, nFrameItemCount); });
}

// The item getters.

TDateTime TCustomDataSerie::GetDate(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->dtDate : 0;
}

TQuoteIdentifier TCustomDataSerie::GetQuoteID(std::int32_t nIndex) {
  TByteSpan item;
  // A successful GetData means that GetSerie is not null, and the key is taken by the same storage
  // that gave the item.
  return GetData(nIndex, item) ? GetSerie()->QuoteIDOf(item) : TQuoteIdentifier{};
}

// The one path for prices, volumes and quantities: the caller names the field and the matching
// adjustment method. A missing item gives 0.
template <class Value, class Method>
Value TCustomDataSerie::AdjustedValue(const QuoteRec* item, Value QuoteRec::*field, Method method) const {
  if (!item) return 0;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return item->*field;
  // The factor depends on the item's date. The result is computed on each read, and the stored
  // record does not change.
  return (adjust->*method)(false, item->dtDate, item->*field);
}

double TCustomDataSerie::GetOpen(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::dOpen, &TCalcAdjustAsset::AjustaPreco);
}
double TCustomDataSerie::GetMax(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::dMax, &TCalcAdjustAsset::AjustaPreco);
}
double TCustomDataSerie::GetMin(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::dMin, &TCalcAdjustAsset::AjustaPreco);
}
double TCustomDataSerie::GetClose(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::dClose, &TCalcAdjustAsset::AjustaPreco);
}
double TCustomDataSerie::GetVolume(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::sVolume, &TCalcAdjustAsset::AjustaVolume);
}
double TCustomDataSerie::GetVolBuy(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::sAgrVolBuy, &TCalcAdjustAsset::AjustaVolume);
}
double TCustomDataSerie::GetVolSell(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::sAgrVolSell, &TCalcAdjustAsset::AjustaVolume);
}
std::int64_t TCustomDataSerie::GetQuantidade(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::nQtd, &TCalcAdjustAsset::AjustaQuantidade);
}
std::int64_t TCustomDataSerie::GetQtdBuy(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::nAgrQtdBuy, &TCalcAdjustAsset::AjustaQuantidade);
}
std::int64_t TCustomDataSerie::GetQtdSell(std::int32_t nIndex) {
  return AdjustedValue(ItemAt<QuoteRec>(nIndex), &QuoteRec::nAgrQtdSell, &TCalcAdjustAsset::AjustaQuantidade);
}

// The quantity is converted before the adjustment and the result is not turned back into an
// integer here, unlike in GetQuantidade.
Extended TCustomDataSerie::GetQuantidadeExtended(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  if (!item) return 0;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust || !ShouldAdjustLocally()) return static_cast<Extended>(item->nQtd);
  return adjust->AjustaQuantidadeExtended(item->dtDate, static_cast<Extended>(item->nQtd));
}

// The close as stored, also where GetClose would adjust it.
double TCustomDataSerie::GetCloseRaw(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->dClose : 0;
}

std::uint32_t TCustomDataSerie::GetNegocios(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->nNegocios : 0;
}

double TCustomDataSerie::GetAjuste(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->sAjuste : 0;
}

std::int64_t TCustomDataSerie::GetContratosOpen(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->nContOpen : 0;
}

std::int32_t TCustomDataSerie::GetBuyAgent(std::int32_t) { return 0; }
std::int32_t TCustomDataSerie::GetSellAgent(std::int32_t) { return 0; }
TTradeType TCustomDataSerie::GetTradeType(std::int32_t) { return TTradeType::ttNone; }

// Reads through GetData, so it also moves the one-item cache to the last item.
const QuoteRec* TCustomDataSerie::GetLastQuote() {
  const std::int32_t count = GetSize();
  return count > 0 ? ItemAt<QuoteRec>(count - 1) : nullptr;
}

std::int64_t TCustomDataSerie::GetNegBuy(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->nAgrNegBuy : 0;
}

std::int64_t TCustomDataSerie::GetNegSell(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->nAgrNegSell : 0;
}

// ItemAt throws when the stored item is smaller than this record, so the call suits only a series
// whose items are large enough.
const BMCotacao* TCustomDataSerie::GetBookMapCote(std::int32_t nIndex) { return ItemAt<BMCotacao>(nIndex); }

TQuoteType TCustomDataSerie::GetQuoteType(std::int32_t nIndex) {
  const QuoteRec* item = ItemAt<QuoteRec>(nIndex);
  return item ? item->qtType : TQuoteType::qtLegacy;
}

// Bar building.

void TCustomDataSerie::AddTradeToCandle(QuoteRec& pCandle, const IntraSignal& pTrade) {
  const IntraSignal trade = pTrade;
  // Rounded before the comparisons, so the low, high and close all hold the same rounded price.
  const double p = RoundToDigits(trade.dPrice, m_dPrcDigits);
  // A bar whose low is still 0 would keep it for any positive price, so the low must be filled
  // before the first merge.
  if (p >= pCandle.dMin) {
    if (p > pCandle.dMax) pCandle.dMax = p;
  } else {
    pCandle.dMin = p;
  }
  pCandle.dClose = p;
  // The sum is rounded after each trade so that binary remainders do not pile up: 0.1 + 0.2 gives
  // 0.30000000000000004, which is brought back to 0.3.
  pCandle.sVolume = RoundToDigits(pCandle.sVolume + trade.sVol, m_dVolDigits);
  pCandle.nQtd += trade.nQtd;
  ++pCandle.nNegocios;
  // A trade of any other type counts in the totals only, so buyer and seller amounts may add up to
  // less than the whole.
  if (trade.TradeType == TTradeType::ttBuyer) {
    pCandle.sAgrVolBuy = RoundToDigits(pCandle.sAgrVolBuy + trade.sVol, m_dVolDigits);
    pCandle.nAgrQtdBuy += trade.nQtd;
    ++pCandle.nAgrNegBuy;
  } else if (trade.TradeType == TTradeType::ttSeller) {
    pCandle.sAgrVolSell = RoundToDigits(pCandle.sAgrVolSell + trade.sVol, m_dVolDigits);
    pCandle.nAgrQtdSell += trade.nQtd;
    ++pCandle.nAgrNegSell;
  }
}

// A day without a pre-market or after-market holds negative infinity there. That marker never wins as a low, and a
// real low replaces it.
void TCustomDataSerie::AddDailyToCandle(DailyQuoteRec& pCandle, const DailyQuoteRec& pDaily) const {
  // Lows of negative infinity, 9.5, negative infinity and 9.2 in turn leave the field at the
  // marker, then 9.5, 9.5 and 9.2. A plain KeepLower would stay at the marker.
  const auto lowOf = [](double& field, double value) {
    if (value == NegInfinity) return;
    if (field == NegInfinity) {
      field = value;
    } else {
      KeepLower(field, value);
    }
  };
  KeepLower(pCandle.dMin, pDaily.dMin);
  lowOf(pCandle.dLowPre, pDaily.dLowPre);
  lowOf(pCandle.dLowAfter, pDaily.dLowAfter);
  // Highs need no special case for the marker: negative infinity is never greater, and any real
  // high replaces it.
  KeepHigher(pCandle.dMax, pDaily.dMax);
  KeepHigher(pCandle.dHighPre, pDaily.dHighPre);
  KeepHigher(pCandle.dHighAfter, pDaily.dHighAfter);
  // The day merged last sets these values, so days must be merged in date order. The opens are not
  // touched and stay those of the day that began the bar.
  pCandle.dClose = pDaily.dClose;
  pCandle.dClosePre = pDaily.dClosePre;
  pCandle.dCloseAfter = pDaily.dCloseAfter;
  pCandle.sAjuste = pDaily.sAjuste;
  pCandle.nContOpen = pDaily.nContOpen;
  // A volume field missing from this list would keep the first day's amount in the longer bar.
  for (double DailyQuoteRec::*volume : std::initializer_list<double DailyQuoteRec::*>{
           &DailyQuoteRec::sVolume, &DailyQuoteRec::sAgrVolBuy, &DailyQuoteRec::sAgrVolSell, &DailyQuoteRec::dVolPre,
           &DailyQuoteRec::dVolBuyerPre, &DailyQuoteRec::dVolSellerPre, &DailyQuoteRec::dVolAfter,
           &DailyQuoteRec::dVolBuyerAfter, &DailyQuoteRec::dVolSellerAfter}) {
    pCandle.*volume = RoundToDigits(pCandle.*volume + pDaily.*volume, m_dVolDigits);
  }
  pCandle.nQtd += pDaily.nQtd;
  pCandle.nAgrQtdBuy += pDaily.nAgrQtdBuy;
  pCandle.nAgrQtdSell += pDaily.nAgrQtdSell;
  pCandle.nNegocios += pDaily.nNegocios;
  pCandle.nAgrNegBuy += pDaily.nAgrNegBuy;
  pCandle.nAgrNegSell += pDaily.nAgrNegSell;
  for (std::uint32_t DailyQuoteRec::*count :
       {&DailyQuoteRec::nQtdPre, &DailyQuoteRec::nNegociosPre, &DailyQuoteRec::nQtdBuyerPre,
        &DailyQuoteRec::nQtdSellerPre, &DailyQuoteRec::nNegociosBuyerPre, &DailyQuoteRec::nNegociosSellerPre,
        &DailyQuoteRec::nQtdAfter, &DailyQuoteRec::nNegociosAfter, &DailyQuoteRec::nQtdBuyerAfter,
        &DailyQuoteRec::nQtdSellerAfter, &DailyQuoteRec::nNegociosBuyerAfter, &DailyQuoteRec::nNegociosSellerAfter}) {
    pCandle.*count += pDaily.*count;
  }
}

// Works on a copy, so the stored day stays unadjusted. Prices and quantities change here, while
// volumes and trade counts are kept.
DailyQuoteRec TCustomDataSerie::AdjustDailyQuote(const DailyQuoteRec& pDaily) {
  DailyQuoteRec adjusted = pDaily;
  TCalcAdjustAsset* adjust = m_Data.AdjustAsset();
  if (!adjust) return adjusted;
  const TDataserieAdjustType type = GetAdjustFactor();
  for (double DailyQuoteRec::*price : std::initializer_list<double DailyQuoteRec::*>{
           &DailyQuoteRec::dClose, &DailyQuoteRec::dMax, &DailyQuoteRec::dMin, &DailyQuoteRec::dOpen,
           &DailyQuoteRec::dClosePre, &DailyQuoteRec::dHighPre, &DailyQuoteRec::dLowPre, &DailyQuoteRec::dOpenPre,
           &DailyQuoteRec::dCloseAfter, &DailyQuoteRec::dHighAfter, &DailyQuoteRec::dLowAfter,
           &DailyQuoteRec::dOpenAfter}) {
    // Uses the day's own date, so a day has to be adjusted before it is merged; the longer bar no
    // longer holds the separate dates.
    adjusted.*price = adjust->AddAdjustPrice(type, adjusted.dtDate, adjusted.*price);
  }
  for (std::int64_t DailyQuoteRec::*quantity : std::initializer_list<std::int64_t DailyQuoteRec::*>{
           &DailyQuoteRec::nQtd, &DailyQuoteRec::nAgrQtdBuy, &DailyQuoteRec::nAgrQtdSell}) {
    adjusted.*quantity = adjust->AddAdjustQtd(type, adjusted.dtDate, adjusted.*quantity);
  }
  for (std::uint32_t DailyQuoteRec::*quantity :
       {&DailyQuoteRec::nQtdPre, &DailyQuoteRec::nQtdBuyerPre, &DailyQuoteRec::nQtdSellerPre, &DailyQuoteRec::nQtdAfter,
        &DailyQuoteRec::nQtdBuyerAfter, &DailyQuoteRec::nQtdSellerAfter}) {
    // These fields are 32 bits wide, so the adjusted quantity is narrowed back to fit.
    adjusted.*quantity = static_cast<std::uint32_t>(adjust->AddAdjustQtd(type, adjusted.dtDate, adjusted.*quantity));
  }
  return adjusted;
}

// The base behaviour of the slots that the bar series fill.

std::int32_t TCustomDataSerie::CreateSerieValuesFrom(std::int32_t) { return -1; }

// The value -1 says that no own index changed.
std::int32_t TCustomDataSerie::CreateSerieValuesAddTrade(std::int32_t, TByteSpan, TDataserieAdjustType) { return -1; }

// Without a cheaper way in the derived class, an edit rebuilds the bars from the touched base item
// to the end.
std::int32_t TCustomDataSerie::EditSerieValues(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  return RebuildSerie(nIndex);
}

std::int32_t TCustomDataSerie::InsertSerieValues(std::int32_t nIndex, TByteSpan) { return RebuildSerie(nIndex); }

std::int32_t TCustomDataSerie::DeleteSerieValues(std::int32_t nIndex, TByteSpan) {
  // The deleted item's place may now hold its successor or lie past the end, so the rebuild starts
  // one item earlier: 5 gives 4, while 1 and 0 give 0.
  return RebuildSerie(nIndex < 2 ? 0 : nIndex - 1);
}

// Finds the bar that covers the base item, drops it and all later bars, and builds them again.
// Returns -1 when there is no base item to build from.
std::int32_t TCustomDataSerie::RebuildSerie(std::int32_t nIndex) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || base->Count() == 0) return -1;
  std::int32_t pos = 0;
  // The result of Find is not needed: on a miss, pos is the bar before the key, which is the one
  // that covers the item.
  m_DataSerie->Find(base->QuoteIDOf(base->GetItem(std::clamp(nIndex, 0, base->Count() - 1))), pos);
  // The change touches the first bar or lies before it, so nothing can be kept.
  if (pos < 1) {
    m_DataSerie->Clear();
    ResetLastAccessedQuote();
    return CreateSerieValuesFrom(0);
  }
  std::int32_t basePos = -1;
  // Looked up while the bar still exists, as its key marks where building resumes. With 10 bars
  // and pos 6, bars 9 down to 6 are deleted and bars 0 to 5 stay. A miss hands -1 to
  // CreateSerieValuesFrom.
  if (!base->Find(m_DataSerie->QuoteIDOf(m_DataSerie->GetItem(pos)), basePos)) basePos = -1;
  while (m_DataSerie->Count() > pos) m_DataSerie->Delete(m_DataSerie->Count() - 1);
  // The cached view may belong to one of the bars just deleted.
  ResetLastAccessedQuote();
  return CreateSerieValuesFrom(basePos);
}

// Counts back from the server clock, so a replay series is limited by replay time rather than by
// today.
TDateTime TCustomDataSerie::GetMinRequestDate() { return IncHour(ServerClock(), -48); }

// The base only empties the builder state; a bar series that keeps such state must fill it again
// in its override.
void TCustomDataSerie::RebuildConfig() { ResetConfig(); }

// Initialize calls this through the virtual table, so a derived series can reset its own fields at
// creation as well.
void TCustomDataSerie::ResetDataSerieState() {
  m_bHasData = m_bUpdating = true;
  m_bConsistent = m_bWaitForBaseSerie = false;
  m_qidFirstQuote = m_qidLastTrade = TQuoteIdentifier::Invalid();
}

// A second call moves the release time forward and so restarts the period without use.
void TCustomDataSerie::Release() { m_dtRelease = Now(); }

void TCustomDataSerie::Unrelease() { m_dtRelease = 0; }

}  // namespace velmar
