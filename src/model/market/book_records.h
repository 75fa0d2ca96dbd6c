// Offers, price levels and the changes that the market-data decoders hand to the books. Plain values that belong to
// whoever holds them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "platform/date_time.h"

namespace velmar {

VELMAR_ENUM(TBookSide, std::uint8_t, bsBuy, bsSell, bsBoth = 254, bsNone = 255);

// A change as the server sends it.
VELMAR_ENUM(TActionType, std::uint8_t, atAdd, atEdit, atDelete, atDeleteFrom, atFullBook);
// A change as a book announces it.
VELMAR_ENUM(TBookChangeKind, std::uint8_t, bckAdd, bckEdit, bckDelete, bckInsert, bckFullBook, bckPrepare, bckFlush,
            bckTheoricPrice, bckDeleteFrom);

std::string BookSideToStr(TBookSide side);
std::string ActionTypeToStr(TActionType action);
// Empty for a value that has no name.
std::string BookActionToStr(TBookChangeKind action);

struct BookOffer {
  TDateTime dtOffer = 0;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int32_t nAgent = 0;
  std::int64_t nOfferID = 0;
};

// One price level.
struct BookPriceGroup {
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int32_t nCount = 0;
};

struct TIcebergOrder {
  std::uint8_t nVersion = 0;
  TAssetIdentifier AssetID;
  std::int64_t nAssetID = 0;
  std::int64_t nOfferID = 0;
  std::int64_t nTradeNumber = 0;
  std::int64_t nFirstOrderID = 0;
  std::uint8_t nBookOperation = 0;
  std::int64_t nPreviousOrderID = 0;
  std::uint8_t nSide = 0;
  double dPrice = 0;
  std::int64_t nQuantity = 0;
  std::int32_t nAgentID = 0;
  TDateTime dtDate = 0;
};

// The best price of one side.
struct NewTinyBookSignal {
  TAssetIdentifier AssetID;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  TBookSide Side{};
  bool bPriceBook = false;
};

struct TinyBookAggregatedData {
  TAssetIdentifier AssetID;
  double dBuyPrice = 0;
  std::int64_t nBuyQtd = 0;
  bool bHasBuy = false;
  double dSellPrice = 0;
  std::int64_t nSellQtd = 0;
  bool bHasSell = false;
  bool bPriceBook = false;
};

struct BookOfferUpdateSignal {
  TAssetIdentifier AssetID;
  TActionType Action{};
  std::int32_t nPosition = 0;
  TBookSide Side{};
  double dPrice = 0;
  bool bHasPrice = false;
  std::int64_t nQtd = 0;
  bool bHasQtd = false;
  TDateTime dtDate = 0;
  bool bHasDate = false;
  std::int64_t nOfferID = 0;
  bool bHasOfferID = false;
  std::uint32_t nAgent = 0;
  bool bHasAgent = false;
  std::optional<std::vector<BookOffer>> lstBuy;  // only in a full book
  std::optional<std::vector<BookOffer>> lstSell;
  std::int64_t nDelay = 0;  // when it was handed on, in nanoseconds of the monotonic clock
};

struct BookPriceDepthUpdateSignal {
  TAssetIdentifier AssetID;
  TActionType Action{};
  std::int32_t nPosition = 0;
  TBookSide Side{};
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int64_t nCount = 0;
  std::optional<std::vector<BookPriceGroup>> lstBuy;  // only in a full book
  std::optional<std::vector<BookPriceGroup>> lstSell;
};

// The first and the last changed position of a side.
struct TBookChangeRange {
  static constexpr std::int32_t c_nToEnd = std::numeric_limits<std::int32_t>::max();

  std::int32_t nFrom = 0;
  std::int32_t nTo = nFrom;

  bool operator==(const TBookChangeRange&) const = default;
};

}  // namespace velmar
