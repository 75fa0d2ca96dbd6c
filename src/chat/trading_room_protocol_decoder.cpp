// The core of the trading-room protocol: the pending requests, the frames, the dispatch, the reset on a disconnection
// and the resend after the next login.

#include "chat/trading_room_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <ranges>

#include "chat/channel_message_history.h"
#include "chat/trading_room_protocol_internal.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "hub/info/info_client_processor.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TPendingMessageType;

constexpr std::int64_t c_nSlowMessageTime = 500'000'000;
constexpr std::uint32_t c_nHistoryTimeout = 20'000;
constexpr std::uint32_t c_nChecksumTimeout = 90'000;
constexpr std::uint32_t c_nCreateChannelTimeout = 10'000;
constexpr std::size_t c_nMaxBasicInfoInFlight = 25;

// Whether this computer was last found in a listed domain; the channel manager hears of every change.
std::atomic<bool> g_bBlockedDomainMachine = false;

}  // namespace

TTradingRoomProtocolDecoder::TFrameReader::TFrameReader(TByteSpan frame)
    : TByteReader(frame.first(frame.empty() ? 0 : frame.size() - 1)) {
  Seek(std::min<std::size_t>(5, Size()));
}

std::string TTradingRoomProtocolDecoder::TFrameReader::Text() {
  const std::uint16_t count = Word();
  if (!Has(count)) throw EReadError("Stream read error");
  const auto bytes = AsChars(Bytes(count));
  if (!IsValidUtf8(bytes)) throw EReadError(fmt::format("Invalid UTF-8 text at {}", Position() - count));
  return std::string(bytes);
}

std::string TTradingRoomProtocolDecoder::TFrameReader::LenientText(const void* reporter) {
  const std::uint16_t count = Word();
  const std::size_t start = Position();
  if (!Has(count)) throw EReadError("Stream read error");
  const auto bytes = AsChars(Bytes(count));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  TExceptionObject::SilentException(
      reporter, fmt::format("BufferReadString2UTF8: nStart: {} | No mapping for the Unicode character", start));
  return {};
}

bool TTradingRoomProtocolDecoder::PendingSendMsg::IsDownload() const {
  using enum TChannelRequestType;
  if (MsgType == TPendingMessageType::UserRequest) {
    return UserReq == TUserRequestType::urtPhotoDownload || UserReq == TUserRequestType::urtSmallPhotoDownload;
  }
  if (MsgType != TPendingMessageType::ChannelRequest) return false;
  return IsOneOf(ChannelReq, crtPhotoDownload, crtFileDownload, crtFileThumbnailDownload, crtSmallPhotoDownload);
}

bool TTradingRoomProtocolDecoder::PendingSendMsg::IsUpload() const {
  if (MsgType == UserPhotoUpdate || MsgType == ChannelPhotoUpdate) return true;
  return MsgType == TPendingMessageType::ChannelNewMessage && !strPath.empty();
}

bool TTradingRoomProtocolDecoder::PendingSendMsg::IsUserBasicInfo() const {
  return MsgType == TPendingMessageType::UserRequest && UserReq == TUserRequestType::urtBasicInfo;
}

bool TTradingRoomProtocolDecoder::PendingSendMsg::IsChannelBasicInfo() const {
  return MsgType == TPendingMessageType::ChannelRequest && ChannelReq == TChannelRequestType::crtBasicInfo;
}

std::string TTradingRoomProtocolDecoder::PendingSendMsg::ToString() const {
  std::string text;
  switch (MsgType) {
    case TPendingMessageType::UserRequest:
      text = fmt::format("[UserRequest] | User={} UserReq={}", nID, UserRequestTypeToString(UserReq));
      break;
    case UserChangeInfo:
      text = "[UserChangeInfo] | " + (Data<UserExtendedInfoRec>() ? Data<UserExtendedInfoRec>()->ToString() : "");
      break;
    case UserPhotoUpdate:
      text =
          fmt::format("[UserPhotoUpdate] | User={} Path=\"{}\" FileID={} FilePos={}", nID, strPath, nFileID, nFilePos);
      break;
    case TPendingMessageType::SearchUser:
      text = fmt::format("[SearchUser] | Path=\"{}\" StartPos={} ItemCount={} Filter={}", strPath, nStartPos,
                         nItemCount, SearchFilterTypeToString(Filter));
      break;
    case TPendingMessageType::ChannelRequest:
      text = "[ChannelRequest] | " + (Data<ChannelRequestRec>() ? Data<ChannelRequestRec>()->ToString() : "");
      break;
    case ChannelChangeInfo:
      text =
          "[ChannelChangeInfo] | " + (Data<ChannelExtendedInfoRec>() ? Data<ChannelExtendedInfoRec>()->ToString() : "");
      break;
    case ChannelCreate:
      text =
          "[ChannelCreate] | " + (Data<ChannelCreateRequestRec>() ? Data<ChannelCreateRequestRec>()->ToString() : "");
      break;
    case TPendingMessageType::ChannelNewMessage:
      text = fmt::format("[NewMessage] | FileID={} FilePos={} | {}", nFileID, nFilePos,
                         Data<ChannelNewMessageToSendRec>() ? Data<ChannelNewMessageToSendRec>()->ToString() : "");
      break;
    case ChannelPhotoUpdate:
      text = fmt::format("[ChannelPhotoUpdate] | Channel={} Path=\"{}\" FileID={} FilePos={}", nID, strPath, nFileID,
                         nFilePos);
      break;
    case TPendingMessageType::ChannelMessageAction:
      text = "[MessageAction] | " +
             (Data<ChannelMessageActionToSendRec>() ? Data<ChannelMessageActionToSendRec>()->ToString() : "");
      break;
    case FileHistory:
      if (const auto* request = Data<TChannelFileHistoryRequest>()) {
        text = fmt::format("[FileHistory] | Channel: {} | FinalMsg: {} | Count: {}", request->nChannelID,
                           request->nFinalMsgID, request->nDesiredCount);
      } else {
        text = "[FileHistory]";
      }
      break;
    case StreamingInfo:
      text = "[StreamingInfo] | " + (Data<TStreamingInfoRec>() ? Data<TStreamingInfoRec>()->ToString() : "");
      break;
    case STUNServerRequest:
      text = fmt::format("[STUNServerRequest] | Version={}", Data<std::int32_t>() ? *Data<std::int32_t>() : 0);
      break;
    case ChannelSearchMember:
      if (const auto* request = Data<ChannelMemberSearchRequest>()) {
        text = fmt::format("[ChannelSearchMember] | Channel: {}StartItem={}ItemCount={} Key=\"{}\"",
                           request->nChannelID, request->nStartItem, request->nItemCount, request->strSearchKey);
      } else {
        text = "[ChannelSearchMember]";
      }
      break;
    case UserStatusRequest:
      text = fmt::format("[UserStatusRequest] | Channel={}",
                         Data<TUserStatusRequest>() ? Data<TUserStatusRequest>()->nChannelID : -1);
      break;
    case UserChecksumRequest:
      if (const auto* users = Data<std::vector<TUserInfoChecksum>>()) {
        text = fmt::format("[UserChecksumRequest] | Count={}", users->size());
      } else {
        text = "[UserChecksumRequest]";
      }
      break;
    default: text = "[Unknown]"; break;
  }
  return fmt::format("{} | RequestID={} Sent={} Remove={}", text, nRequestID, BoolToStr(bSent), BoolToStr(bRemove));
}

TTradingRoomProtocolDecoder::TTradingRoomProtocolDecoder(TInfoClientProcessor& a_Parent, TInfoClient& a_Client)
    : m_Parent(a_Parent), m_Client(a_Client) {
  Guarded("TTradingRoomProtocolDecoder.Create", [&] {
    m_strTempFileDir = GetUserDirPath() + "database/chat/temp/";
    if (DirectoryExists(m_strTempFileDir)) DeleteDirectoryTree(m_strTempFileDir);
    ForceDirectories(m_strTempFileDir);
  });
}

TTradingRoomProtocolDecoder::~TTradingRoomProtocolDecoder() { ResetTradingRoom(true); }

void TTradingRoomProtocolDecoder::ExecuteCreate() {
  m_tmrHistory.Create([this] {
    return TVelmarTimer::Disabled("TTradingRoomProtocolDecoder.m_tmrHistory", c_nHistoryTimeout,
                                  [this] { TimerHistoryProc(); });
  });
  m_tmrChecksum.Create([this] {
    return TVelmarTimer::Disabled("TTradingRoomProtocolDecoder.m_tmrChecksum", c_nChecksumTimeout,
                                  [this] { TimerChecksumProc(); });
  });
  m_tmrCreateChannel.Create([this] {
    return TVelmarTimer::Disabled("TTradingRoomProtocolDecoder.m_tmrCreateChannel", c_nCreateChannelTimeout,
                                  [this] { TimerChannelCreateProc(); });
  });
}

void TTradingRoomProtocolDecoder::ExecuteDestroy() {
  for (auto* timer : {&m_tmrHistory, &m_tmrChecksum, &m_tmrCreateChannel}) {
    if (*timer) (*timer)->SetEnabled(false);
    timer->Reset();
  }
}

void TTradingRoomProtocolDecoder::Disconnect() { ResetTradingRoom(false); }

void TTradingRoomProtocolDecoder::ServiceConnected() {
  m_bUserReset = true;
  m_bChannelListReset = true;
}

void TTradingRoomProtocolDecoder::Connected() {
  const bool blocked = IsComputerInListedDomain();
  if (g_bBlockedDomainMachine.exchange(blocked) == blocked) return;
  if (const auto window = ChannelManagerWindow(); window != NoWindow) {
    SafePostMessage(window, WM_CHANNELMANAGER_CHANNEL_BLOCK_STATE_CHANGE);
  }
}

bool TTradingRoomProtocolDecoder::CanSendRequest() const { return m_Parent.IsSocketConnected(); }

bool TTradingRoomProtocolDecoder::CanStartDownload(const PendingSendMsg& msg) const {
  if (!msg.IsDownload()) return true;
  return std::ranges::none_of(m_lstPendingMessages, [&](const auto& other) {
    return other->nRequestID != msg.nRequestID && other->bSent && other->IsDownload();
  });
}

bool TTradingRoomProtocolDecoder::CanStartUpload(const PendingSendMsg& msg) const {
  if (!msg.IsUpload()) return true;
  return std::ranges::none_of(m_lstPendingMessages, [&](const auto& other) {
    return other->nRequestID != msg.nRequestID && other->bSent && other->IsUpload();
  });
}

bool TTradingRoomProtocolDecoder::CanSendBasicInfoRequest(const PendingSendMsg& msg) const {
  const bool user = msg.IsUserBasicInfo();
  if (!user && !msg.IsChannelBasicInfo()) return true;
  const auto inFlight = std::ranges::count_if(m_lstPendingMessages, [&](const auto& other) {
    return other->nRequestID != msg.nRequestID && other->bSent &&
           (user ? other->IsUserBasicInfo() : other->IsChannelBasicInfo());
  });
  return static_cast<std::size_t>(inFlight) < c_nMaxBasicInfoInFlight;
}

std::unique_ptr<TTradingRoomProtocolDecoder::PendingSendMsg> TTradingRoomProtocolDecoder::NewPendingSendMsg(
    TPendingMessageType kind) const {
  auto msg = std::make_unique<PendingSendMsg>();
  msg->MsgType = kind;
  return msg;
}

TTradingRoomProtocolDecoder::PendingSendMsg& TTradingRoomProtocolDecoder::AddPending(
    std::unique_ptr<PendingSendMsg> msg) {
  return *m_lstPendingMessages.emplace_back(std::move(msg));
}

TTradingRoomProtocolDecoder::PendingSendMsg* TTradingRoomProtocolDecoder::FindPendingMessage(
    std::int64_t nRequestID) const {
  if (nRequestID < 0) return nullptr;
  const auto found = std::ranges::find(m_lstPendingMessages, nRequestID, &PendingSendMsg::nRequestID);
  return found == m_lstPendingMessages.end() ? nullptr : found->get();
}

std::unique_ptr<TTradingRoomProtocolDecoder::PendingSendMsg> TTradingRoomProtocolDecoder::TakePendingMessage(
    std::int64_t nRequestID) {
  if (nRequestID < 0) return nullptr;
  const auto found = std::ranges::find(m_lstPendingMessages, nRequestID, &PendingSendMsg::nRequestID);
  if (found == m_lstPendingMessages.end()) return nullptr;
  auto msg = std::move(*found);
  m_lstPendingMessages.erase(found);
  return msg;
}

void TTradingRoomProtocolDecoder::RequestDone(std::int64_t nRequestID) {
  if (nRequestID < 0) return;
  if (const auto msg = TakePendingMessage(nRequestID)) {
    AppendLogChat("TTradingRoomProtocolDecoder.RequestDone: {}", msg->ToString());
  } else {
    AppendLogChat("TTradingRoomProtocolDecoder.RequestDone: RequestID={}", nRequestID);
  }
}

std::optional<bool> TTradingRoomProtocolDecoder::SendFrame(std::string_view operation, const PendingSendMsg* entry,
                                                           const std::function<void(TByteWriter&)>& writeBody) {
  std::array<std::uint8_t, c_nTradingRoomFrameLimit> buffer;
  TByteWriter out(buffer);
  try {
    BeginInfoFrame(out, TInfoRequest::TradingRoom);
    writeBody(out);
    EndInfoFrame(out);
  } catch (const EWriteError&) {
    AppendLogError("TTradingRoomProtocolDecoder.{}: TooLarge | {}", operation, entry ? entry->ToString() : "");
    return std::nullopt;
  }
  return m_Parent.SendMessageToServer(out.Written());
}

bool TTradingRoomProtocolDecoder::SendFrameOrDrop(std::string_view operation, PendingSendMsg& entry,
                                                  const std::function<void(TByteWriter&)>& writeBody) {
  const auto sent = SendFrame(operation, &entry, writeBody);
  if (!sent) {
    RequestDone(entry.nRequestID);
    return false;
  }
  entry.bSent = *sent;
  return true;
}

TWindowHandle TTradingRoomProtocolDecoder::ChannelManagerWindow() const { return m_Parent.GetChannelManagerHandle(); }

TWindowHandle TTradingRoomProtocolDecoder::UserManagerWindow() const { return m_Parent.GetUserManagerHandle(); }

TThreadID TTradingRoomProtocolDecoder::ChatDaemonThread() const { return m_Parent.GetChatDaemonThread(); }

// Each old entry goes again through the operation that made it, as a new request with a new id.
void TTradingRoomProtocolDecoder::ResendPendingMessages() {
  if (m_lstPendingMessages.empty()) return;
  auto old = std::exchange(m_lstPendingMessages, {});
  for (auto& entry : old) {
    switch (entry->MsgType) {
      case TPendingMessageType::UserRequest:
        this->UserRequest(entry->UserReq, nullptr, entry->strName, 0, entry->nID);
        break;
      case UserPhotoUpdate: RequestUserPhotoUpdate(entry->strPath, entry->nID); break;
      case ChannelPhotoUpdate: RequestChannelPhotoUpdate(entry->strPath, entry->nID); break;
      case STUNServerRequest:
        RequestSTUNServerList(entry->Data<std::int32_t>() ? *entry->Data<std::int32_t>() : 0);
        break;
      case UserChangeInfo: RequestUserChangeInfo(std::move(*entry->Data<UserExtendedInfoRec>())); break;
      case TPendingMessageType::SearchUser: this->SearchUser(std::move(*entry->Data<SearchRequestRec>())); break;
      case TPendingMessageType::ChannelRequest:
        this->ChannelRequest(std::move(*entry->Data<ChannelRequestRec>()), nullptr);
        break;
      case ChannelChangeInfo: RequestChannelChangeInfo(std::move(*entry->Data<ChannelExtendedInfoRec>())); break;
      case ChannelCreate: RequestChannelCreate(std::move(*entry->Data<ChannelCreateRequestRec>())); break;
      case TPendingMessageType::ChannelNewMessage:
        this->ChannelNewMessage(std::move(*entry->Data<ChannelNewMessageToSendRec>()));
        break;
      case TPendingMessageType::ChannelMessageAction:
        this->ChannelMessageAction(std::move(*entry->Data<ChannelMessageActionToSendRec>()));
        break;
      case FileHistory: RequestChannelFileHistory(*entry->Data<TChannelFileHistoryRequest>(), nullptr); break;
      case StreamingInfo: SendStreamingInfo(std::move(*entry->Data<TStreamingInfoRec>())); break;
      case ChannelSearchMember:
        RequestChannelSearchMember(std::move(*entry->Data<ChannelMemberSearchRequest>()));
        break;
      case UserStatusRequest: SendUserStatusRequest(*entry->Data<TUserStatusRequest>(), nullptr); break;
      case UserChecksumRequest: {
        auto* users = entry->Data<std::vector<TUserInfoChecksum>>();
        SendUserChecksumRequest(users ? std::move(*users) : std::vector<TUserInfoChecksum>{}, nullptr);
        break;
      }
      default: break;
    }
  }
}

void TTradingRoomProtocolDecoder::ResetTradingRoom(bool a_bClearPendingMessages) {
  if (a_bClearPendingMessages) {
    m_lstPendingMessages.clear();
  } else {
    std::erase_if(m_lstPendingMessages, [](const auto& msg) {
      return msg->MsgType == TPendingMessageType::ChannelNewMessage ||
             (msg->MsgType == TPendingMessageType::ChannelRequest &&
              msg->ChannelReq == TChannelRequestType::crtMessageTyping);
    });
  }
  m_dictHistoryFilesChannel.clear();
  m_dictHistoryFilesUser.clear();
  m_lstUserSearchResult.reset();
  m_lstUserChannels.reset();
  m_lstChannelMessageChecksum.reset();
  // Every transfer starts over: a download asked again from where it stood would arrive without its head.
  for (auto& msg : m_lstPendingMessages | std::views::reverse) {
    msg->nFilePos = 0;
    if (msg->IsDownload()) {
      msg->nFileSize = 0;
      if (auto* request = msg->Data<ChannelRequestRec>()) request->nValue1 = 0;
    }
    msg->bSent = false;
  }
  m_Stream.clear();
  m_nFileRequestID = -1;
  m_lstMsgHistoryRequests.clear();
  m_lstMsgChecksumRequests.clear();
  m_MsgChannelCreateRequest = -1;
  m_lstTimeoutedRequests.clear();
  m_pCurrentHistoryRequest.reset();
  m_lstMsgReactionList.reset();
  m_lstMsgReadList.reset();
  m_dctStreamingInfo.clear();
  m_dctUserAttributeChange.clear();
  m_dctChannelUserSearch.clear();
  m_lstPinnedList.reset();
  m_strSTUNAddress.clear();
  AppendLogChat("TTradingRoomProtocolDecoder.Reset: ClearPending {}", BoolToStr(a_bClearPendingMessages));
}

void TTradingRoomProtocolDecoder::ProcessMessage(TByteSpan frame) {
  const TStopwatch watch;
  const std::uint8_t subType = frame.size() > 4 ? frame[4] : 0;
  try {
    TFrameReader in(frame);
    switch (subType) {
      case 1: ProcessRequestResult(in); break;
      case 2: ProcessUserBasicInfo(in); break;
      case 3: ProcessUserExtendedInfo(in); break;
      case 5: ProcessSearchResult(in); break;
      case 6: ProcessChannelListDeprecated(in); break;
      case 7: ProcessChannelCreateResult(in); break;
      case 8: ProcessChannelBasicInfo(in); break;
      case 9: ProcessChannelExtendedInfo(in); break;
      case 11: ProcessChannelNewMessage(in); break;
      case 12: ProcessChannelMessageChecksum(in); break;
      case 13: ProcessChannelMessageHistory(in); break;
      case 14: ProcessChannelFileAck(in); break;
      case 15: ProcessChannelFileDownload(in); break;
      case 16: ProcessChannelUserStatus(in); break;
      case 17: ProcessChannelMessageReactionList(in); break;
      case 18: ProcessChannelMessageReadList(in); break;
      case 19: ProcessFileHistoryUser(in); break;
      case 20: ProcessStreamingInfo(in); break;
      case 21: ProcessSTUNServerList(in); break;
      case 22: ProcessUpdateUsersAttribute(in); break;
      case 23: ProcessAllUserChannelStatus(in); break;
      case 24: ProcessChannelList(in); break;
      case 25: ProcessFileHistory(in); break;
      case 26: ProcessChannelSearchMember(in); break;
      case 27: ProcessPinnedList(in); break;
      case 28: ProcessChannelMessageSingle(in); break;
      case 29: ProcessUserInfoChecksum(in); break;
      default: break;
    }
  } catch (...) {
    const std::string text = fmt::format("TTradingRoomProtocolDecoder.ProcessMessage : {} : ERROR={} : {}", subType,
                                         CurrentExceptionClassName(), CurrentExceptionMessage());
    AppendLogConnection(text, BrivantoServiceType::nstInfo);
    TExceptionObject::SilentException(this, text);
  }
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    AppendLogPerformance(fmt::format("TTradingRoomProtocolDecoder.ProcessMessage : {}", subType),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

}  // namespace velmar
