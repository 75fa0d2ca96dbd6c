// Encodes the live messages of one asset for one connection. Many of them are differences from what went before, so
// it remembers what it has sent. A result may be several frames, back to back.
#pragma once

#include "sandbox/zephel/listing.h"

namespace velmar::sandbox {

enum class TStream { stTrades, stDaily, stTinyBook, stOfferBook, stPriceBook };

// A change to one offer. Its position and the position of its price level count from the best.
struct TBookChange {
  TOffer Offer;  // as it is now; no quantity is left of one that was removed
  std::int64_t nQuantityChange = 0;
  std::size_t nPosition = 0;
  std::size_t nLevel = 0;
  bool bAloneAtItsPrice = false;

  bool IsAddition() const { return nQuantityChange == Offer.nQuantity; }
  bool IsRemoval() const { return Offer.nQuantity == 0; }
};

// A price as the whole number that travels.
std::int64_t Scaled(double value, int digits);
std::uint8_t TradeTypeOf(const TTrade& trade);

class TAssetFeed {
 public:
  explicit TAssetFeed(const TListing& listing) : m_Listing(listing) {}

  TBytes Descriptor() const;
  // The present state of the stream, on which its later changes build.
  TBytes Subscribe(TStream stream, TServerTime now);
  void Unsubscribe(TStream stream) { m_arSubscribed[static_cast<int>(stream)] = false; }
  bool IsSubscribed(TStream stream) const { return m_arSubscribed[static_cast<int>(stream)]; }

  // What the subscribed streams say of a change that the listing has just taken.
  TBytes OnTrade();
  TBytes OnBookChange(const TBookChange& change);
  TBytes State(std::uint8_t state, TServerTime since) const;
  TBytes TheoreticalPrice(double price, std::int64_t quantity) const;

 private:
  using TValues = std::vector<std::int64_t>;

  TFields Head() const { return TFields().VarInt(m_Listing.Number()); }
  std::int64_t Price(double price) const { return Scaled(price, m_Listing.Instrument().nDigits); }
  TValues OfferValues(const TOffer& offer) const;

  TBytes LastTrade();
  TBytes Daily(const TDailyBar& bar);
  TBytes Closes(TServerTime now) const;
  TBytes TinyBook(TSide side);
  TBytes FullOfferBook(TSide side) const;
  TBytes FullPriceBook(TSide side) const;
  TBytes OfferChange(const TBookChange& change);
  TBytes LevelChange(const TBookChange& change) const;

  const TListing& m_Listing;
  std::array<bool, 5> m_arSubscribed{};
  // The bases of the differences; empty until a full message has gone out.
  TValues m_LastTrade;
  TValues m_LastDaily;
  TValues m_LastAddedOffer;
  std::array<TValues, 2> m_arLastTinyBook;
};

}  // namespace velmar::sandbox
