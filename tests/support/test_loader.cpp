#include "support/test_loader.h"

#include "assets/ticker_info_manager.h"
#include "core/globals.h"
#include "loaders/published_assets.h"
#include "model/calendar/holiday_manager.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/currency.h"

namespace velmar::test {
namespace {

TNewTickerInfo InfoOf(const TAssetIdentifier& AssetID, double tick, std::int32_t decimals) {
  TNewTickerInfo info;
  info.AssetID = AssetID;
  info.strDescription = info.strNiceName = AssetID.strTicker;
  info.bFromServer = true;
  info.dtValidity = info.dtMaturity = IncYear(DateOf(GetServerDateTime()));
  info.sMinPriceIncrement = info.dMinOrderIncrement = info.dPriceBookInc = tick;
  info.nTickSizeDenominator = info.nDisplayPriceDigits = decimals;
  info.sContractMultiplier = info.dQtdIncrement = 1;
  info.pcPriceCurrency = info.pcSettlCurrency = GetDefaultCurrency();
  return info;
}

}  // namespace

TTestLoader::TTestLoader()
    : m_bOwnsExchanges(!g_ExchangeManager), m_bOwnsHolidays(!g_HolidayManager), m_bOwnsTimeZones(!g_TimeZoneManager) {
  if (m_bOwnsExchanges) CreateExchangeManager();
  if (m_bOwnsHolidays) CreateHolidayManager();
  if (m_bOwnsTimeZones) CreateTimeZoneManager();
  Start();
}

TTestLoader::~TTestLoader() {
  Stop();
  if (m_bOwnsTimeZones) DestroyTimeZoneManager();
  if (m_bOwnsHolidays) DestroyHolidayManager();
  if (m_bOwnsExchanges) DestroyExchangeManager();
}

void TTestLoader::Start() {
  CreateDataLoader(std::vector<TNewTickerInfo>{});
  CreateCurrencyConverter();
  if (!g_DataLoader || !g_CurrencyConverter) throw Exception("The test's data loader could not be created");
}

void TTestLoader::Stop() {
  DestroyCurrencyConverter();
  DestroyDataLoader();
}

void TTestLoader::Restart() {
  Stop();
  Start();
}

TNewTickerInfo TTestLoader::StockInfo(const std::string& ticker) {
  TNewTickerInfo info = InfoOf({ticker, 'B'}, 0.01, 2);
  info.stSecurityType = TSecurityType::stStock;
  info.btBrivantoType = TBrivantoType::btStock;
  info.nLote = info.nMinOrderQtd = info.nQtdDefault = 100;
  return info;
}

TNewTickerInfo TTestLoader::FutureInfo(const std::string& ticker, double tick, double contractMultiplier) {
  TNewTickerInfo info = InfoOf({ticker, 'F'}, tick, tick < 0.01 ? 3 : 2);
  info.stSecurityType = TSecurityType::stFuture;
  info.btBrivantoType = TBrivantoType::btFutures;
  info.sContractMultiplier = contractMultiplier;
  return info;
}

TNewTickerInfo TTestLoader::PairInfo(const std::string& ticker, std::uint8_t exchange) {
  TNewTickerInfo info = InfoOf({ticker, exchange}, 0.0001, 4);
  info.AssetID.TryGetPair(info.strBaseAsset, info.strCurrency);
  info.pcPriceCurrency = info.pcSettlCurrency = StrToCurrency(info.strCurrency);
  return info;
}

TAsset& TTestLoader::Add(TNewTickerInfo info) {
  TBaseDataLoader& loader = **this;
  loader.TickerInfoManager().AddTickerInfo(info);
  TAsset* asset = FindOrCreateAsset(info.AssetID, "TTestLoader");
  if (!asset) throw Exception("The loader refused " + info.AssetID.ToString());
  loader.UpdateInfo(info);
  return *asset;
}

FullQuoteAssetSignal TTestLoader::QuoteOf(const TAssetIdentifier& AssetID, double price) {
  const TDateTime now = GetServerDateTime();
  return {.AssetID = AssetID,
          .dtDate = now,
          .qidLastSession = {now, 0},
          .curOpen = price,
          .curMax = price,
          .curMin = price,
          .curClose = price,
          .nNegocios = 1,
          .AssetState = TTickerState::tsOpened,
          .bQuoteToday = true};
}

void TTestLoader::SetPrice(TAsset& asset, double price) { asset.Quote().AddQuote(QuoteOf(asset.AssetID(), price)); }

void TTestLoader::SetBestOffers(TAsset& asset, double bid, double ask, std::int64_t quantity) {
  asset.Quote().AddTinyBook({.AssetID = asset.AssetID(),
                             .dBuyPrice = bid,
                             .nBuyQtd = quantity,
                             .bHasBuy = true,
                             .dSellPrice = ask,
                             .nSellQtd = quantity,
                             .bHasSell = true});
}

void TTestLoader::SetLastClose(TAsset& asset, double price) {
  asset.Quote().AddLastClose({.AssetID = asset.AssetID(),
                              .dtToday = DateOf(GetServerDateTime()),
                              .dLastDayClose = price,
                              .dAdjustedLastDayClose = price});
}

}  // namespace velmar::test
