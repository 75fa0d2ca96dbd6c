// The frames that an instance of the copy service sends on the routing connection, by name. Each message is a record
// with named fields and the defaults of an ordinary message; Body() gives what follows its inner type. The numbers are
// written here from the protocol, not taken from the library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/wire.h"
#include "support/copy_trade_request_frames.h"

namespace velmar::test::krovan {

// The outer id of a message of a copy-service instance.
inline constexpr std::uint8_t c_nCopyTradeMessage = 19;

// Its inner types.
enum class TCopyTrade : std::uint8_t {
  MessageResult = 1,
  ChartHistory = 2,
  Summary = 3,
  WalletDetails = 4,
  WalletList = 5,
  HistoryResult = 6,
  SubAccountPlanInfo = 8,
  SubAccountPlanSummary = 9,
  PositionSummary = 10,
};

inline sandbox::TBytes CopyTradeMessage(std::int64_t nInstanceID, TCopyTrade type, const sandbox::TFields& body) {
  return sandbox::Frame(c_nCopyTradeMessage,
                        sandbox::TFields().I64(nInstanceID).U8(static_cast<std::uint8_t>(type)).Append(body));
}

// A result of the instance itself, outside its copy-trade messages.
struct CopyInstanceResult {
  static constexpr std::uint8_t c_nOuterID = 21;
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nCode = 0;  // TMessageResultCode
  std::string strText;

  sandbox::TBytes Bytes() const {
    return sandbox::Frame(c_nOuterID, sandbox::TFields().I64(nInstanceID).I64(nMessageID).U8(nCode).Text8(strText));
  }
};

// The result of a copy request.
struct CopyMessageResult {
  std::uint8_t nFormat = 0;
  std::int64_t nMessageID = 1;
  std::uint8_t nCode = 0;  // TCopyResultCode
  std::string strText = "no";

  sandbox::TFields Body() const { return sandbox::TFields().U8(nFormat).I64(nMessageID).U8(nCode).Text16(strText); }
};

struct ChartDay {
  double dtDate = 0;
  double dResult = 0;
  double dPoints = 2;
  double dPercentage = 3;
  double dPipsAvg = 4;  // sent from version 2 on
};

// The request that a reply about a signal answers, and the signal, as a chart part and the details carry them.
struct CopySignalKey {
  std::int64_t nMessageID = 1;
  std::int64_t nUserID = 77;
  std::int64_t nWalletID = 5;
  std::int32_t nBrokerID = 12;
  std::string strAccount = "A";
  std::string strSubAccount;

  void Write(sandbox::TFields& fields) const {
    fields.I64(nMessageID).I64(nUserID).I64(nWalletID).I32(nBrokerID).Text8(strAccount).Text8(strSubAccount);
  }
};

// One part of a strategy's daily results.
struct ChartHistoryPart {
  std::uint8_t nVersion = 2;
  CopySignalKey key;
  std::vector<ChartDay> days;
  bool bSentAll = false;

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.U8(nVersion);
    key.Write(fields);
    fields.I32(static_cast<std::int32_t>(days.size()));
    for (const ChartDay& day : days) {
      fields.Double(day.dtDate).Double(day.dResult).Double(day.dPoints).Double(day.dPercentage);
      if (nVersion >= 2) fields.Double(day.dPipsAvg);
    }
    return fields.U8(bSentAll);
  }
};

struct PositionReport {
  double dAvgPrice = 10;
  std::int64_t nQtd = 1;
};

struct SummaryAsset {
  std::string strTicker;
  std::uint8_t nExchange = 'B';
  double dAvgPrice = 10;  // sent from version 1 on
  std::vector<PositionReport> reports;
};

// One part of the position summary of a followed wallet.
struct PositionSummaryPart {
  std::uint8_t nVersion = 1;
  std::int64_t nWalletID = 5;
  std::int32_t nBrokerID = 12;
  std::int64_t nUserID = 77;
  std::string strAccount = "A";
  std::string strSubAccount;
  bool bFull = false;
  std::vector<SummaryAsset> assets;
  bool bLast = false;

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.U8(nVersion)
        .I64(nWalletID)
        .I32(nBrokerID)
        .I64(nUserID)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .U8(bFull)
        .U16(static_cast<std::uint16_t>(assets.size()));
    for (const SummaryAsset& asset : assets) {
      fields.Text8(asset.strTicker).U8(asset.nExchange);
      if (nVersion >= 1) fields.Double(asset.dAvgPrice);
      fields.U16(static_cast<std::uint16_t>(asset.reports.size()));
      for (const PositionReport& report : asset.reports) fields.Double(report.dAvgPrice).I64(report.nQtd);
    }
    return fields.U8(bLast);
  }
};

struct InstanceBroker {
  std::string strName = "XP";
  std::int32_t nBrokerID = 12;
  bool bSimulator = false;
  std::vector<std::int32_t> instances;

  void Write(sandbox::TFields& fields) const {
    fields.Text16(strName).I32(nBrokerID).U8(bSimulator).I32(static_cast<std::int32_t>(instances.size()));
    for (const std::int32_t instance : instances) fields.I32(instance);
  }
};

// The description of an instance. Its optional lists are written in turn, up to the first that is not given.
struct InstanceSummary {
  std::uint8_t nFormat = 0;
  std::int64_t nInstanceID = 900;
  std::string strName = "Copy";
  bool bAdmin = false;
  std::uint8_t nKind = 1;  // TCopyKind
  std::vector<InstanceBroker> signalBrokers;
  std::optional<std::vector<InstanceBroker>> followBrokers;
  std::optional<std::vector<std::uint8_t>> lstCurrencies;   // TPriceCurrency each
  std::optional<std::vector<std::uint8_t>> lstAssetGroups;  // TBrivantoType each

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.U8(nFormat).I64(nInstanceID).Text16(strName).U8(bAdmin).U8(nKind);
    WriteBrokers(fields, signalBrokers);
    if (!followBrokers) return fields;
    WriteBrokers(fields, *followBrokers);
    if (!lstCurrencies) return fields;
    WriteBytes16(fields, *lstCurrencies);
    if (lstAssetGroups) WriteBytes16(fields, *lstAssetGroups);
    return fields;
  }

  static void WriteBrokers(sandbox::TFields& fields, const std::vector<InstanceBroker>& brokers) {
    fields.I32(static_cast<std::int32_t>(brokers.size()));
    for (const InstanceBroker& broker : brokers) broker.Write(fields);
  }
  static void WriteBytes16(sandbox::TFields& fields, const std::vector<std::uint8_t>& values) {
    fields.U16(static_cast<std::uint16_t>(values.size()));
    for (const std::uint8_t value : values) fields.U8(value);
  }
};

// A copy wallet up to its wallet type.
struct CopyWalletHead {
  std::uint8_t nFormat = 0;
  std::int64_t nWalletID = 1;
  std::int32_t nBrokerID = 12;
  std::int64_t nUserID = 77;
  std::string strAccount = "A";
  std::string strSubAccount;
  std::string strName = "W";
  std::uint8_t nType = 1;  // TWalletType

  sandbox::TFields Body() const {
    return sandbox::TFields()
        .U8(nFormat)
        .I64(nWalletID)
        .I32(nBrokerID)
        .I64(nUserID)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .Text16(strName)
        .U8(nType);
  }
};

// The end of a list.
struct CopyHistoryResult {
  std::uint8_t nFormat = 0;
  std::uint8_t nType = 12;  // TKrovanResultType, the end of the wallet history

  sandbox::TFields Body() const { return sandbox::TFields().U8(nFormat).U8(nType); }
};

// The operating limits and the allowed markets, as signal and follower wallets both carry them.
struct OperatingLimits {
  double dOperationalLimit = 0;
  double dMarginFutures = 1;
  double dMarginSpot = 2;
  double dMarginOptions = 3;
  double dtStartOperation = 4;
  double dtEndOperation = 5;
  bool bAllowSpot = true;
  bool bAllowFuture = true;
  bool bAllowOptions = false;
  bool bAllowOptionSell = false;

  void Write(sandbox::TFields& fields) const {
    fields.Double(dOperationalLimit)
        .Double(dMarginFutures)
        .Double(dMarginSpot)
        .Double(dMarginOptions)
        .Double(dtStartOperation)
        .Double(dtEndOperation)
        .U8(bAllowSpot)
        .U8(bAllowFuture)
        .U8(bAllowOptions)
        .U8(bAllowOptionSell);
  }
};

// The holder of a copy wallet and whether it belongs to this login, the optional parts of its tail that every kind of
// wallet carries; false where the tail ends before both.
inline bool WriteHolder(sandbox::TFields& fields, const std::optional<std::string>& strHolder,
                        const std::optional<bool>& bOwnLogin) {
  if (!strHolder) return false;
  fields.Text16(*strHolder);
  if (!bOwnLogin) return false;
  fields.U8(*bOwnLogin);
  return true;
}

// A signal wallet: the head of a copy wallet of type 1, then what a signal carries. Its optional tail is written in
// turn, up to the first part that is not given.
struct CopySignalWallet {
  CopyWalletHead head{.nType = 1};
  bool bDelete = false;
  bool bFull = false;
  OperatingLimits limits;
  bool bVisible = true;
  bool bEnabled = true;
  std::int64_t nChatID = 0;
  double dCostToFollow = 0;
  std::int32_t nMaxFollowers = 0;
  double dRecommendedFinancial = 0;
  double dMinimumFinancial = 0;
  std::string strDescription;
  std::vector<SignalWalletAsset> lstAssets;
  std::vector<std::int32_t> lstAllowedBrokers;
  std::uint8_t nApprovalStatus = 0;  // TApprovalStatus
  std::optional<bool> bDayTradeStrat;
  std::optional<std::string> strHolder;
  std::optional<bool> bOwnLogin;                                  // the wallet belongs to this login
  std::optional<std::pair<double, double>> FollowersMultipliers;  // the total, the inverted total
  std::optional<std::vector<std::uint8_t>> lstAssetGroups;        // TBrivantoType each

  sandbox::TFields Body() const {
    sandbox::TFields fields = head.Body().U8(bDelete).U8(bFull);
    limits.Write(fields);
    fields.U8(bVisible)
        .U8(bEnabled)
        .I64(nChatID)
        .Double(dCostToFollow)
        .I32(nMaxFollowers)
        .Double(dRecommendedFinancial)
        .Double(dMinimumFinancial)
        .Text16(strDescription)
        .I32(static_cast<std::int32_t>(lstAssets.size()));
    for (const SignalWalletAsset& asset : lstAssets) fields.Text8(asset.strTicker).U8(asset.nBolsa).U8(asset.nClass);
    fields.I32(static_cast<std::int32_t>(lstAllowedBrokers.size()));
    for (const std::int32_t broker : lstAllowedBrokers) fields.I32(broker);
    fields.U8(nApprovalStatus);
    if (!bDayTradeStrat) return fields;
    fields.U8(*bDayTradeStrat);
    if (!WriteHolder(fields, strHolder, bOwnLogin) || !FollowersMultipliers) return fields;
    fields.Double(FollowersMultipliers->first).Double(FollowersMultipliers->second);
    if (lstAssetGroups) InstanceSummary::WriteBytes16(fields, *lstAssetGroups);
    return fields;
  }
};

// The signal that a follower copies, with the follower's delete and full flags and its copy status.
struct FollowedSignal {
  std::int64_t nWalletID = 50;
  std::int64_t nUserID = 51;
  std::int32_t nBrokerID = 13;
  std::string strAccount = "SA";
  std::string strSubAccount;
  bool bDelete = false;
  bool bFull = false;
  std::uint8_t nStatus = 1;  // TWalletRunStatus

  void Write(sandbox::TFields& fields) const {
    fields.I64(nWalletID)
        .I64(nUserID)
        .I32(nBrokerID)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .U8(bDelete)
        .U8(bFull)
        .U8(nStatus);
  }
};

// The most spread that a follower copies at.
struct SpreadLimit {
  bool bEnabled = true;
  std::uint8_t nType = 2;  // TTickSpreadType
  std::int32_t nValue = 15;
};

// A follower wallet: the head of a copy wallet of type 2, the signal it copies and how. Its optional tail is written
// in turn, up to the first part that is not given.
struct CopyFollowerWallet {
  CopyWalletHead head{.nType = 2};
  FollowedSignal signal;
  double dMultiplier = 2;
  std::uint8_t nEntryStrategy = 2;  // TCopyOrderStrategy
  double dEntrySpread = 0.5;
  std::int32_t nEntrySpreadTimer = 30;  // seconds
  std::uint8_t nExitStrategy = 1;       // TCopyOrderStrategy
  double dExitSpread = 0.25;
  std::int32_t nExitSpreadTimer = 20;  // seconds
  bool bCopyWhenFollow = true;
  bool bFollowInverted = false;
  OperatingLimits limits;
  std::uint8_t nCurrency = 1;  // TPriceCurrency
  double dDailyLossLimit = -100;
  double dMonthlyLossLimit = -200;
  double dDailyGainLimit = 300;
  double dDailyDrawdown = -10;
  double dMonthlyDrawdown = -20;
  std::optional<bool> bSignalEnabled;
  std::optional<std::string> strHolder;
  std::optional<bool> bOwnLogin;
  std::optional<SpreadLimit> spreadLimit;
  std::optional<double> dTotalLossLimit;

  sandbox::TFields Body() const {
    sandbox::TFields fields = head.Body();
    signal.Write(fields);
    fields.Double(dMultiplier)
        .U8(nEntryStrategy)
        .Double(dEntrySpread)
        .I32(nEntrySpreadTimer)
        .U8(nExitStrategy)
        .Double(dExitSpread)
        .I32(nExitSpreadTimer)
        .U8(bCopyWhenFollow)
        .U8(bFollowInverted);
    limits.Write(fields);
    fields.U8(nCurrency)
        .Double(dDailyLossLimit)
        .Double(dMonthlyLossLimit)
        .Double(dDailyGainLimit)
        .Double(dDailyDrawdown)
        .Double(dMonthlyDrawdown);
    if (!bSignalEnabled) return fields;
    fields.U8(*bSignalEnabled);
    if (!WriteHolder(fields, strHolder, bOwnLogin) || !spreadLimit) return fields;
    fields.U8(spreadLimit->bEnabled).U8(spreadLimit->nType).I32(spreadLimit->nValue);
    if (dTotalLossLimit) fields.Double(*dTotalLossLimit);
    return fields;
  }
};

// A follower of a signal's sub-account: the head of a copy wallet of type 8, the signal it copies and its plan. Its
// optional tail is written in turn, up to the first part that is not given.
struct CopySubAccountFollower {
  CopyWalletHead head{.nType = 8};
  FollowedSignal signal;
  bool bCopyWhenFollow = true;
  std::int64_t nPlanID = 44;
  std::optional<std::string> strHolder;
  std::optional<bool> bOwnLogin;

  sandbox::TFields Body() const {
    sandbox::TFields fields = head.Body();
    signal.Write(fields);
    fields.U8(bCopyWhenFollow).I64(nPlanID);
    WriteHolder(fields, strHolder, bOwnLogin);
    return fields;
  }
};

struct TradedAsset {
  std::string strTicker;
  std::uint8_t nBolsa = 'B';
};

// The details of a strategy. Its optional tail is written in turn, up to the first part that is not given.
struct StrategyDetails {
  std::uint8_t nFormat = 0;
  CopySignalKey key;
  std::string strName = "T";
  std::string strDefinition = "D";
  std::uint8_t nKind = 1;  // TCopyKind
  std::int64_t nStoreID = 9;
  std::uint8_t nPlanType = 0;  // TCopyPlanType
  // Max drawdown, biggest gain, biggest loss, average result.
  std::array<double, 4> arResults = {0, 1, 2, 3};
  // Average contract size, positive trades, negative trades, traded days, average trades a week, average trade time.
  std::array<std::int32_t, 6> arCounts = {1, 6, 4, 20, 3, 60};
  // Creation, update, start and end of operation, recommended and minimum financial; the week's, month's and year's
  // result as spot percent, as futures points and as futures pips; the assets under management.
  std::array<double, 16> arFigures = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  std::vector<TradedAsset> lstTradedAssets;
  std::vector<SignalWalletAsset> lstAllowedAssets;
  std::vector<std::int32_t> lstAllowedBrokers;
  std::optional<std::pair<std::int32_t, std::int32_t>> Rating;  // stars, rating amount
  std::optional<bool> bDayTradeStrat;                           // behind an unused byte
  std::optional<std::vector<std::uint8_t>> lstAssetGroups;      // TBrivantoType each

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.U8(nFormat);
    key.Write(fields);
    fields.Text16(strName).Text16(strDefinition).U8(nKind).I64(nStoreID).U8(nPlanType);
    for (const double dValue : arResults) fields.Double(dValue);
    for (const std::int32_t nValue : arCounts) fields.I32(nValue);
    for (const double dValue : arFigures) fields.Double(dValue);
    fields.I32(static_cast<std::int32_t>(lstTradedAssets.size()));
    for (const TradedAsset& asset : lstTradedAssets) fields.Text8(asset.strTicker).U8(asset.nBolsa);
    fields.I32(static_cast<std::int32_t>(lstAllowedAssets.size()));
    for (const SignalWalletAsset& asset : lstAllowedAssets) {
      fields.Text8(asset.strTicker).U8(asset.nBolsa).U8(asset.nClass);
    }
    fields.I32(static_cast<std::int32_t>(lstAllowedBrokers.size()));
    for (const std::int32_t broker : lstAllowedBrokers) fields.I32(broker);
    if (!Rating) return fields;
    fields.I32(Rating->first).I32(Rating->second);
    if (!bDayTradeStrat) return fields;
    fields.U8(0).U8(*bDayTradeStrat);
    if (lstAssetGroups) InstanceSummary::WriteBytes16(fields, *lstAssetGroups);
    return fields;
  }
};

// A sub-account plan as the instance describes it: a message id and an unused byte, then the plan as a request to
// create it carries it.
struct SubAccountPlanInfo {
  std::int64_t nMessageID = 5;
  CopySubAccountPlanCreateRequest plan;

  sandbox::TFields Body() const { return sandbox::TFields().I64(nMessageID).U8(0).Append(plan.Fields()); }
};

struct PlanSummaryEntry {
  std::int64_t nID = 1;
  std::string strName = "P";
  bool bInverted = true;
  bool bDeleted = false;
};

// A part of the list of an instance's sub-account plans.
struct SubAccountPlanSummaryPart {
  std::int64_t nMessageID = 1;
  std::vector<PlanSummaryEntry> plans;
  bool bFull = true;
  bool bLast = false;

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.I64(nMessageID).U8(0).U16(static_cast<std::uint16_t>(plans.size()));
    for (const PlanSummaryEntry& plan : plans) {
      fields.U16(0).I64(plan.nID).Text16(plan.strName).U8(plan.bInverted).U8(plan.bDeleted);
    }
    return fields.U8(bFull).U8(bLast);
  }
};

}  // namespace velmar::test::krovan
