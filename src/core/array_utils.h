// Questions about a plain list of values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "platform/exceptions.h"

namespace velmar {

struct TArrayUtils {
  template <class T, class Values>
  static constexpr bool Contains(const T& value, const Values& values) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
  }

  // Removes `count` elements from `index` on. Arguments that do not lie inside the array are an EAssertionFailed.
  template <class T>
  static void Delete(std::vector<T>& array, std::size_t index, std::size_t count) {
    if (array.empty()) throw EAssertionFailed("ArrayUtilsU (94): the array is empty");
    if (count == 0) throw EAssertionFailed("ArrayUtilsU (95): nothing to delete");
    if (index >= array.size()) throw EAssertionFailed("ArrayUtilsU (97): the index is past the end");
    if (count > array.size() - index) throw EAssertionFailed("ArrayUtilsU (96): more to delete than there is");
    const auto first = array.begin() + static_cast<std::ptrdiff_t>(index);
    array.erase(first, first + static_cast<std::ptrdiff_t>(count));
  }
};

}  // namespace velmar
