// The asset's life, listeners, books and sessions.
#include "assets/custom_asset.h"

#include <algorithm>

#include "assets/offer_book_limits.h"
#include "assets/price_book.h"
#include "assets/price_by_offer_book.h"
#include "core/coin_colors.h"
#include "core/globals.h"
#include "core/subscriber_collection.h"
#include "core/translator.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/exchange_manager.h"
#include "model/ports/market_data_feed.h"

namespace velmar {
namespace {

constexpr TByteSet c_AmericanBolsas{'X', 'N', 'Y', 't'};
constexpr TByteSet c_OTCBolsas{'R', '\\', '`', 'b', 'g', 'h'};
// Ten days.
constexpr int c_nDefaultValidityHours = 240;
constexpr std::int64_t c_nTodayTimesLife = 60 * NanosPerSecond;

}  // namespace

// The order of the steps matters. ClassifyExchange comes first because SetDefaultQuantities reads
// its flags: m_bHasNewInfoData directly, and m_bIsKestova through DefaultQtdDigits. The books come
// last because they are handed the asset itself.
TCustomAsset::TCustomAsset(const TAssetIdentifier& a_AssetID, TExchangeManager& a_ExchangeManager,
                           TCustomAfterDateManager& a_AfterDateManager, TAssetThread thread)
    : m_AssetID(a_AssetID),
      m_ExchangeManager(a_ExchangeManager),
      m_AfterDateManager(a_AfterDateManager),
      m_bIsInCalc(thread == TAssetThread::Calc),
      m_bReplay(a_ExchangeManager.IsReplay(a_AssetID)) {
  ClassifyExchange();
  SetDefaultQuantities();

  m_dMinPriceIncReceived = DefaultMinPriceIncrement(m_AssetID);
  m_dPriceBookInc = m_dMinPriceIncrement = CalcMinPriceIncrement();
  m_dMinOrderIncrement = CalcMinOrderIncrement();
  m_dContractMultiplier = m_ExchangeManager.GetDefaultContractMultiplier(m_AssetID);
  if (Bolsa() == 'W') m_PriceFormat = 0;

  m_dtChange = m_dtIssueDate = m_dtLastUpdatedDays = Today();
  m_dtValidity = m_dtMaturity = IncHour(m_dtChange, c_nDefaultValidityHours);
  m_strSetor = m_strSubSetor = m_strSegmento = Translate("CustomAssetU", "Other");
  // Two lifetimes back, so the first UpdateTodayTimes always fetches. Starting from 0 would fail
  // while the tick count is low: at 30 seconds the difference would be under the 60-second life,
  // and the times would stay 0.
  m_LastRTClock = GetNanoTickCount() - 2 * c_nTodayTimesLife;

  UpdateRealFloatDigits();
  UpdateCurrencyInfo();
  UpdateIsFiat();
  m_clColor = static_cast<TColor>(GetCriptoCoinColor(m_strBaseAsset));

  // The derived part does not exist yet, so nothing run from a book's constructor may call
  // GetAssetQuote, which is still pure here.
  m_PriceBook = std::make_unique<TPriceBook>(*this);
  m_OfferBook = std::make_unique<TOfferBook>(*this);
  // A replay's offer book stays subscribed for as long as the asset lives.
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsReplay(m_AssetID)) m_OfferBook->AddBookSubscriber(&m_ReplayBookSubscriber);
}

TCustomAsset::~TCustomAsset() {
  // Set before the books go, so that code reached from their destructors can ask Destroying().
  m_bDestroying = true;
  m_PriceBook.reset();
  m_OfferBook.reset();
}

void TCustomAsset::BeginDestroy() {
  m_bDestroying = true;
  // Left to the base's members, this book would outlive the derived part and the quote it listens
  // to.
  m_OfferBookLimits.reset();
}

void TCustomAsset::ClassifyExchange() {
  const std::uint8_t exchange = Bolsa();
  m_bHasNewInfoData = m_ExchangeManager.HasNewInfoData(exchange);
  m_bIsCripto = m_ExchangeManager.IsCripto(exchange);
  // Binance and Harrowen can hold only on a crypto exchange, whereas Marlow is asked about on its
  // own.
  m_bIsBinance = m_bIsCripto && m_ExchangeManager.IsBinance(exchange);
  m_bIsHarrowen = m_bIsCripto && m_ExchangeManager.IsHarrowen(exchange);
  m_bIsMarlow = m_ExchangeManager.IsMarlow(exchange);
  m_bIsAmerican = c_AmericanBolsas.Contains(exchange);
  m_bIsKestova = RoutingRBolsas.Contains(exchange);
  m_bIsLumbrel = exchange == 'd';
  m_bIsDrumal = exchange == 'b';
  m_bIsOrvanex = exchange == 'e';
  m_bIsPellorin = exchange == 'j';
  m_bIsVeskor = exchange == 'i';
  m_bIsOTC = c_OTCBolsas.Contains(exchange);
  m_bDecimalPriceVar = DecimalPriceBolsas.Contains(exchange);
  m_bIsCriptoContract = m_AssetID.IsCriptoContract();
  m_bIsMiniContract = m_ExchangeManager.IsMiniContract(m_AssetID);

  // Without a feed both flags below keep the value they had, which is false for a new asset.
  if (IMarketDataFeed* feed = g_MarketDataFeed) {
    // The feed is asked about the exchange that a replay was recorded from, while the limits set
    // is checked against the asset's own code.
    const std::uint8_t original = m_ExchangeManager.GetReplayOrigExchange(exchange);
    const bool level2 = feed->IsExchangeBinaryLVL2(original);
    m_bIsLvl1OrLvl2 = level2 || feed->IsExchangeBinaryLVL1(original);
    m_bIsExchangeLimits = level2 && ExchangeLimitsBolsas.Contains(exchange);
  }
  // Must follow the feed block, whose result it reads. A Harrowen asset, for one, has an aggressor
  // only if the feed reports level 1 or level 2 for it.
  m_bHasAgressor = m_bIsLvl1OrLvl2 || (!m_bIsHarrowen && !m_bIsMarlow && exchange != 'g');

  UpdateCriptoFutureFlags();
  ClassifyBrazilianMarket();
}

// Rests on IsOption as well as on the exchange, so it has to run again when the answer of IsOption
// changes.
void TCustomAsset::ClassifyBrazilianMarket() {
  m_bIsBMF = Bolsa() == 'F' && !IsOption();
  m_bIsBovespa = Bolsa() == 'B' && !IsOption();
}

void TCustomAsset::SetDefaultQuantities() {
  m_nQtdDefault = m_nLote = DefaultLote(m_AssetID);
  if (m_bHasNewInfoData) {
    SetQtdDigits(DefaultQtdDigits());
    m_dQtdIncrement = 1e-8;
    // Counted in steps of QtdIncrement: with 8 digits, 25,000 steps of 0.00000001 make 0.00025;
    // with the 2 digits of Kestova they make 250.
    m_nQtdDefault = 25'000;
    m_nQtdDigitsSuperDOM = 4;
  }
  m_strQtdRegex = BuildQtdRegex();
}

void TCustomAsset::SetBolsaFeed(std::uint8_t nBolsa, TFeedType ftFeed) {
  m_AssetID.nBolsa = nBolsa;
  m_AssetID.ftFeed = ftFeed;
}

void TCustomAsset::RequestInfoTicker() {
  // Once the status has moved to dsRequestServer this test turns later calls away, and it moves
  // before the feed is called, so a call made from within the request stops here too.
  if (!IsOneOf(m_dsStatusData, TDataStatus::dsUnloaded, TDataStatus::dsLocal)) return;
  m_dsStatusData = TDataStatus::dsRequestServer;
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->RequestInfoTicker(m_AssetID);
}

void TCustomAsset::SetIsValid(bool a_bIsValid) {
  // The new value is stored before the comparison, so listeners already read it when they are
  // told. The flag starts as true, so SetIsValid(true) on a new asset tells nobody.
  if (std::exchange(m_bIsValid, a_bIsValid) != a_bIsValid) NotifyInfoSubscribers();
}

void TCustomAsset::SetSSRInfo(TRegSHOAction a_rsaSSR) {
  // Compares the action itself, not IsRegSSR: going from rsaStart to rsaRemain tells the listeners
  // although IsRegSSR stays true.
  if (std::exchange(m_rsaSSR, a_rsaSSR) != a_rsaSSR) NotifyInfoSubscribers();
}

void TCustomAsset::SetManualTinyBookSubs(bool Value) {
  if (Value == m_bManualTinyBookSubs) return;
  AppendLogVelmar("TCustomAsset.SetManualTinyBookSubs: {} | Old={} New={}", m_AssetID.ToString(),
                  BoolToLogText(m_bManualTinyBookSubs), BoolToLogText(Value));
  m_bManualTinyBookSubs = Value;
}

// Listeners

void TCustomAsset::AddInfoSubscriber(IAssetInfoNotifiable* a_Notifiable) {
  if (!a_Notifiable) return;
  GuardedSilent("TCustomAsset.AddInfoSubscriber: ", [&] {
    if (!m_lstInfoSubscribers) {
      // The collection's single event name stands at index 0, the number that
      // NotifyInfoSubscribers passes.
      m_lstInfoSubscribers = std::make_unique<TSubscriberCollection<IAssetInfoNotifiable>>(
          "TCustomAsset.m_lstInfoSubscribers", m_ExchangeManager.SubscriberLogger(),
          std::vector<std::string>{"AssetInfoChange"});
    }
    m_lstInfoSubscribers->Add(a_Notifiable);
  });
}

void TCustomAsset::RemoveInfoSubscriber(const IAssetInfoNotifiable* a_Notifiable) {
  if (!m_lstInfoSubscribers) return;
  GuardedSilent("TCustomAsset.RemoveInfoSubscriber Error=", [&] { m_lstInfoSubscribers->Remove(a_Notifiable); });
  if (m_lstInfoSubscribers->Count() == 0) m_lstInfoSubscribers.reset();
}

void TCustomAsset::RemoveInfoSubscribers(std::span<const IAssetInfoNotifiable* const> a_lstNotifiable) {
  if (!m_lstInfoSubscribers) return;
  GuardedSilent("TCustomAsset.RemoveInfoSubscriber Error=", [&] { m_lstInfoSubscribers->RemoveEach(a_lstNotifiable); });
  if (m_lstInfoSubscribers->Count() == 0) m_lstInfoSubscribers.reset();
}

void TCustomAsset::NotifyInfoSubscribers() {
  if (!m_lstInfoSubscribers) return;
  m_lstInfoSubscribers->Notify(
      0, [this](IAssetInfoNotifiable& listener) { listener.AssetInfoChange(*this); },
      [this](const TSubscriberRecord& item, const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomAsset.NotifyInfoSubscribers: Class={} AssetID={} Exception=\"{}\"", item.Name(),
                              m_AssetID.ToString(), error));
      });
  if (m_lstInfoSubscribers->Count() == 0) m_lstInfoSubscribers.reset();
}

// Books

IPriceBook& TCustomAsset::PriceBook() const { return *m_PriceBook; }

IOfferBook& TCustomAsset::OfferBookLimits() {
  // From now on AddOfferUpdateList and SetTheoricPrice feed this book as well; until it exists
  // they pass it by.
  if (!m_OfferBookLimits) m_OfferBookLimits = std::make_unique<TOfferBookLimits>(*this);
  return *m_OfferBookLimits;
}

IPriceBook& TCustomAsset::GetFilteredPriceBook(std::int64_t a_nFilterQty, std::int32_t a_nFilterType) {
  // There is one book for each pair of quantity and type: asking twice for 100 with type 1 returns
  // the same book, and 100 with type 2 makes another.
  for (const auto& book : m_FilteredPriceBooks) {
    if (book->GetPriceFilterValue() == a_nFilterQty && book->GetPriceFilterType() == a_nFilterType) return *book;
  }
  TPriceByOfferBook& book = *m_FilteredPriceBooks.emplace_back(std::make_unique<TPriceByOfferBook>(*this));
  book.ChangeFilter(a_nFilterQty, a_nFilterType);
  // A new book has missed the earlier calls of SetTheoricPrice, so it takes the price from the
  // offer book, which gets the same ones.
  book.SetTheoricPrice(m_OfferBook->GetTheoricPrice());
  return book;
}

bool TCustomAsset::HasFilteredSubscribers() const {
  return std::ranges::any_of(m_FilteredPriceBooks, [](const auto& book) { return book->SubscriberCount() > 0; });
}

// The filtered books take no part here, since they are built from offers and fed by
// AddOfferUpdateList.
void TCustomAsset::AddPriceUpdateList(std::span<const BookPriceDepthUpdateSignal> a_lstUpdate) {
  m_PriceBook->AddUpdateList(a_lstUpdate);
}

// The filtered books are walked by index, because a listener may ask for another.
void TCustomAsset::AddOfferUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate) {
  m_OfferBook->AddUpdateList(a_lstUpdate);
  if (m_OfferBookLimits) m_OfferBookLimits->AddUpdateList(a_lstUpdate);
  // The count is fixed before the walk: if there are two books and a listener adds a third, the
  // third is not handed this batch, which the offer book has already taken.
  for (std::size_t i = 0, count = m_FilteredPriceBooks.size(); i < count; ++i) {
    if (m_FilteredPriceBooks[i]->SubscriberCount() > 0) m_FilteredPriceBooks[i]->AddUpdateList(a_lstUpdate);
  }
}

void TCustomAsset::SetTheoricPrice(double a_sPrice) {
  m_PriceBook->SetTheoricPrice(a_sPrice);
  m_OfferBook->SetTheoricPrice(a_sPrice);
  if (m_OfferBookLimits) m_OfferBookLimits->SetTheoricPrice(a_sPrice);
  // Books without subscribers get the price too, unlike the offers. The size is read afresh on
  // each turn, so a book added by a listener is also reached; it already took the new price from
  // the offer book.
  for (std::size_t i = 0; i < m_FilteredPriceBooks.size(); ++i) m_FilteredPriceBooks[i]->SetTheoricPrice(a_sPrice);
}

// Sessions and days

void TCustomAsset::UpdateAssetHours(TDateTime dtDate) {
  m_AfterDateManager.GetSession(Bolsa(), m_MarketSession, Ticker(), dtDate);
}

TMarketSession TCustomAsset::GetMarketSession(TDateTime dtDate, bool) {
  // The stored session is a cache of one entry, so asking in turn for two dates that no single
  // session holds loads it each time. The unnamed flag has no effect here: the base never
  // converts.
  if (!m_MarketSession.IsInSession(dtDate)) UpdateAssetHours(dtDate);
  return m_MarketSession;
}

void TCustomAsset::UpdateTodayTimes() {
  const std::int64_t now = GetNanoTickCount();
  // At 59 seconds the old times still serve; at 60 they are taken again.
  if (now - m_LastRTClock < c_nTodayTimesLife) return;
  m_LastRTClock = now;
  // All three times come from one copy, so they always belong together. Asking for today may also
  // replace the session that MarketSession() returns.
  const TMarketSession session = GetMarketSession(GetServerDateTime(), true);
  m_dtTodayStartDate = session.GetOpenTime();
  m_dtTodayEndDate = session.GetCloseTime();
  m_dtTodayEndAfter = session.dtEndAfter;
}

TDateTime TCustomAsset::TodayStartDate() {
  UpdateTodayTimes();
  return m_dtTodayStartDate;
}

TDateTime TCustomAsset::TodayEndDate() {
  UpdateTodayTimes();
  return m_dtTodayEndDate;
}

TDateTime TCustomAsset::TodayEndAfter() {
  UpdateTodayTimes();
  return m_dtTodayEndAfter;
}

void TCustomAsset::UpdateWorkingAndCalendarDays() {
  // An asset that matures today or earlier keeps its last counts and their date.
  if (!(m_dtMaturity > Today())) return;
  const TDateTime now = GetServerDateTime();
  const TDateTime maturity = DateOf(m_dtMaturity);
  // The maturity is cut to its date and the count ends the day before: for a maturity on Friday at
  // 18:00 the last day that can count is Thursday.
  m_nWorkingDays = CountWorkingDays(Bolsa(), true, true, now, maturity - 1);
  m_nCalendarDays = DaysBetween(maturity, now);
  m_dtLastUpdatedDays = now;
}

}  // namespace velmar
