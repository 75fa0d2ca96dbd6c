// Where an order stands in the list that holds it: the list, the order's index there, and how many changes of the
// order are under way, of which the list hears only the outermost. Connector thread; the order holds it and its
// changes count them, the list writes the list and the index.
#pragma once

#include <cstdint>

namespace velmar {

class TOrderList;

struct TOrderListPlace {
  TOrderList* m_pList = nullptr;    // not owned
  std::int32_t m_nListChanges = 0;  // nested changes under way
  std::int32_t m_nListIndex = -1;   // where the order stands in that list
};

}  // namespace velmar
