// The drains of the task and care-order history answers. An answer names one account, or none for all the accounts of
// its broker, which then each get their own records. Each answer is handled on its own: a failure is gathered into one
// report for the drain, and so are the brokers and accounts that are unknown.
#include <fmt/format.h>

#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "routing/accounts/algoritmos_account_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/algoritmos_histories.h"
#include "routing/manager/algoritmos_manager.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

// Empties the queue on one wake-up: Get gives an empty optional once nothing is left, which ends
// the loop. The two texts live for the whole drain, so all its answers add to the same pair.
template <class Handle>
void DrainHistories(TLockedQueue<KrovanTaskHistoryListRec>& Queue, std::string_view strName, const void* Sender,
                    Handle&& handle) {
  std::string strErrors;
  std::string strMissing;
  while (std::optional<KrovanTaskHistoryListRec> history = Queue.Get()) {
    // The guard stands inside the loop, so a handler that throws loses the rest of its own answer
    // and the loop goes on to the next. What it had added to the missing text before the throw is
    // still logged.
    Guarded([&] { handle(*history, strMissing); }, [&](const std::string& error) { strErrors += " " + error; });
  }
  // Each error brings its own leading space, so the failures "x" and "y" are reported as "Error= x
  // y".
  if (!strErrors.empty()) {
    TExceptionObject::SilentException(Sender, fmt::format("TAlgoritmosManager.{} : Error={}", strName, strErrors));
  }
  if (!strMissing.empty()) AppendLogError("TAlgoritmosManager.{} : Missing={}", strName, strMissing);
}

// The records of a list that belong to one account.
template <class Record, class Owner>
std::vector<Record> RecordsOf(const std::vector<Record>& Records, const std::string& strAccountID, Owner&& owner) {
  // Copies the matches in their order and leaves the source whole, because the same list is
  // searched again for the broker's next account. With records of accounts A, B and A, the id A
  // gets the first and the third; no match gives an empty list.
  std::vector<Record> found;
  for (const Record& record : Records) {
    if (owner(record) == strAccountID) found.push_back(record);
  }
  return found;
}

// Hands an answer to the account that it names, or to each account of its broker with only the records that OwnPart
// picks for that account. The missing text gathers an unknown broker or account.
template <class OwnPart, class Apply>
void ForEachAccountOf(TCorretora* Broker, const KrovanTaskHistoryListRec& History, std::string& strMissing,
                      OwnPart&& ownPart, Apply&& apply) {
  // A named account gets the answer as it came: ownPart is not called, so its records are not
  // compared with the account id here.
  if (!History.strAccountID.empty()) {
    if (!Broker) strMissing += fmt::format(" BrokerID={}", History.nBrokerID);
    // Without a broker there is nothing to search, so both ids end up in the missing text: broker
    // 7 with account 123 adds " BrokerID=7 AccountID=123". With a known broker just the account is
    // added.
    TRoteamentoAccount* account =
        Broker ? Broker->Accounts().GetAccountByID(History.strAccountID, TAccountLookup::alFind, "") : nullptr;
    if (!account) return void(strMissing += " AccountID=" + History.strAccountID);
    return apply(*account, History);
  }
  // This test has to come before the loop, since the loop and the ownPart callbacks below
  // dereference the broker.
  if (!Broker) return void(strMissing += " AccountID=");
  // An account that owns none of the records still gets its turn, with empty lists.
  for (const auto& [accountID, account] : Broker->Accounts().AccountItems()) apply(*account, ownPart(accountID));
}

}  // namespace

// Each queue wakes the same window with its own message id, which tells the two drains apart.
TAlgoritmosHistories::TAlgoritmosHistories(TAlgoritmosManager& Manager)
    : m_Manager(Manager),
      m_lstDumbarTaskHistory(Manager.Handle(), WM_DUMBAR_TASK_HISTORY_RETURN),
      m_lstDumbarCareHistory(Manager.Handle(), WM_DUMBAR_CARE_HISTORY_RETURN) {}

// The table must pair the same ids and queues as the constructor; an id left out here would leave
// its queue filling with nothing to drain it. The owner tests the result before it calls it.
TAlgoritmosHistories::TMessageHandler TAlgoritmosHistories::FindHistoryHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_DUMBAR_TASK_HISTORY_RETURN, &TAlgoritmosHistories::ProcessDumbarTaskHistory},
      {WM_DUMBAR_CARE_HISTORY_RETURN, &TAlgoritmosHistories::ProcessDumbarCareHistory},
  };
  return FindHandler(c_arHandlers, id);
}

// The message itself is not read, as the answers wait in the queue; a wake-up that finds the queue
// empty does nothing.
void TAlgoritmosHistories::ProcessDumbarTaskHistory(TMessage&) {
  DrainHistories(
      m_lstDumbarTaskHistory, "ProcessDumbarTaskHistory", &m_Manager,
      [this](KrovanTaskHistoryListRec& history, std::string& missing) { HandleTaskHistory(history, missing); });
}

// Tasks and care orders wait in separate queues, so the order of arrival holds within one kind and
// not between the two.
void TAlgoritmosHistories::ProcessDumbarCareHistory(TMessage&) {
  DrainHistories(
      m_lstDumbarCareHistory, "ProcessDumbarCareHistory", &m_Manager,
      [this](KrovanTaskHistoryListRec& history, std::string& missing) { HandleCareHistory(history, missing); });
}

void TAlgoritmosHistories::ApplyTaskHistory(TCorretora* Corretora, TRoteamentoAccount& Account,
                                            const KrovanTaskHistoryListRec& History) {
  IAlgoritmosAccountManager* manager = Account.GetAlgoritmosAccountManager();
  // Without a keeper, or when the keeper returns false, no alarm is registered and no listener is
  // told.
  if (!manager || !manager->UpdateTaskHistory(History)) return;
  // The alarms keep one entry per task id, so for a task found in both lists the limit and status
  // from the second loop are the ones that stay.
  for (const TTaskRec& task : History.lstTaskToday) m_Manager.RegisterTaskNotification(task);
  for (const TTaskRec& task : History.lstTaskHistory) m_Manager.RegisterTaskNotification(task);
  NotifyTaskListChange(m_Manager.TaskSubscribers(), Corretora, &Account);
}

void TAlgoritmosHistories::HandleTaskHistory(KrovanTaskHistoryListRec& History, std::string& strMissing) {
  TCorretora* broker = m_Manager.Roteamento().Brokers().FindBroker(History.nBrokerID);
  const auto ownerOf = [](const TTaskRec& task) -> const std::string& { return task.strAccountID; };
  ForEachAccountOf(
      broker, History, strMissing,
      [&](const std::string& accountID) {
        // The broker needs no null test here, because ForEachAccountOf has made it before it asks
        // for a part.
        return KrovanTaskHistoryListRec{.nBrokerID = broker->CorretoraID(),
                                        .strAccountID = accountID,
                                        .lstTaskToday = RecordsOf(History.lstTaskToday, accountID, ownerOf),
                                        .lstTaskHistory = RecordsOf(History.lstTaskHistory, accountID, ownerOf)};
      },
      [&](TRoteamentoAccount& account, const KrovanTaskHistoryListRec& own) {
        ApplyTaskHistory(broker, account, own);
      });
}

void TAlgoritmosHistories::HandleCareHistory(KrovanTaskHistoryListRec& History, std::string& strMissing) {
  TCorretora* broker = m_Manager.Roteamento().Brokers().FindBroker(History.nBrokerID);
  // A care record carries its sender's account, and that id decides whose part it joins.
  const auto senderOf = [](const TCareRec& care) -> const std::string& { return care.strSenderAccID; };
  ForEachAccountOf(
      broker, History, strMissing,
      [&](const std::string& accountID) {
        return KrovanTaskHistoryListRec{.nBrokerID = broker->CorretoraID(),
                                        .strAccountID = accountID,
                                        .lstCareToday = RecordsOf(History.lstCareToday, accountID, senderOf),
                                        .lstCareHistory = RecordsOf(History.lstCareHistory, accountID, senderOf)};
      },
      [&](TRoteamentoAccount& account, const KrovanTaskHistoryListRec& own) {
        IAlgoritmosAccountManager* manager = account.GetAlgoritmosAccountManager();
        // Care orders have no price alarm, so after the keeper's update just the listeners are
        // left to tell.
        if (manager && manager->UpdateCareHistory(own))
          NotifyCareListChange(m_Manager.CareSubscribers(), broker, &account);
      });
}

}  // namespace velmar
