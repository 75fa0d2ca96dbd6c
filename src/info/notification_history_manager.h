// The local history of every notification channel the user has met: it merges what the server sends, keeps it in
// step with the server by per-day checksums, stores downloaded attachments and keeps the read and popped-up marks.
// The notification decoder owns it; everything runs on the Info client thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "info/notification_center_data_types.h"
#include "info/notification_message_history.h"

namespace velmar {

class TNotificationCenterProtocolDecoder;

class TNotificationHistoryManager {
 public:
  explicit TNotificationHistoryManager(TNotificationCenterProtocolDecoder& a_Parent) : m_Parent(a_Parent) {}
  // Saves every history.
  ~TNotificationHistoryManager();

  // A new or changed notification from the server.
  void MessageReceived(const NotificationChannelIdentifier& a_nciChannel, NotificationMessageRec a_pMessage);
  // The finished answer of a normal history request, merged into the stored one.
  void AddHistory(std::unique_ptr<TNotificationMessageHistory> a_lstHistory);
  // The finished answer of a checksum-driven request, which takes the stored one's place.
  void ReplaceHistory(std::unique_ptr<TNotificationMessageHistory> a_lstHistory);
  // With bServ the server is asked; without, the listener gets what is stored.
  void RequestHistory(const NotificationChannelIdentifier& a_nciChannel, bool a_bChecksumRequest, bool bServ);
  void RequestChecksum(const TNotificationMessageHistory& a_lstHistory);
  void CompareChecksum(const NotificationChannelIdentifier& a_nciChannel,
                       std::vector<NotificationMessageChecksumRec> a_lstChecksumServer);
  void DownloadFileRequest(NotificationFileDownloadRequest a_pRequest);
  void DownloadMessageFile(NotificationFileDownloadResultRec a_pFileResult);
  void MarkAsRead(const NotificationChannelIdentifier& a_nciChannel, std::int64_t a_nMessageID);
  void MarkPopedUp(const NotificationChannelIdentifier& a_nciChannel, std::int64_t a_nMessageID);
  void InvalidChannel(const NotificationChannelIdentifier& a_nciChannel);

  // The local per-day checksums from a day on; broker and channel of the entries are not filled.
  std::vector<NotificationMessageChecksumRec> ComputeChecksum(const TNotificationMessageHistory& history,
                                                              TDateTime a_dtDate) const;
  static std::uint32_t MessageChecksum(const NotificationMessageRec& message);

  // Null when the channel has none.
  TNotificationMessageHistory* FindHistory(const NotificationChannelIdentifier& channel) const;
  const std::vector<NotificationFileDownloadRequest>& Downloads() const { return m_lstDownload; }

 private:
  TNotificationMessageHistory& CreateHistory(const NotificationChannelIdentifier& channel);
  void PutInPlace(std::unique_ptr<TNotificationMessageHistory> history);
  void MergeHistory(TNotificationMessageHistory& stored, TNotificationMessageHistory& fresh);
  static void NotifyHistoryLoaded(const TNotificationMessageHistory& history);
  static void SaveDownloadedFile(NotificationFileDownloadRequest& request, NotificationFileDownloadResultRec& result);

  std::vector<std::unique_ptr<TNotificationMessageHistory>> m_lstHistories;  // in order of first use
  TNotificationCenterProtocolDecoder& m_Parent;
  std::vector<NotificationFileDownloadRequest> m_lstDownload;  // started and not yet finished
};

}  // namespace velmar
