// The price levels of an asset as the exchange sends them. Owned by the asset and used on its thread.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/book_parts.h"

namespace velmar {

class TPriceBook final : public IPriceBook {
 public:
  explicit TPriceBook(const TCustomAsset& a_Parent);
  ~TPriceBook() override;

  // Listeners hear of every update, a rejected one too, and of a delete before it happens. At the end they get bckAdd
  // from the best changed level of each side. The host's depth callback passes this sequence on as it is.
  void AddUpdateList(std::span<const BookPriceDepthUpdateSignal> a_lstUpdate);

  const TAssetIdentifier& GetAssetID() const override;
  bool GetWaitingForData() const override { return m_Subscription.WaitingForData(); }
  std::int32_t GetCount(TBookSide Side) const override;
  std::int64_t GetTotalQtd(TBookSide Side) const override { return m_Sides[Side].nTotal; }
  std::int64_t GetMaxQtd() const override;
  // Among the 31 best levels of each side.
  std::int64_t GetMaxBMQtd() const override;

  double GetTheoricPrice() const override { return m_TheoricPrice.Value(); }
  void SetTheoricPrice(double Value) override;
  std::optional<TAuctionOverbalance> GetAuctionOverbalance(bool Relative) const override;
  bool IsAuctionOverbalanceIndex(std::int32_t Position, TBookSide Side, bool Relative) const override;

  void AddBookSubscriber(IAssetBookNotifiable* a_Notifiable) override;
  void RemoveBookSubscriber(const IAssetBookNotifiable* a_Notifiable) override;
  std::int32_t SubscriberCount() const override { return m_lstBookSubscribers.Count(); }

  const std::vector<BookPriceGroup>* GetEntries(TBookSide Side) const override;
  std::optional<TGroupData> GetGroupData(std::int32_t nIndex, TBookSide Side) const override;
  std::int64_t GetOfferCount(TBookSide Side) const override { return m_Sides[Side].nOfferCount; }
  double GetLastOfferPrice(TBookSide Side) const override { return m_dLastOfferPrice[Side]; }

  // These give positions, and pass over the levels that an auction merges.
  std::int32_t FindPrice(TBookSide Side, double dPrice) const override;
  std::uint32_t FindCount(TBookSide Side, double dPrice) const override;
  // The deepest level that is no worse than the price.
  std::int32_t FindClosestPrice(TBookSide Side, double dPrice) const override;

 private:
  struct TSide {
    std::vector<BookPriceGroup> lstGroups;
    std::int64_t nTotal = 0;
    std::int64_t nOfferCount = 0;
    std::int32_t nAuctionCount = 0;  // the best levels that cross the theoretical price
  };

  // Each gives the best position that it changed, or c_nNoPosition when it rejects the update.
  std::int32_t ApplyAndNotify(const BookPriceDepthUpdateSignal& update);
  std::int32_t DeleteAndNotify(const BookPriceDepthUpdateSignal& update);
  std::int32_t DeleteFromAndNotify(const BookPriceDepthUpdateSignal& update);
  std::int32_t AddGroup(const BookPriceDepthUpdateSignal& update);
  std::int32_t EditGroup(const BookPriceDepthUpdateSignal& update);
  std::int32_t DeleteGroups(TBookSide side, std::int32_t bestPosition, std::int32_t deepestPosition);

  void SetFullBook(const BookPriceDepthUpdateSignal& update);
  void CountIn(TBookSide side, std::int64_t quantity, std::int64_t offers);
  void ReportNegativeCount(const BookPriceDepthUpdateSignal& update, const BookPriceGroup& level) const;
  void SendTinyBook(TBookSide side, const TGroupData& before) const;
  void LogSlowBatch(std::size_t updates, std::int64_t updateNanos, std::int64_t addNanos, std::int64_t total) const;
  void NotifyBookSubscribers(TBookSide side, std::int32_t position, TBookChangeKind kind);

  void RaiseMaxima(std::int32_t position, std::int64_t quantity);
  void ReleaseMaxima(std::int32_t position, std::int64_t quantity);
  void SettleMaxima() const;
  std::int64_t CalcMaxQtd(std::int32_t positions) const;

  void CountAuctionLevels(TBookSide side);
  std::int32_t HiddenLevels(TBookSide side) const;
  std::int32_t SkipAuctionLevels(TBookSide side, std::int32_t position) const;
  std::int32_t FirstSearchedPosition(TBookSide side) const;
  double PriceTolerance() const;

  const TCustomAsset& m_Parent;
  TPerSide<TSide> m_Sides;
  bool m_bHasSides = false;  // false until the first full book
  TPerSide<double> m_dLastOfferPrice;
  TRunningMax m_nMaxQtd;
  TRunningMax m_nMaxBMQtd;
  TTheoricPrice m_TheoricPrice;
  TBookListeners m_lstBookSubscribers;
  TBookSubscription m_Subscription;
};

}  // namespace velmar
