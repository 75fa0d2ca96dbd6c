// Simulator accounts, whose trades, balances and risk rules the user or the routing server sets. Plain values. The
// requests carry the broker id in 64 bits.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"

namespace velmar {

VELMAR_ENUM(TCommissoinType, std::uint8_t, ctVolume, ctPercentage);
VELMAR_ENUM(TSwapType, std::uint8_t, stPoints, stPercentage);
VELMAR_ENUM(TBVOperationType, std::uint8_t, otDeposit, otWithdrawal);

// The captions are empty for an unknown value.
std::string CommissionTypeToCaption(TCommissoinType type);
std::string SwapTypeToCaption(TSwapType type);
std::string BVOperationTypeToString(TBVOperationType type);

// The risk rules of an account, as the server reports them.
struct TKrovanSimRiskUpdateRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  double dMaxGainRule = 0;
  double dMaxLossRule = 0;
  double dStopOutRule = 0;
  double dGainDrawDown = 0;
  double dLossDrawDown = 0;
  std::int32_t nLeverage = 0;
  std::int32_t nProfileID = 0;
  double dMaxFinancialExposure = 0;
  bool bCheckGain = false;
  bool bCheckLoss = false;
  bool bCheckQtyExposure = false;
  bool bCheckFinancialExposure = false;
  bool bTrailing = false;  // the loss rule trails the balance
  bool bIsBlocked = false;
  bool bChargeCommission = false;
  bool bChargeSwap = false;
  std::uint8_t pcTradedCurrency = 0;
  bool bRiskEnabled = false;
};

// The rules for one group of assets.
struct TKrovanSimAssetRuleConfig {
  bool bActive = false;
  std::int64_t nExposureQty = 0;  // contracts
  double dBaseCommission = 0;
  double dBuySwap = 0;
  double dSellSwap = 0;
  std::uint8_t nGroupID = 0;
  TCommissoinType ctCommissionType{};
  TSwapType stSwapType{};
  std::vector<double> lstMultipliers;  // of the commission
};

struct TKrovanSimAssetRuleResponse {
  std::int32_t nBrokerId = 0;
  std::string strAccountID;
  bool bFull = false;  // the whole list, not an update
  std::vector<TKrovanSimAssetRuleConfig> lstRulesConfig;
};

struct TKrovanSimAssetGroupsResponse {
  std::int32_t nBrokerId = 0;
  bool bFull = false;                                  // the whole list, not an update
  std::map<std::uint8_t, std::string> dctAssetGroups;  // names by group id
};

// Requests.

struct SimulatedTradeToKrovan {
  std::int64_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::string strSubAccount;
  TAssetIdentifier AssetID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int32_t nHedgeID = 0;
};

struct TSimBalanceChangeToKrovan {
  std::int64_t nRequestId = 0;
  std::int64_t nBrokerID = 0;
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  double dPrice = 0;  // the amount
};

struct TSimRiskUpdateToKrovan {
  std::int64_t nRequestId = 0;
  std::int64_t nBrokerID = 0;
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::int32_t nProfileID = 0;
  double dLossRule = 0;
  double dGainRule = 0;
  double dStopOutRule = 0;
  std::int32_t nLeverage = 0;

  // Which of the rules and charges apply.
  bool bLoss = false;
  bool bGain = false;
  bool bContractExposure = false;
  bool bCommissions = false;
  bool bSwap = false;
  bool bFinancialExposure = false;
  double dFinancialExposure = 0;
  bool bTrailing = false;
  bool bRiskEnabled = false;
};

struct TSimAssetRuleUpdateToKrovan : TKrovanSimAssetRuleConfig {
  std::int64_t nRequestId = 0;
  std::int64_t nBrokerID = 0;
  std::int64_t nInstanceID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
};

// Deposits or withdraws a quantity of an asset.
struct TSimBalanceVariation {
  std::int64_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::string strSubAccount;
  std::uint8_t nBolsa = 0;
  std::string strTicker;
  TBVOperationType bvOpType{};
  std::int64_t nQtd = 0;
};

struct TSimResetAccount {
  std::int64_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::string strSubAccount;
};

}  // namespace velmar
