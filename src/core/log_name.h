// An enumerator's name that a log line keeps for its writer to make, so that the call takes the value alone. Any
// thread.
//
//   AppendLogRoteamento("Lado={} Tipo={}", TLogName(order.Side, ToString), TLogName(order.TipoOrdem, ToString));
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmar {

namespace log_name_detail {

// A naming function of any enumeration, and how to call it with a value widened to 64 bits.
using TAnyNameOf = void (*)();
using TCallNameOf = std::string (*)(TAnyNameOf nameOf, std::int64_t value);

// The name that `nameOf` gives for `value`, made once for the process and kept until it ends: the names that the text
// log's lines and the structured log's entries show.
std::string_view RememberedName(TAnyNameOf nameOf, std::int64_t value, TCallNameOf call);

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
