#include "routing/protocol/krovan_client.h"

#include <array>
#include <cstdint>
#include <optional>

#include "core/guarded.h"
#include "core/message_queue.h"
#include "core/messages.h"
#include "logging/silent_error.h"
#include "net/server_list.h"
#include "net/socket_thread.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/protocol/krovan_request_table.h"

namespace velmar {
namespace {

constexpr TMessageID c_nFirstMessage = 1124;
constexpr TMessageID c_nLastMessage = 2274;
constexpr std::int64_t c_nSlowMessageTime = 500 * NanosPerMilli;
constexpr std::size_t c_nWholeQueue = SIZE_MAX;

// A kind of request that comes in bursts. Its own message number, without a payload, wakes the thread for it.
struct TQueueRule {
  TMessageID nID;
  std::size_t nBatchSize;  // per turn
  std::uint32_t nPause;    // the milliseconds until the next turn, while some are left
};

constexpr TQueueRule c_arQueueRules[] = {
    {WM_KROVAN_BACKOFFICE_ACCOUNT_REQUEST, 200, 50},      {WM_KROVAN_INCREASE_ORDER_PRIORITY, 50, 600},
    {WM_KROVAN_ORDER_HISTORY, c_nWholeQueue, 0},          {WM_KROVAN_ORDER_CHECKSUM, 1000, 600},
    {WM_DUMBAR_REMOVE_HISTORY_REQUEST, c_nWholeQueue, 0}, {WM_KROVAN_BACKOFFICE_BALANCE, c_nWholeQueue, 0},
    {WM_KROVAN_REMOVE_ORDER_REQUEST, c_nWholeQueue, 0},   {WM_DUMBAR_REQUEST_HISTORY, 100, 0},
    {WM_DUMBAR_REQUEST_CARE_HISTORY, c_nWholeQueue, 0},
};

// The place of a queued kind's rule, which is that of its queue, walking the rules' ids.
constexpr std::optional<std::size_t> WalkQueueRules(TMessageID id) {
  for (std::size_t place = 0; place < std::size(c_arQueueRules); ++place) {
    if (c_arQueueRules[place].nID == id) return place;
  }
  return std::nullopt;
}

// For each id that the client takes, its rule's place, one past it, or 0 for an id of no queued kind: made once by the
// compiler, since every message that the client takes is looked up.
static_assert(std::size(c_arQueueRules) < 255);
constexpr auto c_arQueuePlaceById = [] {
  std::array<std::uint8_t, c_nLastMessage - c_nFirstMessage + 1> places{};
  for (TMessageID id = c_nFirstMessage; id <= c_nLastMessage; ++id) {
    if (const auto place = WalkQueueRules(id)) places[id - c_nFirstMessage] = static_cast<std::uint8_t>(*place + 1);
  }
  return places;
}();

constexpr std::optional<std::size_t> QueueRulePlace(TMessageID id) {
  if (id < c_nFirstMessage || id > c_nLastMessage) return std::nullopt;
  const std::uint8_t place = c_arQueuePlaceById[id - c_nFirstMessage];
  return place != 0 ? std::optional<std::size_t>(place - 1) : std::nullopt;
}

// The table answers as the walk does, for every id in its span and on either side of it, and for every rule's id,
// which shows that none lies outside the span.
constexpr bool QueueTableAnswersAsTheWalk() {
  for (TMessageID id = c_nFirstMessage - 1; id <= c_nLastMessage + 1; ++id) {
    if (QueueRulePlace(id) != WalkQueueRules(id)) return false;
  }
  for (const TQueueRule& rule : c_arQueueRules) {
    if (QueueRulePlace(rule.nID) != WalkQueueRules(rule.nID)) return false;
  }
  return true;
}
static_assert(QueueTableAnswersAsTheWalk());

struct TQueuedRequest {
  mutable TMessage Message;  // even reading a payload takes a message that is not const
};

bool NameSameAccount(const TQueuedRequest& a, const TQueuedRequest& b) {
  const auto& first = a.Message.Get<KrovanOrderHistoryRec>();
  const auto& second = b.Message.Get<KrovanOrderHistoryRec>();
  return first.nBrokerID == second.nBrokerID && first.strAccountID == second.strAccountID;
}

}  // namespace

class TKrovanClient::TRequestQueue : public TMessageQueueHandler<TQueuedRequest> {
 public:
  TRequestQueue(TThreadID thread, const TQueueRule& rule) : TMessageQueueHandler(thread, rule.nID), m_Rule(rule) {}

  TMessageID ID() const { return m_Rule.nID; }
  void AskForNextTurn() { Resend(m_Rule.nPause); }

  // Handles one batch, counting in `nTaken`. Whatever a request does, the rest get their turn.
  void TakeTurn(std::size_t& nTaken, const std::function<void(TMessage&)>& handle) {
    try {
      for (std::optional<TQueuedRequest> request; nTaken < m_Rule.nBatchSize && (request = Get());) {
        ++nTaken;
        handle(request->Message);
      }
    } catch (...) {
      AskForNextTurn();
      throw;
    }
    AskForNextTurn();
  }

 private:
  const TQueueRule m_Rule;
};

TKrovanClient::TKrovanClient(TWindowHandle parent, IPingManager& ping, TConnectionMode preferedMode)
    : TCustomClient(parent, ping, BrivantoServiceType::nstKrovan, preferedMode, 0) {
  m_Log("TKrovanClient.Create");
  AppendLogMessages("TKrovanClient           Thread:{} (#{:08X})", ThreadID(), ThreadID());
  m_ServerManager = std::make_unique<TServerListManager>(m_nstService, ConnectionMode(), m_nClientIndex);
  m_Processor = std::make_unique<TKrovanClientProcessor>(*this);
  m_nRcvAliveInterval = 20'000;
  // In the rules' order, which FindQueue relies on.
  for (const TQueueRule& rule : c_arQueueRules)
    m_lstQueues.push_back(std::make_unique<TRequestQueue>(ThreadID(), rule));
  if (m_ServerManager->Count() == 0) {
    const auto [nExchange, nFeed, nAssetType] = m_ServerManager->FilterExchange();
    TExceptionObject::SilentException(
        this, fmt::format("TKrovanClient.Create: ServerCount=0 FilterExchange={},{},{} Service={} ClientIndex={}",
                          BolsaToStr(nExchange), static_cast<int>(nFeed), static_cast<int>(nAssetType),
                          ServerTypeToStr(m_nstService), m_nClientIndex));
  }
  AppendLogMessages("TKrovanClient           Creation Completed");
}

TKrovanClient::~TKrovanClient() {
  StopThread();
  m_Log("TKrovanClient.Destroy");
}

// An order's answer passes this thread and its socket thread: both wait for it awake while it is awaited.
void TKrovanClient::ExecuteCreate() {
  TCustomClient::ExecuteCreate();
  TMessageLoop::Current().SetAwakeForAnswers(true, TAnswerWay::OutAndBack);
  SocketThread()->SetAwakeForAnswers();
}

TKrovanClientProcessor& TKrovanClient::Protocol() const { return static_cast<TKrovanClientProcessor&>(Processor()); }

bool TKrovanClient::CanSendMessage() const { return Processor().CanSendMessage(); }

void TKrovanClient::UpdateHandles() {
  TCustomClient::UpdateHandles();
  m_Log("TKrovanClient.UpdateHandles");
  Protocol().RoutingManagerHandle();
  Protocol().AlgoritmosManagerHandle();
}

void TKrovanClient::PostRequest(TMessage request) {
  // A request that a host's export hands over wakes this thread as the export ends, once the export has let go of the
  // engine lock: this thread, woken at once, would often be given the processor of the host's thread, which would then
  // hold that lock while the connector, woken for what this thread hands it, waited for it.
  const TPostsWakeAtExportEnd wakeAtEnd;
  TRequestQueue* queue = FindQueue(request.ID());
  if (!queue) {
    SafePost(ThreadID(), std::move(request));
  } else if (request.ID() == WM_KROVAN_INCREASE_ORDER_PRIORITY) {
    queue->TrySend({std::move(request)}, NameSameAccount);
  } else {
    queue->Send({std::move(request)});
  }
}

auto TKrovanClient::FindQueue(TMessageID id) const -> TRequestQueue* {
  const std::optional<std::size_t> place = QueueRulePlace(id);
  return place ? m_lstQueues[*place].get() : nullptr;
}

void TKrovanClient::ProcessMessage(TMessage& message) {
  const TMessageID id = message.ID();
  if (!InRange(id, c_nFirstMessage, c_nLastMessage)) return;
  // Timed from the thread's own reading at the message's start, and, unless a line is written in between, the end of
  // this timing ends the thread's too.
  const std::int64_t nThreadStart = TakeMessageStart();
  const std::int64_t nStart = nThreadStart != 0 ? nThreadStart : GetNanoTickCount();
  std::int64_t nBaseEnd = 0;
  Guarded(
      [&] {
        if (TRequestQueue* queue = FindQueue(id)) {
          DrainQueue(*queue);
        } else if (const TRequestHandler handler = FindRequestHandler(id)) {
          const TCustomClientProcessor::TMessageMoment moment(Protocol(), nStart);
          handler(Protocol(), message);
        } else {
          // The base's switch starts at this timing's start, and its reading at the end ends this timing too.
          nBaseEnd = ProcessMessageFrom(message, nStart);
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TKrovanClient.ProcessMessage : {} {}", GetWindowMessageName(id), error));
      });
  const std::int64_t nEnd = nBaseEnd != 0 ? nBaseEnd : GetNanoTickCount();
  if (const auto elapsed = nEnd - nStart; elapsed > c_nSlowMessageTime) {
    AppendLogPerformance("TKrovanClient.ProcessMessage : " + GetWindowMessageName(id), PerformanceLogType::pltKrovan,
                         elapsed);
  } else if (nThreadStart != 0) {
    EndMessage(nEnd);
  }
}

void TKrovanClient::HandleRequest(TMessage& request) {
  if (const TRequestHandler handler = FindRequestHandler(request.ID())) return handler(Protocol(), request);
  TCustomClient::ProcessMessage(request);
}

void TKrovanClient::DrainQueue(TRequestQueue& queue) {
  if (queue.ID() == WM_KROVAN_ORDER_CHECKSUM) return HandleKrovanRequestOrderChecksum(queue);
  if (queue.ID() == WM_KROVAN_BACKOFFICE_ACCOUNT_REQUEST) return HandleKrovanBackOfficeAccountRequest(queue);
  std::size_t nTaken = 0;
  queue.TakeTurn(nTaken, [this](TMessage& request) { HandleRequest(request); });
}

// No batch starts before the server has begun to answer the last. The turn is logged even when a request raised.
void TKrovanClient::HandleKrovanRequestOrderChecksum(TRequestQueue& queue) {
  std::size_t nTaken = 0;
  const auto logTurn = [&] {
    AppendLogRoteamento("TKrovanClient.HandleKrovanRequestOrderChecksum : Count={} Processed={} Waiting={}",
                        queue.Count(), nTaken, BoolToStr(Protocol().HistoryDownloads().WaitingChecksum()));
  };
  if (Protocol().HistoryDownloads().WaitingChecksum()) {
    queue.AskForNextTurn();
  } else {
    try {
      queue.TakeTurn(nTaken, [this](TMessage& request) { HandleRequest(request); });
    } catch (...) {
      logTurn();
      throw;
    }
  }
  logTurn();
}

void TKrovanClient::HandleKrovanBackOfficeAccountRequest(TRequestQueue& queue) {
  std::size_t nTaken = 0;
  std::string errors;
  queue.TakeTurn(nTaken, [&](TMessage& request) {
    Guarded([&] { HandleRequest(request); }, [&](const std::string& error) { errors += " " + error; });
  });
  if (!errors.empty())
    TExceptionObject::SilentException(this, "TKrovanClient.HandleKrovanBackOfficeAccountRequest : Error=" + errors);
}

void TKrovanClient::AfterCloseSocket(std::uint16_t errorCode) {
  TRequestQueue& priorities = *FindQueue(WM_KROVAN_INCREASE_ORDER_PRIORITY);
  AppendLogVelmar("TKrovanClient.AfterCloseSocket: Clearing HistoryPriority Count={}", priorities.Count());
  priorities.Clear();
  TCustomClient::AfterCloseSocket(errorCode);
}

}  // namespace velmar
