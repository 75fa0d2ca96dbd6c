// The intake of positions, for the routing manager that owns this concern: open and daily records one asset at a
// time, the full positions of an account applied in slices of 100 ms, and the custody lists of the back office; and
// the accounts that a full load has touched, recomputed and announced once the load ends. Connector thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "model/routing/history_records.h"
#include "platform/message.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoManager;

class TRoutingPositionIntake {
 public:
  explicit TRoutingPositionIntake(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingPositionIntake(const TRoutingPositionIntake&) = delete;
  TRoutingPositionIntake& operator=(const TRoutingPositionIntake&) = delete;

  // The handler of an open, daily or full position or of a custody list, or null.
  using TMessageHandler = void (TRoutingPositionIntake::*)(TMessage& Message);
  static TMessageHandler FindPositionIntakeHandler(TMessageID id);

  // A full-position answer from the hand-over; one whose account is missing is parked.
  void ProcessAccountPositionFull(KrovanOrderHistoryListRec&& Positions);
  // Takes the answer over. Account may be null: the end of the whole load queues its marker only.
  void AddToUpdateAccountPositionFull(TRoteamentoAccount* Account, TCorretora* Corretora,
                                      KrovanOrderHistoryListRec&& Positions);
  // The after-load step, once the host-side processing has loaded.
  void SetProcessVelmarLoaded() { m_bIsProcessVelmarLoaded = true; }
  void AfterPositionFull();
  bool HasAllAccountFullUpdatedPosition() const;

  // Accounts waiting to be recalculated and announced, with the time of their last change. Every account leaves the
  // set before it is freed, whatever frees it.
  void ForgetAccountToRecalc(const TRoteamentoAccount* Account);
  bool IsWaitingToRecalc(const TRoteamentoAccount* Account) const;
  void StampToRecalc(const TRoteamentoAccount* Account);
  // A lost connection drops the whole set.
  void ClearAccountsToRecalc() { m_dctToRecalcAndNotify.reset(); }

  // Position statistics: the first crypto position carried from an earlier day without an average price is
  // reported once a run.
  bool CanSendOpenStatistic() const { return m_bCanSendOpenStatistic; }
  void ClearCanSendOpenStatistic() { m_bCanSendOpenStatistic = false; }

 private:
  void ProcessAccountOpenPosition(TMessage& Message);
  void ProcessAccountDailyPosition(TMessage& Message);
  void HandleUpdateProcessFullPosition(TMessage& Message);
  void FinishFullPositionLoad();
  void ProcessAccountPositionList(TMessage& Message);
  void RecalcOpenBrokerage(TRoteamentoAccount& Account);
  TRoteamentoAccount* FindLiveAccount(const TRoteamentoAccount* Account) const;

  TRoteamentoManager& m_Manager;
  std::unique_ptr<std::unordered_map<const TRoteamentoAccount*, std::int64_t>> m_dctToRecalcAndNotify;
  bool m_bIsProcessVelmarLoaded = false;
  bool m_bContractNotify = false;  // the after-load step ran
  bool m_bNeededRetry = false;     // an open-position run was put off for pending order signals
  bool m_bCanSendOpenStatistic = true;
};

}  // namespace velmar
