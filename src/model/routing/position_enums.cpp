/*
 * Turns position codes into printable text: the two statuses with wording of their own go through
 * fixed tables, the other types through the shared enum name helpers.
 */
#include "model/routing/position_enums.h"

#include <algorithm>
#include <array>

#include "model/routing/printable_names.h"

namespace velmar {
namespace {

// The last name also stands for every higher value.
template <class E, std::size_t N>
std::string NameFrom(const std::array<const char*, N>& names, E value) {
  // The codes are unsigned, so just the upper end needs a bound: a price status of 12 is cut to
  // index 8 and reads ConvertedNaoOficial.
  return names[std::min<std::size_t>(Ord(value), N - 1)];
}

// Indexed by the code, so the order must follow TPriceStatus.
constexpr std::array c_PriceStatusNames{"Unknown",
                                        "Oficial",
                                        "NaoOficial",
                                        "AjustadoPeloCliente",
                                        "AjustadoPeloServidor",
                                        "HistEndNaoOficial",
                                        "SubAccNaoOficial",
                                        "WaitingConvNaoOficial",
                                        "ConvertedNaoOficial"};
// Not interchangeable with the price table: there code 3 is AjustadoPeloCliente, here 3 is Error
// and 4 is AjustadoPeloCliente.
constexpr std::array c_SwingQtdStatusNames{"Unknown", "Oficial", "NaoOficial", "Error", "AjustadoPeloCliente"};

}  // namespace

std::string ToString(TPositionType type) { return BareEnumNameOr(type, "Undefined"); }
std::string ToString(TPriceStatus status) { return NameFrom(c_PriceStatusNames, status); }
std::string ToString(TSwingQtdStatus status) { return NameFrom(c_SwingQtdStatusNames, status); }
std::string ToString(TOperationSubscribeStatus status) { return EnumNameOr(status, "Unknown"); }
std::string ToString(TPendingOrderType type) { return BareEnumName(type); }
std::string ToString(TKrovanResultType type) { return BareEnumName(type); }
std::string DailyResultTypeToString(TDailyResultType type) { return BareEnumName(type); }

}  // namespace velmar
