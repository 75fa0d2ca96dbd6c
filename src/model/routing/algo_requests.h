// The requests about running tasks, and the Dumbar server's answers. Plain values, owned by whoever receives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/routing/algo_task.h"
#include "model/routing/care_order.h"
#include "platform/date_time.h"

namespace velmar {

// Cancels, pauses or resumes a task.
struct TaskChangeState {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSenha;
  std::int64_t nMessageID = 0;
  std::int64_t nTaskID = 0;
  TAlgoTaskStatus tsStatus{};
};

// A second user's approval of a task.
struct TTaskValidateRec {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSenha;
  std::int64_t nMessageID = 0;
  std::int64_t nTaskID = 0;
  TValidationStatus vsValid{};
  std::string strValidationUser;
  TDateTime dtValidation = 0;
};

struct TCashCarryActionRec {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSenha;
  std::int64_t nMessageID = 0;
  std::int64_t nTaskID = 0;
  std::uint8_t ccaAction = 0;
};

// Sets the correction routine of one leg of a spread.
struct TFixAttachmentParams {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::string strSenha;
  std::int64_t nMessageID = 0;
  std::int64_t nTaskID = 0;
  std::uint8_t nBolsa = 0;
  std::string strTicker;
  TCorrectionRoutine crRoutine{};
};

// An order that an operator enters into a task by hand.
struct TNewManualOrderRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strGHP;  // the operator's login
  std::int64_t nTaskID = 0;
  std::string strTicker;
  std::int64_t nQty = 0;
  double dPrice = 0;
  std::string strAccountID;
};

// Asks for the tasks, or the care orders, of a period.
struct TTaskHistoryRequest {
  std::int32_t nBrokerID = 0;
  std::string strAccount;
  std::int64_t nMessageID = 0;
  TDateTime dtBegin = 0;
  TDateTime dtEnd = 0;
  bool bHistory = false;
};

struct KrovanTaskHistoryListRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::vector<TTaskRec> lstTaskToday;
  std::vector<TTaskRec> lstTaskHistory;
  std::vector<TCareRec> lstCareToday;
  std::vector<TCareRec> lstCareHistory;
};

// How far a request has come, or why it was refused.
struct KrovanDumbarResultRec {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nMessageID = 0;
  std::int64_t nVelmarID = 0;
  std::int64_t nTaskID = 0;
  TMessageResultCode ResultCode{};
  std::string strMessage;
};

struct AlgoTaskEventRequestDesc {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nMessageID = 0;
  std::int64_t nTaskID = 0;
  std::int64_t nVelmarID = 0;
};

struct AlgoTaskEventDesc {
  TDateTime dtTime = 0;
  std::uint8_t tetType = 0;  // the server's code for the kind of event
  TAlgoTaskStatus ctsStatus{};
  std::string strReason;
  std::int64_t nQtdRemaining = 0;
  std::string strLogin;
  std::int32_t nEventID = 0;
};

struct AlgoTaskEventListDesc {
  std::int32_t nBrokerID = 0;
  std::string strAccountID;
  std::int64_t nTaskID = 0;
  std::vector<AlgoTaskEventDesc> lstEvents;
};

}  // namespace velmar
