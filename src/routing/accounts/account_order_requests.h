// The order requests of an account: a new order, a change, a cancel, the zero or reverse of a position or an OCO leg
// is recorded in the account before its broker sends it, so that the server's answers find it; a refused request
// records nothing and leaves a text for the user. It keeps no state: the account builds it on use over its lists of
// the day's and the replay's orders and their sums, gives it out by OrderRequests() and keeps each request as a
// one-line forward to it. Connector thread, or the host's thread under the order-entry lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"
#include "routing/orders/order_list.h"

namespace velmar {

class TAsset;
class TRoteamentoAccount;
class TRoteamentoAccountPosition;
class TRoteamentoBasicAsset;
class TRoteamentoBasicPosition;
class TRoteamentoOrder;
struct ChangeOrderRec;
struct KrovanNewOrderRec;
struct SendOrderRec;
struct TNewOrderIDs;
struct ReverseOrderRec;
struct ZeroOrderRec;

// The account's orders of the day and of the replay, each list with the sum of its orders' checksums, wrapping.
struct TAccountDayOrders {
  TOrderList& lstOrdersToday;
  TOrderList& lstOrdersReplay;
  std::uint32_t& nChecksum;
  std::uint32_t& nChecksumReplay;
};

class TAccountOrderRequests {
 public:
  TAccountOrderRequests(TRoteamentoAccount& Account, const TAccountDayOrders& Orders)
      : m_Account(Account), m_Orders(Orders) {}

  // The request's order, with the identifiers that its broker drew. pAllowsNegativePrice, when given, keeps the asset's
  // answer to AllowsNegativePrice once the account's checks have asked it. pAsset is the request's asset when the
  // broker has found it, since the last change to the assets: the order then does not look for it again.
  TRoteamentoOrder* AddOrderMessage(const SendOrderRec& Request, const TNewOrderIDs& IDs, std::string& strMessage,
                                    std::optional<bool>* pAllowsNegativePrice = nullptr, TAsset* pAsset = nullptr);
  bool AddOrderCancel(const std::string& strClOrdID, std::string& strMessage, std::int64_t nMessageID,
                      TOrderOrigin Origin);
  // The order that the request changes, now waiting for the change with its message id.
  TRoteamentoOrder* AddOrderChange(const ChangeOrderRec& Request, std::int64_t nMessageID, std::string& strMessage);
  // The order that closes the request's position, of its account description, asset, hedge id, position type,
  // validity, origin and strategy; a quantity of -1 closes all of it.
  TRoteamentoOrder* AddZeroPositionMessage(const ZeroOrderRec& Request, const TNewOrderIDs& IDs,
                                           std::string& strMessage);
  // The order that turns the request's position, of its account description, asset, position type, origin and
  // strategy; a quantity of -1 reverses with twice the open quantity.
  TRoteamentoOrder* AddReversePositionMessage(const ReverseOrderRec& Request, const TNewOrderIDs& IDs,
                                              std::string& strMessage);
  TRoteamentoOrder* NewOrderOCO(const KrovanNewOrderRec& NewOrder);

 private:
  // The new order goes to the replay list or today's, and its checksum with it.
  TRoteamentoOrder* FileNewOrder(std::unique_ptr<TRoteamentoOrder> Order);
  TOrderList& OrderListOf(const TAssetIdentifier& AssetID);
  std::uint32_t& ChecksumOf(const TAssetIdentifier& AssetID);

  // Zero and reverse position: the position that a description names, its asset, the account's text for none, and
  // the filing of the zero order.
  TRoteamentoAccountPosition* PositionOfDescription(const TAccountDescription& AccDesc) const;
  // A description with a wallet id names the wallet's position and asset.
  TRoteamentoBasicAsset* ZeroingAsset(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID,
                                      std::int32_t nHedgeID, TRoteamentoBasicPosition*& Position) const;
  // The position's own check; a wallet's also refuses while its asset has a zero order or a cancel on the way.
  static bool CanZeroAsset(TRoteamentoBasicPosition& Position, TRoteamentoBasicAsset& Asset,
                           const TAccountDescription& AccDesc, std::int32_t nHedgeID, TPositionType PositionType,
                           std::string& strMessage);
  const std::string& NoPositionText() const;
  TRoteamentoOrder* FileZeroOrder(TRoteamentoBasicPosition& Position, std::unique_ptr<TRoteamentoOrder> Order,
                                  TOrderOrigin Origin);

  TRoteamentoAccount& m_Account;
  TAccountDayOrders m_Orders;
};

}  // namespace velmar
