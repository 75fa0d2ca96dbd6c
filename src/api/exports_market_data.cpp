// The market-data exports: subscriptions, history and ticker-information requests, and the values that are read at
// once. Each holds the engine lock while it touches the registrations, the assets or their books.
#include <fmt/format.h>

#include "api/connector_callback_manager.h"
#include "api/delivered_trade.h"
#include "api/export_support.h"
#include "api/marshalling.h"
#include "api/record_versions.h"
#include "assets/book.h"
#include "assets/ticker_info_manager.h"
#include "loaders/agent_manager.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/published_assets.h"
#include "model/market/serie_requests.h"
#include "model/ports/data_feed_manager.h"
#include "model/ports/market_data_feed.h"
#include "platform/encodings.h"

using namespace velmar;

namespace {

// A history request may not run longer than this on these tickers, whose trades are too many.
constexpr int c_nMostDaysOfMiniContracts = 10;
constexpr std::int32_t c_nHistoryCandles = 102'400;
constexpr std::uint32_t c_nShortAgentName = VELMAR_AGENT_SHORT_NAME;
constexpr std::string_view c_strNotInitialized = "Not_Initialized";

std::shared_ptr<TConnectorCallbackManager> ReadyManager() {
  return IsConnectorReady() ? GetConnectorCallback() : nullptr;
}

bool HasHub() { return g_DataFeeder.load() != nullptr; }

bool IsEmptyText(const char16_t* text) { return !text || *text == 0; }

// The first generation's asset, or none when its texts are not one.
std::optional<TAssetIdentifier> LegacyAsset(const char16_t* ticker, const char16_t* exchange) {
  if (IsEmptyText(ticker)) return std::nullopt;
  auto asset = TextsToAssetIdentifier(ticker, exchange);
  if (asset.nBolsa == ' ' || asset.nBolsa == '0') return std::nullopt;
  return asset;
}

// Before the login there is no loader, and the export fails as the Part of the odd result codes says.
TBaseDataLoader& Loader() {
  TBaseDataLoader* loader = g_DataLoader;
  if (!loader) throw Exception("The data loader does not exist");
  return *loader;
}

bool IsKnownInvalid(const TAssetIdentifier& asset) {
  const TNewTickerInfo* info = Loader().TickerInfoManager().GetTicker(asset);
  return info && info->bIsInvalid;
}

// The subscriptions of the first generation, which differ only in these.
struct TLegacySubscription {
  std::string_view strName;
  bool bSubscribe = true;
  bool bLogAsset = false;
  // Whether the hub is looked for only once the asset's texts are known to be good.
  bool bLateHubCheck = false;
  bool bNeedsAdjustCallback = false;
  // False when the manager refused.
  bool (*Register)(TConnectorCallbackManager&, const TAssetIdentifier&) = nullptr;
};

std::int32_t RunLegacySubscription(const TLegacySubscription& kind, const char16_t* ticker, const char16_t* exchange) {
  const TExportScope scope;
  const auto manager = ReadyManager();
  if (!manager) return BV_NOT_INITIALIZED;
  if (kind.bNeedsAdjustCallback && !manager->HasAdjustHistoryCallback()) return BV_NOT_INITIALIZED;
  if (!kind.bLateHubCheck && !HasHub()) return BV_NOT_INITIALIZED;
  const auto asset = LegacyAsset(ticker, exchange);
  if (!asset) return BV_INVALID_ARGS;
  if (kind.bLateHubCheck && !HasHub()) return BV_NOT_INITIALIZED;

  if (kind.bSubscribe) {
    if (kind.bLogAsset) AppendLogDLL("TConnectorLibrary.{} : AssetID={}", kind.strName, asset->ToString());
    if (IsKnownInvalid(*asset)) {
      AppendLogError("ConnectorLibrary.{} : ERROR=Tried to subscribe to invalid ticker {}", kind.strName,
                     asset->ToString());
      return BV_INVALID_TICKER;
    }
  }
  return kind.Register(*manager, *asset) ? BV_OK : BV_INVALID_TICKER;
}

std::int32_t LegacySubscription(const TLegacySubscription& kind, const char16_t* ticker, const char16_t* exchange) {
  std::int32_t result = BV_INTERNAL_ERROR;
  Guarded([&] { result = RunLegacySubscription(kind, ticker, exchange); },
          [&](const std::string& error) {
            if (kind.strName == "SubscribeTicker") {
              return AppendLogError("ConnectorLibrary.SubscribeTicker : Log= {} {} ERROR={}", Utf16ToUtf8(ticker),
                                    Utf16ToUtf8(exchange), error);
            }
            AppendLogError("ConnectorLibrary.{} : ERROR={}", kind.strName, error);
          });
  return LogResult(fmt::format("ConnectorLibrary.{}", kind.strName), result);
}

template <auto Member>
bool Always(TConnectorCallbackManager& manager, const TAssetIdentifier& asset) {
  (manager.*Member)(asset);
  return true;
}

template <auto Member>
bool Answered(TConnectorCallbackManager& manager, const TAssetIdentifier& asset) {
  return (manager.*Member)(asset);
}

using TManager = TConnectorCallbackManager;

// The second generation reports failures under its own context and writes a line for each negative result.
template <class Body>
std::int32_t ConnectorExport(std::string_view name, Body&& body) {
  const std::string context = fmt::format("ConnectorMarketDataLibraryU.{}", name);
  const std::int32_t result = ReportedExport(context, body);
  if (result < 0) LogResult(context, result);
  return result;
}

// The asset that the loader holds; creating it is the business of a subscription.
std::int32_t FindHeldAsset(const TConnectorAssetIdentifier* identifier, TAsset*& asset) {
  if (!identifier) return BV_INVALID_ARGS;
  if (const std::int32_t versions = IdentifierVersions(identifier); versions != BV_OK) return versions;
  asset = FindAsset(ConnectorAssetIdentifierToAssetIdentifier(*identifier));
  return asset ? BV_OK : BV_NOT_FOUND;
}

std::int32_t FindValidAsset(const TConnectorAssetIdentifier* identifier, TAsset*& asset) {
  if (const auto found = FindHeldAsset(identifier, asset); found != BV_OK) return found;
  return asset->IsValid() ? BV_OK : BV_INVALID_TICKER;
}

TBookSide SideOf(std::uint8_t side) { return side == 0 ? TBookSide::bsBuy : TBookSide::bsSell; }

// A home for the name until the same thread asks again.
const char16_t* HostText(std::string_view text) {
  thread_local std::u16string home;
  home = Utf8ToUtf16(text);
  // The analyzer takes the thread's own string for a local one that dies here.
  return home.c_str();  // NOLINT(clang-analyzer-cplusplus.InnerPointer)
}

const char16_t* AgentNameByID(std::int32_t agentID, bool shortName) {
  const auto name = [&]() -> std::string {
    TAgentManager* agents = g_AgentManager;
    if (!IsConnectorReady() || !agents) return std::string(c_strNotInitialized);
    return shortName ? agents->GetCorretoraShortname(agentID) : agents->GetCorretoraName(agentID);
  };
  std::string text;
  Guarded([&] { text = name(); }, [&](const std::string& error) { text = "ERROR=" + error; });
  return HostText(text);
}

// The name's length, or a failure code; `name` receives the name.
std::int32_t AgentName(std::int32_t agentID, std::uint32_t flags, std::u16string& name) {
  if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
  TAgentManager* agents = g_AgentManager;
  if (!agents) return BV_INTERNAL_ERROR;
  if (!agents->IsAgentOnList(agentID)) return BV_NOT_FOUND;
  name = Utf8ToUtf16((flags & c_nShortAgentName) != 0 ? agents->GetCorretoraShortname(agentID)
                                                      : agents->GetCorretoraName(agentID));
  return static_cast<std::int32_t>(name.size());
}

// The request of a trade history, once its arguments have passed.
DataSerieRequest TradeHistoryRequest(const TAssetIdentifier& asset, TQuoteIdentifier begin, TQuoteIdentifier end) {
  return {.DataSerieID = TDataSerieIdentifier::CreateTradeSerie(asset),
          .qidBegin = begin,
          .qidEnd = end,
          .nCandles = c_nHistoryCandles,
          .nBatchesTotalProgress = MilliSecondsBetween(begin.dtDate, end.dtDate),
          .lstBatches = std::vector<std::shared_ptr<TPageDataSerie>>(),
          .bWaitOthers = true,
          .qidOriginalEnd = end};
}

std::int32_t RunSerieHistory(const char16_t* ticker, const char16_t* exchange, const char16_t* start,
                             const char16_t* end, std::uint32_t startNumber, std::uint32_t endNumber) {
  if (IsEmptyText(ticker) || IsEmptyText(exchange)) return BV_INVALID_ARGS;
  const auto asset = LegacyAsset(ticker, exchange);
  if (!asset) return BV_INVALID_ARGS;
  const TQuoteIdentifier begin{StrToDateTime(Utf16ToUtf8(start)), startNumber};
  const TQuoteIdentifier finish{StrToDateTime(Utf16ToUtf8(end)), endNumber};
  if (!IsWithinHistoryLimit(begin.dtDate)) {
    AppendLogDLL("TConnectorLibrary.GetSerieHistory: período além do limite de {} dias. Start={}", 30,
                 begin.ToString());
    return BV_HISTORY_PERIOD_LIMIT;
  }
  const auto request = TradeHistoryRequest(*asset, begin, finish);
  const bool isMiniContract = asset->strTicker.starts_with("WIN") || asset->strTicker.starts_with("WDO");
  const bool tooLong = isMiniContract && DaysBetween(begin.dtDate, finish.dtDate) >= c_nMostDaysOfMiniContracts;
  AppendLogDLL("TConnectorLibrary.GetSerieHistory: {} Start={} End={}", request.DataSerieID.ToString(),
               begin.ToString(), finish.ToString());
  if (tooLong) return BV_INVALID_ARGS;
  if (IMarketDataFeed* hub = g_MarketDataFeed) hub->RequestQuoteSerie(request);
  return BV_OK;
}

}  // namespace

// First generation.

int32_t SubscribeTicker(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{
      .strName = "SubscribeTicker", .bLogAsset = true, .Register = Answered<&TManager::AddLegacyTicker>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t UnsubscribeTicker(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{
      .strName = "UnsubscribeTicker", .bSubscribe = false, .Register = Always<&TManager::RemoveLegacyTicker>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t SubscribePriceBook(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{
      .strName = "SubscribePriceBook", .bLogAsset = true, .Register = Answered<&TManager::AddPriceBook>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t UnsubscribePriceBook(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{.strName = "UnsubscribePriceBook",
                                            .bSubscribe = false,
                                            .bLateHubCheck = true,
                                            .Register = Always<&TManager::RemovePriceBook>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t SubscribeOfferBook(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{.strName = "SubscribeOfferBook",
                                            .bLogAsset = true,
                                            .bLateHubCheck = true,
                                            .Register = Answered<&TManager::AddOfferBook>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t UnsubscribeOfferBook(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{.strName = "UnsubscribeOfferBook",
                                            .bSubscribe = false,
                                            .bLateHubCheck = true,
                                            .Register = Always<&TManager::RemoveOfferBook>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t SubscribeAdjustHistory(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{
      .strName = "SubscribeAdjustHistory", .bNeedsAdjustCallback = true, .Register = Always<&TManager::AddAdjust>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t UnsubscribeAdjustHistory(const char16_t* ticker, const char16_t* exchange) {
  static constexpr TLegacySubscription kind{.strName = "UnsubscribeAdjustHistory",
                                            .bSubscribe = false,
                                            .bLateHubCheck = true,
                                            .bNeedsAdjustCallback = true,
                                            .Register = Always<&TManager::RemoveAdjust>};
  return LegacySubscription(kind, ticker, exchange);
}

int32_t GetSerieHistory(const char16_t* ticker, const char16_t* exchange, const char16_t* start, const char16_t* end,
                        uint32_t startNumber, uint32_t endNumber) {
  std::int32_t result = BV_INVALID_ARGS;
  Guarded(
      [&] {
        const TExportScope scope;
        result = ReadyManager() && HasHub() ? RunSerieHistory(ticker, exchange, start, end, startNumber, endNumber)
                                            : BV_NOT_INITIALIZED;
      },
      [&](const std::string& error) {
        AppendLogError("TConnectorLibrary.GetSerieHistory : Error={}", error);
        result = BV_INVALID_ARGS;
      });
  return LogResult("ConnectorLibrary.GetSerieHistory", result);
}

int32_t GetHistoryTrades(const char16_t* ticker, const char16_t* exchange, const char16_t* start, const char16_t* end) {
  return GetSerieHistory(ticker, exchange, start, end, 0, 0);
}

int32_t GetLastDailyClose(const char16_t* ticker, const char16_t* exchange, double* value, int32_t adjusted) {
  std::int32_t result = BV_INTERNAL_ERROR;
  Guarded(
      [&] {
        const TExportScope scope;
        result = [&] {
          if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
          const auto identifier = LegacyAsset(ticker, exchange);
          if (!identifier || !value) return BV_INVALID_ARGS;
          TAsset* asset = Loader().GetAsset(
              *identifier, {.bCreateAsset = true, .strFromClass = "ConnectorLibraryU.GetLastDailyClose"});
          if (!asset) return BV_INVALID_ARGS;
          const TAssetQuote& quote = asset->Quote();
          if (quote.Date() <= 0) return BV_WAITING_SERVER;
          *value = adjusted != 0 ? quote.LastClose() : quote.NonAdjustedLastClose();
          return BV_OK;
        }();
      },
      [&](const std::string& error) { AppendLogError("ConnectorLibraryU.GetLastDailyClose : ERROR={}", error); });
  return LogResult("ConnectorLibrary.GetLastDailyClose", result);
}

int32_t RequestTickerInfo(const char16_t* ticker, const char16_t* exchange) {
  std::int32_t result = BV_INTERNAL_ERROR;
  Guarded(
      [&] {
        const TExportScope scope;
        result = [&] {
          const auto manager = ReadyManager();
          if (!manager || !manager->HasAssetListCallback()) return BV_NOT_INITIALIZED;
          const auto asset = IsEmptyText(exchange) ? std::nullopt : LegacyAsset(ticker, exchange);
          if (!asset) return BV_INVALID_ARGS;
          // Before the request, so that the answer finds it.
          manager->AddWaitingInfoTicker(*asset);
          if (IMarketDataFeed* hub = g_MarketDataFeed) hub->RequestInfoTicker(*asset);
          return BV_OK;
        }();
      },
      [](const std::string&) {});
  return LogResult("ConnectorLibrary.RequestTickerInfo", result);
}

const char16_t* GetAgentNameByID(int32_t agentID) { return AgentNameByID(agentID, false); }

const char16_t* GetAgentShortNameByID(int32_t agentID) { return AgentNameByID(agentID, true); }

// Second generation.

int32_t GetAgentNameLength(int32_t agentID, uint32_t flags) {
  return ConnectorExport(__func__, [&] {
    std::u16string name;
    return AgentName(agentID, flags, name);
  });
}

// Hosts rely on the name coming without a NUL.
int32_t GetAgentName(int32_t capacity, int32_t agentID, char16_t* buffer, uint32_t flags) {
  return ConnectorExport(__func__, [&] {
    std::u16string name;
    const std::int32_t length = AgentName(agentID, flags, name);
    if (length < 0) return length;
    if (!buffer) return BV_INVALID_ARGS;
    if (capacity >= length) name.copy(buffer, name.size());
    return length;
  });
}

int32_t TranslateTrade(const void* trade, TConnectorTrade* result) {
  return ConnectorExport(__func__, [&] {
    if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
    // Only the trade of the callback under way: any other pointer may name freed memory or none at all.
    if (!result || !TDeliveredTrade::IsDelivering(trade)) return BV_INVALID_ARGS;
    if (result->Version != 0) return BV_VERSION_NOT_SUPPORTED;
    IntraSignal signal;
    std::memcpy(static_cast<void*>(&signal), trade, sizeof signal);
    result->TradeDate = DateTimeToSystemTime(signal.dtDate);
    result->TradeNumber = signal.nTradeNumber;
    result->Price = signal.dPrice;
    result->Quantity = signal.nQtd;
    result->Volume = signal.sVol;
    result->BuyAgent = signal.nBuyAgent;
    result->SellAgent = signal.nSellAgent;
    result->TradeType = Ord(signal.TradeType);
    return BV_OK;
  });
}

namespace {

template <auto Change>
std::int32_t PriceDepthSubscription(std::string_view name, const TConnectorAssetIdentifier* identifier) {
  return ConnectorExport(name, [&] {
    const TExportScope scope;
    const auto manager = ReadyManager();
    if (!manager) return BV_NOT_INITIALIZED;
    if (!identifier) return BV_INVALID_ARGS;
    if (const std::int32_t versions = IdentifierVersions(identifier); versions != BV_OK) return versions;
    const auto asset = ConnectorAssetIdentifierToAssetIdentifier(*identifier);
    if (IsKnownInvalid(asset)) return BV_INVALID_TICKER;
    return Change(*manager, asset) ? BV_OK : BV_INVALID_TICKER;
  });
}

}  // namespace

int32_t SubscribePriceDepth(const TConnectorAssetIdentifier* asset) {
  return PriceDepthSubscription<Answered<&TManager::AddPriceBook>>(__func__, asset);
}

int32_t UnsubscribePriceDepth(const TConnectorAssetIdentifier* asset) {
  return PriceDepthSubscription<Always<&TManager::RemovePriceBook>>(__func__, asset);
}

int32_t GetPriceDepthSideCount(const TConnectorAssetIdentifier* asset, uint8_t side) {
  return ConnectorExport(__func__, [&] {
    const TExportScope scope;
    if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
    TAsset* held = nullptr;
    if (const auto found = FindValidAsset(asset, held); found != BV_OK) return found;
    return held->PriceBook().GetCount(SideOf(side));
  });
}

int32_t GetPriceGroup(const TConnectorAssetIdentifier* asset, uint8_t side, int32_t position,
                      TConnectorPriceGroup* group) {
  return ConnectorExport(__func__, [&] {
    const TExportScope scope;
    if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
    TAsset* held = nullptr;
    if (const auto found = FindValidAsset(asset, held); found != BV_OK) return found;
    if (!group) return BV_INVALID_ARGS;
    if (group->Version != 0) return BV_VERSION_NOT_SUPPORTED;
    const TGroupData level = held->PriceBook().GetGroupData(position, SideOf(side)).value_or(TGroupData{});
    group->Price = level.dPrice;
    group->Count = static_cast<std::int32_t>(level.nCount);
    group->Quantity = level.nQtd;
    group->PriceGroupFlags = level.bTheoric ? VELMAR_PRICE_GROUP_THEORETICAL : 0;
    return BV_OK;
  });
}

int32_t GetTheoreticalValues(const TConnectorAssetIdentifier* asset, double* price, int64_t* quantity) {
  return ConnectorExport(__func__, [&] {
    const TExportScope scope;
    if (!IsConnectorReady()) return BV_NOT_INITIALIZED;
    TAsset* held = nullptr;
    if (const auto found = FindHeldAsset(asset, held); found != BV_OK) return found;
    if (!price || !quantity) return BV_INVALID_ARGS;
    *price = held->Quote().TheoreticalPrice();
    *quantity = held->Quote().TheoreticalQtd();
    return BV_OK;
  });
}
