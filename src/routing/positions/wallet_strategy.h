// The strategies that the copy-trading service publishes. A TWalletStrategy is one signal wallet of another user with
// its description, its published statistics, its chart data by period and its live positions (TWalletStrategyAsset,
// in wallet_strategy_asset.h). It lives on the connector thread; the strategy catalogue owns the strategies, and a
// strategy owns its live positions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/asset_listeners.h"
#include "model/market/security_types.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/price_currency.h"
#include "model/routing/wallet_enums.h"
#include "model/routing/wallet_records.h"
#include "platform/date_time.h"
#include "routing/positions/allowed_markets_holder.h"
#include "routing/positions/strategy_statistics.h"

namespace velmar {

class IPositionServices;
class IResultDisplaySettings;
class IWalletServices;
class TAsset;
class TAssetQuote;
class TCustomAsset;
class TRotConfigManager;
class TWalletStrategyAsset;

// The key under which the catalogue files a strategy, and under which the commands and queries look it up: the user
// id and the wallet id with "_" between them, so that 15 and 7 never meet 1 and 57.
std::string MakeStrategyKey(std::int64_t nUserID, std::int64_t nWalletID);

// The chart of one period: its daily results and how many of them were positive and negative.
struct WalletStrategyChartInfo {
  std::int32_t nDaysPositive = 0;
  std::int32_t nDaysNegative = 0;
  std::int32_t nDays = 0;
  std::vector<ChartDailyResultRec> lstDailyResults;
};

// The five figures of a strategy's day: in its own terms, in the display currency, and in points, percent and pips.
struct TStrategyDailyResult {
  double dResult = 0;
  double dResultRS = 0;
  double dResultPt = 0;
  double dResultPerc = 0;
  double dResultPip = 0;
};

class TWalletStrategy : public TAllowedMarketsHolder {
 public:
  using TChartInfo = std::map<std::int32_t, WalletStrategyChartInfo>;  // by days of the period

  // From a catalogue entry, or from the details of a strategy that the catalogue lacks. Both services are those of
  // the wallet manager that keeps the catalogue: the strategy reads the settings, the data loader and the clock of
  // the positions' ones, and asks the wallet manager's of its instance, its favourite and its listeners.
  TWalletStrategy(IPositionServices& Services, IWalletServices& WalletServices,
                  const WalletStrategyRec& PWalletStrategy);
  TWalletStrategy(IPositionServices& Services, IWalletServices& WalletServices,
                  const StrategyInfoResultRec& PWalletInfo);
  ~TWalletStrategy();
  TWalletStrategy(const TWalletStrategy&) = delete;
  TWalletStrategy& operator=(const TWalletStrategy&) = delete;

  void UpdateWalletStrategyFull(const WalletStrategyRec& PWalletStrategy);
  void UpdateWalletStrategyAdminInfo(const StrategyInfoResultRec& PInfo);
  // Takes over the record's daily results.
  void UpdateWalletStrategyChartInfo(ChartInfoResultRec& PChartInfo);
  // True when a live position was created or changed.
  bool UpdateStrategyRealTime(const RealTimePacket& RTPacket);
  // True when some live position gave a result; every figure is 0 otherwise.
  bool GetDailyResult(TStrategyDailyResult& Result) const;
  void LogDailyResult() const;
  void DateChanged();

  // Read-write.
  std::int32_t MaxFollowers() const { return m_nMaxFollowers; }
  void SetMaxFollowers(std::int32_t Value) { m_nMaxFollowers = Value; }
  double RecommendedFinancial() const { return m_dRecommendedFinancial; }
  void SetRecommendedFinancial(double Value) { m_dRecommendedFinancial = Value; }
  double RecommendedMin() const { return m_dRecommendedMin; }
  void SetRecommendedMin(double Value) { m_dRecommendedMin = Value; }
  std::int32_t FollowingInverted() const { return m_nFollowersInverted; }
  void SetFollowingInverted(std::int32_t Value) { m_nFollowersInverted = Value; }
  bool Enabled() const { return m_bEnabled; }
  void SetEnabled(bool Value) { m_bEnabled = Value; }
  // Start the copy as soon as the follow is accepted; the wallet manager reads and clears it when the follower
  // wallet arrives.
  bool PlayOnFollow() const { return m_bPlayOnFollow; }
  void SetPlayOnFollow(bool Value) { m_bPlayOnFollow = Value; }

  // Read-only.
  std::int64_t UserID() const { return m_nUserID; }
  std::int32_t BrokerID() const { return m_nBrokerID; }
  std::int64_t WalletID() const { return m_nWalletID; }
  std::int64_t InstanceID() const { return m_nInstanceID; }
  const std::string& AccountID() const { return m_strAccount; }
  const std::string& SubAccountID() const { return m_strSubAccount; }
  const std::string& Trader() const { return m_strTrader; }
  const std::string& StrategyName() const { return m_strStrategyName; }
  const std::string& StrategyDescription() const { return m_strStrategyDescription; }
  TDateTime LastInfoUpdate() const { return m_dtUpdate; }
  TDateTime Update() const { return m_dtUpdate; }
  TDateTime Creation() const { return m_dtCreate; }
  std::int32_t Followers() const { return m_nFollowersTotal; }
  TDateTime StartTime() const { return m_dtStartOperation; }
  TDateTime EndTime() const { return m_dtEndOperation; }
  double FollowCost() const { return m_dFollowCost; }
  std::int64_t StoreID() const { return m_nStoreID; }
  const TAssetClassLists& Assets() const { return m_dctAssets; }
  const std::vector<std::int32_t>& AllowedBrokers() const { return m_lstAllowedBrokers; }
  const std::vector<TAssetIdentifier>& lstTradedAssets() const { return m_lstTradedAssets; }
  const std::vector<TBrivantoType>& AssetGroups() const { return m_lstAssetGroups; }
  // The live positions, in order of arrival; they belong to the strategy.
  const std::vector<std::unique_ptr<TWalletStrategyAsset>>& lstStratPosition() const { return m_lstStratPosition; }
  bool DayTradeStrat() const { return m_bDayTradeStrat; }
  bool Visible() const { return m_bVisible; }
  TCopyKind CopyKind() const { return m_apType; }
  TCopyPlanType PlanType() const { return m_ptPlanType; }
  TPriceCurrency Currency() const { return m_pcCurrency; }
  const TChartInfo& ChartInfo() const { return m_dctChartInfo; }
  // The published results: returns, trades, days, drawdown, ranking and rating.
  const TStrategyStatistics& Statistics() const { return m_Statistics; }

  // Computed.
  TAccountDescription AccDesc() const;
  // The store id of a paid plan, else "P" and the user id.
  std::string KeyPlan() const;
  // The user id and the wallet id, "_" between them.
  std::string KeyCode() const;
  std::string InstanceName() const;
  // The one asset of a strategy that trades a single one; the cleared identifier otherwise.
  TAssetIdentifier AssetID() const;
  bool Favorite() const;
  TBrokerConnectionState InstanceConnectionState() const;
  bool IsValidInstance() const;
  IPositionServices& Services() const { return m_Services; }
  IWalletServices& WalletServices() const { return m_WalletServices; }
  TRotConfigManager* Settings() const;
  const IResultDisplaySettings* ResultDisplay() const;

 private:
  TWalletStrategy(IPositionServices& Services, IWalletServices& WalletServices);

  IPositionServices& m_Services;      // not owned
  IWalletServices& m_WalletServices;  // not owned

  std::int64_t m_nInstanceID = 0;
  std::int64_t m_nUserID = 0;
  std::int64_t m_nWalletID = 0;
  std::int32_t m_nBrokerID = 0;
  std::string m_strAccount;
  std::string m_strSubAccount;
  std::string m_strTrader;
  std::string m_strStrategyName;
  std::string m_strStrategyDescription;
  std::int32_t m_nFollowersTotal = 0;
  double m_dFollowCost = 0;
  double m_dRecommendedFinancial = 0;
  double m_dRecommendedMin = 0;
  TAssetClassLists m_dctAssets;
  std::vector<std::int32_t> m_lstAllowedBrokers;
  std::vector<TAssetIdentifier> m_lstTradedAssets;
  std::int64_t m_nStoreID = 0;
  TCopyKind m_apType{};
  TCopyPlanType m_ptPlanType{};
  TDateTime m_dtCreate = 0;
  TDateTime m_dtUpdate = 0;
  TDateTime m_dtStartOperation = 0;
  TDateTime m_dtEndOperation = 0;
  std::int32_t m_nFollowersInverted = 0;
  std::int32_t m_nMaxFollowers = 0;
  bool m_bEnabled = false;
  bool m_bVisible = false;
  TChartInfo m_dctChartInfo;
  TStrategyStatistics m_Statistics;
  TPriceCurrency m_pcCurrency = 0;
  std::vector<std::unique_ptr<TWalletStrategyAsset>> m_lstStratPosition;
  bool m_bPlayOnFollow = false;
  bool m_bDayTradeStrat = true;
  std::vector<TBrivantoType> m_lstAssetGroups;
};

}  // namespace velmar
