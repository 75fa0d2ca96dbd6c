// The trading-room chat of the Info server: requests of Info type 22, answers and pushed messages of type 21. It
// keeps every request that awaits an answer in its pending list, holds requests back while the connection is down and
// sends them again after the next login, assembles what arrives in parts, and hands the results to the host's chat
// components. The Info processor owns it and uses it on the Info client thread only, so nothing here takes a lock. A
// pending entry belongs to the list; wherever one is passed on, it is named by its request id.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chat/host_chat_components.h"
#include "chat/trading_room_data_types.h"
#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/enum_names.h"
#include "core/timer.h"
#include "platform/bytes.h"

namespace velmar {

class TChannelMessage;
class TInfoClientProcessor;
class TInfoClient;

VELMAR_ENUM(TPendingMessageType, std::uint8_t, UserRequest, UserChangeInfo, UserPhotoUpdate, SearchUser, ChannelRequest,
            ChannelChangeInfo, ChannelCreate, ChannelNewMessage, ChannelPhotoUpdate, ChannelMessageAction, FileHistory,
            StreamingInfo, STUNServerRequest, ChannelSearchMember, UserStatusRequest = 20, UserChecksumRequest,
            Unknown = 255);

// A timer that its thread creates and frees.
class TThreadTimer {
 public:
  template <class Make>
  void Create(Make make) {
    m_Slot.emplace(make);
  }
  void Reset() { m_Slot.reset(); }
  explicit operator bool() const { return m_Slot.has_value(); }
  TVelmarTimer* operator->() { return &m_Slot->Timer; }

 private:
  struct TSlot {
    template <class Make>
    explicit TSlot(Make make) : Timer(make()) {}
    TVelmarTimer Timer;
  };
  std::optional<TSlot> m_Slot;
};

class TTradingRoomProtocolDecoder {
 public:
  // One request that awaits its answer, or waits to be sent.
  struct PendingSendMsg {
    using TData =
        std::variant<std::monostate, UserExtendedInfoRec, SearchRequestRec, ChannelRequestRec, ChannelExtendedInfoRec,
                     ChannelCreateRequestRec, ChannelNewMessageToSendRec, ChannelMessageActionToSendRec,
                     TChannelFileHistoryRequest, TStreamingInfoRec, std::int32_t, ChannelMemberSearchRequest,
                     TUserStatusRequest, std::vector<TUserInfoChecksum>>;

    std::int64_t nRequestID = -1;
    TPendingMessageType MsgType = TPendingMessageType::Unknown;
    TData pData;            // by kind: see the request operations
    std::int64_t nID = -1;  // user id (user requests, user photo), channel id (channel photo)
    TUserRequestType UserReq = TUserRequestType::urtUnknown;
    TChannelRequestType ChannelReq = TChannelRequestType::crtUnknown;
    bool bSent = false;          // went out; its answer is awaited
    std::string strPath;         // an upload's file, or a user search's key
    std::int64_t nFileSize = 0;  // upload: the file's size; download: bytes received so far
    std::int64_t nFilePos = 0;   // upload: what the server has been sent of the file
    std::int64_t nFileID = -1;   // the server's id of an uploaded file
    std::int32_t nStartPos = 0;
    std::int32_t nItemCount = 0;
    TSearchFilterType Filter = TSearchFilterType::sftAll;
    bool bRemove = false;  // the transfer was cancelled
    std::string strName;   // a user request's name to check

    std::string ToString() const;
    template <class T>
    T* Data() {
      return std::get_if<T>(&pData);
    }
    template <class T>
    const T* Data() const {
      return std::get_if<T>(&pData);
    }
    const ChannelRequestRec* ChannelRequestData() const {
      return MsgType == TPendingMessageType::ChannelRequest ? Data<ChannelRequestRec>() : nullptr;
    }
    bool IsUserRequestOf(TUserRequestType type) const {
      return MsgType == TPendingMessageType::UserRequest && UserReq == type;
    }
    bool IsDownload() const;
    bool IsUpload() const;
    bool IsUserBasicInfo() const;
    bool IsChannelBasicInfo() const;
  };

  TTradingRoomProtocolDecoder(TInfoClientProcessor& a_Parent, TInfoClient& a_Client);
  ~TTradingRoomProtocolDecoder();
  TTradingRoomProtocolDecoder(const TTradingRoomProtocolDecoder&) = delete;
  TTradingRoomProtocolDecoder& operator=(const TTradingRoomProtocolDecoder&) = delete;

  // The life of the Info client thread, which the timers belong to.
  void ExecuteCreate();
  void ExecuteDestroy();
  void Disconnect();
  void ServiceConnected();
  // After each successful Info login.
  void Connected();
  // A whole frame of Info type 21.
  void ProcessMessage(TByteSpan frame);

  // The requests, each from its thread message. `SendMsg` names an entry of the pending list that is sent again.
  void SearchUser(SearchRequestRec request);
  void UserRequest(TUserRequestType ReqType, PendingSendMsg* SendMsg, const std::string& strName, std::int64_t offset,
                   std::int64_t nUserID);
  void RequestUserChangeInfo(UserExtendedInfoRec info);
  void RequestUserPhotoUpdate(const std::string& strPath, std::int64_t nUserID);
  void SendRequestPinnedList(PinnedChannelsListRec& record);
  void ChannelRequest(ChannelRequestRec request, PendingSendMsg* SendMsg);
  void SendRequestChannelMessageSingle(ChannelMessageSingleRec& record);
  void RequestChannelChangeInfo(ChannelExtendedInfoRec info);
  void RequestChannelCreate(ChannelCreateRequestRec request);
  void RequestChannelSearchMember(ChannelMemberSearchRequest request);
  void ChannelNewMessage(ChannelNewMessageToSendRec message);
  void ChannelMessageAction(ChannelMessageActionToSendRec action);
  void ChannelMessageHistory(ChannelMessageHistoryRequest request);
  void ChannelMessageChecksum(ChannelMessageChecksumRequest request);
  void RequestChannelFileHistory(TChannelFileHistoryRequest request, PendingSendMsg* SendMsg);
  void RequestChannelPhotoUpdate(const std::string& strPath, std::int64_t nChannelID);
  void CancelFileDownloadRequest(const CancelRequestRec& cancel);
  // One burst of the upload of that request id; nothing when it is no longer pending.
  void UploadFile(std::int64_t nRequestID);
  void DisableChannelCreateTimer();
  void SendUserStatusRequest(TUserStatusRequest request, PendingSendMsg* SendMsg);
  void SendUserChecksumRequest(std::vector<TUserInfoChecksum> users, PendingSendMsg* SendMsg);
  void SendStreamingInfo(TStreamingInfoRec info);
  void RequestSTUNServerList(std::int32_t version);

  const std::vector<std::unique_ptr<PendingSendMsg>>& PendingMessages() const { return m_lstPendingMessages; }
  std::int64_t UserID() const { return m_nUserID; }
  const std::string& TempFileDir() const { return m_strTempFileDir; }

 private:
  // A server frame without its ETX, read at the offsets of the whole frame.
  struct TFrameReader : TByteReader {
    explicit TFrameReader(TByteSpan frame);
    bool BeforeEnd() const { return !AtEnd(); }
    // A UTF-8 text; one that does not decode is a decoding error.
    std::string Text();
    // The same, but a text that does not decode becomes empty, after a silent report.
    std::string LenientText(const void* reporter);
  };

  // trading_room_protocol_decoder.cpp: the core.
  bool CanSendRequest() const;
  bool CanStartDownload(const PendingSendMsg& msg) const;
  bool CanStartUpload(const PendingSendMsg& msg) const;
  bool CanSendBasicInfoRequest(const PendingSendMsg& msg) const;
  PendingSendMsg& AddPending(std::unique_ptr<PendingSendMsg> msg);
  std::unique_ptr<PendingSendMsg> NewPendingSendMsg(TPendingMessageType kind) const;
  PendingSendMsg* FindPendingMessage(std::int64_t nRequestID) const;
  std::unique_ptr<PendingSendMsg> TakePendingMessage(std::int64_t nRequestID);
  void RequestDone(std::int64_t nRequestID);
  void ResendPendingMessages();
  void ResetTradingRoom(bool a_bClearPendingMessages);
  // Builds a request in the 3072-byte frame and sends it; a request that does not fit ends with a "TooLarge" line.
  std::optional<bool> SendFrame(std::string_view operation, const PendingSendMsg* entry,
                                const std::function<void(TByteWriter&)>& writeBody);
  bool SendFrameOrDrop(std::string_view operation, PendingSendMsg& entry,
                       const std::function<void(TByteWriter&)>& writeBody);
  TWindowHandle ChannelManagerWindow() const;
  TWindowHandle UserManagerWindow() const;
  TThreadID ChatDaemonThread() const;
  void TimerHistoryProc();
  void TimerChecksumProc();
  void TimerChannelCreateProc();

  // trading_room_request_results.cpp
  void ProcessRequestResult(TFrameReader& in);
  void RequestResultGeneralCase(PendingSendMsg* entry, std::int64_t nRequestID, TChatRequestResult result,
                                const std::string& message, const std::string& translated, TChatErrorType error);

  // trading_room_users.cpp
  void SendUserRequest(PendingSendMsg& msg, std::int64_t offset);
  void ProcessUserBasicInfo(TFrameReader& in);
  void ProcessUserExtendedInfo(TFrameReader& in);
  void ProcessSearchResult(TFrameReader& in);
  void ProcessUserInfoChecksum(TFrameReader& in);
  void PumpUserBasicInfo();

  // trading_room_channels.cpp
  void SendChannelRequest(PendingSendMsg& msg);
  void ProcessChannelCreateResult(TFrameReader& in);
  void ProcessChannelBasicInfo(TFrameReader& in);
  void ProcessChannelExtendedInfo(TFrameReader& in);
  void ProcessChannelList(TFrameReader& in);
  void ProcessChannelListDeprecated(TFrameReader& in);
  void ProcessPinnedList(TFrameReader& in);
  void PumpChannelBasicInfo();

  // trading_room_members.cpp
  void ProcessChannelSearchMember(TFrameReader& in);
  void ProcessChannelUserStatus(TFrameReader& in);
  void ProcessAllUserChannelStatus(TFrameReader& in);
  void ProcessUpdateUsersAttribute(TFrameReader& in);
  void CleanPendingRequestsFromChannel(std::int64_t nChannelID);

  // trading_room_messages.cpp
  bool SendNewMessageFrame(PendingSendMsg& entry);
  void ReadMessageBlock(TFrameReader& in, TChannelMessage& message, bool bLenient);
  void ProcessChannelNewMessage(TFrameReader& in);
  void ProcessChannelMessageSingle(TFrameReader& in);
  void ProcessChannelMessageReactionList(TFrameReader& in);
  void ProcessChannelMessageReadList(TFrameReader& in);

  // trading_room_history.cpp
  void SendNextHistoryRequest();
  void SendChannelMessageHistoryRequest();
  void SendChannelMessageChecksumRequest();
  void PostEmptyHistory(const ChannelMessageHistoryRequest& request);
  void AddToTimeoutedList(std::unique_ptr<ChannelMessageHistoryRequest> request);
  void ProcessChannelMessageChecksum(TFrameReader& in);
  void ProcessChannelMessageHistory(TFrameReader& in);

  // trading_room_files.cpp
  void UploadEntry(PendingSendMsg& entry);
  // A cancelled upload, or one whose file failed: the server is told to drop it, it ends, and the next held one starts.
  void AbortUpload(PendingSendMsg& entry);
  void ReportUploadProgress(const PendingSendMsg& entry, double progress, bool bCanceled) const;
  void StartNextUpload(std::string_view logLine);
  void StartNextDownload();
  void ProcessChannelFileAck(TFrameReader& in);
  void ProcessChannelFileDownload(TFrameReader& in);
  void ProcessFileHistory(TFrameReader& in);
  void ProcessFileHistoryUser(TFrameReader& in);

  // trading_room_calls.cpp
  void FinishStreamingOfChannel(std::int64_t nChannelID);
  void ProcessStreamingInfo(TFrameReader& in);
  void ProcessSTUNServerList(TFrameReader& in);

  TInfoClientProcessor& m_Parent;
  TInfoClient& m_Client;
  std::map<std::int64_t, std::vector<std::int64_t>> m_dctUserAttributeChange;  // by channel
  std::optional<std::vector<ChatSearchInfoRec>> m_lstUserSearchResult;
  std::optional<std::vector<ChannelUpdateRec>> m_lstUserChannels;
  std::optional<std::vector<ChannelMessageChecksumRec>> m_lstChannelMessageChecksum;
  std::optional<std::vector<std::int64_t>> m_lstMsgReactionList;
  std::optional<std::vector<ChannelReadEntry>> m_lstMsgReadList;
  std::deque<std::unique_ptr<ChannelMessageHistoryRequest>> m_lstMsgHistoryRequests;
  std::deque<ChannelMessageChecksumRequest> m_lstMsgChecksumRequests;  // the first one is in flight
  std::int64_t m_MsgChannelCreateRequest = -1;  // the request id of the creation that the timer watches
  std::map<std::int64_t, std::vector<TChatFileHistory>> m_dictHistoryFilesChannel;  // by request id
  std::map<std::int64_t, std::vector<TChatFileHistoryVisual>> m_dictHistoryFilesUser;
  std::vector<std::unique_ptr<PendingSendMsg>> m_lstPendingMessages;
  std::string m_strTempFileDir;
  std::int32_t m_nLastTempFileID = 0;
  std::unique_ptr<ChannelMessageHistoryRequest> m_pCurrentHistoryRequest;
  std::int64_t m_nUserID = -1;
  // Joined until their last chunk, by user and channel ("user:channel").
  std::map<std::string, std::pair<TStreamingInfoRec, TBytes>> m_dctStreamingInfo;
  TThreadTimer m_tmrHistory;
  TThreadTimer m_tmrChecksum;
  TThreadTimer m_tmrCreateChannel;
  bool m_bUserReset = true;
  bool m_bChannelListReset = true;
  std::deque<std::unique_ptr<ChannelMessageHistoryRequest>> m_lstTimeoutedRequests;
  bool m_bShowChecksumError = true;
  std::string m_strSTUNAddress;
  TBytes m_Stream;                     // the download being assembled
  std::int64_t m_nFileRequestID = -1;  // whose download m_Stream holds
  std::map<std::int64_t, std::vector<ChannelMemberSearchedRec>> m_dctChannelUserSearch;  // by request id
  std::optional<std::vector<std::int64_t>> m_lstPinnedList;
};

}  // namespace velmar
