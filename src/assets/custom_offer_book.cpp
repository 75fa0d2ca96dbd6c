/*
 * Applies batches of offer changes to an asset's ladder and answers queries from it. AddUpdateList
 * either takes a batch as a whole, with one closing notice per side, or goes one by one, with a
 * notice per change. On both paths ApplyUpdate checks the position and hands the change to a
 * virtual method of the derived class; a full book goes to SetFullBook instead. Positions count
 * from the top of a side, and FromTop turns them into storage indexes.
 */
#include "assets/custom_offer_book.h"

#include <algorithm>

#include "assets/custom_asset.h"
#include "core/log_text.h"
#include "model/calendar/time_zone_manager.h"

namespace velmar {
namespace {

using enum TActionType;
using enum TBookChangeKind;

// A longer batch is announced as a full book.
constexpr std::size_t c_nMaxIncrementalBatch = 200;

// An action without a case of its own counts as a full book. ApplyUpdate returns early on that
// result, so the default of its own switch can only mean atDeleteFrom.
TBookChangeKind KindOf(TActionType action) {
  switch (action) {
    case atAdd: return bckAdd;
    case atEdit: return bckEdit;
    case atDelete: return bckDelete;
    case atDeleteFrom: return bckDeleteFrom;
    default: return bckFullBook;
  }
}

}  // namespace

// m_Subscription is built from m_AssetID, so the header must go on declaring m_AssetID first.
TCustomOfferBook::TCustomOfferBook(const TCustomAsset& a_Parent, TBookVariant variant)
    : m_Parent(a_Parent),
      m_AssetID(a_Parent.AssetID()),
      m_Ladder(a_Parent),
      m_lstBookSubscribers(a_Parent.IsInCalc()),
      m_Subscription(m_AssetID, TBookFeed::Offers, a_Parent.IsInCalc()),
      m_Variant(variant) {}

void TCustomOfferBook::AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) {
  m_Subscription.AddListener(m_Variant, m_lstBookSubscribers, a_Notifiable);
}

void TCustomOfferBook::RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) {
  m_Subscription.RemoveListener(m_lstBookSubscribers, a_Notifiable);
}

std::int64_t TCustomOfferBook::NotifyBookSubscribers(TBookSide side, TBookChangeRange range, TBookChangeKind kind) {
  return m_lstBookSubscribers.Notify(m_Variant, *this, side, range, kind);
}

std::int64_t TCustomOfferBook::NotifyBothSides(TBookChangeRange range, TBookChangeKind kind) {
  std::int64_t nanos = 0;
  for (const TBookSide side : c_arBookSides) nanos += NotifyBookSubscribers(side, range, kind);
  return nanos;
}

void TCustomOfferBook::AddUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate) {
  if (a_lstUpdate.empty()) return;
  const std::int64_t start = GetNanoTickCount();
  // nDelay is a reading of the same clock, not a duration: stamped at 2.0 s and taken up at 3.2 s,
  // the batch waited 1.2 s.
  if (const auto delay = start - a_lstUpdate.front().nDelay; IsLate(delay, NanosPerSecond)) LogQueueDelay(delay);

  // A full book is looked for only at the front. Without one, 200 updates still go one by one,
  // while 201 are taken as a whole.
  const bool whole = a_lstUpdate.front().Action == atFullBook || a_lstUpdate.size() > c_nMaxIncrementalBatch;
  const bool bracketed = whole || a_lstUpdate.size() > 1;
  std::int64_t notifyNanos = 0;
  // Prepare and flush enclose the other notices of the batch. They go out even when
  // AcceptsIncrements turns the batch away; a lone increment goes without them.
  if (bracketed) notifyNanos += NotifyBothSides(c_EmptyBookRange, bckPrepare);
  if (whole) {
    notifyNanos += ApplyAsWhole(a_lstUpdate);
  } else if (AcceptsIncrements()) {
    notifyNanos += ApplyOneByOne(a_lstUpdate);
  }
  if (bracketed) notifyNanos += NotifyBothSides(c_EmptyBookRange, bckFlush);

  const std::int64_t elapsed = GetNanoTickCount() - start;
  if (IsLate(elapsed, c_nSlowBookNanos)) LogSlowBatch(a_lstUpdate.size(), elapsed, notifyNanos);
}

void TCustomOfferBook::LogQueueDelay(std::int64_t nanos) const {
  AppendLogPerformance(
      fmt::format("DelayBetweenThreads {} Book : {}", m_Parent.IsInCalc() ? "Calc" : "Main", m_AssetID.ToString()),
      PerformanceLogType::pltThreads, nanos);
}

// The ranges from ApplyUpdate are dropped, since the whole-book notice at the end covers them.
// Listeners hear it once the ladder holds the final state.
std::int64_t TCustomOfferBook::ApplyAsWhole(std::span<const BookOfferUpdateSignal> updates) {
  for (const BookOfferUpdateSignal& update : updates) {
    if (update.Action == atFullBook) {
      SetFullBook(update);
    } else {
      ApplyUpdate(update);
    }
  }
  return NotifyBothSides(c_WholeBookRange, bckFullBook);
}

std::int64_t TCustomOfferBook::ApplyOneByOne(std::span<const BookOfferUpdateSignal> updates) {
  std::int64_t notifyNanos = 0;
  for (const BookOfferUpdateSignal& update : updates) {
    // Each notice must precede the next update, because a position is only true of the book at
    // that moment: after an add at 0, the offer at 3 stands at 4.
    const TBookChangeRange range = ApplyUpdate(update);
    if (range == c_EmptyBookRange) {
      OnRejected(update);
    } else {
      notifyNanos += NotifyBookSubscribers(update.Side, range, KindOf(update.Action));
    }
  }
  return notifyNanos;
}

TBookChangeRange TCustomOfferBook::ApplyUpdate(const BookOfferUpdateSignal& update) {
  // The loaders start a new batch with every full book, so one that turns up here replaces nothing.
  if (KindOf(update.Action) == bckFullBook) return c_WholeBookRange;
  if (!IsAcceptable(update)) {
    if (update.Action == atDelete) LogRejectedDelete(update);
    return c_EmptyBookRange;
  }
  switch (update.Action) {
    case atAdd: return AddOffer(update);
    case atEdit: return EditOffer(update);
    case atDelete: return DeleteOffer(update);
    default: return DeleteOffersFrom(update);
  }
}

bool TCustomOfferBook::IsAcceptable(const BookOfferUpdateSignal& update) const {
  // An add may also go just past the last offer. With 5 offers it can use positions 0 to 5, the
  // other actions 0 to 4; on an empty side the limit for those is -1, so only an add at 0 passes.
  const std::int32_t lastPosition = OfferCount(update.Side) - (update.Action == atAdd ? 0 : 1);
  return m_Ladder.HasSides() && InRange(update.nPosition, 0, lastPosition);
}

void TCustomOfferBook::LogRejectedDelete(const BookOfferUpdateSignal& update) const {
  if (!m_Ladder.HasSides()) {
    AppendLogError("{}.DeleteOffer: lstBook nil | Side: {}", m_Variant.strClass, BookSideToStr(update.Side));
    return;
  }
  AppendLogError("{}.DeleteOffer: Position: {} outside BookCount: {} Side: {}", m_Variant.strClass, update.nPosition,
                 GetCount(update.Side), BookSideToStr(update.Side));
}

// A side that is null in the update becomes empty instead of keeping its old offers. Increments
// leave the waiting flag alone; it is cleared here, after the ladder is filled.
void TCustomOfferBook::SetFullBook(const BookOfferUpdateSignal& update) {
  const std::vector<BookOffer> none;
  m_Ladder.SetFullBook(update.lstBuy ? *update.lstBuy : none, update.lstSell ? *update.lstSell : none);
  m_Subscription.SetWaitingForData(false);
}

BookOffer TCustomOfferBook::OfferOf(const BookOfferUpdateSignal& update) {
  return {.dtOffer = update.dtDate,
          .dPrice = update.dPrice,
          .nQtd = update.nQtd,
          .nAgent = static_cast<std::int32_t>(update.nAgent),
          .nOfferID = update.nOfferID};
}

// Points into the ladder, so later updates show through it. The order is that of storage, with the
// top at the back.
const std::vector<BookOffer>* TCustomOfferBook::GetEntries(TBookSide Side) const {
  return m_Ladder.HasSides() ? &m_Ladder[Side].lstOffers : nullptr;
}

std::optional<TOfferData> TCustomOfferBook::GetOfferData(std::int32_t nIndex, TBookSide Side) const {
  const auto& offers = m_Ladder[Side].lstOffers;
  if (!HasPosition(offers, nIndex)) return std::nullopt;
  const BookOffer& offer = offers[FromTop(offers, nIndex)];
  // INVALID_PRICE marks an offer without a price of its own; it is shown at the ladder's
  // theoretical price, with bTheoric set.
  const bool theoric = offer.dPrice == INVALID_PRICE;
  return TOfferData{.dPrice = theoric ? m_Ladder.TheoricPrice().Shown() : offer.dPrice,
                    .nAgent = static_cast<std::uint32_t>(offer.nAgent),
                    .nQtd = offer.nQtd,
                    .bTheoric = theoric,
                    .nID = offer.nOfferID,
                    .dtOffer = ToLocalTime(offer.dtOffer)};
}

TDateTime TCustomOfferBook::ToLocalTime(TDateTime a_dtDate) const {
  if (!TRuvTimeZoneManager::ShowLocalTime() || !IsDateInRange(a_dtDate) || !m_AssetID.IsForeignMarket())
    return a_dtDate;
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  return zones ? zones->ToLocalTime(m_AssetID.nBolsa, a_dtDate) : a_dtDate;
}

std::optional<TOfferData> TCustomOfferBook::GetAuctionOfferData(std::int32_t nIndex, TBookSide Side) const {
  const auto offer = GetOfferData(nIndex, Side);
  return offer && m_Ladder.IsInAuctionRange(Side, offer->dPrice) ? offer : std::nullopt;
}

std::int64_t TCustomOfferBook::GetTheoricCount(TBookSide Side, const TQtdFilter& Filter) const {
  return std::ranges::count_if(m_Ladder.AuctionOffers(Side),
                               [&](const BookOffer& offer) { return !Filter || Filter(offer.nQtd); });
}

std::int64_t TCustomOfferBook::GetNotTheoricCount(TBookSide Side) const {
  return IsOneOf(Side, TBookSide::bsBuy, TBookSide::bsSell) ? m_Ladder[Side].nNotTheoricCount : 0;
}

// Finds how far past its theoretical offers the side with the smaller total must go to absorb the
// surplus. With 500 bought and 300 sold, the sell side lacks 200; if it has 2 theoretical offers
// and the next hold 150 and 100, the rest falls to 50, then to -50, and the walk ends at position
// 4, or 2 if relative. It also ends where the offers run out. Equal totals give the buy side and
// no stretch at all.
std::optional<TAuctionOverbalance> TCustomOfferBook::GetAuctionOverbalance(bool Relative) const {
  if (!GetIsOnAuction()) return std::nullopt;
  const std::int64_t bought = m_Ladder[TBookSide::bsBuy].nTotalAuction;
  const std::int64_t sold = m_Ladder[TBookSide::bsSell].nTotalAuction;
  const TBookSide side = bought > sold ? TBookSide::bsSell : TBookSide::bsBuy;

  const auto& offers = m_Ladder[side].lstOffers;
  const auto start = static_cast<std::int32_t>(m_Ladder[side].nTheoricCount);
  std::int32_t position = start;
  for (auto missing = WrappingDistance(bought, sold); missing > 0 && HasPosition(offers, position); ++position) {
    missing = WrappingDifference(missing, offers[FromTop(offers, position)].nQtd);
  }
  return TAuctionOverbalance{side, Relative ? position - start : position};
}

// nPosition is one past the last offer needed: a stretch from 2 to 4 holds positions 2 and 3, or 0
// and 1 if relative. Position must count from the same base that Relative selects.
bool TCustomOfferBook::IsAuctionOverbalanceIndex(std::int32_t Position, TBookSide Side, bool Relative) const {
  const auto overbalance = GetAuctionOverbalance(Relative);
  const std::int64_t first = Relative ? 0 : m_Ladder[Side].nTheoricCount;
  return overbalance && overbalance->Side == Side && Position >= first && Position < overbalance->nPosition;
}

}  // namespace velmar
