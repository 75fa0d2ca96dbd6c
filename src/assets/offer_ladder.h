// The two sides of an offer book, with their running totals. It works by list index, best offer last, and trusts its
// book to have checked the index. Owned by that book and used on its thread.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/book_parts.h"

namespace velmar {

class TOfferLadder {
 public:
  struct TSide {
    std::vector<BookOffer> lstOffers;
    std::int64_t nTotal = 0;
    std::int64_t nTotalAuction = 0;     // the quantity
    std::int64_t nTheoricCount = 0;     // and the number of the offers in the auction range
    std::int64_t nNotTheoricCount = 0;  // the offers with a positive price
  };

  explicit TOfferLadder(const TCustomAsset& a_Parent) : m_Parent(a_Parent) {}

  // False until the first full book.
  bool HasSides() const { return m_bHasSides; }
  const TSide& operator[](TBookSide side) const { return m_Sides[side]; }
  std::int64_t MaxQtd() const;

  // Rounds the prices. The largest quantity so far is kept.
  void SetFullBook(const std::vector<BookOffer>& buy, const std::vector<BookOffer>& sell);
  void Clear();
  void Insert(TBookSide side, std::int32_t index, const BookOffer& offer);
  void Edit(TBookSide side, std::int32_t index, const BookOfferUpdateSignal& update);
  // The indexes from `first` up to, not including, `last`.
  void Erase(TBookSide side, std::int32_t first, std::int32_t last);

  // An entry that is no offer, and counts in no total.
  void InsertMarker(TBookSide side, std::int32_t index, const BookOffer& marker);
  void EraseMarker(TBookSide side, std::int32_t index);

  const TTheoricPrice& TheoricPrice() const { return m_TheoricPrice; }
  // False when it is the current one.
  bool SetTheoricPrice(double value);
  bool IsInAuctionRange(TBookSide side, double price) const;
  // The best offers, as far as they lie in the auction range; valid until the next change.
  std::span<const BookOffer> AuctionOffers(TBookSide side) const;
  std::int64_t CalcAuctionQtd(TBookSide side) const;
  void UpdateAuction();

 private:
  void CountIn(TBookSide side, const BookOffer& offer);
  void CountOut(TBookSide side, const BookOffer& offer);
  std::int64_t CalcMaxQtd() const;

  const TCustomAsset& m_Parent;
  TPerSide<TSide> m_Sides;
  bool m_bHasSides = false;
  TRunningMax m_nMaxQtd;
  TTheoricPrice m_TheoricPrice;
};

}  // namespace velmar
