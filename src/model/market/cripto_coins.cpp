#include "model/market/cripto_coins.h"

#include "model/market/asset_types.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr auto npos = std::string_view::npos;

std::string_view UpTo(std::string_view text, char separator) { return text.substr(0, text.find(separator)); }

std::size_t FindFiatCode(std::string_view symbol) {
  for (const std::string_view code : FiatCodes) {
    if (const std::size_t at = symbol.find(code); at != npos) return at;
  }
  return npos;
}

// A match within the first three letters is taken to be part of the base coin (BNBUSD holds "BUSD"), so the next coin
// is tried.
std::size_t FindQuoteCoin(std::string_view symbol) {
  constexpr std::size_t shortestBase = 3;
  std::size_t at = npos;
  for (const std::string_view coin : {"USDT", "BUSD", "USD", "BNB"}) {
    at = symbol.find(coin);
    if (at != npos && at >= shortestBase) break;
  }
  return at;
}

}  // namespace

std::string GetCriptoBaseCoin(std::string_view ticker) {
  const std::string_view left = UpTo(ticker, '/');
  if (left.find('-') == npos) return std::string(left);

  // A contract: its symbol runs the two coins together.
  const std::string_view symbol = UpTo(left, '-');
  const std::size_t quoteAt = ContainsStr(ticker, "-CFD") ? FindFiatCode(symbol) : FindQuoteCoin(symbol);
  return std::string(quoteAt == 0 ? symbol : symbol.substr(0, quoteAt));
}

std::string GetCriptoQuoteCoin(std::string_view ticker) {
  for (const std::string_view marker : {"USDT-", "USD-", "BNB-", "BUSD-"}) {
    if (ContainsStr(ticker, marker)) return std::string(UpTo(marker, '-'));
  }
  if (const std::size_t slash = ticker.find('/'); slash != npos) ticker.remove_prefix(slash + 1);
  if (ticker.ends_with('@')) ticker.remove_suffix(1);
  return std::string(ticker);
}

std::string GetCriptoBaseSymbol(std::string_view ticker) { return std::string(UpTo(GetCriptoBaseCoin(ticker), '-')); }

bool IsInverseCriptoPair(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  const std::size_t slash = a.strTicker.find('/');
  if (slash == npos || slash == 0) return false;
  const std::string base = GetCriptoBaseSymbol(a.strTicker);
  const std::string quote = GetCriptoQuoteCoin(a);
  return base != quote && base == GetCriptoQuoteCoin(b) && quote == GetCriptoBaseSymbol(b.strTicker);
}

}  // namespace velmar
