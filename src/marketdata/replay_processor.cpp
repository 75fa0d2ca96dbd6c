/*
 * Runs the client's side of market replay over one connection: requests go out, and the server's
 * answers are decoded into records and posted to the replay manager's window. A request made
 * before the connection can send waits in a pending list that StartDataRequest sends later. Once
 * sent, it moves to a waiting list, where the request's result gives it the replay's number, and a
 * status with that number then adds or removes the asset's translation. One timer watches over the
 * requests under way. Messages that are not about replay go to the base class.
 */
#include "marketdata/replay_processor.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "marketdata/zephel_client.h"
#include "marketdata/zephel_messages.h"
#include "model/market/exchange_manager.h"
#include "model/market/zephel_manager.h"
#include "net/socket_thread.h"

namespace velmar {
namespace {

using enum TZephelMessage;
using enum TReplayStatus;

constexpr std::uint32_t c_nRequestTimeout = 30'000;
// Marks a request as cleared; IsValid refuses it just as it refuses a date of zero.
constexpr TDateTime c_dtClearedRequest = -35560;
// A cross order needs both of its assets ready before the request timer may stop.
constexpr std::int32_t c_nCrossOrderAssets = 2;

// The values come straight from a byte of the server's message, so the order of the names must
// stay as it is.
VELMAR_ENUM(TRoomResult, std::uint8_t, rrRequest, rrAction, rrList, rrClientList, rrAssetList, rrStatus);

}  // namespace

void TZephelReplayClientProcessor::TReplayRequest::Clear() {
  AssetID = TAssetIdentifier::Clear();
  dtDate = c_dtClearedRequest;
}

bool TZephelReplayClientProcessor::TReplayRequest::IsValid() const {
  return !AssetID.IsClear() && dtDate != 0 && dtDate != c_dtClearedRequest;
}

// The timer is made disabled and first runs when ReplayRequest has sent something. Its callback
// holds this object's pointer.
TZephelReplayClientProcessor::TZephelReplayClientProcessor(TZephelClient& parent)
    : TZephelClientRTProcessor(parent, BrivantoServiceType::nstZephelReplay),
      m_tmrRequest(TVelmarTimer::Disabled("TZephelReplayClientProcessor.m_tmrRequest", c_nRequestTimeout,
                                          [this] { OnRequestReplayClock(); })) {}

TZephelReplayClientProcessor::~TZephelReplayClientProcessor() {
  // Stopped first, because the callback uses members that are about to go.
  m_tmrRequest.SetEnabled(false);
  ClearRequests();
}

std::int64_t TZephelReplayClientProcessor::ProcessMessage(TByteSpan frame, std::uint8_t id) {
  const TStopwatch watch;
  switch (TZephelMessage{id}) {
    case MsgReplayRequestResult: ProcessReplayRequest(frame); break;
    case MsgReplayActionResult: ProcessReplayAction(frame); break;
    case MsgReplayStatusResult: ProcessReplayStatus(frame); break;
    case MsgExchangeInfo: ProcessExchangeInfo(frame); break;
    case MsgReplayRoomResult: ProcessReplayRoomResult(frame); break;
    // The base class returns its own result, so the time of such a message is not noted here as
    // well.
    default: return TZephelClientRTProcessor::ProcessMessage(frame, id);
  }
  return NoteHandlingTime("TZephelReplayClientProcessor", id, watch.ElapsedNanos());
}

// The heartbeat waits for the connection, which starts it, as every send does.
void TZephelReplayClientProcessor::ExecuteCreate() {
  TZephelClientRTProcessor::ExecuteCreate();
  StopImAliveTimer();
}

// Besides switching the timer this forgets the assets counted as ready. Code that must keep the
// count, as between the two assets of a cross order, works on m_tmrRequest directly.
void TZephelReplayClientProcessor::SetTimer(bool enabled) {
  m_tmrRequest.SetEnabled(enabled);
  m_nAssets = 0;
}

// Sends the request, or keeps it for StartDataRequest while the connection cannot send. Only a
// request really sent starts the timer and enters the waiting list.
void TZephelReplayClientProcessor::ReplayRequest(const TAssetIdentifier& asset, TDateTime dtDate) {
  if (!CanSendMessage()) {
    m_lstPendingRequest.push_back({asset, dtDate});
    // With a new token the login is started here, as the kept request can only go out once the
    // connection can send.
    if (HasNewToken()) DoLogIn("TZephelReplayClientProcessor.ReplayRequest");
    m_Log("TZephelReplayClientProcessor.ReplayRequest: Delayed | Asset={} Date={} HasNewToken={}", asset.ToString(),
          DateTimeToLogStr(dtDate), BoolToStr(HasNewToken()));
    return;
  }
  SendRequest(BuildReplayRequest(asset, dtDate));
  // Not through SetTimer, which would clear the count when the second asset of a cross order is
  // requested after the first is ready.
  m_tmrRequest.SetEnabled(true);
  const auto* socket = SocketThread();
  SendStatistic(TVelmarStatisticType::stReplayRequest, asset.ToString(), DateTimeToLogStr(dtDate),
                socket ? socket->GetAddr() + " " + socket->GetPort() : "");
  m_bNewReplay = true;

  auto& waiting = m_lstWaitingRequest ? *m_lstWaitingRequest : m_lstWaitingRequest.emplace();
  // Both names are the requested asset at first, and -1 stands for a replay number not yet known.
  // ProcessReplayRequest later replaces the original name and the number.
  const TAssetIDTranslation entry{asset, asset, -1};
  // The search goes by the translated name, which stays as requested while the original one
  // changes. Asking for the same asset again thus starts its entry anew instead of adding a second
  // one.
  const auto same = std::ranges::find(waiting, asset, &TAssetIDTranslation::TranslatedAssetID);
  if (same == waiting.end()) {
    waiting.push_back(entry);
  } else {
    *same = entry;
  }
  m_Log("TZephelReplayClientProcessor.ReplayRequest: {} | {}", asset.ToString(), DateTimeToLogStr(dtDate));
}

void TZephelReplayClientProcessor::StartDataRequest() {
  TZephelClientRTProcessor::StartDataRequest();
  // The list is taken out before the loop, because ReplayRequest adds to m_lstPendingRequest if
  // the connection still cannot send, and that would change the list being walked.
  for (auto& request : std::exchange(m_lstPendingRequest, {})) {
    if (!request.IsValid()) continue;
    ReplayRequest(request.AssetID, request.dtDate);
    request.Clear();
  }
  m_Log("TZephelReplayClientProcessor.StartDataRequest");
}

// Only requests not yet sent are dropped; those waiting for an answer stay.
void TZephelReplayClientProcessor::ClearRequests() {
  m_lstPendingRequest.clear();
  m_Log("TZephelReplayClientProcessor.ClearRequests");
}

void TZephelReplayClientProcessor::ReplayAction(const TReplayActionRequestRec& request) {
  // An action is not kept for later as a request is: while the connection cannot send, it is
  // dropped without a log line. The status and room calls below do the same.
  if (!CanSendMessage()) return;
  SendRequest(BuildReplayAction(request));
  m_Log.Performance(fmt::format("TZephelReplayClientProcessor.ReplayAction: Send {} Date={} AgentID={}",
                                ReplayActionToStr(request.Action), DateTimeToLogStr(request.dtDate), request.nAgentID),
                    0);
}

void TZephelReplayClientProcessor::ReplayStatus(std::uint8_t nExchange, std::int32_t nReplayID) {
  if (CanSendMessage()) SendRequest(BuildReplayStatusRequest(nExchange, nReplayID));
}

void TZephelReplayClientProcessor::ReplayRoomRequest(const std::string& strRoomName, std::uint8_t nExchange) {
  if (CanSendMessage()) SendRequest(BuildReplayRoomRequest(strRoomName, nExchange));
}

void TZephelReplayClientProcessor::ReplayRoomAction(const ReplayRoomActionRequestRec& request) {
  if (CanSendMessage()) SendRequest(BuildReplayRoomAction(request));
}

// Gives the waiting entry its replay number. A status message carries only the exchange and that
// number, so without this step TakeWaitingRequest could not find the entry.
void TZephelReplayClientProcessor::ProcessReplayRequest(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  ReplayRequestResultRec result;
  result.AssetID.nBolsa = in.GetByteFromBuffer();
  result.AssetID.strTicker = in.GetStringFromBuffer();
  result.nReplayID = in.GetIntegerFromBuffer();
  result.bResult = in.GetBooleanFromBuffer();
  result.strMsg = in.GetStringFromBuffer();
  m_Log("TZephelReplayClientProcessor.ProcessReplayRequest: {} Result={}", result.AssetID.ToString(),
        BoolToStr(result.bResult));
  // The server's ticker is the requested one with its replay's suffix.
  if (m_lstWaitingRequest) {
    for (auto& entry : *m_lstWaitingRequest) {
      if (!result.AssetID.strTicker.starts_with(entry.OriginalAssetID.strTicker)) continue;
      // From here on the entry maps the server's name to the requested one. A request for ABC
      // answered as ABCx with number 7 becomes original ABCx, translated ABC, number 7.
      entry.OriginalAssetID = result.AssetID;
      entry.nReplayID = result.nReplayID;
    }
  }
  // The result is moved away here, so the log and the waiting list must be done with it before.
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_REQUEST_RESULT, std::move(result));
}

void TZephelReplayClientProcessor::ProcessReplayAction(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  TReplayActionRequestResultRec result;
  // The message names no ticker, so only the exchange of the asset is filled in.
  result.AssetID.nBolsa = in.GetByteFromBuffer();
  result.nReplayID = in.GetIntegerFromBuffer();
  result.bResult = in.GetBooleanFromBuffer();
  result.strMsg = in.GetStringFromBuffer();
  result.Action = TReplayAction{in.GetByteFromBuffer()};
  result.nSpeed = in.GetIntegerFromBuffer();
  result.dtDate = in.GetDateFromBuffer();
  m_Log.Performance(fmt::format("TZephelReplayClientProcessor.ProcessReplayAction: Received {} AssetID: {} Msg: {}",
                                ReplayActionToStr(result.Action), result.AssetID.ToString(), result.strMsg),
                    0);
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ACTION_RESULT, std::move(result));
}

void TZephelReplayClientProcessor::ProcessReplayStatus(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  // The initializers run in the order written, which is the order of the message.
  ReplayStatusResultRec status{.nExchange = in.GetByteFromBuffer(), .nReplayID = in.GetIntegerFromBuffer()};
  status.Status = TReplayStatus{in.GetByteFromBuffer()};
  status.nProgress = in.GetIntegerFromBuffer();
  status.nSpeed = in.GetIntegerFromBuffer();
  status.dtStart = in.GetDateTimeFromBuffer();
  // The flag is read only when there is a start time; without one, bCanGoBack keeps its default.
  if (status.dtStart != 0) status.bCanGoBack = in.GetBooleanFromBuffer();

  m_Log("TZephelReplayClientProcessor.ProcessReplayStatus:  ID={} CanGoBack={}", status.nReplayID,
        BoolToStr(status.bCanGoBack));
  if (status.Status != resWaitingGoTo) {
    m_Log("TZephelReplayClientProcessor.ProcessReplayStatus : Rcvd : {} : {} : {}", status.nReplayID,
          ReplayResultToStr(status.Status), DateTimeToLogStr(status.dtStart));
  }
  // Only these two statuses settle a request. The others, such as waiting, leave its entry in the
  // list.
  if (IsOneOf(status.Status, resOk, resNotAvailable)) TakeWaitingRequest(status);
  CountReadyAsset(status.Status);
  // Posted last, so that the translation is already added or removed when the manager learns of
  // the status.
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_STATUS_RESULT, status);
}

// A ready request gets its translation; a refused one loses it.
void TZephelReplayClientProcessor::TakeWaitingRequest(const ReplayStatusResultRec& status) {
  std::optional<TAssetIDTranslation> entry;
  if (m_lstWaitingRequest) {
    auto& waiting = *m_lstWaitingRequest;
    // Entries without a result yet still hold -1, so the number of a real replay does not match
    // them.
    if (const auto found = std::ranges::find(waiting, status.nReplayID, &TAssetIDTranslation::nReplayID);
        found != waiting.end()) {
      // Copied out before the erase, as the translation calls below still need both names.
      entry = *found;
      waiting.erase(found);
    }
    if (waiting.empty()) m_lstWaitingRequest.reset();
  }

  auto& translations = ZephelManager();
  if (status.Status == resNotAvailable) {
    // A refused replay with no waiting entry, for instance one that was ready earlier, is removed
    // by its number instead of its names.
    if (entry)
      return translations.RemoveAssetIDTranslation(entry->OriginalAssetID, entry->TranslatedAssetID, &m_Client);
    return translations.RemoveAssetIDTranslation(status.nReplayID, &m_Client);
  }
  if (entry) {
    return translations.AddAssetIDTranslation(entry->OriginalAssetID, entry->TranslatedAssetID, &m_Client,
                                              status.nReplayID);
  }
  // A replay may report ready again after its entry was taken the first time. That is in order as
  // long as its translation exists; a number known to neither list is reported.
  if (!translations.HasTranslation(status.nReplayID)) {
    RaiseUnexpected(fmt::format("TZephelReplayClientProcessor.ProcessReplayStatus: Replay not Found | ReplayID={}",
                                status.nReplayID));
  }
}

// Decides from each status whether the request timer stops or starts over. For a plain request the
// first ready asset stops it. For a cross order the first one makes the count 1 and restarts the
// timer, so the second asset gets the full time; the second makes it 2 and stops it, which also
// sets the count back to 0.
void TZephelReplayClientProcessor::CountReadyAsset(TReplayStatus status) {
  if (status == resOk) {
    ++m_nAssets;
    if (!m_bIsCrossOrder || m_nAssets == c_nCrossOrderAssets) {
      SetTimer(false);
    } else if (m_nAssets == 1) {
      m_tmrRequest.Restart();
    }
  } else if (status == resNotAvailable) {
    // One refusal ends the wait, for a cross order too, whatever the other asset does.
    SetTimer(false);
  } else if (status == resWaiting && m_tmrRequest.Enabled()) {
    m_tmrRequest.Restart();
  }
}

// The replay server describes its own exchanges, replay exchanges among them, and they replace what the connection
// knew. The tables of the other threads stay as they are.
void TZephelReplayClientProcessor::ProcessExchangeInfo(TByteSpan frame) {
  auto& exchanges = ExchangeManager();
  // Only the first description clears the table. The later ones add to it, so clearing each time
  // would leave just the last exchange.
  if (std::exchange(m_bFirstServerExchange, false)) exchanges.Clear();
  auto& in = DecodeFrom(frame, c_nLongHeader);
  ExchangeInfoRec info{.nExchange = in.GetByteFromBuffer(), .bNew = true};
  info.strName = in.GetStringFromBuffer();
  info.bReplay = in.GetBooleanFromBuffer();
  info.nReplayOriginalExchange = in.GetByteFromBuffer();
  m_Log("TZephelReplayClientProcessor.ProcessExchangeInfo: IsReplay: {} Bolsa: {} {}", BoolToStr(info.bReplay),
        info.strName, BolsaToStr(info.nExchange));
  exchanges.AddExchangeInfo(info);
}

void TZephelReplayClientProcessor::ProcessReplayRoomResult(TByteSpan frame) {
  auto& in = DecodeFrom(frame, c_nLongHeader);
  // These two values are not used, but they must be read to bring the decoder to the kind of
  // result.
  in.GetByteFromBuffer();
  in.GetIntegerFromBuffer();
  switch (TRoomResult{in.GetByteFromBuffer()}) {
    case TRoomResult::rrRequest: {
      ReplayRoomRequestResultRec result{.strID = in.GetStringFromBuffer()};
      result.bResult = in.GetBooleanFromBuffer();
      result.strMsg = in.GetStringFromBuffer();
      SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ROOM_REQUEST_RESULT, std::move(result));
      break;
    }
    case TRoomResult::rrAction: {
      ReplayRoomActionResultRec result{.Action = TReplayRoomAction{in.GetByteFromBuffer()}};
      result.strRoomID = in.GetStringFromBuffer();
      result.bResult = in.GetBooleanFromBuffer();
      result.strMsg = in.GetStringFromBuffer();
      SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ROOM_ACTION_RESULT, std::move(result));
      // The log marks this answer as one not expected, yet its result has been posted all the
      // same.
      AppendLogError("TZephelReplayClientProcessor.ProcessReplayRoomActionResult : Não deveria existir essa chamada.");
      break;
    }
    // The flag for the last part is read here, and the reader goes on in m_Decoder right behind
    // it.
    case TRoomResult::rrList: ReadRoomList(in.GetBooleanFromBuffer()); break;
    case TRoomResult::rrClientList: ReadRoomClientList(in.GetBooleanFromBuffer()); break;
    case TRoomResult::rrAssetList: ReadRoomAssetList(in.GetBooleanFromBuffer()); break;
    case TRoomResult::rrStatus: {
      ReplayRoomStatusResultRec result{.strRoomName = in.GetStringFromBuffer()};
      result.strRoomID = in.GetStringFromBuffer();
      result.bClient = in.GetBooleanFromBuffer();
      SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ROOM_STATUS_RESULT, std::move(result));
      AppendLogError("TZephelReplayClientProcessor.ProcessReplayRoomStatusResult : Não deveria existir essa chamada.");
      break;
    }
  }
}

// A list may come in several parts. Each adds its rows to the same list, which is posted only with
// the last part.
void TZephelReplayClientProcessor::ReadRoomList(bool bIsLast) {
  auto& list = m_lstRcvdReplayRoomList ? *m_lstRcvdReplayRoomList : m_lstRcvdReplayRoomList.emplace();
  while (!m_Decoder.AtEndByte()) {
    ReplayRoomListItem item{.strRoomName = m_Decoder.GetStringFromBuffer()};
    item.strRoomID = m_Decoder.GetStringFromBuffer();
    list.push_back(std::move(item));
  }
  if (!bIsLast) return;
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ROOM_LIST_RESULT, std::move(list));
  // The move leaves an emptied list in place; the reset drops it, so the next first part makes a
  // new one.
  m_lstRcvdReplayRoomList.reset();
}

void TZephelReplayClientProcessor::ReadRoomClientList(bool bIsLast) {
  auto& list = m_lstRcvdReplayRoomClientList ? *m_lstRcvdReplayRoomClientList : m_lstRcvdReplayRoomClientList.emplace();
  while (!m_Decoder.AtEndByte()) {
    ReplayRoomClientItem item{.strName = m_Decoder.GetStringFromBuffer()};
    item.strID = m_Decoder.GetStringFromBuffer();
    list.push_back(std::move(item));
  }
  if (!bIsLast) return;
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ROOM_CLIENT_LIST_RESULT, std::move(list));
  m_lstRcvdReplayRoomClientList.reset();
}

// The replay exchange names the translated and the original asset; the other exchange, the reference.
void TZephelReplayClientProcessor::ReadRoomAssetList(bool bIsLast) {
  auto& in = m_Decoder;
  auto& list = m_lstRcvdReplayRoomAssetList ? *m_lstRcvdReplayRoomAssetList : m_lstRcvdReplayRoomAssetList.emplace();
  while (!in.AtEndByte()) {
    auto original = in.GetStringFromBuffer();
    const auto exchangeA = in.GetByteFromBuffer();
    auto replay = in.GetStringFromBuffer();
    const auto exchangeB = in.GetByteFromBuffer();
    // The replay ticker is used twice: copied here and moved only in the last initializer. As they
    // run from left to right, the copy is made before the string is emptied.
    ReplayRoomAssetItem item{.TranslatedAssetID = {replay, exchangeB},
                             .OriginalAssetID = {std::move(original), exchangeB},
                             .bActive = true,
                             .dtReplayDate = DateOf(in.GetDateFromBuffer()),
                             .RefAssetID = {std::move(replay), exchangeA}};
    item.nReplayID = in.GetIntegerFromBuffer();
    item.Status = TReplayStatus{in.GetByteFromBuffer()};
    item.nSpeed = in.GetIntegerFromBuffer();
    item.nProgress = in.GetIntegerFromBuffer();
    list.push_back(std::move(item));
  }
  AppendLogError("TZephelReplayClientProcessor.ProcessReplayRoomAssetListResult : Não deveria existir essa chamada.");
  if (!bIsLast) return;
  // As with the other room lists, the rows of all parts go out together and the list is then
  // dropped.
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_ROOM_ASSET_LIST_RESULT, std::move(list));
  m_lstRcvdReplayRoomAssetList.reset();
}

// Runs when no status came in time. It stops the timer, so one wait gives one message, but leaves
// the waiting entries, so a late status can still find its request.
void TZephelReplayClientProcessor::OnRequestReplayClock() {
  SetTimer(false);
  SafePostMessage(g_ReplayManagerHandle, WM_REPLAY_REQUEST_TIMER);
  m_Log("TZephelReplayClientProcessor.OnRequestReplayClock: timeout replay request");
}

// Parts of room lists received so far are dropped, or the first part of a new list would be added
// to the rows of an unfinished one. Pending and waiting requests are not touched.
void TZephelReplayClientProcessor::FreeHistoricLists() {
  TZephelClientRTProcessor::FreeHistoricLists();
  m_lstRcvdReplayRoomList.reset();
  m_lstRcvdReplayRoomClientList.reset();
  m_lstRcvdReplayRoomAssetList.reset();
}

}  // namespace velmar
