// Price levels added up from a copy of an asset's offers, optionally of those alone whose quantity passes a filter. It
// holds data only while it has listeners. Owned by the asset, which feeds it, and used on that asset's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "assets/offer_book.h"

namespace velmar {

class TPriceByOfferBook final : public IPriceBook {
 public:
  explicit TPriceByOfferBook(const TCustomAsset& a_Parent) : m_Parent(a_Parent), m_Offers(a_Parent) {}

  // An offer counts when its quantity is: 0 equal to, 1 below, 2 at most, 3 above, 4 at least a_nQuantity. With any
  // other type every offer counts.
  void ChangeFilter(std::int64_t a_nQuantity, std::int32_t a_nType);
  // Each side that changed is announced once, as bckAdd from its best changed level.
  void AddUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate);

  // These are about all the offers, filtered or not.
  const TAssetIdentifier& GetAssetID() const override { return m_Offers.GetAssetID(); }
  bool GetWaitingForData() const override { return m_Offers.GetWaitingForData(); }
  std::int64_t GetTotalQtd(TBookSide Side) const override { return m_Offers.GetTotalQtd(Side); }
  std::int64_t GetOfferCount(TBookSide Side) const override { return m_Offers.GetCount(Side); }
  std::int64_t GetMaxBMQtd() const override { return m_Offers.GetMaxQtd(); }
  std::optional<TAuctionOverbalance> GetAuctionOverbalance(bool Relative) const override {
    return m_Offers.GetAuctionOverbalance(Relative);
  }
  bool IsAuctionOverbalanceIndex(std::int32_t Position, TBookSide Side, bool Relative) const override {
    return m_Offers.IsAuctionOverbalanceIndex(Position, Side, Relative);
  }

  void AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) override;
  void RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) override;
  std::int32_t SubscriberCount() const override { return m_Offers.SubscriberCount(); }

  double GetTheoricPrice() const override { return m_TheoricGroupPrice.Value(); }
  void SetTheoricPrice(double Value) override;

  std::int32_t GetCount(TBookSide Side) const override;
  std::int64_t GetMaxQtd() const override;
  const std::vector<BookPriceGroup>* GetEntries(TBookSide Side) const override;
  std::optional<TGroupData> GetGroupData(std::int32_t nIndex, TBookSide Side) const override;
  double GetLastOfferPrice(TBookSide Side) const override { return m_dLastOfferPrice[Side]; }

  // The list index of the level at exactly that price.
  std::int32_t FindPrice(TBookSide Side, double dPrice) const override;
  std::uint32_t FindCount(TBookSide Side, double dPrice) const override;
  std::int32_t FindClosestPrice(TBookSide, double) const override { return -1; }

  bool GetPriceIsFiltered() const override { return m_bPriceIsFiltered; }
  std::int64_t GetPriceFilterValue() const override { return m_nPriceFilterValue; }
  std::int64_t GetPriceFilterType() const override { return m_nPriceFilterType; }

 private:
  // The best level that a step changed, or c_nNoLevel; nothing when the levels no longer agree with the offers.
  using TStepResult = std::optional<std::int32_t>;

  std::int32_t ApplyUpdate(const BookOfferUpdateSignal& update);
  TStepResult AddOffer(const BookOfferUpdateSignal& update);
  TStepResult EditOffer(const BookOfferUpdateSignal& update);
  TStepResult DeleteOffer(const BookOfferUpdateSignal& update);
  TStepResult DeleteOffersFrom(const BookOfferUpdateSignal& update);
  bool ApplyToOffers(const BookOfferUpdateSignal& update);
  TStepResult AddOfferToGroup(TBookSide side, std::int32_t position);
  TStepResult RemoveOfferFromGroup(TBookSide side, std::int32_t position);
  const BookOffer* OfferAt(TBookSide side, std::int32_t position) const;
  std::int32_t GroupIndexFor(TBookSide side, double price) const;

  bool IsCounted(const BookOffer& offer) const;
  void BuildGroups();
  void CountAuctionLevels();
  std::int32_t HiddenLevels(TBookSide side) const;
  void NotifyBookSubscribers(TBookSide side, std::int32_t level);

  const TCustomAsset& m_Parent;
  TOfferBook m_Offers;  // its listeners are this book's, and it never subscribes a feed
  TPerSide<std::vector<BookPriceGroup>> m_lstGroups;
  TPerSide<std::int32_t> m_nAuctionCount;
  TPerSide<double> m_dLastOfferPrice;
  TRunningMax m_nMaxPriceQtd;
  TTheoricPrice m_TheoricGroupPrice;
  bool m_bPriceIsFiltered = false;
  std::int64_t m_nPriceFilterValue = 0;
  std::int64_t m_nPriceFilterType = 0;
  TBookSubscriber m_iBookSubscriber;  // keeps the asset's offer book subscribed
};

}  // namespace velmar
