// How a test or the demo moves the market.
#include <algorithm>
#include <cmath>

#include "sandbox/zephel/zephel_server.h"

namespace velmar::sandbox {
namespace {

// Prices that travel alike must compare equal, however they were computed.
double Rounded(double price, const TListing& listing) {
  // The book tells price levels apart with an exact comparison of doubles. Going through the
  // scaled integer gives one double per price: with 2 decimals, 3010 always becomes 3010 / 100.
  const int digits = listing.Instrument().nDigits;
  return static_cast<double>(Scaled(price, digits)) / std::pow(10.0, digits);
}

// The offer must be in the book, at this position.
TBookChange DescribeChange(const TListing& listing, TSide side, std::size_t position, std::int64_t quantityChange) {
  // Must see the book while it holds the offer: after a new one is added, but before one is
  // removed. The last value is true if the offer is alone at its price, so that its level comes or
  // goes with it. With bids of 30, 30 and 29.9, position 2 is level 1, and alone there.
  const TOffer& offer = listing.Offers(side).at(position);
  const std::vector<TPriceLevel> levels = listing.Levels(side);
  const auto level = std::ranges::find(levels, offer.dPrice, &TPriceLevel::dPrice);
  return {offer, quantityChange, position, static_cast<std::size_t>(level - levels.begin()), level->nOffers == 1};
}

}  // namespace

TTrade TZephelServer::AddTrade(const std::string& ticker, TTrade trade) {
  // Publish takes this lock again while it is held here, so the lock has to allow nesting on one
  // thread.
  const auto lock = m_Venue.Lock();
  TListing& listing = Listing(ticker);
  trade.dPrice = Rounded(trade.dPrice, listing);
  // The listing refuses a trade older than its last one, so a trade without a time gets the later
  // of the two: at 10:00:00, after a trade of 10:00:05, it is stamped 10:00:05. A time that the
  // caller gives is kept.
  if (trade.Time == TServerTime()) {
    trade.Time = listing.Trades().empty() ? m_Venue.Now() : std::max(m_Venue.Now(), listing.Trades().back().Time);
  }
  // Takes back the copy that has the trade's number. The listing must have the trade before
  // Publish, as OnTrade is not handed one.
  trade = listing.AddTrade(trade);
  Publish(ticker, &TAssetFeed::OnTrade);
  // The handler gets a pointer to a local, good only during the call.
  if (m_OnMove) m_OnMove(listing, &trade);
  return trade;
}

TAssetFeed& TZephelServer::OnlyFollower(const std::string& ticker) {
  TAssetFeed* follower = nullptr;
  for (TSession* session : LoggedSessions()) {
    auto& feeds = static_cast<TFeedSession*>(session)->Feeds;
    // Having a feed is what counts as following, even if its streams have all been unsubscribed.
    if (!feeds.contains(ticker)) continue;
    if (follower) throw std::invalid_argument("More than one client follows " + ticker);
    follower = &feeds.at(ticker);
  }
  if (!follower) throw std::invalid_argument("No client follows " + ticker);
  return *follower;
}

std::vector<TBytes> TZephelServer::EncodeTrades(const std::string& ticker, std::vector<TTrade> trades) {
  const auto lock = m_Venue.Lock();
  TListing& listing = Listing(ticker);
  // Checked before the first trade is taken, so that a wrong number of followers leaves the
  // listing untouched.
  TAssetFeed* follower = &OnlyFollower(ticker);
  std::vector<TBytes> frames;
  frames.reserve(trades.size());
  for (TTrade& trade : trades) {
    trade.dPrice = Rounded(trade.dPrice, listing);
    if (trade.Time == TServerTime()) {
      trade.Time = listing.Trades().empty() ? m_Venue.Now() : std::max(m_Venue.Now(), listing.Trades().back().Time);
    }
    listing.AddTrade(trade);
    // Encoded before the next trade goes in, since OnTrade speaks of the listing as it stands.
    // Nothing is sent and the move handler does not run.
    frames.push_back(follower->OnTrade());
  }
  return frames;
}

std::int64_t TZephelServer::AddOffer(const std::string& ticker, TOffer offer) {
  if (offer.nQuantity <= 0) throw std::invalid_argument("An offer needs a quantity");
  const auto lock = m_Venue.Lock();
  TListing& listing = Listing(ticker);
  offer.dPrice = Rounded(offer.dPrice, listing);
  offer.Time = m_Venue.Now();
  // One counter serves all tickers, so an id is unique across the whole server.
  offer.nID = ++m_nLastOfferID;
  // AddOffer runs while the arguments are evaluated, so the offer is in the book by the time
  // DescribeChange looks for it.
  const TBookChange change = DescribeChange(listing, offer.Side, listing.AddOffer(offer), offer.nQuantity);
  Publish(ticker, [&](TAssetFeed& feed) { return feed.OnBookChange(change); });
  if (m_OnMove) m_OnMove(listing, nullptr);
  return offer.nID;
}

void TZephelServer::ChangeOffer(const std::string& ticker, std::int64_t id, std::int64_t quantity) {
  const auto lock = m_Venue.Lock();
  // The listing changes first; the followers then hear of it from the one description. The move
  // handler is not called for this.
  const TBookChange change = TakeOfferChange(ticker, id, quantity);
  Publish(ticker, [&](TAssetFeed& feed) { return feed.OnBookChange(change); });
}

std::vector<TBytes> TZephelServer::EncodeOfferChanges(const std::string& ticker, std::int64_t id,
                                                      const std::vector<std::int64_t>& quantities) {
  const auto lock = m_Venue.Lock();
  TAssetFeed& follower = OnlyFollower(ticker);
  std::vector<TBytes> frames;
  frames.reserve(quantities.size());
  // Each change builds on the one before. A quantity of 0 removes the offer, so it can only come
  // last: the next one would find no offer and throw.
  for (const std::int64_t quantity : quantities)
    frames.push_back(follower.OnBookChange(TakeOfferChange(ticker, id, quantity)));
  return frames;
}

TBookChange TZephelServer::TakeOfferChange(const std::string& ticker, std::int64_t id, std::int64_t quantity) {
  TListing& listing = Listing(ticker);
  for (const TSide side : {TSide::sdBuy, TSide::sdSell}) {
    const std::vector<TOffer>& offers = listing.Offers(side);
    const auto offer = std::ranges::find(offers, id, &TOffer::nID);
    if (offer == offers.end()) continue;
    // Described before the listing changes, because a quantity of 0 erases the offer and ends the
    // use of the iterator. Going from 500 to 300 gives a change of -200, and to 0 one of -500.
    TBookChange change = DescribeChange(listing, side, offer - offers.begin(), quantity - offer->nQuantity);
    // The description was taken from the old offer; its copy now gets the new quantity.
    change.Offer.nQuantity = quantity;
    listing.SetOfferQuantity(side, change.nPosition, quantity);
    return change;
  }
  throw std::invalid_argument("No such offer in the book of " + ticker);
}

void TZephelServer::AddAdjustment(const std::string& ticker, const TAdjustment& adjustment) {
  const auto lock = m_Venue.Lock();
  // Nothing is published: clients see an adjustment when they next ask for them.
  Listing(ticker).AddAdjustment(adjustment);
}

void TZephelServer::AnnounceState(const std::string& ticker, std::uint8_t state) {
  Publish(ticker, [&](const TAssetFeed& feed) { return feed.State(state, m_Venue.Now()); });
}

void TZephelServer::AnnounceTheoreticalPrice(const std::string& ticker, double price, std::int64_t quantity) {
  Publish(ticker, [&](const TAssetFeed& feed) { return feed.TheoreticalPrice(price, quantity); });
}

bool TZephelServer::IsSubscribed(const std::string& ticker, TStream stream) const {
  const auto lock = m_Venue.Lock();
  return std::ranges::any_of(LoggedSessions(), [&](const TSession* session) {
    const auto& feeds = static_cast<const TFeedSession*>(session)->Feeds;
    return feeds.contains(ticker) && feeds.at(ticker).IsSubscribed(stream);
  });
}

void TZephelServer::WaitForSubscription(const std::string& ticker, TStream stream, bool subscribed) const {
  // The condition takes the lock itself, through IsSubscribed. Waiting for an end is over at once
  // if nobody had subscribed.
  m_Venue.WaitFor((subscribed ? "a subscription to " : "the end of a subscription to ") + ticker,
                  [&] { return IsSubscribed(ticker, stream) == subscribed; });
}

const TListing* TZephelServer::FindListing(const TAssetName& asset) const {
  const auto entry = m_dctListings.find(asset.strTicker);
  // Tickers are unique, but the exchange must match too: VALE3 on 'F' is not found, though VALE3
  // on 'B' is.
  const bool listed = entry != m_dctListings.end() && entry->second.Instrument().cExchange == asset.cExchange;
  return listed ? &entry->second : nullptr;
}

void TZephelServer::SetMoveHandler(TMoveHandler handler) {
  const auto lock = m_Venue.Lock();
  m_OnMove = std::move(handler);
}

// Looks by ticker alone and throws, where FindListing also compares the exchange and returns null.
TListing& TZephelServer::Listing(const std::string& ticker) {
  if (!m_dctListings.contains(ticker)) throw std::invalid_argument(ticker + " is not listed");
  return m_dctListings.at(ticker);
}

void TZephelServer::Publish(const std::string& ticker, const std::function<TBytes(TAssetFeed&)>& encode) {
  const auto lock = m_Venue.Lock();
  for (TSession* session : LoggedSessions()) {
    auto& feeds = static_cast<TFeedSession*>(session)->Feeds;
    // Encoded anew for each session, because a feed has its own subscriptions. Sessions without a
    // feed for the ticker are passed over.
    if (feeds.contains(ticker)) session->Send(encode(feeds.at(ticker)));
  }
}

}  // namespace velmar::sandbox
