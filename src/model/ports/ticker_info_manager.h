// The ticker-information stores, and the repository that asks the server about unknown tickers, as lower layers see
// them. A TZephelManager owns its store, which has no lock of its own: only AddTickerInfoList may come from another
// thread. The hub owns the repository, which the engine lock guards; g_TickerInfoRepo only points at it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/market/ticker_info.h"
#include "platform/message.h"

namespace velmar {

// The answer for a ticker whose exchange is not known.
inline constexpr std::uint8_t c_nUnknownBolsa = ' ';

// How the exchange of a bare ticker is chosen.
struct TBolsaSearch {
  bool bForceNotFuture = false;
  bool bDoRequest = false;  // ask the server about an unknown ticker
  bool bUsePriorExchanges = false;
};

// TTickerInfoManager implements it. A store has no lock of its own: only AddTickerInfoList is for any thread.
class ITickerInfoManager {
 public:
  // TZephelManager owns its store through this interface.
  virtual ~ITickerInfoManager() = default;

  virtual TWindowHandle GetHandle() const = 0;
  virtual std::uint8_t GetBolsa(const std::string& strTicker, TBolsaSearch search) = 0;
  virtual TFeedType GetFeed() const = 0;
  virtual bool HasTickerInfo(const TAssetIdentifier& AssetID) const = 0;
  // Null for an unknown asset. Valid until the asset's information is replaced or removed.
  virtual TNewTickerInfo* GetTicker(const TAssetIdentifier& AssetID) = 0;
  virtual std::vector<TNewTickerInfo> CloneInfoList() const = 0;
  virtual double GetInfoStrike(const TAssetIdentifier& AssetID) const = 0;
  // Never asks the server, whatever search.bDoRequest says.
  virtual TAssetIdentifier GetAssetIDFromTicker(const std::string& a_strTicker, TBolsaSearch search) = 0;
  virtual void SetIsInvalid(bool a_bIsInvalid, const TAssetIdentifier& a_AssetID, bool a_bFromServer) = 0;
  // Queues a batch for the store's own thread.
  virtual void AddTickerInfoList(std::vector<TInfoHistoryItem> lstNewInfo) = 0;
  virtual void AddTickerInfo(TNewTickerInfo a_tiTickerInfo) = 0;
};

// TTickerInfoRepoManager implements it.
class ITickerInfoRepoManager {
 public:
  // c_nUnknownBolsa until the server has answered the lookup that this starts.
  virtual std::uint8_t GetBolsa(const std::string& strTicker) = 0;

 protected:
  ~ITickerInfoRepoManager() = default;
};

// Not owned: null until the repository exists, and cleared before it goes.
inline std::atomic<ITickerInfoRepoManager*> g_TickerInfoRepo = nullptr;

}  // namespace velmar
