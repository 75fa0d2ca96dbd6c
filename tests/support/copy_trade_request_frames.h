// The requests to an instance of the copy service, by name. Each is a record of the values as they travel, with the
// defaults of an ordinary request; Bytes() gives its whole frame. The numbers are written here from the protocol, not
// taken from the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sandbox/wire.h"

namespace velmar::test::krovan {

// The outer id of a copy request.
inline constexpr std::uint8_t c_nCopyTradeRequest = 19;

// Its inner types, named for their encoders.
enum class TCopyTradeRequest : std::uint8_t {
  // These values go on the wire as a single byte, cast in CopyTradeRequest, so a changed number
  // changes the frames of the tests that use it.
  Follow = 1,
  Action = 2,
  CreateEditSignalWallet = 3,
  Details = 4,
  ChartHistory = 5,
  // The value 6 is skipped, so this one has to be written out; without "= 7" the compiler would
  // give SubAccount the value 6 and leave the later ones as they are.
  SubAccount = 7,
  SubAccountPlanCreate = 8,
  SubAccountPlanDelete = 9,
  SubAccountPlanInfo = 10,
  SubscribePositionResume = 11,
};

// A copy request: the instance, then the message id on both sides of the inner type.
inline sandbox::TBytes CopyTradeRequest(std::int64_t nInstanceID, std::int64_t nMessageID, TCopyTradeRequest type,
                                        const sandbox::TFields& body) {
  // Both copies of the message id come from one parameter, so they cannot differ in a frame built
  // here. For a details request with its defaults, the fields are 900, 1, 4 and 1, and then the
  // body. The body goes last, so its own first field, a version byte in most requests, follows the
  // second copy of the id.
  return sandbox::Frame(c_nCopyTradeRequest, sandbox::TFields()
                                                 .I64(nInstanceID)
                                                 .I64(nMessageID)
                                                 .U8(static_cast<std::uint8_t>(type))
                                                 .I64(nMessageID)
                                                 .Append(body));
}

// The details of a signal; a chart history adds its start and days.
struct CopyTradeDetailsRequest {
  // The other request records start from the same instance 900 and message id 1, so a test that
  // sends several requests and tells their answers apart by id must set the ids itself.
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  // The default version depends on the request: 2 here and for a follow, a signal wallet and an
  // action, 1 for a sub-account binding, and 0 for the plan requests.
  std::uint8_t nVersion = 2;
  std::int32_t nBrokerID = 12;
  std::int64_t nWalletID = 5;
  std::int64_t nUserID = 77;
  std::string strAccount;  // as its Latin-1 bytes
  std::string strSubAccount;

  // Kept apart from Bytes() because a chart history begins with the same fields. A field added at
  // the end here also lands in that request, ahead of its start and days. An empty account or
  // sub-account is still written, so the order of the fields stays the same whatever the strings
  // hold.
  sandbox::TFields Fields() const {
    return sandbox::TFields()
        .U8(nVersion)
        .I32(nBrokerID)
        .I64(nWalletID)
        .I64(nUserID)
        .Text8(strAccount)
        .Text8(strSubAccount);
  }
  sandbox::TBytes Bytes() const {
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::Details, Fields());
  }
};

// It holds a details request rather than repeating its fields, so the instance, message id,
// version and wallet of a chart history are all set through signal.
struct CopyTradeChartHistoryRequest {
  CopyTradeDetailsRequest signal;
  double dtStart = 0;
  std::int32_t nDays = 0;

  sandbox::TBytes Bytes() const {
    // The body is built from signal.Fields() and not signal.Bytes(), which would already be a
    // whole frame with the inner type Details. Fields() returns a new object, so adding the start
    // and the days leaves signal unchanged and Bytes() can be called again with the same result.
    return CopyTradeRequest(signal.nInstanceID, signal.nMessageID, TCopyTradeRequest::ChartHistory,
                            signal.Fields().Double(dtStart).I32(nDays));
  }
};

// A new follower of a signal, or a change to one.
struct CopyTradeFollowRequest {
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nVersion = 2;
  // The default is a change to an existing follower; a test of a new one must set this to true.
  bool bCreate = false;
  // The follower's broker 12 and wallet 6 differ from the signal's broker 13 and wallet 5, so a
  // mix-up of the two sides shows up as a different frame.
  std::int32_t nFollowBrokerID = 12;
  std::string strFollowAccountID = "A";
  std::string strFollowSubAccountID;
  std::int64_t nFollowWalletID = 6;
  std::int32_t nSignalBrokerID = 13;
  std::int64_t nSignalUserID = 77;
  std::int64_t nSignalWalletID = 5;
  bool bCopyWhenFollow = false;
  bool bFollowInverted = false;
  // Held as a plain byte and not as the enumeration, so a test can also send a value that the
  // enumeration does not name.
  std::uint8_t cosEntryStrategy = 1;  // TCopyOrderStrategy
  double dEntrySpread = 0;
  std::int32_t nEntrySpreadTimer = 0;
  std::uint8_t cosOutStrategy = 1;  // TCopyOrderStrategy
  double dOutSpread = 0;
  std::int32_t nOutSpreadTimer = 0;
  std::uint8_t pcCurrency = 0;
  // Daily loss, monthly loss, daily gain, daily drawdown, monthly drawdown, financial total, futures margin, spot
  // margin, options limit, start, end and multiplier.
  std::vector<double> arLimits = std::vector<double>(12, 0.0);
  bool bAllowSpot = false;
  bool bAllowFuture = false;
  bool bAllowOptions = false;
  bool bAllowOptionSell = false;
  // The flag does not change the layout: the spread type, the spread value and the total loss
  // limit are written whether it is set or not.
  bool bMaxSpreadEnabled = false;
  std::uint8_t tstTickSpreadType = 255;  // TTickSpreadType, 255 for none
  std::int32_t nMaxSpreadValue = -1;
  double dTotalLossLimit = -1;

  sandbox::TBytes Bytes() const {
    // The order of these calls is the order on the wire, whatever the order of the members above.
    // Two neighbours of the same width could be swapped here without any compile error.
    sandbox::TFields body = sandbox::TFields()
                                .U8(nVersion)
                                .U8(bCreate)
                                .I32(nFollowBrokerID)
                                .Text8(strFollowAccountID)
                                .Text8(strFollowSubAccountID)
                                .I64(nFollowWalletID)
                                .I32(nSignalBrokerID)
                                .I64(nSignalUserID)
                                .I64(nSignalWalletID)
                                .U8(bCopyWhenFollow)
                                .U8(bFollowInverted)
                                .U8(cosEntryStrategy)
                                .Double(dEntrySpread)
                                .I32(nEntrySpreadTimer)
                                .U8(cosOutStrategy)
                                .Double(dOutSpread)
                                .I32(nOutSpreadTimer)
                                .U8(pcCurrency);
    // No count goes ahead of the limits, so the vector must keep its 12 entries. With 11,
    // bAllowSpot and all that follows would move up by one double. Change single entries by index,
    // such as arLimits[11] for the multiplier, rather than assigning a shorter list.
    for (double dValue : arLimits) body.Double(dValue);
    // The result of this chain is dropped, as in the loop above, so the code relies on each call
    // changing body itself.
    body.U8(bAllowSpot)
        .U8(bAllowFuture)
        .U8(bAllowOptions)
        .U8(bAllowOptionSell)
        .U8(bMaxSpreadEnabled)
        .U8(tstTickSpreadType)
        .I32(nMaxSpreadValue)
        .Double(dTotalLossLimit);
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::Follow, body);
  }
};

// One asset of a signal wallet.
struct SignalWalletAsset {
  // This record has no Fields() of its own; the signal wallet's Bytes() writes it as ticker,
  // exchange and class.
  std::string strTicker;
  std::uint8_t nBolsa = 'B';
  std::uint8_t nClass = 0;  // TAssetClassType
};

// A new signal wallet, or a change to one.
struct CopyTradeSignalWalletRequest {
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nVersion = 2;
  bool bCreate = false;
  std::int32_t nBrokerID = 12;
  std::string strAccountID;
  std::string strSubAccountID;
  std::int64_t nWalletID = 5;
  std::string strStrategyName;
  std::uint8_t wtWallet = 0;  // TWalletType
  std::string strStrategyDescription;
  bool bVisible = false;
  bool bEnabled = false;
  std::int64_t nChatID = 0;
  double dFollowCost = 0;
  std::int32_t nMaxFollowers = 0;
  double dtStartOperation = 0;
  double dtEndOperation = 0;
  double dRecommendedFinancial = 0;
  double dRecommendedMin = 0;
  bool bAllowSpot = false;
  bool bAllowFuture = false;
  bool bAllowOptions = false;
  bool bAllowOptionSell = false;
  double dMarginTotal = 0;
  double dMarginFutures = 0;
  double dMarginSpot = 0;
  double dMarginOptions = 0;
  // Empty lists are still sent, each as a count of 0. The day-trade flag below stands between the
  // lists because it travels there, after the brokers and before the count of the groups.
  std::vector<SignalWalletAsset> lstAssets;
  std::vector<std::int32_t> lstAllowedBrokers;
  bool bDayTradeStrat = false;
  std::vector<std::uint8_t> lstAssetGroups;  // TBrivantoType

  sandbox::TBytes Bytes() const {
    // The strategy's name and description go through Text16 while the account strings go through
    // Text8; using one in place of the other would change the frame. The chain ends with the
    // number of assets, so the loop over them must come directly after it.
    sandbox::TFields body = sandbox::TFields()
                                .U8(nVersion)
                                .U8(bCreate)
                                .I32(nBrokerID)
                                .Text8(strAccountID)
                                .Text8(strSubAccountID)
                                .I64(nWalletID)
                                .Text16(strStrategyName)
                                .U8(wtWallet)
                                .Text16(strStrategyDescription)
                                .U8(bVisible)
                                .U8(bEnabled)
                                .I64(nChatID)
                                .Double(dFollowCost)
                                .I32(nMaxFollowers)
                                .Double(dtStartOperation)
                                .Double(dtEndOperation)
                                .Double(dRecommendedFinancial)
                                .Double(dRecommendedMin)
                                .U8(bAllowSpot)
                                .U8(bAllowFuture)
                                .U8(bAllowOptions)
                                .U8(bAllowOptionSell)
                                .Double(dMarginTotal)
                                .Double(dMarginFutures)
                                .Double(dMarginSpot)
                                .Double(dMarginOptions)
                                .I32(static_cast<std::int32_t>(lstAssets.size()));
    // Two assets, for example, give the count 2 and then six fields: ticker, exchange and class of
    // the first, then the same of the second.
    for (const SignalWalletAsset& asset : lstAssets) body.Text8(asset.strTicker).U8(asset.nBolsa).U8(asset.nClass);
    body.I32(static_cast<std::int32_t>(lstAllowedBrokers.size()));
    for (std::int32_t nBroker : lstAllowedBrokers) body.I32(nBroker);
    // The count of the groups takes 16 bits, unlike the 32-bit counts of assets and brokers, so it
    // can express at most 65,535 groups.
    body.U8(bDayTradeStrat).U16(static_cast<std::uint16_t>(lstAssetGroups.size()));
    for (std::uint8_t nGroup : lstAssetGroups) body.U8(nGroup);
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::CreateEditSignalWallet, body);
  }
};

// A sub-account plan to create.
struct CopySubAccountPlanCreateRequest {
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nVersion = 0;
  std::int64_t ID = 0;
  std::string Name = "Plano";
  bool Inverted = false;
  // Both strategies default to 0 here, while those of a follow request default to 1.
  std::uint8_t OpenStrategy = 0;  // TCopyOrderStrategy
  double OpenSpread = 0;
  std::int32_t OpenSpreadTime = 0;
  std::uint8_t CloseStrategy = 0;  // TCopyOrderStrategy
  double CloseSpread = 0;
  std::int32_t CloseSpreadTime = 0;
  std::uint8_t PriceCurrency = 0;
  // Loss limit, monthly loss limit, gain limit, daily drawdown, monthly drawdown, operational limit, futures, spot and
  // options margins, start, end and multiplier.
  std::vector<double> arLimits = std::vector<double>(12, 0.0);
  bool Spot = false;
  bool Futures = false;
  bool Options = false;
  bool OptionsShortselling = false;

  // The plan after the version, as the instance also describes it.
  sandbox::TFields Fields() const {
    // The version is left out so that the same fields can serve where the instance describes a
    // plan; Bytes() puts it in front for the request.
    sandbox::TFields fields = sandbox::TFields()
                                  .I64(ID)
                                  .Text16(Name)
                                  .U8(Inverted)
                                  .U8(OpenStrategy)
                                  .Double(OpenSpread)
                                  .I32(OpenSpreadTime)
                                  .U8(CloseStrategy)
                                  .Double(CloseSpread)
                                  .I32(CloseSpreadTime)
                                  .U8(PriceCurrency);
    // As in a follow request, the 12 values go without a count, so a vector of another length
    // would shift the four flags after them.
    for (double dValue : arLimits) fields.Double(dValue);
    return fields.U8(Spot).U8(Futures).U8(Options).U8(OptionsShortselling);
  }
  sandbox::TBytes Bytes() const {
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::SubAccountPlanCreate,
                            sandbox::TFields().U8(nVersion).Append(Fields()));
  }
};

// A plan to delete or to describe.
struct CopySubAccountPlanActionRequest {
  // Set this to SubAccountPlanInfo to have the plan described. Nothing checks the value, and the
  // body stays a version and a plan id, so only these two types suit it.
  TCopyTradeRequest type = TCopyTradeRequest::SubAccountPlanDelete;
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nVersion = 0;
  std::int64_t PlanID = 0;

  sandbox::TBytes Bytes() const {
    return CopyTradeRequest(nInstanceID, nMessageID, type, sandbox::TFields().U8(nVersion).I64(PlanID));
  }
};

// The summary of a wallet's position, and its updates; it has no version byte.
struct SubscribePositionResumeRequest {
  // With no version byte, the broker is the first field of the body, directly after the second
  // message id.
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::int32_t nBrokerID = 12;  // the low 32 bits
  std::string strAccount = "A";
  std::string strSubAccount;
  std::int64_t nWalletID = 5;
  bool bSubscribe = true;

  sandbox::TBytes Bytes() const {
    // The frame ends with this fixed 16-bit value after the subscribe flag. It is a constant and
    // not a member, so a test cannot vary it through the record.
    constexpr std::uint16_t c_nTrailer = 1;
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::SubscribePositionResume,
                            sandbox::TFields()
                                .I32(nBrokerID)
                                .Text8(strAccount)
                                .Text8(strSubAccount)
                                .I64(nWalletID)
                                .U8(bSubscribe)
                                .U16(c_nTrailer));
  }
};

// An action on a copy wallet.
struct CopyTradeActionRequest {
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nVersion = 2;
  // In this request the wallet goes before the broker, the reverse of a details request, where
  // broker 12 comes ahead of wallet 5.
  std::int64_t nWalletID = 5;
  std::int32_t nBrokerID = 12;
  std::string strAccountID = "A";
  std::string strSubAccountID;
  std::int64_t nUserID = 77;
  std::uint8_t caAction = 0;  // TCopyAction
  // An empty ticker and an exchange of 0 are sent all the same, so an action that concerns one
  // asset needs both set; the exchange has no 'B' default here.
  std::string strTicker;
  std::uint8_t nBolsa = 0;

  sandbox::TBytes Bytes() const {
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::Action,
                            sandbox::TFields()
                                .U8(nVersion)
                                .I64(nWalletID)
                                .I32(nBrokerID)
                                .Text8(strAccountID)
                                .Text8(strSubAccountID)
                                .I64(nUserID)
                                .U8(caAction)
                                .Text8(strTicker)
                                .U8(nBolsa));
  }
};

// The binding of a follower's sub-account to a signal's, or its removal.
struct CopySubAccountRequest {
  std::int64_t nInstanceID = 900;
  std::int64_t nMessageID = 1;
  std::uint8_t nVersion = 1;
  // The default creates the binding, unlike bCreate in the follow and wallet requests; set it to
  // false for the removal, which carries the same fields.
  bool Create = true;
  std::int32_t FollowerBrokerID = 12;
  // "F" with broker 12 and "S" with broker 13 keep the follower and the signal distinct in the
  // bytes.
  std::string FollowerAccountID = "F";
  std::string FollowerSubAccountID;
  std::int32_t SignalBrokerID = 13;
  std::string SignalAccountID = "S";
  std::string SignalSubAccountID;
  bool CopyWhenFollow = false;
  std::int64_t PlanID = 0;

  sandbox::TBytes Bytes() const {
    // The follower's broker, account and sub-account go first, then the signal's three in the same
    // order. A plan id of 0 is written like any other, so the body keeps its ten fields.
    return CopyTradeRequest(nInstanceID, nMessageID, TCopyTradeRequest::SubAccount,
                            sandbox::TFields()
                                .U8(nVersion)
                                .U8(Create)
                                .I32(FollowerBrokerID)
                                .Text8(FollowerAccountID)
                                .Text8(FollowerSubAccountID)
                                .I32(SignalBrokerID)
                                .Text8(SignalAccountID)
                                .Text8(SignalSubAccountID)
                                .U8(CopyWhenFollow)
                                .I64(PlanID));
  }
};

}  // namespace velmar::test::krovan
