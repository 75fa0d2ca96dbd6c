// The wallet messages of a broker on the routing connection, by name. Each message is a record with named fields,
// named as the record that the library decodes it into names them; Body() gives what follows the inner type. The
// numbers are written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sandbox/wire.h"

namespace velmar::test::wallet {

using sandbox::TBytes;
using sandbox::TFields;

// The outer id of a broker's wallet message.
inline constexpr std::uint8_t c_nWalletMessage = 16;

// Its inner types.
enum class TWallet : std::uint8_t {
  WalletLoginResult = 0,
  WalletResult = 1,
  WalletOpenPosition = 2,
  RealtimeOperation = 3,
  HistoryOperation = 6,
  WalletMessageResult = 7,
  WalletDailyPosition = 8,
  WalletList = 9,
};

inline TBytes WalletMessage(std::int32_t nBroker, TWallet type, const TFields& body) {
  return sandbox::Frame(
      c_nWalletMessage,
      TFields().U16(static_cast<std::uint16_t>(nBroker)).U8(static_cast<std::uint8_t>(type)).Append(body));
}

// The end of a list or of a report, with every optional field.
struct WalletResult {
  std::string strAccountID;
  std::uint8_t ResultType = 0;  // TKrovanResultType
  std::string strSubAccountID;
  std::int64_t nMessageID = -1;
  std::string strUserID = "77";
  std::int32_t nWalletID = 0;

  TFields Body() const {
    return TFields()
        .Text8(strAccountID)
        .U8(ResultType)
        .Text8(strSubAccountID)
        .I64(nMessageID)
        .Text8(strUserID)
        .I32(nWalletID);
  }
};

// The result of a wallet request or action.
struct WalletMessageResult {
  std::int64_t nMessageID = 40;
  std::uint8_t ResultCode = 0;  // TMessageResultCode; 82 and 83 for an action rejected or accepted
  std::int32_t nWalletID = -3;
  std::string strWalletName = "W";
  std::string strMessage = "ok";

  TFields Body() const {
    return TFields().I64(nMessageID).U8(ResultCode).I32(nWalletID).Text8(strWalletName).Text8(strMessage);
  }
};

// The strategy that a wallet's definition may carry.
struct WalletStrategy {
  std::uint8_t nBolsa = 'F';
  std::string strTicker = "WINJ26";
  std::uint8_t itInterval = 3;
  std::int32_t nOffset = 5;
  std::optional<std::string> strStrategyName;  // where the message goes on

  TFields Fields() const {
    TFields fields = TFields().U8(nBolsa).Text8(strTicker).U8(itInterval).I32(nOffset);
    if (strStrategyName) fields.Text16(*strStrategyName);
    return fields;
  }
};

// A wallet's definition: wallet "W" of user 77 on account "A" in status 2, outside a full list, followed by its
// strategy's bytes.
struct WalletDefinition {
  std::int64_t nUserID = 77;
  std::int32_t nBrokerID = 12;
  std::string strAccountID = "A";
  std::string strSubAccountID;
  std::int64_t nWalletID = 1;
  std::uint8_t wtWallet = 1;  // TWalletType
  std::string strWalletName = "W";
  std::uint8_t srStatus = 2;  // TStrategyRunState
  bool bDeleted = false;
  bool bFullList = false;
  TFields Strategy;

  TFields Body() const {
    return TFields()
        .I64(nUserID)
        .I32(nBrokerID)
        .Text8(strAccountID)
        .Text16(strSubAccountID)
        .I64(nWalletID)
        .U8(wtWallet)
        .Text8(strWalletName)
        .U8(srStatus)
        .U8(bDeleted)
        .U8(bFullList)
        .I32(static_cast<std::int32_t>(Strategy.Size()))
        .Append(Strategy);
  }
};

// A wallet's position of the day in PETR4, up to the consolidated averages; what follows is sent where it is given.
struct WalletDailyPosition {
  std::string strAccountID = "A";
  std::string strSubAccountID = "S";
  bool bFullList = false;
  std::string strTicker = "PETR4";
  std::uint8_t nBolsa = 'B';
  std::int64_t nIntradayBuyQtd = 100;
  std::int64_t nIntradaySellQtd = 40;
  double dIntradayBuyAvgPrice = 10;
  double dIntradaySellAvgPrice = 11;
  std::uint8_t PriceStatus = 1;  // TPriceStatus
  std::uint8_t QtdStatus = 2;    // TSwingQtdStatus
  std::int64_t nConsolBuyQtd = 300;
  std::int64_t nConsolSellQtd = 200;
  double dConsolBuyAvgPrice = 9;
  double dConsolSellAvgPrice = 12;
  std::optional<std::int32_t> nWalletID;
  std::optional<double> dtLastTrade;  // after the wallet id

  TFields Body() const {
    TFields fields = TFields()
                         .Text8(strAccountID)
                         .Text8(strSubAccountID)
                         .U8(bFullList)
                         .Text8(strTicker)
                         .U8(nBolsa)
                         .I64(nIntradayBuyQtd)
                         .I64(nIntradaySellQtd)
                         .Double(dIntradayBuyAvgPrice)
                         .Double(dIntradaySellAvgPrice)
                         .U8(PriceStatus)
                         .U8(QtdStatus)
                         .I64(nConsolBuyQtd)
                         .I64(nConsolSellQtd)
                         .Double(dConsolBuyAvgPrice)
                         .Double(dConsolSellAvgPrice);
    if (nWalletID) fields.I32(*nWalletID);
    if (dtLastTrade) fields.Double(*dtLastTrade);
    return fields;
  }
};

}  // namespace velmar::test::wallet
