/*
 * Tells from an account's allowed exchanges whether it may trade futures or options; an empty list
 * gives false for both.
 */
#include "model/routing/account_records.h"

#include <algorithm>
#include <array>

namespace velmar {
namespace {

constexpr std::array<std::uint8_t, 8> c_FuturesExchanges{'U', '3', 'S', '-', '$', ';', 12, '&'};
// '$' stands in both lists, so it alone grants both.
constexpr std::array<std::uint8_t, 2> c_OptionsExchanges{'5', '$'};

}  // namespace

bool AccountDesc::HasFutures() const {
  return std::ranges::find_first_of(lstAllowExchange, c_FuturesExchanges) != lstAllowExchange.end();
}

bool AccountDesc::HasOptions() const {
  return std::ranges::find_first_of(lstAllowExchange, c_OptionsExchanges) != lstAllowExchange.end();
}

}  // namespace velmar
