// Builds the "label value, label value" text of a record dump, with each value in the form that logs use for its type.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "core/enum_names.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {

// What a dump takes by value: a field of a packed record is not aligned for a reference, so none is bound to it.
template <class T>
concept TDumpScalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// Enumerations show their number.
template <TDumpScalar T>
std::string DumpValueText(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return std::string(BoolToStr(value));
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(Ord(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FloatToStr(value);
  } else {
    return std::to_string(value);
  }
}

inline std::string DumpValueText(std::string_view value) { return std::string(value); }

class TRecordDump {
 public:
  // What stands before each label, and between a label and its value. Both must outlive this object.
  TRecordDump(std::string_view lead, std::string_view joint) : m_strLead(lead), m_strJoint(joint) {}

  template <TDumpScalar T>
  void operator()(std::string_view label, T value) {
    Add(label, DumpValueText(value));
  }
  void operator()(std::string_view label, std::string_view value) { Add(label, value); }
  void Append(std::string_view text) { m_strText += text; }

  const std::string& Text() const { return m_strText; }

 private:
  void Add(std::string_view label, std::string_view value) {
    m_strText.append(m_strLead).append(label).append(m_strJoint).append(value);
  }

  std::string_view m_strLead;
  std::string_view m_strJoint;
  std::string m_strText;
};

}  // namespace velmar
