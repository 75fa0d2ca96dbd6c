// The bodies of the candlestick-pattern built-ins: the doji and the shooting star, and the pairs of the hammer and
// hanging man, engulfing, harami, piercing line and dark cloud, morning and evening star, morning and evening doji
// star, and three white soldiers and three black crows, judged at the bar being evaluated of the main series.
#pragma once

#include "strategy/library/language_library_table.h"

namespace velmar {

namespace candlelib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(Doji);
VELMAR_LIB_BODY(ShootingStar);
VELMAR_LIB_BODY(HammerHangingMan);
VELMAR_LIB_BODY(Engulfing);
VELMAR_LIB_BODY(Harami);
VELMAR_LIB_BODY(PiercingLineDarkCloud);
VELMAR_LIB_BODY(MorningEveningStar);
VELMAR_LIB_BODY(MorningEveningDojiStar);
VELMAR_LIB_BODY(SoldiersCrows);
#undef VELMAR_LIB_BODY

}  // namespace candlelib

// A pair function writes its last two arguments, the var parameters of the form found and of the other.
inline constexpr TLibraryFunctionEntry c_arCandleFunctions[] = {
    {69, candlelib::Doji, 1},
    {87, candlelib::ShootingStar, 2},
    {95, candlelib::HammerHangingMan, 4},
    {89, candlelib::Engulfing, 3},
    {96, candlelib::Harami, 3},
    {97, candlelib::PiercingLineDarkCloud, 3},
    {98, candlelib::MorningEveningStar, 3},
    {101, candlelib::MorningEveningDojiStar, 4},
    {90, candlelib::SoldiersCrows, 4},
};

}  // namespace velmar
