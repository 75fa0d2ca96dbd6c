// The notification centre of the Info server: requests of Info type 23, answers and pushed notifications of type 22.
// It keeps the requests that await an answer, assembles histories and downloaded files, and hands them to its
// history manager and to the notification listener. The Info processor owns it and uses it on the Info client thread
// only, so nothing here takes a lock. A request kept here is named by its request id wherever it is passed on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/byte_reader.h"
#include "info/notification_center_data_types.h"
#include "info/notification_history_manager.h"
#include "platform/bytes.h"

namespace velmar {

class TCustomClientProcessor;
class TNotificationMessageHistory;

// A picture named by its first bytes.
enum class TImageFileKind : std::uint8_t { png, jpg, bmp, gif, webp, svg, unknown = 255 };

class TNotificationCenterProtocolDecoder {
 public:
  enum class TPendingSendMsgType : std::uint8_t { pmtChannelRequest, pmtChannelMessageAction, pmtUnknown = 255 };

  // A channel request or a message action that awaits its answer.
  struct PendingSendMsg {
    std::int64_t nRequestID = 0;
    TPendingSendMsgType MsgType = TPendingSendMsgType::pmtUnknown;
    std::variant<NotificationChannelRequestRec, NotificationMessageActionToSendRec> pData;
    bool bSent = false;
    std::int64_t nFileSize = 0;  // bytes of the requested file received so far
    std::int64_t nFilePos = 0;
    bool bRemove = false;  // cancelled; nothing sets it in this edition

    std::string ToString() const;
    std::string TypeName() const;
    // The channel request of a download kind, or null.
    const NotificationChannelRequestRec* FileRequest() const;
  };

  explicit TNotificationCenterProtocolDecoder(TCustomClientProcessor& parent);
  // Frees what is pending; the history manager saves every history.
  ~TNotificationCenterProtocolDecoder();

  // After every successful Info login, and when the connection drops.
  void Connect();
  void Disconnect();

  // A whole frame of Info type 22.
  void ProcessMessage(TByteSpan frame);

  void ChannelRequest(NotificationChannelRequestRec request);
  // A message action made while disconnected is never sent.
  void ChannelMessageAction(NotificationMessageActionToSendRec action);
  // Both queue the request; one of each kind is in flight at a time.
  void ChannelMessageHistory(NotificationMessageHistoryRequest request);
  void ChannelMessageChecksum(NotificationMessageChecksumRequest request);

  TNotificationHistoryManager& HistoryManager() { return *m_HistoryManager; }
  const std::vector<std::unique_ptr<PendingSendMsg>>& PendingMessages() const { return m_lstPendingMessages; }

  static TImageFileKind GetImageKindFromSignature(TByteSpan bytes);
  static std::string ImageKindToExtension(TImageFileKind kind);

 private:
  // The frame without its ETX, read at the offsets of the whole frame.
  struct TFrameReader : TByteReader {
    explicit TFrameReader(TByteSpan frame)
        : TByteReader(frame.first(frame.empty() ? 0 : frame.size() - 1)), nFrameLength(frame.size()) {
      Seek(std::min<std::size_t>(5, Size()));
    }

    // A text longer than what is left of the frame leaves its field empty, writes the error line with its count and
    // marks the frame.
    std::string Text16(std::string_view errorLine);

    // Of `count` entries of `size` bytes, those that lie wholly in the frame before a trailing field of `trailer`
    // bytes.
    std::size_t EntriesInFrame(std::size_t count, std::size_t size, std::size_t trailer) const {
      const std::size_t room = Remaining() > trailer ? Remaining() - trailer : 0;
      return std::min(count, room / size);
    }

    std::size_t nFrameLength;
    bool bInvalidLength = false;
  };

  bool IsConnected() const;
  PendingSendMsg* FindPending(std::int64_t nRequestID) const;
  // Sends the pending request of that id, or holds it back while another file transfer is in flight. A file request
  // sent again asks from what is held of its file.
  void SendChannelRequest(std::int64_t nRequestID, bool bAgain);
  bool CanSendFileRequest(const PendingSendMsg& pending) const;
  void SendChannelMessageHistoryRequest();
  void SendChannelMessageChecksumRequest();
  void RequestDone(std::int64_t nRequestID);
  void ResetNotificationCenter(bool a_bClearPendingMessages);
  void ReportInvalidLength(const TFrameReader& in, std::string_view operation) const;

  void ProcessRequestResult(TFrameReader& in);
  void ProcessChannelList(TFrameReader& in);
  void ProcessChannelCreateResult(TFrameReader& in);
  void ProcessChannelBasicInfo(TFrameReader& in);
  void ProcessChannelNewMessage(TFrameReader& in);
  static void ReadLink(TFrameReader& in, NotificationMessageRec& message, std::string_view lengthLine,
                       std::string_view operation);
  void ProcessChannelMessageChecksum(TFrameReader& in);
  void ProcessChannelMessageHistory(TFrameReader& in);
  void ReadHistoryRecords(TFrameReader& in, std::int32_t count, std::int64_t nRequestID,
                          const NotificationChannelIdentifier& channel);
  void DropInvalidChannel(const NotificationChannelIdentifier& channel, std::int64_t nRequestID);

  // notification_center_file_transfer.cpp
  void ProcessChannelFileDownload(TFrameReader& in);
  bool StoreChunk(std::int64_t nRequestID, TByteSpan chunk);
  void SendNextFileRequest();

  TCustomClientProcessor& m_Parent;
  std::unique_ptr<TNotificationHistoryManager> m_HistoryManager;
  std::optional<std::vector<std::int64_t>> m_lstUserChannels;             // a channel list being received
  std::unique_ptr<TNotificationMessageHistory> m_lstNotificationHistory;  // the answer being assembled
  std::optional<std::vector<NotificationMessageChecksumRec>> m_lstChannelMessageChecksum;
  std::deque<NotificationMessageHistoryRequest> m_lstMsgHistoryRequests;
  std::deque<NotificationMessageChecksumRequest> m_lstMsgChecksumRequests;  // the first one is in flight
  std::vector<std::unique_ptr<PendingSendMsg>> m_lstPendingMessages;
  std::string m_strTempFileDir;
  std::optional<NotificationMessageHistoryRequest> m_pCurrentHistoryRequest;
  TBytes m_Stream;                     // the file being received
  std::int64_t m_nFileRequestID = -1;  // whose file m_Stream holds
};

}  // namespace velmar
