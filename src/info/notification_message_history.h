// The notifications of one channel in ascending id order, optionally backed by a ".chl" file under the data folder,
// and the process-wide listener of the notification centre. Histories live on the Info client thread and belong to
// the history manager, or to the notification decoder while a history request is answered.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/notification_center_data_types.h"

namespace velmar {

class TNotificationMessageHistory {
 public:
  // Memory-only wins over temporary; the file, if any, is loaded at once.
  TNotificationMessageHistory(const NotificationChannelIdentifier& a_nciChannel, bool a_bMemoryOnly, bool a_bTemporary);

  const NotificationChannelIdentifier& Channel() const { return m_nciChannel; }
  std::int32_t Count() const { return static_cast<std::int32_t>(m_lstMessages.size()); }
  bool Dirty() const { return m_bDirty; }
  void MarkChanged() { m_bDirty = true; }
  const std::string& FilePath() const { return m_strFilePath; }

  // True only when a file was read without error.
  bool LoadMessages();
  // Writes a changed history; an empty one removes its file. Errors of the file system reach the caller.
  void SaveToFile();
  // Points the history at the channel's permanent file; nothing is moved.
  void UndoTemporary();

  // Null outside 0..Count-1; valid until the history changes.
  NotificationMessageRec* GetItem(std::int32_t a_nIndex);
  const NotificationMessageRec* GetItem(std::int32_t a_nIndex) const;
  void PutItem(std::int32_t a_nIndex, NotificationMessageRec a_pMessage);
  // Appends at Count.
  void Insert(std::int32_t a_nIndex, NotificationMessageRec a_pMessage);
  std::optional<NotificationMessageRec> Delete(std::int32_t a_nIndex);
  void DeleteAll();
  // Both move the other's records in their order and leave it empty; the order is the caller's concern.
  void AddRange(TNotificationMessageHistory& a_lstMessages);
  void InsertRange(std::int32_t a_nIndex, TNotificationMessageHistory& a_lstMessages);
  // When not found, the index is that of the last record before the wanted one, or -1.
  bool Find(std::int32_t& a_nIndex, std::int64_t a_nMsgID) const;
  bool FindDate(std::int32_t& a_nIndex, TDateTime a_dtDate) const;
  // A memory-only copy: every unread record, and the newest read ones, 20 records in all unless more are unread.
  std::unique_ptr<TNotificationMessageHistory> Clone() const;

  static std::string PermanentPath(const NotificationChannelIdentifier& channel);
  static std::string TemporaryPath(const NotificationChannelIdentifier& channel);

 private:
  void ReadRecords(TByteSpan bytes);

  NotificationChannelIdentifier m_nciChannel;
  std::vector<NotificationMessageRec> m_lstMessages;
  bool m_bDirty = false;
  std::string m_strFilePath;  // empty for a memory-only history
};

// What the notification centre tells a front end, on the Info client thread. Records passed by reference are valid
// during the call only.
class INotificationCenterNotifiable {
 public:
  virtual void OnInvalidChannel(const NotificationChannelIdentifier& channel) = 0;
  virtual void OnNewMessage(const NotificationChannelIdentifier& channel, const NotificationMessageRec& message) = 0;
  virtual void OnMessageChanged(const NotificationChannelIdentifier& channel,
                                const NotificationMessageRec& message) = 0;
  virtual void OnChannelList(std::uint16_t broker, std::vector<std::int64_t> channels, std::int64_t requestID) = 0;
  virtual void OnChannelBasicInfo(const NotificationChannelBasicInfoRec& info) = 0;
  virtual void OnChannelCreateResult(const ChannelCreateResultRec& result) = 0;
  virtual void OnHistoryLoaded(std::unique_ptr<TNotificationMessageHistory> history) = 0;
  virtual void OnFileDownloaded(NotificationFileDownloadResultRec result) = 0;

 protected:
  ~INotificationCenterNotifiable() = default;
};

// Nothing in the library sets it; a front end registers itself before the Info client starts.
inline std::atomic<INotificationCenterNotifiable*> g_NotificationCenterListener = nullptr;

}  // namespace velmar
