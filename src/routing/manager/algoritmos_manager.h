// The client's hub of algorithmic orders: the Dumbar decoder posts every task and care-order record to its window,
// and the routing manager hands it the history answers through two queues. Each record reaches the keeper of its
// account's tasks, the listeners hear of what changed, and the record goes. It also watches the last price of
// participative tasks to time a price alarm per task. One per process, made and owned by the routing manager, on the
// connector thread; only the two SafeAdd operations run on the Krovan client thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/mailboxes.h"
#include "model/market/asset_identifier.h"
#include "model/market/asset_listeners.h"
#include "model/routing/algo_requests.h"
#include "routing/brokers/algoritmos/algoritmos_config_manager.h"
#include "routing/brokers/algoritmos/algoritmos_listeners.h"
#include "routing/common/routing_hand_over.h"
#include "routing/manager/algoritmos_histories.h"

namespace velmar {

class IAlgoritmosAccountManager;
class TCorretora;
class TDumbarTask;
class TRoteamentoAccount;

// The price alarm of one participative task.
struct TTaskNotificationRec {
  std::int32_t CorretoraID = 0;
  std::string AccountID;
  bool Ignore = false;
  TAssetIdentifier AssetID;
  double Price = 0;  // the task's limit
  TAlgoTaskStatus Status{};
  TOrderSide Side{};
  std::int64_t LastSentNotification = 0;  // nanosecond clock of the last alarm; 0 for none yet
};

class TRoteamentoManager;

class TAlgoritmosManager final : public IAssetCotationNotifiable {
 public:
  // The routing manager owns it and outlives it.
  explicit TAlgoritmosManager(TRoteamentoManager& Roteamento);
  ~TAlgoritmosManager();
  TAlgoritmosManager(const TAlgoritmosManager&) = delete;
  TAlgoritmosManager& operator=(const TAlgoritmosManager&) = delete;

  TWindowHandle Handle() const { return m_Window.Handle(); }

  // The task and care-order history answers, handed over from any thread.
  TAlgoritmosHistories& Histories() { return m_Histories; }
  // The owner.
  TRoteamentoManager& Roteamento() const { return m_Roteamento; }

  // A new trading day for the brokers of that clock; -100 stands for every broker.
  void DateChanged(bool bUTC, std::int32_t nCustomTZone);
  void AssetRemoved(const TAssetIdentifier& RemovedAssetID);
  // Null for a null account or one without a keeper of tasks.
  static TDumbarTask* GetTaskByID(const TRoteamentoAccount* Account, std::int64_t nVelmarID, std::int64_t nTaskID);

  void AssetTinyBookChange(TAssetQuote&) override {}
  void AssetCotationChange(TAssetQuote& Sender) override;
  void AssetTheoreticalChange(TAssetQuote&) override {}

  void AddAlgoritmosSubscriber(IAlgoritmosNotifiable* Listener) { m_lstTaskSubscribers.Add(Listener); }
  void RemoveAlgoritmosSubscriber(const IAlgoritmosNotifiable* Listener) { m_lstTaskSubscribers.Remove(Listener); }
  void AddCareOrderSubscriber(ICareOrderNotifiable* Listener) { m_lstCareSubscribers.Add(Listener); }
  void RemoveCareOrderSubscriber(const ICareOrderNotifiable* Listener) { m_lstCareSubscribers.Remove(Listener); }
  TAlgoritmosSubscribers& TaskSubscribers() { return m_lstTaskSubscribers; }
  TCareOrderSubscribers& CareSubscribers() { return m_lstCareSubscribers; }

  TAlgoritmosConfigManager& ConfigManager() { return *m_ConfigManager; }
  bool NotificationAlarm() const { return m_bNotificationAlarm; }
  // Null when no alarm watches the task.
  const TTaskNotificationRec* FindTaskNotification(std::int64_t nTaskID) const;
  // Watches the price of a participative task for its alarm.
  void RegisterTaskNotification(const TTaskRec& PTask);

 private:
  using TMessageHandler = void (TAlgoritmosManager::*)(TMessage& Message);
  static TMessageHandler FindHandler(TMessageID id);
  void ProcessMessage(TMessage& Message);

  void ProcessDumbarTaskStatus(TMessage& Message);
  void ProcessDumbarTaskFull(TMessage& Message);
  void ProcessDumbarMessage(TMessage& Message);
  void ProcessDumbarTaskEvent(TMessage& Message);
  void ProcessDumbarTaskValidateResult(TMessage& Message);
  void ProcessDumbarCareStatus(TMessage& Message);
  void ProcessDumbarCareFull(TMessage& Message);

  // The price alarm.
  static bool CheckTaskPriceAlarm(const TTaskNotificationRec& Entry, bool bForce, double dLast);

  TRoteamentoManager& m_Roteamento;  // the owner
  TPublishedWindow m_Window;
  TAlgoritmosSubscribers m_lstTaskSubscribers;
  TCareOrderSubscribers m_lstCareSubscribers;
  std::unique_ptr<TAlgoritmosConfigManager> m_ConfigManager;
  TAlgoritmosHistories m_Histories{*this};  // after the window, whose handle its queues wake
  // Tasks read it on every status update and do nothing further with it.
  bool m_bNotificationAlarm = true;
  TDateTime m_dtLastSend = 0;
  TDateTime m_dtLastSendAction = 0;
  TDateTime m_dtLastSendValidate = 0;
  bool m_bIsSendingMultiStepTask = false;
  std::unordered_map<std::int64_t, TTaskNotificationRec> m_dctNotificationTasks;  // by task id
};

}  // namespace velmar
