#include "info/notification_message_history.h"

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nFileVersion = 3;
// A clone keeps this many records unless more of them are unread.
constexpr std::int32_t c_nCloneCount = 20;

// The fields that each layout of the file carries beyond those of layout 0.
struct TLayout {
  bool bReadFlag;
  bool bPopedUp;
  bool bLink;
};

constexpr TLayout LayoutOf(std::uint8_t version) {
  switch (version) {
    case 1: return {true, false, false};
    case 2: return {true, true, false};
    case 3: return {true, true, true};
    default: return {false, false, false};  // 0, and any version that we do not know
  }
}

std::string ReadString(TByteReader& in) { return Read7BitString(in, TTextEncoding::Utf8); }

void WriteString(TByteWriter& out, std::string_view text) { Write7BitString(out, text, TTextEncoding::Utf8); }

NotificationMessageRec ReadRecord(TByteReader& in, const TLayout& layout) {
  NotificationMessageRec message;
  message.nMsgID = in.Int64();
  message.nAuthorID = in.Int64();
  message.dtDate = in.DateTime();
  message.strText = ReadString(in);
  message.strTitle = ReadString(in);
  message.dtSent = in.DateTime();
  message.dtRead = in.DateTime();
  message.MsgType = in.Read<TNotificationMessageType>();
  message.strFileName = ReadString(in);
  message.nFileSize = in.Int64();
  message.strFullFilePath = ReadString(in);
  message.strThumbnailPath = ReadString(in);
  message.bIsRead = layout.bReadFlag ? in.Boolean() : message.dtRead != 0;
  if (layout.bPopedUp) message.bHasPopedUp = in.Boolean();
  if (layout.bLink) {
    message.strLink = ReadString(in);
    message.strLinkTitle = ReadString(in);
  }
  return message;
}

void WriteRecord(TByteWriter& out, const NotificationMessageRec& message) {
  out.Int64(message.nMsgID);
  out.Int64(message.nAuthorID);
  out.DateTime(message.dtDate);
  WriteString(out, message.strText);
  WriteString(out, message.strTitle);
  out.DateTime(message.dtSent);
  out.DateTime(message.dtRead);
  out.Write(message.MsgType);
  WriteString(out, message.strFileName);
  out.Int64(message.nFileSize);
  WriteString(out, message.strFullFilePath);
  WriteString(out, message.strThumbnailPath);
  out.Boolean(message.bIsRead);
  out.Boolean(message.bHasPopedUp);
  WriteString(out, message.strLink);
  WriteString(out, message.strLinkTitle);
}

std::string ChannelFile(std::string_view folder, const NotificationChannelIdentifier& channel) {
  return fmt::format("{}{}{}/{}.chl", GetUserDirPath(), folder, channel.nBrokerID, channel.nChannelID);
}

}  // namespace

TNotificationMessageHistory::TNotificationMessageHistory(const NotificationChannelIdentifier& a_nciChannel,
                                                         bool a_bMemoryOnly, bool a_bTemporary)
    : m_nciChannel(a_nciChannel) {
  if (!a_bMemoryOnly) m_strFilePath = a_bTemporary ? TemporaryPath(a_nciChannel) : PermanentPath(a_nciChannel);
  LoadMessages();
}

std::string TNotificationMessageHistory::PermanentPath(const NotificationChannelIdentifier& channel) {
  return ChannelFile("database/notify/channel/", channel);
}

std::string TNotificationMessageHistory::TemporaryPath(const NotificationChannelIdentifier& channel) {
  return ChannelFile("database/notify/temp/", channel);
}

void TNotificationMessageHistory::ReadRecords(TByteSpan bytes) {
  TByteReader in(bytes);
  const TLayout layout = LayoutOf(in.Byte());
  const std::int32_t count = in.Int32();
  if (count < 0) throw EReadError(fmt::format("Count={}", count));
  for (std::int32_t i = 0; i < count; ++i) m_lstMessages.push_back(ReadRecord(in, layout));
}

bool TNotificationMessageHistory::LoadMessages() {
  if (m_strFilePath.empty() || !FileExists(m_strFilePath)) return false;
  const bool loaded =
      Guarded([&] { ReadRecords(ReadFileBytes(m_strFilePath)); },
              [&](const std::string& error) {
                DeleteAll();
                TExceptionObject::SilentException(
                    this, fmt::format("TNotificationMessageHistory.LoadMessages: Error | Channel: {} | {}",
                                      ChannelIdentifierText(m_nciChannel), error));
              });
  AppendLogVelmar("TNotificationMessageHistory.LoadMessages: Success | Data : {} Count: {}",
                  ChannelIdentifierText(m_nciChannel), Count());
  return loaded;
}

void TNotificationMessageHistory::SaveToFile() {
  if (m_strFilePath.empty() || !m_bDirty) return;
  ForceDirectories(ExtractFilePath(m_strFilePath));
  if (!m_lstMessages.empty()) {
    TByteWriter out;
    out.Byte(c_nFileVersion);
    out.Int32(Count());
    for (const auto& message : m_lstMessages) WriteRecord(out, message);
    ReplaceFile(m_strFilePath, out.Written());
  } else if (FileExists(m_strFilePath)) {
    DeleteFileOrThrow(m_strFilePath);
  }
  m_bDirty = false;
}

void TNotificationMessageHistory::UndoTemporary() { m_strFilePath = PermanentPath(m_nciChannel); }

NotificationMessageRec* TNotificationMessageHistory::GetItem(std::int32_t a_nIndex) {
  return a_nIndex >= 0 && a_nIndex < Count() ? &m_lstMessages[a_nIndex] : nullptr;
}

const NotificationMessageRec* TNotificationMessageHistory::GetItem(std::int32_t a_nIndex) const {
  return a_nIndex >= 0 && a_nIndex < Count() ? &m_lstMessages[a_nIndex] : nullptr;
}

void TNotificationMessageHistory::PutItem(std::int32_t a_nIndex, NotificationMessageRec a_pMessage) {
  auto* item = GetItem(a_nIndex);
  if (!item) return;
  *item = std::move(a_pMessage);
  m_bDirty = true;
}

void TNotificationMessageHistory::Insert(std::int32_t a_nIndex, NotificationMessageRec a_pMessage) {
  const auto at = a_nIndex >= Count() ? m_lstMessages.end() : m_lstMessages.begin() + std::max(a_nIndex, 0);
  m_lstMessages.insert(at, std::move(a_pMessage));
  m_bDirty = true;
}

std::optional<NotificationMessageRec> TNotificationMessageHistory::Delete(std::int32_t a_nIndex) {
  auto* item = GetItem(a_nIndex);
  if (!item) return std::nullopt;
  auto removed = std::move(*item);
  m_lstMessages.erase(m_lstMessages.begin() + a_nIndex);
  m_bDirty = true;
  return removed;
}

void TNotificationMessageHistory::DeleteAll() {
  m_lstMessages.clear();
  m_bDirty = true;
}

void TNotificationMessageHistory::AddRange(TNotificationMessageHistory& a_lstMessages) {
  if (a_lstMessages.m_lstMessages.empty()) return;
  auto& others = a_lstMessages.m_lstMessages;
  m_lstMessages.insert(m_lstMessages.end(), std::make_move_iterator(others.begin()),
                       std::make_move_iterator(others.end()));
  others.clear();
  m_bDirty = true;
}

void TNotificationMessageHistory::InsertRange(std::int32_t a_nIndex, TNotificationMessageHistory& a_lstMessages) {
  if (a_nIndex == Count()) return AddRange(a_lstMessages);
  auto& others = a_lstMessages.m_lstMessages;
  if (others.empty() || a_nIndex < 0 || a_nIndex >= Count()) return;
  m_lstMessages.insert(m_lstMessages.begin() + a_nIndex, std::make_move_iterator(others.begin()),
                       std::make_move_iterator(others.end()));
  others.clear();
  m_bDirty = true;
}

bool TNotificationMessageHistory::Find(std::int32_t& a_nIndex, std::int64_t a_nMsgID) const {
  std::int32_t low = 0;
  std::int32_t high = Count() - 1;
  a_nIndex = 0;
  while (low <= high) {
    a_nIndex = (low + high) / 2;
    const std::int64_t id = m_lstMessages[a_nIndex].nMsgID;
    if (id < a_nMsgID) {
      low = a_nIndex + 1;
    } else if (id > a_nMsgID) {
      high = a_nIndex - 1;
    } else {
      return true;
    }
  }
  if (a_nIndex >= Count()) {
    a_nIndex = Count() - 1;
  } else if (a_nMsgID < m_lstMessages[a_nIndex].nMsgID) {
    --a_nIndex;
  }
  return false;
}

bool TNotificationMessageHistory::FindDate(std::int32_t& a_nIndex, TDateTime a_dtDate) const {
  std::int32_t low = 0;
  std::int32_t high = Count() - 1;
  a_nIndex = 0;
  while (low <= high) {
    a_nIndex = (low + high) / 2;
    const int order = CompareDateTimeMS(m_lstMessages[a_nIndex].dtDate, a_dtDate);
    if (order < 0) {
      low = a_nIndex + 1;
    } else if (order > 0) {
      high = a_nIndex - 1;
    } else {
      return true;
    }
  }
  if (a_nIndex < 0) a_nIndex = -1;
  if (a_nIndex >= Count()) a_nIndex = Count() - 1;
  if (a_nIndex >= 0 && CompareDateTimeMS(a_dtDate, m_lstMessages[a_nIndex].dtDate) < 0) --a_nIndex;
  return false;
}

std::unique_ptr<TNotificationMessageHistory> TNotificationMessageHistory::Clone() const {
  auto clone = std::make_unique<TNotificationMessageHistory>(m_nciChannel, true, false);
  const std::int32_t skip = Count() - c_nCloneCount;
  std::int32_t skipped = 0;
  for (const auto& message : m_lstMessages) {
    if (message.bIsRead && skipped < skip) {
      ++skipped;
      continue;
    }
    clone->m_lstMessages.push_back(message);
  }
  clone->m_bDirty = true;
  return clone;
}

}  // namespace velmar
