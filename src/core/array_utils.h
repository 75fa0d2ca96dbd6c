// Questions about a plain list of values.
#pragma once

#include <algorithm>
#include <iterator>

namespace velmar {

struct TArrayUtils {
  template <class T, class Values>
  static constexpr bool Contains(const T& value, const Values& values) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
  }
};

}  // namespace velmar
