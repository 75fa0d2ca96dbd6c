// The user's own risk rules: those that the server enforces for an account or wallet (TVelmarRiskInner...) and those
// that the library applies itself (TControlRisk). Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/routing/price_currency.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TTypeEditRisk, std::uint8_t, terCanEdit, terBlockUntilEndDay, terTimeLock);
VELMAR_ENUM(TRiskActionKind, std::uint8_t, praInfo, praDelete, praUnknown = 255);
VELMAR_ENUM(TRiskProfileType, std::uint8_t, prtSmart, prtDayTrade, prtSwing, prtUnknown = 255);
VELMAR_ENUM(TRiskState, std::uint8_t, rsUnblock, rsNearing, rsBlock, rsMissing, rsInoperative, rsUnknown = 255);
VELMAR_ENUM(TRiskBlockReason, std::uint8_t, rbrUnblocked, rbrMaxLoss, rbrMaxGain, rbrMaxDrawDown,
            rbrMaxConsecutiveLosses, rbrMaxClosedOperations, rbrRejectOrders, rbrUnknown = 255);

std::string ToString(TTypeEditRisk mode);
std::string ToString(TRiskActionKind action);
std::string ToString(TRiskProfileType profile);
std::string ToString(TRiskState state);
std::string ToString(TRiskBlockReason reason);
// Server-side rules number their currencies in their own way, which CurrencyToStr does not know.
std::string RiskCurrencyToString(TPriceCurrency currency);

struct TVelmarRiskInner {
  std::int32_t nBrokerID = -1;
  std::int64_t nMessageID = -1;
  std::string strAccount;
  std::string strSubAccount;
  std::int64_t nWalletID = -1;
  TPriceCurrency pcCurrency{};        // see RiskCurrencyToString
  bool bMarketPriceBaseline = false;  // measure results against the market price
  bool bEnableMaxLoss = false;
  double dMaxLoss = -1;
  bool bEnableMaxGain = false;
  double dMaxGain = -1;
  bool bEnableMaxDrawDown = false;
  double dMaxDrawDown = -1;
  bool bEnableMaxConsecutiveLosses = false;
  std::int32_t nMaxConsecutiveLosses = -1;
  bool bEnableMaxClosedOperations = false;
  std::int32_t nMaxClosedOperations = -1;
  bool bEnableRejectOrders = false;
  TDateTime dtRejectOrders = 0;  // from this time on
  bool bEnableRejectChanges = false;
  TDateTime dtRejectChanges = 0;  // from this time on
  bool bBlockDay = false;         // a breach blocks the rest of the day
  bool bNotifyNear = false;
  bool bPlotRisk = false;
  bool bEnableBatchQty = false;
  double dBatchQty = 0;  // largest order
  bool bEnableBatchPos = false;
  double dBatchPos = 0;  // largest position
  TRiskProfileType RiskType = TRiskProfileType::prtSmart;

  std::string ToString() const;
};

// Asks for an account's rules, or deletes them.
struct TVelmarRiskInnerAction {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  std::string strSubAccount;
  std::int64_t nWalletID = 0;
  TRiskActionKind Action{};

  std::string ToString() const;
};

// The state of one account's rules.
struct TVelmarRiskInnerSummaryItem {
  std::string strAccount;
  std::string strSubAccount;
  std::int64_t nWalletID = -1;
  TRiskState State = TRiskState::rsUnknown;
  TRiskBlockReason BlockReason = TRiskBlockReason::rbrUnknown;
  TDateTime dtUntil = 0;
  std::string strMessage;

  std::string ToString() const;
};

struct TVelmarRiskInnerSummary {
  std::int32_t nBrokerID = -1;
  std::int64_t nMessageID = -1;
  std::vector<TVelmarRiskInnerSummaryItem> lstItems;

  std::string ToString() const;
};

// The near-limit warnings that have been given.
struct TWarnProximity {
  bool bMarketBelow = false;
  bool bLossPosition = false;
  bool bGainPosition = false;
  bool bDrawDown = false;
  bool bConsecutiveLosses = false;
  bool bOperationLimit = false;
  bool bTimeLimit = false;

  void ResetDefault() { *this = {}; }
};

struct TControlRisk {
  bool bBlockMarketBelow = false;
  bool bBlockLossPosition = false;
  bool bBlockGainPosition = false;
  double dGainPosition = 100;
  double dLossPosition = 100;
  bool bBlockDrawDown = false;
  double dDrawDown = 100;
  bool bBlockConsecutiveLosses = false;
  std::int32_t nConsecutiveLosses = 3;
  bool bBlockOperationLimit = false;
  std::int32_t nOperationLimit = 5;
  bool bBlockTimeLimit = false;
  TDateTime dtTimeLimit = 17.0 / HoursPerDay;  // time of day
  TTypeEditRisk TypeEdit{};
  TDateTime dtTimeDelayed = OneMinute;  // until an edit takes effect
  TDateTime dtControlTime = 0;
  bool bNotifyProximity = false;
  bool bShowPositions = true;
  TWarnProximity wpWarnProximity;
  TDateTime dtLastUpdate = 0;
  std::string strRiskCurrency = "BRL";
  bool bEnableBatchQty = false;
  double dBatchQty = 100'000;  // largest order
  bool bEnableBatchPos = false;
  double dBatchPos = 100'000;  // largest position

  void ResetDefault() { *this = {}; }
  // Raises limits that are too small to work with. Run after loading.
  void CheckAndValidateValues();
  std::string ToString() const;

  // Compares what the user sets, the two times by their time of day in whole seconds.
  bool operator==(const TControlRisk& other) const;
};

}  // namespace velmar
