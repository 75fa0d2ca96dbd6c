// What the host has subscribed, per asset and per series. The callback manager owns them, under the engine lock. They
// are shared so that code which calls the host can keep one alive: the callback may unsubscribe.
#pragma once

#include <memory>

#include "api/host_asset.h"
#include "core/list_map.h"
#include "model/market/serie_identifier.h"
#include "model/market/ticker_register.h"

namespace velmar {

class TAsset;

struct TDLLSerieRegister {
  explicit TDLLSerieRegister(TDataSerieIdentifier a_DataSerieID) : m_DataSerieID(std::move(a_DataSerieID)) {}

  // An empty item forgets the last one. Taken by reference, so that each live item is moved once, into its place.
  void SetLastQuote(TSerieItem&& a_LastQuote) { m_LastQuote = std::move(a_LastQuote); }

  const TDataSerieIdentifier m_DataSerieID;
  TSerieItem m_LastQuote;  // the last one delivered; empty until the first
  TSubscriptionState m_State = TSubscriptionState::ssInactive;
};

struct TDLLAssetRegister {
  explicit TDLLAssetRegister(TAssetIdentifier a_AssetID) : m_AssetID(std::move(a_AssetID)) {}

  TSubscriptionState GetSerieState(const TDataSerieIdentifier& a_DataSerieID) const;
  // Whether anything of the asset is wanted.
  bool IsActive() const;
  bool IsInactive() const { return !IsActive(); }

  const TAssetIdentifier m_AssetID;
  const THostAsset m_HostAsset{m_AssetID};  // for the callbacks
  TAsset* m_Asset = nullptr;                // not owned; null until a subscription has obtained it
  TListMap<TDataSerieIdentifier, std::shared_ptr<TDLLSerieRegister>> m_DataSeries;
  TSubscriptionState m_ssAdjust = TSubscriptionState::ssInactive;
  TSubscriptionState m_ssTinyBook = TSubscriptionState::ssInactive;
  TSubscriptionState m_ssPriceBook = TSubscriptionState::ssInactive;
  TSubscriptionState m_ssOfferBook = TSubscriptionState::ssInactive;
};

}  // namespace velmar
