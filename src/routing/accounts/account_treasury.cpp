// The treasury bonds of an account and its orders of them, as the server lists them.
#include "routing/accounts/account_treasury.h"

#include <algorithm>
#include <iterator>

namespace velmar {

// Treasury bonds.

void TAccountTreasury::UpdateTesouroTitles(std::vector<TesouroUserTitleRec>* a_lstTitles) {
  m_lstTesouroTitles.clear();
  if (a_lstTitles) m_lstTesouroTitles = std::move(*a_lstTitles);
}

void TAccountTreasury::UpdateTesouroUserOrders(std::vector<TesouroUserOrderRec>* lstOrders) {
  m_lstTesouroOrders.clear();
  if (!lstOrders) return;
  std::ranges::move(*lstOrders, std::back_inserter(m_lstTesouroOrders));
  lstOrders->clear();
}

void TAccountTreasury::AddTesouroUserOrder(TesouroUserOrderRec&& POrder) {
  m_lstTesouroOrders.push_back(std::move(POrder));
}

}  // namespace velmar
