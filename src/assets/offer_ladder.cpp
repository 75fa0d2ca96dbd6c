/*
 * Stores both sides of the book and keeps their totals by difference: an offer is added to them by
 * CountIn when it enters and taken out by CountOut when it leaves, and an edit does both. The
 * auction totals also depend on the theoric price, so a new price makes UpdateAuction build them
 * again from the lists. Markers share the lists but pass by the totals. The largest quantity is
 * searched for when it is asked for.
 */
#include "assets/offer_ladder.h"

#include <algorithm>

#include "assets/custom_asset.h"

namespace velmar {

std::int64_t TOfferLadder::MaxQtd() const {
  return m_nMaxQtd.Get([this] { return CalcMaxQtd(); });
}

std::int64_t TOfferLadder::CalcMaxQtd() const {
  std::int64_t largest = 0;
  for (const TBookSide side : c_arBookSides) {
    for (const BookOffer& offer : m_Sides[side].lstOffers) largest = std::max(largest, offer.nQtd);
  }
  return largest;
}

void TOfferLadder::SetFullBook(const std::vector<BookOffer>& buy, const std::vector<BookOffer>& sell) {
  Clear();
  m_bHasSides = true;
  for (const TBookSide side : c_arBookSides) {
    m_Sides[side].lstOffers = IsBuy(side) ? buy : sell;
    for (BookOffer& offer : m_Sides[side].lstOffers) {
      // Rounded before CountIn, which judges the offer by its price.
      offer.dPrice = m_Parent.RoundPrice(offer.dPrice);
      CountIn(side, offer);
      m_nMaxQtd.Raise(offer.nQtd);
    }
  }
  // Replaces what CountIn has added up offer by offer with the unbroken run of offers from the
  // top.
  UpdateAuction();
}

void TOfferLadder::Clear() {
  // The maximum outlives these offers, so a search that was put off has to be made now.
  m_nMaxQtd.Set(MaxQtd());
  // The theoric price is not reset, so the offers that come next are judged against it.
  m_Sides = {};
  m_bHasSides = false;
}

void TOfferLadder::Insert(TBookSide side, std::int32_t index, const BookOffer& offer) {
  InsertMarker(side, index, offer);
  CountIn(side, offer);
  m_nMaxQtd.Raise(offer.nQtd);
}

void TOfferLadder::Edit(TBookSide side, std::int32_t index, const BookOfferUpdateSignal& update) {
  BookOffer& offer = m_Sides[side].lstOffers[index];
  const std::int64_t oldQtd = offer.nQtd;

  // This needs the old quantity and price, which decide what the offer has added to which totals.
  // An offer of 500 with a difference of -200 takes out 500 here and brings back 300 below.
  CountOut(side, offer);
  // The feed sends the quantity and the id as differences.
  if (update.bHasQtd) offer.nQtd = WrappingSum(offer.nQtd, update.nQtd);
  if (update.bHasOfferID) offer.nOfferID = WrappingSum(offer.nOfferID, update.nOfferID);
  if (update.bHasPrice) offer.dPrice = update.dPrice;
  if (update.bHasDate) offer.dtOffer = update.dtDate;
  if (update.bHasAgent) offer.nAgent = static_cast<std::int32_t>(update.nAgent);
  CountIn(side, offer);

  // The old quantity may have been the largest, in which case another offer may now hold the
  // maximum.
  if (offer.nQtd < oldQtd) m_nMaxQtd.Release(oldQtd);
  m_nMaxQtd.Raise(offer.nQtd);
}

void TOfferLadder::Erase(TBookSide side, std::int32_t first, std::int32_t last) {
  auto& offers = m_Sides[side].lstOffers;
  for (std::int32_t index = first; index < last; ++index) {
    // Each entry is read before the list closes up. Equal bounds remove nothing.
    CountOut(side, offers[index]);
    m_nMaxQtd.Release(offers[index].nQtd);
  }
  offers.erase(offers.begin() + first, offers.begin() + last);
}

void TOfferLadder::InsertMarker(TBookSide side, std::int32_t index, const BookOffer& marker) {
  auto& offers = m_Sides[side].lstOffers;
  offers.insert(offers.begin() + index, marker);
}

void TOfferLadder::EraseMarker(TBookSide side, std::int32_t index) {
  auto& offers = m_Sides[side].lstOffers;
  offers.erase(offers.begin() + index);
}

void TOfferLadder::CountIn(TBookSide side, const BookOffer& offer) {
  TSide& totals = m_Sides[side];
  totals.nTotal = WrappingSum(totals.nTotal, offer.nQtd);
  if (offer.dPrice > 0) ++totals.nNotTheoricCount;
  if (!IsInAuctionRange(side, offer.dPrice)) return;
  totals.nTotalAuction = WrappingSum(totals.nTotalAuction, offer.nQtd);
  ++totals.nTheoricCount;
}

void TOfferLadder::CountOut(TBookSide side, const BookOffer& offer) {
  TSide& totals = m_Sides[side];
  totals.nTotal = WrappingDifference(totals.nTotal, offer.nQtd);
  if (offer.dPrice > 0) --totals.nNotTheoricCount;
  // The test has to give the same answer as when the offer was counted in, so a change of the
  // theoric price must be followed by UpdateAuction.
  if (!IsInAuctionRange(side, offer.dPrice)) return;
  totals.nTotalAuction = WrappingDifference(totals.nTotalAuction, offer.nQtd);
  --totals.nTheoricCount;
}

bool TOfferLadder::SetTheoricPrice(double value) {
  if (!m_TheoricPrice.Change(value)) return false;
  UpdateAuction();
  return true;
}

bool TOfferLadder::IsInAuctionRange(TBookSide side, double price) const {
  if (!m_TheoricPrice.OnAuction()) return false;
  const double theoric = m_TheoricPrice.Value();
  const double rounded = m_Parent.RoundPrice(price == INVALID_PRICE ? theoric : price);
  // With a theoric price of 10.00, a buy at 10.05 or 10.00 is in range and one at 9.95 is not; for
  // sells it is the other way round, with 10.00 still in. A price that is not positive is in range
  // on both sides.
  const bool outside = rounded > 0 && (IsBuy(side) ? rounded < theoric : rounded > theoric);
  return !outside;
}

std::span<const BookOffer> TOfferLadder::AuctionOffers(TBookSide side) const {
  const auto& offers = m_Sides[side].lstOffers;
  // Searches from the best offer down and stops at the first one outside. Buys at 9.90, 9.95,
  // 10.00 and 10.05 with a theoric price of 10.00 give the last two. Without an auction the span
  // is empty.
  const auto firstOutside = std::find_if_not(
      offers.rbegin(), offers.rend(), [&](const BookOffer& offer) { return IsInAuctionRange(side, offer.dPrice); });
  return {firstOutside.base(), offers.end()};
}

std::int64_t TOfferLadder::CalcAuctionQtd(TBookSide side) const {
  std::int64_t total = 0;
  for (const BookOffer& offer : AuctionOffers(side)) total = WrappingSum(total, offer.nQtd);
  return total;
}

void TOfferLadder::UpdateAuction() {
  for (const TBookSide side : c_arBookSides) {
    m_Sides[side].nTotalAuction = CalcAuctionQtd(side);
    m_Sides[side].nTheoricCount = std::ssize(AuctionOffers(side));
  }
}

}  // namespace velmar
