/*
 * Implements the shared queries of offer and price books on top of the virtual accessors of the
 * concrete books. A null list, meaning that no full book has arrived, becomes an empty optional, a
 * zeroed value or -1. Functions that read the lists directly use list order, best entry last,
 * while those built on GetOfferData and GetGroupData pass a position through.
 */
#include "assets/book.h"

#include <algorithm>

#include "assets/book_parts.h"
#include "core/number_utils.h"

namespace velmar {
namespace {

template <class Entry>
std::optional<std::vector<Entry>> CopyOf(const std::vector<Entry>* entries) {
  // An empty list still gives a filled optional, so callers can tell an empty side from a book
  // that has not arrived.
  return entries ? std::optional(*entries) : std::nullopt;
}

}  // namespace

std::optional<std::vector<BookOffer>> IOfferBook::CopyEntries(TBookSide Side) const { return CopyOf(GetEntries(Side)); }

BookOffer IOfferBook::GetEntry(TBookSide Side, std::int32_t nIndex) const {
  const auto* offers = GetEntries(Side);
  return offers && HasPosition(*offers, nIndex) ? (*offers)[nIndex] : BookOffer{};
}

std::int32_t IOfferBook::FindPriceIndex(TBookSide Side, double dPrice) const {
  const auto* offers = GetEntries(Side);
  if (!offers) return -1;
  const int worse = IsBuy(Side) ? -1 : 1;
  // The search relies on worse offers coming first. Buy prices 10, 11, 11, 12 give index 1 for 11,
  // and 4, one past the end, for 13.
  const auto found = std::ranges::partition_point(
      *offers, [&](const BookOffer& offer) { return CompareValueRelative(offer.dPrice, dPrice) == worse; });
  return static_cast<std::int32_t>(found - offers->begin());
}

std::optional<TOfferData> IOfferBook::GetAllButTheoricOfferData(std::int32_t nIndex, TBookSide Side) const {
  const auto offer = GetOfferData(nIndex, Side);
  return offer && !offer->bTheoric ? offer : std::nullopt;
}

std::optional<TGroupDataSpread> IPriceBook::GetGroupDataSpread(std::int32_t nIndex, TBookSide Side) const {
  const auto level = GetGroupData(nIndex, Side);
  return level ? std::optional(TGroupDataSpread{*level}) : std::nullopt;
}

std::optional<std::vector<BookPriceGroup>> IPriceBook::CopyEntries(TBookSide Side) const {
  return CopyOf(GetEntries(Side));
}

double IPriceBook::GetTopPrice(TBookSide Side) const {
  const auto* levels = GetEntries(Side);
  return levels && !levels->empty() ? levels->back().dPrice : 0;
}

double IPriceBook::GetBottomPrice(TBookSide Side) const {
  const auto* levels = GetEntries(Side);
  return levels && !levels->empty() ? levels->front().dPrice : 0;
}

}  // namespace velmar
