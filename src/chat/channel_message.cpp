/*
 * Holds a chat message's raw text and derives its display form on demand. SetText discards the
 * derived fields, and GetDisplayText rebuilds them at the next read, asking for a mention
 * dictionary if there is none. Clone copies the derived text, markup and links together, so they
 * keep matching each other.
 */
#include "chat/channel_message.h"

#include <fmt/format.h>

#include "core/translator.h"

namespace velmar {

// The language is carried over by its byte value, so CurrentLanguage must number the languages as
// TLanguage does.
TChannelMessage::TChannelMessage() : m_Language(static_cast<TLanguage>(static_cast<std::uint8_t>(CurrentLanguage()))) {}

void TChannelMessage::SetText(std::string value) {
  m_strText = std::move(value);
  ClearDisplayFields();
}

// The mention dictionary is not part of the display form and survives a change of text.
void TChannelMessage::ClearDisplayFields() {
  m_strDisplayText.clear();
  m_arMarkup.clear();
  m_arURL.clear();
  m_iurReasons.reset();
}

const std::string& TChannelMessage::GetDisplayText() {
  // Works on a copy, so that the names added to mentions never reach the raw text.
  std::string text = m_strText;
  if (!m_dctMentioned && !text.empty() && OnResolveMentions) {
    // When the resolver gives nothing, the dictionary stays unset and the next read asks again.
    if (auto resolved = OnResolveMentions(text)) m_dctMentioned = std::move(*resolved);
  }
  if (m_dctMentioned) TOskinUtils::AddFullNameToMention(text, &*m_dctMentioned);
  if (m_strDisplayText.empty()) {
    m_arURL.clear();
    m_arMarkup.clear();
    TOskinUtils::ParseMessageText(text, m_arMarkup, m_arURL, m_strDisplayText, m_iurReasons,
                                  m_dctMentioned ? &*m_dctMentioned : nullptr);
    if (!m_strDisplayText.empty()) TOskinUtils::RemoveMentionSyntax(m_strDisplayText, m_arMarkup, m_arURL);
  }
  return m_strDisplayText;
}

// Fields are written directly because SetText would clear the display form. A new field has to be
// added here by hand to be copied.
TChannelMessage& TChannelMessage::Clone(TChannelMessage& target) const {
  target.m_nMsgID = m_nMsgID;
  target.m_nAuxID = m_nAuxID;
  target.m_nAuthorID = m_nAuthorID;
  target.m_dtDate = m_dtDate;
  target.m_strText = m_strText;
  target.m_MsgType = m_MsgType;
  target.m_Language = m_Language;
  target.m_ChangeType = m_ChangeType;
  target.m_strFileName = m_strFileName;
  target.m_nFileSize = m_nFileSize;
  target.m_arReactionCounts = m_arReactionCounts;
  target.m_rtMyReaction = m_rtMyReaction;
  target.m_strFullFilePath = m_strFullFilePath;
  target.m_strThumbnailPath = m_strThumbnailPath;
  target.m_bConfirmed = m_bConfirmed;
  target.m_nRequestID = m_nRequestID;
  target.m_nDuration = m_nDuration;
  target.m_nReadCount = m_nReadCount;
  target.m_nReceivedCount = m_nReceivedCount;
  target.m_strDisplayText = m_strDisplayText;
  if (m_dctReaction) target.m_dctReaction = m_dctReaction;
  if (m_lstRead) target.m_lstRead = m_lstRead;
  if (m_dctMentioned) target.m_dctMentioned = m_dctMentioned;
  target.m_arMarkup = m_arMarkup;
  target.m_arURL = m_arURL;
  return target;
}

// The result is a plain TChannelMessage even when the source is of a derived class, though the
// virtual Clone does the copying.
std::unique_ptr<TChannelMessage> TChannelMessage::Clone() const {
  auto copy = std::make_unique<TChannelMessage>();
  Clone(*copy);
  return copy;
}

bool TChannelMessage::IsDeleted() const {
  // Deletion is inferred from emptiness, not from mctDeleted: a text message so marked that still
  // has its text returns false, as does any other kind of message.
  return m_MsgType == TChannelMessageType::cmtText && m_strText.empty() && m_strFileName.empty() &&
         m_strFullFilePath.empty() && m_strThumbnailPath.empty() && m_ChangeType != TMessageChangeType::mctDeletedAdmin;
}

std::string TChannelMessage::ToString() const {
  std::string text = fmt::format(" MsgID={} MessageType={}", m_nMsgID, ChannelMessageTypeToString(m_MsgType));
  if (m_MsgType == TChannelMessageType::cmtOrderCall) text += fmt::format(" CallID={}", m_nAuxID);
  return text;
}

}  // namespace velmar
