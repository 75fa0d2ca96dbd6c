/*
 * Keeps the price levels of both sides, best level last, and tells its subscribers about each
 * change. A batch goes through AddUpdateList, which applies the updates one by one, notifies after
 * or before each as its kind requires, and closes with one notification per changed side. The
 * methods that change levels work with stored positions and return c_nNoPosition when they refuse
 * an update. During an auction the levels that cross the theoric price stay stored one by one but
 * are shown as a single level at position 0, so positions are converted on the way out and in
 * GetGroupData. That conversion rests on nAuctionCount, which has to be counted again when levels
 * come or go.
 */
#include "assets/price_book.h"

#include <algorithm>
#include <limits>

#include "assets/custom_asset.h"
#include "logging/allocation_tracking.h"
#include "model/ports/data_manager.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum TActionType;
using enum TBookChangeKind;
using enum TBookSide;

constexpr TBookVariant c_Variant{"TPriceBook"};
constexpr std::int32_t c_nNoPosition = -1;
// Positions 0 to 30 are the ones that GetMaxBMQtd looks at.
constexpr std::int32_t c_nBMPositions = 31;
// A delete-from is announced level by level even when it is then rejected. This bounds what a wild position can cost.
constexpr std::int32_t c_nMaxRejectedPosition = 10'000;

std::int64_t SaturatingSum(std::int64_t total, std::int64_t addend) {
  constexpr auto largest = std::numeric_limits<std::int64_t>::max();
  // Testing the total first keeps the subtraction itself from overflowing. With a total 5 below
  // the largest value and an addend of 10, the result is the largest value. A negative addend
  // lowers the total as usual.
  return total > 0 && largest - total < addend ? largest : WrappingSum(total, addend);
}

}  // namespace

TPriceBook::TPriceBook(const TCustomAsset& a_Parent)
    : m_Parent(a_Parent),
      m_lstBookSubscribers(a_Parent.IsInCalc()),
      m_Subscription(a_Parent.AssetID(), TBookFeed::Prices, a_Parent.IsInCalc()) {
  AllocationTrackingPush(this);
}

TPriceBook::~TPriceBook() { AllocationTrackingRelease(this); }

const TAssetIdentifier& TPriceBook::GetAssetID() const { return m_Parent.AssetID(); }

void TPriceBook::AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) {
  m_Subscription.AddListener(c_Variant, m_lstBookSubscribers, a_Notifiable);
}

void TPriceBook::RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) {
  m_Subscription.RemoveListener(m_lstBookSubscribers, a_Notifiable);
}

void TPriceBook::NotifyBookSubscribers(TBookSide side, std::int32_t position, TBookChangeKind kind) {
  // Callers pass the stored position, and subscribers get the one at which the level is shown.
  m_lstBookSubscribers.Notify(c_Variant, *this, side, SkipAuctionLevels(side, position), kind);
}

// Batches

void TPriceBook::AddUpdateList(std::span<const BookPriceDepthUpdateSignal> a_lstUpdate) {
  if (a_lstUpdate.empty()) return;
  const TStopwatch watch;
  TPerSide<TGroupData> topBefore;
  for (const TBookSide side : c_arBookSides) {
    // Read before the first update, so it holds the top price from before the whole batch.
    m_dLastOfferPrice[side] = GetTopPrice(side);
    if (m_Parent.IsInCalc()) topBefore[side] = GetGroupData(0, side).value_or(TGroupData{});
  }

  TPerSide<std::int32_t> bestChanged{c_nNoPosition, c_nNoPosition};
  // A batch of several updates is framed by bckPrepare and bckFlush; a single update goes out
  // without them.
  if (a_lstUpdate.size() > 1) NotifyBookSubscribers(bsNone, c_nNoPosition, bckPrepare);
  for (const BookPriceDepthUpdateSignal& update : a_lstUpdate) {
    const std::int32_t position = ApplyAndNotify(update);
    std::int32_t& best = bestChanged[update.Side];
    // Keeps the best position touched on each side. Updates at 4, 2 and 7 leave 2, and refused
    // ones do not count.
    if (position != c_nNoPosition && (best == c_nNoPosition || position < best)) best = position;
    // A full book replaces both sides, whatever side the update itself names.
    if (update.Action == atFullBook) bestChanged = {0, 0};
  }
  if (a_lstUpdate.size() > 1) NotifyBookSubscribers(bsNone, c_nNoPosition, bckFlush);
  // Covers the updates with their own notifications. What follows is logged as the add time.
  const std::int64_t updateNanos = watch.ElapsedNanos();

  if (m_Parent.IsInCalc() && (bestChanged.Buy != c_nNoPosition || bestChanged.Sell != c_nNoPosition)) {
    SendTinyBook(bsSell, topBefore.Sell);
    SendTinyBook(bsBuy, topBefore.Buy);
  }
  for (const TBookSide side : c_arBookSides) {
    if (bestChanged[side] == c_nNoPosition) continue;
    // Counted before the notification, which shifts its position by this number.
    CountAuctionLevels(side);
    NotifyBookSubscribers(side, bestChanged[side], bckAdd);
  }

  const std::int64_t total = watch.ElapsedNanos();
  if (total > c_nSlowBookNanos) LogSlowBatch(a_lstUpdate.size(), updateNanos, total - updateNanos, total);
}

std::int32_t TPriceBook::ApplyAndNotify(const BookPriceDepthUpdateSignal& update) {
  std::int32_t position = c_nNoPosition;
  switch (update.Action) {
    case atAdd:
      position = AddGroup(update);
      // The new level may itself be a crossed one, and the position in the notification depends on
      // their number.
      CountAuctionLevels(update.Side);
      NotifyBookSubscribers(update.Side, position, bckInsert);
      break;
    case atEdit:
      position = EditGroup(update);
      // An edit changes no price and no number of levels, so the crossed levels need no new count
      // here.
      NotifyBookSubscribers(update.Side, position, bckEdit);
      break;
    case atDelete: return DeleteAndNotify(update);
    case atDeleteFrom: return DeleteFromAndNotify(update);
    case atFullBook:
      SetFullBook(update);
      // One notification stands for both sides. SetFullBook has already counted their crossed
      // levels.
      NotifyBookSubscribers(bsBuy, 0, bckFullBook);
      return 0;
  }
  return position;
}

// A level that leaves an auction's merged level only makes that one smaller, which is an edit.
std::int32_t TPriceBook::DeleteAndNotify(const BookPriceDepthUpdateSignal& update) {
  const TBookSide side = update.Side;
  // With three crossed levels two are hidden, and the stored positions 0, 1 and 2 are all shown at
  // 0. Deleting one of them is an edit of the merged level, while position 3 is shown at 1 and is
  // deleted as such.
  const bool merged = HiddenLevels(side) > 0 && SkipAuctionLevels(side, update.nPosition) == 0;
  // Sent while the level is still in the book, so a subscriber can read what is about to go. The
  // edit below comes after the removal, because it announces the new merged quantity.
  if (!merged) NotifyBookSubscribers(side, update.nPosition, bckDelete);
  const std::int32_t position = DeleteGroups(side, update.nPosition, update.nPosition);
  if (merged) {
    CountAuctionLevels(side);
    NotifyBookSubscribers(side, position, bckEdit);
  }
  return position;
}

// Despite its name, the action removes the best levels, down to and including the position.
std::int32_t TPriceBook::DeleteFromAndNotify(const BookPriceDepthUpdateSignal& update) {
  const TBookSide side = update.Side;
  const bool merged = m_TheoricPrice.OnAuction() && SkipAuctionLevels(side, update.nPosition) == 0;
  if (!merged) {
    // Position 2 gives three notifications, for 0, 1 and 2, before any level is removed. In a book
    // of 40 levels a position of 5,000,000 stops after 10,000.
    const std::int32_t last =
        std::min(update.nPosition, std::max(CountOf(m_Sides[side].lstGroups), c_nMaxRejectedPosition));
    for (std::int32_t position = 0; position <= last; ++position) NotifyBookSubscribers(side, position, bckDelete);
  }
  const std::int32_t position = DeleteGroups(side, 0, update.nPosition);
  // The removed levels were the best ones, so the crossed ones among them are gone, and the edit
  // below has to show what is left.
  CountAuctionLevels(side);
  if (merged) NotifyBookSubscribers(side, position, bckEdit);
  return position;
}

std::int32_t TPriceBook::AddGroup(const BookPriceDepthUpdateSignal& update) {
  auto& levels = m_Sides[update.Side].lstGroups;
  // Levels can be added only once a full book has come.
  if (!m_bHasSides || !InRange(update.nPosition, 0, CountOf(levels))) return c_nNoPosition;
  // Position 0 inserts at the end of the list, where the best level stands. In a list of three,
  // position 1 goes in just before the last one.
  levels.insert(levels.end() - update.nPosition,
                {m_Parent.RoundPrice(update.dPrice), update.nQtd, static_cast<std::int32_t>(update.nCount)});
  CountIn(update.Side, update.nQtd, update.nCount);
  RaiseMaxima(update.nPosition, update.nQtd);
  return update.nPosition;
}

// An edit carries differences.
std::int32_t TPriceBook::EditGroup(const BookPriceDepthUpdateSignal& update) {
  auto& levels = m_Sides[update.Side].lstGroups;
  if (!HasPosition(levels, update.nPosition)) return c_nNoPosition;
  BookPriceGroup& level = levels[FromTop(levels, update.nPosition)];

  const std::int64_t oldQtd = level.nQtd;
  // A level of 800 with a difference of -300 becomes 500. The price of the level is not touched.
  level.nQtd = WrappingSum(oldQtd, update.nQtd);
  // The old quantity may have been a maximum, so it is released before the new one is offered as a
  // candidate.
  if (level.nQtd <= oldQtd) ReleaseMaxima(update.nPosition, oldQtd);
  RaiseMaxima(update.nPosition, level.nQtd);
  SettleMaxima();

  const auto count = static_cast<std::int32_t>(WrappingSum(level.nCount, update.nCount));
  // Reported before the count is overwritten, so the log shows the old count beside the quantity
  // that is already updated.
  if (count < 0) ReportNegativeCount(update, level);
  // The level stays in the book with a count of 0 while the fresh book is on its way.
  level.nCount = std::max(count, 0);
  CountIn(update.Side, update.nQtd, update.nCount);
  return update.nPosition;
}

std::int32_t TPriceBook::DeleteGroups(TBookSide side, std::int32_t bestPosition, std::int32_t deepestPosition) {
  TSide& book = m_Sides[side];
  // Checking the deepest position is enough, since callers pass a best position of 0 or the same
  // one. If it does not exist, nothing is removed, not even the levels above it.
  if (!HasPosition(book.lstGroups, deepestPosition)) return c_nNoPosition;
  for (std::int32_t position = bestPosition; position <= deepestPosition; ++position) {
    const TGroupData level = GroupDataAt(book.lstGroups, position);
    book.nTotal = WrappingDifference(book.nTotal, level.nQtd);
    book.nOfferCount = WrappingDifference(book.nOfferCount, level.nCount);
    ReleaseMaxima(deepestPosition, level.nQtd);
  }
  // Both positions are included. In a list of six, positions 0 to 2 are the indexes 3 to 5. The
  // loop above has to come first, as it still reads the levels by position.
  book.lstGroups.erase(book.lstGroups.end() - 1 - deepestPosition, book.lstGroups.end() - bestPosition);
  SettleMaxima();
  return bestPosition;
}

void TPriceBook::SetFullBook(const BookPriceDepthUpdateSignal& update) {
  m_Sides = {};
  m_bHasSides = true;
  m_Subscription.SetWaitingForData(false);
  // The maxima start again from 0 here, so nothing of the previous book lives on in them.
  m_nMaxQtd.Set(0);
  m_nMaxBMQtd.Set(0);
  for (const TBookSide side : c_arBookSides) {
    auto& levels = m_Sides[side].lstGroups;
    // A side that was not sent stays empty.
    if (const auto& sent = IsBuy(side) ? update.lstBuy : update.lstSell) levels = *sent;
    // The list runs from the worst level to the best, so positions count down: three levels get 2,
    // 1 and 0.
    std::int32_t position = CountOf(levels);
    for (BookPriceGroup& level : levels) {
      level.dPrice = m_Parent.RoundPrice(level.dPrice);
      CountIn(side, level.nQtd, static_cast<std::uint32_t>(level.nCount));
      RaiseMaxima(--position, level.nQtd);
    }
    // Comes after the loop because it compares the rounded prices.
    CountAuctionLevels(side);
  }
}

void TPriceBook::CountIn(TBookSide side, std::int64_t quantity, std::int64_t offers) {
  // The quantity may be a negative difference, as an edit passes it on unchanged.
  m_Sides[side].nTotal = SaturatingSum(m_Sides[side].nTotal, quantity);
  m_Sides[side].nOfferCount = SaturatingSum(m_Sides[side].nOfferCount, offers);
}

void TPriceBook::ReportNegativeCount(const BookPriceDepthUpdateSignal& update, const BookPriceGroup& level) const {
  RequestFreshBook(GetAssetID(), TBookFeed::Prices);
  AppendLogError(
      "PriceBookU.EditGroup: {} GroupPrice={} UpdateQtd={} GroupQtd={} UpdateCount={} GroupCount={} UpdatePos={}",
      GetAssetID().ToString(), FloatToStr(level.dPrice), update.nQtd, level.nQtd, update.nCount,
      static_cast<std::uint32_t>(level.nCount), update.nPosition);
}

void TPriceBook::SendTinyBook(TBookSide side, const TGroupData& before) const {
  const auto top = GetGroupData(0, side);
  // Nothing is sent for a side that has become empty or whose top has no offers, nor when just the
  // number of offers at the top has changed.
  if (!top || top->nCount == 0 || (top->dPrice == before.dPrice && top->nQtd == before.nQtd)) return;
  if (IDataManager* manager = g_DataManager) {
    manager->AddTinyBookMessageSafe(
        {.AssetID = GetAssetID(), .dPrice = top->dPrice, .nQtd = top->nQtd, .Side = side, .bPriceBook = true});
  }
}

void TPriceBook::LogSlowBatch(std::size_t updates, std::int64_t updateNanos, std::int64_t addNanos,
                              std::int64_t total) const {
  AppendLogPerformance(
      fmt::format(
          "TPriceBook.AddUpdateList: {} | {} updates | {} subscribers | Update Time = {} | Add Time = {} | Total",
          GetAssetID().ToString(), updates, SubscriberCount(), MicrosecondsToLogText(updateNanos),
          MicrosecondsToLogText(addNanos)),
      m_lstBookSubscribers.Area(), total);
}

// Maxima

std::int64_t TPriceBook::GetMaxQtd() const {
  return m_nMaxQtd.Get([this] { return CalcMaxQtd(MaxInt); });
}

std::int64_t TPriceBook::GetMaxBMQtd() const {
  return m_nMaxBMQtd.Get([this] { return CalcMaxQtd(c_nBMPositions); });
}

void TPriceBook::RaiseMaxima(std::int32_t position, std::int64_t quantity) {
  m_nMaxQtd.Raise(quantity);
  // A level further down cannot be the largest of the best positions.
  if (position < c_nBMPositions) m_nMaxBMQtd.Raise(quantity);
}

void TPriceBook::ReleaseMaxima(std::int32_t position, std::int64_t quantity) {
  m_nMaxQtd.Release(quantity);
  if (position < c_nBMPositions) m_nMaxBMQtd.Release(quantity);
}

// A search can wait only when a later one would find the same, which is not so where levels move in and out of its
// reach: among the best ones, and during an auction.
void TPriceBook::SettleMaxima() const {
  // Called for its effect, which is to make a search that is due right now. Deleting the level at
  // position 5 moves the one at 31 to 30, into reach, so a later search could find another
  // maximum.
  GetMaxBMQtd();
  if (m_TheoricPrice.OnAuction()) GetMaxQtd();
}

// Over that many of the best positions, without those that an auction hides.
std::int64_t TPriceBook::CalcMaxQtd(std::int32_t positions) const {
  std::int64_t largest = 0;
  for (const TBookSide side : c_arBookSides) {
    const auto& levels = m_Sides[side].lstGroups;
    const std::int32_t end = std::min(positions, CountOf(levels));
    // With three crossed levels the search starts at position 2, the deepest of them, and uses its
    // own quantity and not the merged one.
    for (std::int32_t position = HiddenLevels(side); position < end; ++position) {
      largest = std::max(largest, levels[FromTop(levels, position)].nQtd);
    }
  }
  return largest;
}

// Auctions

void TPriceBook::SetTheoricPrice(double Value) {
  // Setting the same price again changes nothing and notifies nobody.
  if (Value == m_TheoricPrice.Value()) return;
  m_nMaxQtd.Set(GetMaxQtd());  // before the auction hides any level from the search
  m_TheoricPrice.Change(Value);
  // Both sides are counted before the first notification, since a subscriber may read either of
  // them in answer to it.
  for (const TBookSide side : c_arBookSides) CountAuctionLevels(side);
  // The shown positions of both sides may have shifted, so each is announced from the top. The
  // change of the price itself follows once, for the whole book.
  NotifyBookSubscribers(bsBuy, 0, bckAdd);
  NotifyBookSubscribers(bsSell, 0, bckAdd);
  NotifyBookSubscribers(bsSell, 0, bckTheoricPrice);
}

void TPriceBook::CountAuctionLevels(TBookSide side) {
  // The qualified name is needed because the method hides the free function of the same name.
  m_Sides[side].nAuctionCount =
      m_TheoricPrice.OnAuction() ? velmar::CountAuctionLevels(m_Sides[side].lstGroups, side, GetTheoricPrice()) : 0;
}

// How many fewer levels are shown than stored.
std::int32_t TPriceBook::HiddenLevels(TBookSide side) const { return std::max(m_Sides[side].nAuctionCount - 1, 0); }

// The index at which a position is shown.
std::int32_t TPriceBook::SkipAuctionLevels(TBookSide side, std::int32_t position) const {
  // With three crossed levels two are hidden: the stored positions 0, 1 and 2 become 0, position 3
  // becomes 1 and position 5 becomes 3.
  if (!m_TheoricPrice.OnAuction()) return position;
  return std::max(position, HiddenLevels(side)) - HiddenLevels(side);
}

std::optional<TAuctionOverbalance> TPriceBook::GetAuctionOverbalance(bool) const {
  if (!GetIsOnAuction()) return std::nullopt;
  const auto bought = GetBuyGroupData(0);
  const auto sold = GetSellGroupData(0);
  // Both sides need a top level, or there is nothing to compare.
  if (!bought || !sold) return std::nullopt;

  // The side is the one with the smaller quantity at the top. Equal quantities give the buy side
  // and position 1, and the loop does not run.
  TAuctionOverbalance result{sold->nQtd < bought->nQtd ? bsSell : bsBuy, 1};
  // Goes down that side until its levels cover the difference. With 1000 bought and 600 sold, 400
  // are missing; sell levels of 150 and 300 at positions 1 and 2 bring this to 250 and then -50,
  // and nPosition ends at 3, one past the last level used. It also ends when the side has no more
  // levels.
  for (auto missing = WrappingDistance(bought->nQtd, sold->nQtd); missing > 0; ++result.nPosition) {
    const auto level = GetGroupData(result.nPosition, result.Side);
    if (!level) break;
    missing = WrappingDifference(missing, level->nQtd);
  }
  return result;
}

bool TPriceBook::IsAuctionOverbalanceIndex(std::int32_t Position, TBookSide Side, bool Relative) const {
  const auto overbalance = GetAuctionOverbalance(Relative);
  // Position 0 is left out, because it is the top level that was compared. In the example above, 1
  // and 2 qualify.
  return overbalance && overbalance->Side == Side && Position > 0 && Position < overbalance->nPosition;
}

// Reading

std::int32_t TPriceBook::GetCount(TBookSide Side) const {
  // Ten stored levels of which three are crossed give a count of 8.
  return SkipAuctionLevels(Side, CountOf(m_Sides[Side].lstGroups));
}

const std::vector<BookPriceGroup>* TPriceBook::GetEntries(TBookSide Side) const {
  // These are the stored levels, best last, with the crossed ones still apart, so their number can
  // differ from GetCount. The pointer leads to the book's own list, which changes with the next
  // update.
  return m_bHasSides ? &m_Sides[Side].lstGroups : nullptr;
}

std::optional<TGroupData> TPriceBook::GetGroupData(std::int32_t nIndex, TBookSide Side) const {
  const auto& levels = m_Sides[Side].lstGroups;
  // The index is a shown one. With two hidden levels, index 1 is the stored position 3, while 0
  // stays at the best level, with which the merging starts. The sum is made in 64 bits so that a
  // very large index cannot overflow.
  const std::int64_t position = nIndex > 0 ? std::int64_t{nIndex} + HiddenLevels(Side) : nIndex;
  if (!HasPosition(levels, position)) return std::nullopt;

  TGroupData level = GroupDataAt(levels, static_cast<std::int32_t>(position));
  level.bTheoric = level.dPrice == INVALID_PRICE;
  if (nIndex == 0 && m_TheoricPrice.OnAuction()) {
    const bool outside = IsBuy(Side) ? level.dPrice < GetTheoricPrice() : level.dPrice > GetTheoricPrice();
    // The flag is only ever set here, so a level already marked for having no price of its own
    // stays marked whatever the comparison gives.
    if (!outside) level.bTheoric = true;
    MergeCrossedLevels(level, levels, m_Sides[Side].nAuctionCount);
  }
  if (level.bTheoric) level.dPrice = m_TheoricPrice.Shown();
  return level;
}

// The sell side's searches still see the deepest crossed level.
std::int32_t TPriceBook::FirstSearchedPosition(TBookSide side) const {
  // With three crossed levels the buy side starts at position 3 and the sell side at 2. Without an
  // auction both start at 0.
  return IsBuy(side) ? m_Sides[side].nAuctionCount : HiddenLevels(side);
}

// Half a unit of the last decimal: two digits give 0.005.
double TPriceBook::PriceTolerance() const { return static_cast<double>(IntPower(10, -m_Parent.FloatDigits()) / 2); }

std::int32_t TPriceBook::FindPrice(TBookSide Side, double dPrice) const {
  const auto& levels = m_Sides[Side].lstGroups;
  const double tolerance = PriceTolerance();
  // Goes from the best level down and returns the stored position, not the shown one.
  for (std::int32_t position = FirstSearchedPosition(Side); position < CountOf(levels); ++position) {
    if (SameValue(levels[FromTop(levels, position)].dPrice, dPrice, tolerance)) return position;
  }
  return c_nNoPosition;
}

std::uint32_t TPriceBook::FindCount(TBookSide Side, double dPrice) const {
  const std::int32_t position = FindPrice(Side, dPrice);
  // The position from FindPrice is a stored one too, so it can be used on the list directly.
  return position == c_nNoPosition ? 0 : GroupDataAt(m_Sides[Side].lstGroups, position).nCount;
}

std::int32_t TPriceBook::FindClosestPrice(TBookSide Side, double dPrice) const {
  const auto& levels = m_Sides[Side].lstGroups;
  const double tolerance = PriceTolerance();
  // Worse means lower for a buy level and higher for a sell level, expressed as the sign that
  // CompareValue gives.
  const int worse = IsBuy(Side) ? -1 : 1;
  std::int32_t closest = c_nNoPosition;
  for (std::int32_t position = FirstSearchedPosition(Side); position < CountOf(levels); ++position) {
    // The levels are in price order, so the first worse one ends the search. For buys at 10.03,
    // 10.02 and 10.00, a price of 10.01 gives position 1. A level at the price itself still
    // counts, and if the first level searched is already worse the result is c_nNoPosition.
    if (CompareValue(levels[FromTop(levels, position)].dPrice, dPrice, tolerance) == worse) break;
    closest = position;
  }
  return closest;
}

}  // namespace velmar
