// The client's copy of one care order: an order handed to the broker's desk operators, worked through tasks and
// manual fills. An account's algorithmic-order manager owns its care orders; connector thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/care_order.h"
#include "model/routing/order_enums.h"

namespace velmar {

class TAsset;

class TDumbarCareOrder {
 public:
  // The order as a record describes it.
  explicit TDumbarCareOrder(const TCareRec& Care);
  virtual ~TDumbarCareOrder() = default;
  TDumbarCareOrder(const TDumbarCareOrder&) = delete;
  TDumbarCareOrder& operator=(const TDumbarCareOrder&) = delete;

  void ClearCopy() { m_LastCopy.reset(); }
  virtual TCareRec AsRecord() const;
  virtual std::string ToLog() const;
  // The order's asset, created without its data when the loader lacks it; null without a loader.
  TAsset* GetAsset() const;

  const TAccountDescription& SenderAccDesc() const { return m_SenderAccDesc; }
  std::int64_t MessageID() const { return m_nMessageID; }
  std::int64_t CareID() const { return m_nCareID; }
  TCareStatus Status() const { return m_ccsStatus; }
  void SetStatus(TCareStatus Value) { m_ccsStatus = Value; }
  const TAssetIdentifier& AssetID() const { return m_AssetID; }
  const std::optional<TCareRec>& LastCopy() const { return m_LastCopy; }
  void SetLastCopy(TCareRec Copy) { m_LastCopy = std::move(Copy); }
  TMessageResultCode MessageResult() const { return m_MessageResult; }
  void SetMessageResult(TMessageResultCode Value) { m_MessageResult = Value; }
  const std::string& ServerMessage() const { return m_strServerMessage; }
  void SetServerMessage(std::string Value) { m_strServerMessage = std::move(Value); }
  bool PopUpOpen() const { return m_bPopUpOpen; }
  void SetPopUpOpen(bool Value) { m_bPopUpOpen = Value; }

 private:
  std::string m_strOperatorID;
  std::string m_strOperatorName;
  TAccountDescription m_SenderAccDesc = TAccountDescription::Empty();
  std::int64_t m_nMessageID = 0;
  std::int64_t m_nCareID = -1;
  std::string m_strExternID;
  TCareStatus m_ccsStatus = TCareStatus::ccsNone;
  TAssetIdentifier m_AssetID = TAssetIdentifier::Clear();
  std::int64_t m_nQtd = 0;
  double m_dPrice = 0;
  std::int64_t m_nNewQtd = 0;  // with the new price and instruction, a change that awaits its answer
  double m_dNewPrice = 0;
  TOrderSide m_bosSide = TOrderSide::bosUnknown;
  std::vector<std::string> m_lstOrders;  // client order ids
  std::vector<std::int64_t> m_lstTasks;  // task ids
  std::string m_strInstruction;
  std::string m_strNewInstruction;
  std::int64_t m_nQtdExec = 0;
  double m_dAvgPrice = 0;
  std::string m_strMessage;
  TDateTime m_dtCreation = 0;
  TDateTime m_dtClose = 0;
  std::int64_t m_nQtdManual = 0;
  double m_dAvgManual = 0;
  std::int64_t m_nAllocatedQtd = 0;
  TMessageResultCode m_MessageResult{};
  std::string m_strServerMessage;
  std::optional<TCareRec> m_LastCopy;
  bool m_bPopUpOpen = false;
};

}  // namespace velmar
