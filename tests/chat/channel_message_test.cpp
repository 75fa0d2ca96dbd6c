// Chat messages and the history files that hold them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "chat/channel_message_history.h"
#include "core/byte_writer.h"
#include "core/sectioned_binary.h"
#include "core/translator.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TChannelMessageType;

// Covers a chat message's own state and the loading of stored messages from binary history files.
// The message tests set fields directly and read back what is derived from them, such as the
// display text, its spans and links, the deleted state and the log text. The history tests build a
// file's bytes with File, put them into a temporary data folder with Store, and construct a
// TChannelMessageHistory with the same name and ids, after which the messages can be read. A last
// test tells call signals that end a call from others.
TEST(ChannelMessage, ANewMessageWaitsForItsIdsAndHasNoReaction) {
  const TChannelMessage message;
  EXPECT_EQ(message.nRequestID(), -1);
  EXPECT_EQ(message.nAuxID(), 0);
  EXPECT_EQ(message.MyReaction(), c_rtNoReaction);
  EXPECT_EQ(static_cast<int>(message.Language()), static_cast<int>(CurrentLanguage()));
  EXPECT_EQ(message.MsgType(), cmtText);
  EXPECT_FALSE(message.bConfirmed());
}

// The spans are filled in when GetDisplayText is called, not by SetText. Setting a text drops them
// even if it equals the old one, so MarkupInfo is empty until the display text is asked for again.
TEST(ChannelMessage, SettingTheTextAgainClearsItsDisplayForm) {
  TChannelMessage message;
  message.SetText("a *b* c");
  EXPECT_EQ(message.GetDisplayText(), "a b c");
  EXPECT_EQ(message.MarkupInfo().size(), 1U);
  message.SetText("a *b* c");
  EXPECT_TRUE(message.MarkupInfo().empty());
  EXPECT_EQ(message.GetDisplayText(), "a b c");
  EXPECT_EQ(message.MarkupInfo().size(), 1U);
}

TEST(ChannelMessage, MentionNamesComeFromItsDictionaryOrTheHook) {
  TChannelMessage message;
  message.SetText("hi [x](mention:user:5)");
  // Set after the text but before the first GetDisplayText, which is when the name is needed.
  message.dctMentioned() = TMentionDictionary{{5, "Ana Lima"}};
  EXPECT_EQ(message.GetDisplayText(), "hi Ana Lima");
  ASSERT_EQ(message.URLs().size(), 1U);
  // Positions count in the display text and include both ends: "hi " takes 0 to 2, and the eight
  // characters of "Ana Lima" take 3 to 10.
  EXPECT_EQ(message.URLs()[0].nStartPosition, 3U);
  EXPECT_EQ(message.URLs()[0].nEndPosition, 10U);

  // The second message has no dictionary of its own, so its name comes from this hook.
  OnResolveMentions = [](const std::string&) -> std::optional<TMentionDictionary> {
    return TMentionDictionary{{5, "Bo"}};
  };
  TChannelMessage resolved;
  resolved.SetText("hi [x](mention:user:5)");
  EXPECT_EQ(resolved.GetDisplayText(), "hi Bo");
  // The hook is global and would otherwise go on answering for tests that run later in the same
  // process.
  OnResolveMentions = nullptr;
}

TEST(ChannelMessage, OnlyAnEmptyTextMessageThatNoAdministratorDeletedCountsAsDeleted) {
  // Sets no text, so the four messages have that in common and vary in kind, file name and change
  // type.
  const auto make = [](TChannelMessageType kind, std::string file, TMessageChangeType change) {
    TChannelMessage message;
    message.SetMsgType(kind);
    message.SetFileName(std::move(file));
    message.SetChangeType(change);
    return message;
  };
  EXPECT_TRUE(make(cmtText, "", TMessageChangeType::mctDeleted).IsDeleted());
  EXPECT_FALSE(make(cmtSystem, "", TMessageChangeType::mctNone).IsDeleted());
  EXPECT_FALSE(make(cmtText, "a.pdf", TMessageChangeType::mctNone).IsDeleted());
  EXPECT_FALSE(make(cmtText, "", TMessageChangeType::mctDeletedAdmin).IsDeleted());
}

TEST(ChannelMessage, AnOrderCallShowsItsCallIdInLogs) {
  TChannelMessage message;
  message.SetMsgID(8);
  // The auxiliary id is present from the start, but it is printed, as CallID, after the kind
  // becomes cmtOrderCall.
  message.SetAuxID(77);
  EXPECT_EQ(message.ToString(), " MsgID=8 MessageType=cmtText");
  message.SetMsgType(cmtOrderCall);
  EXPECT_EQ(message.ToString(), " MsgID=8 MessageType=cmtOrderCall CallID=77");
}

TEST(ChannelMessage, ACloneIntoAnExistingMessageKeepsWhatIsItsOwn) {
  TChannelMessage source;
  source.SetMsgID(3);
  source.SetText("see site.com");
  source.SetReactionCount(TReactionType::ratGain, 4);
  source.dctReaction() = std::map<TReactionType, std::vector<std::int64_t>>{{TReactionType::ratLike, {1, 2}}};
  source.SetEntryTotal(9);
  (void)source.GetDisplayText();

  TChannelMessage target;
  target.SetText("x.zzzq");
  (void)target.GetDisplayText();  // its reasons: not a URL
  target.SetEntryTotal(5);
  target.InOutList() = std::vector<TInOutInfo>{{7, true}};
  target.dctMentioned() = TMentionDictionary{{1, "A"}};
  // Copies from the object it is called on into its argument. Text, reactions and links are
  // replaced, while the target's entry total of 5 and its entry list stay.
  source.Clone(target);
  EXPECT_EQ(target.nMsgID(), 3);
  EXPECT_EQ(target.strText(), "see site.com");
  EXPECT_EQ(target.ReactionCount(TReactionType::ratGain), 4);
  ASSERT_TRUE(target.dctReaction());
  EXPECT_EQ(target.dctReaction()->at(TReactionType::ratLike), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(target.URLs().size(), 1U);
  EXPECT_EQ(target.EntryTotal(), 5U);
  ASSERT_TRUE(target.InOutList());
  EXPECT_EQ(target.InOutList()->size(), 1U);
  EXPECT_TRUE(target.dctMentioned());  // the source has none
  EXPECT_TRUE(target.InvalidURLReasons().test(static_cast<std::size_t>(TInvalidURLReason::iurNotURL)));
}

// A ".ch3" file written as the desktop writes it.
class ChatHistoryFile : public testing::Test {
 protected:
  // The tests fill this with designated initializers, which must follow the order of declaration.
  // The defaults describe a confirmed, unchanged text message, so a case spells out just what is
  // different about it.
  struct TStored {
    std::int64_t nMsgID;
    std::int64_t nAuxID = 0;
    std::string strText;
    std::string strFileName;
    bool bConfirmed = true;
    TMessageChangeType change = TMessageChangeType::mctNone;
    TChannelMessageType kind = cmtText;
    std::string strFullPath;
  };

  // The format has no field tags, so the order and width of these writes are what the loader
  // relies on. Three fields depend on the version: the thumbnail path is in 1 to 3, the user's own
  // reaction in 3, and the confirmed flag in 2 and 3. Other versions get none of them.
  static TBytes File(std::uint8_t version, const std::vector<TStored>& messages) {
    TByteWriter out;
    out.Byte(version);
    out.Int32(static_cast<std::int32_t>(messages.size()));
    for (const auto& m : messages) {
      out.Int64(m.nMsgID);
      out.Int64(m.nAuxID);
      out.Int64(42);
      // The date is derived from the id, so a date read back tells which message it came from: id
      // 1 gives 45,001.
      out.Double(45'000 + static_cast<double>(m.nMsgID));
      Write7BitString(out, m.strText, TTextEncoding::Utf8);
      out.Byte(1);  // language
      out.Write(m.change);
      out.Write(m.kind);
      Write7BitString(out, m.strFileName, TTextEncoding::Utf8);
      out.Int64(10);
      if (version >= 1 && version <= 3) Write7BitString(out, "thumb.png", TTextEncoding::Utf8);
      Write7BitString(out, m.strFullPath, TTextEncoding::Utf8);
      // Nine reaction counters, each holding its own index, so a counter read from the wrong place
      // shows a wrong number. The last one, 8, is read back as ratLoss.
      for (int i = 0; i < 9; ++i) out.Int32(i);
      // Read back as ratHeart by MyReaction.
      if (version == 3) out.Byte(2);
      if (version == 2 || version == 3) out.Boolean(m.bConfirmed);
    }
    return out.Take();
  }

  // The folders 5 and 9 are the last two constructor arguments of the histories, and the name is
  // their second. Storing under the same name again replaces the earlier file, which lets a test
  // load several versions in turn.
  std::string Store(const TBytes& file, std::string_view name = "h") const {
    const std::string path = m_Folder.Path(fmt::format("database/chat/channel/5/9/{}.ch3", name));
    ReplaceFile(path, file);
    return path;
  }

  static std::vector<std::int64_t> Ids(const TChannelMessageHistory& history) {
    std::vector<std::int64_t> ids;
    for (const auto& message : history.InnerList()) ids.push_back(message->nMsgID());
    return ids;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(ChatHistoryFile, AVersion2FileDropsUnsentMessagesThatShowNothingAndMendsAuxiliaryIds) {
  const std::string kept = m_Folder.Path("kept.pdf");
  // Has to exist before the history is loaded, because a stored path is kept or cleared according
  // to whether its file is there.
  ReplaceFile(kept, std::string_view("x"));
  // Message 1 is unsent and holds blanks alone, 3 is unsent with a file name but no path, and 6 is
  // unsent and deleted despite its text; these three are dropped. Message 2 is unsent but has
  // text. Messages 4 and 5 are confirmed by default and stay, even though 5 has no text.
  Store(File(2, {{.nMsgID = 1, .strText = "  ", .bConfirmed = false},
                 {.nMsgID = 2, .strText = "hi", .bConfirmed = false},
                 {.nMsgID = 3, .strFileName = "a.pdf", .bConfirmed = false},
                 {.nMsgID = 4, .nAuxID = -7, .strText = "ok", .strFullPath = m_Folder.Path("gone.pdf")},
                 {.nMsgID = 5, .nAuxID = -1, .strFullPath = kept},
                 {.nMsgID = 6, .strText = "x", .bConfirmed = false, .change = TMessageChangeType::mctDeleted}}));
  const TChannelMessageHistory history(false, "h", false, 5, 9);
  ASSERT_EQ(Ids(history), (std::vector<std::int64_t>{2, 4, 5}));
  const auto& messages = history.InnerList();
  // Stored as -7, loaded as -1.
  EXPECT_EQ(messages[1]->nAuxID(), -1);
  EXPECT_EQ(messages[1]->strFullFilePath(), "");  // the file is gone
  EXPECT_EQ(messages[2]->strFullFilePath(), kept);
  EXPECT_EQ(messages[0]->strThumbnailPath(), "thumb.png");
  EXPECT_EQ(messages[0]->ReactionCount(TReactionType::ratLoss), 8);
  EXPECT_EQ(messages[0]->nRequestID(), -1);
}

TEST_F(ChatHistoryFile, OlderAndUnknownVersionsKeepEveryMessageAsStored) {
  // Holds what version 2 would change: a blank text, an auxiliary id of -7 and a path without a
  // file. Nothing is mended here, and as version 1 stores no confirmed flag, the message counts as
  // confirmed.
  Store(File(1, {{.nMsgID = 1, .nAuxID = -7, .strText = " "}, {.nMsgID = 2, .strFullPath = "/nowhere/x"}}));
  const TChannelMessageHistory v1(false, "h", false, 5, 9);
  ASSERT_EQ(Ids(v1), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(v1.InnerList()[0]->bConfirmed());
  EXPECT_EQ(v1.InnerList()[0]->nAuxID(), -7);
  EXPECT_EQ(v1.InnerList()[1]->strFullFilePath(), "/nowhere/x");

  Store(File(5, {{.nMsgID = 3, .strText = "old"}}));  // read as version 0: no thumbnail
  const TChannelMessageHistory v5(false, "h", false, 5, 9);
  ASSERT_EQ(Ids(v5), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(v5.InnerList()[0]->strThumbnailPath(), "");
  EXPECT_EQ(v5.InnerList()[0]->strText(), "old");

  Store(File(3, {{.nMsgID = 4, .strText = "r"}}), "s");
  const TChannelMessageHistory single(false, "s", false, 5, 9);
  EXPECT_EQ(single.InnerList()[0]->MyReaction(), TReactionType::ratHeart);
  EXPECT_TRUE(m_Log.Contains("Loaded Single Messages ChannelID=9 MessageCount=1"));
}

TEST_F(ChatHistoryFile, ATruncatedFileGivesAnEmptyHistoryAndOneSilentReport) {
  auto file = File(3, {{.nMsgID = 1, .strText = "a"}, {.nMsgID = 2, .strText = "b"}});
  // Cuts into the end of the second message. The first is still complete in the file, but the
  // history comes out empty: a file is taken whole or not at all.
  file.resize(file.size() - 3);
  Store(file);
  TChannelMessageHistory history(false, "h", false, 5, 9);
  EXPECT_EQ(history.Count(), 0);
  EXPECT_EQ(m_Log.Count("#Silent#TChannelMessageHistory.LoadMessages: Error | Channel: 9 | "), 1);
  EXPECT_FALSE(TChannelMessageHistory(true, "0", false, 5, 9).LoadMessages());  // the temporary folder has none
}

TEST_F(ChatHistoryFile, TheLastMessageDateSkipsEntryAndExitNotices) {
  using enum TChannelMessageType;
  Store(File(
      3, {{.nMsgID = 1, .strText = "a"}, {.nMsgID = 2, .kind = cmtUserEntry}, {.nMsgID = 3, .kind = cmtInOutGroup}}));
  // Messages 2 and 3 have later dates, 45,002 and 45,003, but are notices, so the date of message
  // 1 is returned. With nothing but a notice stored, the result is 0.
  EXPECT_EQ(TChannelMessageHistory(false, "h", false, 5, 9).LastMessageDate(), 45'001);
  Store(File(3, {{.nMsgID = 2, .kind = cmtUserExit}}));
  EXPECT_EQ(TChannelMessageHistory(false, "h", false, 5, 9).LastMessageDate(), 0);
}

TEST(StreamingCall, AHangupOrRejectPairEndsTheCall) {
  EXPECT_TRUE(IsStreamingCallEnded(R"({"hangup": 1})"));
  // The name of the pair decides and its value does not matter: a number and an object both end
  // the call.
  EXPECT_TRUE(IsStreamingCallEnded(R"({"reject": {"why": "busy"}})"));
  EXPECT_FALSE(IsStreamingCallEnded(R"({"callOffer": {}})"));
  // A bare word is not JSON, and in the array below "hangup" is an element and not the name of a
  // pair.
  EXPECT_FALSE(IsStreamingCallEnded("hangup"));
  EXPECT_FALSE(IsStreamingCallEnded(R"(["hangup"])"));
}

}  // namespace
}  // namespace velmar
