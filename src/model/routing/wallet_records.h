// Wallets: named slices of an account, each with its own positions and limits. Plain values, owned by their holder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/market/asset_types.h"
#include "model/market/security_types.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_records.h"
#include "model/routing/price_currency.h"
#include "model/routing/wallet_enums.h"
#include "platform/date_time.h"

namespace velmar {

// An asset that a strategy trades.
struct TradedAssetRec {
  std::uint8_t nBolsa = 0;
  std::string strTicker;
  TAssetClassType actType = TAssetClassType::actSpot;
};

using TAssetClassLists = std::map<TAssetClassType, std::vector<TradedAssetRec>>;

// The loss limits, and the one gain limit, of a following wallet.
struct TWalletLimits {
  TPriceCurrency pcCurrency = 0;
  double dTotalLossLimit = -1.0;
  double dDailyLossLimit = 0;
  double dMonthlyLossLimit = 0;
  double dDailyGainLimit = 0;
  double dDailyDrawdown = 0;
  double dMonthlyDrawdown = 0;
};

// How a follower copies the orders of its signal.
struct TCopyRules {
  double dMultiplier = 0;
  TCopyOrderStrategy cosEntryStrategy = TCopyOrderStrategy::cosMarket;
  double dEntrySpread = 0;
  std::int32_t nEntrySpreadTimer = 0;  // seconds
  TCopyOrderStrategy cosOutStrategy = TCopyOrderStrategy::cosMarket;
  double dOutSpread = 0;
  std::int32_t nOutSpreadTimer = 0;  // seconds
  bool bCopyWhenFollow = false;      // also copy the positions that are already open
  bool bFollowInverted = false;
  bool bPlayOnFollow = false;  // start copying at once
  bool bMaxSpreadEnabled = false;
  std::int32_t nMaxSpreadValue = -1;
  TTickSpreadType tstTickSpreadType = TTickSpreadType::tstUnknown;
};

// The markets in which a wallet may trade.
struct TAllowedMarkets {
  bool bAllowSpot = false;
  bool bAllowFuture = false;
  bool bAllowOptions = false;
  bool bAllowOptionSell = false;
};

// The full description of a wallet: sent to create or change one, and received in the wallet list.
struct TNewWallet : TWalletLimits, TCopyRules, TAllowedMarkets {
  std::int64_t nInstanceID = -1;
  std::int64_t nMessageID = -1;
  std::string strWalletName;
  std::string strStrategyName;
  std::int64_t nWalletID = -1;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  TWalletType wtWallet = TWalletType::wtCreatedByUser;
  TWalletModel wmModel = TWalletModel::wmNormal;
  TStrategyRunState wsStatus = TStrategyRunState::wsNone;
  std::int64_t nUserID = -1;
  bool bDelete = false;

  // The chart on which an automated strategy runs: asset, kind of bar interval and its length.
  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  std::uint8_t itInterval = 2;
  std::int32_t nOffset = 1;

  double dOperationalLimit = 0;
  double dMarginFutures = 0;
  double dMarginSpot = 0;
  double dMarginOptions = 0;
  TDateTime dtStartOperation = 0;  // time of day, like the end
  TDateTime dtEndOperation = 0;
  bool bDayTradeStrat = true;

  // What a signal offers to followers.
  bool bVisible = false;
  bool bEnabled = true;
  std::int64_t nChatID = 0;
  std::int64_t nChatAdminID = 0;
  double dCostToFollow = 0;
  std::int32_t nMaxFollowers = 0;
  double dRecommendedFinancial = 0;
  double dMinimumFinancial = 0;
  std::string strWalletDescription;
  std::optional<TAssetClassLists> dctAssets;  // absent for the kinds of wallet that list none
  std::vector<std::int32_t> lstAllowedBrokers;
  TApprovalStatus asApprovalStatus = TApprovalStatus::asCreated;
  double dTotalFollowersMultp = 0;
  double dTotalInvertedFollowersMultp = 0;

  // The signal that a follower copies.
  std::int64_t nSignalUserID = -1;
  std::int64_t nSignalWalletID = -1;
  std::int32_t nSignalBrokerID = -1;
  std::string strSignalAccountID;
  std::string strSignalSubAccountID;

  TWalletRunStatus wssStatus = TWalletRunStatus::wssNone;
  bool bSignalEnabled = false;
  std::string strRejectionHint;
  std::vector<TBrivantoType> lstAssetGroups;
  double dStopEscudo = 0;  // protective stop
  std::int64_t nQtdBMFMini = 0;
  std::int64_t nQtdBMFFull = 0;
  std::int64_t nPlanID = -1;
  std::string strTitular;
  bool bFromThisLicense = true;  // it belongs to the user who is logged in

  void Clear() { *this = {}; }
  std::string ToString() const;
};

struct TWalletStatusChange {
  std::int64_t nMessageID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::string strStrategyName;
  TAssetIdentifier AssetID;
  std::uint8_t itInterval = 0;
  std::int32_t nOffset = 0;
  TStrategyRunState wsStatus{};
  TWalletType wtWallet{};
};

// The answer to a wallet request.
struct WalletResultRec {
  std::int64_t nMessageID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSubAccount;
  std::string strWalletName;
  TMessageResultCode ResultCode{};
  std::string strMessage;
};

// One part of the answer that lists the wallets of an account, or their positions.
struct WalletHistoryListRec {
  std::int32_t nBrokerID = 0;
  std::int32_t nInstanceID = 0;  // the low half of the copy-trading instance's id
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nWalletID = -1;  // -1 unless the answer is for one wallet
  std::vector<AccountOpenPositionRec> lstOpen;
  std::vector<AccountTotalPositionRec> lstDaily;
  std::vector<TNewWallet> lstWallets;
  TKrovanResultType ResultType{};
};

// The live position of a wallet in one asset.
struct RealTimePacket {
  std::int32_t nMsgID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSubAccount;
  TAssetIdentifier AssetID;
  TOrderSide bosOpenSide = TOrderSide::bosUnknown;
  std::int64_t nOpenQtd = 0;
  double dOpenAvgPrice = 0;
  std::int64_t nDailyBuyQtd = 0;
  double dDailyBuyAvgPrice = 0;
  std::int64_t nDailySellQtd = 0;
  double dDailySellAvgPrice = 0;
};

// Moves a quantity from one wallet of an account to another.
struct TransferWalletAssetRec {
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strSenha;
  TAssetIdentifier AssetID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  TOrderSide Side = TOrderSide::bosUnknown;
  std::string strSubAccountID;
  std::int64_t nVelmarID = 0;
  std::int32_t nBrokerID = 0;
  std::int64_t nWalletSenderID = 0;
  std::int64_t nWalletReceiverID = 0;
};

struct TPositionResumeRec {
  std::int64_t nMessageID = 0;
  std::int64_t nWalletID = 0;
  std::int64_t nUserID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::map<std::string, TAssetPositionResume> dctPositionResume;  // by ticker
};

}  // namespace velmar
