// The orders and trades of the account that owns this concern, or sub-account, as the rest of the routing side looks
// them up: an order by its ids in today's, earlier days' and the replay list, an order's place in a list, the moments
// from which the account asks the server for what changed, and the checksum of its newest trades. The lists
// themselves stay with the account. Connector thread, under the engine lock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"
#include "routing/orders/order_list.h"

namespace velmar {

class TRoteamentoBasicAccount;
class TRoteamentoOrder;

class TAccountOrderQueries {
 public:
  explicit TAccountOrderQueries(TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountOrderQueries(const TAccountOrderQueries&) = delete;
  TAccountOrderQueries& operator=(const TAccountOrderQueries&) = delete;

  // Each list stays sorted: closed orders, then open ones, each group by last update.
  TRoteamentoOrder* GetOrder(const std::string& strClOrdID, std::int64_t nVelmarID, std::int64_t nMessageID) const;
  bool TryQueryOrder(const std::string& a_strClOrdID, std::int64_t a_nVelmarID, TRoteamentoOrder*& a_Order) const;
  bool HasMessage(std::int64_t nMessageID) const;
  std::int32_t GetOrderCount(bool bReplay) const;
  TRoteamentoOrder* GetOrderItems(bool bReplay, std::int32_t nIndex) const;
  // Through the list's index: each answers what a walk from the end would.
  static std::int32_t IndexOfOrder(const TOrderList& List, const std::string& strClOrdID, std::int64_t nVelmarID,
                                   std::int64_t nMessageID);
  // Also stops at the first closed order older than dtCreation. A damaged list is reported and gives -1.
  std::int32_t FindOrder(const TOrderList& List, const std::string& strClOrdID, TDateTime dtCreation,
                         std::int64_t nVelmarID, std::int64_t nMessageID) const;
  static void RepositionOrder(TOrderList& List, std::int32_t nIndex);
  TDateTime GetLastOrderUpdate() const;

  TDateTime GetLastTradeUpdate() const;
  // Of the newest nCount trades; 0 when there are fewer. The older trades are dropped, since the server no longer
  // vouches for them.
  std::uint32_t TradesChecksum(std::int32_t nCount);

 private:
  TRoteamentoBasicAccount& m_Account;
};

}  // namespace velmar
