// The treasury-bond ("Tesouro") service of the routing connection. Plain values, owned by whoever receives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/numbers.h"

namespace velmar {

// A bond market and its trading window.
struct TesouroMarketRec {
  std::int32_t nCode = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  TDateTime dtExtension = 0;  // the extended closing
  std::int32_t nExtension = 0;
  std::int32_t nSuspended = 0;
};

// A bond on offer.
struct TesouroTitleRec {
  std::int32_t nMarket = 0;  // a TesouroMarketRec's nCode
  std::int32_t nCode = 0;
  std::string strName;
  std::int32_t nTypeCode = 0;
  std::string strTypeName;
  std::int32_t nSELIC = 0;  // its code in the SELIC system
  std::string strISIN;
  TDateTime dtEmission = 0;
  TDateTime dtExpiration = 0;
  std::int32_t nBusiness = 0;
  double sQntAvailableBuy = 0;
  double sQntAvailableSell = 0;
  double sBaseValue = 0;
  double sBuyValue = 0;
  double sTaxBuyValue = 0;  // a rate
  double sSellValue = 0;
  double sTaxSellValue = 0;  // a rate
  std::int32_t nIndexerCode = 0;
  std::string strIndexerName;
};

// A bond held in an account.
struct TesouroUserTitleRec {
  std::int32_t nCode = 0;
  std::string strName;
  std::int32_t nSELIC = 0;
  TDateTime dtEmission = 0;
  TDateTime dtExpiration = 0;
  Currency curValue;
  double sQntCredit = 0;
  double sQntDebt = 0;
  double sQntBlocked = 0;
};

struct TesouroAccountListRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<TesouroUserTitleRec> lstData;
};

// The user's order to buy or sell a bond.
struct TransactionTitleRec {
  std::int32_t nMessageID = 0;  // 32 bits, unlike the other requests
  std::int64_t nVelmarID = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::string strSenha;
  std::int32_t nMercadoCode = 0;
  std::int32_t nTituloCode = 0;
  double sTituloQnt = 0;
  std::uint8_t ttsSide = 0;  // as the treasury protocol codes it
};

struct TesouroResultMessage {
  std::uint8_t ResultCode = 0;  // as the treasury protocol codes it
  std::int64_t nMessageID = 0;
  std::string strMessage;
};

// A broker that offers the service.
struct TesouroInfoRec {
  std::int32_t nBrokerId = 0;
  std::string strBrokerName;
  std::string strBrokerFullName;
};

// An order as the server reports it.
struct TesouroUserOrderRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int32_t nTituloCode = 0;
  double sQtdOrdem = 0;
  std::uint8_t nResultCode = 0;
  std::string strResult;
  std::string strClrOrdID;
  std::uint8_t ttsSide = 0;
  std::int64_t nMsgID = 0;
  std::int64_t nVelmarID = 0;
  TDateTime dtCreation = 0;
  bool bHistory = false;  // from a history download, not from today's flow
};

}  // namespace velmar
