// What all market-data connections share: which assets are invalid or synthetic, and which identifier a replay server
// uses for an asset. The start-up sequencer owns it. Any thread; its two locks are never held together.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include "model/market/ticker_info.h"
#include "model/session/connection_types.h"

namespace velmar {

class ITickerInfoManager;

// A client or sender only addresses the log lines. Without one they go to the general log.
class TZephelManager {
 public:
  explicit TZephelManager(std::unique_ptr<ITickerInfoManager> a_TickerInfoManager);
  ~TZephelManager();

  void AddSyntheticAsset(const TAssetIdentifier& AssetID);
  void SetValidAsset(const TAssetIdentifier& AssetID, const ICustomClient* client);
  void SetInvalidAsset(const TAssetIdentifier& AssetID, const ICustomClient* client);
  // An asset that the store does not know is valid.
  bool IsAssetValid(const TAssetIdentifier& AssetID) const;
  // False, with a log line, for a synthetic or purely informative asset.
  bool CanSubscribeByRules(const TAssetIdentifier& AssetID, const ICustomClient* client) const;
  void AddTickerInfo(TNewTickerInfo Info);

  // "Original" is the server's identifier and "translated" the library's. Where several fit, the newest counts.
  void AddAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated,
                             const ICustomClient* sender, std::int32_t nReplayID);
  void RemoveAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated,
                                const ICustomClient* sender);
  void RemoveAssetIDTranslation(std::int32_t nReplayID, const ICustomClient* sender);
  // An identifier without a translation stays as it is.
  TAssetIdentifier TranslateAssetID(const TAssetIdentifier& Original) const;
  // The same in place, for a decoder's own copy: one without a translation is not touched.
  void TranslateInPlace(TAssetIdentifier& AssetID) const;
  TAssetIdentifier DeTranslateAssetID(const TAssetIdentifier& Translated) const;
  // Whether the server has named the replay's asset yet.
  bool HasTranslation(std::int32_t nReplayID) const;
  // -1 without a translation.
  std::int32_t GetReplayID(const TAssetIdentifier& Original) const;

 private:
  mutable std::mutex m_csTickerList;  // also guards every call into the store
  std::unique_ptr<ITickerInfoManager> m_TickerInfoManager;
  TAssetIDList m_lstSyntheticAsset;
  std::unordered_set<TAssetIdentifier> m_dctInvalidAssets;

  // Called under m_csTranslation after each change of the list.
  void NoteTranslationCount();

  mutable std::mutex m_csTranslation;
  std::vector<TAssetIDTranslation> m_lstAssetTranslation;  // oldest first
  std::atomic<bool> m_bHasTranslations = false;            // whether the list holds any, read without the lock
};

// Null outside CreateZephelManager and DestroyZephelManager.
inline constinit std::atomic<TZephelManager*> g_ZephelManager{nullptr};
// Returns copies of all that the store knows; nothing, and no change, when the manager exists already.
std::optional<std::vector<TNewTickerInfo>> CreateZephelManager(std::unique_ptr<ITickerInfoManager> store);
void DestroyZephelManager();

}  // namespace velmar
