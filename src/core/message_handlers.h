// The table of a message loop's handlers: each message id that a class serves, with its handler, looked up by id.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "platform/message.h"

namespace velmar {

// A message id and the handler that serves it: a member function pointer of the class that owns the table.
template <class THandler>
struct THandlerEntry {
  TMessageID nID;
  THandler Handler;
};

// The handler of the message in the table, or null when the table has none for it.
template <class THandler, std::size_t N>
constexpr THandler FindHandler(const THandlerEntry<THandler> (&Table)[N], TMessageID id) {
  const auto found = std::ranges::find(Table, id, &THandlerEntry<THandler>::nID);
  return found == std::end(Table) ? nullptr : found->Handler;
}

}  // namespace velmar
