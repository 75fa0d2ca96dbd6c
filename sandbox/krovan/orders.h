// The accounts and orders that the routing server keeps, and the positions that follow from them.
#pragma once

#include "sandbox/venue.h"

namespace velmar::sandbox {

inline constexpr std::uint16_t kBrokerID = 1001;
inline constexpr char kAccountID[] = "12345";

struct TAccount {
  std::string strID = kAccountID;
  std::string strHolder = "Sandbox Trader";
  std::vector<std::string> SubAccounts;
};

// A wallet of an account at the broker, as the wallet service names it. Its type numbers are the service's: 2 a copy
// of a signal, 10 a copy managed from the user's account.
struct TWallet {
  std::int64_t nWalletID = 0;
  std::uint8_t nType = 0;
  std::string strName;
  std::string strAccount = kAccountID;
  std::int64_t nUserID = 0;
};

enum class TOrderKind : std::uint8_t { okMarket = 1, okLimit, okStop, okStopLimit };

enum class TValidity : std::uint8_t {
  vaDay,
  vaGoodTillCancel,
  vaImmediateOrCancel = 3,
  vaFillOrKill,
  vaGoodTillDate = 6
};

enum class TOrderState : std::uint8_t {
  osNew = 0,
  osPartiallyFilled = 1,
  osFilled = 2,
  osCanceled = 4,
  osRejected = 8,
  osPendingNew = 10,
  osPartiallyFilledCanceled = 15,
};

// What an order report tells of.
enum class TOrderEvent : std::uint8_t {
  oeNew = 0,
  oeCanceled = 4,
  oeReplaced = 5,
  oeRejected = 8,
  oePendingNew = 10,
  oeTrade = 15,
  oeTriggered = 19,
};

// What a new order states and a change may restate.
struct TOrderTerms {
  TSide Side = TSide::sdBuy;
  double dPrice = 0;
  std::int64_t nQuantity = 0;
  TOrderKind Kind = TOrderKind::okLimit;
  double dStopPrice = 0;
  TValidity Validity = TValidity::vaDay;
  // These are only echoed.
  double dtValidity = 0;
  std::uint8_t nStopType = 200;
  TBytes OtherStopPrices = TBytes(32);
  std::int64_t nMaxFloor = 0;
};

struct TExecution {
  TServerTime Time;
  std::int64_t nQuantity = 0;
  double dPrice = 0;
  std::int64_t nEventID = 0;
};

struct TOrder {
  std::string strTicker;
  char cExchange = 'B';
  TOrderTerms Terms;
  std::string strAccount = kAccountID;
  std::string strSubAccount;
  std::int64_t nMessageID = -1;  // of the last request
  std::int64_t nLocalID = -1;    // the client's own number
  std::int32_t nTradeStrategy = 0;
  std::uint8_t nOrigin = 0;
  std::uint8_t nClosingKind = 0;
  std::int32_t nWalletID = 0;
  std::int32_t nHedgeID = 0;
  TServerTime Created{};  // the present, if left out

  // The server fills in the rest.
  std::string strClOrdID;
  TOrderState State = TOrderState::osPendingNew;
  TOrderEvent LastEvent = TOrderEvent::oePendingNew;
  std::int64_t nLastEventID = 0;
  TServerTime Updated{};
  std::string strMessage;
  bool bTriggered = false;
  std::vector<TExecution> Executions;

  bool IsWorking() const { return State == TOrderState::osNew || State == TOrderState::osPartiallyFilled; }
  bool IsOpen() const { return IsWorking() || State == TOrderState::osPendingNew; }
  bool WaitsForTrigger() const { return Terms.Kind >= TOrderKind::okStop && !bTriggered; }
  std::int64_t FilledQuantity() const;
  std::int64_t OpenQuantity() const { return IsOpen() ? Terms.nQuantity - FilledQuantity() : 0; }
  double AveragePrice() const;
};

// An execution together with its order.
struct TFill : TExecution {
  const TOrder* Order = nullptr;
};

// In order of time.
std::vector<TFill> FillsOf(const std::vector<const TOrder*>& orders);

// A quantity, negative when short, and its average price.
struct THolding {
  std::int64_t nQuantity = 0;
  double dAveragePrice = 0;

  // Adding moves the average, reducing leaves it, and passing through zero starts anew.
  void Add(std::int64_t quantity, double price);
  bool operator==(const THolding&) const = default;
};

struct TPositionKey {
  std::string strAccount;
  std::string strSubAccount;  // when empty, the whole account with its sub-accounts
  std::string strTicker;
  char cExchange = 'B';

  auto operator<=>(const TPositionKey&) const = default;
};

struct TPosition {
  THolding Total;
  THolding Yesterday;
  THolding Today;
  THolding BoughtToday;
  THolding SoldToday;  // with a positive quantity
  std::int64_t nOpenToBuy = 0;
  std::int64_t nOpenToSell = 0;
  std::int64_t nLastEventID = 0;
  std::optional<TServerTime> LastTrade;

  bool operator==(const TPosition&) const = default;
};

// The positions that an order counts in.
std::vector<TPositionKey> PositionKeysOf(const TOrder& order);
TPosition PositionOf(const TPositionKey& key, const std::vector<const TOrder*>& accountOrders, TServerTime now);
// Adds a fill to the holdings of a position, which takes its fills in order of time (FillsOf) and counts those from
// the start of `today` on as the day's.
void CountFill(TPosition& position, const TFill& fill, TServerTime today);

}  // namespace velmar::sandbox
