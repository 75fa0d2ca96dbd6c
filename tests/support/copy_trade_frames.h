// The frames that an instance of the copy service sends on the routing connection, by name. Each message is a record
// with named fields and the defaults of an ordinary message; Body() gives what follows its inner type. The numbers are
// written here from the protocol, not taken from the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/wire.h"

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

// One part of a strategy's daily results.
struct ChartHistoryPart {
  std::uint8_t nVersion = 2;
  std::int64_t nMessageID = 1;
  std::int64_t nUserID = 77;
  std::int64_t nWalletID = 5;
  std::int32_t nBrokerID = 12;
  std::string strAccount = "A";
  std::string strSubAccount;
  std::vector<ChartDay> days;
  bool bSentAll = false;

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.U8(nVersion)
        .I64(nMessageID)
        .I64(nUserID)
        .I64(nWalletID)
        .I32(nBrokerID)
        .Text8(strAccount)
        .Text8(strSubAccount)
        .I32(static_cast<std::int32_t>(days.size()));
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

// The description of an instance, up to its signal brokers; the optional lists are the caller's to append.
struct InstanceSummary {
  std::uint8_t nFormat = 0;
  std::int64_t nInstanceID = 900;
  std::string strName = "Copy";
  bool bAdmin = false;
  std::uint8_t nKind = 1;  // TCopyKind
  std::vector<InstanceBroker> signalBrokers;

  sandbox::TFields Body() const {
    sandbox::TFields fields;
    fields.U8(nFormat)
        .I64(nInstanceID)
        .Text16(strName)
        .U8(bAdmin)
        .U8(nKind)
        .I32(static_cast<std::int32_t>(signalBrokers.size()));
    for (const InstanceBroker& broker : signalBrokers) broker.Write(fields);
    return fields;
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

}  // namespace velmar::test::krovan
