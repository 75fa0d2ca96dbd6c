// The routing manager's actions on a whole position or on the open orders of an asset or an account: zero, reverse,
// cancel the orders of an asset or of an account, cancel then zero, and an OCO bracket on an open position; and the
// register of the assets through which others are priced. Each action follows the order-entry path: broker, a
// confirmation that asks nobody here, the password state, one broker operation; an action that does nothing ends in
// one rejection text and one log line. Host threads come here inside an export, holding the order-entry lock. The
// order belongs to its account.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_requests.h"
#include "platform/date_time.h"

namespace velmar {

class IRequestSender;
class IRoteamentoStrategyNotibiable;
class TRoteamentoBasicAsset;
class TRoteamentoManager;
class TRoteamentoOrder;

class TRoutingPositionActions {
 public:
  explicit TRoutingPositionActions(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingPositionActions(const TRoutingPositionActions&) = delete;
  TRoutingPositionActions& operator=(const TRoutingPositionActions&) = delete;

  // Nothing is raised: an action that does nothing answers false or null after one log line with its one rejection
  // text.
  bool ZeroPosition(ZeroOrderRec zorZeroRec, TRoteamentoOrder*& Order);
  // The zero that a position left pending: an unknown validity is the one that the broker supports on the asset's
  // exchange.
  bool ZeroPositionOfSupportedValidity(ZeroOrderRec zorZeroRec, TRoteamentoOrder*& Order);
  // The request's hedge id plays no part: a reverse acts on the whole position.
  bool ReversePosition(ReverseOrderRec Request, TRoteamentoOrder*& Order);
  bool CancelOrders(const CancelOrdersRec& corParam);
  bool CancelOrders(const TAccountDescription& AccDesc, const std::string& strPassword, const TAssetIdentifier& AssetID,
                    std::int32_t nHedgeID, TOrderOrigin Origin, const IRequestSender* Sender, TOrderSide Side,
                    bool bConfirm);
  bool CancelAllOrders(const TAccountDescription& AccDesc, const std::string& strPassword, const IRequestSender* Sender,
                       TOrderOrigin Origin);
  bool CancelThenZeroPosition(const ZeroOrderRec& zoZero, TRoteamentoOrder*& a_Order, bool bSkipConfirm);
  bool CancelThenZeroPositionByOrder(const ZeroOrderRec& zoZero, TRoteamentoOrder*& a_Order, bool bSkipConfirm);
  bool AddOCOToPosition(OCOToPositionRec& opOCO, bool bNeedConfirmation);
  void AddOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable);
  void RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable);
  // The asset through whose quote another one is priced, with the time it was chosen.
  struct TAssetDate {
    TAssetIdentifier AssetID;
    TDateTime dtDate = 0;
  };
  void AddAssetReference(const TAssetIdentifier& a_MainAssetID, const TAssetIdentifier& a_RefAssetID);
  void RemoveAssetReference(const TAssetIdentifier& a_AssetID);
  const std::unordered_map<std::string, TAssetDate>* AssetReferences() const { return m_dctAssetReference.get(); }
  // Cancel-then-zero has sent a cancel since the last zero; it is running its own zero.
  bool HasCanceledOrders() const { return m_bHasCanceledOrders; }
  bool FromCancelThen() const { return m_bFromCancelThen; }

 private:
  // The confirmation steps, which ask nobody here, and the netting of opposite wallet positions.
  bool ConfirmeZero(const ZeroOrderRec& Request);
  bool ConfirmeReverse(TOrderOrigin Origin);
  // For a crypto spot asset the confirmation also lists the orders that hold its coins: the open ones to cancel
  // and those in a transitional state.
  bool ConfirmeCancelThenZero(const ZeroOrderRec& Request, TOrderSide Side, bool bSkipConfirm,
                              std::unique_ptr<std::vector<std::string>>& lstClOrdIDs,
                              std::unique_ptr<std::vector<TRoteamentoOrder*>>& lstOrders);
  // Cancel then zero, once confirmed: the password, then the cancels of the position's orders with the zero left
  // pending on the position, or, with nothing to cancel, the zero at once. bSelectOrders walks the account's orders
  // for those to cancel.
  struct TCancelThenZero;
  bool CancelThenZeroConfirmed(TCancelThenZero& action, bool bSelectOrders, TRoteamentoOrder*& a_Order);
  bool CancelOrdersThenZero(TCancelThenZero& action);
  bool CancelOrderOfZero(TCancelThenZero& action, const std::string& clOrdID);
  bool ZeroAtOnce(const ZeroOrderRec& request, TRoteamentoOrder*& a_Order);
  bool BuildZeroConfirmText(const ZeroOrderRec& Request) const;
  bool PrepareCopyStrategiesStop();
  void StopCopyStrategiesAfterZero();
  bool TryZeroByWalletTransfer(const TRoteamentoBasicAsset* Position, const TAccountDescription& AccDesc,
                               TOrderOrigin Origin, const TAssetIdentifier& AssetID);

  TRoteamentoManager& m_Manager;
  bool m_bFromCancelThen = false;     // cancel-then-zero runs its own zero
  bool m_bHasCanceledOrders = false;  // cancel-then-zero sent a cancel; cleared at the end of every zero
  std::unique_ptr<std::unordered_map<std::string, TAssetDate>> m_dctAssetReference;  // by asset text, on first use
};

}  // namespace velmar
