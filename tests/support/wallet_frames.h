// The wallet messages of a broker on the routing connection, by name. Each message is a record with named fields,
// named as the record that the library decodes it into names them; Body() gives what follows the inner type. The
// numbers are written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/routing/performance_records.h"
#include "platform/compression.h"
#include "sandbox/wire.h"
#include "support/krovan_frames.h"

namespace velmar::test::wallet {

using sandbox::TBytes;
using sandbox::TFields;

// The services whose state a service state frame gives, for the wallet decoder: the wallets' of a broker, the copy
// trade's of an instance and Sarvell's.
inline constexpr std::uint8_t c_nWalletService = 9;
inline constexpr std::uint8_t c_nCopyTradeService = 10;
inline constexpr std::uint8_t c_nSarvellService = 11;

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

// The wallet service's answer to its login.
struct WalletLoginResult {
  std::uint8_t LoginResult = 0;  // TAuthResult

  TFields Body() const { return TFields().U8(LoginResult); }
};

// The end of a list or of a report: the account and the result type, then as many of the four optional fields, in
// their order, as an older server sends (every one by default).
struct WalletResult {
  std::string strAccountID;
  std::uint8_t ResultType = 0;  // TKrovanResultType
  std::string strSubAccountID;
  std::int64_t nMessageID = -1;
  std::string strUserID = "77";
  std::int32_t nWalletID = 0;
  int nOptionalFields = 4;

  TFields Body() const {
    TFields fields = TFields().Text8(strAccountID).U8(ResultType);
    if (nOptionalFields > 0) fields.Text8(strSubAccountID);
    if (nOptionalFields > 1) fields.I64(nMessageID);
    if (nOptionalFields > 2) fields.Text8(strUserID);
    if (nOptionalFields > 3) fields.I32(nWalletID);
    return fields;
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

// A wallet's open position: the head of an open position, then what follows it where the message goes on.
struct WalletOpenPositionTail {
  double dtPositionDate = 0;  // 0 for yesterday
  std::int64_t nSellOpenQtd = 0;
  std::int64_t nBuyOpenQtd = 0;
  bool bIsCollateral = false;
  std::int32_t nWalletID = 0;
  std::optional<std::int64_t> nLastEventID;
};
struct WalletOpenPosition {
  krovan::OpenPositionHead Head;
  std::optional<WalletOpenPositionTail> Tail;

  TFields Body() const {
    TFields fields = Head.Fields();
    if (!Tail) return fields;
    fields.Double(Tail->dtPositionDate).I64(Tail->nSellOpenQtd).I64(Tail->nBuyOpenQtd).U8(Tail->bIsCollateral);
    fields.I32(Tail->nWalletID);
    if (Tail->nLastEventID) fields.I64(*Tail->nLastEventID);
    return fields;
  }
};

// One operation of a performance report, from the library's record of it: whether it is the operation's last part,
// then the operation, with its sub-account only in a history that has them. Trade ids go in 32 bits.
struct WalletOperation {
  bool bLastTrade = true;
  OperationPerformance Operation;
  bool bWithSubAccount = false;

  TFields Fields() const {
    const OperationPerformance& op = Operation;
    TFields fields = TFields()
                         .U8(bLastTrade)
                         .Text8(op.AssetID.strTicker)
                         .U8(op.AssetID.nBolsa)
                         .I64(static_cast<std::int64_t>(op.nOperationID))
                         .Double(op.dtOpen)
                         .Double(op.dtClose)
                         .U8(static_cast<std::uint8_t>(op.Side))
                         .I64(op.nBuyQtd)
                         .I64(op.nSellQtd)
                         .Double(op.dBuyPrice)
                         .Double(op.dSellPrice)
                         .Double(op.dBrokerage);
    if (bWithSubAccount) fields.Text8(op.strSubAccID);
    fields.I32(static_cast<std::int32_t>(op.lstTrades.size()));
    for (const TradesOperation& trade : op.lstTrades) {
      fields.I32(static_cast<std::int32_t>(trade.nTradeID))
          .Text8(trade.strClOrdID)
          .Text8(trade.strTicker)
          .I64(trade.nQtd)
          .Double(trade.dPrice)
          .U8(static_cast<std::uint8_t>(trade.psPriceStatus))
          .U8(static_cast<std::uint8_t>(trade.poPriceOrigem))
          .Double(trade.dtExecDate)
          .Double(trade.dCommissionValue);
    }
    return fields;
  }
};

// An operation of today as it happens, of wallet 5 of user 77.
struct RealtimeOperation {
  std::string strUserID = "77";
  std::int32_t nWalletID = 5;
  bool bFull = true;
  TFields Operation;

  TFields Body() const { return TFields().Text8(strUserID).I32(nWalletID).Zeros(1).U8(bFull).Append(Operation); }
};

// A block of a wallet's past operations, of wallet 5 of user 77; the operations travel deflated.
struct HistoryOperation {
  std::int64_t nMessageID = -1;  // -1 keeps the report's
  std::string strUserID = "77";
  std::int32_t nWalletID = 5;
  std::int32_t nCount = 0;
  bool bHasSubAccount = false;
  TFields Operations;

  TFields Body() const {
    const TBytes compressed = Deflate(Operations.Bytes());
    return TFields()
        .I64(nMessageID)
        .Text8(strUserID)
        .I32(nWalletID)
        .I32(nCount)
        .U8(bHasSubAccount)
        .I32(static_cast<std::int32_t>(compressed.size()))
        .Raw(compressed);
  }
};

// --- The wallet requests that the client sends -------------------------------------------------------------------

// Their outer ids, of an ordinary wallet and of a replay wallet, and their inner types.
inline constexpr std::uint8_t c_nWalletRequest = 18;
inline constexpr std::uint8_t c_nReplayWalletRequest = 22;

enum class TWalletRequest : std::uint8_t {
  HistoryOperations = 1,
  NewWallet = 2,
  StatusChange = 3,
  Action = 4,
  TodayOperations = 10,
};

// A wallet request of broker 12 with message id 9, which the head carries twice, around its inner type.
inline TBytes WalletRequest(TWalletRequest type, const TFields& body, bool bReplay = false,
                            std::int32_t nBroker = krovan::c_nBroker, std::int64_t nMessageID = 9) {
  return sandbox::Frame(bReplay ? c_nReplayWalletRequest : c_nWalletRequest,
                        TFields()
                            .U16(static_cast<std::uint16_t>(nBroker))
                            .I64(nMessageID)
                            .U8(static_cast<std::uint8_t>(type))
                            .I64(nMessageID)
                            .Append(body));
}

// The chart of a wallet's strategy as a request sends it, behind the number of bytes that follow; the strategy name
// always goes, empty where there is none.
inline TFields StrategyChart(const WalletStrategy& chart) {
  const TFields fields = chart.Fields();
  return TFields().I32(static_cast<std::int32_t>(fields.Size())).Append(fields);
}

// A new wallet of account A: an empty chart without an asset, unless one is given.
struct NewWalletRequest {
  std::string strWalletName;
  std::int32_t nBrokerID = krovan::c_nBroker;
  std::int64_t nWalletID = 5;
  std::string strAccountID = "A";
  std::string strSubAccountID;
  std::uint8_t wtWallet = 0;  // TWalletType
  bool bDelete = false;
  WalletStrategy Strategy{.nBolsa = ' ', .strTicker = "", .itInterval = 2, .nOffset = 1, .strStrategyName = ""};

  TFields Body() const {
    return TFields()
        .Text8(strWalletName)
        .I32(nBrokerID)
        .I64(nWalletID)
        .Text8(strAccountID)
        .Text16(strSubAccountID)
        .U8(wtWallet)
        .U8(bDelete)
        .Append(StrategyChart(Strategy));
  }
};

// A wallet's new status: wallet 5 of account A running (2) as a robot (6).
struct WalletStatusRequest {
  std::int32_t nBrokerID = krovan::c_nBroker;
  std::int64_t nWalletID = 5;
  std::string strAccountID = "A";
  std::string strSubAccountID;
  std::uint8_t wsStatus = 2;  // TStrategyRunState
  std::uint8_t wtWallet = 6;  // TWalletType
  WalletStrategy Strategy;

  TFields Body() const {
    return TFields()
        .I32(nBrokerID)
        .I64(nWalletID)
        .Text8(strAccountID)
        .Text16(strSubAccountID)
        .U8(wsStatus)
        .U8(wtWallet)
        .Append(StrategyChart(Strategy));
  }
};

// A wallet's past operations between two date-times, for a user named by its decimal digits.
struct WalletHistoryRequest {
  std::string strUserID = "77";
  std::int32_t nWalletID = 5;  // its low 32 bits
  double dtStart = 1;
  double dtEnd = 2;

  TFields Body() const { return TFields().Text8(strUserID).I32(nWalletID).Double(dtStart).Double(dtEnd); }
};

// A wallet's operations of today after the last that the requester holds; a byte, always 1, ends it.
struct WalletTodayOperationsRequest {
  std::string strUserID = "77";
  std::int32_t nWalletID = 5;  // its low 32 bits
  bool bSubscribe = true;
  std::uint64_t nIDLast = 0;

  TFields Body() const {
    return TFields().Text8(strUserID).I32(nWalletID).U8(bSubscribe).I64(static_cast<std::int64_t>(nIDLast)).U8(1);
  }
};

}  // namespace velmar::test::wallet
