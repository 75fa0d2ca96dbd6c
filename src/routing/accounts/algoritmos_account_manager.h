// What the algorithmic-order manager needs of the keeper of one account's tasks and care orders. The library has no
// keeper of its own: an account holds one only when one is given to it, and owns it from then on. The records passed
// in stay the caller's; a keeper takes copies. Connector thread only.
#pragma once

#include <cstdint>

#include "model/market/asset_identifier.h"
#include "model/routing/algo_requests.h"
#include "model/routing/care_order.h"

namespace velmar {

class TDumbarCareOrder;
class TDumbarTask;

class IAlgoritmosAccountManager {
 public:
  virtual ~IAlgoritmosAccountManager() = default;

  // True when the record was taken into a task or care order, which comes back in the out argument and stays the
  // keeper's.
  virtual bool UpdateTaskFull(const TTaskRec& PTask, TDumbarTask*& a_Task) = 0;
  virtual bool UpdateTaskStatus(const TTaskRec& PTask, TDumbarTask*& a_Task) = 0;
  virtual bool UpdateCareFull(const TCareRec& PCare, TDumbarCareOrder*& a_Care) = 0;
  virtual bool UpdateCareStatus(const TCareRec& PCare, TDumbarCareOrder*& a_Care) = 0;
  // A history of this account alone; true when its list changed.
  virtual bool UpdateTaskHistory(const KrovanTaskHistoryListRec& PHistory) = 0;
  virtual bool UpdateCareHistory(const KrovanTaskHistoryListRec& PHistory) = 0;
  // The task or care order that a result concerns; both null when none.
  virtual void NewMessageResult(const KrovanDumbarResultRec& PResult, TDumbarTask*& a_Task,
                                TDumbarCareOrder*& a_Care) = 0;
  virtual bool HasMessage(std::int64_t nMessageID) const = 0;
  // True when a task of the account was affected.
  virtual bool AssetRemoved(const TAssetIdentifier& RemovedAssetID) = 0;
  // Drops the previous day's tasks and care orders.
  virtual void DateChanged() = 0;
  // Forgets the requests that wait for answers.
  virtual void ClearRequests() = 0;
  // Null when the account has no such task.
  virtual TDumbarTask* GetTaskByID(std::int64_t nVelmarID, std::int64_t nTaskID) const = 0;
};

}  // namespace velmar
