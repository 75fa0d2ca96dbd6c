#include "model/market/currency.h"

#include <algorithm>
#include <array>

namespace velmar {
namespace {

struct TCurrencyRow {
  std::uint8_t nCurrency;
  std::string_view strCode;
  std::string_view strSymbol;
  std::string_view strReferenceTicker = {};
  std::uint8_t nReferenceBolsa = 0;
  double dQuoteFactor = 1;
};

// The real comes first: it stands in for every byte that is not listed.
constexpr TCurrencyRow c_arCurrencies[] = {
    {1, "BRL", "R$"},
    {2, "USD", "$", "DOLPT", 'E'},
    {3, "ZAR", "R", "AFSFUT", 'F', 10'000},
    {4, "CAD", "$", "CANFUT", 'F', 1'000},
    {5, "CLP", "$", "CHLFUT", 'F', 1'000'000},
    {6, "CNY", "$", "CNHFUT", 'F', 10'000},
    {7, "JPY", "¥", "JAPFUT", 'F', 100'000},
    {8, "MXN", "$", "MEXFUT", 'F', 10'000},
    {9, "NOK", "kr", "NOKFUT", 'F'},
    {10, "RUB", "₽", "RUBFUT", 'F'},
    {11, "SEK", "kr", "SEKFUT", 'F'},
    {12, "CHF", "CHF", "SWIFUT", 'F', 1'000},
    {13, "TRY", "₺", "TUQFUT", 'F', 1'000},
    {14, "AUD", "$"},
    {15, "GBP", "£"},
    {16, "EUR", "€"},
    {17, "CNH", "¥"},
    {18, "SGD", "$"},
    {19, "PLN", "$"},
    {20, "HUF", "Ft"},
    {21, "NZD", "$"},
    {22, "DKK", "kr"},
    {23, "SAR", "$"},
    {24, "HKD", "$"},
    {25, "ILS", "$"},
    {26, "AED", "R$"},
    {27, "THB", "$"},
    {28, "CZK", "Kč"},
    {29, "RON", "$"},
    {30, "XAG", ""},
    {31, "XAU", ""},
    {32, "INR", "$"},
    {33, "HRK", "$"},
    {34, "ARS", "$"},
    {35, "KRW", "₩"},
    {200, "USDT", "$"},
    {201, "BTC", "BTC"},
    {202, "ETH", "ETH"},
    {203, "XRP", "XRP"},
    {204, "ADA", "ADA"},
    {205, "DOGE", "DOGE"},
    {206, "XLM", "XLM"},
    {207, "USDC", "USDC"},
    {208, "LINK", "LINK"},
    {209, "UNI", "UNI"},
    {210, "DOT", "DOT"},
    {211, "FDUSD", "FDUSD"},
};

// Each byte's row, so that a byte is named without a walk over the rows (an account's description names its own).
constexpr auto c_arRowOfByte = [] {
  std::array<std::uint8_t, 256> rows{};
  for (std::size_t row = std::size(c_arCurrencies); row-- > 0;) rows[c_arCurrencies[row].nCurrency] = std::uint8_t(row);
  return rows;
}();

const TCurrencyRow& RowOf(std::uint8_t currency) { return c_arCurrencies[c_arRowOfByte[currency]]; }

}  // namespace

std::string CurrencyToStr(std::uint8_t currency) { return std::string(RowOf(currency).strCode); }

std::string CurrencySymbol(std::uint8_t currency) { return std::string(RowOf(currency).strSymbol); }

std::uint8_t StrToCurrency(std::string_view code) {
  const auto* row = std::ranges::find(c_arCurrencies, code, &TCurrencyRow::strCode);
  return row == std::end(c_arCurrencies) ? 0 : row->nCurrency;
}

bool IsKnownCurrencyCode(std::string_view code) { return IsFiatCurrency(StrToCurrency(code)); }

TAssetIdentifier CurrencyReferenceAsset(std::uint8_t currency) {
  const TCurrencyRow& row = RowOf(currency);
  if (row.strReferenceTicker.empty()) return TAssetIdentifier::Clear();
  return {std::string(row.strReferenceTicker), row.nReferenceBolsa};
}

double CurrencyQuoteFactor(std::uint8_t currency) { return RowOf(currency).dQuoteFactor; }

}  // namespace velmar
