// The routing server (TLS), with one broker behind it. Orders outlive connections, so a client that comes back
// catches up through the history and the checksums. Requests of the services that it lacks (wallets, algorithms,
// reports and so on) are recorded and left unanswered; orders of kinds that it lacks are rejected.
#pragma once

#include <deque>

#include "sandbox/frame_server.h"
#include "sandbox/krovan/messages.h"
#include "sandbox/krovan/position_book.h"
#include "sandbox/zephel/zephel_server.h"

namespace velmar::sandbox {

enum class TOrderHandling {
  ohMatch,  // accepted, and filled in full once the market's best offer or a trade reaches the price
  ohRest,   // accepted, and filled only by FillOrder
  ohHold,   // pending until AcceptOrder or RejectOrder
};

class TKrovanServer final : public TFrameServer {
 public:
  // The ids of what clients send.
  enum TRequest : std::uint8_t {
    rqAlive = 0,
    rqCloseReason = 2,
    rqAck = 3,
    rqBroker = 4,
    rqBackOffice = 5,
    rqLogin = 6
  };

  // The inner types of broker requests.
  enum TBrokerRequest : std::uint8_t {
    bqNewOrder = 1,
    bqCancel = 2,
    bqChange = 3,
    bqOrderHistory = 4,
    bqOrderChecksum = 7,
    bqSubAccounts = 10,
    bqTradeChecksum = 13,
    bqPositions = 27,
    bqValidatePassword = 29,
    bqPositionStrategy = 35,
    bqOrderStrategy = 36,
    bqChangeStrategy = 39,
    bqCross = 62,
    bqTradeHistory = 67,
    bqAction = 72,
  };

  TKrovanServer(TVenue& venue, const TIdentity& identity, TZephelServer& market, std::vector<TAccount> accounts);
  ~TKrovanServer() override;

  void SetOrderHandling(TOrderHandling handling);
  // The next new order, change or cancel gets a rejecting result and has no effect.
  void RejectNextRequest(std::string text);
  void SetBrokerState(TBrokerState state);

  // Tells every client that is logged in of a wallet of one of the accounts.
  void AnnounceWallet(const TWallet& wallet);
  // An order that came in through another door, such as the broker's desk. Returns its client order id.
  std::string PlaceOrder(TOrder order);
  // These throw unless the order is open. A fill is dated now unless a time is given.
  void AcceptOrder(const std::string& clOrdID);
  void RejectOrder(const std::string& clOrdID, const std::string& text);
  void FillOrder(const std::string& clOrdID, std::int64_t quantity, double price,
                 std::optional<TServerTime> time = std::nullopt);
  void CancelOrder(const std::string& clOrdID);

  // Oldest first.
  std::vector<TOrder> Orders() const;
  // Waits until there are `count` orders, and returns the last of these.
  TOrder WaitForOrder(std::size_t count = 1) const;
  TPosition Position(const TPositionKey& key) const;
  // How many broker requests of this type have been handled.
  int RequestCount(TBrokerRequest type) const;
  // The message ids of the requests of this type that were handled, oldest first.
  std::vector<std::int64_t> RequestIDs(TBrokerRequest type) const;
  void WaitForRequests(TBrokerRequest type, int count = 1) const;
  // When the last order report was handed to the clients' connections, on the monotonic clock, in nanoseconds; 0 before
  // the first. For a bench that times how long the client takes to tell its host.
  std::int64_t LastReportTime() const;

 private:
  struct TRoutingSession : TSession {
    bool bFollowsPositions = false;
  };

  std::unique_ptr<TSession> NewSession() const override { return std::make_unique<TRoutingSession>(); }
  void Handle(TSession& session, const TBytes& frame) override;
  TBytes HardLogoutFrame(const TFields& body) const override;

  void HandleLogin(TSession& session, TFieldReader& in);
  void HandleBrokerRequest(TRoutingSession& session, TFieldReader& in);
  void HandleBackOfficeRequest(const TSession& session, TFieldReader& in) const;
  void SendOrderHistory(const TSession& session, std::int64_t messageID, TFieldReader& in) const;
  void SendOrderChecksum(const TSession& session, const std::string& account) const;
  void SendTradeHistory(const TSession& session, std::int64_t messageID, TFieldReader& in) const;
  void SendPositions(const TSession& session, std::int64_t messageID) const;

  void HandleOrderRequest(const TSession& session, TBrokerRequest type, std::int64_t messageID, TOrderRequest request);
  bool IsRoutingPassword(const std::string& digest) const;
  // Why the request cannot be carried out; empty if it can.
  std::string Objection(TBrokerRequest type, const TOrderRequest& request);
  std::string ObjectionToOrder(const TOrder& order) const;
  void Enter(TOrder order);
  void Match(TOrder& order, const TTrade* trade);
  void MatchArrival(TOrder& order);
  void Report(TOrder& order, TOrderEvent event, std::optional<TServerTime> time = std::nullopt);

  const TAccount* FindAccount(const std::string& id) const;
  TOrder* FindOpenOrder(const std::string& clOrdID);
  TOrder& OpenOrder(const std::string& clOrdID);
  std::vector<const TOrder*> OrdersOf(const std::string& account) const;
  std::vector<TFill> EarlierDaysFills(const std::string& account) const;
  std::vector<std::pair<TPositionKey, TPosition>> PositionsOf(const std::string& account,
                                                              const std::string& subAccount) const;

  TZephelServer& m_Market;
  const std::vector<TAccount> m_lstAccounts;
  const std::string m_strRoutingDigest;  // of the user's routing password, as clients send it
  std::deque<TOrder> m_lstOrders;
  TPositionBook m_Positions;  // of m_lstOrders
  std::int64_t m_nLastEventID = 0;
  std::int64_t m_nLastReportTime = 0;  // steady clock, nanoseconds
  TOrderHandling m_Handling = TOrderHandling::ohMatch;
  TBrokerState m_BrokerState = TBrokerState::bsBrokerConnected;
  std::optional<std::string> m_strNextRejection;
  std::array<int, 256> m_arRequestCounts{};
  std::map<TBrokerRequest, std::vector<std::int64_t>> m_dctRequestIDs;
};

}  // namespace velmar::sandbox
