// Following a signal: requests, actions and answers, the copy plans of sub-accounts, and the instances of the copy
// service. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/wallet_records.h"
#include "platform/date_time.h"

namespace velmar {

// Starts following a signal, or changes how it is followed.
struct FollowStrategyRequestRec : TWalletLimits, TCopyRules, TAllowedMarkets {
  bool bCreate = false;  // false changes an existing follower
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::int32_t nSignalBrokerID = 0;
  std::int64_t nSignalUserID = 0;
  std::int64_t nSignalWalletID = 0;
  std::int32_t nFollowBrokerID = 0;
  std::string strFollowAccountID;
  std::string strFollowSubAccountID;
  std::int64_t nFollowWalletID = 0;
  TDateTime dtStartOperation = 0;  // time of day, like the end
  TDateTime dtEndOperation = 0;
  double dFinancialTotal = 0;
  double dMarginFutures = 0;
  double dMarginSpot = 0;
  double dOptionsLimit = 0;

  void Clear() { *this = {}; }
  std::string ToString() const;
};

struct CopyTradeActionRec {
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::uint8_t nProtocolVersion = 0;
  std::int64_t nWalletID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nUserID = 0;
  TCopyAction caAction{};
  TAssetIdentifier AssetId;
};

struct CopyResultRec {
  std::int64_t nMessageID = 0;
  TCopyResultCode ResultCode{};
  std::string strMessage;
};

struct CopyMessageResultRec {
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  TCopyResultCode ResultCode{};
  std::string strMessage;
};

// Binds a follower sub-account to a signal account.
struct TCopySubAccountRequest {
  std::int64_t InstanceID = 0;
  std::int64_t MessageID = 0;
  bool Create = false;  // false removes the binding
  std::int32_t FollowerBrokerID = 0;
  std::string FollowerAccountID;
  std::string FollowerSubAccountID;
  std::int32_t SignalBrokerID = 0;
  std::string SignalAccountID;
  std::string SignalSubAccountID;
  bool CopyWhenFollow = false;
  std::int64_t PlanID = 0;

  std::string ToString() const;
};

struct TCopySubAccountResult {
  TCopyResultCode ResultCode = TCopyResultCode::crcNone;
  std::int64_t PlanID = -1;
  std::int32_t FollowerBrokerID = -1;
  std::string FollowerAccountID;
  std::string FollowerSubAccountID;
  std::int32_t SignalBrokerID = -1;
  std::string SignalAccountID;
  std::string SignalSubAccountID;

  void Initialize() { *this = {}; }
};

// The rules by which the sub-accounts on a plan copy. A spread, time, limit or margin of -1 is not set.
struct TCopySubAccountPlanDescription {
  std::int64_t MessageID = -1;
  std::int64_t InstanceID = -1;
  std::int64_t ID = -1;
  std::string Name;
  bool Inverted = false;
  bool Deleted = false;
  TDateTime StartOperation = 0;  // time of day, like the end
  TDateTime EndOperation = 0;

  TCopyOrderStrategy OpenStrategy = TCopyOrderStrategy::cosMarket;
  double OpenSpread = -1.0;
  std::int32_t OpenSpreadTime = -1;  // seconds
  TCopyOrderStrategy CloseStrategy = TCopyOrderStrategy::cosMarket;
  double CloseSpread = -1.0;
  std::int32_t CloseSpreadTime = -1;  // seconds

  TPriceCurrency PriceCurrency = 1;  // BRL
  double GainLimit = -1.0;
  double LossLimit = -1.0;
  double MonthlyLossLimit = -1.0;
  double DailyDrawdown = -1.0;
  double MonthlyDrawdown = -1.0;
  double OperationalLimit = -1.0;
  double FuturesMargin = -1.0;
  double SpotMargin = -1.0;
  double OptionsMargin = -1.0;

  double Multiplier = 1.0;
  bool Spot = true;
  bool Futures = true;
  bool Options = true;
  bool OptionsShortselling = true;

  void Initialize() { *this = {}; }
  std::string ToString() const;
  std::string ToStringFull() const { return ToString(); }
};

struct TCopySubAccountPlanActionRequest {
  std::int64_t MessageID = 0;
  std::int64_t InstanceID = 0;
  std::int64_t PlanID = 0;

  std::string ToString() const;
};

struct TCopyPositionResumeRequest {
  std::int64_t MessageID = 0;
  std::int64_t InstanceID = 0;
  std::int64_t nBrokerID = 0;
  std::int64_t nWalletID = 0;
  std::string strAccount;
  std::string strSubAccount;
  bool bSubscribe = false;

  std::string ToString() const;
};

struct InstanceBroker {
  std::int32_t nBrokerID = 0;
  std::string strBrokerName;
  bool bSimulator = false;
  std::vector<std::int32_t> lstKrovanInstances;
};

// An instance of the copy service, with the brokers whose accounts may signal and those whose accounts may follow.
struct InstanceCopyRec {
  std::int64_t nInstanceID = 0;
  std::string strInstanceName;
  std::vector<InstanceBroker> lstBrokerSignal;
  std::vector<InstanceBroker> lstBrokerFollow;
  bool bAdmin = false;  // the user administers it
  TCopyKind apType{};
  std::vector<TPriceCurrency> lstCurrencies;
  std::vector<TBrivantoType> lstAssetGroups;
};

}  // namespace velmar
