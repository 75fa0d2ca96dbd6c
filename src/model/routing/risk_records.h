// The limits that the routing server keeps for accounts, groups and ticker prefixes. The Krovan... records move between
// the Krovan client thread and the routing manager; the others are the same limits as an account keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

struct TFmtBlock;

// The kind of a margin update.
VELMAR_ENUM(TTypeMargem, std::uint8_t, tmUnknown, tmZeroPass, tmZeroFail, tmThreshold, tmL1, tmL2);
// How close an account is to being zeroed by force.
VELMAR_ENUM(TZeroLevelType, std::uint8_t, zltNone, zltL1_50pct, zltL2_75pct, zltZeroing, zltZeroed);
VELMAR_ENUM(TOrderCloseMonitoringType, std::uint8_t, ocmNotMonitored, ocmMonitored, ocmZeroing, ocmZeroed);

std::string ToString(TTypeMargem type);
std::string ToString(TZeroLevelType level);
std::string ToString(TOrderCloseMonitoringType state);

struct KrovanRiskSubscribeRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
};

struct KrovanRiskAllocationRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  bool bSendHistory = false;
};

// The margin state of an account.
struct KrovanRiskMargemRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccountID;
  std::string strSubAccountID;
  TTypeMargem tmUpdate{};
  TDateTime dtLastUpdate = 0;
  double dThreshold = 0;
  double dAllocThreshold = 0;
  TZeroLevelType zltLevel{};

  std::string ToKey() const;
};

// The limits for the tickers that start with a prefix.
struct KrovanRiskPrefixRec {
  std::int32_t nBrokerID = -1;
  std::int64_t nMessageID = -1;
  std::string strPassword;
  std::string strAccount;
  bool bValid = false;  // false marks a deletion
  std::string strPrefix;
  std::uint8_t nBolsa = 0;  // exchange code
  bool bEnabled = false;
  std::int64_t nQtdPerOrder = -1;
  std::int64_t nQtdLongLimit = -1;
  std::int64_t nQtdShortLimit = -1;
  Currency curMargin{};     // per contract
  bool bRendaFixa = false;  // fixed income
};

struct RiskPrefixDesc {
  std::string strPrefix;
  std::uint8_t nBolsa = 0;  // exchange code
  bool bEnabled = false;
  std::int32_t nQtdPerOrder = 0;
  std::int32_t nQtdLongLimit = 0;
  std::int32_t nQtdShortLimit = 0;
  Currency curMargin{};  // per contract
};

// "Bov" is the equities market, "BMF" the futures market; ratios are percentages.
struct KrovanRiskAccountRec {
  std::int32_t nBrokerID = -1;
  std::int64_t nMessageID = -1;
  std::string strPassword;
  std::string strAccount;
  std::int32_t nGroupID = -1;
  bool bEnabled = false;
  bool bHabilitadoOperarNegativo = false;  // may trade with a negative balance
  Currency curBovCapitalPerOrder{};
  Currency curBovLongCapitalMargin{};
  Currency curBovShortCapitalMargin{};
  Currency curBovOptionsCapitalPerOrder{};
  Currency curBovOptionsLongCapitalMargin{};
  Currency curBovOptionsShortCapitalMargin{};
  std::int32_t nBalanceLimitRatio = -1;
  std::int32_t nPositionLimitRatio = -1;
  Currency curMarginBMF{};
  TTypeMargem tmUpdate{};
  TDateTime dtLastUpdate = 0;
  double dThreshold = -1;
  TDateTime dtLastUpdateThreshold = 0;
  bool bRendaFixa = false;  // fixed income
  std::int32_t nBondsRatio = -1;
  std::vector<KrovanRiskPrefixRec> lstPrefixRisk;

  TFmtBlock ToFmtBlock() const;
};

struct RiskAccountDesc {
  std::int32_t nGroupID = 0;
  bool bEnabled = false;
  bool bHabilitadoOperarNegativo = false;
  Currency curBovCapitalPerOrder{};
  Currency curBovLongCapitalMargin{};
  Currency curBovShortCapitalMargin{};
  Currency curBovOptionsCapitalPerOrder{};
  Currency curBovOptionsLongCapitalMargin{};
  Currency curBovOptionsShortCapitalMargin{};
  std::int32_t nBalanceLimitRatio = 0;
  std::int32_t nPositionLimitRatio = 0;
  Currency curMarginBMF{};
  std::vector<RiskPrefixDesc> lstPrefixRisk;
  std::int32_t nBondsRatio = 0;
  TTypeMargem tmZeroType{};
  TDateTime dtZeroLastUpdate = 0;
  TDateTime dtLastUpdateThreshold = 0;
  double dThreshold = 0;
  double dAllocThreshold = 0;
  TZeroLevelType zltLevel{};
  bool bRendaFixa = false;
};

// What the accounts of a group may trade ("Habilitado") and when they are zeroed ("Zeragem").
struct KrovanRiskGroupRec {
  std::int32_t nBrokerID = -1;
  std::int64_t nMessageID = -1;
  std::string strPassword;
  bool bValid = false;  // false marks a deletion
  std::int32_t nGroupID = -1;
  std::string strName;
  bool bEnabled = false;
  bool bHabilitadoBov = false;
  bool bHabilitadoBMF = false;
  bool bHabilitadoOpc = false;    // options
  bool bHabilitadoFrac = false;   // odd lots
  bool bHabilitadoTermo = false;  // forwards
  bool bHabilitadoIndices = false;
  bool bVendaDescoberto = false;     // short selling
  bool bVendaDescobertoOpc = false;  // uncovered options
  bool bHabilitadoTesouro = false;   // treasury bonds
  bool bHabilitadoOpcBMF = false;
  bool bHabilitadoETF = false;
  bool bZeragemEnabled = false;
  bool bZeragemBMF = false;
  bool bZeragemBovespa = false;
  std::int32_t nZeragemMinutos = -1;  // before the close
  bool bRendaFixa = false;            // fixed income
};

struct RiskGroupDesc {
  std::int32_t nGroupID = 0;
  std::string strName;
  bool bValid = false;
  bool bEnabled = false;
  bool bHabilitadoBov = false;
  bool bHabilitadoBMF = false;
  bool bHabilitadoOpc = false;
  bool bHabilitadoFrac = false;
  bool bHabilitadoTermo = false;
  bool bHabilitadoIndices = false;
  bool bVendaDescoberto = false;
  bool bVendaDescobertoOpc = false;
  bool bHabilitadoTesouro = false;
  bool bHabilitadoOpcBMF = false;
  bool bHabilitadoETF = false;
  bool bZeragemEnabled = false;
  bool bZeragemBMF = false;
  bool bZeragemBovespa = false;
  std::int32_t nZeragemMinutos = 0;
  bool bRendaFixa = false;
};

// The server's watch over a position that it will close at dtCloseTime.
struct KrovanRiskZeroingMonitorRec {
  std::int32_t nBrokerID = 0;
  std::uint8_t nBolsa = 0;  // exchange code
  std::string strTicker;
  TDateTime dtCloseTime = 0;
  std::string strAccount;
  std::string strSubAccount;
  TOrderCloseMonitoringType OrderCloseMonitoring{};
};

struct KrovanRiskLimitsSubscribeRec {
  std::int32_t nBrokerID = 0;
  std::int32_t nMessageID = 0;
  std::string strAccount;
  bool bSubscribe = false;
};

struct KrovanRiskLimitsUpdateRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nMessageID = 0;
  double dTotalGuarantee = 0;
  double dFinancialBalance = 0;
  double dAssetWallet = 0;  // value of the portfolio
  double dOperationalLimit = 0;
  double dPercentualCustody = 0;
  double dLossLimitToZero = 0;  // the loss at which positions are zeroed
  double dPercentualToZero = 0;
  double dBruteResult = 0;  // gross result
  double dUpdatedBalance = 0;
  double dLossLimit = 0;
  TDateTime dtUpdatedDate = 0;
};

struct RiskAccountLimits {
  double dTotalGuarantee = 0;
  double dFinancialBalance = 0;
  double dAssetWallet = 0;
  double dOperationalLimit = 0;
  double dPercentualCustody = 0;
  double dLossLimitToZero = 0;
  double dPercentualToZero = 0;
  double dBruteResult = 0;
  double dUpdatedBalance = 0;
  double dLossLimit = 0;
  TDateTime dtLastUpdate = 0;
};

}  // namespace velmar
