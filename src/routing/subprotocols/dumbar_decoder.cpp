// The Dumbar server's frames: results, tasks, care orders, histories and events, and where each goes.
#include "routing/subprotocols/dumbar_decoder.h"

#include "core/guarded.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/account_enums.h"
#include "net/connection_log.h"
#include "platform/clock.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/subprotocols/dumbar_bodies.h"

namespace velmar {
namespace {

enum TDumbarReplyType : std::uint8_t {
  dmtLoginResult,
  dmtMessageResult,
  dmtTask,
  dmtTaskStatus,
  dmtTaskHistoryEnd,
  dmtTaskEvents,
  dmtCare,
  dmtCareHistoryEnd,
  dmtCareStatus,
  dmtTaskValidResult = 10,
};

constexpr std::size_t c_nBodyOffset = 7;

std::int64_t TimeStamp() { return GetNanoTickCount(); }

void Post(TWindowHandle window, TMessageID id, auto&&... payload) {
  if (window != NoWindow) SafePostMessage(window, id, std::forward<decltype(payload)>(payload)...);
}

// A task of the broker's, with a status, before its body is read.
TTaskRec ReceivedTask(std::int32_t nBrokerID) {
  TTaskRec task;
  task.Status.emplace();
  task.nCorretoraID = nBrokerID;
  task.ftFeedID = TFeedType::ftDefault;
  return task;
}

// Appends the lists of one account to those gathered so far, keeping their order.
template <class T>
void Gather(std::vector<T>& gathered, std::vector<T>& list) {
  if (gathered.empty()) {
    gathered = Detach(list);
  } else {
    MoveToEnd(gathered, list);
    list.clear();
  }
}

}  // namespace

std::uint8_t TDumbarProtocolDecoder::ProtocolVersion(std::int32_t nBrokerID) const {
  const auto found = std::ranges::find(m_lstBrokers, nBrokerID, &BrokerDecodingRec::nBrokerID);
  return found != m_lstBrokers.end() ? found->nProtocolVersion : 0;
}

TDumbarProtocolDecoder::BrokerDecodingRec& TDumbarProtocolDecoder::GetBrokerDecodingRec(std::int32_t nBrokerID) {
  const auto found = std::ranges::find(m_lstBrokers, nBrokerID, &BrokerDecodingRec::nBrokerID);
  if (found != m_lstBrokers.end()) return *found;
  return m_lstBrokers.emplace_back(BrokerDecodingRec{.nBrokerID = nBrokerID});
}

// The state of a broker's Dumbar service, as DecodeConnectionState reads it.
void TDumbarProtocolDecoder::ProcessProtocolMessage(TByteSpan frame) {
  const KrovanConnectionStateRec state = DecodeConnectionState(frame);
  GetBrokerDecodingRec(state.nBrokerID).nProtocolVersion = state.nVersion;
  if (state.State == TBrokerConnectionState::hcsBrokerConnected && state.nVersion == 0) {
    // A service this old lays out its messages in a way that this client does not read.
    TExceptionObject::SilentException(
        this, fmt::format("Serviço conectado com protocolo versão 0, BrokerID={}", state.nBrokerID));
    return m_Parent.Reconnect();
  }
  Post(m_Parent.RoutingManagerHandle(), WM_DUMBAR_CONNECTION_STATE, state.nBrokerID, state.State);
}

// A frame of the Dumbar server:
//    0  byte     STX
//    1  byte     outer id
//    2  uint16   length of the whole frame
//    4  uint16   broker id
//    6  byte     inner type, TDumbarReplyType
//    7           the body, and the ETX
// A frame that ends at its head is dropped.
void TDumbarProtocolDecoder::ProcessDumbarMessage(TByteSpan frame) {
  if (frame.size() <= c_nBodyOffset) return;
  TKrovanReader head(frame.subspan(4, 3));
  const std::int32_t nBrokerID = head.Word();
  const std::uint8_t innerType = head.Byte();
  // The body handed on stops before the end byte, so that no field can take it for its own.
  TKrovanReader in(frame.subspan(c_nBodyOffset, frame.size() - c_nBodyOffset - 1));
  // A body that runs past its frame, or holds what no record can, is dropped; the connection stays up.
  Guarded([&] { Dispatch(nBrokerID, innerType, in); },
          [&](const std::string&) {
            AppendLogError("TDumbarProtocolDecoder.ProcessDumbarMessage : MsgID={} BrokerID={} Size={} : {}", innerType,
                           nBrokerID, frame.size(), DescribeCurrentException());
          });
}

void TDumbarProtocolDecoder::Dispatch(std::int32_t nBrokerID, std::uint8_t innerType, TKrovanReader& in) {
  switch (innerType) {
    case dmtLoginResult: return ProcessDumbarLoginResult(nBrokerID, in);
    case dmtMessageResult: return ProcessDumbarMessageResult(nBrokerID, in);
    case dmtTask: return ProcessDumbarTask(nBrokerID, in);
    case dmtTaskStatus: return ProcessDumbarTaskStatus(nBrokerID, in);
    case dmtTaskHistoryEnd: return ProcessDumbarTaskHistoryResult(nBrokerID, in);
    case dmtTaskEvents: return ProcessDumbarTaskEvents(nBrokerID, in);
    case dmtCare: return ProcessDumbarCare(nBrokerID, in);
    case dmtCareHistoryEnd: return ProcessDumbarCareHistoryResult(nBrokerID, in);
    case dmtCareStatus: return ProcessDumbarCareStatus(nBrokerID, in);
    case dmtTaskValidResult: return ProcessDumbarTaskValidResult(nBrokerID, in);
    default: return;
  }
}

// The result of the login to the service:
//   result             byte     TAuthResult
void TDumbarProtocolDecoder::ProcessDumbarLoginResult(std::int32_t nBrokerID, TKrovanReader& in) {
  using enum TAuthResult;
  const auto result = in.Read<TAuthResult>();
  // Only a password that the user must change reaches the routing manager.
  if (result != arPasswordInvalid && result != arPasswordBlocked && result != arPasswordExpired) return;
  Post(m_Parent.RoutingManagerHandle(), WM_KROVAN_AUTH_RESULT, nBrokerID, TLoginKind::lkCarLogin, result);
}

// The result of a request:
//   message id         int64
//   result code        byte     TMessageResultCode
//   task id            int64
//   message            str8
void TDumbarProtocolDecoder::ProcessDumbarMessageResult(std::int32_t nBrokerID, TKrovanReader& in) {
  KrovanDumbarResultRec result{.nBrokerID = nBrokerID, .nVelmarID = -1};
  in.Fields(result.nMessageID, result.ResultCode, result.nTaskID, result.strMessage);
  AppendLogAlgoritmos(
      "TDumbarProtocolDecoder.ProcessDumbarMessageResult : BrokerID={} MessageID={} VelmarID={} TaskID={} Message={} "
      "ResultCode={} TimeStamp={}",
      nBrokerID, result.nMessageID, result.nVelmarID, result.nTaskID, result.strMessage, EnumName(result.ResultCode),
      TimeStamp());
  m_Parent.Pending().PendingMsgIDReceived(nBrokerID, "", TAnswerKind::akDumbar, result.nMessageID);
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_TASK_MESSAGE_RETURN, std::move(result));
}

bool TDumbarProtocolDecoder::ClosedToday(TDateTime dtClose) const {
  return dtClose == 0 || Trunc(dtClose) == Trunc(m_Parent.GetServerDateTime());
}

// A whole task, as DecodeDumbarTask reads it; one of a history joins its account's download.
void TDumbarProtocolDecoder::ProcessDumbarTask(std::int32_t nBrokerID, TKrovanReader& in) {
  TTaskRec task = ReceivedTask(nBrokerID);
  DecodeDumbarTask(in, task);
  AppendLogAlgoritmos("TDumbarProtocolDecoder.ProcessDumbarTask :{}", task.ToString());
  if (task.bHistory) {
    m_Parent.Pending().ParcialMsgIDReceived(nBrokerID, task.strAccountID, TAnswerKind::akDumbar, task.nMessageID);
    AccountDecodingRec& account = GetBrokerDecodingRec(nBrokerID).dctAccounts[task.strAccountID];
    (ClosedToday(task.dtClose) ? account.lstTaskToday : account.lstTaskHistory).push_back(std::move(task));
    return;
  }
  m_Parent.Pending().PendingMsgIDReceived(nBrokerID, task.strAccountID, TAnswerKind::akDumbar, task.nMessageID);
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_TASK_FULL_RETURN, std::move(task));
}

// A task's status, as DecodeDumbarTaskStatus reads it.
void TDumbarProtocolDecoder::ProcessDumbarTaskStatus(std::int32_t nBrokerID, TKrovanReader& in) {
  TTaskRec task = ReceivedTask(nBrokerID);
  DecodeDumbarTaskStatus(in, task);
  AppendLogAlgoritmos(
      "TDumbarProtocolDecoder.ProcessDumbarTaskStatus : BrokerID={} Conta={} MessageID={} VelmarID={} TaskID={} "
      "Ticker(s)={} Status={} TimeStamp={}",
      nBrokerID, task.strAccountID, task.nMessageID, task.nVelmarID, task.nTaskID, TaskAssetListToString(task),
      task.Status->ToString(), TimeStamp());
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_TASK_RESULT_RETURN, std::move(task));
}

// The lists of one account, or of all the broker's accounts when none is named; no account keeps a list.
KrovanTaskHistoryListRec TDumbarProtocolDecoder::TakeHistory(std::int32_t nBrokerID, const std::string& strAccountID,
                                                             THistoryKind kind) {
  KrovanTaskHistoryListRec history{.nBrokerID = nBrokerID, .strAccountID = strAccountID};
  BrokerDecodingRec& broker = GetBrokerDecodingRec(nBrokerID);
  const auto take = [&](AccountDecodingRec& account) {
    if (kind == THistoryKind::Tasks) {
      Gather(history.lstTaskToday, account.lstTaskToday);
      Gather(history.lstTaskHistory, account.lstTaskHistory);
    } else {
      Gather(history.lstCareToday, account.lstCareToday);
      Gather(history.lstCareHistory, account.lstCareHistory);
    }
  };
  if (!strAccountID.empty()) {
    if (const auto found = broker.dctAccounts.find(strAccountID); found != broker.dctAccounts.end())
      take(found->second);
  } else {
    for (auto& [strAccount, account] : broker.dctAccounts) take(account);
  }
  return history;
}

// The end of a history names its account and, from newer servers, the request's message id:
//   account            str8     empty for every account of the broker
//   message id         int64    -1 where the message has ended
struct THistoryEnd {
  std::string strAccountID;
  std::int64_t nMessageID = -1;

  explicit THistoryEnd(TKrovanReader& in) {
    in.Fields(strAccountID);
    if (in.Remaining() >= sizeof(std::int64_t)) in.Fields(nMessageID);
  }
};

// The end of a task history (THistoryEnd).
void TDumbarProtocolDecoder::ProcessDumbarTaskHistoryResult(std::int32_t nBrokerID, TKrovanReader& in) {
  const THistoryEnd end(in);
  KrovanTaskHistoryListRec history = TakeHistory(nBrokerID, end.strAccountID, THistoryKind::Tasks);
  const std::int64_t nNow = TimeStamp();
  const std::size_t nToday = history.lstTaskToday.size();
  const std::size_t nEarlier = history.lstTaskHistory.size();
  GuardedSilent("TDumbarProtocolDecoder.ProcessDumbarTaskHistoryResult", [&] {
    LogStructured(
        "TDumbarProtocolDecoder.ProcessDumbarTaskHistoryResult MsgID=%d BrokerID=%d Conta=%s TimeStamp=%d "
        "TaskCountToday=%d TaskCountHistory=%d",
        {end.nMessageID, nBrokerID, end.strAccountID, nNow, nToday, nEarlier});
  });
  AppendLogAlgoritmos(
      "TDumbarProtocolDecoder.ProcessDumbarTaskHistoryResult : nMsgID={} BrokerID={} Conta={} TaskCountToday={} "
      "TaskCountHistory={} TimeStamp={}",
      end.nMessageID, nBrokerID, end.strAccountID, nToday, nEarlier, nNow);
  m_Parent.Dumbar().TaskHistoryReceived(nBrokerID, end.strAccountID);
  HandOver(&IRoteamentoManager::AlgoritmosManagerSafeAddDumbarTaskReturn, std::move(history));
}

// The end of a care history (THistoryEnd).
void TDumbarProtocolDecoder::ProcessDumbarCareHistoryResult(std::int32_t nBrokerID, TKrovanReader& in) {
  const THistoryEnd end(in);
  KrovanTaskHistoryListRec history = TakeHistory(nBrokerID, end.strAccountID, THistoryKind::Cares);
  AppendLogAlgoritmos(
      "TDumbarProtocolDecoder.ProcessDumbarCareHistoryResult : nMsgID={} BrokerID={} Conta={} TimeStamp={}",
      end.nMessageID, nBrokerID, end.strAccountID, TimeStamp());
  AppendLogAlgoritmos("TDumbarProtocolDecoder.ProcessDumbarCareHistoryResult : CareTodayCount={} CareHistoryCount={}",
                      history.lstCareToday.size(), history.lstCareHistory.size());
  m_Parent.Dumbar().CareHistoryReceived(nBrokerID, end.strAccountID);
  HandOver(&IRoteamentoManager::AlgoritmosManagerSafeAddDumbarCareReturn, std::move(history));
}

// A chunk of a task's events:
//   account            str8
//   task id            int64
//   last               byte     the download's last chunk
//   then, to the end, each event:
//     time             double   a date-time
//     event type       byte
//     status           byte     TAlgoTaskStatus
//     reason           str8
//     remaining qty    int64
//     login            str8
//     event id         int32
void TDumbarProtocolDecoder::ProcessDumbarTaskEvents(std::int32_t nBrokerID, TKrovanReader& in) {
  std::string strAccountID;
  std::int64_t nTaskID = 0;
  bool bLast = false;
  in.Fields(strAccountID, nTaskID, bLast);
  // Events of one chunk are decoded whole before any joins the account's download.
  std::vector<AlgoTaskEventDesc> events;
  while (!in.AtEnd()) {
    AlgoTaskEventDesc& event = events.emplace_back();
    in.Fields(event.dtTime, event.tetType, event.ctsStatus, event.strReason, event.nQtdRemaining, event.strLogin,
              event.nEventID);
  }
  AccountDecodingRec& account = GetBrokerDecodingRec(nBrokerID).dctAccounts[strAccountID];
  MoveToEnd(account.lstTaskEvents, events);
  AppendLogAlgoritmos("TDumbarProtocolDecoder.ProcessDumbarTaskEvents : BrokerID={} TaskID={} TimeStamp={}", nBrokerID,
                      nTaskID, TimeStamp());
  if (!bLast) return;
  AlgoTaskEventListDesc list{.nBrokerID = nBrokerID,
                             .strAccountID = strAccountID,
                             .nTaskID = nTaskID,
                             .lstEvents = Detach(account.lstTaskEvents)};
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_TASK_EVENT, std::move(list));
}

// A whole care order, as DecodeDumbarCare reads it; one of a history joins its account's download.
void TDumbarProtocolDecoder::ProcessDumbarCare(std::int32_t nBrokerID, TKrovanReader& in) {
  TCareRec care;
  care.nBrokerID = nBrokerID;
  DecodeDumbarCare(in, care);
  AppendLogAlgoritmos("TDumbarProtocolDecoder.ProcessDumbarCare :{}", care.ToString());
  if (care.bHistory) {
    m_Parent.Pending().ParcialMsgIDReceived(nBrokerID, "", TAnswerKind::akDumbar, care.nMessageID);
    AccountDecodingRec& account = GetBrokerDecodingRec(nBrokerID).dctAccounts[care.strSenderAccID];
    (ClosedToday(care.dtClose) ? account.lstCareToday : account.lstCareHistory).push_back(std::move(care));
    return;
  }
  m_Parent.Pending().PendingMsgIDReceived(nBrokerID, "", TAnswerKind::akDumbar, care.nMessageID);
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_CARE_FULL_RETURN, std::move(care));
}

// A care order's status, as DecodeDumbarCareStatus reads it.
void TDumbarProtocolDecoder::ProcessDumbarCareStatus(std::int32_t nBrokerID, TKrovanReader& in) {
  TCareRec care;
  care.nBrokerID = nBrokerID;
  DecodeDumbarCareStatus(in, care);
  AppendLogAlgoritmos(
      "TDumbarProtocolDecoder.ProcessDumbarCareStatus : BrokerID={} Operador={} nCareID={} Status={} "
      "TimeStamp={}",
      nBrokerID, care.strOperatorID, care.nCareID, CareStatusToString(care.ccsStatus), TimeStamp());
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_CARE_RESULT_RETURN, std::move(care));
}

// The result of a task's validation:
//   account            str8
//   task id            int64
//   status             byte     TValidationStatus
//   validated by       str16
//   when               double   a date-time
void TDumbarProtocolDecoder::ProcessDumbarTaskValidResult(std::int32_t nBrokerID, TKrovanReader& in) {
  TTaskValidateRec result{.nBrokerID = nBrokerID, .nMessageID = -1};
  in.Fields(result.strAccount, result.nTaskID, result.vsValid, Ansi16(result.strValidationUser), result.dtValidation);
  AppendLogAlgoritmos("TDumbarProtocolDecoder.ProcessDumbarTaskValidResult : BrokerID={} TaskID={} TimeStamp={}",
                      nBrokerID, result.nTaskID, TimeStamp());
  Post(m_Parent.AlgoritmosManagerHandle(), WM_DUMBAR_VALIDATE_TASK_RESULT, std::move(result));
}

}  // namespace velmar
