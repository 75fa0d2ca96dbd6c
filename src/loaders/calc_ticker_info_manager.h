// The calculation thread's ticker information, and the one store that writes the cache file. The calculation loader
// owns it. Only AddTickerInfoList is for other threads.
//
// Its window takes WM_NEW_TICKER_INFO, the wake-up of the queue behind AddTickerInfoList, without a payload.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/message_queue.h"
#include "model/market/ticker_info.h"
#include "platform/bytes.h"

namespace velmar {

class TCalcDaemon;

class TCalcTickerInfoManager {
 public:
  using TInfoTable = std::unordered_map<TAssetIdentifier, TNewTickerInfo>;

  // Reads the cache file.
  explicit TCalcTickerInfoManager(TCalcDaemon& a_Daemon);
  // Saves it.
  ~TCalcTickerInfoManager();

  void AddTickerInfoList(std::vector<TInfoHistoryItem> lstNewInfo) { m_mhTickerInfoList.Send(std::move(lstNewInfo)); }

  const TInfoTable& HashTickerInfo() const { return m_HashTickerInfo; }
  // Null for an unknown asset. Whoever changes the information calls DataHasChanged.
  TNewTickerInfo* GetTicker(const TAssetIdentifier& AssetID);
  void DataHasChanged() { m_bNeedSave = true; }
  void AddTickerInfo(TNewTickerInfo a_tiTickerInfo);
  // These two give an unknown asset default information.
  void SetIsInvalid(bool bIsInvalid, const TAssetIdentifier& AssetID, bool bFromServer);
  void MarkImported(const TAssetIdentifier& AssetID);

  // Never throws. After a failure the old file and the date of its information stay.
  void SaveToFile();

 private:
  TNewTickerInfo& StoredOrDefault(const TAssetIdentifier& AssetID);
  void ProcessMessage(const TMessage& Message);
  void ProcessNewTickerInfo();
  void ApplyUpdate(TNewTickerInfo Info);
  void LoadFromFile();
  std::optional<TNewTickerInfo> FromStream(TByteSpan payload) const;
  void WriteFile() const;
  void SaveInfoHistory() const;

  TCalcDaemon& m_Daemon;
  TInfoTable m_HashTickerInfo;
  bool m_bNeedSave = false;
  TDateTime m_dtInfoHistory = 0;  // the server's day of the newest batch
  TMessageWindow m_Window{[this](TMessage& message) { ProcessMessage(message); }};
  TMessageQueueHandler<std::vector<TInfoHistoryItem>> m_mhTickerInfoList{m_Window.Handle(), WM_NEW_TICKER_INFO};
};

}  // namespace velmar
