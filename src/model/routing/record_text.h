// Builds the "label=value" text of a record for the log. A short-lived value of the thread that formats.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {

// Labels are written as given, so they bring their own blank and equals sign.
class TRecordText {
 public:
  // What goes before each later pair, except the very first of the text.
  TRecordText& SeparatedBy(std::string_view separator) {
    m_strSeparator = separator;
    return *this;
  }

  TRecordText& Add(std::string_view label, std::string_view value) {
    if (!m_strText.empty()) m_strText += m_strSeparator;
    m_strText.append(label).append(value);
    return *this;
  }

  TRecordText& Add(std::string_view label, double value) { return Add(label, FloatToStr(value)); }

  template <std::integral T>
  TRecordText& Add(std::string_view label, T value) {
    if constexpr (std::same_as<T, bool>) {
      return Add(label, BoolToStr(value));
    } else {
      return Add(label, std::to_string(value));
    }
  }

  std::string Take() { return std::move(m_strText); }

 private:
  std::string m_strText;
  std::string m_strSeparator;
};

}  // namespace velmar
