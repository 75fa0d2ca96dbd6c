// The ticker information of every known instrument. There are two stores: the market-data clients', which reads the
// cache file and is guarded by their manager's lock, and the data loader's, which the engine lock guards.
//
// Its window takes WM_NEW_TICKER_INFO, the wake-up of the queue behind AddTickerInfoList, without a payload.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/message_queue.h"
#include "core/subscriber_list.h"
#include "model/ports/ticker_info_manager.h"
#include "platform/bytes.h"
#include "platform/message_loop.h"

namespace velmar {

class ITickerInfoNotifiable;

class TTickerInfoManager final : public ITickerInfoManager {
 public:
  // Without a list it reads the cache file. Batches are applied on the calling thread.
  explicit TTickerInfoManager(std::optional<std::vector<TNewTickerInfo>> InfoList = std::nullopt);
  ~TTickerInfoManager();

  TWindowHandle GetHandle() const override { return m_Window.Handle(); }
  std::uint8_t GetBolsa(const std::string& strTicker, TBolsaSearch search) override;
  TFeedType GetFeed() const override { return TFeedType::ftDefault; }
  bool HasTickerInfo(const TAssetIdentifier& AssetID) const override { return m_HashTickerInfo.contains(AssetID); }
  TNewTickerInfo* GetTicker(const TAssetIdentifier& AssetID) override;
  std::vector<TNewTickerInfo> CloneInfoList() const override;
  double GetInfoStrike(const TAssetIdentifier& AssetID) const override;
  TAssetIdentifier GetAssetIDFromTicker(const std::string& a_strTicker, TBolsaSearch search) override;
  void SetIsInvalid(bool a_bIsInvalid, const TAssetIdentifier& a_AssetID, bool a_bFromServer) override;
  void AddTickerInfoList(std::vector<TInfoHistoryItem> lstNewInfo) override;
  void AddTickerInfo(TNewTickerInfo a_tiTickerInfo) override { Store(std::move(a_tiTickerInfo)); }

  void SetSSRInfo(const TAssetIdentifier& a_AssetID, TRegSHOAction a_rsaSSR);
  // An unknown asset gets default information, and the server is asked for the real one. Valid until it is removed.
  TNewTickerInfo& GetOrCreateTicker(const TAssetIdentifier& a_AssetID);
  void RemoveTickerInfo(const TAssetIdentifier& AssetID);

  // Listeners are not owned, and are dropped when they throw.
  void AddTickerInfoSubscriber(ITickerInfoNotifiable* a_Subscriber);
  void RemoveTickerInfoSubscriber(const ITickerInfoNotifiable* a_Subscriber);
  void NotifyInfoTickerUpdate(const TNewTickerInfo& a_Info);

 private:
  TNewTickerInfo& Store(TNewTickerInfo info);
  TNewTickerInfo& StoreDefault(const TAssetIdentifier& AssetID);
  TNewTickerInfo& StoredOrDefault(const TAssetIdentifier& AssetID);
  TNewTickerInfo* CopyFromReplayedAsset(const TAssetIdentifier& AssetID);
  std::uint8_t StoredBolsa(const std::string& strTicker, bool bForceNotFuture) const;

  void ProcessMessage(TMessage& message);
  void ProcessNewTickerInfo();
  void ApplyUpdate(TNewTickerInfo info);

  void LoadFromFile();
  std::optional<TNewTickerInfo> FromStream(TByteSpan payload) const;

  std::unordered_map<TAssetIdentifier, TNewTickerInfo> m_HashTickerInfo;
  std::unordered_map<std::string, std::vector<TAssetIdentifier>> m_dctTickerAsset;  // in order of arrival; none empty
  TListSubscriber<ITickerInfoNotifiable> m_lstTickerInfoSubscribers;
  TMessageWindow m_Window;
  TMessageQueueHandler<std::vector<TInfoHistoryItem>> m_mhTickerInfoList;
};

}  // namespace velmar
