// The task and care-order history answers of the brokers' accounts: the Dumbar decoder hands them over from the
// Krovan client thread through two queues, and the algorithmic-order hub drains each on its connector thread. Owned
// by that hub.
#pragma once

#include <string>

#include "model/routing/algo_requests.h"
#include "platform/message.h"
#include "routing/common/routing_hand_over.h"

namespace velmar {

class TAlgoritmosManager;
class TCorretora;
class TRoteamentoAccount;

class TAlgoritmosHistories {
 public:
  // The owner's window must exist: its handle receives the wake-ups.
  explicit TAlgoritmosHistories(TAlgoritmosManager& Manager);
  TAlgoritmosHistories(const TAlgoritmosHistories&) = delete;
  TAlgoritmosHistories& operator=(const TAlgoritmosHistories&) = delete;

  // Any thread: the history answers of a broker's accounts, handled in order of arrival by one wake-up.
  void SafeAddDumbarTaskReturn(KrovanTaskHistoryListRec&& PHistory) { m_lstDumbarTaskHistory.Add(std::move(PHistory)); }
  void SafeAddDumbarCareReturn(KrovanTaskHistoryListRec&& PHistory) { m_lstDumbarCareHistory.Add(std::move(PHistory)); }

  // The wake-ups of the two queues, which the owner's window hands on.
  using TMessageHandler = void (TAlgoritmosHistories::*)(TMessage& Message);
  static TMessageHandler FindHistoryHandler(TMessageID id);

 private:
  void ProcessDumbarTaskHistory(TMessage& Message);
  void ProcessDumbarCareHistory(TMessage& Message);
  // One history answer of the drain; the missing text gathers unknown brokers and accounts.
  void HandleTaskHistory(KrovanTaskHistoryListRec& History, std::string& strMissing);
  void HandleCareHistory(KrovanTaskHistoryListRec& History, std::string& strMissing);
  void ApplyTaskHistory(TCorretora* Corretora, TRoteamentoAccount& Account, const KrovanTaskHistoryListRec& History);

  TAlgoritmosManager& m_Manager;  // the owner
  TLockedQueue<KrovanTaskHistoryListRec> m_lstDumbarTaskHistory;
  TLockedQueue<KrovanTaskHistoryListRec> m_lstDumbarCareHistory;
};

}  // namespace velmar
