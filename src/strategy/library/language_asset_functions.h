// The bodies of the built-ins that tell a program about an asset beyond its bars: trading unit and increments, the top
// and the totals of the price book, ticker and feed, an option's strike, the exchange family, the market's date and
// the state of its session. An omitted asset, or one the program does not name, is the program's own. They run on the
// machine's thread.
#pragma once

#include "strategy/library/language_library_table.h"

namespace velmar {

class ILanguageDataSerie;

// The position in another asset's series of the bar that the machine evaluates; false when it has none.
bool FindAssetSeriesPos(TCustomLanguageVirtualMachine& VM, ILanguageDataSerie& Serie, std::int32_t& nPos);

namespace assetlib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(RotLote);
VELMAR_LIB_BODY(Lote);
VELMAR_LIB_BODY(MinPriceIncrement);
VELMAR_LIB_BODY(MinOrderQty);
VELMAR_LIB_BODY(MinOrderIncrement);
VELMAR_LIB_BODY(BidPrice);
VELMAR_LIB_BODY(AskPrice);
VELMAR_LIB_BODY(BidSize);
VELMAR_LIB_BODY(AskSize);
VELMAR_LIB_BODY(BookSpread);
VELMAR_LIB_BODY(TotalBuyQtd);
VELMAR_LIB_BODY(TotalSellQtd);
VELMAR_LIB_BODY(BuyOfferCount);
VELMAR_LIB_BODY(SellOfferCount);
VELMAR_LIB_BODY(GetAsset);
VELMAR_LIB_BODY(GetFeed);
VELMAR_LIB_BODY(Strike);
VELMAR_LIB_BODY(IsBMF);
VELMAR_LIB_BODY(CurrentAssetDate);
VELMAR_LIB_BODY(AssetState);
#undef VELMAR_LIB_BODY

}  // namespace assetlib

inline constexpr TLibraryFunctionEntry c_arAssetFunctions[] = {
    {161, assetlib::RotLote, 1},
    {290, assetlib::Lote, 1},
    {149, assetlib::MinPriceIncrement, 1},
    {316, assetlib::MinOrderQty, 1},
    {317, assetlib::MinOrderIncrement, 1},
    {155, assetlib::BidPrice, 1},
    {157, assetlib::AskPrice, 1},
    {156, assetlib::BidSize, 1},
    {158, assetlib::AskSize, 1},
    {159, assetlib::BookSpread, 1},
    {283, assetlib::TotalBuyQtd, 2},
    {284, assetlib::TotalSellQtd, 2},
    {285, assetlib::BuyOfferCount, 2},
    {286, assetlib::SellOfferCount, 2},
    {276, assetlib::GetAsset, 1},
    {277, assetlib::GetFeed, 1},
    {278, assetlib::Strike, 1},
    {150, assetlib::IsBMF, 0},
    {272, assetlib::CurrentAssetDate, 0},
    {342, assetlib::AssetState, 0},
};

}  // namespace velmar
