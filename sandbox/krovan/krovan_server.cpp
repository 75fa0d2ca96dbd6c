// Logins, and the requests that only read: histories, checksums and positions.
#include "sandbox/krovan/krovan_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace velmar::sandbox {
namespace {

enum TReply : std::uint8_t { rpAck = 3, rpHardLogout = 23 };

constexpr std::uint8_t kLoginFormat = 42;
constexpr std::uint8_t kCustodyRequest = 12;

// The fields are read in wire order, which works because a braced initializer evaluates its
// members from left to right. A login that does not leave exactly five bytes throws before its
// credentials are tried.
TCredentials ReadLogin(TFieldReader& in) {
  if (in.U8() != kLoginFormat) throw EWireError("Unknown login format");
  in.Skip(5);  // client version, language
  if (TServiceCode{in.U8()} != TServiceCode::scKrovan) throw EWireError("A login for another service");
  TCredentials credentials{in.Skip(1).U8(), in.Text16(), in.Text16()};
  if (in.Remaining() != 5) throw EWireError("A login must end with a platform and a process id");
  return credentials;
}

struct TRequestHead {
  std::uint16_t nBrokerID;
  std::int64_t nMessageID;
  std::uint8_t nType;
};

// As clients send it: the digest's hexadecimal digits in lower case.
std::string RoutingDigest(const TUser& user) {
  // Lower case matters, because IsRoutingPassword compares the two texts exactly.
  std::string digest = Md5Text(user.strRoutingPassword);
  std::ranges::transform(digest, digest.begin(), [](char digit) { return static_cast<char>(std::tolower(digit)); });
  return digest;
}

// The message id comes twice, around the type. If the two differ, the body is not laid out as
// expected, and nothing after the head could be relied on.
TRequestHead ReadHead(TFieldReader& in) {
  const TRequestHead head{in.U16(), in.I64(), in.U8()};
  if (in.I64() != head.nMessageID) throw EWireError("The two message ids of a request differ");
  return head;
}

}  // namespace

// The market is kept by reference and must outlive this server, whose destructor still calls it.
// Start runs in the body, once the members that a login needs are set.
TKrovanServer::TKrovanServer(TVenue& venue, const TIdentity& identity, TZephelServer& market,
                             std::vector<TAccount> accounts)
    : TFrameServer(venue, "Krovan"),
      m_Market(market),
      m_lstAccounts(std::move(accounts)),
      m_strRoutingDigest(RoutingDigest(venue.User())) {
  Start(LengthPrefixed, identity);
  m_Market.SetMoveHandler([this](const TListing& listing, const TTrade* trade) {
    // Match may trigger or fill an order but adds none, so the loop over the deque stays valid.
    for (TOrder& order : m_lstOrders) {
      if (order.strTicker == listing.Instrument().strTicker) Match(order, trade);
    }
  });
}

TKrovanServer::~TKrovanServer() {
  // The handler captured this, so it is removed before anything else goes. Stop follows while the
  // members that Handle uses still exist.
  m_Market.SetMoveHandler({});
  Stop();
}

void TKrovanServer::SetBrokerState(TBrokerState state) {
  // The state is stored as well as sent, because HandleLogin repeats it to clients that arrive
  // later, and Objection refuses order requests while it is not bsBrokerConnected.
  const auto lock = m_Venue.Lock();
  m_BrokerState = state;
  Broadcast(BrokerStateFrame(state));
}

void TKrovanServer::AnnounceWallet(const TWallet& wallet) {
  const auto lock = m_Venue.Lock();
  // The wallet is not kept, so a client that logs in afterwards does not hear of it.
  Broadcast(WalletFrame(wallet));
}

std::vector<TOrder> TKrovanServer::Orders() const {
  const auto lock = m_Venue.Lock();
  return {m_lstOrders.begin(), m_lstOrders.end()};
}

// Counts from 1: WaitForOrder(3) returns the element at index 2, and a count of 0 makes at()
// throw. Orders are never removed, so the element is still there when the lock is taken after the
// wait.
TOrder TKrovanServer::WaitForOrder(std::size_t count) const {
  m_Venue.WaitFor(fmt::format("{} orders", count), [&] { return m_lstOrders.size() >= count; });
  const auto lock = m_Venue.Lock();
  return m_lstOrders.at(count - 1);
}

TPosition TKrovanServer::Position(const TPositionKey& key) const {
  const auto lock = m_Venue.Lock();
  return m_Positions.Position(key, m_Venue.Now());
}

int TKrovanServer::RequestCount(TBrokerRequest type) const {
  const auto lock = m_Venue.Lock();
  return m_arRequestCounts[type];
}

std::int64_t TKrovanServer::LastReportTime() const {
  const auto lock = m_Venue.Lock();
  return m_nLastReportTime;
}

std::vector<std::int64_t> TKrovanServer::RequestIDs(TBrokerRequest type) const {
  const auto lock = m_Venue.Lock();
  const auto found = m_dctRequestIDs.find(type);
  return found == m_dctRequestIDs.end() ? std::vector<std::int64_t>{} : found->second;
}

void TKrovanServer::WaitForRequests(TBrokerRequest type, int count) const {
  m_Venue.WaitFor(fmt::format("{} broker requests of type {}", count, int{type}),
                  [&] { return RequestCount(type) >= count; });
}

TBytes TKrovanServer::HardLogoutFrame(const TFields& body) const { return Frame(rpHardLogout, body); }

void TKrovanServer::Handle(TSession& session, const TBytes& frame) {
  TFieldReader in = ReadBody(frame);
  // The second byte of a frame is its outer type. Login and ack are answered on any connection,
  // the ack with the client's own number; the rest is dropped until a login has succeeded.
  if (frame[1] == rqLogin) return HandleLogin(session, in);
  if (frame[1] == rqAck) return session.Send(Frame(rpAck, TFields().Double(in.Double())));
  if (!session.bLogged) return;
  // NewSession makes every session of this server a TRoutingSession, so the cast holds.
  if (frame[1] == rqBroker) return HandleBrokerRequest(static_cast<TRoutingSession&>(session), in);
  if (frame[1] == rqBackOffice) return HandleBackOfficeRequest(session, in);
}

void TKrovanServer::HandleLogin(TSession& session, TFieldReader& in) {
  session.Send(LoginResultFrame(LogIn(session, ReadLogin(in))));
  if (!session.bLogged) return;
  session.Send(Heartbeat());  // the client needs the date before it asks for the day's orders
  session.Send(BrokerStateFrame(m_BrokerState));
  session.Send(BrokerIntroductionFrames(m_lstAccounts));
}

void TKrovanServer::HandleBrokerRequest(TRoutingSession& session, TFieldReader& in) {
  const auto [brokerID, messageID, type] = ReadHead(in);
  // A request for another broker is answered, but enters neither the counts nor the recorded ids.
  if (brokerID != kBrokerID) return session.Send(RoutingResultFrame(messageID, TResultCode::rcRejectedKrovan));
  ++m_arRequestCounts[type];
  m_dctRequestIDs[static_cast<TBrokerRequest>(type)].push_back(messageID);
  switch (type) {
    // The body is read before HandleOrderRequest is entered, so a malformed request throws before
    // an answer is sent or an order is touched.
    case bqNewOrder: return HandleOrderRequest(session, bqNewOrder, messageID, ReadNewOrder(in));
    case bqChange: return HandleOrderRequest(session, bqChange, messageID, ReadChange(in));
    case bqCancel: return HandleOrderRequest(session, bqCancel, messageID, ReadCancel(in));
    case bqValidatePassword: return session.Send(PasswordResultFrame(IsRoutingPassword(in.Text8())));
    case bqOrderHistory: return SendOrderHistory(session, messageID, in);
    case bqOrderChecksum: return SendOrderChecksum(session, in.Text8());
    case bqTradeHistory: return SendTradeHistory(session, messageID, in);
    case bqTradeChecksum: {
      const std::string account = in.Text8();
      return session.Send(TradeChecksumFrame(account, EarlierDaysFills(account)));
    }
    case bqSubAccounts:
      if (const TAccount* account = FindAccount(in.Text8())) session.Send(SubAccountFrames(*account));
      return;
    case bqPositions:
      // Nonzero brings a full download now and live frames from Report at each later event. Zero
      // ends the live frames and gets no answer.
      session.bFollowsPositions = in.U8();
      if (session.bFollowsPositions) SendPositions(session, messageID);
      return;
    // Left unanswered, these would make the client give up the connection.
    case bqPositionStrategy:
    case bqOrderStrategy:
    case bqChangeStrategy:
    case bqCross:
    case bqAction:
      return session.Send(BrokerResultFrame(messageID, TResultCode::rcRejectedKrovan, "", "Not supported"));
  }
}

void TKrovanServer::HandleBackOfficeRequest(const TSession& session, TFieldReader& in) const {
  // A zero flag after the head ends the request without an answer. An empty account asks for all
  // of them, and each gets its own frame, with what the account itself holds but not its
  // sub-accounts.
  if (ReadHead(in).nType != kCustodyRequest || !in.U8()) return;
  const std::string wanted = in.Text8();
  for (const TAccount& account : m_lstAccounts) {
    if (!wanted.empty() && wanted != account.strID) continue;
    session.Send(CustodyFrame(account.strID, PositionsOf(account.strID, ""), m_Venue.Now()));
  }
}

// There are no orders to replay, so that flag brings the end mark alone. Otherwise a closed order
// is sent if its last update lies between start and end, both included, and an open one if
// earlierDays is zero, whatever the dates. With a range from the 3rd to the 4th, an order filled
// on the 2nd is left out, while one open since the 1st is sent.
void TKrovanServer::SendOrderHistory(const TSession& session, std::int64_t messageID, TFieldReader& in) const {
  const std::string account = in.Text8();
  const TServerTime start = FromDateTime(in.Double());
  const TServerTime end = FromDateTime(in.Double());
  const bool replay = in.U8();
  const std::string subAccount = in.Text8();
  const bool earlierDays = in.U8();
  if (replay) return session.Send(SeriesEndFrame(TSeriesEnd::seReplayOrders, account, subAccount, messageID));

  for (const TOrder* order : OrdersOf(account)) {
    if (!subAccount.empty() && order->strSubAccount != subAccount) continue;
    // An open order belongs to today, however old it is.
    if (order->IsOpen() ? !earlierDays : start <= order->Updated && order->Updated <= end) {
      session.Send(OrderFrames(*order, TDelivery::dlDownload));
    }
  }
  // Sent even if no order matched, so that the client learns that the answer is complete.
  session.Send(SeriesEndFrame(TSeriesEnd::seOrders, account, subAccount, messageID));
}

void TKrovanServer::SendOrderChecksum(const TSession& session, const std::string& account) const {
  std::vector<const TOrder*> orders = OrdersOf(account);
  const TServerTime today = StartOfDay(m_Venue.Now());
  // Leaves the open orders and those closed today. One filled yesterday at 16:00 drops out; one
  // open since last week counts.
  std::erase_if(orders, [&](const TOrder* order) { return !order->IsOpen() && order->Updated < today; });
  session.Send(OrderChecksumFrame(account, orders));
}

void TKrovanServer::SendTradeHistory(const TSession& session, std::int64_t messageID, TFieldReader& in) const {
  const std::string account = in.Text8();
  const TServerTime newestKnown = FromDateTime(in.Double());
  std::vector<TFill> fills = EarlierDaysFills(account);
  // The bound itself is excluded: if the client knows trades up to 15:00, a fill at 15:00 is
  // dropped and one at 15:01 is sent.
  std::erase_if(fills, [&](const TFill& fill) { return fill.Time <= newestKnown; });
  session.Send(TradeHistoryFrames(account, fills));
  // The trades carry no message id, so the client counts the request as unanswered until this.
  session.Send(RoutingResultFrame(messageID, TResultCode::rcAccepted));
}

void TKrovanServer::SendPositions(const TSession& session, std::int64_t messageID) const {
  for (const TAccount& account : m_lstAccounts) {
    // The empty id stands for the account itself and goes first. An account with two sub-accounts
    // thus gets three end marks, one for each holder even if it has no positions.
    std::vector<std::string> holders = account.SubAccounts;
    holders.insert(holders.begin(), "");
    for (const std::string& subAccount : holders) {
      for (const auto& [key, position] : PositionsOf(account.strID, subAccount)) {
        session.Send(PositionFrames(key, position, m_Venue.Now(), TDelivery::dlDownload));
      }
      session.Send(SeriesEndFrame(TSeriesEnd::sePositions, account.strID, subAccount, messageID));
    }
  }
  session.Send(SeriesEndFrame(TSeriesEnd::seAllPositions, "", "", messageID));
}

const TAccount* TKrovanServer::FindAccount(const std::string& id) const {
  const auto account = std::ranges::find(m_lstAccounts, id, &TAccount::strID);
  return account == m_lstAccounts.end() ? nullptr : &*account;
}

// Oldest first. The pointers survive the entry of later orders, because appending to a deque does
// not move its elements.
std::vector<const TOrder*> TKrovanServer::OrdersOf(const std::string& account) const {
  std::vector<const TOrder*> orders;
  for (const TOrder& order : m_lstOrders) {
    if (order.strAccount == account) orders.push_back(&order);
  }
  return orders;
}

// A client takes today's trades from today's orders.
std::vector<TFill> TKrovanServer::EarlierDaysFills(const std::string& account) const {
  std::vector<TFill> fills = FillsOf(OrdersOf(account));
  // A fill dated exactly at the start of the day counts as today's and is removed.
  std::erase_if(fills, [today = StartOfDay(m_Venue.Now())](const TFill& fill) { return fill.Time >= today; });
  return fills;
}

std::vector<std::pair<TPositionKey, TPosition>> TKrovanServer::PositionsOf(const std::string& account,
                                                                           const std::string& subAccount) const {
  std::vector<std::pair<TPositionKey, TPosition>> positions;
  for (const TPositionKey& key : m_Positions.KeysOf(account)) {
    // The match is exact, so an empty sub-account selects what the account itself holds, not a
    // total over its sub-accounts.
    if (key.strSubAccount == subAccount) positions.emplace_back(key, Position(key));
  }
  return positions;
}

}  // namespace velmar::sandbox
