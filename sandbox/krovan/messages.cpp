/*
 * Turns accounts, orders, fills and positions into the bytes of reply frames, and reads order
 * requests back out of their bodies. A reply is built field by field, gets the broker's id and an
 * inner type in front if it is a broker or back-office message, and is then wrapped under its
 * outer id; several results hold more than one whole frame, back to back. The sequence of the
 * calls is the wire format, so moving one changes the protocol. Reports and checksums share the
 * helpers that write their numbers, which keeps the sums in step with what is sent. Nothing is
 * remembered between calls.
 */
#include "sandbox/krovan/messages.h"

#include <numeric>

#include "sandbox/info/reference_files.h"

namespace velmar::sandbox {
namespace {

// The outer id of a frame. Bodies under orBroker and orBackOffice go on with a broker id and a
// second type, from the enums below.
enum TOuterReply : std::uint8_t {
  orLoginResult = 1,
  orServiceState = 4,
  orBroker = 5,
  orResult = 6,
  orBackOffice = 7,
  orWallet = 16
};

enum TBrokerReply : std::uint8_t {
  brLoginResult = 0,
  brAccount = 1,
  brResult = 2,
  brOrder = 3,
  brExecutions = 5,
  brOrderChecksum = 6,
  brDescription = 7,
  brSeriesEnd = 10,
  brSubAccount = 11,
  brTradeChecksum = 14,
  brOpenPosition = 24,
  brDailyPosition = 25,
  brPermission = 46,
  brTradeHistory = 68,
};

enum TBackOfficeReply : std::uint8_t { boCustody = 100, boDescription = 101 };

constexpr std::uint8_t kProtocolVersion = 3;
constexpr std::uint8_t kNone = 200;    // of most codes
constexpr std::uint8_t kOfficial = 1;  // the status of a position's prices and quantities

TBytes BrokerFrame(TBrokerReply type, const TFields& body) {
  return Frame(orBroker, TFields().U16(kBrokerID).U8(type).Append(body));
}

TBytes BackOfficeFrame(TBackOfficeReply type, const TFields& body) {
  return Frame(orBackOffice, TFields().U16(kBrokerID).U8(type).Append(body));
}

// Keeps the low byte only, so an enumerator sent this way must lie between 0 and 255.
std::uint8_t Code(auto enumerator) { return static_cast<std::uint8_t>(enumerator); }

std::uint8_t SideCode(TSide side) { return side == TSide::sdBuy ? 1 : 2; }

// The length goes high byte first: the seven letters of Sandbox follow the bytes 00 07.
TFields BigEndianText(std::string_view text) { return TFields().U16BigEndian(text.size()).Raw(text); }

// Packs the items, so many at a time, into as many frames as they need, and into one if there are none.
TBytes InFrames(const std::vector<TFields>& items, const auto& frameOf) {
  constexpr std::size_t kItemsPerFrame = 40;  // a block of trades may not inflate to more than 4096 bytes
  TFields frames;
  std::size_t next = 0;
  // The body runs once even without items, which gives one frame with count 0 that is marked as
  // the last. With 85 items the frames hold 40, 40 and 5, and the third is the last; exactly 40
  // make a single frame.
  do {
    TFields batch;
    std::size_t count = 0;
    for (; count < kItemsPerFrame && next < items.size(); ++count) batch.Append(items[next++]);
    frames.Raw(frameOf(batch, count, next == items.size()));
  } while (next < items.size());
  return frames.Bytes();
}

// Requests

TOrderRequest ReadSender(TFieldReader& in) {
  TOrderRequest request;
  request.Order.strAccount = in.Text8();
  request.strPasswordDigest = in.Text8();
  return request;
}

void ReadAsset(TFieldReader& in, TOrder& order) {
  order.strTicker = in.Text8();
  order.cExchange = static_cast<char>(in.U8());
}

void ReadTerms(TFieldReader& in, TOrderTerms& terms) {
  terms.dPrice = in.Double();
  terms.nQuantity = in.I64();
  terms.Validity = TValidity{in.U8()};
  terms.dtValidity = in.Double();
  // Not checked here: ObjectionToTerms refuses unsupported kinds, so the client gets an answer
  // with a reason instead of an exception being thrown.
  terms.Kind = TOrderKind{in.U8()};
  const std::uint8_t side = in.U8();
  if (side != 1 && side != 2) throw EWireError("An order that neither buys nor sells");
  terms.Side = side == 1 ? TSide::sdBuy : TSide::sdSell;
  terms.nStopType = in.U8();
  terms.dStopPrice = in.Double();
  // These 32 bytes are kept as they came, because OrderNumbers sends them back and they count in
  // the checksum.
  terms.OtherStopPrices = in.Raw(32);
}

// Bytes left over mean that the request has another layout than the one just read, so the fields
// before them cannot be relied on either.
void ReadLastTexts(TFieldReader& in, int count) {
  while (count-- > 0) in.Text8();
  if (!in.AtEnd()) throw EWireError("Bytes after the last field of an order request");
}

// The broker

TFields Names() { return BigEndianText("Sandbox").Append(BigEndianText("Sandbox Brokerage")).I32(kAgents[0].nID); }

TBytes DescriptionFrame() {
  constexpr std::uint8_t kDirectAccess = 3;
  TFields out = Names().U8(kDirectAccess);
  out.Zeros(3).U8(true).Zeros(5);  // no OCO, control or live balance; swing trades; no schedule or server-side risk
  out.U8(true).U8(false).I32(-1);  // orders need the routing password; no live margin; no routing agent
  return BrokerFrame(brDescription, out.Zeros(4).U8(0));  // no locate, routes, actions or buying power; a B3 broker
}

TBytes PermissionFrame(std::uint8_t exchangeGroup) {
  using enum TOrderKind;
  using enum TValidity;
  TFields out;
  out.U8(exchangeGroup).U8(true).U8(2).U32(0).U32(1002);  // stops can be changed; normal and day trades
  // The count must equal the length of the list that follows it. The same goes for the four order
  // kinds further down, which are those that ObjectionToTerms lets through.
  out.U8(5);
  for (const auto validity : {vaDay, vaGoodTillCancel, vaImmediateOrCancel, vaFillOrKill, vaGoodTillDate})
    out.U8(Code(validity));
  out.U8(4);
  for (const auto kind : {okMarket, okLimit, okStop, okStopLimit}) out.U8(Code(kind));
  // No iceberg; enabled; no orders by value; position and margin modes left unsaid; no crosses.
  return BrokerFrame(brPermission, out.U8(false).U8(true).U8(false).U8(255).U8(255).U8(false));
}

TBytes AccountFrame(const TAccount& account, bool last) {
  constexpr std::uint8_t kOwner = 0, kOffice = 5, kB3Account = 3, kFunded = 1;
  TFields out;
  out.Text8(account.strID).Text8(account.strHolder).U8(true).U8(true).U8(last);  // valid; one of a list
  // An account with sub-accounts goes out as kOffice, any other as kOwner.
  out.U8(account.SubAccounts.empty() ? kOwner : kOffice).U8(kCurrencyReal).U8(std::size(kExchanges));
  for (const TExchange& exchange : kExchanges) out.U8(exchange.cCode);
  return BrokerFrame(brAccount, out.U8(kB3Account).U8(kFunded));
}

TBytes ServiceStateFrame(std::uint8_t service, TBrokerState state, std::uint8_t version) {
  return Frame(orServiceState, TFields().U8(service).I64(kBrokerID).U8(Code(state)).U8(version));
}

// Orders

std::uint32_t ByteSum(const TFields& fields) {
  // Adds the byte values modulo 2^32, so 01 02 FF gives 258. Where a byte stands makes no
  // difference, which lets Checksum add the ticker and the ids after the numbers although a report
  // sends them before.
  return std::accumulate(fields.Bytes().begin(), fields.Bytes().end(), 0u);
}

// The second and third ids are built from the first each time, so they need no storage: SFF-3
// gives B-SFF-3 and X-SFF-3.
std::array<std::string, 3> OrderIDs(const TOrder& order) {
  return {order.strClOrdID, "B-" + order.strClOrdID, "X-" + order.strClOrdID};  // ours, the broker's, the exchange's
}

// The run of a report's fields from the price to the trade strategy, all of which count in the checksum.
TFields OrderNumbers(const TOrder& order) {
  const TOrderTerms& terms = order.Terms;
  TFields out;
  out.Double(terms.dPrice).I64(terms.nQuantity).U8(Code(terms.Validity)).Double(terms.dtValidity);
  out.U8(Code(terms.Kind)).U8(SideCode(terms.Side)).U8(Code(order.State));
  out.Double(order.AveragePrice()).I64(order.FilledQuantity()).I64(order.OpenQuantity());
  // The third date is the closing time: 0 while the order is open, and its last update after that.
  out.Double(ToDateTime(order.Created))
      .Double(ToDateTime(order.Updated))
      .Double(order.IsOpen() ? 0 : ToDateTime(order.Updated));
  out.U8(terms.nStopType).Double(terms.dStopPrice).Raw(terms.OtherStopPrices).U8(kNone);
  return out.I32(order.nTradeStrategy);
}

// Shared by the execution frames and the checksum, so that both cover the same numbers.
TFields ExecutionNumbers(const TExecution& execution) {
  return TFields().Double(ToDateTime(execution.Time)).I64(execution.nQuantity).Double(execution.dPrice).U8(0);
}

// FillOrder numbers an execution by its event, so these ids do not repeat from one order to
// another; event 12 gives E-12.
std::string ExecutionID(const TExecution& execution) { return "E-" + std::to_string(execution.nEventID); }

TBytes ReportFrame(const TOrder& order, TDelivery delivery) {
  TFields out;
  out.Text8(order.strAccount).Text8(order.strTicker).U8(order.cExchange);
  for (const std::string& id : OrderIDs(order)) out.Text8(id);
  out.Append(OrderNumbers(order)).Text16(order.strSubAccount).Text16(order.strMessage);
  out.I64(order.Terms.nMaxFloor).I64(-1);  // no algorithmic task
  // The flag in the middle announces execution frames, which OrderFrames appends under the same
  // condition.
  out.U8(Code(order.LastEvent)).U8(!order.Executions.empty()).U8(delivery == TDelivery::dlDownload);
  out.I64(order.nLocalID).I64(0).I64(order.nMessageID).Zeros(16);     // free of brokerage; reserved
  out.U8(order.nOrigin).U8(false).I32(order.nWalletID).Double(0);     // neither by value nor scheduled
  out.U8(kNone).I64(order.nLastEventID).I64(-1).I32(order.nHedgeID);  // no reject reason; no OCO strategy
  return BrokerFrame(brOrder,
                     out.Zeros(9).Text8("").Text8("").Text8("").U8(order.nClosingKind));  // operator, desk, memo
}

std::uint32_t Checksum(const TOrder& order) {
  // Texts go in as Raw, so their length prefixes do not count. The order's message is part of the
  // sum, so a new text can change it even if no number does.
  TFields summed = OrderNumbers(order).Raw(order.strTicker).U8(order.cExchange).Raw(order.strMessage);
  for (const std::string& id : OrderIDs(order)) summed.Raw(id);
  for (const TExecution& execution : order.Executions)
    summed.Append(ExecutionNumbers(execution)).Raw(ExecutionID(execution));
  return ByteSum(summed);
}

// Shared by the trade history and its checksum; a field added here enters both.
TFields FillNumbers(const TFill& fill) {
  TFields out;
  out.U8(fill.Order->cExchange).U8(SideCode(fill.Order->Terms.Side)).Double(ToDateTime(fill.Time));
  return out.I64(fill.nQuantity).Double(fill.dPrice).I64(fill.Order->nWalletID);
}

// Positions

TFields PositionHead(const TPositionKey& key, TDelivery delivery) {
  TFields out;
  out.Text8(key.strAccount).Text8(key.strSubAccount).U8(delivery == TDelivery::dlDownload);
  return out.Text8(key.strTicker).U8(key.cExchange);
}

// Three flags tell which holdings exist, and details follow for just those, in the same order. A
// position of 100 opened today has the flags 1, 1, 0 and two blocks of details. The sign of a
// quantity becomes a side, so -300 goes out as 300 on the sell side.
TBytes OpenPositionFrame(TFields out, const TPosition& position, TServerTime now) {
  const THolding holdings[] = {position.Today, position.Total, position.Yesterday};
  for (const THolding& holding : holdings) out.U8(holding.nQuantity != 0);
  out.U8(kOfficial).U8(kOfficial);
  for (const auto& [quantity, price] : holdings) {
    if (quantity != 0)
      out.U8(SideCode(quantity > 0 ? TSide::sdBuy : TSide::sdSell)).I64(std::abs(quantity)).Double(price);
  }
  const double date = ToDateTime(position.LastTrade.value_or(now));
  out.Double(date).I64(position.nOpenToSell).I64(position.nOpenToBuy).Zeros(5);  // not collateral; reserved
  out.I64(position.nLastEventID).I32(0).Double(date).Double(position.Total.dAveragePrice);
  return BrokerFrame(brOpenPosition, out.Double(0).I64(0));  // no brokerage; nothing borrowed
}

TFields Turnover(const THolding& bought, const THolding& sold) {
  return TFields().I64(bought.nQuantity).I64(sold.nQuantity).Double(bought.dAveragePrice).Double(sold.dAveragePrice);
}

TBytes DailyPositionFrame(TFields out, const TPosition& position) {
  // The consolidated figures count what was carried overnight as one more trade.
  THolding bought = position.BoughtToday;
  THolding sold = position.SoldToday;
  const auto& [carried, carriedPrice] = position.Yesterday;
  // A long position joins the bought side and a short one the sold side, as a positive number: 100
  // carried and 200 bought today give 300 bought. Both variables are copies, so today's own
  // figures stay untouched.
  if (carried != 0) (carried > 0 ? bought : sold).Add(std::abs(carried), carriedPrice);

  const TFields today = Turnover(position.BoughtToday, position.SoldToday);
  out.Append(today).U8(kOfficial).U8(kOfficial).Append(Turnover(bought, sold));
  out.Double(position.LastTrade ? ToDateTime(*position.LastTrade) : 0).I32(0);
  return BrokerFrame(brDailyPosition, out.Append(today).Double(0));  // no brokerage
}

}  // namespace

// Each call advances the reader, so the statements must keep this sequence. No client order id is
// read, because Enter makes one.
TOrderRequest ReadNewOrder(TFieldReader& in) {
  TOrderRequest request = ReadSender(in);
  TOrder& order = request.Order;
  ReadAsset(in, order);
  ReadTerms(in, order.Terms);
  order.nTradeStrategy = in.I32();
  order.strSubAccount = in.Text16();
  order.nLocalID = in.I64();
  order.Terms.nMaxFloor = in.I64();
  order.nOrigin = in.U8();
  order.nClosingKind = in.U8();
  order.nWalletID = in.Skip(9).I32();      // after a constant and the by-value flag
  order.nHedgeID = in.Skip(8).I32();       // after the schedule
  for (int i = 0; i < 3; ++i) in.Text8();  // operator, desk, memo
  ReadLastTexts(in.Skip(16), 2);           // call, reserved; quote, route
  return request;
}

// An order takes over only the terms from this request; the account and the id serve to find it.
TOrderRequest ReadChange(TFieldReader& in) {
  TOrderRequest request = ReadSender(in);
  ReadAsset(in, request.Order);
  request.Order.strClOrdID = in.Text8();
  ReadTerms(in, request.Order.Terms);
  request.Order.Terms.nMaxFloor = in.I64();
  ReadLastTexts(in.Skip(1), 1);  // origin; operator
  return request;
}

// A cancel names no asset and no terms. The terms keep their defaults, and Objection returns
// before it would look at them.
TOrderRequest ReadCancel(TFieldReader& in) {
  TOrderRequest request = ReadSender(in);
  request.Order.strClOrdID = in.Text8();
  ReadLastTexts(in.Skip(1), 1);  // origin; operator
  return request;
}

TBytes LoginResultFrame(TLoginCode code) {
  if (code != TLoginCode::lcOK) return Frame(orLoginResult, TFields().U8(Code(code)).Text16("Login refused").U16(0));
  return Frame(orLoginResult, TFields().U8(Code(code)).Text16("").U16(1).I32(kBrokerID).U16(0));
}

TBytes WalletFrame(const TWallet& wallet) {
  constexpr std::uint8_t kWalletDefinition = 9, kRunning = 2;
  TFields out;
  out.I64(wallet.nUserID).I32(kBrokerID).Text8(wallet.strAccount).Text16("").I64(wallet.nWalletID).U8(wallet.nType);
  out.Text8(wallet.strName).U8(kRunning).U8(false).U8(false).I32(0);  // not removed, not of a list, no strategy
  return Frame(orWallet, TFields().U16(kBrokerID).U8(kWalletDefinition).Append(out));
}

TBytes BrokerStateFrame(TBrokerState state) { return ServiceStateFrame(0, state, kProtocolVersion); }

// The end mark after the permissions has the message id -1, because they answer the login and not
// a request with an id of its own.
TBytes BrokerIntroductionFrames(const std::vector<TAccount>& accounts) {
  TFields frames;
  frames.Raw(DescriptionFrame()).Raw(PermissionFrame(0)).Raw(PermissionFrame(1));
  frames.Raw(SeriesEndFrame(TSeriesEnd::sePermissions, "", "", -1));
  // The last account is recognized by its address, so the loop variable must stay a reference; a
  // copy would never compare equal.
  for (const TAccount& account : accounts) frames.Raw(AccountFrame(account, &account == &accounts.back()));
  // The second 0 sets this apart from the answer to a password check, which has 1 there.
  frames.Raw(BrokerFrame(brLoginResult, TFields().U8(0).U8(0)));
  frames.Raw(ServiceStateFrame(1, TBrokerState::bsBrokerConnected, 1));
  return frames.Raw(BackOfficeFrame(boDescription, Names().U8(true).U8(false))).Bytes();  // custody, but no reports
}

// Gives one frame for each sub-account, and no bytes at all for an account without any. Here too
// the test for the last one needs a reference.
TBytes SubAccountFrames(const TAccount& account) {
  TFields frames;
  for (const std::string& id : account.SubAccounts) {
    TFields out;
    out.Text8(account.strID).Text8(id).Append(BigEndianText(account.strHolder + " " + id));
    out.U8(true).U8(true).I32(0).U8(true).U8(&id == &account.SubAccounts.back());  // valid, enabled, no plan, in a list
    frames.Raw(BrokerFrame(brSubAccount, out));
  }
  return frames.Bytes();
}

TBytes PasswordResultFrame(bool accepted) {
  constexpr std::uint8_t kPasswordInvalid = 2, kPasswordCheck = 1;
  return BrokerFrame(brLoginResult, TFields().U8(accepted ? 0 : kPasswordInvalid).U8(kPasswordCheck));
}

TBytes SeriesEndFrame(TSeriesEnd end, const std::string& account, const std::string& subAccount,
                      std::int64_t messageID) {
  return BrokerFrame(brSeriesEnd, TFields().Text8(account).U8(Code(end)).Text8(subAccount).I64(messageID));
}

TBytes RoutingResultFrame(std::int64_t messageID, TResultCode code) {
  return Frame(orResult, TFields().U16(kBrokerID).I64(messageID).U8(Code(code)).Text8(""));
}

TBytes BrokerResultFrame(std::int64_t messageID, TResultCode code, std::string_view clOrdID, std::string_view text) {
  // The text is cut to 255 characters, the most that a one-byte length can express.
  return BrokerFrame(brResult, TFields().I64(messageID).U8(Code(code)).Text8(clOrdID).Text8(text.substr(0, 255)));
}

// The report goes first, followed by all executions of the order so far and not just the newest,
// so a client that missed earlier reports still gets the full list.
TBytes OrderFrames(const TOrder& order, TDelivery delivery) {
  const TBytes report = ReportFrame(order, delivery);
  if (order.Executions.empty()) return report;
  std::vector<TFields> items;
  for (const TExecution& execution : order.Executions) {
    items.push_back(ExecutionNumbers(execution).Text8(ExecutionID(execution)).Double(0));  // no commission
  }
  const TBytes executions = InFrames(items, [&](const TFields& batch, std::size_t, bool last) {
    return BrokerFrame(brExecutions, TFields().Text8(order.strAccount).Text8(order.strClOrdID).U8(last).Append(batch));
  });
  return TFields().Raw(report).Raw(executions).Bytes();
}

TBytes OrderChecksumFrame(const std::string& account, const std::vector<const TOrder*>& orders) {
  std::uint32_t sum = 0;
  // The sum wraps modulo 2^32 and does not depend on the sequence of the orders. An empty list
  // gives sum 0 and count 0.
  for (const TOrder* order : orders) sum += Checksum(*order);
  return BrokerFrame(brOrderChecksum, TFields().Text8(account).U32(sum).Text8("").U32(orders.size()));
}

TBytes TradeHistoryFrames(const std::string& account, const std::vector<TFill>& fills) {
  std::vector<TFields> items;
  for (const TFill& fill : fills) {
    items.push_back(TFields().Text8(fill.Order->strClOrdID).Text8(fill.Order->strTicker).Append(FillNumbers(fill)));
  }
  return InFrames(items, [&](const TFields& batch, std::size_t count, bool last) {
    // An empty batch gets a block of no bytes, not the deflated form of nothing. The frame states
    // both the size before compression and that of the block.
    const TBytes block = count > 0 ? Deflate(batch.Bytes()) : TBytes();
    return BrokerFrame(brTradeHistory,
                       TFields().Text8(account).U32(batch.Size()).U32(count).U16(block.size()).Raw(block).U8(last));
  });
}

TBytes TradeChecksumFrame(const std::string& account, const std::vector<TFill>& fills) {
  // Covers the same fields that TradeHistoryFrames sends, but with the texts as Raw, without their
  // length prefixes.
  std::uint32_t sum = 0;
  for (const TFill& fill : fills)
    sum += ByteSum(FillNumbers(fill).Raw(fill.Order->strClOrdID).Raw(fill.Order->strTicker));
  return BrokerFrame(brTradeChecksum, TFields().Text8(account).Zeros(4).U32(fills.size()).U32(sum));
}

TBytes PositionFrames(const TPositionKey& key, const TPosition& position, TServerTime now, TDelivery delivery) {
  // Both frames begin with this head; each function receives its own copy and appends to it.
  const TFields head = PositionHead(key, delivery);
  return TFields().Raw(OpenPositionFrame(head, position, now)).Raw(DailyPositionFrame(head, position)).Bytes();
}

TBytes CustodyFrame(const std::string& account, const std::vector<std::pair<TPositionKey, TPosition>>& positions,
                    TServerTime now) {
  TFields out = TFields().Text8(account).U8(true);
  for (const auto& [key, position] : positions) {
    const std::int64_t held = position.Yesterday.nQuantity;  // today's trades have not settled
    // A position opened today has nothing carried over and is left out. The frame is built even if
    // it then lists no position.
    if (held == 0) continue;
    // All of it is available, and none is settling, blocked or set aside.
    out.Text16(key.strTicker).U8(key.cExchange).I64(held).I64(held).Zeros(7 * 8).I32(0).Text16("Free");
  }
  return BackOfficeFrame(boCustody, out.Double(ToDateTime(now)).Double(ToDateTime(StartOfDay(now))));
}

}  // namespace velmar::sandbox
