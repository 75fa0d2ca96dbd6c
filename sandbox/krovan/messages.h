// Reads the order requests of Krovan clients and encodes what the broker says, in version 3 of its protocol.
// A result may be several frames, back to back.
#pragma once

#include "sandbox/krovan/orders.h"

namespace velmar::sandbox {

enum class TBrokerState : std::uint8_t { bsDisconnected = 0, bsBrokerDisconnected = 3, bsBrokerConnected = 5 };

enum class TResultCode : std::uint8_t { rcSentToKrovan = 4, rcRejectedKrovan = 5, rcAccepted = 10 };

// Which series of messages has ended.
enum class TSeriesEnd : std::uint8_t {
  seOrders = 0,
  seReplayOrders = 2,
  sePositions = 4,
  sePermissions = 11,
  seAllPositions = 16
};

// A new order, a change or a cancel, with as much of the order as it states.
struct TOrderRequest {
  TOrder Order;
  std::string strPasswordDigest;
};

// These read what follows the message id.
TOrderRequest ReadNewOrder(TFieldReader& in);
TOrderRequest ReadChange(TFieldReader& in);
TOrderRequest ReadCancel(TFieldReader& in);

TBytes LoginResultFrame(TLoginCode code);
TBytes BrokerStateFrame(TBrokerState state);
// Description, permissions and accounts, the broker's own login, and the back office.
TBytes BrokerIntroductionFrames(const std::vector<TAccount>& accounts);
TBytes SubAccountFrames(const TAccount& account);
TBytes PasswordResultFrame(bool accepted);
// One wallet, as the wallet service announces a change outside a full list.
TBytes WalletFrame(const TWallet& wallet);
TBytes SeriesEndFrame(TSeriesEnd end, const std::string& account, const std::string& subAccount,
                      std::int64_t messageID);

// The first comes from the routing server itself, the second from the broker.
TBytes RoutingResultFrame(std::int64_t messageID, TResultCode code);
TBytes BrokerResultFrame(std::int64_t messageID, TResultCode code, std::string_view clOrdID,
                         std::string_view text = "");

enum class TDelivery { dlLive, dlDownload };

// The report, then the executions.
TBytes OrderFrames(const TOrder& order, TDelivery delivery);
TBytes OrderChecksumFrame(const std::string& account, const std::vector<const TOrder*>& orders);
TBytes TradeHistoryFrames(const std::string& account, const std::vector<TFill>& fills);
TBytes TradeChecksumFrame(const std::string& account, const std::vector<TFill>& fills);
// The open position, then the day's totals.
TBytes PositionFrames(const TPositionKey& key, const TPosition& position, TServerTime now, TDelivery delivery);
TBytes CustodyFrame(const std::string& account, const std::vector<std::pair<TPositionKey, TPosition>>& positions,
                    TServerTime now);

}  // namespace velmar::sandbox
