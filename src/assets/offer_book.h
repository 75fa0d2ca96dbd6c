// The order-by-order book of an asset. Owned by the asset and used on its thread.
#pragma once

#include "assets/custom_offer_book.h"

namespace velmar {

class TOfferBook final : public TCustomOfferBook {
 public:
  explicit TOfferBook(const TCustomAsset& a_Parent);
  ~TOfferBook() override;

  void SetTheoricPrice(double Value) override;

  void NotifyIceberg(const TIcebergOrder& Order) override;
  void AddIcebergSubscriber(IIcebergOrderNotifiable* a_Notifiable) override;
  void RemoveIcebergSubscriber(const IIcebergOrderNotifiable* a_Notifiable) override;

 private:
  // It keeps its copy of the offers in a book of this class, and applies each update to that by itself.
  friend class TPriceByOfferBook;

  TBookChangeRange AddOffer(const BookOfferUpdateSignal& update) override;
  TBookChangeRange EditOffer(const BookOfferUpdateSignal& update) override;
  TBookChangeRange DeleteOffer(const BookOfferUpdateSignal& update) override;
  TBookChangeRange DeleteOffersFrom(const BookOfferUpdateSignal& update) override;
  void SetFullBook(const BookOfferUpdateSignal& update) override;
  bool AcceptsIncrements() const override { return !m_bRestoringBook; }
  void OnRejected(const BookOfferUpdateSignal& update) override;
  void LogSlowBatch(std::size_t updates, std::int64_t totalNanos, std::int64_t notifyNanos) const override;

  TListSubscriber<IIcebergOrderNotifiable> m_lstIcebergSubscribers;
  bool m_bRestoringBook = false;  // a calculation book has lost track, and waits for the full book that it asked for
};

}  // namespace velmar
