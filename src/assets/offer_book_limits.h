// An offer book that shows where the asset's price band ends: each side has one extra entry, the limit row, between the
// offers inside the band and those outside. Readers and listeners count the row as a position; the server does not.
// It knows no auctions and no icebergs. Owned by its asset, which releases it before the quote that it listens to, and
// used on that asset's thread only.
#pragma once

#include "assets/custom_offer_book.h"

namespace velmar {

class TOfferBookLimits final : public TCustomOfferBook, public IAssetBandNotifiable {
 public:
  explicit TOfferBookLimits(const TCustomAsset& a_Parent);
  ~TOfferBookLimits() override;

  // The list index of the buy side's row and of the sell side's; -1 without one.
  std::int32_t LimitDownIndex() const { return m_nLimitIndex.Buy; }
  std::int32_t LimitUpIndex() const { return m_nLimitIndex.Sell; }

  void AssetBandChange(TCustomAssetQuote& Sender, TKindBandType a_kbType) override;

  void SetTheoricPrice(double) override {}
  void NotifyIceberg(const TIcebergOrder&) override {}
  void AddIcebergSubscriber(IIcebergOrderNotifiable*) override {}
  void RemoveIcebergSubscriber(const IIcebergOrderNotifiable*) override {}

 private:
  static constexpr std::int32_t c_nNoRow = -1;

  TBookChangeRange AddOffer(const BookOfferUpdateSignal& update) override;
  TBookChangeRange EditOffer(const BookOfferUpdateSignal& update) override;
  TBookChangeRange DeleteOffer(const BookOfferUpdateSignal& update) override;
  TBookChangeRange DeleteOffersFrom(const BookOfferUpdateSignal& update) override;
  void SetFullBook(const BookOfferUpdateSignal& update) override;
  std::int32_t OfferCount(TBookSide side) const override;
  bool IsLate(std::int64_t nanos, std::int64_t limit) const override { return nanos > limit; }
  void OnRejected(const BookOfferUpdateSignal& update) override;
  void LogSlowBatch(std::size_t updates, std::int64_t totalNanos, std::int64_t notifyNanos) const override;

  double BandPrice(TBookSide side) const;
  std::int32_t OfferIndex(const BookOfferUpdateSignal& update) const;
  bool GoesBelowRow(const BookOfferUpdateSignal& update) const;
  void PlaceRowInFullBook(TBookSide side);
  void UpdateLimitForSide(TBookSide side);
  void InsertRow(TBookSide side, std::int32_t index, const BookOffer& row);
  void RemoveRow(TBookSide side);

  TCustomAssetQuote* const m_pQuote;
  TPerSide<std::int32_t> m_nLimitIndex{c_nNoRow, c_nNoRow};
};

}  // namespace velmar
