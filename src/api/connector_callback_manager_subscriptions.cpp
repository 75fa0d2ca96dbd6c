// What the host has subscribed: the registrations, the asset objects behind them and the streams asked of the hub.
#include <algorithm>

#include "api/connector_callback_manager.h"
#include "assets/book.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "model/market/zephel_manager.h"
#include "model/ports/market_data_feed.h"

namespace velmar {
namespace {

using enum TSubscriptionState;

// A request to a hub that is not there is dropped, as the hub drops one for a client that is not there.
template <class Request>
void AskHub(Request&& request) {
  if (IMarketDataFeed* hub = g_MarketDataFeed) request(*hub);
}

bool IsKnownInvalid(const TAssetIdentifier& a_AssetID) {
  const TZephelManager* manager = g_ZephelManager;
  return manager && !manager->IsAssetValid(a_AssetID);
}

}  // namespace

TDLLAssetRegister& TConnectorCallbackManager::FindOrCreateAsset(const TAssetIdentifier& a_AssetID) {
  if (auto* found = m_dctAssets.Find(a_AssetID)) return **found;
  return *m_dctAssets.Add(a_AssetID, std::make_shared<TDLLAssetRegister>(a_AssetID));
}

std::shared_ptr<TDLLAssetRegister> TConnectorCallbackManager::FindAsset(const TAssetIdentifier& a_AssetID) const {
  const auto* found = m_dctAssets.Find(a_AssetID);
  return found ? *found : nullptr;
}

TAsset* TConnectorCallbackManager::SubscribeAssetQuote(const TAssetIdentifier& a_AssetID, std::string_view a_strName) {
  TBaseDataLoader* loader = g_DataLoader;
  TAsset* asset = loader ? loader->GetAsset(a_AssetID, {.bCreateAsset = true,
                                                        .bCreateData = false,
                                                        .strFromClass = a_strName,
                                                        .bCreateStudies = false,
                                                        .bManualTinyBookSubs = true})
                         : nullptr;
  if (!asset) return nullptr;
  asset->Quote().AddCotationSubscriber(this, {.bLog = true, .strName = a_strName, .bSkipSubscribeTinyBook = false});
  asset->Quote().AddStateSubscriber(this, a_strName);
  return asset;
}

void TConnectorCallbackManager::UnsubscribeAssetQuote(TDLLAssetRegister& a_Register) {
  if (!a_Register.m_Asset) return;
  a_Register.m_Asset->Quote().RemoveCotationSubscriber(this, true);
  a_Register.m_Asset->Quote().RemoveStateSubscriber(this);
}

bool TConnectorCallbackManager::ReleaseAssetIfInactive(const TDLLAssetRegister& a_Register) {
  if (a_Register.IsActive()) return false;
  // The map holds the registration, so it is kept alive until it has been taken out.
  const auto registration = FindAsset(a_Register.m_AssetID);
  UnsubscribeAssetQuote(*registration);
  m_dctAssets.Remove(registration->m_AssetID);
  return true;
}

bool TConnectorCallbackManager::AddLegacyTicker(const TAssetIdentifier& a_AssetID) {
  // All three are asked for, whatever the others answer.
  const bool trades = AddDataSerie(TDataSerieIdentifier::CreateTradeSerie(a_AssetID));
  const bool daily = AddDataSerie(TDataSerieIdentifier::CreateDailySerie(a_AssetID));
  const bool tinyBook = AddTinyBook(a_AssetID);
  return trades && daily && tinyBook;
}

bool TConnectorCallbackManager::RemoveLegacyTicker(const TAssetIdentifier& a_AssetID) {
  const bool trades = RemoveDataSerie(TDataSerieIdentifier::CreateTradeSerie(a_AssetID));
  const bool daily = RemoveDataSerie(TDataSerieIdentifier::CreateDailySerie(a_AssetID));
  const bool tinyBook = RemoveTinyBook(a_AssetID);
  return trades && daily && tinyBook;
}

bool TConnectorCallbackManager::AddDataSerie(const TDataSerieIdentifier& a_DataSerieID) {
  auto& asset = FindOrCreateAsset(a_DataSerieID.AssetID);
  auto* found = asset.m_DataSeries.Find(a_DataSerieID);
  auto& serie =
      found ? **found : *asset.m_DataSeries.Add(a_DataSerieID, std::make_shared<TDLLSerieRegister>(a_DataSerieID));
  if (IsSubscriptionActive(serie.m_State)) return true;

  asset.m_Asset = SubscribeAssetQuote(a_DataSerieID.AssetID, "TConnectorCallbackManager.AddDataSerie");
  if (!asset.m_Asset) return false;
  serie.m_State = ssSubscribed;
  AskHub([&](IMarketDataFeed& hub) { hub.SubscribeDataSerie(a_DataSerieID, TFrequencySerieUpdate::fsuRealTime); });
  return true;
}

bool TConnectorCallbackManager::RemoveDataSerie(const TDataSerieIdentifier& a_DataSerieID) {
  const auto asset = FindAsset(a_DataSerieID.AssetID);
  if (!asset) return false;
  if (auto* serie = asset->m_DataSeries.Find(a_DataSerieID)) {
    (*serie)->m_State = ssInactive;
    (*serie)->SetLastQuote({});
  }
  ReleaseAssetIfInactive(*asset);
  // The daily series of an asset stays subscribed for its quote.
  if (!(a_DataSerieID.IsDailySerie() && a_DataSerieID.Offset == 1)) {
    AskHub([&](IMarketDataFeed& hub) { hub.UnSubscribeDataSerie(a_DataSerieID); });
  }
  return true;
}

bool TConnectorCallbackManager::AddTinyBook(const TAssetIdentifier& a_AssetID) {
  auto& asset = FindOrCreateAsset(a_AssetID);
  if (IsSubscriptionActive(asset.m_ssTinyBook)) return true;
  asset.m_Asset = SubscribeAssetQuote(a_AssetID, "TConnectorCallbackManager.AddTinyBook");
  if (!asset.m_Asset) return false;
  asset.m_ssTinyBook = ssSubscribed;
  AskHub([&](IMarketDataFeed& hub) { hub.SubscribeTinyBook(a_AssetID); });
  return true;
}

bool TConnectorCallbackManager::RemoveTinyBook(const TAssetIdentifier& a_AssetID) {
  const auto asset = FindAsset(a_AssetID);
  if (!asset) return false;
  asset->m_ssTinyBook = ssInactive;
  ReleaseAssetIfInactive(*asset);
  return true;
}

bool TConnectorCallbackManager::AddPriceBook(const TAssetIdentifier& a_AssetID) {
  if (IsKnownInvalid(a_AssetID)) return false;
  auto& asset = FindOrCreateAsset(a_AssetID);
  if (!asset.m_Asset) asset.m_Asset = SubscribeAssetQuote(a_AssetID, "TConnectorCallbackManager.AddPriceBook");
  if (IsSubscriptionActive(asset.m_ssPriceBook)) return true;
  if (!asset.m_Asset) return false;

  asset.m_ssPriceBook = ssSubscribed;
  IPriceBook& book = asset.m_Asset->PriceBook();
  const bool hasData = !book.GetWaitingForData();
  book.AddBookSubscriber(this);
  // The host reads a book that is there already at once.
  if (hasData) {
    InvokePriceDepthCallback(asset.m_HostAsset, TBookSide::bsBuy, 0, Ord(TBookChangeKind::bckFullBook));
  }
  return true;
}

void TConnectorCallbackManager::RemovePriceBook(const TAssetIdentifier& a_AssetID) {
  const auto asset = FindAsset(a_AssetID);
  if (!asset) return;
  asset->m_ssPriceBook = ssInactive;
  if (asset->m_Asset) asset->m_Asset->PriceBook().RemoveBookSubscriber(this);
  ReleaseAssetIfInactive(*asset);
}

bool TConnectorCallbackManager::AddOfferBook(const TAssetIdentifier& a_AssetID) {
  if (IsKnownInvalid(a_AssetID)) return false;
  auto& asset = FindOrCreateAsset(a_AssetID);
  if (IsSubscriptionActive(asset.m_ssOfferBook)) return true;
  asset.m_Asset = SubscribeAssetQuote(a_AssetID, "TConnectorCallbackManager.AddOfferBook");
  if (!asset.m_Asset) return false;
  asset.m_ssOfferBook = ssSubscribed;
  AskHub([&](IMarketDataFeed& hub) { hub.SubscribeOfferBook(a_AssetID); });
  return true;
}

void TConnectorCallbackManager::RemoveOfferBook(const TAssetIdentifier& a_AssetID) {
  const auto asset = FindAsset(a_AssetID);
  if (!asset) return;
  asset->m_ssOfferBook = ssInactive;
  ReleaseAssetIfInactive(*asset);
  AskHub([&](IMarketDataFeed& hub) { hub.UnsubscribeOfferBook(a_AssetID); });
}

void TConnectorCallbackManager::AddAdjust(const TAssetIdentifier& a_AssetID) {
  auto& asset = FindOrCreateAsset(a_AssetID);
  if (IsSubscriptionActive(asset.m_ssAdjust)) return;
  asset.m_ssAdjust = ssSubscribed;
  AskHub([&](IMarketDataFeed& hub) { hub.SubscribeAdjustHistory(a_AssetID, false, 0); });
}

void TConnectorCallbackManager::RemoveAdjust(const TAssetIdentifier& a_AssetID) {
  const auto asset = FindAsset(a_AssetID);
  if (!asset) return;
  asset->m_ssAdjust = ssInactive;
  ReleaseAssetIfInactive(*asset);
}

void TConnectorCallbackManager::AddWaitingInfoTicker(const TAssetIdentifier& a_AssetID) {
  const auto place = std::ranges::lower_bound(m_lstWaitingInfoTicker, a_AssetID);
  if (place == m_lstWaitingInfoTicker.end() || *place != a_AssetID) m_lstWaitingInfoTicker.insert(place, a_AssetID);
}

}  // namespace velmar
