// What every order book answers. A book belongs to its asset and is used on that asset's thread only.
//
// A position counts from the best entry of a side, which is position 0. The entry lists run the other way, with the
// best entry last, because that is where nearly all changes happen. Any side other than bsBuy reads as the sell side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "model/market/book_records.h"
#include "model/market/invalid_price.h"
#include "platform/numbers.h"

namespace velmar {

class IAssetBookNotifiable;
class IIcebergOrderNotifiable;

// An offer as a reader sees it.
struct TOfferData {
  double dPrice = 0;
  std::uint32_t nAgent = 0;
  std::int64_t nQtd = 0;
  bool bTheoric = false;  // it has no price of its own, and dPrice is the auction's
  std::int64_t nID = 0;
  TDateTime dtOffer = 0;

  bool operator==(const TOfferData&) const = default;
};

// A price level as a reader sees it.
struct TGroupData {
  double dPrice = 0;
  std::uint32_t nCount = 0;
  std::int64_t nQtd = 0;
  bool bTheoric = false;

  bool operator==(const TGroupData&) const = default;
};

// A price level with the two spread values of the depth readers, which these books leave at 0.
struct TGroupDataSpread : TGroupData {
  double dCur = 0;
  double dNext = 0;

  bool operator==(const TGroupDataSpread&) const = default;
};

// The side that an auction leaves short, and the position after the entries that would make up the difference.
struct TAuctionOverbalance {
  TBookSide Side{};
  std::int32_t nPosition = 0;

  bool operator==(const TAuctionOverbalance&) const = default;
};

class IBook {
 public:
  virtual ~IBook() = default;

  virtual const TAssetIdentifier& GetAssetID() const = 0;
  // No full book has arrived since the feed was last asked for.
  virtual bool GetWaitingForData() const = 0;

  virtual std::int32_t GetCount(TBookSide Side) const = 0;
  virtual std::int64_t GetTotalQtd(TBookSide Side) const = 0;
  virtual std::int64_t GetMaxQtd() const = 0;
  virtual std::int64_t GetMaxBMQtd() const = 0;

  virtual double GetTheoricPrice() const = 0;
  virtual void SetTheoricPrice(double Value) = 0;
  bool IsInvalidTheoricPrice() const { return GetTheoricPrice() == INVALID_PRICE; }
  bool GetIsOnAuction() const { return !IsInvalidTheoricPrice(); }
  // Nothing outside an auction. A relative position counts from the first entry that the auction leaves out.
  virtual std::optional<TAuctionOverbalance> GetAuctionOverbalance(bool Relative) const = 0;
  virtual bool IsAuctionOverbalanceIndex(std::int32_t Position, TBookSide Side, bool Relative) const = 0;

  // Listeners are not owned. The first one subscribes the book's feed. They may come and go during a notification.
  virtual void AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) = 0;
  virtual void RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) = 0;
  virtual std::int32_t SubscriberCount() const = 0;

  std::int32_t GetBuyCount() const { return GetCount(TBookSide::bsBuy); }
  std::int32_t GetSellCount() const { return GetCount(TBookSide::bsSell); }
  std::int64_t GetTotalBuyQtd() const { return GetTotalQtd(TBookSide::bsBuy); }
  std::int64_t GetTotalSellQtd() const { return GetTotalQtd(TBookSide::bsSell); }
};

// A book of single offers.
class IOfferBook : public IBook {
 public:
  using TQtdFilter = std::function<bool(std::int64_t nQtd)>;

  virtual void AddUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate) = 0;

  // The book's own list, best offer last, which changes with the book. Null before the first full book.
  virtual const std::vector<BookOffer>* GetEntries(TBookSide Side) const = 0;
  // A copy that the caller keeps, in list order; nothing before the first full book.
  std::optional<std::vector<BookOffer>> CopyEntries(TBookSide Side) const;
  // By list index. Zeroes outside the list.
  BookOffer GetEntry(TBookSide Side, std::int32_t nIndex) const;
  // The list index of the first offer at that price, or the one that it would get; -1 before the first full book.
  std::int32_t FindPriceIndex(TBookSide Side, double dPrice) const;

  // By position.
  virtual std::optional<TOfferData> GetOfferData(std::int32_t nIndex, TBookSide Side) const = 0;
  virtual std::optional<TOfferData> GetAuctionOfferData(std::int32_t nIndex, TBookSide Side) const = 0;
  std::optional<TOfferData> GetAllButTheoricOfferData(std::int32_t nIndex, TBookSide Side) const;

  // The run of best offers that take part in the auction: their number and their quantity.
  virtual std::int64_t GetTheoricCount(TBookSide Side, const TQtdFilter& Filter = {}) const = 0;
  virtual std::int64_t CalcAuctionQtd(TBookSide Side) const = 0;
  virtual void UpdateAuction() = 0;
  // The number of offers with a positive price.
  virtual std::int64_t GetNotTheoricCount(TBookSide Side) const = 0;

  virtual void NotifyIceberg(const TIcebergOrder& Order) = 0;
  virtual void AddIcebergSubscriber(IIcebergOrderNotifiable* a_Notifiable) = 0;
  virtual void RemoveIcebergSubscriber(const IIcebergOrderNotifiable* a_Notifiable) = 0;

  const std::vector<BookOffer>* GetBuyEntries() const { return GetEntries(TBookSide::bsBuy); }
  const std::vector<BookOffer>* GetSellEntries() const { return GetEntries(TBookSide::bsSell); }
  auto CopyBuyEntries() const { return CopyEntries(TBookSide::bsBuy); }
  auto CopySellEntries() const { return CopyEntries(TBookSide::bsSell); }
  BookOffer GetBuyEntry(std::int32_t nIndex) const { return GetEntry(TBookSide::bsBuy, nIndex); }
  BookOffer GetSellEntry(std::int32_t nIndex) const { return GetEntry(TBookSide::bsSell, nIndex); }
  std::int32_t FindBuyPriceIndex(double dPrice) const { return FindPriceIndex(TBookSide::bsBuy, dPrice); }
  std::int32_t FindSellPriceIndex(double dPrice) const { return FindPriceIndex(TBookSide::bsSell, dPrice); }
  auto GetBuyOfferData(std::int32_t nIndex) const { return GetOfferData(nIndex, TBookSide::bsBuy); }
  auto GetSellOfferData(std::int32_t nIndex) const { return GetOfferData(nIndex, TBookSide::bsSell); }
};

// A book of price levels. During an auction it shows the levels that cross the theoretical price as one, at index 0:
// GetCount, GetGroupData and the notifications count levels as shown.
class IPriceBook : public IBook {
 public:
  // The book's own list, unmerged and best level last, which changes with the book. Null before the first full book.
  virtual const std::vector<BookPriceGroup>* GetEntries(TBookSide Side) const = 0;
  virtual std::optional<TGroupData> GetGroupData(std::int32_t nIndex, TBookSide Side) const = 0;
  std::optional<TGroupDataSpread> GetGroupDataSpread(std::int32_t nIndex, TBookSide Side) const;
  // A copy of the stored levels that the caller keeps, in list order; nothing before the first full book.
  std::optional<std::vector<BookPriceGroup>> CopyEntries(TBookSide Side) const;
  virtual std::int64_t GetOfferCount(TBookSide Side) const = 0;

  // Of the best and the deepest level, auction or not; 0 without levels.
  double GetTopPrice(TBookSide Side) const;
  double GetBottomPrice(TBookSide Side) const;
  // The top price before the latest batch.
  virtual double GetLastOfferPrice(TBookSide Side) const = 0;

  // -1, or a count of 0, when there is no such level.
  virtual std::int32_t FindPrice(TBookSide Side, double dPrice) const = 0;
  virtual std::uint32_t FindCount(TBookSide Side, double dPrice) const = 0;
  virtual std::int32_t FindClosestPrice(TBookSide Side, double dPrice) const = 0;

  // Only levels that are built from offers can leave some offers out.
  virtual bool GetPriceIsFiltered() const { return false; }
  virtual std::int64_t GetPriceFilterValue() const { return -1; }
  virtual std::int64_t GetPriceFilterType() const { return -1; }

  const std::vector<BookPriceGroup>* GetBuyEntries() const { return GetEntries(TBookSide::bsBuy); }
  const std::vector<BookPriceGroup>* GetSellEntries() const { return GetEntries(TBookSide::bsSell); }
  auto GetBuyGroupData(std::int32_t nIndex) const { return GetGroupData(nIndex, TBookSide::bsBuy); }
  auto GetSellGroupData(std::int32_t nIndex) const { return GetGroupData(nIndex, TBookSide::bsSell); }
  auto GetBuyGroupDataSpread(std::int32_t nIndex) const { return GetGroupDataSpread(nIndex, TBookSide::bsBuy); }
  auto GetSellGroupDataSpread(std::int32_t nIndex) const { return GetGroupDataSpread(nIndex, TBookSide::bsSell); }
  auto CopyBuyEntries() const { return CopyEntries(TBookSide::bsBuy); }
  auto CopySellEntries() const { return CopyEntries(TBookSide::bsSell); }
  std::int64_t GetBuyOfferCount() const { return GetOfferCount(TBookSide::bsBuy); }
  std::int64_t GetSellOfferCount() const { return GetOfferCount(TBookSide::bsSell); }
  double GetTopBuyPrice() const { return GetTopPrice(TBookSide::bsBuy); }
  double GetTopSellPrice() const { return GetTopPrice(TBookSide::bsSell); }
  double GetBottomBuyPrice() const { return GetBottomPrice(TBookSide::bsBuy); }
  double GetBottomSellPrice() const { return GetBottomPrice(TBookSide::bsSell); }
  double GetLastBuyOfferPrice() const { return GetLastOfferPrice(TBookSide::bsBuy); }
  double GetLastSellOfferPrice() const { return GetLastOfferPrice(TBookSide::bsSell); }
  std::int32_t FindBuyPrice(double dPrice) const { return FindPrice(TBookSide::bsBuy, dPrice); }
  std::int32_t FindSellPrice(double dPrice) const { return FindPrice(TBookSide::bsSell, dPrice); }
  std::uint32_t FindBuyCount(double dPrice) const { return FindCount(TBookSide::bsBuy, dPrice); }
  std::uint32_t FindSellCount(double dPrice) const { return FindCount(TBookSide::bsSell, dPrice); }
  std::int32_t FindClosestBuyPrice(double dPrice) const { return FindClosestPrice(TBookSide::bsBuy, dPrice); }
  std::int32_t FindClosestSellPrice(double dPrice) const { return FindClosestPrice(TBookSide::bsSell, dPrice); }
};

}  // namespace velmar
