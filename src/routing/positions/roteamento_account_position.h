// The position of one broker account or sub-account: it creates the per-asset positions on demand, takes in
// everything that changes holdings (orders, custody lists, open and daily records, trade history, balance, the day
// change), sums the results of its assets, and gives the host's position queries their asset. Connector thread;
// the order admission reads it under the order-entry lock. The account owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_records.h"
#include "model/routing/position_records.h"
#include "platform/numbers.h"
#include "routing/common/order_listener.h"
#include "routing/positions/position_holder.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {

class IAccountBroker;
class IPositionAccount;
class TRoteamentoAccountAsset;
class IPositionServices;
struct KrovanBalanceReturnRec;

// The kinds of brokerage rule whose change makes open brokerages be recomputed.
enum class TBrokerageTypes : std::uint8_t {
  brktAny = 1 << 0,
  brktBovespa = 1 << 1,
  brktBMF = 1 << 2,
  brktCripto = 1 << 3,
  brktMarlow = 1 << 4,
  brktIvrandel = 1 << 5,
};
// A set of TBrokerageTypes, one bit each.
using TBrokerageTypeSet = std::uint8_t;

class TRoteamentoAccountPosition final : public TRoteamentoBasicPosition, public IOrderListener {
 public:
  // Loads the account's risk rules. The services, the broker and what the account answers are not owned and outlive
  // the position.
  TRoteamentoAccountPosition(IPositionServices& Services, IAccountBroker& Broker, IPositionAccount& Account,
                             const TPositionHolder& Holder, std::int32_t nCorretora, TFeedType ftFeed);
  ~TRoteamentoAccountPosition() override;

  // What the account that owns the position answers it.
  IPositionAccount& Owner() const { return m_Owner; }
  const std::string& AccountID() const { return m_strAccount; }
  const std::string& SubAccountID() const { return m_strSubAccount; }
  const std::string& Titular() const { return m_strName; }
  const std::string& SubTitular() const { return m_strSubName; }
  std::int32_t BrokerID() const { return m_nCorretora; }
  // Null until the first balance.
  const AccountBalanceDesc* AccountBalance() const { return m_AccountBalance.get(); }

  // Assets. Each is created under hedge id 0, whatever hedge id is asked. `GetBasicAsset` looks up under the hedge id
  // given; the host's queries, zeroing and its zero order reach the asset of hedge id 0, which holds the positions
  // that the server reports under any hedge id. The assets stay the position's; null when there is none, or when it
  // cannot be had (an asset without a descriptor).
  TRoteamentoAccountAsset* GetAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID, bool bCreate);
  TRoteamentoBasicAsset* GetBasicAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const override;
  // For the host's queries; of a spot crypto asset without a position it asks the broker for the pair position.
  TRoteamentoAccountAsset* GetPositionAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID);
  bool AssetRemoved(const TAssetIdentifier& RemovedAssetID, bool bMocked);

  // Orders and trades.
  // curOldBrokerage is the order's brokerage before the report.
  void UpdateOrder(TRoteamentoOrder* Order, Currency curOldBrokerage);
  // The account tells its position, and that of the order's sub-account, of each event of an order.
  void OrderChanged(const TOrderChange& Change) override { UpdateOrder(&Change.Order, Change.OldBrokerage); }
  void OrderNotCreated(TRoteamentoOrder& Order) override { DeleteOrder(&Order, true); }
  void ClearOrders(bool bClearTrades);
  void ClearZeroOrders(bool bPasswordError);
  void ClearReplay();
  void AddTradesHistory(std::span<const std::unique_ptr<PositionTradeRec>> lstTrades,
                        const std::string& a_strFromClass);
  void RemoveHistoryTrade(const PositionTradeRec& PTrade);
  void ClearHistoryTrades(const std::string& a_strFromClass);
  std::int64_t TradesCount() const;
  void AddZeroPositionOrder(TRoteamentoOrder* Order) override;
  bool CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t nHedgeID, std::string& strMessage,
                       TPositionType ptPositionType) override;
  TDateTime GetLastOrderTraded() const override;

  // Positions from the server.
  void UpdatePositionList(KrovanAccountPositionReturnRec&& AccountPosition);
  // Without bOverwriteRendaFixa the record gets the last fixed-income values back.
  bool UpdateAccountBalance(KrovanBalanceReturnRec& FinancialBalance);
  TRotResultType UpdateDailyPosition(const AccountTotalPositionRec& PPosition) override;
  TRotResultType UpdateOpenPosition(const AccountOpenPositionRec& PPosition) override;
  bool ClearAccountPositions(TKrovanResultType ResultType) override;

  // Results, summed over the assets.
  bool GetCustodyValue(double& dResult, double& dResultRS) override;
  bool GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt, double& dResultPerc,
                        double& dResultPip) override;
  bool GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                        double& dResultPt) override;
  bool GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt, double& dResultPerc,
                     double& dResultPip) override;
  bool GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                     double& dResultPt) override;
  bool GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                     double& dResultPt, double& dResultPerc, double& dResultPip) override;
  bool GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                      double& dResultPerc, double& dResultPip) override;
  bool GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                      double& dResultPt) override;
  bool GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS, double& dResultRSGross,
                      double& dResultPt, double& dResultPerc, double& dResultPip) override;
  bool GetDailyRiskResult(const TWaitingPositionEvent& a_WaitingPosition, double& dResult, double& dResultRS,
                          double& dResultPt, double& dResultPerc, double& dResultPip,
                          TPositionType ptPositionType) override;
  void CalculateTickerPosition() override;
  TDateTime GetLimitMarketTime() const override;

  // The holder and its broker.
  TAccountDescription GetAccDesc() const override;
  // 0, as GetAccDesc gives it. The account's description is made here as GetAccDesc makes it, since its first making
  // writes a log line, which stays where it stood.
  std::int64_t WalletID() const override;
  bool GetBrokerIsTest() const override;
  bool HasDayTrade(std::uint8_t a_Exchange) const override;
  bool IsDayTrade() const override;
  std::string GetPathControlRisk(bool bFromLoad) const override;

  // The day change, brokerage and the statistics that the rules read.
  void DateChanged() override;
  void RefreshBrokerage();
  void RecalcOpenBrokerage(TBrokerageTypeSet brkTypes);
  void RefreshRiskConfig() override;

 private:
  // The identifier under which the account keeps an asset.
  TAssetIdentifier MapAssetID(const TAssetIdentifier& AssetID) const;
  TRoteamentoAccountAsset* FindAsset(const TAssetIdentifier& MappedID, std::int32_t nHedgeID) const;
  // The asset found last under hedge id 0, if AssetID is what it was asked by and the map has not changed since.
  TRoteamentoAccountAsset* LastAssetFor(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const;
  void KeepLastAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID, TRoteamentoAccountAsset* asset) const;
  void ReplayPendingPairOrders(const TAssetIdentifier& MappedID, std::int32_t nHedgeID);
  std::string BrokerText() const;
  // By index, so that a visited asset may make the position create another one.
  void WalkAssets(const std::function<void(TRoteamentoAccountAsset&)>& visit) const;

  IAccountBroker& m_Broker;
  IPositionAccount& m_Owner;
  std::string m_strAccount;
  std::string m_strSubAccount;  // empty for an account
  std::string m_strName;
  std::string m_strSubName;
  TFeedType m_ftFeed{};
  std::int32_t m_nCorretora = -1;
  std::unique_ptr<AccountBalanceDesc> m_AccountBalance;
  TAssetIDList m_lstPendingAssets;  // assets whose pair position was asked and has not come
  mutable std::unordered_map<TAssetIdentifier, TAssetIdentifier> m_dicDefaultAssets;
  // The entry of m_dicDefaultAssets found last, or null.
  mutable const std::pair<const TAssetIdentifier, TAssetIdentifier>* m_pLastDefaultAsset = nullptr;
  // The asset found last, the entry of m_dicDefaultAssets that mapped the identifier it was asked by, and the
  // assets' Changes() then: a new order's risk check and its position's update ask for the same asset in turn. Only
  // an identifier that maps to its own lot identifier is kept, since that mapping reads nothing else.
  mutable const std::pair<const TAssetIdentifier, TAssetIdentifier>* m_pLastAssetEntry = nullptr;
  mutable TRoteamentoAccountAsset* m_pLastAsset = nullptr;
  mutable std::uint64_t m_nLastAssetChanges = 0;
  std::unordered_map<std::string, std::vector<std::int32_t>> m_dicHedgeID;  // by asset file-name text
  // Accounts are also built on the broker's loader threads, where the broker's account list may not be read; until
  // the position is built, its account is not in that list anyway.
  bool m_bConstructed = false;
};

}  // namespace velmar
