// The messages of one trading-room channel, oldest first, optionally loaded from a ".ch3" history file under the data
// folder; the library reads these files and never writes them. The thread that creates a history (the Info client's,
// through the chat protocol) owns and uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chat/channel_message.h"
#include "platform/bytes.h"

namespace velmar {

class TChannelMessageHistory {
 public:
  // Memory-only wins over temporary. The file "s" holds the messages that were fetched one by one.
  TChannelMessageHistory(bool a_bTemporary, std::string a_strFileName, bool a_bMemoryOnly, std::int64_t a_nUserID,
                         std::int64_t a_nChannelID);

  std::int64_t UserID() const { return m_nUserID; }
  std::int64_t ChannelID() const { return m_nChannelID; }
  std::int32_t Count() const { return static_cast<std::int32_t>(m_lstMessages.size()); }
  std::vector<std::unique_ptr<TChannelMessage>>& InnerList() { return m_lstMessages; }
  const std::vector<std::unique_ptr<TChannelMessage>>& InnerList() const { return m_lstMessages; }
  // The date of the newest message that is no entry, exit or grouped notice of them; 0 when there is none.
  TDateTime LastMessageDate() const;
  const std::string& FolderPath() const { return m_strFolderPath; }

  // True when a file was read; a file that cannot be read leaves the history empty, after a silent report.
  bool LoadMessages();
  void DeleteAll() { m_lstMessages.clear(); }

 private:
  void ReadMessages(TByteSpan bytes);

  std::int64_t m_nUserID;
  std::int64_t m_nChannelID;
  std::string m_strFolderPath;  // ends in "/"; empty for a memory-only history
  std::vector<std::unique_ptr<TChannelMessage>> m_lstMessages;
  std::string m_strFileName;  // without its extension
};

// Whether a call's signalling text ends the call: a JSON object with a "reject" or a "hangup" pair.
bool IsStreamingCallEnded(std::string_view text);

}  // namespace velmar
