// One message of a trading-room channel as the chat holds it: identity, author, text, kind, attachment, reactions,
// delivery state, and the display form of its text, computed on first read and kept until the text changes. The list
// that holds a message owns it; it lives on the thread of that list (the Info client's, for the chat protocol).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/oskin_utils.h"
#include "chat/trading_room_data_types.h"
#include "platform/date_time.h"

namespace velmar {

// A read receipt, which the chat keeps, copies and frees without reading it.
using TReadReceipt = std::array<std::uint8_t, 24>;

// Gives the mention dictionary of a text that has none, or nothing. The library sets none.
using TResolveMentions = std::optional<TMentionDictionary> (*)(const std::string& text);
inline constinit TResolveMentions OnResolveMentions = nullptr;

// The own reaction of a message that has none.
inline constexpr TReactionType c_rtNoReaction{255};

class TChannelMessage {
 public:
  TChannelMessage();
  virtual ~TChannelMessage() = default;

  // Computed from the text when it is first asked for, and again while it comes out empty.
  virtual const std::string& GetDisplayText();
  virtual void SetMyReaction(TReactionType value) { m_rtMyReaction = value; }
  // Copies into `target` and returns it; what the source lacks of dictionaries and lists the target keeps, and its
  // entry and exit totals, its in/out list, its local mark and its reasons stay its own.
  virtual TChannelMessage& Clone(TChannelMessage& target) const;
  std::unique_ptr<TChannelMessage> Clone() const;
  // An administrator's deletion never counts.
  virtual bool IsDeleted() const;
  std::string ToString() const;

  std::int64_t nMsgID() const { return m_nMsgID; }
  void SetMsgID(std::int64_t value) { m_nMsgID = value; }
  std::int64_t nAuxID() const { return m_nAuxID; }
  void SetAuxID(std::int64_t value) { m_nAuxID = value; }
  std::int64_t nAuthorID() const { return m_nAuthorID; }
  void SetAuthorID(std::int64_t value) { m_nAuthorID = value; }
  TDateTime dtDate() const { return m_dtDate; }
  void SetDate(TDateTime value) { m_dtDate = value; }
  const std::string& strText() const { return m_strText; }
  // Clears the display form, even for the same text.
  void SetText(std::string value);
  TChannelMessageType MsgType() const { return m_MsgType; }
  void SetMsgType(TChannelMessageType value) { m_MsgType = value; }
  TLanguage Language() const { return m_Language; }
  void SetLanguage(TLanguage value) { m_Language = value; }
  TMessageChangeType ChangeType() const { return m_ChangeType; }
  void SetChangeType(TMessageChangeType value) { m_ChangeType = value; }
  const std::string& strFileName() const { return m_strFileName; }
  void SetFileName(std::string value) { m_strFileName = std::move(value); }
  std::int64_t nFileSize() const { return m_nFileSize; }
  void SetFileSize(std::int64_t value) { m_nFileSize = value; }
  // Like, dislike, heart, laugh, surprise, sad, angry, gain and loss, by TReactionType.
  std::int32_t ReactionCount(TReactionType reaction) const { return m_arReactionCounts.at(Index(reaction)); }
  void SetReactionCount(TReactionType reaction, std::int32_t value) { m_arReactionCounts.at(Index(reaction)) = value; }
  TReactionType MyReaction() const { return m_rtMyReaction; }
  std::optional<TMentionDictionary>& dctMentioned() { return m_dctMentioned; }
  const std::string& strFullFilePath() const { return m_strFullFilePath; }
  void SetFullFilePath(std::string value) { m_strFullFilePath = std::move(value); }
  const std::string& strThumbnailPath() const { return m_strThumbnailPath; }
  void SetThumbnailPath(std::string value) { m_strThumbnailPath = std::move(value); }
  bool bConfirmed() const { return m_bConfirmed; }
  void SetConfirmed(bool value) { m_bConfirmed = value; }
  std::int64_t nRequestID() const { return m_nRequestID; }
  void SetRequestID(std::int64_t value) { m_nRequestID = value; }
  std::int32_t nDuration() const { return m_nDuration; }
  void SetDuration(std::int32_t value) { m_nDuration = value; }
  std::optional<std::map<TReactionType, std::vector<std::int64_t>>>& dctReaction() { return m_dctReaction; }
  std::optional<std::vector<TReadReceipt>>& lstRead() { return m_lstRead; }
  std::int32_t nReadCount() const { return m_nReadCount; }
  void SetReadCount(std::int32_t value) { m_nReadCount = value; }
  std::int32_t nReceivedCount() const { return m_nReceivedCount; }
  void SetReceivedCount(std::int32_t value) { m_nReceivedCount = value; }
  const std::vector<TMarkupInfo>& MarkupInfo() const { return m_arMarkup; }
  const std::vector<TMessageURL>& URLs() const { return m_arURL; }
  const TInvalidURLReasons& InvalidURLReasons() const { return m_iurReasons; }
  std::uint32_t EntryTotal() const { return m_nTotalEntry; }
  void SetEntryTotal(std::uint32_t value) { m_nTotalEntry = value; }
  std::uint32_t ExitTotal() const { return m_nTotalExit; }
  void SetExitTotal(std::uint32_t value) { m_nTotalExit = value; }
  std::optional<std::vector<TInOutInfo>>& InOutList() { return m_lstInOut; }
  bool CreatedLocal() const { return m_bCreatedLocal; }
  void SetCreatedLocal(bool value) { m_bCreatedLocal = value; }

 protected:
  static std::size_t Index(TReactionType reaction) { return static_cast<std::uint8_t>(reaction); }
  void ClearDisplayFields();

  std::int64_t m_nMsgID = 0;  // 0 until the server gives one
  std::int64_t m_nAuxID = 0;  // the message replied to or forwarded, or an order call's id
  std::int64_t m_nAuthorID = 0;
  TDateTime m_dtDate = 0;
  std::string m_strText;  // raw, with mention and markdown syntax
  TChannelMessageType m_MsgType = TChannelMessageType::cmtText;
  TLanguage m_Language = TLanguage::Lang_ptbr;
  TMessageChangeType m_ChangeType = TMessageChangeType::mctNone;
  std::string m_strFileName;
  std::int64_t m_nFileSize = 0;
  std::array<std::int32_t, 9> m_arReactionCounts{};
  std::optional<TMentionDictionary> m_dctMentioned;
  TReactionType m_rtMyReaction = c_rtNoReaction;
  std::string m_strFullFilePath;
  std::string m_strThumbnailPath;
  bool m_bConfirmed = false;
  std::int64_t m_nRequestID = -1;  // of a message sent from here and not yet confirmed
  std::int32_t m_nDuration = 0;
  std::optional<std::map<TReactionType, std::vector<std::int64_t>>> m_dctReaction;  // user ids per reaction
  std::optional<std::vector<TReadReceipt>> m_lstRead;
  std::int32_t m_nReadCount = 0;
  std::int32_t m_nReceivedCount = 0;
  std::string m_strDisplayText;  // empty: not computed
  std::vector<TMarkupInfo> m_arMarkup;
  std::vector<TMessageURL> m_arURL;
  TInvalidURLReasons m_iurReasons;
  std::uint32_t m_nTotalEntry = 0;  // of a grouped entry and exit notice
  std::uint32_t m_nTotalExit = 0;
  std::optional<std::vector<TInOutInfo>> m_lstInOut;
  bool m_bCreatedLocal = false;
};

}  // namespace velmar
