// What the quote answers and sends, its listeners, and the signals that are not about the day's prices.
#include "calc/calc_asset_quote.h"

#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "loaders/base_data_loader.h"
#include "logging/silent_error.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// Answers what is asked about one asset's day and passes its changes on. Prices and totals come
// from Day(), which joins the parts of the current record in m_lstQuotes when extended hours are
// shown; GetClose may answer with the server's adjusted close instead. The Build methods turn this
// state into signals, and the Send methods hand them to g_DataLoader. State, auction and
// best-offer signals share one path: compare with what is stored, store, send, then call the
// listeners, so a listener already reads the new values.
constexpr std::int64_t c_nSlowCotationSubscriber = 500 * NanosPerMilli;
// Listeners run one after another on the calculation thread, so a slow one holds up those behind
// it. A call above its limit is logged by name: 300 ms is logged for a best-offer call, but not
// for a quote call.
constexpr std::int64_t c_nSlowTinyBookSubscriber = 200 * NanosPerMilli;

// Day() answers with this when extended hours are shown and the record's qtType is none that it
// handles.
constexpr QuoteRec c_NoTrading{.dOpen = NegInfinity, .dMax = NegInfinity, .dMin = NegInfinity, .dClose = NegInfinity};

// clang-format off
QuoteRec PreMarketOf(const DailyQuoteRec& day) {
  // The Pre fields move to the plain QuoteRec names, so that Join can treat the parts of a day
  // alike. A NegInfinity price passes through as it is, and Join relies on finding it.
  return {.dOpen = day.dOpenPre, .dMax = day.dHighPre, .dMin = day.dLowPre, .dClose = day.dClosePre,
          .sVolume = day.dVolPre, .nQtd = day.nQtdPre, .nNegocios = day.nNegociosPre,
          .sAgrVolBuy = day.dVolBuyerPre, .sAgrVolSell = day.dVolSellerPre,
          .nAgrQtdBuy = day.nQtdBuyerPre, .nAgrQtdSell = day.nQtdSellerPre,
          .nAgrNegBuy = day.nNegociosBuyerPre, .nAgrNegSell = day.nNegociosSellerPre};
}

QuoteRec AfterMarketOf(const DailyQuoteRec& day) {
  return {.dOpen = day.dOpenAfter, .dMax = day.dHighAfter, .dMin = day.dLowAfter, .dClose = day.dCloseAfter,
          .sVolume = day.dVolAfter, .nQtd = day.nQtdAfter, .nNegocios = day.nNegociosAfter,
          .sAgrVolBuy = day.dVolBuyerAfter, .sAgrVolSell = day.dVolSellerAfter,
          .nAgrQtdBuy = day.nQtdBuyerAfter, .nAgrQtdSell = day.nQtdSellerAfter,
          .nAgrNegBuy = day.nNegociosBuyerAfter, .nAgrNegSell = day.nNegociosSellerAfter};
}
// clang-format on

// Two consecutive parts of a day as one. A part that did not take place has NegInfinity for its prices.
QuoteRec Join(const QuoteRec& earlier, QuoteRec later) {
  // The open belongs to the earliest part that traded. The close is not touched at all, so the one
  // of the later part stands.
  if (earlier.dOpen != NegInfinity) later.dOpen = earlier.dOpen;
  // NegInfinity loses against any real price here, so the maximum needs no test for a missing
  // part.
  later.dMax = std::max(earlier.dMax, later.dMax);
  // The minimum does need the tests, as NegInfinity would win every std::min. With 9.8 earlier and
  // 10.1 later the result is 9.8; with NegInfinity on one side it is the other side's price.
  if (earlier.dMin != NegInfinity) {
    later.dMin = later.dMin == NegInfinity ? earlier.dMin : std::min(earlier.dMin, later.dMin);
  }
  // Totals are added without a test, so a part that did not take place must carry zeros here.
  later.sVolume += earlier.sVolume;
  later.sAgrVolBuy += earlier.sAgrVolBuy;
  later.sAgrVolSell += earlier.sAgrVolSell;
  later.nQtd += earlier.nQtd;
  later.nAgrQtdBuy += earlier.nAgrQtdBuy;
  later.nAgrQtdSell += earlier.nAgrQtdSell;
  later.nNegocios += earlier.nNegocios;
  later.nAgrNegBuy += earlier.nAgrNegBuy;
  later.nAgrNegSell += earlier.nAgrNegSell;
  return later;
}

void CopyExtendedHours(FullQuoteAssetSignal& to, const DailyQuoteRec& from) {
  // One list of fields serves both records, so source and target cannot get out of step. std::tie
  // makes tuples of references, and assigning one to the other copies field by field into the
  // signal. A new extended-hours field has to be added here to reach the connector thread.
  const auto fields = [](auto& r) {
    return std::tie(r.dOpenPre, r.dHighPre, r.dLowPre, r.dClosePre, r.dVolPre, r.nQtdPre, r.nNegociosPre,
                    r.dVolBuyerPre, r.dVolSellerPre, r.nQtdBuyerPre, r.nQtdSellerPre, r.nNegociosBuyerPre,
                    r.nNegociosSellerPre, r.dOpenAfter, r.dHighAfter, r.dLowAfter, r.dCloseAfter, r.dVolAfter,
                    r.nQtdAfter, r.nNegociosAfter, r.dVolBuyerAfter, r.dVolSellerAfter, r.nQtdBuyerAfter,
                    r.nQtdSellerAfter, r.nNegociosBuyerAfter, r.nNegociosSellerAfter, r.qtType);
  };
  fields(to) = fields(from);
}

// Calls `call(item)` for each listener. One that throws is dropped and reported, with `detail()` after its class.
template <class Listener, class Call, class Detail>
void NotifyAll(TListSubscriber<Listener>& listeners, std::string_view method, Call&& call, Detail&& detail) {
  // The guard sits inside the walk, so an exception ends the call of one listener and not the
  // whole round.
  listeners.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    Guarded([&] { call(item); },
            [&](const std::string& error) {
              // Remove takes the listener off the list and also gives the index for the report.
              // detail() is called only here, so its text costs nothing while listeners behave.
              TExceptionObject::SilentException(
                  &listeners, fmt::format("TCalcAssetQuote.{}: nIndex={} Class={}{} Exception=\"{}\"", method,
                                          listeners.Remove(item), item.strName, detail(), error));
            });
  });
}

std::string_view NoDetail() { return {}; }

}  // namespace

TCalcAssetQuote::TCalcAssetQuote(TCalcAsset& a_Parent) : m_Parent(a_Parent) { InitializeData(); }

const TAssetIdentifier& TCalcAssetQuote::GetAssetID() const { return m_Parent.AssetID(); }

// While the pre-market is hidden, a day that has had nothing else gives way to the one before.
std::size_t TCalcAssetQuote::CurrentIndex() const {
  // The list must hold at least one record, since size() - 1 would wrap around on an empty one.
  // The constructor runs InitializeData before anything can ask.
  const std::size_t last = m_lstQuotes.size() - 1;
  const bool hidden =
      m_lstQuotes[last].qtType == TQuoteType::qtPreMarket && !ExtendedDailyHoursShown(g_ExtendedDailyHours);
  // Index 0 is the day before when two records are kept. With a single record it is that same
  // record, so the index stays valid.
  return hidden ? 0 : last;
}

QuoteRec TCalcAssetQuote::Day() const {
  const DailyQuoteRec& day = GetCurrentDailyQuote();
  // With extended hours hidden, the regular fields are the answer whatever qtType says.
  if (!ExtendedDailyHoursShown(g_ExtendedDailyHours)) return day;
  switch (day.qtType) {
    case TQuoteType::qtLegacy: return day;
    case TQuoteType::qtPreMarket: return PreMarketOf(day);
    // The type tells how far the day has come, and each later phase joins one part more. With
    // volumes of 100 before, 1000 during and 50 after the session, the day's volume goes from 100
    // to 1100 to 1150.
    case TQuoteType::qtRegular: return Join(PreMarketOf(day), day);
    case TQuoteType::qtAfterMarket: return Join(Join(PreMarketOf(day), day), AfterMarketOf(day));
    default: return c_NoTrading;
  }
}

double TCalcAssetQuote::GetClose() {
  const TDateTime date = GetCurrentDailyQuote().dtDate;
  // The adjusted close steps in only while the record is older than the session. With a session of
  // the 10th, a record of the 9th and an adjusted close of 25.4, the answer is 25.4; once a record
  // of the 10th is there, it is the close of that day. Zero means that there is no adjusted close.
  if (m_dAdjustedClose == 0 || DateOf(date) >= m_MarketSession.dtMarket) return Day().dClose;
  // This getter runs very often, so the flag is cleared at the first fallback and the line is
  // written once.
  if (std::exchange(m_bLogStaleFallback, false)) {
    AppendLogVelmar(
        "TCalcAssetQuote.GetClose: {} | Quote desatualizado, usando AdjustedClose | dqrDate={} | dtMarket={} | "
        "AdjClose={}",
        AssetText(), DateTimeToLogStr(date), DateTimeToLogStr(m_MarketSession.dtMarket), FloatToStr(m_dAdjustedClose));
  }
  return m_dAdjustedClose;
}

double TCalcAssetQuote::LastCloseOf(const TCloses& closes) {
  const TExtendedDailyHoursType setting = g_ExtendedDailyHours;
  // A setting outside the enum gives "no price" rather than a guess between the two closes.
  if (!IsKnownEnum(setting)) return NegInfinity;
  // The after-market close counts as the last price of the previous day only while extended hours
  // are shown and that session had a close.
  return setting == TExtendedDailyHoursType::edShow && closes.dAfter != NegInfinity ? closes.dAfter : closes.dDay;
}

double TCalcAssetQuote::GetVariation() {
  double price = m_dAdjustedClose;
  // Without an adjusted close the day's close is used, and before the first trade the unadjusted
  // previous close.
  if (price == 0) price = GetClose() > 0 ? GetClose() : GetRawLastClose();
  // The IPO price is a base on the first trading day only; on other days the 0 makes the loop pass
  // over it.
  const double ipoPrice = DateOf(m_Parent.FirstTradingDay()) == Today() ? m_Parent.IPOPrice() : 0;
  // The first positive base wins, and the test also skips NegInfinity. A price of 21 on a last
  // close of 20 gives 21 / 20 * 100 - 100 = 5. With no base at all the variation is 0, which
  // avoids a division by zero.
  for (const double base : {GetLastClose(), GetOpen(), ipoPrice}) {
    if (base > 0) return price / base * 100 - 100;
  }
  return 0;
}

TDateTime TCalcAssetQuote::GetMarketDate(TDateTime dtDate) const {
  return dtDate == 0 ? 0 : m_Parent.GetMarketSession(dtDate, true).dtMarket;
}

double TCalcAssetQuote::CalcAveragePrice() {
  const QuoteRec day = Day();
  const double average =
      day.nQtd != 0 ? day.sVolume / static_cast<double>(day.nQtd) / m_Parent.ContractMultiplier() : 0;
  // The traded average holds only if it lies within the day's range; otherwise the mean of open,
  // maximum, minimum and close stands in. A volume of 50000 over 100 contracts with a multiplier
  // of 5 gives 100, which is taken if the day ranged from 98 to 103.
  return InRange(average, day.dMin, day.dMax) ? average : (day.dOpen + day.dMax + day.dMin + GetClose()) / 4;
}

TDateTime TCalcAssetQuote::ExchangeNow() const {
  const TCalcDaemon& daemon = m_Parent.Daemon();
  const TDateTime now = daemon.ServerClock(m_Parent.Replay());
  // Without a time zone manager the server's time is used unconverted.
  return daemon.TimeZoneManager() ? daemon.TimeZoneManager()->ServerToExchangeTime(m_Parent.Bolsa(), now) : now;
}

FullQuoteAssetSignal TCalcAssetQuote::BuildQuoteSignal(std::int64_t nCalcSentTime) {
  // Both views are needed: the record gives the date and the values that exist once per day, while
  // Day() gives prices and totals with the extended hours joined in.
  const DailyQuoteRec& record = GetCurrentDailyQuote();
  const QuoteRec day = Day();
  FullQuoteAssetSignal signal{
      .AssetID = GetAssetID(),
      .dtDate = record.dtDate,
      .qidLastSession = m_qidLastSession,
      .curOpen = day.dOpen,
      .curMax = day.dMax,
      .curMin = day.dMin,
      .curClose = GetClose(),
      .curAdjustedClose = m_dAdjustedClose,
      .nNegocios = day.nNegocios,
      .nNegociosBuyer = day.nAgrNegBuy,
      .nNegociosSeller = day.nAgrNegSell,
      .nQtd = day.nQtd,
      .nQtdBuyer = day.nAgrQtdBuy,
      .nQtdSeller = day.nAgrQtdSell,
      .curVol = day.sVolume,
      .curVolBuyer = day.sAgrVolBuy,
      .curVolSeller = day.sAgrVolSell,
      .nContratosOpen = record.nContOpen,
      .curAjuste = record.sAjuste,
      .curAjusteAnterior = m_dAjusteAnterior,
      .curVWAP = m_dAverage,
      .curVolProjetado = m_dVolProj,
      .nLastQtd = m_nLastQtd,
      .LastTradeType = m_TradeType,
      .AssetState = m_tsTickerState,
      .ChangeReason = m_scrChangeReason,
      .dtReinicio = m_dtReinicio,
      .curMarkPrice = record.dMarkPrice,
      .bQuoteToday = m_MarketSession.IsInSession(record.dtDate) && m_MarketSession.IsInSession(ExchangeNow()),
      .dBandaMax = m_dMaxBand,
      .dBandaMin = m_dMinBand,
      .dReferencePrice = m_dReferencePrice};
  CopyExtendedHours(signal, record);
  // Only a send that brings a time uses up the trace. The exchange clears it, so one trace leaves
  // with one quote; a send with 0 leaves it for a later one.
  if (nCalcSentTime != 0 && m_qttTimeStamp.bTracking) {
    signal.TimeStamp = std::exchange(m_qttTimeStamp, {});
    signal.TimeStamp.nTimeStampCalcSent = nCalcSentTime;
  }
  return signal;
}

FullLastCloseAssetSignal TCalcAssetQuote::BuildLastCloseSignal() const {
  return {.AssetID = GetAssetID(),
          .dtToday = GetMarketDate(Date()),
          .dLastDayClose = GetRawLastClose(),
          .dLastWeekClose = m_Closes.dWeek,
          .dLastMonthClose = m_Closes.dMonth,
          .dLastYearClose = m_Closes.dYear,
          .dLast12MonthsClose = m_Closes.d12Months,
          .dAdjustedLastDayClose = GetLastClose(),
          .dAdjustedLastWeekClose = m_AdjustedCloses.dWeek,
          .dAdjustedLastMonthClose = m_AdjustedCloses.dMonth,
          .dAdjustedLastYearClose = m_AdjustedCloses.dYear,
          .dAdjustedLast12MonthsClose = m_AdjustedCloses.d12Months,
          .dLast3Months = m_dAdjustedLast3M,
          .dLast6Months = m_dAdjustedLast6M,
          .dLastTrim = m_dAdjustedLastTrim,
          .dLastSem = m_dAdjustedLastSem};
}

void TCalcAssetQuote::SendQuote(std::int64_t nCalcSentTime) {
  // Without a loader no signal is built, so a pending trace is not used up either.
  if (TBaseDataLoader* main = g_DataLoader) main->AddQuoteSignal(BuildQuoteSignal(nCalcSentTime));
}

void TCalcAssetQuote::SendLastClose() const {
  if (TBaseDataLoader* main = g_DataLoader) main->AddAssetCloseSignalSafe(BuildLastCloseSignal());
}

void TCalcAssetQuote::RefreshLastQuote() {
  SendLastClose();
  SendQuote();
}

void TCalcAssetQuote::AddAssetState(const TickState& State) {
  // A repeated state stops here. A new reason or reopening time alone is still sent, and the
  // listeners then get a previous state equal to the current one.
  if (State.State == m_tsTickerState && State.dtInicio == m_dtReinicio && State.ChangeReason == m_scrChangeReason) {
    return;
  }
  const TTickerState previous = std::exchange(m_tsTickerState, State.State);
  m_scrChangeReason = State.ChangeReason;
  m_dtReinicio = State.dtInicio;
  LogStateChange(previous);
  SendQuote();
  NotifyStateChange(previous);
}

void TCalcAssetQuote::LogStateChange(TTickerState a_tsPrevious) const {
  using enum TTickerState;
  if (a_tsPrevious == m_tsTickerState) return;
  if (a_tsPrevious == tsOpened && m_tsTickerState == tsAuctioned) {
    LogCalcPerformance("TCalcAssetQuote.AddAssetState : Entrou em Leilão : " + AssetText());
  } else if (a_tsPrevious == tsAuctioned && m_tsTickerState == tsOpened) {
    LogCalcPerformance("TCalcAssetQuote.AddAssetState : Saiu de Leilão : " + AssetText());
  }
  // Options skip the general line but not the auction lines above.
  if (m_Parent.IsOption()) return;
  LogCalcPerformance(fmt::format("TCalcAssetQuote.AddAssetState : Ativo : {} Ultimo estado:{} Novo estado:{}",
                                 AssetText(), TickerStateToStr(a_tsPrevious), TickerStateToStr(m_tsTickerState)));
}

bool TCalcAssetQuote::TPriceAndQtd::Set(double price, std::int64_t quantity) {
  // The comparison is exact and both values start at 0, so a first signal of 0 and 0 counts as no
  // change.
  const bool changed = price != dPrice || quantity != nQtd;
  dPrice = price;
  nQtd = quantity;
  return changed;
}

void TCalcAssetQuote::AddTheoreticalInfo(velmar::TheoreticalPrice Theoretical) {
  // The reference points into the signal itself, so the rounded price is also what goes to the
  // connector thread.
  double& price = Theoretical.sTheoreticalPrice;
  Guarded([&] { price = m_Parent.RoundPrice(price); },
          [&](const std::string& error) {
            const auto text = fmt::format("TCustomAsset.CalcMinPriceIncrement: value: {} FloatDigits: {} Error: {}",
                                          FloatToStr(price), m_Parent.FloatDigits(), error);
            AppendLogError(text);
            TExceptionObject::SilentException(this, text);
            // If the asset cannot round the price, two decimals are used, so the signal is not
            // lost.
            price = RoundTo(price, -2);
          });
  // The comparison comes after rounding: 10.001 and 10.004 that both round to 10.00 cause one
  // notification, not two.
  if (!m_Theoretical.Set(price, Theoretical.nTheoreticalQtd)) return;
  m_Parent.SetTheoricPrice(price);
  if (TBaseDataLoader* main = g_DataLoader) main->AddTheoreticalPrice(std::move(Theoretical));
  NotifyTheoreticalChange();
}

void TCalcAssetQuote::AddTinyBook(TinyBookAggregatedData TinyBookAgg) {
  // A side that the signal does not have keeps its stored offer. The two sides are separate
  // statements because a single || would skip storing the sell side whenever the buy side had
  // changed.
  const bool buyChanged = TinyBookAgg.bHasBuy && m_BuyOffer.Set(TinyBookAgg.dBuyPrice, TinyBookAgg.nBuyQtd);
  const bool sellChanged = TinyBookAgg.bHasSell && m_SellOffer.Set(TinyBookAgg.dSellPrice, TinyBookAgg.nSellQtd);
  // A signal marked bPriceBook goes through even if both offers are the same as before.
  if (!buyChanged && !sellChanged && !TinyBookAgg.bPriceBook) return;
  if (TBaseDataLoader* main = g_DataLoader) main->AddTinyBookMessageSafe(std::move(TinyBookAgg));
  NotifyTinyBookChange();
}

void TCalcAssetQuote::AddIVRank(TIVRankSignal Signal) {
  // A value of 0 with a message reports an error, so the stored rank stays. A 0 without a message
  // is a real rank.
  if (Signal.dValue == 0 && !Signal.strMsg.empty()) {
    return AppendLogError("TCalcAssetQuote.AddIVRank : stYpe={} strMessage={}", Ord(Signal.stType), Signal.strMsg);
  }
  if (std::exchange(m_dIVRank, Signal.dValue) == Signal.dValue) return;
  if (TBaseDataLoader* main = g_DataLoader) main->AddIVRankMessageSafe(std::move(Signal));
}

void TCalcAssetQuote::AddTunnelSignal(const TTunnelSignal& a_Tunnel) {
  // The new band is stored before the notice goes out, and each band is reported only if it moved.
  if (std::exchange(m_dMinBand, a_Tunnel.dMinBand) != a_Tunnel.dMinBand) {
    NotifyBandChange(GetAssetID(), TKindBandType::kbMin);
  }
  if (std::exchange(m_dMaxBand, a_Tunnel.dMaxBand) != a_Tunnel.dMaxBand) {
    NotifyBandChange(GetAssetID(), TKindBandType::kbMax);
  }
  m_dReferencePrice = a_Tunnel.dReferencePrice;
  // The quote is sent even if nothing changed, and with a time, so it can take a pending trace
  // along.
  SendQuote(GetNanoTickCount());
}

void TCalcAssetQuote::AddCotationSubscriber(ICalcAssetCotationNotifiable* a_Notifiable) {
  m_lstCotationSubscribers.Add(a_Notifiable);
  // An asset with a listener must not be unsubscribed, so it leaves the candidates. The next call
  // subscribes the best offers if they had been left for later.
  m_Parent.Daemon().RemoveFromUnsubscribeCandidates(GetAssetID());
  m_Parent.EndManualTinyBookSubs();
}

void TCalcAssetQuote::RemoveCotationSubscriber(const ICalcAssetCotationNotifiable* a_Notifiable) {
  // Remove answers below 0 for a listener that was not on the list. Only the removal that empties
  // the list makes the asset a candidate.
  if (m_lstCotationSubscribers.Remove(a_Notifiable) < 0 || !m_lstCotationSubscribers.IsEmpty()) return;
  AppendLogVelmar("TCalcAssetQuote.RemoveCotationSubscriber: AddToUnsubscribeCandidates AssetID={}", AssetText());
  m_Parent.Daemon().AddToUnsubscribeCandidates(GetAssetID(), true);
}

void TCalcAssetQuote::NotifyCotationChange() {
  const auto call = [this](const auto& item) {
    const TStopwatch watch;
    item.pValue->CalcAssetCotationChange(*this);
    // The time is read after the call returns, so a listener that throws is reported by NotifyAll
    // and not as slow.
    if (const std::int64_t took = watch.ElapsedNanos(); took > c_nSlowCotationSubscriber) {
      LogCalcPerformance(fmt::format("TCalcAssetQuote.NotifyCotationChange: [{}] {}", AssetText(), item.strName), took);
    }
  };
  NotifyAll(m_lstCotationSubscribers, "NotifyCotationChange", call, NoDetail);
}

void TCalcAssetQuote::NotifyTinyBookChange() {
  const auto call = [this](const auto& item) {
    const TStopwatch watch;
    item.pValue->CalcAssetTinyBookChange(*this);
    if (const std::int64_t took = watch.ElapsedNanos(); took > c_nSlowTinyBookSubscriber) {
      LogCalcPerformance("TCalcAssetQuote.NotifyTinyBookChange Subscriber=" + item.strName, took);
    }
  };
  NotifyAll(m_lstCotationSubscribers, "NotifyTinyBookChange", call, NoDetail);
}

void TCalcAssetQuote::NotifyTheoreticalChange() {
  const auto call = [this](const auto& item) { item.pValue->CalcAssetTheoreticalChange(*this); };
  NotifyAll(m_lstCotationSubscribers, "NotifyTheoreticalChange", call, NoDetail);
}

void TCalcAssetQuote::NotifyStateChange(TTickerState a_tsPrevious) {
  NotifyAll(
      m_lstStateSubscribers, "NotifyStateChange",
      [&](const auto& item) { item.pValue->AssetStateChange(*this, a_tsPrevious); },
      [this] { return fmt::format(" AssetID={} ReopenDate={}", AssetText(), DateTimeToLogStr(m_dtReinicio)); });
}

}  // namespace velmar
