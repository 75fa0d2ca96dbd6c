// What the offer book and the limits book share: the queries, the listeners and the course of a batch. A derived
// class says where each update goes. Owned by its asset and used on that asset's thread.
#pragma once

#include <cstdint>
#include <string>

#include "assets/offer_ladder.h"

namespace velmar {

class TCustomOfferBook : public IOfferBook {
 public:
  const TAssetIdentifier& GetAssetID() const final { return m_AssetID; }
  bool GetWaitingForData() const final { return m_Subscription.WaitingForData(); }
  std::int32_t GetCount(TBookSide Side) const final { return CountOf(m_Ladder[Side].lstOffers); }
  std::int64_t GetTotalQtd(TBookSide Side) const final { return m_Ladder[Side].nTotal; }
  std::int64_t GetMaxQtd() const final { return m_Ladder.MaxQtd(); }
  std::int64_t GetMaxBMQtd() const final { return m_Ladder.MaxQtd(); }
  double GetTheoricPrice() const final { return m_Ladder.TheoricPrice().Value(); }
  std::optional<TAuctionOverbalance> GetAuctionOverbalance(bool Relative) const final;
  bool IsAuctionOverbalanceIndex(std::int32_t Position, TBookSide Side, bool Relative) const final;

  void AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) final;
  void RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) final;
  std::int32_t SubscriberCount() const final { return m_lstBookSubscribers.Count(); }

  void AddUpdateList(std::span<const BookOfferUpdateSignal> a_lstUpdate) final;
  const std::vector<BookOffer>* GetEntries(TBookSide Side) const final;
  std::optional<TOfferData> GetOfferData(std::int32_t nIndex, TBookSide Side) const final;
  std::optional<TOfferData> GetAuctionOfferData(std::int32_t nIndex, TBookSide Side) const final;
  std::int64_t GetTheoricCount(TBookSide Side, const TQtdFilter& Filter = {}) const final;
  std::int64_t CalcAuctionQtd(TBookSide Side) const final { return m_Ladder.CalcAuctionQtd(Side); }
  void UpdateAuction() final { m_Ladder.UpdateAuction(); }
  std::int64_t GetNotTheoricCount(TBookSide Side) const final;

 protected:
  TCustomOfferBook(const TCustomAsset& a_Parent, TBookVariant variant);

  // Each gives the positions that it changed, or c_EmptyBookRange when it rejects the update.
  TBookChangeRange ApplyUpdate(const BookOfferUpdateSignal& update);
  virtual TBookChangeRange AddOffer(const BookOfferUpdateSignal& update) = 0;
  virtual TBookChangeRange EditOffer(const BookOfferUpdateSignal& update) = 0;
  virtual TBookChangeRange DeleteOffer(const BookOfferUpdateSignal& update) = 0;
  virtual TBookChangeRange DeleteOffersFrom(const BookOfferUpdateSignal& update) = 0;
  virtual void SetFullBook(const BookOfferUpdateSignal& update);

  // The number of offers of a side, which is what the server's positions count.
  virtual std::int32_t OfferCount(TBookSide side) const { return GetCount(side); }
  virtual bool AcceptsIncrements() const { return true; }
  // Whether a queue delay or a batch time that reaches its limit is logged, or only one that passes it.
  virtual bool IsLate(std::int64_t nanos, std::int64_t limit) const { return nanos >= limit; }
  virtual void OnRejected(const BookOfferUpdateSignal& update) = 0;
  virtual void LogSlowBatch(std::size_t updates, std::int64_t totalNanos, std::int64_t notifyNanos) const = 0;

  static BookOffer OfferOf(const BookOfferUpdateSignal& update);
  std::int64_t NotifyBookSubscribers(TBookSide side, TBookChangeRange range, TBookChangeKind kind);

  const TCustomAsset& m_Parent;
  const TAssetIdentifier m_AssetID;
  TOfferLadder m_Ladder;
  TBookListeners m_lstBookSubscribers;
  TBookSubscription m_Subscription;

 private:
  bool IsAcceptable(const BookOfferUpdateSignal& update) const;
  void LogRejectedDelete(const BookOfferUpdateSignal& update) const;
  void LogQueueDelay(std::int64_t nanos) const;
  std::int64_t ApplyAsWhole(std::span<const BookOfferUpdateSignal> updates);
  std::int64_t ApplyOneByOne(std::span<const BookOfferUpdateSignal> updates);
  std::int64_t NotifyBothSides(TBookChangeRange range, TBookChangeKind kind);
  TDateTime ToLocalTime(TDateTime a_dtDate) const;

  const TBookVariant m_Variant;
};

}  // namespace velmar
