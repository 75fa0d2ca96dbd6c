/*
 * Supplies the ladder operations for a book in which each position is a single offer, and decides
 * what happens when an update does not fit. The base class checks positions first, so the methods
 * here turn them into indexes without a test. In a calculation book, a rejected update sets
 * m_bRestoringBook, which holds off increments through AcceptsIncrements until SetFullBook clears
 * it. Theoretical price changes and iceberg orders come in outside the batches and notify on their
 * own.
 */
#include "assets/offer_book.h"

#include "assets/custom_asset.h"
#include "core/guarded.h"
#include "logging/allocation_tracking.h"
#include "logging/silent_error.h"
#include "model/ports/replay_manager.h"
#include "platform/number_text.h"

namespace velmar {

TOfferBook::TOfferBook(const TCustomAsset& a_Parent) : TCustomOfferBook(a_Parent, {"TOfferBook"}) {
  AllocationTrackingPush(this);
}

TOfferBook::~TOfferBook() { AllocationTrackingRelease(this); }

TBookChangeRange TOfferBook::AddOffer(const BookOfferUpdateSignal& update) {
  // The top is stored last, so with 5 offers position 0 inserts at index 5, the end, and position
  // 5 at index 0.
  m_Ladder.Insert(update.Side, GetCount(update.Side) - update.nPosition, OfferOf(update));
  // Only the main book moves the replay clock; the calculation book of the same asset leaves it
  // alone.
  if (m_Parent.Replay() && !m_Parent.IsInCalc()) {
    if (IReplayManager* replay = g_ReplayManager) replay->UpdateCurrentClock(update.dtDate);
  }
  return {update.nPosition};
}

TBookChangeRange TOfferBook::EditOffer(const BookOfferUpdateSignal& update) {
  m_Ladder.Edit(update.Side, FromTop(m_Ladder[update.Side].lstOffers, update.nPosition), update);
  return {update.nPosition};
}

TBookChangeRange TOfferBook::DeleteOffer(const BookOfferUpdateSignal& update) {
  const std::int32_t index = FromTop(m_Ladder[update.Side].lstOffers, update.nPosition);
  // The end is exclusive: with 5 offers, position 1 is index 3, and only that one goes.
  m_Ladder.Erase(update.Side, index, index + 1);
  return {update.nPosition};
}

// Despite its name, the action removes the best offers, down to and including the position.
TBookChangeRange TOfferBook::DeleteOffersFrom(const BookOfferUpdateSignal& update) {
  // With 5 offers and position 1, this erases indexes 3 and 4, the two best.
  m_Ladder.Erase(update.Side, FromTop(m_Ladder[update.Side].lstOffers, update.nPosition), GetCount(update.Side));
  return {update.nPosition, TBookChangeRange::c_nToEnd};
}

void TOfferBook::SetFullBook(const BookOfferUpdateSignal& update) {
  if (m_Parent.IsInCalc()) {
    m_bRestoringBook = false;
    AppendLogCalc("TOfferBook.AddUpdateList: [FullBook] | RestoringBook=False");
  }
  TCustomOfferBook::SetFullBook(update);
}

void TOfferBook::OnRejected(const BookOfferUpdateSignal& update) {
  // The flag keeps this to one request per loss. AcceptsIncrements is asked once per batch, so
  // later updates of the same batch may still be rejected; they are logged but request nothing. A
  // main book only logs.
  if (m_Parent.IsInCalc() && !m_bRestoringBook) {
    AppendLogCalc("TOfferBook.AddUpdateList: [InvalidBook] | RestoringBook=True");
    RequestFreshBook(m_AssetID, TBookFeed::Offers);
    m_bRestoringBook = true;
  }
  AppendLogError(
      "TOfferBook.AddUpdateList: {} Action={} Range=({}, {}) Position={} Price={} Side={} Qtd={} | BuyBookCount={} "
      "SellBookCount={}",
      m_AssetID.ToString(), ActionTypeToStr(update.Action), c_EmptyBookRange.nFrom, c_EmptyBookRange.nTo,
      update.nPosition, FloatToStr(update.dPrice), BookSideToStr(update.Side), update.nQtd, GetBuyCount(),
      GetSellCount());
}

void TOfferBook::LogSlowBatch(std::size_t updates, std::int64_t totalNanos, std::int64_t notifyNanos) const {
  const std::string head = "TOfferBook.AddUpdateList: " + m_AssetID.ToString();
  const PerformanceLogType area = m_lstBookSubscribers.Area();
  AppendLogPerformance(fmt::format("{} | UpdateCount={}", head, updates), area, totalNanos);
  // The first entry includes this time: 30 ms in all with 25 ms here leaves 5 ms for the book
  // itself.
  AppendLogPerformance(fmt::format("{} | [Notify] | UpdateCount={}", head, updates), area, notifyNanos);
}

void TOfferBook::SetTheoricPrice(double Value) {
  // The ladder takes the price before anyone is told, so listeners that read offers back see the
  // new one. False ends it without a notice.
  if (!m_Ladder.SetTheoricPrice(Value)) return;
  // Only offers without a price of their own look any different now, and those stand at the top.
  for (const TBookSide side : c_arBookSides) {
    const auto& offers = m_Ladder[side].lstOffers;
    // Looking at the top offer is enough: if it has a positive price, the side shows nothing at
    // the theoretical price.
    if (offers.empty() || offers.back().dPrice > 0) continue;
    NotifyBookSubscribers(side, c_WholeBookRange, TBookChangeKind::bckFullBook);
  }
}

void TOfferBook::AddIcebergSubscriber(IIcebergOrderNotifiable* a_Notifiable) {
  if (!a_Notifiable) return AppendLogError("TOfferBook.AddIcebergSubscriber : Tried adding nil subscriber");
  m_lstIcebergSubscribers.Add(a_Notifiable);
}

void TOfferBook::RemoveIcebergSubscriber(const IIcebergOrderNotifiable* a_Notifiable) {
  m_lstIcebergSubscribers.Remove(a_Notifiable);
}

void TOfferBook::NotifyIceberg(const TIcebergOrder& Order) {
  if (m_lstIcebergSubscribers.IsEmpty()) return;
  // Only version 0 is passed on with its details. For an order with nVersion 3, listeners get that
  // number and defaults in the other fields.
  const TIcebergOrderData data = Order.nVersion == 0 ? Order : TIcebergOrderData{.nVersion = Order.nVersion};
  m_lstIcebergSubscribers.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    // Guarded per listener, so one that throws is removed and logged while the walk goes on to the
    // rest.
    Guarded([&] { item.pValue->OnIcebergOrder(*this, data); },
            [&](const std::string& error) {
              const int index = m_lstIcebergSubscribers.Remove(item);
              AppendLogError("TOfferBook.NotifyIceberg: nIndex={} Class={} Exception=\"{}\"", index, item.strName,
                             error);
              TExceptionObject::SilentException(this, "TOfferBook.NotifyIceberg: Exception=" + error);
            });
  });
}

}  // namespace velmar
