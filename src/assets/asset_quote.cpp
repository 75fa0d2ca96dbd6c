// The quote's updates, and the values and texts that follow from them.
#include "assets/asset_quote.h"

#include <utility>

#include "assets/custom_asset.h"
#include "core/globals.h"
#include "core/number_utils.h"
#include "core/subscriber_collection.h"
#include "logging/silent_error.h"
#include "model/calendar/time_zone_manager.h"
#include "model/ports/calc_daemon.h"
#include "model/ports/data_loader.h"
#include "model/ports/replay_manager.h"

namespace velmar {
namespace {

using enum TBookSide;
using enum TIVRankSubscribeType;

TExtendedSessionQuote PreMarketOf(const FullQuoteAssetSignal& s) {
  return {s.dOpenPre,      s.dHighPre,          s.dLowPre,           s.dClosePre,     s.dVolPre,
          s.nQtdPre,       s.nNegociosPre,      s.dVolBuyerPre,      s.dVolSellerPre, s.nQtdBuyerPre,
          s.nQtdSellerPre, s.nNegociosBuyerPre, s.nNegociosSellerPre};
}

TExtendedSessionQuote AfterMarketOf(const FullQuoteAssetSignal& s) {
  return {s.dOpenAfter,      s.dHighAfter,          s.dLowAfter,           s.dCloseAfter,     s.dVolAfter,
          s.nQtdAfter,       s.nNegociosAfter,      s.dVolBuyerAfter,      s.dVolSellerAfter, s.nQtdBuyerAfter,
          s.nQtdSellerAfter, s.nNegociosBuyerAfter, s.nNegociosSellerAfter};
}

// False when the side already is like that. A change from an empty side says nothing of the price's direction; the
// next one does, since the price it replaces is the first real one.
bool UpdateTinySide(TAssetQuote::TTinySide& tiny, TBookSide side, double price, std::int64_t quantity) {
  if (price == tiny.dPrice && quantity == tiny.nQtd) return false;
  if (tiny.dPrice != 0) tiny.dSignal = side == bsBuy ? price - tiny.dPrice : tiny.dPrice - price;
  tiny.dLastPrice = std::exchange(tiny.dPrice, price);
  tiny.nQtd = quantity;
  return true;
}

double FirstNonZero(double preferred, double fallback) { return preferred != 0 ? preferred : fallback; }

bool IsPastOpeningWindow(const TMarketSession& session, TDateTime moment) {
  return !session.HasElectronicHours() && CompareDateTimeMS(session.dtStartRegular + 10 * OneMinute, moment) < 0;
}

}  // namespace

TAssetQuote::TDay TAssetQuote::TDay::From(const FullQuoteAssetSignal& Signal) {
  return {.qidLastSession = Signal.qidLastSession,
          .dtDate = Signal.dtDate,
          .dOpen = Signal.curOpen,
          .dMax = Signal.curMax,
          .dMin = Signal.curMin,
          .dClose = Signal.curClose,
          .dAdjustedClose = Signal.curAdjustedClose,
          .dAverage = Signal.curVWAP,
          .dMarkPrice = Signal.curMarkPrice,
          .dAjuste = Signal.curAjuste,
          .dAjusteAnterior = Signal.curAjusteAnterior,
          .nContratosOpen = Signal.nContratosOpen,
          .nNegocios = Signal.nNegocios,
          .nNegociosBuyer = Signal.nNegociosBuyer,
          .nNegociosSeller = Signal.nNegociosSeller,
          .nQtdTotal = Signal.nQtd,
          .nQtdBuyer = Signal.nQtdBuyer,
          .nQtdSeller = Signal.nQtdSeller,
          .dVolTotal = Signal.curVol,
          .dVolBuyer = Signal.curVolBuyer,
          .dVolSeller = Signal.curVolSeller,
          .dVolProj = Signal.curVolProjetado,
          .nLastQtd = Signal.nLastQtd,
          .dLastVol = Signal.curLastVol,
          .TradeType = Signal.LastTradeType,
          .bQuoteToday = Signal.bQuoteToday,
          .qtType = Signal.qtType,
          .Pre = PreMarketOf(Signal),
          .After = AfterMarketOf(Signal)};
}

TAssetQuote::TPreviousCloses TAssetQuote::TPreviousCloses::From(const FullLastCloseAssetSignal& Signal) {
  return {.NonAdjusted = {Signal.dLastDayClose, Signal.dLastWeekClose, Signal.dLastMonthClose, Signal.dLastYearClose,
                          Signal.dLast12MonthsClose},
          .Adjusted = {Signal.dAdjustedLastDayClose, Signal.dAdjustedLastWeekClose, Signal.dAdjustedLastMonthClose,
                       Signal.dAdjustedLastYearClose, Signal.dAdjustedLast12MonthsClose},
          .dLastTrim = Signal.dLastTrim,
          .dLastSem = Signal.dLastSem,
          .dLast3M = Signal.dLast3Months,
          .dLast6M = Signal.dLast6Months};
}

TAssetQuote::TAssetQuote(TCustomAsset& a_Parent) : m_Parent(a_Parent) {
  UpdateQuoteTexts();
  UpdateOfferTexts();
  UpdatePercentages();
}

TAssetQuote::~TAssetQuote() {
  Guarded("TAssetQuote.Destroy", [&] {
    RequestIVRankSubscription(false, stTicker, 0);
    RequestIVRankSubscription(false, stIVRank, 0);
    for (const auto& [maturity, value] : m_dctIVMaturity) RequestIVRankSubscription(false, stMaturity, maturity);
  });
}

const TAssetIdentifier& TAssetQuote::AssetID() const { return m_Parent.AssetID(); }

// Updates

// One failing step of an update does not keep the others from running.
template <class Step>
void TAssetQuote::GuardedStep(std::string_view what, Step&& step) {
  Guarded(step, [&](const std::string& error) {
    TExceptionObject::SilentException(
        this, fmt::format("TAssetQuote.AddQuote {}{} Error={}", what, AssetID().ToString(), error));
  });
}

void TAssetQuote::AddQuote(const FullQuoteAssetSignal& Signal) {
  const TDay day = TDay::From(Signal);
  const bool closeChanged = day.dClose != m_Day.dClose;
  const bool adjustedCloseChanged = day.dAdjustedClose != m_Day.dAdjustedClose;
  const bool changed = day != m_Day || Signal.dReferencePrice != m_dReferencePrice || Signal.dBandaMax != m_dMaxBand ||
                       Signal.dBandaMin != m_dMinBand;
  if (changed) {
    m_Day = day;
    m_dReferencePrice = Signal.dReferencePrice;
    UpdateQuoteTexts();
  }

  GuardedStep(": Could not notify State Change :", [&] { ApplyState(Signal); });
  GuardedStep("TrueAsset= ", [&] { FeedReplayClock(); });
  if (closeChanged || adjustedCloseChanged) GuardedStep("UpdatePercentages Asset= ", [&] { UpdatePercentages(); });
  if (closeChanged) GuardedStep("Could not notify Level Change :", [&] { ApplyLevel(); });
  GuardedStep("Could not notify Band Change :", [&] { ApplyBands(Signal); });
  if (changed) GuardedStep("NotifyCotationChange Asset= ", [&] { NotifyCotationChange(); });
}

void TAssetQuote::ApplyState(const FullQuoteAssetSignal& Signal) {
  if (Signal.AssetState == m_tsTickerState && Signal.dtReinicio == m_dtReinicio &&
      Signal.ChangeReason == m_scrChangeReason) {
    return;
  }
  m_dtReinicio = Signal.dtReinicio;
  m_scrChangeReason = Signal.ChangeReason;
  NotifyStateChange(std::exchange(m_tsTickerState, Signal.AssetState));
}

// A bare date says nothing about how far the replay has come.
void TAssetQuote::FeedReplayClock() const {
  IReplayManager* replay = m_Parent.Replay() ? g_ReplayManager.load() : nullptr;
  if (replay && !SameDateTime(m_Day.dtDate, DateOf(m_Day.dtDate))) replay->NewReplaySignal(m_Day.dtDate, false);
}

void TAssetQuote::ApplyLevel() {
  const bool aboveOne = m_Day.dClose > 1;
  if (std::exchange(m_bLocalIncrement, aboveOne) != aboveOne) NotifyLevelChange(AssetID());
}

void TAssetQuote::ApplyBands(const FullQuoteAssetSignal& Signal) {
  if (std::exchange(m_dMaxBand, Signal.dBandaMax) != Signal.dBandaMax)
    NotifyBandChange(AssetID(), TKindBandType::kbMax);
  if (std::exchange(m_dMinBand, Signal.dBandaMin) != Signal.dBandaMin)
    NotifyBandChange(AssetID(), TKindBandType::kbMin);
}

void TAssetQuote::AddTinyBook(const TinyBookAggregatedData& Data) {
  const bool buyChanged = Data.bHasBuy && UpdateTinySide(m_Buy, bsBuy, Data.dBuyPrice, Data.nBuyQtd);
  const bool sellChanged = Data.bHasSell && UpdateTinySide(m_Sell, bsSell, Data.dSellPrice, Data.nSellQtd);
  m_bsLastUpdateSide = buyChanged ? (sellChanged ? bsBoth : bsBuy) : (sellChanged ? bsSell : bsNone);
  if (m_bsLastUpdateSide == bsNone && !Data.bPriceBook) return;
  UpdateOfferTexts();
  NotifyTinyBookChange(m_bsLastUpdateSide);
}

void TAssetQuote::AddLastClose(const FullLastCloseAssetSignal& Signal) {
  const TPreviousCloses closes = TPreviousCloses::From(Signal);
  const bool changed = closes != m_Closes;
  if (changed) {
    m_Closes = closes;
    m_strLastClose.SetPrice(LastClose(), m_Parent.DisplayDigits());
  }
  const bool newDay = CompareDateTimeMS(Signal.dtToday, m_Parent.GetFinalDate(m_Day.dtDate)) >= 0;
  if (newDay) StartNewDay(Signal.dtToday);
  if (!changed && !newDay) return;
  UpdatePercentages();
  NotifyCotationChange();
}

void TAssetQuote::StartNewDay(TDateTime dtToday) {
  m_Parent.UpdateAssetHours(dtToday);
  m_Day = TDay{.qidLastSession = m_Day.qidLastSession,
               .dtDate = dtToday,
               .dAdjustedClose = m_Day.dAdjustedClose,
               .TradeType = m_Day.TradeType,
               .bQuoteToday = m_Day.bQuoteToday,
               .qtType = m_Day.qtType,
               .Pre = m_Day.Pre,
               .After = m_Day.After};
  UpdateQuoteTexts();
}

void TAssetQuote::AddTheoreticalInfo(const velmar::TheoreticalPrice& Price) {
  const auto logIfSlow = [this](std::string_view step, std::int64_t elapsed, std::int64_t limit) {
    if (elapsed < limit) return;
    AppendLogPerformance(fmt::format("TAssetQuote.AddTheoreticalInfo: {} : {}", step, AssetID().ToString()),
                         PerformanceLogType::pltVelmar, elapsed);
  };
  m_dLastTheoricalPrice = std::exchange(m_dTheoreticalPrice, m_Parent.RoundPrice(Price.sTheoreticalPrice));
  m_nTheoreticalQtd = Price.nTheoreticalQtd;

  TStopwatch watch;
  m_Parent.SetTheoricPrice(m_dTheoreticalPrice);
  logIfSlow("SetTheoricPrice", watch.ElapsedNanos(), 200 * NanosPerMilli);

  watch.Restart();
  UpdatePercentages();
  NotifyTheoreticalChange();
  logIfSlow("NotifyTheoreticalChange", watch.ElapsedNanos(), NanosPerSecond);
}

void TAssetQuote::AddIVRank(const TIVRankSignal& Signal) {
  if (!StoreIVRank(Signal)) return;
  UpdateIVTexts();
  NotifyIVRankChange(Signal.stType, Signal.dtMaturity);
}

// False when the value is the stored one.
bool TAssetQuote::StoreIVRank(const TIVRankSignal& Signal) {
  const auto store = [](double& field, double value) { return std::exchange(field, value) != value; };
  switch (Signal.stType) {
    case stTicker: return store(m_dAssetIV, Signal.dValue * 100);
    case stIVRank: return store(m_dIVRank, Signal.dValue);
    case stMaturity:
      return TryGetMaturityIV(Signal.dtMaturity).value_or(0) != Signal.dValue &&
             store(m_dctIVMaturity[Signal.dtMaturity], Signal.dValue);
  }
  return false;
}

std::optional<double> TAssetQuote::TryGetMaturityIV(TDateTime dtMaturity) const {
  const auto found = m_dctIVMaturity.find(dtMaturity);
  return found != m_dctIVMaturity.end() ? std::optional(found->second) : std::nullopt;
}

void TAssetQuote::RequestIVRankSubscription(bool bSubscribe, TIVRankSubscribeType stType, TDateTime dtMaturity) const {
  if (IDataLoader* loader = g_DataLoaderDS)
    loader->RequestIVRankSubscription(AssetID(), bSubscribe, stType, dtMaturity);
}

// Variations

void TAssetQuote::UpdatePercentages() {
  m_Variations = VariationsOf(FirstNonZero(m_Day.dClose, NonAdjustedLastClose()), m_Closes.NonAdjusted);
  m_AdjustedVariations =
      VariationsOf(FirstNonZero(m_Day.dAdjustedClose, FirstNonZero(m_Day.dClose, LastClose())), m_Closes.Adjusted);

  const double price = AuctionPrice();
  const double reference = AuctionReference();
  m_dAdjustedVariacaoLeilao = price == 0 || reference == 0 ? 0 : PercentChange(reference, price);
  m_dAdjustedVariacaoLeilaoPts = price - reference;
  UpdateVariationTexts();
}

// An asset without a previous close is measured against its open.
TAssetQuote::TPerPeriod TAssetQuote::VariationsOf(double price, const TPerPeriod& closes) const {
  const double dayBase = FirstNonZero(closes.dDay, m_Day.dOpen);
  return {.dDay = dayBase == 0 ? 0 : PercentChange(dayBase, price),
          .dWeek = PercentChange(closes.dWeek, price),
          .dMonth = PercentChange(closes.dMonth, price),
          .dYear = PercentChange(closes.dYear, price),
          .d12Months = PercentChange(closes.d12Months, price)};
}

double TAssetQuote::AuctionPrice() const {
  return IsInvalidTheoricPrice() ? FirstNonZero(SellOfferPrice(), m_dLastTheoricalPrice) : m_dTheoreticalPrice;
}

double TAssetQuote::AuctionReference() const {
  if (m_Day.dAdjustedClose != 0) return m_Day.dAdjustedClose;
  if (m_Day.dClose == 0) return LastClose();
  const TDateTime now = GetServerDateTime(m_Parent.Replay());
  return IsPastOpeningWindow(m_Parent.GetMarketSession(now, true), now) ? LastClose() : m_Day.dClose;
}

// Reading

double TAssetQuote::GetClose() {
  if (m_lstCotationSubscribers && m_lstCotationSubscribers->Count() == 0 && !m_bDisableUnsubscribeDaily) {
    m_bDisableUnsubscribeDaily = true;
    if (ICalcDaemon* daemon = GlobalCalcDaemon) daemon->RemoveFromUnsubscribeCandidates(AssetID());
    TExceptionObject::SilentException(
        this, "TAssetQuote.GetClose: Disable unsubscribe daily, quote called without subscribers");
  }
  return FirstNonZero(m_Day.dAdjustedClose, m_Day.dClose);
}

TDateTime TAssetQuote::Date() const {
  if (!TRuvTimeZoneManager::ShowLocalTime() || m_Day.dtDate == 0 || !AssetID().IsForeignMarket()) return m_Day.dtDate;
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  return zones ? zones->ToLocalTime(AssetID().nBolsa, m_Day.dtDate) : m_Day.dtDate;
}

double TAssetQuote::RoundForDisplay(double dValue) const { return RoundTo(dValue, -m_Parent.DisplayDigits()); }

double TAssetQuote::DisplayQtd() const { return static_cast<double>(m_Day.nQtdTotal) * m_Parent.QtdIncrement(); }

// The price book is current only while somebody listens to it, and exact only when its step is the asset's tick.
const IPriceBook* TAssetQuote::UsablePriceBook() const {
  const IPriceBook& book = m_Parent.PriceBook();
  return m_Parent.EqualsMinAndPriceBook() && book.SubscriberCount() > 0 ? &book : nullptr;
}

double TAssetQuote::OfferPrice(TBookSide Side) const {
  const IPriceBook* book = UsablePriceBook();
  const bool fromBook = book && !book->GetIsOnAuction() && !m_Parent.IsCripto();
  return FirstNonZero(fromBook ? book->GetTopPrice(Side) : 0, TinyBook(Side).dPrice);
}

std::int64_t TAssetQuote::OfferQtd(TBookSide Side) const {
  const IPriceBook* book = UsablePriceBook();
  const auto level = book && !book->GetIsOnAuction() ? book->GetGroupData(0, Side) : std::nullopt;
  return level ? level->nQtd : TinyBook(Side).nQtd;
}

double TAssetQuote::LastOfferPrice(TBookSide Side) const {
  const IPriceBook* book = UsablePriceBook();
  return book ? book->GetLastOfferPrice(Side) : TinyBook(Side).dLastPrice;
}

double TAssetQuote::AdjustedPrice() {
  return BuyOfferPrice() != 0 && SellOfferPrice() != 0 && m_Day.bQuoteToday ? MidPrice() : GetClose();
}

// Texts

std::string TAssetQuote::FormatPrice(double dValue) const {
  TQuoteText text;
  text.SetPrice(dValue, m_Parent.DisplayDigits());
  return text.Text();
}

void TAssetQuote::UpdateQuoteTexts() {
  const std::int32_t digits = m_Parent.DisplayDigits();
  m_strClose.SetPrice(GetClose(), digits);
  m_strOpen.SetPrice(m_Day.dOpen, digits);
  m_strMax.SetPrice(m_Day.dMax, digits);
  m_strMin.SetPrice(m_Day.dMin, digits);
  m_strNegocios.SetAmount(m_Day.nNegocios);
  m_strContratosOpen.SetAmount(static_cast<double>(m_Day.nContratosOpen));
  m_strVolume.SetAmount(m_Day.dVolTotal);
}

void TAssetQuote::UpdateOfferTexts() {
  const std::int32_t digits = m_Parent.DisplayDigits();
  m_strBuyOfferPrice.SetPrice(BuyOfferPrice(), digits);
  m_strSellOfferPrice.SetPrice(SellOfferPrice(), digits);
  m_strMidPrice.SetPrice(MidPrice(), digits);
  m_strBuyOfferQtd.SetAmount(static_cast<double>(BuyOfferQtd()));
  m_strSellOfferQtd.SetAmount(static_cast<double>(SellOfferQtd()));
}

void TAssetQuote::UpdateVariationTexts() {
  m_strVariacao.SetVariation(m_Variations.dDay);
  m_strAdjustedVariacao.SetVariation(m_AdjustedVariations.dDay);
}

void TAssetQuote::UpdateIVTexts() {
  m_strAssetIV.SetPercent(m_dAssetIV);
  m_strIVRank.SetPercent(m_dIVRank);
}

}  // namespace velmar
