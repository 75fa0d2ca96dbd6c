/*
 * Answers whether a ticker is one of a fixed set of test instruments, and where it stands in that
 * set. The table is a compile-time constant whose names view string literals, so neither function
 * takes a lock. An index from BolsaIndexByName is a position in the span that TestTickers returns.
 */
#include "model/market/test_tickers.h"

#include <algorithm>

namespace velmar {
namespace {

// Row order matters to whoever keeps an index: inserting a row in the middle shifts the ones after
// it.
constexpr TTestTicker c_arTestTickers[] = {
    {"TF473", 'B'},  {"TF483", 'B'},  {"TF493", 'B'},  {"TF503", 'B'},  {"TF513", 'B'},  {"TF523", 'B'},
    {"TF533", 'B'},  {"TF543", 'B'},  {"TF553", 'B'},  {"TF563", 'B'},  {"TF573", 'B'},  {"TF583", 'B'},
    {"TF593", 'B'},  {"TF603", 'B'},  {"TF623", 'B'},  {"TT013", 'B'},  {"TT023", 'B'},  {"TT033", 'B'},
    {"TT043", 'B'},  {"TF0Z99", 'F'}, {"TF1Z99", 'F'}, {"TF2Z99", 'F'}, {"TF3Z99", 'F'}, {"TF4Z99", 'F'},
    {"TF5Z99", 'F'}, {"TF6Z99", 'F'}, {"TF7Z99", 'F'}, {"TF8Z99", 'F'}, {"TF9Z99", 'F'}, {"TF515", 'B'},
    {"TF525", 'B'},  {"TF535", 'B'},  {"TF545", 'B'},  {"TF575", 'B'},  {"TF585", 'B'},  {"TF595", 'B'},
    {"TF475", 'B'},  {"TF485", 'B'},  {"TF495", 'B'},  {"TF505", 'B'},  {"TF605", 'B'},  {"TF625", 'B'},
    {"TF555", 'B'},  {"TF565", 'B'},  {"TF0Z97", 'F'}, {"TF1Z97", 'F'}, {"TF2Z97", 'F'}, {"TF3Z97", 'F'},
    {"TF4Z97", 'F'}, {"TF5Z97", 'F'}, {"TF6Z97", 'F'}, {"TF7Z97", 'F'}, {"TF8Z97", 'F'}, {"TF9Z97", 'F'},
    {"TF644", 'B'},  {"TF643", 'B'},  {"TF645", 'B'},  {"TF655", 'B'},  {"TF665", 'B'},  {"TF675", 'B'},
    {"TF685", 'B'},  {"TF0Z98", 'F'}, {"TF1Z98", 'F'}, {"TF2Z98", 'F'}, {"TF3Z98", 'F'},
};

}  // namespace

std::span<const TTestTicker> TestTickers() { return c_arTestTickers; }

// A linear, exact match on the whole name. The result is the row and not nBolsa: "TF473" gives 0
// and "TT013" gives 15.
int BolsaIndexByName(std::string_view ticker) {
  const auto* found = std::ranges::find(c_arTestTickers, ticker, &TTestTicker::strTicker);
  return found == std::end(c_arTestTickers) ? -1 : static_cast<int>(found - c_arTestTickers);
}

}  // namespace velmar
