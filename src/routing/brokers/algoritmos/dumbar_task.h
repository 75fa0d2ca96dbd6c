// The client's copy of one algorithmic task that the Dumbar service runs for an account: its identity, kind, status,
// the execution of each of its assets, its events and its validation. The kinds derive from it and say how many
// assets they have and how a change is applied. An account's algorithmic-order manager owns its tasks; everything
// runs on the connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/algo_requests.h"
#include "model/routing/algo_task.h"
#include "model/routing/order_enums.h"

namespace velmar {

class IBrokerServices;

class TDumbarTask {
 public:
  virtual ~TDumbarTask() = default;
  TDumbarTask(const TDumbarTask&) = delete;
  TDumbarTask& operator=(const TDumbarTask&) = delete;

  // A task of a kind, built from a record, for the accounts of the brokers that Services serve; the kind's constructor
  // takes the services first and hands them to the base. Construction asks the kind for its number of assets, so it is
  // done here.
  template <class Kind, class... Args>
  static std::unique_ptr<Kind> Create(IBrokerServices& Services, const TTaskRec& PTask, Args&&... args) {
    auto task = std::make_unique<Kind>(Services, std::forward<Args>(args)...);
    task->Initialize(PTask);
    return task;
  }

  // What only a kind knows.
  virtual std::int64_t GetFilledQtd() const = 0;
  virtual double GetFinancialTotal() const = 0;
  virtual std::int32_t GetAssetCount() const = 0;

  void AddTaskChange(const TTaskRec& PTask) { ApplyTaskChange(PTask); }
  void UpdateTaskFull(const TTaskRec& PTask);
  // The record's status block; without one only the task id and the sender change.
  void UpdateTaskResp(const TTaskRec& PTask);
  void UpdateTaskValidResp(const TTaskValidateRec& PTask);
  // The task keeps the events from now on, in place of those it had.
  void AddEvents(std::vector<AlgoTaskEventDesc> lstEvents);
  void ClearCopy() { m_LastCopy.reset(); }

  TTaskRec AsRecord() const;
  // Texts for the user's filter box.
  std::string AsFilterableStr() const;
  std::string AsFilterableStrTickers() const;
  // The leading ticker is that of the first asset that is a spot or option instrument; the others follow in order.
  std::string GetTickersStr(bool bPretty, const std::string& strSymbol, bool bUseSource) const;
  void SendFinancialStatistics() const;
  std::string ToLog() const;

  const TAccountDescription& AccDesc() const { return m_AccDesc; }
  const std::string& Name() const { return m_strName; }
  const std::string& SenderName() const { return m_strSenderName; }
  std::int64_t MessageID() const { return m_nMessageID; }
  std::int64_t VelmarID() const { return m_nVelmarID; }
  std::int64_t TaskID() const { return m_nTaskID; }
  const std::vector<std::int64_t>& CareIDs() const { return m_lstCareID; }
  TAlgoTaskType TaskType() const { return m_ttType; }
  TAlgoTaskStatus Status() const { return m_ctsStatus; }
  const std::string& Message() const { return m_strMessage; }
  TDateTime Creation() const { return m_dtCreation; }
  const std::vector<TResponseAsset>& AssetStatus() const { return m_lstAssetStatus; }
  const std::vector<AlgoTaskEventDesc>& Events() const { return m_lstEvents; }
  const std::optional<TTaskRec>& LastCopy() const { return m_LastCopy; }
  void SetLastCopy(TTaskRec Copy) { m_LastCopy = std::move(Copy); }
  double ProfitLoss() const { return m_dProfitLoss; }
  TValidationStatus ValidStatus() const { return m_vsValidStatus; }
  const std::string& ValidationUser() const { return m_strValidationUser; }
  // The result of the task's last request, for the account's manager.
  TMessageResultCode MessageResult() const { return m_MessageResult; }
  void SetMessageResult(TMessageResultCode Value) { m_MessageResult = Value; }
  bool PopUpOpen() const { return m_bPopUpOpen; }
  void SetPopUpOpen(bool Value) { m_bPopUpOpen = Value; }

 protected:
  explicit TDumbarTask(IBrokerServices& Services) : m_Services(Services) {}
  // The kind's own step for a change.
  virtual void ApplyTaskChange(const TTaskRec& PTask) = 0;

 private:
  void Initialize(const TTaskRec& PTask);
  void NotifyUpdateTaskStatus(TAlgoTaskStatus OldStatus, bool bHistory);

  IBrokerServices& m_Services;  // not owned; they outlive the account's tasks

  TAccountDescription m_AccDesc = TAccountDescription::Empty();
  std::string m_strName;
  std::string m_strSenderName;
  std::int64_t m_nMessageID = -1;
  std::int64_t m_nVelmarID = -1;
  std::int64_t m_nTaskID = -1;
  std::vector<std::int64_t> m_lstCareID;
  std::string m_strOperatorID;
  std::string m_strDeskID;
  std::string m_strMemoID;
  std::int64_t m_nWalletID = 0;
  TAlgoTaskType m_ttType{32};
  TAlgoTaskStatus m_ctsStatus = TAlgoTaskStatus::ctsUnknown;
  TDateTime m_dtCreation = 0;
  TDateTime m_dtClose = 0;
  TDateTime m_dtLastUpdate = 0;
  TDateTime m_dtStart = 0;
  TDateTime m_dtEnd = 0;
  std::string m_strMessage;
  TMessageResultCode m_MessageResult{};
  std::vector<TResponseAsset> m_lstAssetStatus;  // one per asset of the task, in its order
  std::vector<AlgoTaskEventDesc> m_lstEvents;
  std::optional<TTaskRec> m_LastCopy;  // taken before a change
  TTaskSource m_tsSource = TTaskSource::atsUnknown;
  TBrokerStrategyType m_stTradeStrategy{};
  bool m_bUseTradingHour = false;
  bool m_bUseCrossMatch = false;
  bool m_bStartPaused = false;
  double m_dProfitLoss = 0;  // of the executed quantities
  bool m_bPopUpOpen = false;
  TAccountDescription m_CrossAccBuy = TAccountDescription::Empty();
  TAccountDescription m_CrossAccSell = TAccountDescription::Empty();
  bool m_bSendFractionalOrder = false;
  TAutomaticCheckboxes m_acAutomaticCheckbox;
  TValidationStatus m_vsValidStatus = TValidationStatus::vsPending;
  std::string m_strValidationUser;
  TDateTime m_dtValidation = 0;
};

}  // namespace velmar
