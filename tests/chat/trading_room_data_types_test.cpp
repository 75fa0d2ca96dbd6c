// The texts of the trading room's records and enumerations, as log lines show them, and the order of user checksums.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/trading_room_data_types.h"

namespace velmar {
namespace {

// Pins the exact text that the trading room's enumerations and records produce, mostly in log
// lines. Enumerations turn a value into a name, and the records' ToString builds on such names and
// picks fields according to the kind of request, signal or action. The tests need no fixture and
// share no state. At the end come the reset of a channel record and the ordering of user
// checksums.
TEST(TradingRoomTexts, EnumerationsNameTheirValuesAndGiveTheNumberOrAFixedTextOtherwise) {
  // A user state without a name prints its number, whereas live types and attribute types fall
  // back to a fixed text.
  EXPECT_EQ(ChannelUserStateToString(TChannelUserState{7}), "7");
  EXPECT_EQ(ChannelUserStateToString(TChannelUserState::cusUnknown), "cusUnknown");
  EXPECT_EQ(ChannelUserStateToString(TChannelUserState::cusRejected), "cusRejected");
  EXPECT_EQ(EmbeddedLiveTypeToString(TEmbeddedLiveType{3}), "Invalid Live Type");
  EXPECT_EQ(EmbeddedLiveTypeToString(TEmbeddedLiveType::eltZoom), "Zoom");
  EXPECT_EQ(ChannelNotificationStateToString(TChannelNotificationState{1}), "Disabled");
  EXPECT_EQ(SearchFilterTypeToString(TSearchFilterType::sfrGroups), "sfrGroups");
  EXPECT_EQ(ChatErrorTypeToString(TChatErrorType{93}), "BlockedMessageWithLink");
  EXPECT_EQ(ChatErrorTypeToString(TChatErrorType{113}), "FileNameTooLong");
  EXPECT_EQ(ChatErrorTypeToString(TChatErrorType{255}), "Success");
  // The second argument is read according to the attribute: for a user type, 1 is printed as
  // cutAdmin.
  EXPECT_EQ(AttributeTypeToString(TAttributeType::tatUserType, 1), "tatUserType - cutAdmin");
  EXPECT_EQ(AttributeTypeToString(TAttributeType{2}, 1), "Invalid Attribute Type");
}

TEST(TradingRoomTexts, AChannelRequestShowsTheValuesOfItsType) {
  using enum TChannelRequestType;
  const struct {
    // The fourth field has no fixed meaning: it is a flag for typing, an offset for a download, a
    // state for a state change and the parent channel for a name check. The type decides how it is
    // printed, and crtBasicInfo prints neither the third nor the fourth field.
    ChannelRequestRec request;
    std::string_view text;
  } cases[] = {
      {{7, crtMessageTyping, 0, 1}, "Channel: 7 ReqType: crtMessageTyping Typing=True"},
      {{7, crtFileDownload, 9, 400}, "Channel: 7 ReqType: crtFileDownload FileStart=400"},
      // Only the low byte of the value names the user type.
      {{7, crtChangeUserType, 5, 0x103}, "Channel: 7 ReqType: crtChangeUserType User=5 Type=cutListener"},
      {{7, crtUserStateChange, 5, 4}, "Channel: 7 ReqType: crtUserStateChange User=5 UserState=cusBanned"},
      {{7, crtChannelNameCheck, 0, 3, "Ops"}, "Channel: 7 ReqType: crtChannelNameCheck Name=\"Ops\" ParentChannel=3"},
      {{7, crtNotificationState, 0, 255}, "Channel: 7 ReqType: crtNotificationState State=Unknown"},
      {{7, crtBasicInfo, 1, 2}, "Channel: 7 ReqType: crtBasicInfo"},
  };
  for (const auto& [request, text] : cases) EXPECT_EQ(request.ToString(), text);
}

TEST(TradingRoomTexts, ACallSignalIsNamedByTheFirstPairThatItHas) {
  const auto text = [](std::string data) { return TStreamingInfoRec{1, 2, std::move(data)}.ToString(); };
  EXPECT_EQ(text(""), "User: 1 Channel: 2 | No data received");
  // Valid JSON, but an array has no named pairs, so it is reported like unreadable data.
  EXPECT_EQ(text("[1]"), "User: 1 Channel: 2 | Invalid Json | [1]");
  // The order of the checks decides, not the order in the text: "hangup" is written first here,
  // yet the description wins. Below, a reject likewise wins over the "callOffer" written before
  // it.
  EXPECT_EQ(text(R"({"hangup":1,"description":{"type":"offer"}})"), "User: 1 Channel: 2 | Description: offer");
  EXPECT_EQ(text(R"({"callOffer":1,"reject":1})"), "User: 1 Channel: 2 | Reject");
  EXPECT_EQ(text(R"({"other":1})"), R"(User: 1 Channel: 2 | Unknown | {"other":1})");
}

TEST(TradingRoomTexts, MessagesAndActionsShowOnlyTheFieldsThatTheyUse) {
  // An auxiliary id of 0 and an empty path are left out, but the pending id is printed even when
  // it is 0, as the next case shows.
  EXPECT_EQ((ChannelNewMessageToSendRec{.nChannelID = 7, .nPendingMsgID = -2}).ToString(),
            "Channel: 7 PendingMsgID: -2 Type: cmtText");
  EXPECT_EQ((ChannelNewMessageToSendRec{.nChannelID = 7, .nAuxID = 4, .strFilePath = "/a"}).ToString(),
            "Channel: 7 PendingMsgID: 0 Type: cmtText AuxID: 4 FilePath: /a");
  // This record and the next carry both the text "x" and the reaction 2; the action selects which
  // of the two appears.
  EXPECT_EQ((ChannelMessageActionToSendRec{7, 8, TChannelMessageAction::cmaChangeReaction, "x", 2}).ToString(),
            "Channel: 7 MsgID: 8 Action: cmaChangeReaction Reaction: ratHeart");
  EXPECT_EQ((ChannelMessageActionToSendRec{7, 8, TChannelMessageAction::cmaMsgEdit, "x", 2}).ToString(),
            "Channel: 7 MsgID: 8 Action: cmaMsgEdit Text: x");
}

TEST(TradingRoomTexts, AChannelUpdateStartsWithNothingKnownAndKeepsItsSubgroups) {
  ChannelUpdateRec channel{.nChannelID = 5, .lstSubgroupIDs = {1, 2}};
  // Resets the ids to -1 and the states to unknown but leaves the list alone, so code that reuses
  // a record still finds the subgroups from before.
  channel.Initialize();
  EXPECT_EQ(channel.nChannelID, -1);
  EXPECT_EQ(channel.nLastReadMsgID, -1);
  EXPECT_EQ(channel.cusUserState, TChannelUserState::cusUnknown);
  EXPECT_EQ(channel.cutUserType, TChannelUserType::cutUnknown);
  EXPECT_THAT(channel.lstSubgroupIDs, testing::ElementsAre(1, 2));
}

TEST(TradingRoomTexts, UserChecksumsSortByUserIdAndTheSameIdComparesEqual) {
  // The second numbers, 1 and 9, differ without effect, so two records of the same user count as
  // equal even if their checksums do not match.
  EXPECT_EQ(TUserInfoChecksumUserIDComparer::Compare({4, 1}, {4, 9}), 0);
  EXPECT_LT(TUserInfoChecksumUserIDComparer::Compare({-3, 0}, {2, 0}), 0);
  EXPECT_GT(TUserInfoChecksumUserIDComparer::Compare({2, 0}, {-3, 0}), 0);
  std::vector<TUserInfoChecksum> users = {{9, 0}, {-1, 0}, {3, 0}};
  // The comparer also works as a sort predicate. Ids compare as signed numbers, which puts -1
  // before 3 and 9.
  std::ranges::sort(users, TUserInfoChecksumUserIDComparer{});
  EXPECT_EQ(users[0].nUserID, -1);
  EXPECT_EQ(users[2].nUserID, 9);
}

}  // namespace
}  // namespace velmar
