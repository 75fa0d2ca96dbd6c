// Tables of an enumeration's printed names by number.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace velmar {

// Each number printed by `name` gives its text; a failure names the number.
template <class Name>
void ExpectNames(Name name, std::initializer_list<std::pair<int, const char*>> cases) {
  for (const auto& [value, expected] : cases) EXPECT_EQ(name(value), expected) << value;
}

}  // namespace velmar
