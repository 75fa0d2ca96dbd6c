// String constants assembled from their CopStr records, and the strings that instructions generate.
#include <fmt/format.h>

#include <cmath>
#include <mutex>

#include "platform/encodings.h"
#include "platform/number_text.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// A string constant longer than this is no program's: its header is refused.
constexpr std::int64_t c_nMaxStringBytes = c_nMaxStackSlots * 8;

// Digits after the decimal separator in the shortest text of the value.
int ShortestDecimals(double dValue) {
  const std::string text = FloatToStr(dValue);
  const std::size_t point = text.find(FormatSettings().DecimalSeparator);
  if (point == std::string::npos) return 0;
  int digits = 0;
  for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  return digits;
}

bool IsOutOfFixedRange(double dValue) {
  if (dValue == 0 || !std::isfinite(dValue)) return false;
  const double exponent = std::floor(std::log10(std::fabs(dValue)));
  return exponent < -4 || exponent > 14;
}

}  // namespace

void TCustomLanguageVirtualMachine::EnsureStringTable() {
  // Entry 0 is the placeholder, so that no string constant has the reference 0.
  if (m_lstConstStrings.empty()) m_lstConstStrings.emplace_back();
  if (static_cast<std::int64_t>(m_lstConstStrings.size()) >= c_nMaxStackSlots)
    throw ELanguageVMError("Too many string constants");
}

std::string TCustomLanguageVirtualMachine::ReferencedString(std::int64_t nRef) const {
  if (nRef < 0) return GetVarString(nRef);
  if (nRef >= static_cast<std::int64_t>(m_lstConstStrings.size()))
    throw ELanguageVMError(
        fmt::format("String reference {} is outside the table of {}", nRef, m_lstConstStrings.size()));
  return m_lstConstStrings[static_cast<std::size_t>(nRef)];
}

void TCustomLanguageVirtualMachine::DoCopStr(const VMCode& Code) {
  const bool bUtf8 = !m_Program || m_Program->CompiledVersion() >= 4;
  const std::int64_t value = static_cast<std::int64_t>(std::uint64_t{static_cast<std::uint32_t>(Code.Op2)} << 32 |
                                                       static_cast<std::uint32_t>(Code.Op1));
  const bool bHeader = bUtf8 ? m_strLen <= 0 : m_strLen < 0;
  if (bHeader) {
    if (value > c_nMaxStringBytes) throw ELanguageVMError(fmt::format("String constant of {} bytes", value));
    std::int64_t& result = Slot(Code.ResultOp);
    EnsureStringTable();
    m_strLen = bUtf8 ? value : value - 1;
    std::string text;
    // An empty constant takes the text that its slot refers to.
    if (m_strLen == 0) {
      if (result > 0 && result < static_cast<std::int64_t>(m_lstConstStrings.size()))
        text = m_lstConstStrings[static_cast<std::size_t>(result)];
      else if (result < 0)
        text = GetVarString(result);
    }
    m_lstConstStrings.push_back(std::move(text));
    result = static_cast<std::int64_t>(m_lstConstStrings.size()) - 1;
    m_nActiveStringResultPos = m_nStackTop + Code.ResultOp;
    return;
  }
  const bool bInside = IsInsideFunciton();
  // A function's return may have taken the entry of a string still being built.
  if (m_lstConstStrings.empty()) EnsureStringTable();
  std::uint8_t bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Code.Op1) >> (8 * i));
    bytes[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Code.Op2) >> (8 * i));
  }
  bool bFinished = false;
  if (bUtf8) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(m_strLen, 8));
    m_bStringArray.append(reinterpret_cast<const char*>(bytes), count);
    m_strLen -= 8;
    if (m_strLen <= 0) {
      m_lstConstStrings.back() = SanitizeUtf8(m_bStringArray);
      m_bStringArray.clear();
      m_strLen = -1;
      bFinished = true;
    }
  } else {
    // One 8-bit character per byte.
    std::string& entry = m_lstConstStrings.back();
    for (const std::uint8_t byte : bytes) {
      if (m_strLen < 0) break;
      entry += Latin1ToUtf8(std::string_view(reinterpret_cast<const char*>(&byte), 1));
      --m_strLen;
    }
    bFinished = true;
  }
  if (bFinished && m_nActiveStringResultPos != -1) {
    // Constants made inside a function go at its return; the slot keeps the text as a generated string.
    if (bInside) SlotAt(m_nActiveStringResultPos) = AddVarString(m_lstConstStrings.back());
    m_nActiveStringResultPos = -1;
  }
}

void TCustomLanguageVirtualMachine::DoFtoStr(const VMCode& Code) {
  const double value = std::bit_cast<double>(Slot(Code.Op1));
  std::int64_t& result = Slot(Code.ResultOp);
  const int decimals = IsOutOfFixedRange(value) ? 8 : std::clamp(ShortestDecimals(value), 2, 8);
  result = AddVarString(FloatToStrF(value, TFloatFormat::ffNumber, 10, decimals));
}

// A text that doubles in a loop would reach any size within the budget.
void TCustomLanguageVirtualMachine::DoAddStr(const VMCode& Code) {
  const std::string left = ReferencedString(Slot(Code.Op1));
  const std::string right = ReferencedString(Slot(Code.Op2));
  if (static_cast<std::int64_t>(left.size() + right.size()) > c_nMaxStringBytes)
    throw ELanguageVMError(fmt::format("A text of {} bytes", left.size() + right.size()));
  const std::string text = left + right;
  Slot(Code.ResultOp) = AddVarString(text);
}

void TCustomLanguageVirtualMachine::ReleaseFunctionStrings() {
  if (m_arControlString.empty()) return;
  const auto start = static_cast<std::size_t>(std::max(m_arControlString.back(), 0));
  if (start < m_lstConstStrings.size()) m_lstConstStrings.resize(start);
  m_arControlString.pop_back();
}

}  // namespace velmar
