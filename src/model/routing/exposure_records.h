// An account's exposure and its limits at the exchange. Plain values, moved between the Krovan client thread and the
// routing manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/routing/price_currency.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

VELMAR_ENUM(TExchangeLimitMarginType, std::uint8_t, elmNone, elmGlobal, elmSTechBMF);
std::string ToString(TExchangeLimitMarginType type);

// Asks for a new limit.
struct KrovanAccountExchangeLimitRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strRequestID;
  std::string strAccountID;
  double dLimit = 0;
  double dMaxAcptLoss = 0;
};

struct KrovanAccountExchangeLimitResultRec {
  std::int32_t nBrokerID = 0;
  std::string strRequestID;
  std::string strAccount;
  std::string strMessage;
  bool bSuccess = false;
};

// Asks for the limits in force.
struct TKrovanAccountExchangeLimitValueRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strRequestID;
  std::string strAccountID;
};

struct TKrovanAccountExchangeLimitValueResult {
  std::int32_t nBrokerID = 0;
  std::string strRequestID;
  std::string strAccount;
  std::string strMessage;
  bool bSuccess = false;
  double dFinancial = 0;
  double dAvailableFinancial = 0;
  double dBMFClosedPnl = 0;           // closed result on futures
  double dLimitWarratiesBalance = 0;  // balance of guarantees
  double dMaxAcceptableLoss = 0;
  double dAllocatedBMFLimit = 0;
  double dZeroingPercentage = 0;  // at which positions are zeroed
};

struct TKrovanAccountExchangeLimitSummary {
  std::int32_t nBrokerID = 0;
  TExchangeLimitMarginType MarginType{};
};

// Asks for the document with the broker's terms.
struct TKrovanAccountExchangeLimitTermsRequestRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strRequestID;
};

struct TKrovanAccountExchangeLimitTermsResultRec {
  std::int32_t nBrokerID = 0;
  std::string strRequestID;
  std::string strMessage;
  std::int32_t nFileSize = 0;
  std::vector<std::uint8_t> arFile;
  bool bSuccess = false;
};

// The exposure of an account on one exchange.
struct TAccountExposure {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::uint8_t nBolsa = 0;  // exchange code
  std::int64_t nLimit = 0;
  std::int64_t nExposure = 0;
  double sUtilization = 0;
  std::uint8_t LevelType = 255;  // 255 when unknown
  std::string strCurrency = "USD";
  TDateTime dtQuerry = 0;
  std::uint8_t UtilizationType = 255;  // 255 when unknown
  std::int64_t nMaxOpeningLimit = 0;
};

struct TAccountRealTimeExposure {
  Currency curBalanceValue{};
  double dMarginValue = 0;
  double dMarginLevel = 0;
  double dMarginExcess = 0;
  double dUsedMargin = 0;
  double dBuyingPower = 0;
  Currency curOthers{};
  TPriceCurrency pcBalance{};
  TPriceCurrency pcMargin{};
};

// A real-time balance or margin message.
struct TKrovanExposureUpdate {
  std::int32_t nBrokerId = 0;
  std::string strAccountId;
  Currency curBalanceValue{};
  double dMarginValue = 0;
  double dMarginLevel = 0;
  double dMarginExcess = 0;
  double dUsedMargin = 0;
  std::int32_t pcCurrency = 0;
  double dBuyingPower = 0;
  Currency curOthers{};
};

}  // namespace velmar
