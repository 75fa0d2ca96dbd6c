// An enumerator's name that a log line keeps for its writer to make, so that the call takes the value alone. Any
// thread.
//
//   AppendLogRoteamento("Lado={} Tipo={}", TLogName(order.Side, ToString), TLogName(order.TipoOrdem, ToString));
#pragma once

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmar {

namespace log_name_detail {

// A naming function of any enumeration, and how to call it with a value widened to 64 bits.
using TAnyNameOf = void (*)();
using TCallNameOf = std::string (*)(TAnyNameOf nameOf, std::int64_t value);

// A name that `NameOf` gave for `nValue`, kept until the process ends.
struct TNameEntry {
  TAnyNameOf NameOf;
  std::int64_t nValue;
  std::string strName;
};

// The slots of the names that log lines showed, each looked for first in a slot of its own. An entry once in its slot
// is never changed nor removed, so that finding one takes no lock. Zeroed before any code of the library runs, and
// never ended: a thread may still show a name while a host that did not finalise is exiting.
inline constexpr int c_nNameSlotBits = 12;
using TNameSlots = std::array<std::atomic<const TNameEntry*>, std::size_t{1} << c_nNameSlotBits>;
extern constinit TNameSlots g_arNameSlots;

inline std::size_t NameSlotOf(TAnyNameOf nameOf, std::int64_t value) {
  constexpr std::uint64_t c_nSpread = 0x9E37'79B9'7F4A'7C15U;  // 2^64 over the golden ratio
  constexpr std::uint64_t c_nValueSpread = 0xC2B2'AE3D'27D4'EB4FU;
  const std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(nameOf)) ^
                            static_cast<std::uint64_t>(value) * c_nValueSpread;
  return (key * c_nSpread) >> (64 - c_nNameSlotBits);
}

// A name that is not in its own slot: found or made, and kept, out of line.
std::string_view NameBeyondOwnSlot(TAnyNameOf nameOf, std::int64_t value, TCallNameOf call);

// The name that `nameOf` gives for `value`, made once for the process and kept until it ends: the names that the text
// log's lines and the structured log's entries show. In line where the name is in its own slot, as nearly every one
// is: a call cost about as much as the look.
[[gnu::always_inline]] inline std::string_view RememberedName(TAnyNameOf nameOf, std::int64_t value, TCallNameOf call) {
  const TNameEntry* const entry = g_arNameSlots[NameSlotOf(nameOf, value)].load(std::memory_order_acquire);
  if (entry && entry->NameOf == nameOf && entry->nValue == value) [[likely]]
    return entry->strName;
  return NameBeyondOwnSlot(nameOf, value, call);
}

}  // namespace log_name_detail

// The text is the one that the naming function gives for the value. That function must give it from the value alone,
// the same on any thread at any later time: a name that depends on more, such as a caption in the user's language,
// is looked up at the call and kept as a text that lives as long as the program.
template <class E>
requires std::is_enum_v<E>
class TLogName {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string
  using TNameOf = std::string (*)(E value);

  TLogName(E value, TNameOf nameOf) : m_Value(value), m_NameOf(nameOf) {}
  static TLogName Lasting(const std::string& name) { return TLogName(name); }

  std::string Text() const { return m_pLasting ? *m_pLasting : m_NameOf(m_Value); }
  // The same text, which its naming function gives once for the process, and which lives as long as the process.
  std::string_view View() const {
    if (m_pLasting) return *m_pLasting;
    return log_name_detail::RememberedName(reinterpret_cast<log_name_detail::TAnyNameOf>(m_NameOf),
                                           static_cast<std::int64_t>(m_Value),
                                           [](log_name_detail::TAnyNameOf nameOf, std::int64_t value) {
                                             return reinterpret_cast<TNameOf>(nameOf)(static_cast<E>(value));
                                           });
  }

 private:
  explicit TLogName(const std::string& name) : m_pLasting(&name) {}

  E m_Value{};
  TNameOf m_NameOf = nullptr;
  const std::string* m_pLasting = nullptr;
};

// TLogName(side, ToString) picks the overload of ToString that names the value's enumeration.
template <class E>
TLogName(E, std::string (*)(std::type_identity_t<E>)) -> TLogName<E>;

}  // namespace velmar

template <class E>
struct fmt::formatter<velmar::TLogName<E>> : fmt::formatter<std::string_view> {
  auto format(const velmar::TLogName<E>& name, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(name.Text(), context);
  }
};
