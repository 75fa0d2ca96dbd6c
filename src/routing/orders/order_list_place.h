// Where an order stands in the list that holds it: the list, the piece of it that holds the order, and how many changes
// of the order are under way, of which the list hears only the outermost, and where the order stood when the list heard
// of the change under way; and the ids under which that list's index holds the order. Connector thread; the order holds
// it and its changes count them, the list writes the list and the index.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

class TOrderList;
struct TOrderListLeaf;

// The ids under which a list's index holds an order, as the order carried them when the list last heard of them.
struct TOrderListKeys {
  std::string strClOrdID;
  std::int64_t nVelmarID = -1;
  std::int64_t nMessageID = -1;
  // No other order of the list is held under the client order id: a look-up that found the order need not look under
  // it again. Only ever true when so; it may stay false after the others went.
  bool bClOrdIDAlone = false;
  // Likewise under the message id.
  bool bMessageIDAlone = false;
};

struct TOrderListPlace {
  TOrderList* m_pList = nullptr;    // not owned
  std::int32_t m_nListChanges = 0;  // nested changes under way
  // Where in its piece the order stood when the piece last placed it; the items before it may have moved since, so the
  // piece looks there first and then around it.
  std::uint32_t m_nSlotHint = 0;
  TOrderListLeaf* m_pLeaf = nullptr;  // the piece of that list that holds the order, not owned
  // The list whose keys of the order m_Keys are, or null: the list that holds the order keeps them here, any other
  // list that hears of the order keeps its own.
  const TOrderList* m_pKeysOf = nullptr;
  // The list told that the order is changing, and where the order stood in it then; null when no change is under way.
  const TOrderList* m_pChangingIn = nullptr;
  std::int32_t m_nChangingFrom = -1;
  TOrderListKeys m_Keys;
};

}  // namespace velmar
