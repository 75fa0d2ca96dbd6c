// The positions of an account, for the account that owns this concern: the position records that the server sends of
// it and of its sub-accounts (those of a sub-account not known yet wait in the pending list), the host's position
// records, and the brokerage of its positions, its sub-accounts' and its wallets'. Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/host_asset_identifier.h"
#include "model/routing/host_records.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoAccountAsset;
struct TPositionResult;

// A position answer waiting to be applied: the intraday and the daily record.
struct TPedingPosition {
  std::unique_ptr<AccountOpenPositionRec> PIntra;
  std::unique_ptr<AccountTotalPositionRec> PDaily;
};

class TAccountPositions {
 public:
  explicit TAccountPositions(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountPositions(const TAccountPositions&) = delete;
  TAccountPositions& operator=(const TAccountPositions&) = delete;

  // The assets stay their positions'; null when there is none.
  TRoteamentoAccountAsset* GetPositionAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID);
  TRoteamentoAccountAsset* GetSubPositionAsset(const std::string& strSubAccountID, const TAssetIdentifier& AssetID,
                                               std::int32_t nHedgeID);
  void PositionList(KrovanAccountPositionReturnRec&& AccountPosition);
  // rrPending: held back until the sub-account is known.
  TRotResultType UpdateDailyPosition(const AccountTotalPositionRec& PPosition);
  TRotResultType UpdateOpenPosition(const AccountOpenPositionRec& PPosition);
  void AddToPendingList(const AccountOpenPositionRec* PIntra, const AccountTotalPositionRec* PDaily);
  void ProcessPendingList();
  bool HasPendingPositions() const { return m_lstPendingListPosition && !m_lstPendingListPosition->empty(); }
  // Null when nothing waits.
  const std::vector<TPedingPosition>* PendingList() const { return m_lstPendingListPosition.get(); }
  void ClearPendingList() { m_lstPendingListPosition.reset(); }
  bool ClearAccountPositions(const std::string& strSubAccountID, TKrovanResultType ResultType);
  bool GetFullUpdatedPosition() const { return m_bFullUpdatedPosition; }
  void SetFullUpdatedPosition(bool Value);
  bool RemoveMockedPosition(const TAssetIdentifier& RemovedAssetID);
  void ClearZeroOrders(bool bPasswordError);

  // Of the account's own position, never a sub-account's. False only for an unknown version.
  bool PopulateOpenPositionAPI(TOpenPositionRec& a_Position) const;
  bool PopulateDailyPositionAPI(TDailyPositionRec& a_Position) const;

  void RefreshAccountBrokerage(bool bSave);
  void RecalcOpenBrokerage();
  // Today's brokerage of the account's wallets, of one or of all (-1); the account's own positions keep theirs.
  void ZeroDailyBrokerage(std::int64_t nWalletID);
  // The wallet of the description takes its trades again from the account's.
  void RefreshWallet(const TAccountDescription& AccDesc);
  // Every wallet of the account takes its trades again from the account's.
  void RefreshWalletTrades();

 private:
  template <class Visit>
  void ForEachWallet(Visit&& visit);
  template <class Visit>
  void ForEachWalletAsset(Visit&& visit);
  // Above this an open-brokerage recomputation is logged as slow.
  static constexpr std::int64_t c_nSlowBrokerageNs = 30'000'000;
  TRoteamentoAccountAsset* HostRecordAsset(const TAssetIdentifierRec& AssetID, std::int32_t nHedgeID) const;
  template <class Record>
  static void FillResults(const TPositionResult& Result, Record& a_Position);
  template <class Record>
  static void FillCustody(TRoteamentoAccountAsset& Asset, TPositionType Type, Record& a_Position);
  template <class Record>
  static void FillBackOfficeWallet(const TRoteamentoAccountAsset& Asset, TPositionType Type, Record& a_Position);

  TRoteamentoAccount& m_Account;
  std::unique_ptr<std::vector<TPedingPosition>> m_lstPendingListPosition;
  bool m_bFullUpdatedPosition = false;
};

}  // namespace velmar
