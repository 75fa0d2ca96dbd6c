// The bodies of the order verbs of a trading program and of its position and result queries: they turn the Strix
// arguments into the calls of the trade strategy attached to the machine (prices rounded to the price step, quantities
// made into order quantities, the limit of a stop derived and checked). Without a trade strategy each does nothing and
// answers 0. They run on the machine's thread.
#pragma once

#include "strategy/library/language_library_table.h"

namespace velmar {

// The quantity of an order for the Strix quantity q (-9999 or less, or NaN: the machine's default quantity).
std::int64_t GetOrderQuantity(TCustomLanguageVirtualMachine& VM, double q);
// To the price step of the current series; unchanged without a series or with a step of 0.
double RoundToPriceStep(TCustomLanguageVirtualMachine& VM, double dPrice);
// The limit of a stop that was rounded already: a limit missing or beyond the asset's band becomes the stop moved by
// the band.
double GetStopLimitPrice(TCustomLanguageVirtualMachine& VM, bool bSell, double dStop, double dLimit);

namespace orderlib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(BuyAtMarketI);
VELMAR_LIB_BODY(BuyAtMarketF);
VELMAR_LIB_BODY(SellShortAtMarketI);
VELMAR_LIB_BODY(SellShortAtMarketF);
VELMAR_LIB_BODY(BuyToCoverAtMarketI);
VELMAR_LIB_BODY(BuyToCoverAtMarketF);
VELMAR_LIB_BODY(SellToCoverAtMarketI);
VELMAR_LIB_BODY(SellToCoverAtMarketF);
VELMAR_LIB_BODY(BuyLimitI);
VELMAR_LIB_BODY(BuyLimitF);
VELMAR_LIB_BODY(BuyLimitR);
VELMAR_LIB_BODY(SellShortLimitI);
VELMAR_LIB_BODY(SellShortLimitF);
VELMAR_LIB_BODY(SellShortLimitR);
VELMAR_LIB_BODY(BuyToCoverLimitI);
VELMAR_LIB_BODY(BuyToCoverLimitF);
VELMAR_LIB_BODY(SellToCoverLimitI);
VELMAR_LIB_BODY(SellToCoverLimitF);
VELMAR_LIB_BODY(BuyStopI);
VELMAR_LIB_BODY(BuyStopF);
VELMAR_LIB_BODY(BuyStopR);
VELMAR_LIB_BODY(SellShortStopI);
VELMAR_LIB_BODY(SellShortStopF);
VELMAR_LIB_BODY(SellShortStopR);
VELMAR_LIB_BODY(BuyToCoverStopI);
VELMAR_LIB_BODY(BuyToCoverStopF);
VELMAR_LIB_BODY(SellToCoverStopI);
VELMAR_LIB_BODY(SellToCoverStopF);
VELMAR_LIB_BODY(SendOrderI);
VELMAR_LIB_BODY(SendOrderF);
VELMAR_LIB_BODY(ClosePosition);
VELMAR_LIB_BODY(ReversePosition);
VELMAR_LIB_BODY(CancelPendingOrders);

VELMAR_LIB_BODY(IsBought);
VELMAR_LIB_BODY(IsSold);
VELMAR_LIB_BODY(HasPosition);
VELMAR_LIB_BODY(HasPendingOrders);
VELMAR_LIB_BODY(NumberOfPendingOrders);
VELMAR_LIB_BODY(Position);
VELMAR_LIB_BODY(BuyPosition);
VELMAR_LIB_BODY(SellPosition);
VELMAR_LIB_BODY(PositionQty);
VELMAR_LIB_BODY(BuyPositionQty);
VELMAR_LIB_BODY(SellPositionQty);
VELMAR_LIB_BODY(BuyPrice);
VELMAR_LIB_BODY(SellPrice);
VELMAR_LIB_BODY(Price);
VELMAR_LIB_BODY(OpenResult);
VELMAR_LIB_BODY(DailyResult);
VELMAR_LIB_BODY(LastTradeResult);
VELMAR_LIB_BODY(AvgTradeResult);
VELMAR_LIB_BODY(AvgTradeResultDaily);
VELMAR_LIB_BODY(AutomationResult);
#undef VELMAR_LIB_BODY

}  // namespace orderlib

inline constexpr TLibraryFunctionEntry c_arOrderFunctions[] = {
    {6, orderlib::BuyAtMarketI, 1},
    {291, orderlib::BuyAtMarketF, 1},
    {8, orderlib::SellShortAtMarketI, 1},
    {293, orderlib::SellShortAtMarketF, 1},
    {9, orderlib::BuyToCoverAtMarketI, 1},
    {294, orderlib::BuyToCoverAtMarketF, 1},
    {7, orderlib::SellToCoverAtMarketI, 1},
    {292, orderlib::SellToCoverAtMarketF, 1},
    {151, orderlib::BuyLimitI, 2},
    {299, orderlib::BuyLimitF, 2},
    {340, orderlib::BuyLimitR, 3},
    {152, orderlib::SellShortLimitI, 2},
    {300, orderlib::SellShortLimitF, 2},
    {341, orderlib::SellShortLimitR, 3},
    {153, orderlib::BuyToCoverLimitI, 2},
    {301, orderlib::BuyToCoverLimitF, 2},
    {154, orderlib::SellToCoverLimitI, 2},
    {302, orderlib::SellToCoverLimitF, 2},
    {10, orderlib::BuyStopI, 3},
    {295, orderlib::BuyStopF, 3},
    {338, orderlib::BuyStopR, 4},
    {12, orderlib::SellShortStopI, 3},
    {297, orderlib::SellShortStopF, 3},
    {339, orderlib::SellShortStopR, 4},
    {13, orderlib::BuyToCoverStopI, 3},
    {298, orderlib::BuyToCoverStopF, 3},
    {11, orderlib::SellToCoverStopI, 3},
    {296, orderlib::SellToCoverStopF, 3},
    {160, orderlib::SendOrderI, 5},
    {303, orderlib::SendOrderF, 5},
    {144, orderlib::ClosePosition, 0},
    {145, orderlib::ReversePosition, 0},
    {162, orderlib::CancelPendingOrders, 0},
};

inline constexpr TLibraryFunctionEntry c_arPositionFunctions[] = {
    {14, orderlib::IsBought, 0},
    {16, orderlib::IsSold, 0},
    {270, orderlib::HasPosition, 0},
    {163, orderlib::HasPendingOrders, 0},
    {321, orderlib::NumberOfPendingOrders, 0},
    {271, orderlib::Position, 0},
    {146, orderlib::BuyPosition, 0},
    {147, orderlib::SellPosition, 0},
    {289, orderlib::PositionQty, 0},
    {287, orderlib::BuyPositionQty, 0},
    {288, orderlib::SellPositionQty, 0},
    {15, orderlib::BuyPrice, 0},
    {17, orderlib::SellPrice, 0},
    {274, orderlib::Price, 0},
    {309, orderlib::OpenResult, 0},
    {280, orderlib::DailyResult, 1},
    {334, orderlib::LastTradeResult, 0},
    {335, orderlib::AvgTradeResult, 1},
    {336, orderlib::AvgTradeResultDaily, 1},
    {337, orderlib::AutomationResult, 1},
};

}  // namespace velmar
