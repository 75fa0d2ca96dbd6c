// A position asset's zero-position order in flight and its cancel-then-zero or cancel-then-reverse request: whether a
// zero request may go now, and what the routing manager left for the descendant to send.
#include <algorithm>
#include <cstdlib>

#include "core/translator.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/asset_zero_request.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {
namespace {

// The callers pass just the key: every text of this class comes from the one translation section
// of the position asset.
const std::string& AssetText(std::string_view key) { return Translate("RoteamentoBasicAssetU", key); }

// New, partially filled or scheduled: the zero order may still execute.
bool IsZeroOrderWorking(TOrderStatus Status) {
  return Status == TOrderStatus::bstNew || Status == TOrderStatus::bstPartiallyFilled ||
         Status == TOrderStatus::bstScheduledOrder;
}

}  // namespace

// Puts the zero order and the pending request back to their starting values; m_PendingAssetID
// alone keeps what the last SetPendingRequest wrote.
void TAssetZeroRequest::Clear() {
  ClearPendingZeroOrder();
  m_lstPendingCancelResponse.reset();
  m_PendingDefinition.reset();
  m_potPendingType = TPendingOrderType::potUnknown;
  m_ostPendingSource = {};
  m_nPendingZeroQtd = 0;
  m_nQtdAfterExecPending = 0;
  m_ptPositionType = TPositionType::ptUndefined;
  m_strPendingPassword.clear();
  m_bstPendingStrategy = {};
  m_PendingWalletID = 0;
}

// Copies the two ids and the status instead of keeping the order, so a later status change shows
// here only after another call. A null order leaves the one recorded before in place.
void TAssetZeroRequest::AddZeroPositionOrder(const TRoteamentoOrder* OrderObj) {
  if (!OrderObj) return;
  m_ZeroOrderClOrdID = OrderObj->ClOrdID();
  m_ZeroOrderVelmarID = OrderObj->VelmarID();
  m_ZeroOrderStatus = OrderObj->Status();
}

void TAssetZeroRequest::ClearPendingZeroOrder() {
  // The empty client order id and the -1 together mean that no zero order is recorded, so both
  // must be reset together. The status cannot tell: bstNew counts as working, and HasZeroOrder
  // looks at it only once an id is set.
  m_ZeroOrderClOrdID.clear();
  m_ZeroOrderVelmarID = -1;
  m_ZeroOrderStatus = TOrderStatus::bstNew;
  m_nOrderEventIDZeroPending = -1;
}

bool TAssetZeroRequest::HasZeroOrder(std::string& strMessage) const {
  // One id is enough: an order with VelmarID 7 and still no client order id counts as in flight.
  if (m_ZeroOrderClOrdID.empty() && m_ZeroOrderVelmarID == -1) return false;
  // The status chooses the text and not the answer. A recorded order blocks a new zero request
  // whatever its status, until ClearPendingZeroOrder forgets it.
  strMessage = AssetText(IsZeroOrderWorking(m_ZeroOrderStatus) ? "ErrorZeroExec" : "ErrorZeroSent");
  return true;
}

bool TAssetZeroRequest::CanAbortZeroOrder(std::string& strZeroOrdID) const {
  if (m_ZeroOrderClOrdID.empty() && m_ZeroOrderVelmarID == -1) return false;
  // Stricter than HasZeroOrder: a recorded order that no longer works cannot be aborted. The
  // output id is written only on true.
  if (!IsZeroOrderWorking(m_ZeroOrderStatus)) return false;
  strZeroOrdID = m_ZeroOrderClOrdID;
  return true;
}

bool TAssetZeroRequest::HasPendingCancel(std::string& strMessage) const {
  if (!m_lstPendingCancelResponse || m_lstPendingCancelResponse->empty()) return false;
  strMessage = AssetText("WaitingReceiveCancel");
  return true;
}

void TAssetZeroRequest::AddToPendingCancelResponse(const std::string& strClOrdID) {
  if (strClOrdID.empty()) return;
  if (!m_lstPendingCancelResponse) m_lstPendingCancelResponse = std::make_unique<std::vector<std::string>>();
  auto& list = *m_lstPendingCancelResponse;
  // Each id is kept once, which lets RemovePendingCancelResponse stop at the first match.
  if (std::find(list.begin(), list.end(), strClOrdID) == list.end()) list.push_back(strClOrdID);
}

void TAssetZeroRequest::UpdateCancelOrders(const TRoteamentoOrder& OrderObj) {
  // A close date above 0 marks the order as closed; an update of an order still open leaves its
  // answer awaited.
  if (!m_lstPendingCancelResponse || OrderObj.CloseDate() <= 0) return;
  auto& list = *m_lstPendingCancelResponse;
  list.erase(std::remove(list.begin(), list.end(), OrderObj.ClOrdID()), list.end());
  // Dropping the emptied list keeps PendingCancelResponse null whenever nothing is awaited.
  if (list.empty()) m_lstPendingCancelResponse.reset();
}

void TAssetZeroRequest::RemovePendingCancelResponse(const std::string& strClOrdID) {
  if (!m_lstPendingCancelResponse) return;
  auto& list = *m_lstPendingCancelResponse;
  if (const auto found = std::ranges::find(list, strClOrdID); found != list.end()) list.erase(found);
  if (list.empty()) m_lstPendingCancelResponse.reset();
}

// A flat position after cancel-then-zero sent its cancels says nothing: the zero waits for their answers.
bool TAssetZeroRequest::CanZeroPosition(std::string& strMessage, const TAssetIdentifier& AssetID,
                                        TPositionType ptPositionType) {
  // The asset may come back null; it then counts as not crypto and the minimum checks below are
  // skipped.
  TAsset* asset = FindOrCreateAsset(m_Asset.DataLoader(), AssetID, "TRoteamentoBasicAsset.CanZeroPosition");
  const std::int64_t nQtd = m_Asset.GetQtdOpenPosition(ptPositionType);
  const std::int64_t nOpenOrders = m_Asset.ServerPosition().GetQtdOpenOrders(TOrderSide::bosUnknown);
  const bool bCripto = asset && asset->IsCripto();
  if (nQtd == 0) {
    const IPositionServices& services = m_Asset.Services();
    const bool bHasCanceledOrders = services.HasCanceledOrders();
    const bool bFromCancelThen = services.FromCancelThen();
    if (bCripto) {
      strMessage = AssetText("OrrinNoPosition");
    } else if (!bHasCanceledOrders) {
      // With no open orders and a cancel-then request, the text says that there is neither order
      // nor position. With 2 open orders, or outside such a request, it speaks of the position
      // alone.
      strMessage = RotText(nOpenOrders != 0 || !bFromCancelThen ? "ErrorNoPosition" : "ErrorNoOrderOrPosition");
    }
    return false;
  }
  // The minimums hold for spot crypto on any exchange and for other crypto outside Binance; crypto
  // on Binance that is not spot goes straight to the last test.
  if (bCripto && (asset->IsCriptoSpot() || !asset->IsBinance())) {
    // The open quantity carries a sign: a short position of -5 is measured as 5.
    const std::int64_t nSize = std::abs(nQtd);
    std::string strValueMessage;
    // The order value is checked only when the size reaches the asset's minimum. Its own text
    // stays in strValueMessage, because both failures give the caller the same message.
    if (nSize < asset->MinRotOrderQtd() ||
        !m_Asset.Services().ValidateTotalValueOrder(strValueMessage, AssetID, m_Asset.GetAccountDesc().nCorretoraID,
                                                    asset->Quote().GetClose(), nSize)) {
      strMessage = AssetText("ErrorEnoughPosition");
      return false;
    }
  }
  // The zero order is asked first and stops the test when it blocks, so its text is not
  // overwritten by the one about cancels.
  return !HasZeroOrder(strMessage) && !HasPendingCancel(strMessage);
}

void TAssetZeroRequest::SetPendingType(TPendingOrderType Value) {
  m_potPendingType = Value;
  // The enum value serves as the index, so the names must stand in the order of the enum. A value
  // past the last name is logged as "Unknown" instead of reading outside the array.
  static constexpr const char* c_arNames[] = {"ZeroPosition", "ReversePosition", "Unknown"};
  const auto index = static_cast<std::size_t>(Value);
  AppendLogRoteamento("TRoteamentoBasicAsset.SetPendingType{} PendingType={}", m_Asset.ToString(),
                      index < std::size(c_arNames) ? c_arNames[index] : "Unknown");
}

void TAssetZeroRequest::SetPendingDefinition(const StrategyDefinitionRec* Value) {
  // An earlier definition goes even when the new one is null, so a zero request cannot inherit the
  // strategy of a reverse.
  m_PendingDefinition.reset();
  if (Value) m_PendingDefinition = std::make_unique<StrategyDefinitionRec>(*Value);
}

void TAssetZeroRequest::SetPendingRequest(TOrderOrigin Source, std::int64_t nPendingZeroQtd,
                                          std::int64_t nQtdAfterExecPending, const std::string& strPassword,
                                          TBrokerStrategyType Strategy, const TAssetIdentifier& AssetID,
                                          std::int64_t nWalletID, TPositionType ptPositionType) {
  // The type, the definition and the awaited cancel ids are not touched here; each has its own
  // call.
  m_ostPendingSource = Source;
  m_nPendingZeroQtd = nPendingZeroQtd;
  m_nQtdAfterExecPending = nQtdAfterExecPending;
  m_strPendingPassword = strPassword;
  m_bstPendingStrategy = Strategy;
  m_PendingAssetID = AssetID;
  m_PendingWalletID = nWalletID;
  m_ptPositionType = ptPositionType;
}

// Password, pending asset and strategy kind stay: the next request writes them again.
void TAssetZeroRequest::ClearCancelThenZero() {
  m_lstPendingCancelResponse.reset();
  m_ostPendingSource = {};
  m_potPendingType = TPendingOrderType::potUnknown;
  m_nPendingZeroQtd = 0;
  m_ptPositionType = TPositionType::ptUndefined;
  m_nQtdAfterExecPending = 0;
  m_PendingWalletID = 0;
  ClearPendingZeroOrder();
  m_PendingDefinition.reset();
}

// Unlike ClearCancelThenZero, this wipes the password but leaves the zero order and the awaited
// cancel ids. CanZeroPosition therefore still refuses a second zero while the first is in flight.
void TAssetZeroRequest::ResetPendingRequest() {
  m_ostPendingSource = {};
  m_potPendingType = TPendingOrderType::potUnknown;
  m_nPendingZeroQtd = 0;
  m_ptPositionType = TPositionType::ptUndefined;
  m_strPendingPassword.clear();
  m_PendingWalletID = 0;
  m_PendingDefinition.reset();
}

void TAssetZeroRequest::ClearZeroOrder(bool) { ClearCancelThenZero(); }

}  // namespace velmar
