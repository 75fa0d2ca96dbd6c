/*
 * Keeps price levels in step with a private copy of the asset's offers, changing just the levels
 * that an update touches and rebuilding both sides from the offers when a step finds that the two
 * disagree. The first listener has the copy filled from the asset's offer book, and the last one
 * to leave has it emptied. A batch runs through ApplyUpdate, then the auction counts are taken
 * anew, then listeners are called. The lists hold the best entry at the back: an index counts from
 * the worst level, a position from the best, and FromTop converts between them.
 */
#include "assets/price_by_offer_book.h"

#include <algorithm>

#include "assets/custom_asset.h"

namespace velmar {
namespace {

using enum TActionType;

constexpr TBookVariant c_Variant{.strClass = "TPriceByOfferBook", .bReportsListeners = false};
constexpr std::int32_t c_nNoLevel = -1;

// c_nNoLevel is -1, so when one level is absent the larger number is the real one: -1 and 3 give
// 3, while 2 and 3 give 2.
std::int32_t BetterLevel(std::int32_t a, std::int32_t b) {
  return a == c_nNoLevel || b == c_nNoLevel ? std::max(a, b) : std::min(a, b);
}

}  // namespace

void TPriceByOfferBook::AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) {
  const bool isFirst = m_Offers.m_lstBookSubscribers.Add(a_Notifiable) == 0;
  if (!isFirst) return;
  IOfferBook& source = m_Parent.OfferBook();
  source.AddBookSubscriber(&m_iBookSubscriber);
  // When the source has no entries yet, the ladder stays as it is until an atFullBook update fills
  // it.
  if (source.GetBuyEntries()) m_Offers.m_Ladder.SetFullBook(*source.GetBuyEntries(), *source.GetSellEntries());
  m_Offers.m_Subscription.SetWaitingForData(source.GetWaitingForData());
  BuildGroups();
  CountAuctionLevels();
}

void TPriceByOfferBook::RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) {
  // A negative result means that the listener was not in the list. Without this test a stray call
  // on a book without listeners would unsubscribe a second time.
  if (m_Offers.m_lstBookSubscribers.Remove(a_Notifiable) < 0 || SubscriberCount() > 0) return;
  m_Parent.OfferBook().RemoveBookSubscriber(&m_iBookSubscriber);
  m_Offers.m_Ladder.Clear();
  BuildGroups();
  CountAuctionLevels();
}

void TPriceByOfferBook::NotifyBookSubscribers(TBookSide side, std::int32_t level) {
  m_Offers.m_lstBookSubscribers.Notify(c_Variant, *this, side, level, TBookChangeKind::bckAdd);
}

void TPriceByOfferBook::ChangeFilter(std::int64_t a_nQuantity, std::int32_t a_nType) {
  m_bPriceIsFiltered = true;
  m_nPriceFilterValue = a_nQuantity;
  m_nPriceFilterType = a_nType;
  // The levels hold sums and not offers, so a new filter needs them added up again from the
  // ladder. No listener is called from here.
  BuildGroups();
  CountAuctionLevels();
}

bool TPriceByOfferBook::IsCounted(const BookOffer& offer) const {
  if (!m_bPriceIsFiltered) return true;
  switch (m_nPriceFilterType) {
    case 0: return offer.nQtd == m_nPriceFilterValue;
    case 1: return offer.nQtd < m_nPriceFilterValue;
    case 2: return offer.nQtd <= m_nPriceFilterValue;
    case 3: return offer.nQtd > m_nPriceFilterValue;
    case 4: return offer.nQtd >= m_nPriceFilterValue;
    default: return true;
  }
}

void TPriceByOfferBook::BuildGroups() {
  for (const TBookSide side : c_arBookSides) {
    auto& levels = m_lstGroups[side];
    levels.clear();
    for (const BookOffer& offer : m_Offers.m_Ladder[side].lstOffers) {
      if (!IsCounted(offer)) continue;
      const double price = m_Parent.RoundPrice(offer.dPrice);
      // An offer is compared with the last level alone, which relies on the ladder being in price
      // order. Offers of 100 and 200 at 10.01, then 50 at 10.02, give a level of 300 in 2 offers
      // and one of 50 in 1.
      if (levels.empty() || levels.back().dPrice != price) levels.push_back({.dPrice = price});
      levels.back().nQtd = WrappingSum(levels.back().nQtd, offer.nQtd);
      ++levels.back().nCount;
    }
  }
  m_nMaxPriceQtd.Forget();
}

void TPriceByOfferBook::AddUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate) {
  if (a_lstUpdate.empty()) return;
  const TStopwatch watch;
  // Read before the updates, so GetLastOfferPrice gives the top price from before this batch.
  for (const TBookSide side : c_arBookSides) m_dLastOfferPrice[side] = GetTopPrice(side);

  TPerSide<std::int32_t> bestChanged{c_nNoLevel, c_nNoLevel};
  for (const BookOfferUpdateSignal& update : a_lstUpdate) {
    bestChanged[update.Side] = BetterLevel(bestChanged[update.Side], ApplyUpdate(update));
    // A full book replaces both sides, whichever side the update names.
    if (update.Action == atFullBook) bestChanged = {0, 0};
  }
  // GetCount and GetGroupData depend on these counts, so they must be fresh before a listener is
  // called.
  CountAuctionLevels();
  for (const TBookSide side : c_arBookSides) {
    // In an auction the best levels are shown as one and the rest move up, so the side is
    // announced from its top. Otherwise changes at levels 4 and 2 are announced as 2.
    if (bestChanged[side] != c_nNoLevel) NotifyBookSubscribers(side, GetIsOnAuction() ? 0 : bestChanged[side]);
  }

  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowBookNanos) {
    AppendLogPerformance(
        fmt::format("TPriceByOfferBook.AddUpdateList: {} | {} updates |", GetAssetID().ToString(), a_lstUpdate.size()),
        m_Offers.m_lstBookSubscribers.Area(), elapsed);
  }
}

std::int32_t TPriceByOfferBook::ApplyUpdate(const BookOfferUpdateSignal& update) {
  TStepResult level;
  switch (update.Action) {
    case atAdd: level = AddOffer(update); break;
    case atEdit: level = EditOffer(update); break;
    case atDelete: level = DeleteOffer(update); break;
    case atDeleteFrom: level = DeleteOffersFrom(update); break;
    // Leaves the step result empty, so a full book takes the same path as a failed step: the
    // levels are rebuilt and 0 is returned.
    case atFullBook: m_Offers.TCustomOfferBook::SetFullBook(update); break;
    default: return c_nNoLevel;
  }
  if (!level) BuildGroups();
  return level.value_or(0);
}

bool TPriceByOfferBook::ApplyToOffers(const BookOfferUpdateSignal& update) {
  return m_Offers.ApplyUpdate(update) != c_EmptyBookRange;
}

TPriceByOfferBook::TStepResult TPriceByOfferBook::AddOffer(const BookOfferUpdateSignal& update) {
  // The offers go first, because the level reads the new offer from the ladder. A rejected update
  // has touched no level, so no rebuild is needed.
  return ApplyToOffers(update) ? AddOfferToGroup(update.Side, update.nPosition) : c_nNoLevel;
}

TPriceByOfferBook::TStepResult TPriceByOfferBook::EditOffer(const BookOfferUpdateSignal& update) {
  // The old price and quantity are in the ladder only until the update is applied, so the offer
  // must leave its level first.
  const TStepResult left = RemoveOfferFromGroup(update.Side, update.nPosition);
  // ApplyToOffers comes first in the test so that it runs even when the level step failed, and the
  // rebuild then starts from the updated offers.
  if (!ApplyToOffers(update) || !left) return std::nullopt;
  const TStepResult entered = AddOfferToGroup(update.Side, update.nPosition);
  return entered ? BetterLevel(*left, *entered) : entered;
}

TPriceByOfferBook::TStepResult TPriceByOfferBook::DeleteOffer(const BookOfferUpdateSignal& update) {
  const TStepResult left = RemoveOfferFromGroup(update.Side, update.nPosition);
  // When the offers reject the update, the level has already lost its quantity, and the empty
  // result gets it rebuilt.
  return ApplyToOffers(update) ? left : std::nullopt;
}

TPriceByOfferBook::TStepResult TPriceByOfferBook::DeleteOffersFrom(const BookOfferUpdateSignal& update) {
  bool consistent = true;
  // Position 2 takes out the offers at 2, 1 and 0. The ladder is not changed until the walk is
  // over, so the positions do not shift under it.
  for (std::int32_t position = update.nPosition; consistent && position >= 0; --position) {
    consistent = RemoveOfferFromGroup(update.Side, position).has_value();
  }
  return ApplyToOffers(update) && consistent ? TStepResult(0) : std::nullopt;
}

const BookOffer* TPriceByOfferBook::OfferAt(TBookSide side, std::int32_t position) const {
  const auto& offers = m_Offers.m_Ladder[side].lstOffers;
  return HasPosition(offers, position) ? &offers[FromTop(offers, position)] : nullptr;
}

// The list index of the level at that price, or of the place for it.
std::int32_t TPriceByOfferBook::GroupIndexFor(TBookSide side, double price) const {
  const auto& levels = m_lstGroups[side];
  // Goes from the best level down to the first that is no better than the price; the new place is
  // just above that one. With buy levels 9, 10 and 12, a price of 11 stops at 10 and gives index
  // 2.
  const auto found = std::find_if(levels.rbegin(), levels.rend(), [&](const BookPriceGroup& level) {
    if (!(price > 0)) return true;  // an offer without a price is the best of all
    // A buy level at 0 holds offers without a price and has to stay above the others, hence the
    // extra test. On the sell side 0 already fails the comparison with a positive price.
    return IsBuy(side) ? level.dPrice > 0 && level.dPrice <= price : level.dPrice >= price;
  });
  const auto above = static_cast<std::int32_t>(levels.rend() - found);
  return found != levels.rend() && found->dPrice == price ? above - 1 : above;
}

TPriceByOfferBook::TStepResult TPriceByOfferBook::AddOfferToGroup(TBookSide side, std::int32_t position) {
  // Not checked for null: an accepted update must leave an offer at its position.
  const BookOffer& offer = *OfferAt(side, position);
  if (!IsCounted(offer)) return c_nNoLevel;
  auto& levels = m_lstGroups[side];
  const double price = m_Parent.RoundPrice(offer.dPrice);
  const std::int32_t index = GroupIndexFor(side, price);
  if (index == CountOf(levels) || levels[index].dPrice != price)
    levels.insert(levels.begin() + index, {.dPrice = price});

  BookPriceGroup& level = levels[index];
  level.nQtd = WrappingSum(level.nQtd, offer.nQtd);
  ++level.nCount;
  m_nMaxPriceQtd.Raise(level.nQtd);
  return FromTop(levels, index);
}

TPriceByOfferBook::TStepResult TPriceByOfferBook::RemoveOfferFromGroup(TBookSide side, std::int32_t position) {
  const BookOffer* offer = OfferAt(side, position);
  if (!offer) return std::nullopt;
  if (!IsCounted(*offer)) return c_nNoLevel;
  const std::int32_t index = FindPrice(side, m_Parent.RoundPrice(offer->dPrice));
  if (index < 0) return std::nullopt;

  auto& levels = m_lstGroups[side];
  BookPriceGroup& level = levels[index];
  const std::int32_t changed = FromTop(levels, index);
  // Needs the quantity from before the subtraction, since that is the one that may be the maximum.
  m_nMaxPriceQtd.Release(level.nQtd);
  level.nQtd = WrappingDifference(level.nQtd, offer->nQtd);
  --level.nCount;
  // A level of 300 in 2 offers that loses 100 stays with 200 in 1, and is erased when those 200 go
  // too. A mix such as 100 in 0 offers shows that levels and offers disagree, and asks for a
  // rebuild.
  if (level.nQtd > 0 && level.nCount != 0) return changed;
  if (level.nQtd != 0 || level.nCount != 0) return std::nullopt;
  levels.erase(levels.begin() + index);
  return changed;
}

void TPriceByOfferBook::SetTheoricPrice(double Value) {
  if (m_TheoricGroupPrice.Change(Value)) {
    CountAuctionLevels();
    for (const TBookSide side : c_arBookSides) NotifyBookSubscribers(side, 0);
  }
  m_Offers.SetTheoricPrice(Value);
}

void TPriceByOfferBook::CountAuctionLevels() {
  const double price = GetTheoricPrice();
  for (const TBookSide side : c_arBookSides) {
    // The qualified name is needed because this member hides the free function.
    m_nAuctionCount[side] = price > 0 ? velmar::CountAuctionLevels(m_lstGroups[side], side, price) : 0;
  }
}

// The crossed levels are shown as one, so 3 of them hide 2, and a side of 7 levels has a count of
// 5.
std::int32_t TPriceByOfferBook::HiddenLevels(TBookSide side) const { return std::max(m_nAuctionCount[side] - 1, 0); }

std::int32_t TPriceByOfferBook::GetCount(TBookSide Side) const {
  return std::max(CountOf(m_lstGroups[Side]) - HiddenLevels(Side), 0);
}

std::int64_t TPriceByOfferBook::GetMaxQtd() const {
  return m_nMaxPriceQtd.Get([this] {
    std::int64_t largest = 0;
    for (const TBookSide side : c_arBookSides) {
      for (const BookPriceGroup& level : m_lstGroups[side]) largest = std::max(largest, level.nQtd);
    }
    return largest;
  });
}

const std::vector<BookPriceGroup>* TPriceByOfferBook::GetEntries(TBookSide Side) const {
  // The levels come unmerged even in an auction, so their number can differ from GetCount.
  return m_Offers.m_Ladder.HasSides() ? &m_lstGroups[Side] : nullptr;
}

std::optional<TGroupData> TPriceByOfferBook::GetGroupData(std::int32_t nIndex, TBookSide Side) const {
  const auto& levels = m_lstGroups[Side];
  if (nIndex < 0 || nIndex >= GetCount(Side)) return std::nullopt;

  // Index 0 is the best level, and later ones skip the hidden levels: with 3 crossed, index 1
  // reads level 3.
  TGroupData level = GroupDataAt(levels, nIndex == 0 ? 0 : nIndex + HiddenLevels(Side));
  bool ownPrice = level.dPrice > 0;
  if (nIndex == 0 && GetIsOnAuction()) {
    // Decided on the best level before the merge. With a theoretical price of 10.00, a best buy at
    // 10.05 is shown at the theoretical price, and one at 9.95 keeps its own.
    ownPrice = ownPrice && (IsBuy(Side) ? level.dPrice < GetTheoricPrice() : level.dPrice > GetTheoricPrice());
    MergeCrossedLevels(level, levels, m_nAuctionCount[Side]);
  }
  level.bTheoric = !ownPrice;
  if (level.bTheoric) level.dPrice = m_TheoricGroupPrice.Shown();
  return level;
}

std::int32_t TPriceByOfferBook::FindPrice(TBookSide Side, double dPrice) const {
  const auto& levels = m_lstGroups[Side];
  const auto found = std::ranges::find(levels.rbegin(), levels.rend(), dPrice, &BookPriceGroup::dPrice);
  // An absent price leaves the search at rend, which gives 0 - 1 = -1. The comparison is exact, so
  // the price must be rounded as the levels are.
  return static_cast<std::int32_t>(levels.rend() - found) - 1;
}

std::uint32_t TPriceByOfferBook::FindCount(TBookSide Side, double dPrice) const {
  const std::int32_t index = FindPrice(Side, dPrice);
  return index < 0 ? 0 : static_cast<std::uint32_t>(m_lstGroups[Side][index].nCount);
}

}  // namespace velmar
