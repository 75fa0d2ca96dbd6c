// Accounts, orders and positions in the form in which they cross to a host application. Field order and widths are a
// binary interface, and `Version` is the layout that the writer used.
//
// A text pointer borrows from the library and is valid during the call that hands the record over. A record whose name
// ends in "In" is filled into the host's memory: the length beside a fixed text counts the UTF-16 units in use.
#pragma once

#include <array>
#include <cstdint>

#include "model/routing/account_enums.h"
#include "model/routing/host_asset_identifier.h"

namespace velmar {

using TString0In = char16_t[100];

// Has the field order and widths of the Windows SYSTEMTIME, so DayOfWeek stands before Day and a
// positional initializer must allow for it. A default value has Month and Day 0, which no calendar
// date has.
struct THostSystemTime {
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t DayOfWeek = 0;
  std::uint16_t Day = 0;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint16_t Milliseconds = 0;
};
static_assert(sizeof(THostSystemTime) == 16);

// The borrowing form. Its size follows the pointer width, 32 bytes with 8-byte pointers, so a host
// built for another width would look for WalletID in the wrong place.
struct TAccountIdentifier {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  const char16_t* AccountID = nullptr;
  const char16_t* SubAccountID = nullptr;
  std::int64_t WalletID = 0;
};

// The inline form, without pointers. A text that fills all 100 units leaves no room for a NUL, so
// take its end from the length and not from a terminator.
struct TAccountIdentifierIn {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  TString0In AccountID{};
  std::uint8_t AccountIDLength = 0;
  TString0In SubAccountID{};
  std::uint8_t SubAccountIDLength = 0;
  std::int64_t WalletID = 0;
};
// BrokerID is at 4, AccountID at 8, its length at 208, SubAccountID at 210 and its length at 410;
// then 5 bytes of padding bring WalletID to 416 and the end to 424.
static_assert(sizeof(TAccountIdentifierIn) == 424);

// Has no Version of its own, so only the record around it can tell of a change in its layout.
struct TOrderIdentifier {
  const char16_t* ServerID = nullptr;  // the routing server's client order id
  std::int64_t PlatformID = 0;         // the library's local order id
};

struct TOrderIdentifierIn {
  TString0In ServerID{};
  std::uint8_t ServerIDLength = 0;
  std::int64_t PlatformID = 0;
};
static_assert(sizeof(TOrderIdentifierIn) == 216);

// Both borrow their NUL-terminated texts, which must outlive the record.
constexpr TOrderIdentifier MakeOrderIdentifier(const char16_t* clientOrderID, std::int64_t localOrderID) {
  return {.ServerID = clientOrderID, .PlatformID = localOrderID};
}

// Leaves Version at its default of 0, so a caller that needs another value must set it afterwards.
// The two text parameters have the same type, and swapping them still compiles.
constexpr TAccountIdentifier MakeAccountIdentifier(std::int32_t brokerID, const char16_t* accountID,
                                                   const char16_t* subAccountID, std::int64_t walletID) {
  return {.BrokerID = brokerID, .AccountID = accountID, .SubAccountID = subAccountID, .WalletID = walletID};
}

struct TBrokerRec {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  const char16_t* ShortName = nullptr;
  std::int32_t ShortNameLength = 0;
  const char16_t* FullName = nullptr;
  std::int32_t FullNameLength = 0;
  std::int32_t AgentID = 0;
  std::uint8_t ProtocolVersion = 0;
  std::uint32_t BrokerFlags = 0;
  std::int32_t AccountCount = 0;
  std::int32_t KrovanAgentID = 0;
  // Stored as the enum itself, while the other codes are plain bytes with their enum named beside
  // them. The width of TBrokerConnectionState is therefore part of this layout, and widening it
  // can move what follows.
  TBrokerConnectionState ConnectionState{};
  // Holds 11 bytes in place; removing them would move AccessType and the fields after it.
  std::array<std::uint8_t, 11> Unused{};
  // The host sees the bare number, so renumbering TBrokerAccessType changes the interface even
  // though this struct stays the same. The same goes for the other enums kept as bytes.
  std::uint8_t AccessType = 0;  // TBrokerAccessType
  std::int32_t PermissionCount = 0;
  std::uint8_t MarginType = 0;    // TMarginType
  std::uint8_t PositionMode = 0;  // TPositionMode
  std::uint32_t BrokerBackOfficeFlags = 0;
};

struct TAccountRec {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  // Not const, unlike the other text pointers of these records, because the name is written
  // through it.
  char16_t* OwnerName = nullptr;  // the host's buffer, of OwnerNameLength units; the length comes back
  std::int32_t OwnerNameLength = 0;
  std::uint8_t UserType = 0;  // TUserType
  std::uint8_t Currency = 0;  // TPriceCurrency
  std::int32_t PositionCount = 0;
  std::int32_t OrderTodayCount = 0;
  std::int32_t OrderHistoryCount = 0;
  std::int32_t OrderReplayCount = 0;
  std::int32_t TradesCount = 0;
  std::int32_t OrderRequestCount = 0;  // the history dates that were requested
  std::int32_t CommissionCount = 0;
  std::int32_t CriptoCommissionCount = 0;
  std::int32_t CustodyPositionCount = 0;
  std::int32_t TradingExchangeCount = 0;
};

// Mixes both forms: account and asset are inline, while the order ids, Message, OperatorID and
// CrossID are pointers. A host that keeps the record after the call must therefore copy those
// texts.
struct TOrderIn {
  std::uint8_t Version = 0;
  TOrderIdentifier LocalOrderID;
  TAccountIdentifierIn AccountID;
  TAssetIdentifierIn AssetID;
  const char16_t* OrderID = nullptr;
  std::int32_t OrderIDLength = 0;
  const char16_t* ExchangeOrderID = nullptr;
  std::int32_t ExchangeOrderIDLength = 0;
  std::int64_t MessageID = 0;
  const char16_t* Message = nullptr;
  std::int32_t MessageLength = 0;
  double Price = 0;
  std::int64_t Quantity = 0;
  std::int64_t MaxFloor = 0;
  std::uint8_t ValidityType = 0;  // TOrderValidity
  THostSystemTime ValidityDate;
  std::uint8_t OrderType = 0;    // TOrderType
  std::uint8_t OrderSide = 0;    // TOrderSide
  std::uint8_t OrderStatus = 0;  // TOrderStatus
  double AvgPrice = 0;
  std::int64_t CumQtd = 0;
  std::int64_t LeavesQtd = 0;
  THostSystemTime CreationDate;
  THostSystemTime LastUpdate;
  THostSystemTime CloseDate;
  std::uint8_t StopType = 0;  // TStopType
  double StopPrice = 0;
  double StopLossPrice = 0;
  double LossPrice = 0;
  double StopGainPrice = 0;
  double GainPrice = 0;
  std::uint8_t StopTriggeredSide = 0;
  std::uint8_t ExecType = 0;
  std::int16_t TradeStrategy = 0;
  double Brokerage = 0;
  std::int64_t TaskID = 0;
  std::uint8_t OrderSource = 0;  // TOrderOrigin
  // Takes 16 bytes, as a date does. The Reserved members keep the fields after them at their
  // offsets, so they can't be dropped or resized.
  THostSystemTime Reserved;
  std::uint8_t RejectReason = 0;
  std::uint8_t ClosingType = 0;  // TOrderClosingType
  std::int64_t StrategyID = 0;
  std::int32_t HedgeID = 0;
  std::int64_t EventID = 0;
  const char16_t* OperatorID = nullptr;
  std::int32_t OperatorIDLength = 0;
  const void* Reserved1 = nullptr;
  std::int32_t Reserved2 = 0;
  const void* Reserved3 = nullptr;
  std::int32_t Reserved4 = 0;
  std::int64_t Reserved5 = 0;
  const char16_t* CrossID = nullptr;
  std::int32_t CrossIDLength = 0;
  const void* Reserved6 = nullptr;
  std::int32_t Reserved7 = 0;
  std::int32_t TradesLength = 0;
  std::uint32_t OrderFlags = 0;
  std::uint8_t MessageResult = 0;  // TMessageResultCode
  std::uint8_t FirstOrigin = 0;    // TOrderOrigin
};

// One execution of an order.
struct TOrderTradeIn {
  std::uint8_t Version = 0;
  THostSystemTime Date;
  double Price = 0;
  std::int64_t Quantity = 0;
  std::uint8_t TradeType = 0;  // TExecutionType
  TString0In ExecID{};
  std::uint8_t ExecIDLength = 0;
};
static_assert(sizeof(TOrderTradeIn) == 248);

// Names its order inline but carries neither account nor asset, so a receiver has to get those by
// way of the order. The remaining texts are pointers with lengths and are borrowed, even though
// the record's name ends in "In".
struct TOrderEventIn {
  std::uint8_t Version = 0;
  TOrderIdentifierIn OrderID;
  const char16_t* Login = nullptr;
  std::int32_t LoginLength = 0;
  THostSystemTime Date;
  std::int64_t MessageID = 0;
  const char16_t* ExecID = nullptr;
  std::int32_t ExecIDLength = 0;
  const char16_t* ExecRefID = nullptr;
  std::int32_t ExecRefIDLength = 0;
  std::uint8_t ExecType = 0;
  std::uint8_t OrderStatus = 0;  // TOrderStatus
  std::uint8_t RejectReason = 0;
  const char16_t* Text = nullptr;
  std::int32_t TextLength = 0;
  double AvgPrice = 0;
  std::int64_t CumQtd = 0;
  double LastPrice = 0;
  std::int64_t LastQtd = 0;
  std::int64_t OrderQtd = 0;
  std::int64_t OrderMaxFloor = 0;
  std::uint8_t OrderType = 0;  // TOrderType
  double Price = 0;
  std::uint8_t OrderSide = 0;     // TOrderSide
  std::uint8_t ValidityType = 0;  // TOrderValidity
  THostSystemTime ValidityDate;
  std::int64_t LeavesQtd = 0;
  std::uint8_t StopType = 0;  // TStopType
  double StopPrice = 0;
  double StopLossPrice = 0;
  double LossPrice = 0;
  double StopGainPrice = 0;
  double GainPrice = 0;
  std::uint8_t StopTriggeredSide = 0;
  std::uint8_t OrderSource = 0;  // TOrderOrigin
  const char16_t* SenderName = nullptr;
  std::int32_t SenderNameLength = 0;
};

struct TAccountTradeIn {
  std::uint8_t Version = 0;
  TAccountIdentifierIn AccountID;
  TOrderIdentifierIn OrderID;
  TAssetIdentifierIn AssetID;
  THostSystemTime Date;
  std::uint8_t OrderSide = 0;  // TOrderSide
  std::int64_t Quantity = 0;
  double Price = 0;
  std::int32_t OrderTradeIndex = 0;  // within its order
  std::uint32_t AccountTradeFlags = 0;
};
// With no pointers inside, the offsets don't depend on the pointer width: AccountID 8, OrderID
// 432, AssetID 648, Date 752, OrderSide 768, Quantity 776, Price 784, and the two 4-byte fields at
// 792 and 796.
static_assert(sizeof(TAccountTradeIn) == 800);

struct TKrovanMessageResult {
  std::uint8_t Version = 0;
  std::int32_t BrokerID = 0;
  TOrderIdentifier OrderID;
  std::int64_t MessageID = 0;
  std::uint8_t ResultCode = 0;  // TMessageResultCode
  // Has no length beside it, so its end can only be found by a NUL.
  const char16_t* Message = nullptr;
};

struct TOCOResult {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  TOrderIdentifier OrderID;
  std::int64_t StrategyID = 0;
  std::int64_t MessageID = 0;
  std::uint8_t StatusCode = 0;
  const char16_t* Message = nullptr;
};

// A question that the routing server asks before it accepts an order, with the captions of the two answers.
struct TOrderConfirmationRequest {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  // These four texts come without lengths, so each has to end in a NUL.
  const char16_t* ResultID = nullptr;
  const char16_t* TextMessage = nullptr;
  const char16_t* AcceptMessage = nullptr;
  const char16_t* RejectMessage = nullptr;
};

// One history date that was requested for an account.
struct TAccountOrderRequest {
  std::uint8_t Version = 0;
  THostSystemTime ReferenceDate;
  std::uint8_t Status = 0;  // TAccountOrderRequestStatus
  std::uint32_t OrderRequestFlags = 0;
};
static_assert(sizeof(TAccountOrderRequest) == 24);

// Has one side, one average price and one quantity, whereas TDailyPositionRec keeps buys and sells
// apart. The two share their layout up to ResultPip and then part: with 8-byte pointers
// QuantityDisp is at 128 here and at 136 there, so one can't be read as the other.
struct TOpenPositionRec {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  TAssetIdentifierRec AssetID;
  std::int32_t HedgeID = 0;
  std::uint8_t PositionType = 0;  // TPositionType
  double Result = 0;
  double ResultConverted = 0;
  double ResultPoints = 0;
  double ResultPerc = 0;
  double ResultPip = 0;
  std::uint8_t PositionSide = 0;  // TOrderSide
  double AveragePrice = 0;
  std::int64_t Quantity = 0;
  std::int64_t QuantityDisp = 0;
  std::int64_t QuantityD1 = 0;
  std::int64_t QuantityD2 = 0;
  std::int64_t QuantityD3 = 0;
  std::int64_t QuantityBlocked = 0;
  std::int64_t QuantityPending = 0;
  std::int64_t QuantityAlloc = 0;
  std::int64_t QuantityProvision = 0;
  std::int32_t BackOfficeWalletCode = 0;
  const char16_t* BackOfficeWalletDescription = nullptr;
  std::int32_t BackOfficeWalletDescriptionLength = 0;
  double ResultTick = 0;
  double Brokerage = 0;
  double ServerBrokerage = 0;
};

struct TDailyPositionRec {
  std::uint8_t Version = 0;
  TAccountIdentifier AccountID;
  TAssetIdentifierRec AssetID;
  std::int32_t HedgeID = 0;
  std::uint8_t PositionType = 0;  // TPositionType
  double Result = 0;
  double ResultConverted = 0;
  double ResultPoints = 0;
  double ResultPerc = 0;
  double ResultPip = 0;
  double AverageBuyPrice = 0;
  double AverageSellPrice = 0;
  std::int64_t QuantityBuy = 0;
  std::int64_t QuantitySell = 0;
  std::int64_t QuantityDisp = 0;
  std::int64_t QuantityD1 = 0;
  std::int64_t QuantityD2 = 0;
  std::int64_t QuantityD3 = 0;
  std::int64_t QuantityBlocked = 0;
  std::int64_t QuantityPending = 0;
  std::int64_t QuantityAlloc = 0;
  std::int64_t QuantityProvision = 0;
  std::int32_t BackOfficeWalletCode = 0;
  const char16_t* BackOfficeWalletDescription = nullptr;
  std::int32_t BackOfficeWalletDescriptionLength = 0;
  double ResultTick = 0;
  double Brokerage = 0;
  double ServerBrokerage = 0;
  double AverageTotalBuyPrice = 0;
  double AverageTotalSellPrice = 0;
};

// A brokerage rule.
struct TAccountBrokerage {
  std::uint8_t Version = 0;
  std::uint8_t Exchange = 0;
  std::uint8_t AssetType = 0;
  const char16_t* AssetPrefix = nullptr;
  double OrderCommission = 0;
  double ContractCommission = 0;
  double OrderPercentage = 0;
  double TaxPercentage = 0;
  THostSystemTime StartDate;
};

struct TAccountBrokerageIn {
  std::uint8_t Version = 0;
  std::uint8_t Exchange = 0;
  std::uint8_t AssetType = 0;
  TTicker AssetPrefix{};
  // Four bytes wide, unlike the one-byte TTickerLength beside the same kind of array in
  // TAssetIdentifierIn, so the two can't share code that writes the length through a pointer.
  std::int32_t AssetPrefixLength = 0;
  double OrderCommission = 0;
  double ContractCommission = 0;
  double OrderPercentage = 0;
  double TaxPercentage = 0;
  THostSystemTime StartDate;
};
// Three leading bytes and one of padding put AssetPrefix at 4. Its length is at 104 and
// OrderCommission, aligned to 8, at 112; three more doubles bring StartDate to 144 and the end to
// 160.
static_assert(sizeof(TAccountBrokerageIn) == 160);

}  // namespace velmar
