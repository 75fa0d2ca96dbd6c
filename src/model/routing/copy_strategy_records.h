// The strategies that are offered for following: their set-up, catalogue, statistics and search. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/wallet_records.h"
#include "platform/date_time.h"

namespace velmar {

// What the owner of a signal wallet publishes about it.
struct TStrategyAdminConfig : TAllowedMarkets {
  bool bCreate = false;  // false changes an existing strategy
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::int64_t nChatID = 0;
  std::int64_t nAdminChatID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strStrategyName;
  std::string strStrategyDescription;
  TWalletType wtWallet{};
  double dFollowCost = 0;
  std::int32_t nMaxFollowers = 0;
  TDateTime dtStartOperation = 0;  // time of day, like the end
  TDateTime dtEndOperation = 0;
  double dRecommendedFinancial = 0;
  double dRecommendedMin = 0;
  double dMarginTotal = 0;
  double dMarginFutures = 0;
  double dMarginSpot = 0;
  double dMarginOptions = 0;
  TAssetClassLists dctAssets;
  std::vector<std::int32_t> lstAllowedBrokers;
  // Both flags start false, while WalletStrategyRec starts with bVisible true; a flag left unset
  // therefore reads differently in the two records.
  bool bEnabled = false;
  bool bVisible = false;
  bool bDayTradeStrat = false;
  std::vector<TBrivantoType> lstAssetGroups;
};

// One strategy of the catalogue or of a search.
struct WalletStrategyRec : TAllowedMarkets {
  std::int64_t nInstanceID = 0;
  TWalletType wtWallet = TWalletType::wtUnknown;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  // -1 means not set here, while the request and result records below start at 0, so a test for a
  // missing broker depends on the record.
  std::int32_t nBrokerID = -1;
  std::string strAccount;
  std::string strSubAccount;
  std::string strTrader;
  std::string strStrategyName;
  std::string strStrategyDescription;
  std::int32_t nRanking = 0;
  // An unfilled record shows 1000 for both amounts, so this value does not prove that a strategy
  // recommends it.
  double dRecommendedFinancial = 1000.0;
  double dRecommendedMin = 1000.0;

  // Results, in percent, points and pips.
  double dWeeklyPerct = 0;
  double dMonthlyPerct = 0;
  double dYearlyPerct = 0;
  // A period has three results, one per unit; adding or comparing them across units has no
  // meaning.
  double dWeeklyPts = 0;
  double dMonthlyPts = 0;
  double dYearlyPts = 0;
  double dWeeklyPips = 0;
  double dMonthlyPips = 0;
  double dYearlyPips = 0;
  double dMaxDrawDown = 0;
  std::int32_t nOperations = 0;
  std::int32_t nPosTrades = 0;
  std::int32_t nNegTrades = 0;

  std::int32_t nFollowers = 0;
  std::int32_t nMaxFollowers = 0;
  bool bRemove = false;
  bool bEnabled = false;
  bool bVisible = true;
  TCopyPlanType ptPlanType = TCopyPlanType::cptFree;
  TPriceCurrency pcCurrency = 0;
  double dFollowCost = 0;
  std::int64_t nStoreID = 0;
  TCopyKind apType = TCopyKind::apUnknown;
  TAssetClassLists dctAssets;
  std::vector<std::int32_t> lstAllowedBrokers;
  std::int32_t nStars = 0;
  std::int32_t nRatingAmount = 0;
  bool bFromSearch = false;
  std::vector<TBrivantoType> lstAssetGroups;

  // Goes back to the member defaults, not to zeros: nBrokerID is -1, both recommended amounts are
  // 1000 and bVisible is true. The inherited market fields are reset as well.
  void Clear() { *this = {}; }
  std::string ToString() const;
};

struct WalletStrategyListRec {
  // A 32-bit id, unlike the 64-bit nMessageID of the requests below; a larger message id would not
  // fit.
  std::int32_t nRequestID = 0;
  std::vector<WalletStrategyRec> lstWallets;
};

// Names a strategy by instance, user, wallet, broker, account and sub-account. The result record
// has nMessageID but no nInstanceID, so keep the instance with the request if it is needed later.
struct StrategyInfoRequestRec {
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSubAccount;
};

// The details and statistics of one strategy.
struct StrategyInfoResultRec {
  std::int64_t nMessageID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strStrategyName;
  std::string strStrategyDefinition;
  // The braces give the value 0, while WalletStrategyRec names apUnknown; the two defaults agree
  // only if apUnknown is 0.
  TCopyKind apType{};
  std::int64_t nStoreID = 0;
  TCopyPlanType ptPlanType{};

  double dMaxDrawDown = 0;
  // The counts are integers: 3 positive trades of 4 divided as they stand give 0, and a new record
  // has 0 operations. Convert to double and check for zero before taking a rate.
  std::int32_t nOperations = 0;
  std::int32_t nPositiveTrades = 0;
  std::int32_t nNegativeTrades = 0;
  double dBiggestGain = 0;
  double dBiggestLoss = 0;
  double dAverageResult = 0;
  std::int32_t nAvgContractSize = 0;
  std::int32_t nPositiveDays = 0;
  std::int32_t nNegativeDays = 0;
  std::int32_t nTradedDays = 0;
  std::int32_t nAvgTradesWeek = 0;
  std::int32_t nAvgTradeTime = 0;

  TDateTime dtCreation = 0;
  TDateTime dtUpdate = 0;
  TDateTime dtStartOperationTime = 0;
  TDateTime dtEndOperationTime = 0;
  double dRecommendedFinancial = 0;
  double dMinimumFinancial = 0;

  // Spot results are percentages and futures results are points or pips, so the two markets cannot
  // be added into one figure for a period.
  double dWeekResultSpotPct = 0;
  double dMonthResultSpotPct = 0;
  double dYearResultSpotPct = 0;
  double dWeekResultFuturesPts = 0;
  double dMonthResultFuturesPts = 0;
  double dYearResultFuturesPts = 0;
  double dWeekResultFuturesPips = 0;
  double dMonthResultFuturesPips = 0;
  double dYearResultFuturesPips = 0;
  double dAssetsUnderManagement = 0;

  std::vector<TAssetIdentifier> lstTradedAssets;
  TAssetClassLists dctAssets;
  std::vector<std::int32_t> lstAllowedBrokers;
  std::int32_t nStars = 0;
  std::int32_t nRatingAmount = 0;
  bool bDayTradeStrat = false;
  std::vector<TBrivantoType> lstAssetGroups;

  std::string ToString() const;
};

struct ChartInfoRequestRec {
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSubAccount;
  TDateTime dtStart = 0;
  std::int32_t nDays = 0;
};

struct ChartDailyResultRec {
  TDateTime dtDate = 0;
  double dResult = 0;
  double dPoints = 0;
  double dPercentage = 0;
  double dPipsAvg = 0;
};

struct ChartInfoResultRec {
  std::int64_t nMessageID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  // A stored number, not the size of lstDailyResults; the two can differ, so loop over the vector
  // itself.
  std::int32_t nDaysCount = 0;
  std::vector<ChartDailyResultRec> lstDailyResults;
  bool bSentAll = false;
};

// Identifies a strategy by the same six values as StrategyInfoRequestRec, without a message id.
// The struct declares no operator==, so a lookup has to compare the fields.
struct FavoriteStrat {
  std::int64_t nInstanceID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
};

struct SearchQueryRequestRec {
  std::int64_t nMessageID = 0;
  TCopySortType nColumnSort{};
  bool bAscending = false;
  // A page is a start and a count, so the next one begins at nIndexStart + nCount: 40 and 20 lead
  // to 60.
  std::int32_t nIndexStart = 0;
  std::int32_t nCount = 0;
  std::string strSearchQuery;
  TPaidType nPaid{};
  std::int32_t nBrokerID = 0;
  std::int64_t nCopyInstance = 0;
  TAssetIdentifier AssetID;
  TRequestType rtRequestType{};
};

}  // namespace velmar
