// The treasury-bond messages of a broker on the routing connection, by name. Each message is a record with named
// fields; Body() gives what follows the inner type. Texts go behind a 16-bit length, one Latin-1 byte a character. The
// numbers are written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <string>

#include "sandbox/wire.h"
#include "support/krovan_frames.h"

namespace velmar::test::tesouro {

using sandbox::TBytes;
using sandbox::TFields;

// The outer id of a broker's treasury message, the outer id of the one request of the service, a new order, and the
// number of the treasury service in the state of a broker's services.
inline constexpr std::uint8_t c_nTesouroMessage = 11;
inline constexpr std::uint8_t c_nNewOrder = 9;
inline constexpr std::uint8_t c_nTesouroService = 4;

// The inner types of the treasury messages.
enum class TTesouro : std::uint8_t {
  LoginResult = 0,
  Result = 1,
  Market = 3,
  Title = 4,
  ListEnd = 5,
  Info = 7,
  UserOrder = 8,
};

// What a list end closes.
enum class TListKind : std::uint8_t { Markets = 0, Titles = 1, UserTitles = 2, UserOrders = 3 };

// The result of a login to the service.
struct LoginResult {
  std::uint8_t nResult = 1;

  TFields Body() const { return TFields().U8(nResult); }
};

// The result of a request.
struct Result {
  std::int64_t nMessageID = 1;
  std::uint8_t nResultCode = 2;
  std::string strMessage = "m";

  TFields Body() const { return TFields().I64(nMessageID).U8(nResultCode).Text16(strMessage); }
};

// A market of the broker's list, with its opening, closing and extended closing times.
struct Market {
  std::int32_t nCode = 1;
  double dtStart = 1;
  double dtEnd = 2;
  double dtExtendedClosing = 3;
  std::int32_t nExtension = 4;
  std::int32_t nSuspended = 5;

  TFields Body() const {
    return TFields().I32(nCode).Double(dtStart).Double(dtEnd).Double(dtExtendedClosing).I32(nExtension).I32(nSuspended);
  }
};

// A bond on offer in a market, with nothing available and no values.
struct Title {
  std::int32_t nMarket = 1;
  std::int32_t nCode = 2;
  std::string strName = "n";
  std::int32_t nTypeCode = 3;
  std::string strTypeName = "t";
  std::int32_t nSelicCode = 4;
  std::string strISIN = "i";
  double dtEmission = 1;
  double dtExpiration = 2;
  std::int32_t nBusiness = 5;
  double dAvailableToBuy = 0;
  double dAvailableToSell = 0;
  double dBaseValue = 0;
  double dBuyValue = 0;
  double dBuyRate = 0;
  double dSellValue = 0;
  double dSellRate = 0;
  std::int32_t nIndexerCode = 6;
  std::string strIndexerName = "x";

  TFields Body() const {
    return TFields()
        .I32(nMarket)
        .I32(nCode)
        .Text16(strName)
        .I32(nTypeCode)
        .Text16(strTypeName)
        .I32(nSelicCode)
        .Text16(strISIN)
        .Double(dtEmission)
        .Double(dtExpiration)
        .I32(nBusiness)
        .Double(dAvailableToBuy)
        .Double(dAvailableToSell)
        .Double(dBaseValue)
        .Double(dBuyValue)
        .Double(dBuyRate)
        .Double(dSellValue)
        .Double(dSellRate)
        .I32(nIndexerCode)
        .Text16(strIndexerName);
  }
};

// The end of a list; only the user's bonds and orders name their account.
struct ListEnd {
  TListKind Kind = TListKind::UserOrders;
  std::string strAccount = "A";

  TFields Body() const {
    TFields fields = TFields().U8(static_cast<std::uint8_t>(Kind));
    if (Kind == TListKind::UserTitles || Kind == TListKind::UserOrders) fields.Text16(strAccount);
    return fields;
  }
};

// The broker's treasury details.
struct Info {
  std::string strShortName = "a";
  std::string strFullName = "b";
  std::int32_t nBrokerID = 3;

  TFields Body() const { return TFields().Text16(strShortName).Text16(strFullName).I32(nBrokerID); }
};

// An order of the user of account A: 2.5 of bond 7 bought, accepted (1) with "ok", created at 45,000.25; the history
// flag says it belongs to the account's list rather than being live.
struct UserOrder {
  std::string strAccount = "A";
  std::int32_t nTitleCode = 7;
  double dQuantity = 2.5;
  std::uint8_t nResultCode = 1;
  std::string strResult = "ok";
  std::string strClOrdID = "CL1";
  std::uint8_t nSide = 1;
  std::int64_t nMessageID = 1;
  std::int64_t nLocalID = 901;
  double dtCreation = 45'000.25;
  bool bHistory = false;

  TFields Body() const {
    return TFields()
        .Text16(strAccount)
        .I32(nTitleCode)
        .Double(dQuantity)
        .U8(nResultCode)
        .Text16(strResult)
        .Text16(strClOrdID)
        .U8(nSide)
        .I64(nMessageID)
        .I64(nLocalID)
        .Double(dtCreation)
        .U8(bHistory);
  }
};

// A new order that the client sends: the broker's low 16 bits, then a purchase (1) of a bond in a market, stamped with
// the client's clock.
struct NewOrder {
  std::int32_t nBroker = krovan::c_nBroker;
  std::int64_t nMessageID = -2;
  std::uint8_t nSide = 1;
  std::string strAccount = "ABC";
  std::string strPassword = "pw12";
  std::int32_t nMarketCode = 3;
  std::int32_t nTitleCode = 4;
  double dQuantity = 0.5;
  double dtNow = 0;
  std::int64_t nLocalID = 55;

  TBytes Bytes() const {
    return sandbox::Frame(c_nNewOrder, TFields()
                                           .U16(static_cast<std::uint16_t>(nBroker))
                                           .I64(nMessageID)
                                           .U8(nSide)
                                           .Text16(strAccount)
                                           .Text16(strPassword)
                                           .I32(nMarketCode)
                                           .I32(nTitleCode)
                                           .Double(dQuantity)
                                           .Double(dtNow)
                                           .I64(nLocalID));
  }
};

}  // namespace velmar::test::tesouro
