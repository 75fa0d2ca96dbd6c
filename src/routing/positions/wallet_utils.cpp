#include "routing/positions/wallet_utils.h"

#include <algorithm>
#include <string>

#include "core/text_utils.h"

namespace velmar {
namespace {

constexpr std::size_t c_nMaxNameLength = 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '_';
}

}  // namespace

bool IsValidMockedAccountName(std::string_view strName) {
  const std::string name = RemoveAccents(strName);
  if (name.empty() || name.size() > c_nMaxNameLength) return false;
  if (name.front() == ' ' || IsDigit(name.front())) return false;
  return std::ranges::all_of(name, IsNameChar);
}

}  // namespace velmar
