/*
 * Keeps one limit row per side inside the ladder's lists. Each incoming position leaves that row
 * out, so it has to be turned into a list index, and then back into the position that readers
 * count. The handlers of single updates do this around a ladder call and keep m_nLimitIndex in
 * step with the row. A full book, a band change and a cut that leaves a side without its row place
 * the row anew by price. The lists hold the best offer last, so a lower index is further from the
 * top.
 */
#include "assets/offer_book_limits.h"

#include <algorithm>

#include "assets/custom_asset.h"
#include "assets/custom_asset_quote.h"
#include "core/number_utils.h"
#include "platform/number_text.h"

namespace velmar {

TOfferBookLimits::TOfferBookLimits(const TCustomAsset& a_Parent)
    : TCustomOfferBook(a_Parent, {"TOfferBookLimits"}), m_pQuote(a_Parent.GetAssetQuote()) {
  // Without a quote BandPrice gives 0, and then no side gets a row.
  if (m_pQuote) m_pQuote->AddBandSubscriber(this);
}

TOfferBookLimits::~TOfferBookLimits() {
  if (m_pQuote) m_pQuote->RemoveBandSubscriber(this);
}

std::int32_t TOfferBookLimits::OfferCount(TBookSide side) const {
  return GetCount(side) - (m_nLimitIndex[side] == c_nNoRow ? 0 : 1);
}

// 0 stands for no band.
double TOfferBookLimits::BandPrice(TBookSide side) const {
  if (!m_pQuote) return 0;
  return m_Parent.RoundPrice(IsBuy(side) ? m_pQuote->MinBand() : m_pQuote->MaxBand());
}

// The list index of the offer that the update names.
std::int32_t TOfferBookLimits::OfferIndex(const BookOfferUpdateSignal& update) const {
  // Counting from the top includes the row, so for offers below it the index comes out one too
  // high. With six entries and the row at index 2, position 2 gives 3 and stays, while position 3
  // gives 2 and becomes 1.
  const std::int32_t index = FromTop(m_Ladder[update.Side].lstOffers, update.nPosition);
  return index > m_nLimitIndex[update.Side] ? index : index - 1;
}

// Next to the row the position fits both sides of it, and the price decides.
bool TOfferBookLimits::GoesBelowRow(const BookOfferUpdateSignal& update) const {
  const std::int32_t row = m_nLimitIndex[update.Side];
  if (row == c_nNoRow) return false;
  const auto& entries = m_Ladder[update.Side].lstOffers;
  if (const std::int32_t index = FromTop(entries, update.nPosition); index != row) return index < row;
  const double price = m_Parent.RoundPrice(update.dPrice);
  // An offer at the band's very price is not inside, so it goes below the row on both sides.
  const bool insideBand = IsBuy(update.Side) ? price > entries[row].dPrice : price < entries[row].dPrice;
  return !insideBand;
}

TBookChangeRange TOfferBookLimits::AddOffer(const BookOfferUpdateSignal& update) {
  const bool belowRow = GoesBelowRow(update);
  const std::int32_t position = update.nPosition + (belowRow ? 1 : 0);
  // GetCount includes the row. With six entries and the row at index 2, a new offer for position 4
  // belongs below it, gets position 5 and index 1, and pushes the row to 3.
  m_Ladder.Insert(update.Side, GetCount(update.Side) - position, OfferOf(update));
  if (belowRow) ++m_nLimitIndex[update.Side];
  return {position};
}

TBookChangeRange TOfferBookLimits::EditOffer(const BookOfferUpdateSignal& update) {
  const std::int32_t index = OfferIndex(update);
  m_Ladder.Edit(update.Side, index, update);
  return {FromTop(m_Ladder[update.Side].lstOffers, index)};
}

TBookChangeRange TOfferBookLimits::DeleteOffer(const BookOfferUpdateSignal& update) {
  const std::int32_t index = OfferIndex(update);
  // Taken before the erase, since it depends on the length of the list.
  const std::int32_t position = FromTop(m_Ladder[update.Side].lstOffers, index);
  m_Ladder.Erase(update.Side, index, index + 1);
  if (index < m_nLimitIndex[update.Side]) --m_nLimitIndex[update.Side];
  return {position};
}

TBookChangeRange TOfferBookLimits::DeleteOffersFrom(const BookOfferUpdateSignal& update) {
  const TBookSide side = update.Side;
  const std::int32_t index = OfferIndex(update);
  // The row has to leave as a marker, because Erase would subtract it from the totals like an
  // offer. It stands above the index, which therefore stays valid.
  if (index < m_nLimitIndex[side]) RemoveRow(side);
  m_Ladder.Erase(side, index, GetCount(side));
  if (m_nLimitIndex[side] == c_nNoRow && BandPrice(side) > 0) UpdateLimitForSide(side);
  return {std::max(GetCount(side) - 1, 0), TBookChangeRange::c_nToEnd};
}

void TOfferBookLimits::SetFullBook(const BookOfferUpdateSignal& update) {
  // PlaceRowInFullBook leaves the index alone when there is no band, so an old one would go on
  // pointing into the new list.
  m_nLimitIndex = {c_nNoRow, c_nNoRow};
  TCustomOfferBook::SetFullBook(update);
  for (const TBookSide side : c_arBookSides) PlaceRowInFullBook(side);
}

// Here an offer at the band's very price counts with the higher prices, on both sides.
void TOfferBookLimits::PlaceRowInFullBook(TBookSide side) {
  const double band = BandPrice(side);
  if (band == 0) return;
  const auto& offers = m_Ladder[side].lstOffers;
  const auto belowBand = [band](const BookOffer& offer) { return offer.dPrice < band; };
  // Buy prices rise along the list and sell prices fall. With a band of 10.00, buys at 9.90, 10.00
  // and 10.05 get the row at index 1, and sells at 10.10, 10.00 and 9.90 get it at 2.
  const auto place = IsBuy(side) ? std::find_if(offers.rbegin(), offers.rend(), belowBand).base()
                                 : std::find_if(offers.begin(), offers.end(), belowBand);
  // The row carries the date of the nearest offer beyond the band, or 0 when there is none.
  const TDateTime firstBeyondBand = place == offers.begin() ? 0 : std::prev(place)->dtOffer;
  InsertRow(side, static_cast<std::int32_t>(place - offers.begin()), {.dtOffer = firstBeyondBand, .dPrice = band});
}

// And here with the lower ones.
void TOfferBookLimits::UpdateLimitForSide(TBookSide side) {
  // The search must see offers alone, and a second row must not appear. When the band is gone, the
  // side stays without a row.
  RemoveRow(side);
  const double band = BandPrice(side);
  if (band == 0) return;
  const auto& offers = m_Ladder[side].lstOffers;
  // A binary search, which relies on the list being in price order. The prices of the example
  // above now give index 2 for the buys and 1 for the sells.
  const auto place = std::ranges::partition_point(offers, [&](const BookOffer& offer) {
    const bool aboveBand = CompareValueRelative(offer.dPrice, band) > 0;
    return IsBuy(side) ? !aboveBand : aboveBand;
  });
  InsertRow(side, static_cast<std::int32_t>(place - offers.begin()), {.dPrice = band});
}

void TOfferBookLimits::InsertRow(TBookSide side, std::int32_t index, const BookOffer& row) {
  m_Ladder.InsertMarker(side, index, row);
  m_nLimitIndex[side] = index;
}

void TOfferBookLimits::RemoveRow(TBookSide side) {
  if (m_nLimitIndex[side] != c_nNoRow) m_Ladder.EraseMarker(side, m_nLimitIndex[side]);
  m_nLimitIndex[side] = c_nNoRow;
}

void TOfferBookLimits::AssetBandChange(TCustomAssetQuote&, TKindBandType) {
  for (const TBookSide side : c_arBookSides) {
    // A side that holds just the row has a count of 1 and is still updated.
    if (GetCount(side) == 0) continue;
    UpdateLimitForSide(side);
    NotifyBookSubscribers(side, c_WholeBookRange, TBookChangeKind::bckFullBook);
  }
}

void TOfferBookLimits::OnRejected(const BookOfferUpdateSignal& update) {
  RequestFreshBook(m_AssetID, TBookFeed::Offers);
  AppendLogError("TOfferBookLimits.AddUpdateList: {} Action={} Range=({}, {}) Price={} Side={} Qtd={}",
                 m_AssetID.ToString(), Ord(update.Action), c_EmptyBookRange.nFrom, c_EmptyBookRange.nTo,
                 FloatToStr(update.dPrice), BookSideToStr(update.Side), update.nQtd);
}

void TOfferBookLimits::LogSlowBatch(std::size_t updates, std::int64_t totalNanos, std::int64_t notifyNanos) const {
  const auto text = fmt::format("TOfferBookLimits.AddUpdateList: {} | {} updates |", m_AssetID.ToString(), updates);
  AppendLogPerformance(text, m_lstBookSubscribers.Area(), totalNanos);
  AppendLogPerformance(text + " Notify |", m_lstBookSubscribers.Area(), notifyNanos);
}

}  // namespace velmar
