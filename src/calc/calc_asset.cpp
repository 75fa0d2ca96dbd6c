/*
 * Ties an asset of the calculation thread to its market-data subscriptions, and works out how far
 * back its trades reach and at which price a currency converts. A TCalcAsset subscribes in its
 * constructor and undoes that in its destructor; once it has calculation data, the daily
 * subscription is left to that data. The global feed can be null, so every use checks a local
 * copy. TCalcAfterDateManager asks the asset for its trade depth, and TCalcCurrencyConverter reads
 * its quote and settlement preview.
 */
#include "calc/calc_asset.h"

#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_adjustment_data.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/text_utils.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/calc_data_loader.h"
#include "logging/silent_error.h"
#include "model/market/ticker_info.h"
#include "model/ports/market_data_feed.h"
#include "series/daily_history.h"

namespace velmar {
namespace {

constinit std::atomic<std::int64_t> g_nCalcAssetCount{0};

constexpr std::int64_t c_nTradesToKeep = 64'000'000;
constexpr std::int64_t c_nMostDaysForTrades = 360;
constexpr int c_nMonthsForUnknownAsset = 12;

// The sessions of trades for the busiest tickers, by their beginning. The first match counts.
constexpr std::pair<std::string_view, std::int64_t> c_arSessionsByPrefix[] = {
    {"WIN", 8}, {"BTC/USDT", 8}, {"WDO", 30}, {"DOLPRO", 30}, {"DOL", 180}, {"IND", 180}};

constexpr std::string_view c_strExchangesWithTunnels = "NYct";

}  // namespace

TCalcAsset::TCalcAsset(TCalcDaemon& a_Daemon, const TAssetIdentifier& a_AssetID,
                       TCustomAfterDateManager& a_AfterDateManager, bool a_bManualTinyBookSubs)
    : TCustomAsset(a_AssetID, a_Daemon.ExchangeManager(), a_AfterDateManager, TAssetThread::Calc), m_Daemon(a_Daemon) {
  // Must come before SubscribeAtStart, which reads the flag to decide on the tiny book.
  SetManualTinyBookSubs(a_bManualTinyBookSubs);
  SubscribeAtStart();
  m_Quote = std::make_unique<TCalcAssetQuote>(*this);
  m_Indicator = std::make_unique<TCalcIndicatorManager>(*this);
  if (DecimalPriceVar()) m_Quote->AddLevelSubscriber(this);
  RequestTunnelSubscription(true);
  // The last step of construction: an asset whose constructor throws is not counted, and its
  // destructor, which counts down, does not run either.
  ++g_nCalcAssetCount;
}

TCalcAsset::~TCalcAsset() {
  BeginDestroy();
  // An exception that left the destructor would end the program, so it is logged here. The call
  // must also precede the clearing of m_Data, which tells whether the daily series is still the
  // asset's to drop.
  Guarded([this] { UnsubscribeAtEnd(); },
          [this](const std::string& error) {
            TExceptionObject::SilentException(this,
                                              fmt::format("TCalcAsset.Destroy : {} {}", AssetID().ToString(), error));
          });
  // Indicators, data and quote go in this order, so that the later ones still exist while the
  // earlier ones are destroyed.
  if (m_Indicator) m_Indicator->SetDestroyingAsset(true);
  DestroyIndicators();
  m_Data = nullptr;
  m_OwnedData.reset();
  m_Quote.reset();
  --g_nCalcAssetCount;
}

void TCalcAsset::DestroyIndicators() { m_Indicator.reset(); }

void TCalcAsset::AdoptData(std::unique_ptr<TCalcData> a_Data) {
  m_OwnedData = std::move(a_Data);
  m_Data = m_OwnedData.get();
}

std::int64_t TCalcAsset::LiveCount() { return g_nCalcAssetCount; }

void TCalcAsset::SubscribeAtStart() const {
  if (m_Data || !IsValidAssetID(Ticker(), Bolsa()) || AssetID() == TAssetIdentifier::Clear()) return;
  IMarketDataFeed* feed = g_MarketDataFeed;
  // Without a feed the request goes to the main window as a message, and the constructor carries
  // on unsubscribed.
  if (!feed) return SafePostMessage(MainWindowHandle, WM_REQUEST_SUBSCRIBE_FAST_TICKER, AssetID());
  feed->SubscribeDataSerie(DailySerie(), Frequency());
  if (!ManualTinyBookSubs()) feed->SubscribeTinyBook(AssetID());
}

// Calculation data drops its own subscriptions.
void TCalcAsset::UnsubscribeAtEnd() const {
  RequestTunnelSubscription(false);
  IMarketDataFeed* feed = g_MarketDataFeed;
  if (!feed) return;
  if (!ManualTinyBookSubs()) feed->UnsubscribeTinyBook(AssetID());
  if (!m_Data) feed->UnSubscribeDataSerie(DailySerie());
}

void TCalcAsset::SubscribeDailySerie() {
  IMarketDataFeed* feed = g_MarketDataFeed;
  if (!feed) return;
  m_bUnsubscribedFromDaily = false;
  feed->SubscribeDataSerie(DailySerie(), Frequency());
  feed->SubscribeTinyBook(AssetID());
}

void TCalcAsset::UnsubscribeDailySerie() {
  IMarketDataFeed* feed = g_MarketDataFeed;
  // With calculation data nothing is dropped here, and the flag keeps its value.
  if (!feed || m_Data) return;
  m_bUnsubscribedFromDaily = true;
  feed->UnSubscribeDataSerie(DailySerie());
  if (!ManualTinyBookSubs()) feed->UnsubscribeTinyBook(AssetID());
}

bool TCalcAsset::EndManualTinyBookSubs() {
  if (!ManualTinyBookSubs()) return false;
  // The mode ends even without a feed. From here on UnsubscribeAtEnd drops the tiny book as well.
  SetManualTinyBookSubs(false);
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeTinyBook(AssetID());
  return true;
}

void TCalcAsset::RequestIVRankSubscription(const TIVRankRequest& IVReq) const {
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeIVRank(IVReq);
}

void TCalcAsset::RequestTunnelSubscription(bool bSubscribe) const {
  if (c_strExchangesWithTunnels.find(static_cast<char>(Bolsa())) == std::string_view::npos) return;
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->RequestTunnelSubscription(AssetID(), bSubscribe);
}

void TCalcAsset::UpdateMainFrequency(TFrequencySerieUpdate fsuFrequency) {
  // Real time is final here: a later request for a slower frequency is ignored.
  if (Frequency() == TFrequencySerieUpdate::fsuRealTime) return;
  AppendLogVelmar("TCalcAsset.UpdateMainFrequency: OldFrequency={} NewFrequency={}",
                  FrequencySerieUpdateToStr(Frequency()), FrequencySerieUpdateToStr(fsuFrequency));
  SetFrequency(fsuFrequency);
  // A daily series of the asset's data asks the server itself, at the fastest of this and its views.
  if (TCalcData* data = CalcData(); data && data->UpdateAssetFrequency(fsuFrequency)) return;
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->SubscribeDataSerie(DailySerie(), fsuFrequency);
}

void TCalcAsset::AddDescription(TNewTickerInfo& Info) {
  // The server refused the asset earlier, and with it the subscriptions.
  if (IMarketDataFeed* feed = g_MarketDataFeed; feed && Info.bFromServer && !IsValid() && !Info.bIsInvalid) {
    AppendLogVelmar("TCalcAsset.AddDescription: SubscribeSeries Asset={} Data={}", AssetID().ToString(),
                    BoolToLogText(m_Data != nullptr));
    if (TCalcData* data = CalcData()) {
      data->ReSendAllSeries();
    } else if (!m_Data) {
      feed->SubscribeDataSerie(DailySerie(), Frequency());
      feed->SubscribeTinyBook(AssetID());
    }
  }
  // Comes after the check above, which needs the validity from before this information is applied.
  TCustomAsset::AddDescription(Info);
  // The series take the new price step and digits.
  if (TCalcData* data = CalcData()) data->UpdateAssetInfo();
  UpdateAssetHours(m_Daemon.ServerClock(Replay()));
}

bool TCalcAsset::IsIndex() const {
  return ExchangeManager().IsBovespa(Bolsa()) && Ord(SecurityType()) == 9 && Ord(SecuritySubType()) == 40;
}

// Averages the trades of the last 21 daily bars, 30 for crypto, or of as many as there are.
// Without bars, or when the average rounds to 0, the earlier value stays, so a -1 lets
// GetDaysForTrades try again on its next call. Needs m_Data to be set.
void TCalcAsset::UpdateAverageTrades() {
  const std::int32_t count = m_Data->GetAbsoluteDailyCount();
  const std::int32_t days = std::min(count, IsCripto() ? 30 : 21);
  if (days < 1) return;
  double trades = 0;
  for (std::int32_t i = count - days; i < count; ++i) trades += m_Data->GetDailyBar(i, TBarPrices::Raw).nNegocios;
  if (const std::int64_t average = Round(trades / days); average > 0) m_nAverageTradesInMonth = average;
}

std::int64_t TCalcAsset::GetDaysForTrades() {
  if (m_nAverageTradesInMonth == -1 && m_Data) UpdateAverageTrades();
  if (m_nAverageTradesInMonth <= 0) return c_nMostDaysForTrades;
  // The busier the asset, the fewer days: an average of 2,000,000 trades gives 32, 100,000 gives
  // 640, which is cut to 360, and above 64,000,000 the quotient 0 is raised to 1.
  return std::clamp<std::int64_t>(c_nTradesToKeep / m_nAverageTradesInMonth, 1, c_nMostDaysForTrades);
}

TCalcAfterDateManager::TCalcAfterDateManager(TCalcDaemon& a_Daemon)
    : TCustomAfterDateManager(a_Daemon.ExchangeManager(), a_Daemon.HolidayManager()), m_Daemon(a_Daemon) {}

TDateTime TCalcAfterDateManager::GetStartDateForTrades(const TAssetIdentifier& a_AssetID, TDateTime a_dtDate,
                                                       double a_nMultiplier) {
  TMarketSession session;
  GetSession(a_AssetID.nBolsa, session, a_AssetID.strTicker, a_dtDate);
  const auto back = [&](std::int64_t units) {
    // Negative, because sessions and months are counted backwards, and cut towards zero: 30
    // sessions with a multiplier of 0.25 are 7.5, which becomes -7.
    return static_cast<std::int32_t>(-Trunc(a_nMultiplier * static_cast<double>(units)));
  };
  const auto sessionsBack = [&](std::int64_t sessions) {
    return IncSessions(a_AssetID.nBolsa, back(sessions), true, a_AssetID.strTicker, session.GetOpenTime());
  };

  // DOLPRO has to stand before DOL in the table: a ticker that begins with it matches both, and
  // would otherwise get 180 sessions instead of 30.
  const auto* known =
      std::ranges::find_if(c_arSessionsByPrefix, [&](auto& row) { return a_AssetID.strTicker.starts_with(row.first); });
  TDateTime start = 0;
  if (known != std::end(c_arSessionsByPrefix)) {
    start = sessionsBack(known->second);
  } else if (TCalcAsset* asset = m_Daemon.AssetManager().GetAsset(a_AssetID)) {
    start = sessionsBack(asset->GetDaysForTrades());
  } else {
    // Steps by calendar months here, not sessions: a multiplier of 0.5 goes back 6 months.
    start = IncMonth(session.GetOpenTime(), back(c_nMonthsForUnknownAsset));
  }
  AppendLogVelmar("TCalcAfterDateManager.GetStartDateForTrades: Asset={} Result={}", a_AssetID.ToString(),
                  DateTimeToLogStr(start));
  return start;
}

TCurrencyConvertResult TCalcCurrencyConverter::GetQuote(const std::string& strAssetKey, double& dQuote,
                                                        std::string& strPath, std::uint8_t, TDateTime) {
  strPath.clear();
  // A new asset subscribes itself on construction, so a price that is missing now can arrive in
  // time for a later call.
  const TCalcAsset* asset =
      m_Daemon.AssetManager().GetAsset(TAssetIdentifier::FromString(strAssetKey), {.bCreateAsset = true});
  if (!asset) return TCurrencyConvertResult::ccrFail;

  TCalcAssetQuote& quote = asset->Quote();
  // Before the server settles, today's settlement is the preview where one is kept.
  const TCalcIndicatorManager* indicators = asset->IndicatorManager();
  const TCalcAdjustmentData* preview = indicators ? indicators->AdjustmentData() : nullptr;
  const double dPreview = preview ? preview->Adjustment() : 0;
  // The first positive price wins, in the order of the list. The loop overwrites dQuote on the
  // way, so it has to be set again when no price fits.
  for (const double price :
       {quote.GetClose(), quote.GetLastClose(), quote.GetAjuste(), dPreview, quote.AjusteAnterior()}) {
    dQuote = price;
    if (price > 0) return TCurrencyConvertResult::ccrOK;
  }
  // A neutral factor that leaves an amount unchanged; the result code is what tells the caller
  // that no price is there yet.
  dQuote = 1;
  return TCurrencyConvertResult::ccrWait;
}

}  // namespace velmar
