/*
 * Loads a channel's stored messages from a binary file into memory when the history is
 * constructed. The first byte of the file picks a layout, which decides both the optional fields
 * to read and whether messages are filtered. Messages are appended as they are read, so a failure
 * partway empties the list instead of leaving a part of it. A separate helper tells whether a
 * call's JSON text marks its end.
 */
#include "chat/channel_message_history.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/byte_reader.h"
#include "core/guarded.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

// What the layout of a version carries beyond that of version 0, which any version that we do not know takes.
struct TLayout {
  bool bThumbnail;
  bool bMyReaction;
  bool bConfirmed;
};

// The flags follow the order of TLayout's fields: version 2 gives {true, false, true}, so
// thumbnail and confirmation are read but the own reaction is not.
constexpr TLayout LayoutOf(std::uint8_t version) {
  switch (version) {
    case 1: return {true, false, false};
    case 2: return {true, false, true};
    case 3: return {true, true, true};
    default: return {false, false, false};
  }
}

std::string ReadString(TByteReader& in) { return Read7BitString(in, TTextEncoding::Utf8); }

// The order of these reads is the file format. Swapping two, or skipping a field that the layout
// has, shifts everything after it, including the messages that follow.
std::unique_ptr<TChannelMessage> ReadMessage(TByteReader& in, const TLayout& layout) {
  auto message = std::make_unique<TChannelMessage>();
  message->SetMsgID(in.Int64());
  message->SetAuxID(in.Int64());
  message->SetAuthorID(in.Int64());
  message->SetDate(in.DateTime());
  message->SetText(ReadString(in));
  message->SetLanguage(in.Read<TLanguage>());
  message->SetChangeType(in.Read<TMessageChangeType>());
  message->SetMsgType(in.Read<TChannelMessageType>());
  message->SetFileName(ReadString(in));
  message->SetFileSize(in.Int64());
  if (layout.bThumbnail) message->SetThumbnailPath(ReadString(in));
  message->SetFullFilePath(ReadString(in));
  // Exactly nine counts are stored, matching the array in TChannelMessage, whose checked access
  // throws for a higher index.
  for (std::uint8_t reaction = 0; reaction < 9; ++reaction) {
    message->SetReactionCount(static_cast<TReactionType>(reaction), in.Int32());
  }
  if (layout.bMyReaction) message->SetMyReaction(in.Read<TReactionType>());
  // Layouts without the flag count as confirmed; the default of false would mark their whole
  // history as unsent.
  message->SetConfirmed(layout.bConfirmed ? in.Boolean() : true);
  return message;
}

// An unconfirmed message that never went out is dropped, unless it still has something to show.
bool IsWorthKeeping(const TChannelMessage& message) {
  // A file name rules out an unconfirmed message even if it has text, and text of blanks alone
  // counts as empty.
  return message.bConfirmed() || (message.ChangeType() != TMessageChangeType::mctDeleted &&
                                  message.strFileName().empty() && !Trim(message.strText()).empty());
}

}  // namespace

TChannelMessageHistory::TChannelMessageHistory(bool a_bTemporary, std::string a_strFileName, bool a_bMemoryOnly,
                                               std::int64_t a_nUserID, std::int64_t a_nChannelID)
    : m_nUserID(a_nUserID), m_nChannelID(a_nChannelID), m_strFileName(std::move(a_strFileName)) {
  // A memory-only history keeps an empty folder path, which LoadMessages takes as the sign to read
  // nothing. The user's id is part of the permanent path but not of the temporary one.
  if (!a_bMemoryOnly) {
    m_strFolderPath = a_bTemporary
                          ? fmt::format("{}database/chat/temp/{}/", GetUserDirPath(), a_nChannelID)
                          : fmt::format("{}database/chat/channel/{}/{}/", GetUserDirPath(), a_nUserID, a_nChannelID);
  }
  // The path must be set by now. The result is ignored: a history that cannot be loaded starts out
  // empty.
  LoadMessages();
}

// Walks back from the end and skips entry, exit and grouped notices. The answer is the last
// remaining message in list order, not the highest date, and 0 if there is none.
TDateTime TChannelMessageHistory::LastMessageDate() const {
  using enum TChannelMessageType;
  for (auto message = m_lstMessages.rbegin(); message != m_lstMessages.rend(); ++message) {
    const auto kind = (*message)->MsgType();
    if (kind != cmtUserEntry && kind != cmtUserExit && kind != cmtInOutGroup) return (*message)->dtDate();
  }
  return 0;
}

void TChannelMessageHistory::ReadMessages(TByteSpan bytes) {
  TByteReader in(bytes);
  const std::uint8_t version = in.Byte();
  const TLayout layout = LayoutOf(version);
  const std::int32_t count = in.Int32();
  if (count < 0) throw EReadError(fmt::format("Count={}", count));
  // Only versions 2 and 3 store the confirmation, so only their messages are filtered and tidied;
  // older ones are kept as read.
  const bool bFiltered = layout.bConfirmed;
  for (std::int32_t i = 0; i < count; ++i) {
    auto message = ReadMessage(in, layout);
    if (bFiltered) {
      // The message's bytes have been consumed already, so skipping it leaves the reader at the
      // start of the next one.
      if (!IsWorthKeeping(*message)) continue;
      // All negative ids become -1: a stored -7 turns into -1, while 0 stays.
      if (message->nAuxID() < 0) message->SetAuxID(-1);
    }
    auto& kept = *m_lstMessages.emplace_back(std::move(message));
    // An attachment gone from the disk loses its path but the message stays. The thumbnail path is
    // not checked.
    if (bFiltered && !kept.strFullFilePath().empty() && !FileExists(kept.strFullFilePath())) kept.SetFullFilePath("");
  }
}

bool TChannelMessageHistory::LoadMessages() {
  const std::string path = m_strFolderPath + m_strFileName + ".ch3";
  if (m_strFolderPath.empty() || !FileExists(path)) return false;
  TBytes bytes;
  const bool loaded = Guarded([&] { bytes = ReadFileBytes(path); },
                              [&](const std::string& error) {
                                DeleteAll();
                                TExceptionObject::SilentException(
                                    this, fmt::format("TChannelMessageHistory.LoadMessages: Error loading file: {} | "
                                                      "Channel: {} | {}",
                                                      path, m_nChannelID, error));
                              });
  if (!loaded) return false;
  // Reading the file and parsing it are guarded apart, so the log tells which of them failed.
  // DeleteAll matters here, since messages may have been added before the error.
  const bool read = Guarded(
      [&] { ReadMessages(bytes); },
      [&](const std::string& error) {
        DeleteAll();
        TExceptionObject::SilentException(
            this, fmt::format("TChannelMessageHistory.LoadMessages: Error | Channel: {} | {}", m_nChannelID, error));
      });
  if (!read) return false;
  if (m_strFileName == "s") {
    AppendLogChat("TChannelMessageHistory.LoadMessages: Loaded Single Messages ChannelID={} MessageCount={}",
                  m_nChannelID, Count());
  }
  return true;
}

bool IsStreamingCallEnded(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object,
  // so the result is false. Only the presence of a top-level key counts: {"hangup": false} also
  // returns true.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  return json.is_object() && (json.contains("reject") || json.contains("hangup"));
}

}  // namespace velmar
