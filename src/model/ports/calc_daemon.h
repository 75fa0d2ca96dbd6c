// The calculation thread as the layers below see it. Unless it says otherwise, a call only queues work, from any
// thread.
#pragma once

#include <atomic>

#include "core/service_codes.h"
#include "model/market/agent_records.h"
#include "model/market/serie_identifier.h"
#include "model/session/server_exchange.h"
#include "platform/message.h"

namespace velmar {

// TPlayerTradeManager implements it.
class IPlayerTradeManager {
 public:
  // Taken by value: the caller's trade, made for the call, is moved into the queue.
  virtual void AddNewPlayerTrade(TPlayerTrade trade) = 0;
  virtual void AddPlayerTradeCancel(const TPlayerTradeCancel& cancel) = 0;
  // Whether a series follows an agent, or a request to follow one has been posted and not yet handled. A market-data
  // client asks it before it makes a live trade's record: while it is false no series could take the trade, since a
  // follow request posted after the answer also reaches the manager after the trade would have. Not virtual, since
  // every live trade asks it: the implementation keeps the count here.
  bool FollowsAgents() const { return m_nFollowing.load() > 0; }

 protected:
  ~IPlayerTradeManager() = default;
  // A series or an accepted follow request more, or less.
  void CountFollowing(std::int32_t change) { m_nFollowing.fetch_add(change); }

 private:
  std::atomic<std::int32_t> m_nFollowing = 0;
};

// TCalcDaemon implements it.
class ICalcDaemon {
 public:
  // Null until the thread has created it; then it lives as long as the thread.
  virtual IPlayerTradeManager* GetPlayerTradeManager() = 0;
  // Starts serving the series requests of those exchanges.
  virtual void StartDataRequest(BrivantoServiceType nstService, TServerExchanges arExchanges, bool bFromDaily) = 0;
  // Makes a series from local data alone.
  virtual void CreateSerieLocally(const TDataSerieIdentifier& a_DataSerieID) = 0;

  // Whether the calculation thread's book of an asset may give its feed back, which the main-side book of the same
  // asset decides. An asset without an entry may. These take effect at once, under a lock.
  virtual void UpdateOfferBookDeletion(const TAssetIdentifier& AssetID, bool bAllowed) = 0;
  virtual bool IsOfferBookAllowedToUnsubscribe(const TAssetIdentifier& AssetID) = 0;
  virtual void RemoveFromOfferBookDeletionList(const TAssetIdentifier& AssetID) = 0;
  virtual void UpdatePriceBookDeletion(const TAssetIdentifier& AssetID, bool bAllowed) = 0;
  virtual bool IsPriceBookAllowedToUnsubscribe(const TAssetIdentifier& AssetID) = 0;
  virtual void RemoveFromPriceBookDeletionList(const TAssetIdentifier& AssetID) = 0;

  // The assets whose quotes have lost their last listener; bCalc says on which side. These too take effect at once.
  virtual void AddToUnsubscribeCandidates(const TAssetIdentifier& AssetID, bool bCalc) = 0;
  virtual void RemoveFromUnsubscribeCandidates(const TAssetIdentifier& AssetID) = 0;
  // On the connector thread.
  virtual void ProcessCalcUnsubcandidates() = 0;

  // These three answer at once. The message being handled (0 when idle), and since when (GetNanoTickCount).
  virtual TMessageID GetMsgProcessing() const = 0;
  virtual std::int64_t GetStartProcessing() const = 0;
  virtual void SetStartProcessing(std::int64_t nTime) = 0;

 protected:
  ~ICalcDaemon() = default;
};

// Not owned: null until the thread's object exists, and cleared before it goes.
inline std::atomic<ICalcDaemon*> GlobalCalcDaemon = nullptr;

// The thread's heartbeat for the health watchdog: it counts every pass of its message loop.
inline std::atomic<std::int32_t> CalcLoopCounter = 0;

}  // namespace velmar
