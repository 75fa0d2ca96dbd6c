/*
 * Takes task and care-order records out of window messages, brings them to the account that they
 * name and tells the listeners. ProcessMessage picks a handler by message id; a typical handler
 * resolves broker, account and keeper, lets the keeper update its own object and then sends a
 * notice with that object. A record whose keeper or task cannot be found ends its handler without
 * a notice. Beside this stands a map of price alarms by task id: full records and history answers
 * fill it, status records refresh it, and quote changes of the watched assets test it.
 */
#include "routing/manager/algoritmos_manager.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>

#include "assets/asset_quote.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "routing/accounts/algoritmos_account_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/algoritmos/dumbar_care_order.h"
#include "routing/brokers/algoritmos/dumbar_task.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

// Handling slower than this is logged.
constexpr std::int64_t c_nSlowMessageNs = 999'999;
// Alarms of one task are at least this far apart.
constexpr std::int64_t c_nAlarmSpacingNs = 30 * NanosPerSecond;

// The broker, account and keeper of tasks that a record names; each null when unknown.
struct TResolved {
  // Each pointer is found through the one above it, so a set Manager means that Broker and Account
  // are set too, and testing Manager alone is enough.
  TCorretora* Broker = nullptr;
  TRoteamentoAccount* Account = nullptr;
  IAlgoritmosAccountManager* Manager = nullptr;
};

// Unknown ids are a normal result and not an error: an unknown account of a known broker gives
// that broker and two nulls, so the caller can still log the broker's name.
TResolved Resolve(const TRoteamentoManager& Routing, std::int32_t nBrokerID, const std::string& strAccountID) {
  TResolved found{.Broker = Routing.Brokers().FindBroker(nBrokerID)};
  if (found.Broker) found.Account = found.Broker->Accounts().GetAccountByID(strAccountID, TAccountLookup::alFind, "");
  if (found.Account) found.Manager = found.Account->GetAlgoritmosAccountManager();
  return found;
}

// Lets a log line be written for a record whose broker is unknown; the name is then empty.
std::string BrokerName(const TCorretora* Broker) { return Broker ? Broker->GetNome() : std::string(); }

// The result can be null, for one when there is no loader yet, so callers test it before they
// touch the quote.
TAsset* HeldAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID) : nullptr;
}

// The status is an optional part of a task record; a record without it is logged as ctsUnknown.
std::string StatusText(const TTaskRec& Task) {
  return TaskStatusToString(Task.Status ? Task.Status->ctsStatus : TAlgoTaskStatus::ctsUnknown);
}

}  // namespace

// The window procedure keeps this pointer, so the object has to stay at one address for as long as
// its window lives.
TAlgoritmosManager::TAlgoritmosManager(TRoteamentoManager& Roteamento)
    : m_Roteamento(Roteamento),
      m_Window(g_AlgoritmosManagerHandle, [this](TMessage& Message) { ProcessMessage(Message); }),
      m_ConfigManager(std::make_unique<TAlgoritmosConfigManager>()) {
  AddHandleToDropBlacklist(m_Window.Handle());
  AppendLogMessages("{} : TAlgoritmosManager", static_cast<std::uint32_t>(m_Window.Handle()));
}

// Quotes were given a pointer to this object, so it leaves them before it goes. The loader is
// asked of the routing manager, which must still be alive at this point.
TAlgoritmosManager::~TAlgoritmosManager() {
  TBaseDataLoader* loader = m_Roteamento.DataLoader();
  // The walk is by task and not by asset: two tasks on one asset make two calls here, as they made
  // two when they were registered.
  for (const auto& [id, entry] : m_dctNotificationTasks) {
    if (TAsset* asset = HeldAsset(loader, entry.AssetID)) asset->Quote().RemoveCotationSubscriber(this);
  }
}

// The pointer leads into the map itself. A std::unordered_map keeps its elements in place when it
// grows, and this class erases no entry, so the pointer holds until the manager goes, while the
// values behind it change with later records.
const TTaskNotificationRec* TAlgoritmosManager::FindTaskNotification(std::int64_t nTaskID) const {
  const auto found = m_dctNotificationTasks.find(nTaskID);
  return found == m_dctNotificationTasks.end() ? nullptr : &found->second;
}

TDumbarTask* TAlgoritmosManager::GetTaskByID(const TRoteamentoAccount* Account, std::int64_t nVelmarID,
                                             std::int64_t nTaskID) {
  // Callers that know just the task id pass -1 as nVelmarID; both ids reach the keeper as they
  // are.
  IAlgoritmosAccountManager* manager = Account ? Account->GetAlgoritmosAccountManager() : nullptr;
  return manager ? manager->GetTaskByID(nVelmarID, nTaskID) : nullptr;
}

// The window procedure.

TAlgoritmosManager::TMessageHandler TAlgoritmosManager::FindHandler(TMessageID id) {
  // A new message needs an entry here besides its method: an id that is in neither this table nor
  // that of the histories passes through ProcessMessage without effect.
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_DUMBAR_TASK_RESULT_RETURN, &TAlgoritmosManager::ProcessDumbarTaskStatus},
      {WM_DUMBAR_TASK_FULL_RETURN, &TAlgoritmosManager::ProcessDumbarTaskFull},
      {WM_DUMBAR_TASK_MESSAGE_RETURN, &TAlgoritmosManager::ProcessDumbarMessage},
      {WM_DUMBAR_TASK_EVENT, &TAlgoritmosManager::ProcessDumbarTaskEvent},
      {WM_DUMBAR_VALIDATE_TASK_RESULT, &TAlgoritmosManager::ProcessDumbarTaskValidateResult},
      {WM_DUMBAR_CARE_RESULT_RETURN, &TAlgoritmosManager::ProcessDumbarCareStatus},
      {WM_DUMBAR_CARE_FULL_RETURN, &TAlgoritmosManager::ProcessDumbarCareFull},
  };
  // The namespace must be written out, because inside the class the plain name finds this
  // one-argument member, which hides the free function.
  return velmar::FindHandler(c_arHandlers, id);
}

void TAlgoritmosManager::ProcessMessage(TMessage& Message) {
  // Read before the handler is looked up, so the time measured also covers the reporting of a
  // failure.
  const std::int64_t nStart = GetNanoTickCount();
  // Both kinds of handler run through this wrapper, which keeps their exceptions from leaving the
  // window procedure and reports them with the message's name.
  const auto run = [&](auto&& handle) {
    Guarded(handle, [&](const std::string& error) {
      TExceptionObject::SilentException(this, fmt::format("TAlgoritmosManager.ProcessMessage : Message={} ERROR={}",
                                                          GetWindowMessageName(Message.ID()), error));
    });
  };
  // The hub's own handlers first, then the history drains.
  if (const TMessageHandler handler = FindHandler(Message.ID())) {
    run([&] { (this->*handler)(Message); });
  } else if (const auto history = TAlgoritmosHistories::FindHistoryHandler(Message.ID())) {
    // The pointer is to a member of TAlgoritmosHistories and so is called on m_Histories. A
    // failure in one answer is already caught inside the drain; this guard gets what escapes it.
    run([&] { (m_Histories.*history)(Message); });
  }
  // The test is strict: 999,999 ns goes unlogged, and one full millisecond, 1,000,000 ns, is
  // logged.
  if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed > c_nSlowMessageNs) {
    AppendLogPerformance("TAlgoritmosManager.ProcessMessage : Message=" + GetWindowMessageName(Message.ID()),
                         PerformanceLogType::pltRoteamento, elapsed);
  }
}

// Tasks.

void TAlgoritmosManager::ProcessDumbarTaskStatus(TMessage& Message) {
  // The record type is named by hand and has to match what is posted under this message id.
  const auto record = Message.Take<TTaskRec>();
  const TResolved r = Resolve(m_Roteamento, record.nCorretoraID, record.strAccountID);
  TDumbarTask* task = nullptr;
  // The keeper hands the task back through the reference. A true result is not taken as a promise
  // of a task, hence the null test before it is used below.
  if (!r.Manager || !r.Manager->UpdateTaskStatus(record, task)) return;
  NotifyTaskChange(m_lstTaskSubscribers, r.Broker, r.Account, task);
  // The status comes from the task as the keeper left it and not from the record, so this must
  // follow the update.
  if (task && IsOneOf(task->Status(), TAlgoTaskStatus::ctsDone, TAlgoTaskStatus::ctsPartiallyDone,
                      TAlgoTaskStatus::ctsPartiallyCanceled)) {
    task->SendFinancialStatistics();
  }
  AppendLogAlgoritmos(
      "TAlgoritmosManager.ProcessDumbarTaskStatus : BrokerID={} Conta={} MessageID={} VelmarID={} TaskID={} "
      "Tickers={} Type={} Status={}",
      record.nCorretoraID, record.strAccountID, record.nMessageID, record.nVelmarID, record.nTaskID,
      TaskAssetListToString(record), AlgorithmKindToString(record.ttType), StatusText(record));
  // Keeps the alarm in step with the task, since CheckTaskPriceAlarm lets just ctsWorking through
  // unless forced: once the task is done, its alarm falls silent. A task that is not in the map is
  // not added here, and a record without a status leaves the entry as it was.
  if (const auto entry = m_dctNotificationTasks.find(record.nTaskID);
      entry != m_dctNotificationTasks.end() && record.Status) {
    entry->second.Status = record.Status->ctsStatus;
  }
}

void TAlgoritmosManager::ProcessDumbarTaskFull(TMessage& Message) {
  const auto record = Message.Take<TTaskRec>();
  const TResolved r = Resolve(m_Roteamento, record.nCorretoraID, record.strAccountID);
  // Written before the keeper is asked, so a record that it turns down leaves a trace too; the
  // status handler logs accepted records only.
  AppendLogAlgoritmos(
      "TAlgoritmosManager.ProcessDumbarTaskFull : Corretora={} BrokerID={} Conta={} VelmarID={} TaskID={} Type={} "
      "Status={}",
      BrokerName(r.Broker), record.nCorretoraID, record.strAccountID, record.nVelmarID, record.nTaskID,
      AlgorithmKindToString(record.ttType), StatusText(record));
  TDumbarTask* task = nullptr;
  if (!r.Manager || !r.Manager->UpdateTaskFull(record, task)) return;
  // Comes before the notice, so a listener that calls FindTaskNotification in response finds the
  // new limit and status.
  RegisterTaskNotification(record);
  if (task) task->ClearCopy();
  NotifyTaskChange(m_lstTaskSubscribers, r.Broker, r.Account, task);
}

void TAlgoritmosManager::ProcessDumbarMessage(TMessage& Message) {
  const auto result = Message.Take<KrovanDumbarResultRec>();
  // Only the broker is looked up here; its MessageResults works out the account and the task or
  // care order, and returns them through the three references.
  TCorretora* broker = m_Roteamento.Brokers().FindBroker(result.nBrokerID);
  if (!broker) return;
  TRoteamentoAccount* account = nullptr;
  TDumbarTask* task = nullptr;
  TDumbarCareOrder* care = nullptr;
  broker->MessageResults().NewDumbarMessageResult(result, account, task, care);
  // A task goes before a care order if both were set; with neither, nothing is logged and nobody
  // is told.
  if (task) {
    AppendLogAlgoritmos(
        "TAlgoritmosManager.ProcessDumbarMessage : Corretora={} BrokerID={} Conta={} MessageID={} VelmarID={} "
        "TaskID={} Type={} Ticker(s)={} Status={} Message={}",
        broker->GetNome(), task->AccDesc().nCorretoraID, task->AccDesc().strAccountID, task->MessageID(),
        task->VelmarID(), task->TaskID(), AlgorithmKindToString(task->TaskType()),
        task->GetTickersStr(false, "|", false), TaskStatusToString(task->Status()), task->Message());
    NotifyTaskChange(m_lstTaskSubscribers, broker, account, task);
  } else if (care) {
    AppendLogAlgoritmos(
        "TAlgoritmosManager.ProcessDumbarMessage : Corretora={} BrokerID={} Conta={} MessageID={} CareID={} Status={}",
        broker->GetNome(), care->SenderAccDesc().nCorretoraID, care->SenderAccDesc().strAccountID, care->MessageID(),
        care->CareID(), CareStatusToString(care->Status()));
    NotifyCareChange(m_lstCareSubscribers, broker, account, care);
  }
}

void TAlgoritmosManager::ProcessDumbarTaskEvent(TMessage& Message) {
  // Not const, unlike the records of the other handlers, so that the event list can be moved into
  // the task. After that move only the ids may be read, which is all the log line needs.
  auto events = Message.Take<AlgoTaskEventListDesc>();
  const TResolved r = Resolve(m_Roteamento, events.nBrokerID, events.strAccountID);
  // GetTaskByID accepts a null account, so an unknown broker or account needs no test of its own:
  // null goes in and null comes out.
  TDumbarTask* task = GetTaskByID(r.Account, -1, events.nTaskID);
  if (!task) return;
  task->AddEvents(std::move(events.lstEvents));
  AppendLogAlgoritmos("TAlgoritmosManager.ProcessDumbarTaskEvent : Corretora={} Account={} TaskID={}",
                      BrokerName(r.Broker), events.strAccountID, events.nTaskID);
  NotifyTaskEventListChange(m_lstTaskSubscribers, r.Broker, r.Account, task);
}

void TAlgoritmosManager::ProcessDumbarTaskValidateResult(TMessage& Message) {
  const auto result = Message.Take<TTaskValidateRec>();
  const TResolved r = Resolve(m_Roteamento, result.nBrokerID, result.strAccount);
  TDumbarTask* task = GetTaskByID(r.Account, -1, result.nTaskID);
  if (!task) return;
  // Stored on the task before the notice, because the notice carries the task and not the
  // validation result.
  task->UpdateTaskValidResp(result);
  AppendLogAlgoritmos(
      "TAlgoritmosManager.ProcessDumbarTaskValidateResult : Corretora={} Account={} TaskID={} vsValid={}",
      BrokerName(r.Broker), result.strAccount, result.nTaskID, ValidationStatusToString(result.vsValid));
  NotifyTaskChange(m_lstTaskSubscribers, r.Broker, r.Account, task);
}

// Care orders.

void TAlgoritmosManager::ProcessDumbarCareStatus(TMessage& Message) {
  const auto record = Message.Take<TCareRec>();
  // The keeper is that of the sender's account, the same id by which the history answers are
  // split.
  const TResolved r = Resolve(m_Roteamento, record.nBrokerID, record.strSenderAccID);
  TDumbarCareOrder* care = nullptr;
  if (!r.Manager || !r.Manager->UpdateCareStatus(record, care)) return;
  NotifyCareChange(m_lstCareSubscribers, r.Broker, r.Account, care);
  if (care && care->Status() != record.ccsStatus) {
    AppendLogAlgoritmos(
        "TAlgoritmosManager.ProcessDumbarCareStatus : BrokerID={} Conta={} MessageID={} TaskID={} Status={}",
        record.nBrokerID, record.strSenderAccID, record.nMessageID, record.nCareID,
        CareStatusToString(record.ccsStatus));
  }
}

void TAlgoritmosManager::ProcessDumbarCareFull(TMessage& Message) {
  const auto record = Message.Take<TCareRec>();
  const TResolved r = Resolve(m_Roteamento, record.nBrokerID, record.strSenderAccID);
  // As with full task records, the line is written before the keeper decides.
  AppendLogAlgoritmos(
      "TAlgoritmosManager.ProcessDumbarCareFull : Corretora={} BrokerID={} Conta={} CareID={} Status={}",
      BrokerName(r.Broker), record.nBrokerID, record.strSenderAccID, record.nCareID,
      CareStatusToString(record.ccsStatus));
  TDumbarCareOrder* care = nullptr;
  if (r.Manager && r.Manager->UpdateCareFull(record, care))
    NotifyCareChange(m_lstCareSubscribers, r.Broker, r.Account, care);
}

// The day and the assets.

void TAlgoritmosManager::DateChanged(bool bUTC, std::int32_t nCustomTZone) {
  AppendLogRoteamento("TAlgoritmosManager.DateChanged : Start");
  {
    TRoteamentoManager& routing = m_Roteamento;
    // The ids are gathered first and each broker is looked up again below, so the outer loop holds
    // no iterator into the broker map while listeners run.
    std::vector<std::int32_t> ids;
    // The special value takes every broker; another value takes those that the clock lists under
    // that zone. A zone without a list leaves no ids, and the call then changes nothing.
    if (nCustomTZone == TRoutingServerClock::c_nNoCustomTimeZone) {
      for (const auto& [id, broker] : routing.Brokers().CorretoraItems()) ids.push_back(id);
    } else if (const auto listed = routing.Clock().BrokerTimeZones().find(nCustomTZone);
               listed != routing.Clock().BrokerTimeZones().end()) {
      ids = listed->second;
    }
    for (const std::int32_t id : ids) {
      TCorretora* broker = routing.Brokers().FindBroker(id);
      // The UTC test applies to both ways of choosing. If broker 1 uses UTC and broker 2 does not,
      // a call with bUTC true reaches broker 1 and leaves broker 2 to a call with false.
      if (!broker || broker->Capabilities().BrokerUseUTC() != bUTC) continue;
      for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
        IAlgoritmosAccountManager* manager = account->GetAlgoritmosAccountManager();
        if (!manager) continue;
        // The keeper turns the day before the two notices, so listeners that read its lists in
        // response find the new state. Both notices go out for each account with a keeper, without
        // asking whether anything changed.
        manager->DateChanged();
        NotifyTaskListChange(m_lstTaskSubscribers, broker, account.get());
        NotifyCareListChange(m_lstCareSubscribers, broker, account.get());
      }
    }
  }
  AppendLogRoteamento("TAlgoritmosManager.DateChanged : End");
}

void TAlgoritmosManager::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  const TRoteamentoManager& routing = m_Roteamento;
  for (const auto& [id, broker] : routing.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems()) {
      IAlgoritmosAccountManager* manager = account->GetAlgoritmosAccountManager();
      // The keeper's result decides: listeners hear of the accounts whose keeper returned true.
      // Care-order listeners are not told.
      if (manager && manager->AssetRemoved(RemovedAssetID)) {
        NotifyTaskListChange(m_lstTaskSubscribers, broker.get(), account.get());
      }
    }
  }
}

// The price alarm: a participative task whose market went past its limit.

void TAlgoritmosManager::RegisterTaskNotification(const TTaskRec& PTask) {
  // Callers hand over whatever task they get and rely on this filter. The parameters and the
  // status are optional parts of a record and are dereferenced below, so both must be present.
  if (PTask.ttType != TAlgoTaskType::ttParticipativa || !PTask.Participativa || !PTask.Status) return;
  const TParticipativaRec& parameters = *PTask.Participativa;
  // A task already watched is updated in place and returns before the subscription, so its asset
  // is not joined again. Broker, account, asset and side keep the values of the first record.
  if (const auto held = m_dctNotificationTasks.find(PTask.nTaskID); held != m_dctNotificationTasks.end()) {
    TTaskNotificationRec& entry = held->second;
    entry.Ignore = false;
    // A price that is not a number is never equal, so a new limit always lifts the spacing.
    if (!(parameters.dPrice == entry.Price)) entry.LastSentNotification = 0;
    // Overwritten after the comparison, which needs the old limit. A limit of 10.00 sent again as
    // 10.00 keeps the spacing; 10.50 sets the last alarm back to 0, so the next price past it is
    // not held back.
    entry.Price = parameters.dPrice;
    entry.Status = PTask.Status->ctsStatus;
    return;
  }
  // The fields left out keep their defaults: not ignored, and no alarm yet, so the first price
  // past the limit is not held back by the spacing.
  m_dctNotificationTasks.emplace(PTask.nTaskID, TTaskNotificationRec{.CorretoraID = PTask.nCorretoraID,
                                                                     .AccountID = PTask.strAccountID,
                                                                     .AssetID = parameters.AssetID,
                                                                     .Price = parameters.dPrice,
                                                                     .Status = PTask.Status->ctsStatus,
                                                                     .Side = parameters.bosSide});
  // Joined after the entry is in the map, so a quote change that arrives from here on finds it.
  TAsset* asset = HeldAsset(m_Roteamento.DataLoader(), parameters.AssetID);
  if (asset) asset->Quote().AddCotationSubscriber(this);
}

// Decides without changing the entry; on true the caller has to record the time, or the spacing
// would not take effect.
bool TAlgoritmosManager::CheckTaskPriceAlarm(const TTaskNotificationRec& Entry, bool bForce, double dLast) {
  if (Entry.Ignore) return false;
  // bForce lifts the status test alone; the ignore flag, the spacing and the limit still count.
  if (!bForce && Entry.Status != TAlgoTaskStatus::ctsWorking) return false;
  // No alarm yet, or a new limit, holds nothing back.
  if (Entry.LastSentNotification != 0 && GetNanoTickCount() - Entry.LastSentNotification <= c_nAlarmSpacingNs) {
    // The bound is inclusive: after an alarm at second 100, a price at exactly second 130 is still
    // held back, and one a nanosecond later is let through.
    return false;
  }
  // A limit of zero or less counts as none; without this test a buy with limit 0 would alarm at
  // any positive price. A limit that is not a number gets past this line, but both comparisons
  // below are false for it.
  if (Entry.Price <= 0) return false;
  // The price must go past the limit and not just touch it: a buy at 10.00 alarms at 10.01 and not
  // at 10.00, a sell at 9.99. Any other side gives no alarm.
  if (Entry.Side == TOrderSide::bosBuy) return dLast > Entry.Price;
  if (Entry.Side == TOrderSide::bosSell) return dLast < Entry.Price;
  return false;
}

void TAlgoritmosManager::AssetCotationChange(TAssetQuote& Sender) {
  const TAssetIdentifier& assetID = Sender.AssetID();
  // The map is keyed by task, so all entries are searched for the asset. Several tasks may watch
  // it, each judged by its own limit, side and spacing.
  for (auto& [id, entry] : m_dctNotificationTasks) {
    if (entry.AssetID != assetID) continue;
    // Not forced, so a task that is not working stays quiet. The time stored here starts the
    // spacing for this task alone.
    if (CheckTaskPriceAlarm(entry, false, Sender.GetClose())) entry.LastSentNotification = GetNanoTickCount();
  }
}

}  // namespace velmar
