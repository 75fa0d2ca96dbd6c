// The book listeners besides IAssetBookNotifiable itself. They are called on the thread of the book's asset, inside
// the operation that changed the book, and are not owned by it.
#pragma once

#include <cstdint>
#include <limits>

#include "model/market/asset_listeners.h"

namespace velmar {

// What goes with bckPrepare and bckFlush, and stands for an update that was rejected.
inline constexpr TBookChangeRange c_EmptyBookRange{TBookChangeRange::c_nToEnd,
                                                   std::numeric_limits<std::int32_t>::min()};
inline constexpr TBookChangeRange c_WholeBookRange{0, TBookChangeRange::c_nToEnd};

// Ignores every change: it is there to keep a book's feed subscribed.
class TBookSubscriber final : public IAssetBookNotifiable {
 public:
  void PriceBookChange(IPriceBook&, TBookSide, std::int32_t, TBookChangeKind) override {}
  void OfferBookChange(IOfferBook&, TBookSide, TBookChangeRange, TBookChangeKind) override {}
};

// For a listener of price books only.
class IPriceDepthNotifiable : public IAssetBookNotifiable {
 public:
  virtual void PriceDepthChange(IPriceBook& Sender, TBookSide Side, std::int32_t nPosition, TBookChangeKind Kind) = 0;

 protected:
  ~IPriceDepthNotifiable() = default;

 private:
  void PriceBookChange(IPriceBook& Sender, TBookSide Side, std::int32_t nPosition, TBookChangeKind Kind) final {
    PriceDepthChange(Sender, Side, nPosition, Kind);
  }
  void OfferBookChange(IOfferBook&, TBookSide, TBookChangeRange, TBookChangeKind) final {}
};

// For a listener of offer books only.
class IMarketDepthNotifiable : public IAssetBookNotifiable {
 public:
  virtual void MarketDepthChange(IOfferBook& Sender, TBookSide Side, std::int32_t nFrom, std::int32_t nTo,
                                 TBookChangeKind Kind) = 0;

 protected:
  ~IMarketDepthNotifiable() = default;

 private:
  void PriceBookChange(IPriceBook&, TBookSide, std::int32_t, TBookChangeKind) final {}
  void OfferBookChange(IOfferBook& Sender, TBookSide Side, TBookChangeRange Range, TBookChangeKind Kind) final {
    MarketDepthChange(Sender, Side, Range.nFrom, Range.nTo, Kind);
  }
};

// An iceberg order as listeners get it: of any version but 0, only the version is filled in.
using TIcebergOrderData = TIcebergOrder;

class IIcebergOrderNotifiable {
 public:
  virtual void OnIcebergOrder(IOfferBook& a_Sender, const TIcebergOrderData& a_Order) = 0;

 protected:
  ~IIcebergOrderNotifiable() = default;
};

}  // namespace velmar
