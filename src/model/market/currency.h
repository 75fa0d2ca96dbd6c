// Currencies travel as one byte. These give its code, its symbol and its reference asset; all are pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/market/asset_identifier.h"

namespace velmar {

// The real.
constexpr std::uint8_t GetDefaultCurrency() { return 1; }
constexpr bool IsFiatCurrency(std::uint8_t currency) { return currency >= 1 && currency <= 35; }

// A byte that names no currency, 0 included, reads as the real.
std::string CurrencyToStr(std::uint8_t currency);
std::string CurrencySymbol(std::uint8_t currency);
// 0 for an unknown code.
std::uint8_t StrToCurrency(std::string_view code);
// Of a fiat currency.
bool IsKnownCurrencyCode(std::string_view code);

// The asset that prices the currency in reais (cleared when there is none), and the amount that its price is for.
TAssetIdentifier CurrencyReferenceAsset(std::uint8_t currency);
double CurrencyQuoteFactor(std::uint8_t currency);

}  // namespace velmar
