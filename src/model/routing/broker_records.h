// Brokers as the routing server describes them. Plain values, decoded on the Krovan client thread and moved to the
// routing manager.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/market/asset_types.h"
#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"
#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

struct TFmtBlock;

// What a broker allows on one group of exchanges.
struct BrokerPermissionRec {
  bool bEnabled = false;
  bool bEditStop = false;  // stop orders can be changed
  bool bHasIceberg = false;
  bool bHasFinancial = false;  // orders by amount of money
  bool bHasCrossMatch = false;
  std::vector<TBrokerStrategyType> arStrategyType;
  std::vector<TOrderValidity> arValidateType;
  std::vector<TOrderType> arOrderType;
  TPermissionGroup PermissionGroup{};

  TFmtBlock ToFmtBlock() const;
  std::string ToString() const;
};

struct BrokerDesc {
  std::string strNome;
  std::string strNomeCompleto;
  std::int32_t nAgenteID = 0;       // code at the exchange
  std::int32_t nKrovanAgentID = 0;  // id at the routing server
  TBrokerAccessType batAccessType{};
  std::vector<BrokerPermissionRec> lstPermission;
  bool bHasOCOSupport = false;
  bool bAssumeControl = false;  // the routing server may take control of orders
  bool bOnlyPermiss = false;    // only permitted assets may be traded
  bool bHasSwing = false;
  bool bScheduleEnabled = false;
  bool bRiskThermometerEnabled = false;
  bool bServerHalvard = false;  // the server manages risk
  TMarginType mtMarginAllowed{};
  TPositionMode pmPositionAllowed{};
  bool bAuthenticatePasswd = false;  // orders need the routing password
  bool bRealTimeBalance = false;
  bool bRealTimeMargin = false;
  bool bHasLocate = false;  // short-sale locate
  bool bHasRoutes = false;
  bool bHasActionMessage = false;
  bool bHasBuyingPower = false;
  TBrokerType btBrokerType{};

  TFmtBlock ToFmtBlock() const;
};

// The back-office services of a broker.
struct BackOfficeDesc {
  std::string strNome;
  std::string strNomeCompleto;
  std::int32_t nAgenteID = -1;
  bool bHasBackOffice = false;
  bool bHasNotas = false;      // brokerage notes
  bool bHasExtratoCC = false;  // current-account statement
  bool bHasBalance = false;
  bool bHasProventos = false;      // earnings report
  bool bHasRelCorretagem = false;  // brokerage report
  bool bTestBroker = false;
  std::string strLogoURL;
  bool bHasRendaFixa = false;  // fixed-income report
};

// A brokerage rule for one kind of asset.
struct TBrokerageDesc {
  TAtivoType btBrokerage{};
  Currency curOrder{};     // fee per order
  double sPercentage = 0;  // of the order's value
  double sISSTax = 0;      // service tax rate
  TDateTime dtStart = 0;
  std::string strExchange;
  std::uint8_t nExchangeID = 0;

  std::string ToString() const;
};

// A brokerage rule for the tickers that start with a prefix.
struct TBrokeragePrefixDesc {
  std::string strPrefix;
  Currency curOrder{};     // fee per order
  Currency curContract{};  // fee per contract
  double sISSTax = 0;      // service tax rate
  TDateTime dtStart = 0;
  std::string strExchange;
  std::uint8_t nExchangeID = 0;

  std::string ToString() const;
};

// An operator's login and the accounts that it may use.
struct OperatorRec {
  std::string strGHP;
  std::set<std::string> lstAccounts;
};

// The time offset of an exchange.
struct ExchangeOffset {
  std::uint8_t nBolsa = 0;  // exchange code
  std::int32_t nOffset = 0;
};

// Converts a code found in older broker files to the field that replaced it.
std::uint8_t MapLegacyBrokerCode(int code);

}  // namespace velmar
