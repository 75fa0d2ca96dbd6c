/*
 * Joins what the program knows of one asset: its quote, its indicators, its optional price data
 * and its icons. The constructor builds the quote and indicators and subscribes to exchange and
 * icon news; the destructor undoes this step by step. In between, the class reacts to new
 * descriptions, book updates and exchange changes, and derives from the quote whether the asset is
 * invalid or expired, which decoration its icon carries and which price a market order gets. It
 * also settles how often data is updated and how many days of trades to ask for. The free
 * functions at the end find or create assets through a loader.
 */
#include "loaders/asset.h"

#include <algorithm>
#include <atomic>
#include <tuple>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/number_utils.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset_data.h"
#include "loaders/base_data_loader.h"
#include "loaders/published_assets.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/ticker_info.h"
#include "model/ports/data_manager.h"
#include "model/ports/icon_manager.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constinit std::atomic<std::int64_t> s_nLiveAssets{0};

// A prefix test: "DI1F27" on exchange 'F' matches the root "DI1", whatever the maturity.
bool IsBMFContract(const TAssetIdentifier& AssetID, std::string_view root) {
  return AssetID.nBolsa == 'F' && AssetID.strTicker.starts_with(root);
}

// The tuple holds copies, so a result taken before an update can be compared with one taken after
// it.
auto BestOffers(const TAssetQuote& quote) {
  return std::tuple(quote.BuyOfferPrice(), quote.SellOfferPrice(), quote.BuyOfferQtd(), quote.SellOfferQtd());
}

// Compares two icons without regard to decoration, by giving the first the decoration of the
// second.
bool SameIcon(const TIconIdentifier& a, const TIconIdentifier& b) { return a.WithDecoration(b.IconDecoration) == b; }

}  // namespace

TAsset::TAsset(TExchangeManager& a_ExchangeManager, const TAssetIdentifier& AssetID,
               TCustomAfterDateManager& a_AfterDateManager)
    : TCustomAsset(AssetID, a_ExchangeManager, a_AfterDateManager, TAssetThread::Main),
      m_bIsDeferred(a_ExchangeManager.IsDeferred(AssetID, /*a_bOrig=*/true)),
      m_bIsDIorDap(IsBMFContract(AssetID, "DI1") || IsBMFContract(AssetID, "DAP")),
      m_bIsFRC(IsBMFContract(AssetID, "FRC")),
      m_bHasCurrencyIcon(ContainsStr(Ticker(), "/") && !ContainsStr(Ticker(), "-")) {
  m_Quote = std::make_unique<TAssetQuote>(*this);
  m_Indicator = std::make_unique<TAssetIndicatorManager>(*this);
  if (DecimalPriceVar()) m_Quote->AddLevelSubscriber(this);
  a_ExchangeManager.AddInfoSubscriber(Bolsa(), this, /*a_bPriority=*/true);
  if (IIconManager* icons = g_IconManager) icons->AddSubscriber(this);
  // Counted last: if an earlier step throws, the destructor does not run and the count would stay
  // too high.
  ++s_nLiveAssets;
}

// Each step has its own guard, so a failing one is reported and the rest still run. Subscriptions
// end while the quote still exists, and the indicators go before the quote, the reverse of their
// creation.
TAsset::~TAsset() {
  BeginDestroy();
  GuardedSilent("TAsset.Destroy RemoveLevelSubscriber Error=", [this] { m_Quote->RemoveLevelSubscriber(this); });
  GuardedSilent("TAsset.Destroy Subscribers Error=", [this] {
    ExchangeManager().RemoveInfoSubscriberAll(this);
    if (IIconManager* icons = g_IconManager) icons->RemoveSubscriber(this);
  });
  GuardedSilent("TAsset.Destroy m_Indicator Error=", [this] { m_Indicator.reset(); });
  GuardedSilent("TAsset.Destroy m_Quote Error=", [this] { m_Quote.reset(); });
  GuardedSilent("TAsset.Destroy m_Data Error=", [this] { m_Data.reset(); });
  --s_nLiveAssets;
}

std::int64_t TAsset::LiveCount() { return s_nLiveAssets; }

void TAsset::AddDescription(TNewTickerInfo& Info) {
  // Copied before the base class takes in the new description, which may change it. The icons are
  // reset for a base asset that is given and differs; the hours are refreshed on every call.
  const std::string previousBase = BaseAsset();
  TCustomAsset::AddDescription(Info);
  if (!Info.strBaseAsset.empty() && Info.strBaseAsset != previousBase) ResetIcons();
  UpdateAssetHours(GetServerDateTime(Replay()));
}

TMarketSession TAsset::GetMarketSession(TDateTime dtDate, bool a_bConvert) {
  if (!a_bConvert || !TRuvTimeZoneManager::ShowLocalTime() || !AssetID().IsForeignMarket()) {
    return TCustomAsset::GetMarketSession(dtDate, a_bConvert);
  }
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  if (!zones) return TCustomAsset::GetMarketSession(dtDate, a_bConvert);
  // The date is moved to the exchange's clock first, because the session belongs to the exchange's
  // day: with an exchange three hours ahead, 23:00 local asks for 02:00 of the next day. The base
  // class is told not to convert, so the session is converted once, here.
  return zones->ToLocalTime(Bolsa(), TCustomAsset::GetMarketSession(zones->ToExchangeTime(Bolsa(), dtDate), false));
}

// While the price book is in use the quote reads its best offers there, so its listeners must hear of a change.
void TAsset::AddPriceUpdateList(std::span<const BookPriceDepthUpdateSignal> a_lstUpdate) {
  const auto before = BestOffers(*m_Quote);
  TCustomAsset::AddPriceUpdateList(a_lstUpdate);
  // Prices and quantities are compared across the whole batch. Listeners hear at most one notice
  // from here, and none if the batch ends with the best offers it began with.
  if (BestOffers(*m_Quote) != before) m_Quote->NotifyTinyBookChange(TBookSide::bsBoth);
}

void TAsset::UpdateExchangeInfo(const ExchangeInfoRec& a_pInfo) {
  // News of other exchanges and repeated news stop here, so the icons are not reset for nothing.
  if (a_pInfo.nExchange != Bolsa() || a_pInfo.bIsDeferred == m_bIsDeferred) return;
  m_bIsDeferred = a_pInfo.bIsDeferred;
  if (m_Data) m_Data->SetDeferred(m_bIsDeferred);
  // The decoration depends on whether the exchange is deferred.
  ResetIcons();
}

bool TAsset::IsInvalid() const {
  using enum TTickerState;
  return IsOneOf(m_Quote->TickerState(), tsSuspended, tsFrozen, tsClosed, tsUnknown, tsImpedido, tsInterrupted);
}

bool TAsset::IsExpired(bool bIsPaint) const {
  // A coin has no expiry date to go by, so the closed state decides.
  if (IsCripto()) return !IsValid() || m_Quote->TickerState() == TTickerState::tsClosed;
  // Zero or less means that no expiry date is known, and validity alone decides. A negative value
  // is logged except while painting, which would repeat the line at each redraw.
  if (Validity() <= 0) {
    if (!bIsPaint && Validity() < 0) {
      AppendLogError("TAsset.IsExpired: Asset Validity=0 AssetID={} Date={}", AssetID().ToString(),
                     DateTimeToLogStr(Validity()));
    }
    return !IsValid();
  }
  // The expiry day itself still counts: with Validity 45000, the moment 45000.7 is cut to 45000
  // and is not past it, while 45001 is. A replay ignores the date, since its assets may have
  // expired long ago.
  return !IsValid() || (!Replay() && DateOf(GetServerDateTime()) > Validity());
}

bool TAsset::HasValidDataFromServer() const {
  // A reference asset of this kind carries information only, so it does not count as having data
  // from the server.
  const bool onlyInformative = IsReference() && CryptoSubType() == TCryptoSubType::csInfo;
  return IsValidFromServer() && m_Quote->TickerState() != TTickerState::tsClosed && !IsSynthetic() && !onlyInformative;
}

std::int32_t TAsset::CurrencyDisplayDigits() const {
  if (IsCriptoFuture()) return CurrencyCode() == "BNB" ? 8 : 2;
  // At least two digits: an asset with none shows 2, one with five keeps 5.
  return std::max(DisplayDigits(), 2);
}

std::int32_t TAsset::GetDaysForTrades() {
  constexpr std::int64_t mostDays = 360;
  constexpr std::int64_t mostTrades = 64'000'000;
  // Worked out at the first call that finds price data and kept from then on. Until an average is
  // known, the longest span is returned.
  if (m_nAverageTradesInMonth <= 0 && m_Data) LearnAverageTrades();
  if (m_nAverageTradesInMonth <= 0) return mostDays;
  // Despite its name the divisor is the mean number of trades per daily bar, so the quotient is in
  // days. A mean of 1,000,000 gives 64 days, 100,000 gives 640 and is cut to 360, and 100,000,000
  // gives 0 and is raised to 1.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(mostTrades / m_nAverageTradesInMonth, 1, mostDays));
}

// A month of trading is 21 sessions; a coin trades every day.
void TAsset::LearnAverageTrades() {
  TPriceSGDB daily(m_Data.get(), TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  // Without a single daily bar the average stays unknown, and the next call of GetDaysForTrades
  // tries again.
  if (!daily.NextAll()) return;
  const std::int32_t nMostBars = IsCripto() ? 30 : 21;
  std::int64_t nTrades = 0;
  std::int32_t nBars = 0;
  // Walks back from the latest bar until the month is full or the series ends. The body runs at
  // least once, so the division below has a divisor of 1 or more. Young assets use what they have:
  // three bars with 10, 20 and 40 trades give 70 / 3, rounded to 23.
  do {
    nTrades += daily.Negocios();
    ++nBars;
  } while (nBars < nMostBars && daily.Prior());
  const std::int64_t average = Round(static_cast<double>(nTrades) / nBars);
  if (average > 0) m_nAverageTradesInMonth = average;
}

double TAsset::ChooseRefPrice(TOrderSide a_Side) {
  TAssetQuote& quote = *m_Quote;
  // In a replay the quote may still hold another day's price, so its date must match the replay
  // clock. Outside a replay this is true without a check.
  const bool ofToday = !Replay() || SameDate(quote.Date(), GetServerDateTime(/*bUseReplayClock=*/true));
  // The order of these tests is the order of preference: the current price outside an auction, the
  // theoretical price if it has a quantity, the best offer on the opposite side, then the previous
  // close. The last resort is one price step, so that an asset without trades still gets a price.
  if (quote.Close() > 0 && ofToday && !IsAuctioned()) return quote.Close();
  if (!quote.IsInvalidTheoricPrice() && quote.TheoreticalQtd() > 0) return quote.TheoreticalPrice();
  if (a_Side == TOrderSide::bosSell && quote.BuyOfferPrice() > 0) return quote.BuyOfferPrice();
  if (a_Side == TOrderSide::bosBuy && quote.SellOfferPrice() > 0) return quote.SellOfferPrice();
  if (quote.LastClose() > 0) return quote.LastClose();
  AppendLogRoteamento("TAsset.PriceForMarketOrder: Ativo sem trades anteriores");
  return MinOrderIncrement();
}

double TAsset::GetRefPriceForMarketOrder(TOrderSide a_Side) {
  const double price = ChooseRefPrice(a_Side);
  // The price is chosen before this test, so logging does not affect it; the test spares the cost
  // of formatting the values.
  if (!AppendLogRoteamento.Enabled()) return price;
  TAssetQuote& quote = *m_Quote;
  AppendLogRoteamento(
      "TAsset.GetRefPriceForMarketOrder : AssetID={} Close={} TheoreticalPrice={} BuyOfferPrice={} SellOfferPrice={} "
      "LastClose={} Result={} HasPriceBook={} LastTinyUpdate={} (ServerClock) LastQuoteUpdate={} (ServerClock)",
      AssetID().ToString(), FloatToStr(quote.Close()), FloatToStr(quote.TheoreticalPrice()),
      FloatToStr(quote.BuyOfferPrice()), FloatToStr(quote.SellOfferPrice()), FloatToStr(quote.LastClose()),
      FloatToStr(price), BoolToLogText(PriceBook().SubscriberCount() > 0), DateTimeToLogStr(quote.LastTinyUpdate()),
      DateTimeToLogStr(quote.LastQuoteUpdate()));
  return price;
}

double TAsset::PriceForMarketOrder(TOrderSide a_Side) {
  const double reference = GetRefPriceForMarketOrder(a_Side);
  // Without a positive reference there is nothing to add a margin to, and the caller gets the
  // value unchanged.
  if (reference <= 0) return reference;
  const double margin = GetMarketPriceIncrement(reference);
  const double step = MinOrderIncrement();
  // The limit lies beyond the reference on the side that helps the order to fill. With reference
  // 10.00, margin 0.50 and step 0.01, a buy gets 10.50 and a sell 9.50. A sell at reference 0.30
  // would get -0.20 and is raised to one step, 0.01.
  const double limit = RoundToMultiple(a_Side == TOrderSide::bosBuy ? reference + margin : reference - margin, step);
  return limit > 0 ? limit : step;
}

void TAsset::RefreshFrequencies() {
  const TFrequencySerieUpdate desired = GetDesiredFrequency();
  if (desired == Frequency()) return;
  AppendLogVelmar("TAsset.RefreshFrequency: Asset={} OldFrequency={} NewFrequency={}", AssetID().ToString(),
                  FrequencySerieUpdateToStr(Frequency()), FrequencySerieUpdateToStr(desired));
  // Stored before the others are told. With price data loaded, its daily series is refreshed
  // directly; otherwise the data manager, if there is one, gets the new frequency.
  SetFrequency(desired);
  if (m_Data) {
    m_Data->RefreshDataSerieFrequency(TDataSerieIdentifier::CreateDailySerie(AssetID()));
  } else if (IDataManager* data = g_DataManager) {
    data->RefreshAssetFrequency(AssetID(), desired);
  }
}

TFrequencySerieUpdate TAsset::GetDesiredFrequency() const {
  // The quote is null before the constructor makes it and after the destructor frees it, which
  // happens before the price data is freed.
  const TFrequencySerieUpdate quote =
      m_Quote ? m_Quote->GetFrequencyByCotationSubscribers() : TFrequencySerieUpdate::fsuRealTime;
  if (!m_Data) return quote;
  // Of the two wishes, the one that comes first in the enumeration wins.
  return std::min(quote, m_Data->GetDesiredFrequency(TDataSerieIdentifier::CreateDailySerie(AssetID())));
}

void TAsset::SetData(std::unique_ptr<TData> Value) {
  if (Value.get() == m_Data.get()) return;
  // The asset takes ownership, and the former data is destroyed here. Null leaves the asset
  // without data, a state the other methods check for.
  m_Data = std::move(Value);
  if (m_Data) m_Data->SetParentAsset(this);
}

bool TAsset::GetIconID(TIconIdentifier& a_ID) const {
  // Read once into a local, so the test and the call use the same pointer. Without a loader the
  // answer is false and a_ID stays as it was.
  TBaseDataLoader* loader = g_DataLoader;
  return loader && loader->TryGetAssetIconIdentifier(AssetID(), a_ID);
}

bool TAsset::GetExchangeIconID(TIconIdentifier& a_ID) const {
  TBaseDataLoader* loader = g_DataLoader;
  return loader && loader->TryGetExchangeIconIdentifier(Bolsa(), a_ID);
}

TIconDecoration TAsset::GetIconDecoration() const {
  // The first match wins: an auction hides an invalid state, which hides a delay, which hides the
  // mark of a pair.
  if (IsAuctioned()) return TIconDecoration::idAuction;
  if (IsInvalid()) return TIconDecoration::idInvalid;
  if (ExchangeManager().IsDeferred(AssetID(), /*a_bOrig=*/true)) return TIconDecoration::idDelay;
  return AssetID().IsPair() ? TIconDecoration::idPair : TIconDecoration::idNormal;
}

// Tells which of the asset's icons is meant, ignoring decoration. An icon used in several roles is
// reported under the first; an empty text means that it is none of them.
std::string_view TAsset::RoleOfIcon(const TIconIdentifier& a_IconID) const {
  if (TIconIdentifier own; GetIconID(own) && SameIcon(own, a_IconID)) return "Asset";
  if (TIconIdentifier own; GetExchangeIconID(own) && SameIcon(own, a_IconID)) return "Exchange";
  return SameIcon(m_CurrencyIconID, a_IconID) ? "Currency" : "";
}

// The library keeps no pictures, so a change forgets none; it only tells the listeners.
void TAsset::UpdateIconChange(const TIconIdentifier& a_IconID, const std::shared_ptr<TPicture>&,
                              const TImageDescription&) {
  // Cleared first, so that after the call the flag tells whether this last icon concerned the
  // asset.
  m_bIconChanged = false;
  const std::string_view role = RoleOfIcon(a_IconID);
  if (role.empty()) return;
  m_bIconChanged = true;
  AppendLogVelmar("TAsset.UpdateIconChange: [{}] AssetID={} IconID={}", role, AssetID().ToString(),
                  a_IconID.ToString());
  NotifyIconSubscribers();
}

void TAsset::NotifyIconSubscribers() {
  m_lstIconSubscribers.ForEachSubscriber("TAsset.NotifyIconSubscribers", TWalkOrder::Reverse,
                                         [this](IAssetIconNotifiable& listener) { listener.AssetIconChange(*this); });
}

// Looks up without asking for creation; null also when there is no loader.
TAsset* FindAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID) {
  return Loader ? Loader->GetAsset(AssetID) : nullptr;
}

TAsset* FindAsset(const TAssetIdentifier& AssetID) { return FindAsset(g_DataLoader, AssetID); }

TAsset* FindOrCreateAsset(TBaseDataLoader* Loader, const TAssetIdentifier& AssetID, std::string_view strFromClass) {
  // Unlike FindAsset, this has the loader create an asset it does not know. strFromClass is handed
  // on to tell the loader who asked.
  return Loader ? Loader->GetAsset(AssetID, {.bCreateAsset = true, .strFromClass = strFromClass}) : nullptr;
}

TAsset* FindOrCreateAsset(const TAssetIdentifier& AssetID, std::string_view strFromClass) {
  return FindOrCreateAsset(g_DataLoader, AssetID, strFromClass);
}

}  // namespace velmar
