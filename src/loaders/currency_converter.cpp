/*
 * Finds the factor that turns an amount of one currency into another. GetConversionRate tries the
 * prices of traded pairs, then the dollar prices of coins, then a rate remembered in a file, and
 * for BRL without a rate feed the currency's own reference asset. On the way it enters the
 * request's listener for assets that the rate depends on. Quote changes are collected in
 * m_lstPendingNotify and passed on by a timer, to each listener at most once per run. One quote
 * can serve entries for several dates, so m_dctQuoteUsers counts them and the subscription ends
 * with the last.
 */
#include "loaders/currency_converter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "assets/adjustment_data.h"
#include "core/enum_texts.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/published_assets.h"
#include "logging/silent_error.h"
#include "model/market/currency.h"
#include "model/ports/market_data_feed.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

using enum TCurrencyConvertResult;

constexpr std::uint8_t c_nRatesExchange = TCurrencyConverterBase::c_nRatesExchange;
constexpr std::uint8_t c_nReferenceExchange = 'K';
constexpr std::uint8_t c_nSellSide = 2;

// The coins with a reference price in dollars, under the ticker <coin>/RR.
constexpr std::string_view c_arReferenceCoins[] = {
    "WTC",   "POWR",  "XRP",  "GNO",   "ZRX",  "DRGN", "LOOM", "KNC", "YFI",    "ETH",  "ALGO", "QNT", "POLY", "XLM",
    "ELF",   "1INCH", "CRV",  "DGB",   "PERP", "USDC", "XMR",  "UNI", "USDT",   "LPT",  "MKR",  "BCH", "CVC",  "GRIN",
    "GUSD",  "ETC",   "TRX",  "VTC",   "PAY",  "DCR",  "LINK", "ADA", "RENBTC", "UMA",  "BAL",  "FTT", "BTG",  "FUN",
    "DAI",   "BUSD",  "OMG",  "REN",   "ZEC",  "WNXM", "ICP",  "NEO", "SRM",    "USDK", "HT",   "BTC", "SNT",  "REP",
    "AAVE",  "MAID",  "MANA", "ALPHA", "PAXG", "DASH", "PAX",  "CRO", "ANT",    "XVG",  "DOGE", "BAT", "LTC",  "SWRV",
    "SUSHI", "HUSD",  "WBTC", "PPT",   "XAUT", "QASH", "GAS",  "SNX", "COMP",   "XEM"};
// Adding or dropping a coin means changing this count too.
static_assert(std::size(c_arReferenceCoins) == 80);

struct TKnownPair {
  std::uint8_t nExchange;
  const char* strPair;
};

// LoadValidAssets creates and registers these the first time GetQuote wants a present price on
// their exchange. An exchange may have several rows, as 'Q' has four.
constexpr TKnownPair c_arKnownPairs[] = {{'&', "USD/ARS"},  {'-', "EUR/USD"}, {'-', "USDT/USD"}, {'1', "USDT/USD"},
                                         {'O', "USD/BRL"},  {'O', "USD/EUR"}, {'Q', "USDT/BRL"}, {'Q', "EUR/USDT"},
                                         {'Q', "USDT/TRY"}, {'Q', "BTC/BRL"}, {'S', "EUR/USD"},  {'S', "USDT/USD"},
                                         {255, "USDT/EUR"}, {255, "USDT/USD"}};

// ccrFallBackMoment comes with a price, though one of another moment. Any other status sends the
// caller on to the next source.
bool IsUsable(TCurrencyConvertResult status) { return IsOneOf(status, ccrOK, ccrFallBackMoment); }
// The time of day is dropped first, so 0.5 counts as real time just as 0 does.
bool IsRealTime(TDateTime dtDate) { return DateOf(dtDate) == 0; }
// An unnamed currency is treated like two equal ones: the callers answer ccrOK at once and look up
// no asset.
bool NeedsNoRate(const std::string& source, const std::string& dest) {
  return source.empty() || dest.empty() || source == dest;
}
bool HasReferencePrice(std::string_view coin) { return std::ranges::count(c_arReferenceCoins, coin) > 0; }

// The price of left/right is what one unit of left costs in right, so going from left to right
// multiplies by it and the other way divides.
TAssetIdentifier PairID(const std::string& left, const std::string& right, std::uint8_t nExchange) {
  return {left + "/" + right, nExchange};
}

TAsset* ReferenceAssetOf(const std::string& coin, std::string_view caller) {
  return FindOrCreateAsset(PairID(coin, "RR", c_nReferenceExchange), caller);
}

// The derivatives venues of a crypto exchange quote no currency pairs; its spot venue does.
std::uint8_t SpotExchangeOf(std::uint8_t nExchange) {
  switch (nExchange) {
    case '3':
    case '5':
    case 'U': return 'Q';
    case ';': return '[';
    case 12: return 'T';
    default: return nExchange;
  }
}

// Without bAvailable no pair is looked up, but nExchange still forms the key under which
// RememberOrRecall seeks a stored rate.
struct TRateFeed {
  std::uint8_t nExchange = 0;
  bool bAvailable = false;
};

// An international exchange has pairs of its own. The others use the rates exchange, if the login grants it.
TRateFeed RateFeedFor(const TExchangeManager& exchanges, std::uint8_t nExchange) {
  const std::uint8_t spot = SpotExchangeOf(nExchange);
  // The rates exchange counts as having its own pairs, so a request on it does not depend on the
  // feed's answer below.
  const bool ownPairs = exchanges.IsInternational(spot) || spot == c_nRatesExchange;
  const IMarketDataFeed* feed = g_MarketDataFeed;
  if (!ownPairs && feed && feed->HasExchange(c_nRatesExchange)) return {c_nRatesExchange, true};
  return {exchanges.GetReplayOrigExchange(spot), ownPairs};
}

std::string BridgeCurrency(const TConversionRequest& request) {
  const auto avoids = [&](std::string_view code) { return request.strSource != code && request.strDest != code; };
  // A bridge that is one of the two currencies would lead back to the pair that has just failed.
  // On 'Q', ETH to BRL goes over USDT, while USDT to EUR falls through to USD.
  if ((request.nExchange == 'Q' || request.nExchange == '4') && avoids("USDT")) return "USDT";
  return request.nExchange == 'Z' && avoids("BRL") ? "BRL" : "USD";
}

// 0 when the asset has no price at all. Before the day's settlement the previous one may still be announced.
double LatestPrice(TAsset& asset) {
  TAssetQuote& quote = asset.Quote();
  const TAdjustmentData* settlement = asset.IndicatorManager().AdjustmentData();
  // The first positive value wins: with Close 0 and LastClose 5.20 the result is 5.20, whatever
  // the settlement says. Zero and negative values count as missing.
  for (const double price : {quote.Close(), quote.LastClose(), quote.Ajuste(),
                             settlement ? settlement->Adjustment() : 0.0, quote.AjusteAnterior()}) {
    if (price > 0) return price;
  }
  return 0;
}

// A coin's past price is no longer moved by its quote.
bool FollowsQuote(const TAsset& asset, TDateTime dtDate) { return !asset.IsCripto() || IsRealTime(dtDate); }

}  // namespace

std::string ConversionStatusToStr(TCurrencyConvertResult status) {
  if (status == ccrWait) return "Waiting";
  return status == ccrFail ? "Error" : BareEnumName(status);
}

TCurrencyConverter::TCurrencyConverter() { m_dctRateFromFile.LoadConversionRateFromFile(); }

// Each step has its own guard, so a failed save does not keep the later ones from running. Quotes
// hold this object as a subscriber and must be released before it goes. StopListening takes its
// entry out of the map, which ends the loop.
TCurrencyConverter::~TCurrencyConverter() {
  constexpr std::string_view failure = "TCurrencyConverter.Destroy Erro=";
  GuardedSilent(failure, [this] { m_dctRateFromFile.SaveConversionRateFromFile(); });
  GuardedSilent(failure, [this] {
    while (!m_dctNotifiable.empty()) StopListening(m_dctNotifiable.begin()->first);
  });
  GuardedSilent(failure, [this] { m_dctSGDBs.clear(); });
}

TConversionRate TCurrencyConverter::GetConversionRate(const TConversionRequest& request) {
  if (NeedsNoRate(request.strSource, request.strDest)) return {.ccrOrigin = ccrOK};
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (!exchanges) return {};

  const TRateFeed feed = RateFeedFor(*exchanges, request.nExchange);
  TConversionRequest onFeed = request;
  onFeed.nExchange = feed.nExchange;

  TConversionRate rate;
  if (feed.bAvailable) {
    rate = RateFromPairs(onFeed);
    // A fallback price from the pairs is not enough here: anything but ccrOK gives the reference
    // assets a try. If they have no rate either, the pairs' answer stays.
    if (rate.ccrOrigin != ccrOK) rate = RateFromReferenceAssets(onFeed).value_or(rate);
    ListenToPair(onFeed);
  }
  // Runs before the BRL case below, so a rate from NormalConversion is not stored under this key.
  RememberOrRecall(onFeed, rate);

  if (request.strDest == "BRL" && !exchanges->IsCripto(feed.nExchange)) {
    if (!feed.bAvailable) rate.dRate = NormalConversion(request.Listener, request.strSource);
    // Here the rate itself decides the status. NormalConversion answers 1 when it has no price, so
    // exactly 1 reads as ccrFail and any other rate as ccrOK. With the feed available, a
    // remembered 5.10 is therefore reported as ccrOK and not as ccrFromFile.
    rate.ccrOrigin = rate.dRate != 1 ? ccrOK : ccrFail;
  }
  // From USD to BRL an empty path gives "USD->BRL", and the path "A|" gives "USD->A|->BRL".
  rate.strPath = request.strSource + "->" + (rate.strPath.empty() ? "" : rate.strPath + "->") + request.strDest;
  return rate;
}

// The pair itself, else its inverse, else two pairs that share a currency.
TConversionRate TCurrencyConverter::RateFromPairs(const TConversionRequest& request) {
  TConversionRate direct = GetNewConvertRate(request.strSource, request.strDest, request);
  if (IsUsable(direct.ccrOrigin)) return direct;

  const TConversionRate inverse = GetNewConvertRate(request.strDest, request.strSource, request);
  // If the opposite pair stands at 0.20, one unit of the source is worth 1 / 0.20 = 5 of the
  // destination.
  if (IsUsable(inverse.ccrOrigin)) return {1 / inverse.dRate, inverse.ccrOrigin, inverse.strPath};

  const std::string bridge = BridgeCurrency(request);
  // Both legs are asked before either is judged, so that both pairs get registered even when the
  // first has no price yet.
  const TConversionRate first = GetNewConvertRate(request.strSource, bridge, request);
  const TConversionRate second = GetNewConvertRate(bridge, request.strDest, request);
  // Only ccrOK will do for both legs; a fallback in either drops the bridge, and the inverse
  // pair's status is the answer. With prices, legs of 2000 and 5 give 10000.
  if (first.ccrOrigin != ccrOK || second.ccrOrigin != ccrOK) return {.ccrOrigin = inverse.ccrOrigin};
  return {first.dRate * second.dRate, ccrOK, first.strPath + second.strPath};
}

TConversionRate TCurrencyConverter::GetNewConvertRate(const std::string& strSource, const std::string& strDest,
                                                      const TConversionRequest& request) {
  // When the bridge is itself one of the two currencies, a leg can run from USD to USD, which has
  // no pair to register.
  if (strSource != strDest) RegisterPair(strSource, strDest, request.nExchange);
  TConversionRate rate;
  rate.ccrOrigin =
      GetConvertRate(strSource, strDest, request.nExchange, rate.dRate, rate.strPath, request.bosSide, request.dtDate);
  return rate;
}

// Creating an asset is what has the server describe it, so a pair that is unknown now may be there the next time.
void TCurrencyConverter::RegisterPair(const std::string& strSource, const std::string& strDest,
                                      std::uint8_t nExchange) {
  const auto registerIfValid = [this](const TAssetIdentifier& pair, std::string_view caller) {
    const TAsset* asset = FindOrCreateAsset(pair, caller);
    if (!asset || !asset->HasValidDataFromServer()) return false;
    AddConversion(pair.strTicker, pair.nBolsa, "0");
    return true;
  };
  if (registerIfValid(PairID(strSource, strDest, nExchange), "TCurrencyConverter.GetNewConvertRate1")) return;
  if (registerIfValid(PairID(strDest, strSource, nExchange), "TCurrencyConverter.GetNewConvertRate2")) return;
  // Both orders on the request's own exchange come first. The rates exchange is tried only for two
  // known currency codes, so no asset is created there for other codes.
  if (!IsKnownCurrencyCode(strSource) || !IsKnownCurrencyCode(strDest)) return;

  const TAssetIdentifier pair = PairID(strSource, strDest, c_nRatesExchange);
  // Unlike the two tries above, this one registers the pair without waiting for the server's data
  // on it.
  if (FindOrCreateAsset(pair, "TCurrencyConverter.GetNewConvertRate3")) AddConversion(pair.strTicker, pair.nBolsa, "0");
}

// Through the dollar, for a pair with a coin that has a reference price.
std::optional<TConversionRate> TCurrencyConverter::RateFromReferenceAssets(const TConversionRequest& request) {
  const std::string& source = request.strSource;
  const std::string& dest = request.strDest;

  if (HasReferencePrice(source) && HasReferencePrice(dest)) {
    TAsset* from = ReferenceAssetOf(source, "TCurrencyConverter.GetConversionRate1");
    TAsset* to = ReferenceAssetOf(dest, "TCurrencyConverter.GetConversionRate2");
    // Both closes are read before either is tested, so the listener is entered for both coins even
    // if one has no price.
    const double fromClose = ReferenceClose(from, request);
    const double toClose = ReferenceClose(to, request);
    // Covers a missing asset as well, for which ReferenceClose gives 0. Past this line both
    // pointers can be used and the division has a divisor.
    if (fromClose == 0 || toClose == 0) return std::nullopt;
    // Both prices are in dollars, which cancel out: a coin at 3000 against one at 1.50 gives 2000.
    return TConversionRate{fromClose / toClose, ccrOK, from->NiceName() + "|" + to->NiceName() + "->"};
  }

  const bool fromCoin = HasReferencePrice(source);
  if (!fromCoin && !HasReferencePrice(dest)) return std::nullopt;
  TAsset* coin = fromCoin ? ReferenceAssetOf(source, "TCurrencyConverter.GetConversionRate3")
                          : ReferenceAssetOf(dest, "TCurrencyConverter.GetConversionRate4");
  const double close = ReferenceClose(coin, request);
  if (close == 0) return std::nullopt;
  const TConversionRate fiat = fromCoin ? SimpleConversionRate("USD", dest, request.dtDate, c_nRatesExchange)
                                        : SimpleConversionRate(source, "USD", request.dtDate, c_nRatesExchange);
  if (fiat.ccrOrigin != ccrOK) return std::nullopt;
  // With the coin at 50000 dollars and 5 BRL to the dollar, coin to BRL is 50000 * 5 = 250000. The
  // other way the fiat leg is 0.20, and 0.20 / 50000 = 0.000004.
  return TConversionRate{fromCoin ? close * fiat.dRate : fiat.dRate / close, ccrOK,
                         coin->NiceName() + "|" + fiat.strPath};
}

// 0 without a true close. The request's listener follows the asset either way.
double TCurrencyConverter::ReferenceClose(TAsset* Asset, const TConversionRequest& request) {
  if (!Asset) return 0;
  AddNotify(request.Listener, Asset, request.SourceType, request.dtDate);
  const TConversionPrice close = GetClose(Asset->AssetID(), request.bosSide, request.dtDate);
  return close.Status == ccrOK ? close.dPrice : 0;
}

void TCurrencyConverter::ListenToPair(const TConversionRequest& request) {
  if (!request.Listener) return;
  const auto listenOn = [&](std::uint8_t nExchange) {
    TAsset* pair = FindAsset(PairID(request.strSource, request.strDest, nExchange));
    AddNotify(request.Listener, pair, request.SourceType, request.dtDate);
  };
  listenOn(request.nExchange);
  // RegisterPair may have turned to the rates exchange, so a price there can change the answer
  // too. A pair that does not exist yet is found as null, which AddNotify ignores.
  if (request.nExchange != c_nRatesExchange) listenOn(c_nRatesExchange);
}

void TCurrencyConverter::RememberOrRecall(const TConversionRequest& request, TConversionRate& rate) {
  const TRateDate key{request.strSource, request.strDest, request.nExchange, request.dtDate};
  // A rate of 0 is not stored, because 0 is how the lookup below says that nothing is remembered.
  if (IsUsable(rate.ccrOrigin) && rate.dRate != 0) {
    m_dctRateFromFile.SetConversionRate(key, rate.ccrOrigin, rate.dRate);
  } else if (const double remembered = m_dctRateFromFile.GetConversionRateFromFile(key); remembered != 0) {
    rate.dRate = remembered;
    rate.ccrOrigin = ccrFromFile;
  }
}

TConversionRate TCurrencyConverter::SimpleConversionRate(const std::string& strSource, const std::string& strDest,
                                                         TDateTime dtDate, std::uint8_t nExchange) {
  if (NeedsNoRate(strSource, strDest)) return {.ccrOrigin = ccrOK};
  TConversionRate rate;
  rate.ccrOrigin = GetConvertRate(strSource, strDest, rate.dRate, rate.strPath, TConversionRequest::c_nAnySide, dtDate);
  if (rate.ccrOrigin == ccrOK) return rate;

  // Every answer from here on carries the rate 1 without ccrOK, so callers must look at the status
  // before they use the rate.
  rate.dRate = 1;
  TBaseDataLoader* loader = g_DataLoader;
  if (!loader) return rate;
  const TAssetIdentifier pair = PairID(strSource, strDest, nExchange);
  const TAsset* asset = loader->GetAsset(
      pair, {.bCreateAsset = true, .bCreateData = true, .strFromClass = "TCurrencyConverter.SimpleConversionRate"});
  // Registering serves later calls; this one still returns the status it already had.
  if (rate.ccrOrigin == ccrFail && asset && asset->HasValidDataFromServer())
    AddConversion(pair.strTicker, nExchange, "0");
  return rate;
}

double TCurrencyConverter::NormalConversion(ICurrencyConverterNotifiable* Listener, const std::string& strSource) {
  const std::uint8_t currency = StrToCurrency(strSource);
  const TAssetIdentifier reference = CurrencyReferenceAsset(currency);
  TAsset* asset = FindAsset(reference);
  if (!asset) {
    // An asset that was not there has no price to read now. The listener is entered under the date
    // 0, so that a later change of the quote reaches it through NotifyConversion.
    AddNotify(Listener, FindOrCreateAsset(reference, "TCurrencyConverter.NormalConversion"), TSourceConvType::sctNone,
              0);
    return 1;
  }
  const double price = LatestPrice(*asset);
  // The factor is the number of units that the price is quoted for: a price of 5200 with a factor
  // of 1000 gives 5.20.
  return price > 0 ? price / CurrencyQuoteFactor(currency) : 1;
}

TCurrencyConvertResult TCurrencyConverter::GetQuote(const std::string& strAssetKey, double& dQuote,
                                                    std::string& strPath, std::uint8_t bosSide, TDateTime dtDate) {
  const TAssetIdentifier AssetID = TAssetIdentifier::FromString(strAssetKey);
  // The server's present moment counts as real time, just as the date 0 does. Any other date goes
  // to GetClose.
  if (!IsRealTime(dtDate) && !SameDateTime(dtDate, GetServerDateTime())) {
    const TConversionPrice close = GetClose(AssetID, bosSide, dtDate);
    dQuote = close.dPrice;
    if (const TAsset* asset = FindAsset(AssetID)) strPath += asset->NiceName() + "|";
    return close.Status;
  }

  // Stays 1 for both answers without a price below, ccrFail and ccrWait.
  dQuote = 1;
  LoadValidAssets(AssetID.nBolsa);
  TAsset* asset = FindOrCreateAsset(AssetID, "TCurrencyConverter.GetQuote");
  if (!asset) return ccrFail;
  const double price = LatestPrice(*asset);
  if (price == 0) return ccrWait;
  dQuote = price;
  strPath += asset->NiceName() + "|";
  return ccrOK;
}

// Real time reads the quote's Close. For a past date an asset that is not international is read
// from its price series, while an international one has the moment's price requested from the feed
// and makes do with the quote's Open.
TConversionPrice TCurrencyConverter::GetClose(const TAssetIdentifier& AssetID, std::uint8_t bosSide, TDateTime dtDate) {
  if (IsRealTime(dtDate)) {
    TAsset* asset = FindOrCreateAsset(AssetID, "TCurrencyConverter.GetClose1");
    if (!asset) return {};
    const double close = asset->Quote().Close();
    return {close, close != 0 ? ccrOK : ccrWait};
  }

  TAsset* asset = FindOrCreateAsset(AssetID, "TCurrencyConverter.GetClose2");
  if (!asset || !asset->HasValidDataFromServer()) return {};
  TAssetQuote& quote = asset->Quote();
  if (!asset->IsInternational()) {
    // A date without a time of day (milliseconds aside) is read from the daily bars, any other from the minutes.
    const bool bWholeDay = HourOf(dtDate) == 0 && MinuteOf(dtDate) == 0 && SecondOf(dtDate) == 0;
    std::optional<TConversionPrice> price =
        CloseOfSerie(*asset, bWholeDay ? TSerieLevel::lvDay : TSerieLevel::lvMinute, dtDate, dtDate);
    if (!bWholeDay && (!price || price->Status != ccrOK)) {
      if (auto daily = CloseOfSerie(*asset, TSerieLevel::lvDay, std::floor(dtDate), dtDate)) price = daily;
    }
    if (price && price->Status == ccrOK) return *price;
    // While the series give no price, the quote's Close is the answer and counts as ccrOK. Only
    // when that is 0 too does the series' own status reach the caller.
    if (quote.Close() != 0) return {quote.Close(), ccrOK};
    return price.value_or(TConversionPrice{});
  }

  const TCurrencyConvertResult status = RequestAssetMomentPrice(AssetID, dtDate, bosSide);
  // The request above goes out in any case. Without both prices in the quote its status is
  // returned with the price 0.
  if (quote.Close() == 0 || quote.Open() == 0) return {0, status};
  return {quote.Open(), ccrFallBackMoment};
}

// An empty result means that the series cannot answer: it is absent, still loading, or stands at a
// bar before dtDate. A bar that is reached but has no close gives ccrWait with the price 1
// instead.
std::optional<TConversionPrice> TCurrencyConverter::CloseOfSerie(TAsset& asset, TSerieLevel level, TDateTime dtCursor,
                                                                 TDateTime dtDate) {
  TPriceSGDB* serie = ConversionSerie(asset, level);
  if (!serie || serie->GetLoadingProgress() <= 99) return std::nullopt;
  serie->GoToDate(dtCursor);
  if (CompareDateTimeMS(serie->GetDate(), dtDate) < 0) return std::nullopt;
  const double close = serie->GetClose();
  return close != 0 ? TConversionPrice{close, ccrOK} : TConversionPrice{1, ccrWait};
}

TPriceSGDB* TCurrencyConverter::ConversionSerie(TAsset& asset, TSerieLevel level) {
  const TDataSerieIdentifier key{asset.AssetID(), level, 1, 1};
  if (const auto found = m_dctSGDBs.find(key); found != m_dctSGDBs.end()) return found->second.get();
  // Nothing is cached in this case, so a later call tries again once the asset has its data.
  if (!asset.Data()) return nullptr;
  auto serie = std::make_unique<TPriceSGDB>(asset.Data(), level, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  serie->First();
  serie->CalcMaxMin(0);
  // The map owns the series until the destructor clears it; callers only borrow the pointer.
  return m_dctSGDBs.emplace(key, std::move(serie)).first->second.get();
}

// Asks once per asset and moment. The answers have no receiver, so the best that this can say is to wait.
TCurrencyConvertResult TCurrencyConverter::RequestAssetMomentPrice(const TAssetIdentifier& AssetID, TDateTime dtDate,
                                                                   std::uint8_t bosSide) {
  IMarketDataFeed* feed = g_MarketDataFeed;
  if (!feed) return ccrFail;
  const bool sellTicker = bosSide == c_nSellSide && CriptoIconBolsas.Contains(AssetID.nBolsa);
  const std::string ticker = sellTicker ? AssetID.strTicker + ".V" : AssetID.strTicker;
  // The key takes the ticker with its suffix, so a sell-side request does not suppress the one for
  // the plain ticker.
  const std::string key = fmt::format("{}{}{}", ticker, AssetID.nBolsa, DateTimeToLogStr(dtDate));
  if (m_dctPendingAssetMomentPrice.insert(key).second) feed->RequestAssetMomentPrice(ticker, AssetID.nBolsa, dtDate);
  return ccrWait;
}

void TCurrencyConverter::LoadValidAssets(std::uint8_t nExchange) {
  // Entered ahead of the checks below, so each exchange gets one attempt, whether or not they
  // pass.
  if (!m_lstLoadedExchanges.insert(nExchange).second) return;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (!g_DataLoader || !exchanges || !exchanges->HasExchange(nExchange)) return;
  for (const TKnownPair& pair : c_arKnownPairs) {
    if (pair.nExchange != nExchange) continue;
    FindOrCreateAsset({pair.strPair, nExchange}, "TCurrencyConverter.LoadValidAsset");
    AddConversion(pair.strPair, nExchange, "0");
  }
}

void TCurrencyConverter::AddNotify(ICurrencyConverterNotifiable* Listener, TAsset* Asset, TSourceConvType SourceType,
                                   TDateTime dtDate) {
  if (!Listener || !Asset) return;
  const auto [place, added] = m_dctNotifiable.try_emplace({Asset->AssetID(), dtDate});
  TInfoInterface& entry = place->second;
  entry.lstInterfaces.Add(Listener);
  if (std::ranges::count(entry.lstSourceType, SourceType) == 0) entry.lstSourceType.push_back(SourceType);
  // Only a new entry can subscribe. Further listeners for the same asset and date share what the
  // first one set up.
  if (!added || !FollowsQuote(*Asset, dtDate)) return;
  entry.bFollowsQuote = true;
  // Counts entries, not listeners: two dates that follow the same quote make 2 users and one
  // subscription.
  if (m_dctQuoteUsers[Asset->AssetID()]++ == 0) Asset->Quote().AddCotationSubscriber(this, {.bLog = true});
}

void TCurrencyConverter::RemoveNotifiable(const ICurrencyConverterNotifiable* Listener) {
  // StopListening removes entries from the map, so the keys are gathered first and the loop's
  // iterators stay valid.
  std::vector<TAssetDate> unused;
  for (auto& [key, entry] : m_dctNotifiable) {
    entry.lstInterfaces.Remove(Listener);
    if (entry.lstInterfaces.IsEmpty()) unused.push_back(key);
  }
  for (const TAssetDate& key : unused) StopListening(key);
}

// The quote stays subscribed while the entry of any other date needs it.
void TCurrencyConverter::StopListening(const TAssetDate& key) {
  // The entry leaves the map but can still be read here for its flag.
  const auto entry = m_dctNotifiable.extract(key);
  // The order of the tests matters: an entry that never followed the quote must not lower the
  // count. Of two that did, the first to go leaves 1 and keeps the subscription, and the second
  // brings it to 0.
  if (!entry || !entry.mapped().bFollowsQuote || --m_dctQuoteUsers[key.AssetID] > 0) return;
  m_dctQuoteUsers.erase(key.AssetID);
  if (TAsset* asset = FindAsset(key.AssetID)) asset->Quote().RemoveCotationSubscriber(this, /*bLog=*/true);
}

void TCurrencyConverter::AssetCotationChange(TAssetQuote& Sender) {
  const TAssetDate key{Sender.AssetID(), 0};
  // Repeated changes of one asset between two timer runs make a single entry.
  if (std::ranges::count(m_lstPendingNotify, key) == 0) m_lstPendingNotify.push_back(key);
  if (!m_NotifyTimer.Enabled()) m_NotifyTimer.SetEnabled(true);
}

void TCurrencyConverter::OnTimerNotify() {
  m_NotifyTimer.SetEnabled(false);
  std::unordered_set<const ICurrencyConverterNotifiable*> told;
  // The list is emptied before the first call, so a change that a listener causes goes into a
  // fresh list and switches the timer on again.
  for (const TAssetDate& key : std::exchange(m_lstPendingNotify, {})) NotifyConversion(key, told);
}

void TCurrencyConverter::NotifyConversion(const TAssetDate& key,
                                          std::unordered_set<const ICurrencyConverterNotifiable*>& told) {
  TAsset* asset = FindAsset(key.AssetID);
  if (!asset) return;
  TAssetDate listened = key;
  if (!m_dctNotifiable.contains(key) && asset->BaseAsset() != asset->CurrencyAsset()) {
    // Without an entry of its own, the asset is looked up under its two currencies on the same
    // exchange: CurrencyAsset USD and BaseAsset BRL give USD/BRL.
    listened.AssetID.strTicker = asset->CurrencyAsset() + "/" + asset->BaseAsset();
  }
  const auto found = m_dctNotifiable.find(listened);
  if (found == m_dctNotifiable.end()) return;

  // A listener may remove itself or others, and the entry with them.
  const std::vector<TSourceConvType> sources = found->second.lstSourceType;
  found->second.lstInterfaces.ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    // The set is shared by the whole timer run, so a listener of several changed assets hears only
    // of the first one reached. It is entered before the call, so one that throws is not tried
    // again in that run.
    if (!told.insert(item.pValue).second) return;
    Guarded([&] { item.pValue->AssetCurrencyConverterChange(*asset, key.dtDate, sources); },
            [&](const std::string& error) {
              const auto entry = m_dctNotifiable.find(listened);
              // A listener that throws loses its place in this entry. The entry is looked up anew
              // because the call may have removed it, and the index is then logged as -1.
              const int index = entry != m_dctNotifiable.end() ? entry->second.lstInterfaces.Remove(item) : -1;
              const std::string text = fmt::format(
                  "TCurrencyconverter.NotifyConversion : nIndex={}\r\nAssetID={}\r\nClass={}\r\nException=\"{}\"",
                  index, key.AssetID.ToString(), item.strName, error);
              AppendLogError(text);
              TExceptionObject::SilentException(this, text);
            });
  });
}

void CreateCurrencyConverter() {
  if (g_CurrencyConverter) return;
  GuardedSilent("CreateCurrencyConverter Failed | ",
                [] { g_CurrencyConverter = std::make_unique<TCurrencyConverter>().release(); });
}

void DestroyCurrencyConverter() {
  // The global is null before the destructor runs, so code reached during the teardown finds no
  // converter. A call without one does nothing.
  const std::unique_ptr<TCurrencyConverter> converter(std::exchange(g_CurrencyConverter, nullptr));
}

}  // namespace velmar
