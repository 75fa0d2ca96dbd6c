// Stand-ins for what the library leaves to others: a task kind with a fixed number of assets, and the keeper of one
// account's tasks and care orders, which records what it is given.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/exceptions.h"
#include "routing/accounts/algoritmos_account_manager.h"
#include "routing/brokers/algoritmos/dumbar_care_order.h"
#include "routing/brokers/algoritmos/dumbar_task.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar::test {

class TTestTask final : public TDumbarTask {
 public:
  explicit TTestTask(IBrokerServices& Services, std::int32_t nAssets = 1) : TDumbarTask(Services), m_nAssets(nAssets) {}

  std::int64_t GetFilledQtd() const override { return 300; }
  double GetFinancialTotal() const override { return -1234.5; }
  std::int32_t GetAssetCount() const override { return m_nAssets; }

  int nChanges = 0;

 private:
  void ApplyTaskChange(const TTaskRec&) override { ++nChanges; }
  std::int32_t m_nAssets;
};

// A task record of one account, with a status block.
inline TTaskRec TaskRecord(std::int32_t nBroker, const std::string& account, std::int64_t nTaskID,
                           TAlgoTaskStatus status = TAlgoTaskStatus::ctsWorking) {
  TTaskRec task;
  task.nCorretoraID = nBroker;
  task.strAccountID = account;
  task.nTaskID = nTaskID;
  task.ttType = TAlgoTaskType::ttParticipativa;
  task.Status = TDumbarResp{.ctsStatus = status, .strMessage = "msg"};
  return task;
}

class TStandInAccountManager final : public IAlgoritmosAccountManager {
 public:
  // Routing is the manager of the account that the keeper is given to.
  explicit TStandInAccountManager(TRoteamentoManager& Routing) : m_Routing(Routing) {}

  // What the keeper was given: "status 5", "history today=2 history=0", ...
  std::vector<std::string> lstCalls;
  bool bAnswer = true;
  // Task updates and task histories then fail.
  bool bThrows = false;
  // The status that a care order keeps after a status update, when the keeper knows better than the record.
  std::optional<TCareStatus> KeptCareStatus;
  // How long a status update takes, on the test clock.
  std::chrono::nanoseconds StatusTime{0};

  bool UpdateTaskFull(const TTaskRec& PTask, TDumbarTask*& a_Task) override {
    lstCalls.push_back("full " + std::to_string(PTask.nTaskID));
    return Take(PTask, a_Task);
  }
  bool UpdateTaskStatus(const TTaskRec& PTask, TDumbarTask*& a_Task) override {
    lstCalls.push_back("status " + std::to_string(PTask.nTaskID));
    clock_control::Advance(StatusTime);
    if (bThrows) throw Exception("keeper failed");
    return Take(PTask, a_Task, true);
  }
  bool UpdateCareFull(const TCareRec& PCare, TDumbarCareOrder*& a_Care) override {
    lstCalls.push_back("care " + std::to_string(PCare.nCareID));
    a_Care = &Care(PCare);
    return bAnswer;
  }
  bool UpdateCareStatus(const TCareRec& PCare, TDumbarCareOrder*& a_Care) override {
    lstCalls.push_back("care status " + std::to_string(PCare.nCareID));
    a_Care = &Care(PCare);
    if (KeptCareStatus) a_Care->SetStatus(*KeptCareStatus);
    return bAnswer;
  }
  bool UpdateTaskHistory(const KrovanTaskHistoryListRec& PHistory) override {
    lstCalls.push_back(fmt::format("history {} today={} history={}", PHistory.strAccountID,
                                   PHistory.lstTaskToday.size(), PHistory.lstTaskHistory.size()));
    if (bThrows) throw Exception("keeper failed");
    return bAnswer;
  }
  bool UpdateCareHistory(const KrovanTaskHistoryListRec& PHistory) override {
    lstCalls.push_back(fmt::format("care history {} today={} history={}", PHistory.strAccountID,
                                   PHistory.lstCareToday.size(), PHistory.lstCareHistory.size()));
    return bAnswer;
  }
  void NewMessageResult(const KrovanDumbarResultRec& PResult, TDumbarTask*& a_Task,
                        TDumbarCareOrder*& a_Care) override {
    // A task id that names no task names a care order.
    a_Task = GetTaskByID(-1, PResult.nTaskID);
    const auto care = m_dctCares.find(PResult.nTaskID);
    a_Care = a_Task || care == m_dctCares.end() ? nullptr : care->second.get();
  }
  bool HasMessage(std::int64_t) const override { return false; }
  bool AssetRemoved(const TAssetIdentifier& AssetID) override {
    lstCalls.push_back("removed " + AssetID.strTicker);
    return bAnswer;
  }
  void DateChanged() override { lstCalls.push_back("date"); }
  void ClearRequests() override { lstCalls.push_back("clear"); }
  TDumbarTask* GetTaskByID(std::int64_t, std::int64_t nTaskID) const override {
    const auto found = m_dctTasks.find(nTaskID);
    return found == m_dctTasks.end() ? nullptr : found->second.get();
  }

 private:
  bool Take(const TTaskRec& PTask, TDumbarTask*& a_Task, bool bStatus = false) {
    auto& task = m_dctTasks[PTask.nTaskID];
    if (!task) {
      task = TDumbarTask::Create<TTestTask>(m_Routing.Brokers().Services(), PTask);
    } else if (bStatus) {
      task->UpdateTaskResp(PTask);
    } else {
      task->UpdateTaskFull(PTask);
    }
    a_Task = task.get();
    return bAnswer;
  }
  TDumbarCareOrder& Care(const TCareRec& PCare) {
    auto& care = m_dctCares[PCare.nCareID];
    care = std::make_unique<TDumbarCareOrder>(m_Routing.Brokers().Services(), PCare);
    return *care;
  }

  TRoteamentoManager& m_Routing;
  std::map<std::int64_t, std::unique_ptr<TTestTask>> m_dctTasks;
  std::map<std::int64_t, std::unique_ptr<TDumbarCareOrder>> m_dctCares;
};

}  // namespace velmar::test
