// What clients ask of the market-data server.
#include "sandbox/zephel/zephel_server.h"

#include "sandbox/zephel/framing.h"

namespace velmar::sandbox {
namespace {

using enum TStream;

enum TReply : std::uint8_t {
  rpClock = 3,
  rpLoginResult = 6,
  rpAck = 65,
  rpAssetRemoved = 73,
  rpExchangeInfo = 74,
  rpTimeZone = 91,
  rpSubscribeResult = 107,
  rpHardLogout = 110,
};

constexpr std::uint8_t kLoginProtocol = 23;
constexpr std::uint8_t kSubscribed = 0;
constexpr std::uint8_t kUnknownAsset = 1;
constexpr std::uint8_t kAlreadySubscribed = 2;

// Reads the fields in the order in which they travel, so the skips matter as much as the reads:
// one byte too few or too many shifts all that follows. A login of another protocol or for another
// service throws before any credentials are returned.
TCredentials ReadLogin(TFieldReader& in) {
  in.Skip(4).Text8();  // client version, computer
  if (in.Skip(1).U8() != kLoginProtocol) throw EWireError("Unknown login protocol");
  in.Skip(1);  // hard login
  // Braces evaluate their items from left to right, which makes it sound to read several fields in
  // one initializer. ReadSerie and ReadHistoryRequest depend on the same rule.
  TCredentials credentials{in.U8(), in.Text16(), in.Text16()};
  in.Text8();  // MAC address
  if (TServiceCode{in.Skip(5).U8()} != TServiceCode::scZephel) throw EWireError("A login for another service");
  return credentials;
}

// The exchange, then the ticker after a count of one byte or two.
TAssetName ReadAsset(TFieldReader& in, std::string (TFieldReader::*readTicker)()) {
  // Read into a local first, because the exchange travels before the ticker but comes second in
  // TAssetName.
  const char exchange = static_cast<char>(in.U8());
  return {(in.*readTicker)(), exchange};
}

TAssetName ReadAsset8(TFieldReader& in) { return ReadAsset(in, &TFieldReader::Text8); }

TAssetName ReadAsset16(TFieldReader& in) { return ReadAsset(in, &TFieldReader::Text16); }

TSerieName ReadSerie(TFieldReader& in, TAssetName asset) { return {std::move(asset), in.U8(), in.I32(), in.I32()}; }

THistoryRequest ReadHistoryRequest(TFieldReader& in) {
  THistoryRequest request{ReadSerie(in, ReadAsset16(in)),
                          {FromDateTime(in.Double()), in.U32()},
                          {FromDateTime(in.Double()), in.U32()},
                          in.I64()};
  // A zero end date stands for no end. As the latest possible time it lets later code compare
  // dates without a special case.
  if (request.Last.Time == FromDateTime(0)) request.Last.Time = TServerTime::max();
  return request;
}

TBytes SubscribeResultFrame(std::int64_t requestID, std::uint8_t result) {
  return ZephelReply(rpSubscribeResult, TFields().U8(0).VarInt(requestID).U8(result).Text16(""));
}

// A request with an id gets a result that carries the id; one without is told by ticker and
// exchange instead.
TBytes UnknownAssetFrame(const TAssetName& asset, std::optional<std::int64_t> requestID) {
  if (requestID) return SubscribeResultFrame(*requestID, kUnknownAsset);
  return ZephelReply(rpAssetRemoved, TFields().VarInt(-1).U8(asset.cExchange).VarText(asset.strTicker));
}

}  // namespace

TZephelServer::TZephelServer(TVenue& venue, const std::vector<TInstrument>& instruments)
    : TFrameServer(venue, "Zephel") {
  for (const TInstrument& instrument : instruments) {
    // The number is worked out before the insertion, so the first listing gets 1 and the next 2. A
    // ticker that comes twice keeps its first listing and uses up no number.
    m_dctListings.try_emplace(instrument.strTicker, instrument, std::ssize(m_dctListings) + 1);
  }
  // Comes last, so that the listings are complete before anything is served from them.
  Start(ZephelRequestLength, std::nullopt);
}

TBytes TZephelServer::Heartbeat() const { return ZephelReply(rpClock, TFields().Double(ToDateTime(m_Venue.Now()))); }

TBytes TZephelServer::HardLogoutFrame(const TFields& body) const { return ZephelReply(rpHardLogout, body); }

// The key is made once and then kept, since the login that answers a certificate must be decrypted
// with the same key.
const TKeyExchange& TZephelServer::KeyExchange() { return m_KeyExchange ? *m_KeyExchange : m_KeyExchange.emplace(); }

// The cases of the switch are open to a client that has not logged in; any other request is
// dropped until it has. The second byte of a frame is its id.
void TZephelServer::Handle(TSession& session, const TBytes& frame) {
  TFieldReader in = ReadZephelRequest(frame);
  switch (frame[1]) {
    case rqKey: return session.Send(KeyExchange().CertificateFrame());
    // The decrypted frame is a plain login and takes the same path as one. It is a temporary that
    // lasts until HandleLogin returns.
    case rqEncryptedLogin: return HandleLogin(session, ReadZephelRequest(KeyExchange().DecryptLogin(frame)));
    case rqPlainLogin: return HandleLogin(session, in);
    case rqAck: return session.Send(ZephelReply(rpAck, TFields().Double(in.Double())));
  }
  // The cast holds because NewSession makes no other kind of session.
  if (session.bLogged) HandleRequest(static_cast<TFeedSession&>(session), frame[1], in);
}

void TZephelServer::HandleLogin(TSession& session, TFieldReader in) {
  // The result is sent whether or not the login succeeds; the time zone, the clock and the
  // exchanges follow only on success.
  const TLoginCode code = LogIn(session, ReadLogin(in));
  session.Send(ZephelReply(rpLoginResult, TFields().U8(static_cast<std::uint8_t>(code))));
  if (!session.bLogged) return;
  session.Send(ZephelReply(rpTimeZone, TFields().I32(kServerUtcOffset.count())));
  session.Send(Heartbeat());
  for (const auto& [code, name] : kExchanges) {
    // Neither a replay, nor crypto, nor delayed.
    session.Send(ZephelReply(rpExchangeInfo, TFields().U8(code).VarText(name).Zeros(4)));
  }
}

// An id without a case here, such as rqAlive, gets no answer.
void TZephelServer::HandleRequest(TFeedSession& session, std::uint8_t id, TFieldReader& in) {
  switch (id) {
    case rqSerie: return HandleSerieRequest(session, in);
    case rqSubscribeOfferBook: return Subscribe(session, ReadAsset8(in), stOfferBook);
    case rqUnsubscribeOfferBook: return Unsubscribe(session, ReadAsset8(in), stOfferBook);
    case rqSubscribePriceBook: return Subscribe(session, ReadAsset8(in), stPriceBook);
    case rqUnsubscribePriceBook: return Unsubscribe(session, ReadAsset8(in), stPriceBook);
    case rqUnsubscribeTinyBook: return Unsubscribe(session, ReadAsset16(in), stTinyBook);
    case rqSubscribeTinyBook: {
      // Read in a statement of its own: the order in which a call's arguments are evaluated is not
      // fixed, so the request id might otherwise be read first.
      const TAssetName asset = ReadAsset16(in);
      return Subscribe(session, asset, stTinyBook, in.I64());
    }
    case rqTickerInfo: {
      const std::int64_t requestID = in.I64();
      const TAssetName asset = ReadAsset8(in);
      return session.Send(TickerInfoFrame(requestID, asset, FindListing(asset)));
    }
    case rqAdjustments: {
      // Here the ticker travels before the exchange, the reverse of what ReadAsset expects.
      const TAssetName asset{in.Text8(), static_cast<char>(in.U8())};
      return session.Send(AdjustmentFrames(asset, FindListing(asset), FromDateTime(in.Double())));
    }
    case rqHistory: {
      const THistoryRequest request = ReadHistoryRequest(in);
      return session.Send(HistoryFrames(request, FindListing(request.Serie.Asset)));
    }
    case rqChecksum: {
      const TAssetName asset = ReadAsset16(in);
      // Eight bytes lie between the asset and the rest of the serie, so the asset has to be read
      // before the skip.
      return session.Send(ChecksumFrame(ReadSerie(in.Skip(8), asset), FindListing(asset), m_Venue.Now()));
    }
  }
}

void TZephelServer::HandleSerieRequest(TFeedSession& session, TFieldReader& in) {
  const bool subscribe = in.U8();
  // The asset is an argument, so it is read before ReadSerie takes the fields behind it.
  const TSerieName serie = ReadSerie(in, ReadAsset16(in));
  const std::int64_t requestID = in.Skip(1).I64();  // after the frequency
  if (!serie.IsTrades() && !serie.IsDaily()) return;
  const TStream stream = serie.IsTrades() ? stTrades : stDaily;
  subscribe ? Subscribe(session, serie.Asset, stream, requestID) : Unsubscribe(session, serie.Asset, stream);
}

// A subscription that carries a request id is answered before the stream's state, which for an asset without trades
// is nothing: the answer alone ends the client's wait for it.
void TZephelServer::Subscribe(TFeedSession& session, const TAssetName& asset, TStream stream,
                              std::optional<std::int64_t> requestID) {
  const TListing* listing = FindListing(asset);
  if (!listing) return session.Send(UnknownAssetFrame(asset, requestID));
  // A connection has one feed per ticker, shared by its streams. The descriptor goes out when the
  // feed is made, ahead of any message that calls the asset by its number.
  const auto [entry, isNew] = session.Feeds.try_emplace(asset.strTicker, *listing);
  TAssetFeed& feed = entry->second;
  if (isNew) session.Send(feed.Descriptor());
  // Must look at the feed before the Subscribe below changes it, or a new subscription would be
  // reported as an old one.
  if (requestID)
    session.Send(SubscribeResultFrame(*requestID, feed.IsSubscribed(stream) ? kAlreadySubscribed : kSubscribed));
  session.Send(feed.Subscribe(stream, m_Venue.Now()));
}

void TZephelServer::Unsubscribe(TFeedSession& session, const TAssetName& asset, TStream stream) {
  // The feed itself stays, so a later subscription on this connection sends no second descriptor,
  // and the client still counts as a follower of the asset.
  if (session.Feeds.contains(asset.strTicker)) session.Feeds.at(asset.strTicker).Unsubscribe(stream);
}

}  // namespace velmar::sandbox
