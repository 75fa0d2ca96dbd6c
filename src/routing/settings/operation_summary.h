// The operation summary: the last quantity and validity sent per asset, which order entry offers again, kept in
// OpResume.dat under the user folder with the save-password choice of order entry in its header. Part of the routing
// preferences that own it, which give it out by Summary(). The order senders change it from any thread under the
// order-entry lock; the file is written on the connector thread, by the hourly timer and when the owner goes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/timer.h"
#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "platform/locks.h"

namespace velmar {

class TOrderEntrySettings;

class TOperationSummary {
 public:
  struct TOperationSummaryEntry {
    std::int64_t nQtd = 0;
    TOrderValidity Validity{};
  };

  // The save-password choice is the order-entry settings' own: the file stores it and gives it back.
  explicit TOperationSummary(TOrderEntrySettings& OrderEntry);
  TOperationSummary(const TOperationSummary&) = delete;
  TOperationSummary& operator=(const TOperationSummary&) = delete;

  // An order of a test broker changes nothing.
  void UpdateOperationSummary(const TAssetIdentifier& AssetID, TOrderValidity Validity,
                              const TAccountDescription& AccountDesc, std::int64_t nQtd);
  // Writes the file when something changed since the last write.
  void OnSaveSummaryTimer();
  // A failed write is dropped unreported; an unreadable file reads as none.
  void SaveOperationSummary() const;
  void LoadOperationSummary();
  std::map<std::string, TOperationSummaryEntry> OperationSummary() const;
  // Stops the timer and writes the file, as the owner goes.
  void Close();

 private:
  using TEntries = std::map<std::string, TOperationSummaryEntry>;

  // The entry named for the asset, made if new. Under the lock.
  TEntries::iterator EntryFor(const TAssetIdentifier& AssetID);

  TOrderEntrySettings& m_OrderEntry;
  // A leaf lock over the summary, which host threads change: brief, since every order takes it for an entry's update.
  mutable TBriefLock m_csSummary;
  TEntries m_lstAssets;
  TAssetIdentifier m_LastAssetID;                        // the asset of the last update
  TEntries::iterator m_itLastAsset = m_lstAssets.end();  // its entry, or end before the first
  bool m_bUpdateSummary = false;
  TVelmarTimer m_SaveSummaryTimer{"TRotConfigManager.m_SaveSummaryTimer"};
};

}  // namespace velmar
