// The market-data server (TCP). Its market moves only when told to. Subscribers hear each change at once, and whoever
// subscribes later gets the state that resulted. Requests of the services that it lacks (rankings, lists, replay and
// so on) are recorded and left unanswered.
#pragma once

#include "sandbox/frame_server.h"
#include "sandbox/zephel/answers.h"
#include "sandbox/zephel/asset_feed.h"
#include "sandbox/zephel/key_exchange.h"

namespace velmar::sandbox {

class TZephelServer final : public TFrameServer {
 public:
  // The ids of what clients send.
  enum TRequest : std::uint8_t {
    rqAlive = 31,
    rqAdjustments = 40,
    rqSubscribeOfferBook = 48,
    rqUnsubscribeOfferBook = 49,
    rqSubscribePriceBook = 52,
    rqUnsubscribePriceBook = 53,
    rqAck = 58,
    rqCloseReason = 59,
    rqPlainLogin = 66,
    rqChecksum = 74,
    rqHistory = 76,
    rqSerie = 77,
    rqSubscribeTinyBook = 79,
    rqUnsubscribeTinyBook = 80,
    rqTickerInfo = 84,
    rqKey = 106,
    rqEncryptedLogin = 107,
  };

  // Runs under the venue's lock after each trade and each new offer.
  using TMoveHandler = std::function<void(const TListing&, const TTrade*)>;

  TZephelServer(TVenue& venue, const std::vector<TInstrument>& instruments);
  ~TZephelServer() override { Stop(); }

  // These throw for a ticker that is not listed. A trade does not touch the book.
  TTrade AddTrade(const std::string& ticker, TTrade trade);
  // Takes the trades into the listing now, and returns the frames that tell of each to the one client that follows
  // the asset. Broadcast sends them later without encoding them then, as long as nothing else reaches the asset in
  // between: that keeps the encoder out of a benchmark. Throws unless exactly one client follows the asset.
  std::vector<TBytes> EncodeTrades(const std::string& ticker, std::vector<TTrade> trades);
  // Returns the offer's id.
  std::int64_t AddOffer(const std::string& ticker, TOffer offer);
  void ChangeOffer(const std::string& ticker, std::int64_t id, std::int64_t quantity);
  void RemoveOffer(const std::string& ticker, std::int64_t id) { ChangeOffer(ticker, id, 0); }
  // Sets the offer's quantity to each of these in turn now, and returns the frames that tell of each change to the one
  // client that follows the asset, as EncodeTrades does for trades.
  std::vector<TBytes> EncodeOfferChanges(const std::string& ticker, std::int64_t id,
                                         const std::vector<std::int64_t>& quantities);
  void AddAdjustment(const std::string& ticker, const TAdjustment& adjustment);
  // These two reach only the clients that follow the asset now.
  void AnnounceState(const std::string& ticker, std::uint8_t state);
  void AnnounceTheoreticalPrice(const std::string& ticker, double price, std::int64_t quantity);

  bool IsSubscribed(const std::string& ticker, TStream stream) const;
  void WaitForSubscription(const std::string& ticker, TStream stream, bool subscribed = true) const;

  // Null if not listed. It lives as long as the server; read it under the venue's lock.
  const TListing* FindListing(const TAssetName& asset) const;
  void SetMoveHandler(TMoveHandler handler);

 private:
  struct TFeedSession : TSession {
    std::map<std::string, TAssetFeed> Feeds;  // by ticker: the assets announced on this connection
  };

  std::unique_ptr<TSession> NewSession() const override { return std::make_unique<TFeedSession>(); }
  void Handle(TSession& session, const TBytes& frame) override;
  TBytes Heartbeat() const override;
  TBytes HardLogoutFrame(const TFields& body) const override;

  const TKeyExchange& KeyExchange();
  void HandleLogin(TSession& session, TFieldReader in);
  void HandleRequest(TFeedSession& session, std::uint8_t id, TFieldReader& in);
  void HandleSerieRequest(TFeedSession& session, TFieldReader& in);
  void Subscribe(TFeedSession& session, const TAssetName& asset, TStream stream,
                 std::optional<std::int64_t> requestID = std::nullopt);
  static void Unsubscribe(TFeedSession& session, const TAssetName& asset, TStream stream);

  TListing& Listing(const std::string& ticker);
  // These two run under the venue's lock. The first throws unless exactly one client follows the asset.
  TAssetFeed& OnlyFollower(const std::string& ticker);
  TBookChange TakeOfferChange(const std::string& ticker, std::int64_t id, std::int64_t quantity);
  void Publish(const std::string& ticker, const std::function<TBytes(TAssetFeed&)>& encode);

  std::map<std::string, TListing> m_dctListings;
  std::int64_t m_nLastOfferID = 0;
  TMoveHandler m_OnMove;
  std::optional<TKeyExchange> m_KeyExchange;  // made on first need, since that is slow
};

}  // namespace velmar::sandbox
