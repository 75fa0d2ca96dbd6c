// A position asset's zero-position order in flight and its cancel-then-zero or cancel-then-reverse request: whether a
// zero request may go now, the cancel answers it awaits, and what the routing manager left for the descendant to
// send. Connector thread only; the position asset owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "model/routing/strategy_definition.h"

namespace velmar {

class TRoteamentoBasicAsset;
class TRoteamentoOrder;

class TAssetZeroRequest {
 public:
  explicit TAssetZeroRequest(TRoteamentoBasicAsset& Asset) : m_Asset(Asset) {}
  TAssetZeroRequest(const TAssetZeroRequest&) = delete;
  TAssetZeroRequest& operator=(const TAssetZeroRequest&) = delete;

  // Forgets the zero order and the whole pending request, the strategy kind too.
  void Clear();

  // The zero order in flight.
  void AddZeroPositionOrder(const TRoteamentoOrder* OrderObj);
  void ClearPendingZeroOrder();
  bool HasZeroOrder(std::string& strMessage) const;
  bool CanAbortZeroOrder(std::string& strZeroOrdID) const;
  bool CanZeroPosition(std::string& strMessage, const TAssetIdentifier& AssetID, TPositionType ptPositionType);
  const std::string& ZeroOrderClOrdID() const { return m_ZeroOrderClOrdID; }
  std::int64_t ZeroOrderVelmarID() const { return m_ZeroOrderVelmarID; }
  TOrderStatus ZeroOrderStatus() const { return m_ZeroOrderStatus; }
  // The position event that ends the zero order; -1 while none is awaited.
  std::int64_t ZeroOrderEventID() const { return m_nOrderEventIDZeroPending; }
  void SetZeroOrderEventID(std::int64_t nEventID) { m_nOrderEventIDZeroPending = nEventID; }

  // The cancel answers that a cancel-then-zero awaits.
  bool HasPendingCancel(std::string& strMessage) const;
  void AddToPendingCancelResponse(const std::string& strClOrdID);
  // Forgets the cancel answer awaited for a closed order.
  void UpdateCancelOrders(const TRoteamentoOrder& OrderObj);
  // Forgets the cancel answer awaited for that client order id, for an order that its account drops because the
  // server never took it; an emptied list goes.
  void RemovePendingCancelResponse(const std::string& strClOrdID);
  // Null while no cancel answer is awaited.
  const std::vector<std::string>* PendingCancelResponse() const { return m_lstPendingCancelResponse.get(); }

  // The zero or reverse request that waits for those answers.
  void SetPendingType(TPendingOrderType Value);
  // Keeps a copy; null keeps none.
  void SetPendingDefinition(const StrategyDefinitionRec* Value);
  // The rest of the pending request, which the routing manager sets with the type.
  void SetPendingRequest(TOrderOrigin Source, std::int64_t nPendingZeroQtd, std::int64_t nQtdAfterExecPending,
                         const std::string& strPassword, TBrokerStrategyType Strategy, const TAssetIdentifier& AssetID,
                         std::int64_t nWalletID, TPositionType ptPositionType);
  void SetPendingStrategy(TBrokerStrategyType Strategy) { m_bstPendingStrategy = Strategy; }
  void ClearCancelThenZero();
  // Forgets the zero or reverse request once it went out; the strategy kind and the asset id stay for the logs.
  void ResetPendingRequest();
  // The flag is not used.
  void ClearZeroOrder(bool bPasswordError);
  TPendingOrderType PendingType() const { return m_potPendingType; }
  TOrderOrigin PendingSource() const { return m_ostPendingSource; }
  std::int64_t PendingZeroQtd() const { return m_nPendingZeroQtd; }
  std::int64_t QtdAfterExecPending() const { return m_nQtdAfterExecPending; }
  const std::string& PendingPassword() const { return m_strPendingPassword; }
  TBrokerStrategyType PendingStrategy() const { return m_bstPendingStrategy; }
  const TAssetIdentifier& PendingAssetID() const { return m_PendingAssetID; }
  std::int64_t PendingWalletID() const { return m_PendingWalletID; }
  const StrategyDefinitionRec* PendingDefinition() const { return m_PendingDefinition.get(); }
  TPositionType PendingPositionType() const { return m_ptPositionType; }

 private:
  TRoteamentoBasicAsset& m_Asset;  // the owner

  std::unique_ptr<std::vector<std::string>> m_lstPendingCancelResponse;  // null while none is awaited
  std::string m_ZeroOrderClOrdID;
  std::int64_t m_ZeroOrderVelmarID = -1;
  TOrderStatus m_ZeroOrderStatus{};
  std::int64_t m_nOrderEventIDZeroPending = -1;
  TPendingOrderType m_potPendingType = TPendingOrderType::potUnknown;
  TOrderOrigin m_ostPendingSource{};
  std::int64_t m_nPendingZeroQtd = 0;
  std::int64_t m_nQtdAfterExecPending = 0;
  std::string m_strPendingPassword;
  TBrokerStrategyType m_bstPendingStrategy{};
  TAssetIdentifier m_PendingAssetID;
  std::int64_t m_PendingWalletID = 0;
  std::unique_ptr<StrategyDefinitionRec> m_PendingDefinition;  // of a pending reverse
  TPositionType m_ptPositionType = TPositionType::ptUndefined;
};

}  // namespace velmar
