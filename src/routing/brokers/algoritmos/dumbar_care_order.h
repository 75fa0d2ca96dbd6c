// The client's copy of one care order: an order handed to the broker's desk operators, worked through tasks and
// manual fills. An account's algorithmic-order manager owns its care orders; connector thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/routing/account_description.h"
#include "model/routing/care_order.h"
#include "model/routing/order_enums.h"

namespace velmar {

class TAsset;
class IBrokerServices;

class TDumbarCareOrder {
 public:
  // The order as a record describes it.
  // Services resolve the sender's account and hold the order's asset.
  TDumbarCareOrder(const IBrokerServices& Services, const TCareRec& Care);
  virtual ~TDumbarCareOrder() = default;
  TDumbarCareOrder(const TDumbarCareOrder&) = delete;
  TDumbarCareOrder& operator=(const TDumbarCareOrder&) = delete;

  void ClearCopy() { m_LastCopy.reset(); }
  virtual TCareRec AsRecord() const;
  virtual std::string ToLog() const;
  // The order's asset, created without its data when the loader lacks it; null while the manager has no loader.
  TAsset* GetAsset() const;

  const TAccountDescription& SenderAccDesc() const { return m_SenderAccDesc; }
  std::int64_t MessageID() const { return m_Care.nMessageID; }
  std::int64_t CareID() const { return m_Care.nCareID; }
  TCareStatus Status() const { return m_Care.ccsStatus; }
  void SetStatus(TCareStatus Value) { m_Care.ccsStatus = Value; }
  const TAssetIdentifier& AssetID() const { return m_Care.AssetID; }
  const std::optional<TCareRec>& LastCopy() const { return m_LastCopy; }
  void SetLastCopy(TCareRec Copy) { m_LastCopy = std::move(Copy); }
  TMessageResultCode MessageResult() const { return m_MessageResult; }
  void SetMessageResult(TMessageResultCode Value) { m_MessageResult = Value; }
  const std::string& ServerMessage() const { return m_strServerMessage; }
  void SetServerMessage(std::string Value) { m_strServerMessage = std::move(Value); }
  bool PopUpOpen() const { return m_bPopUpOpen; }
  void SetPopUpOpen(bool Value) { m_bPopUpOpen = Value; }

 private:
  // The order's data as its last record gave it; the sender's broker and account are kept as a description, and the
  // record's history and cancel flags are not kept.
  TCareRec m_Care;
  const IBrokerServices& m_Services;  // not owned; they outlive the account's care orders
  TAccountDescription m_SenderAccDesc = TAccountDescription::Empty();
  TMessageResultCode m_MessageResult{};
  std::string m_strServerMessage;
  std::optional<TCareRec> m_LastCopy;
  bool m_bPopUpOpen = false;
};

}  // namespace velmar
