// The treasury bonds of an account and its orders of them, for the account that owns this concern, as the server
// lists them. Connector thread.
#pragma once

#include <vector>

#include "model/routing/treasury_records.h"

namespace velmar {

class TAccountTreasury {
 public:
  TAccountTreasury() = default;
  TAccountTreasury(const TAccountTreasury&) = delete;
  TAccountTreasury& operator=(const TAccountTreasury&) = delete;

  // Null clears them; the records of a list are taken over.
  void UpdateTesouroTitles(std::vector<TesouroUserTitleRec>* a_lstTitles);
  void UpdateTesouroUserOrders(std::vector<TesouroUserOrderRec>* lstOrders);
  void AddTesouroUserOrder(TesouroUserOrderRec&& POrder);
  const std::vector<TesouroUserTitleRec>& TesouroTitles() const { return m_lstTesouroTitles; }
  const std::vector<TesouroUserOrderRec>& TesouroOrders() const { return m_lstTesouroOrders; }

 private:
  std::vector<TesouroUserTitleRec> m_lstTesouroTitles;
  std::vector<TesouroUserOrderRec> m_lstTesouroOrders;
};

}  // namespace velmar
