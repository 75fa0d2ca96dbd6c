// The trading-room chat: requests as Info frames of type 22, answers and pushed messages of type 21, and what reaches
// the host's chat components.
#include <zlib.h>

#include "chat/trading_room_protocol_decoder.h"
#include "core/globals.h"
#include "core/safe_post.h"
#include "info_fixture.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "support/info_frames.h"
#include "support/trading_room_frames.h"

namespace velmar::test {
namespace {

using namespace info;

// The id that SelfBasicInfo names as the client's own by default. The tests compare it with the
// user of the extended-information request and with the target of a user photo's chunks, so the
// value itself is free as long as it differs from the other users of a test, such as 31 or 41.
constexpr std::int64_t c_nSelf = 500;

// A request whose first two bytes are already consumed. The reader keeps its position, so the
// order in which a test calls I64, U8 and Text16 is the order of the fields in the frame, and a
// field of no interest still has to be read or skipped.
struct TRequest {
  std::uint8_t nSubType;
  sandbox::TFieldReader fields;  // after the version byte
};

// Reads the next trading-room request of the peer and checks its subtype without stopping: an
// ASSERT cannot be used in a function that returns a value. After a mismatch the caller goes on
// with the fields of another kind of request, so the first failure reported is the one to look at.
TRequest ExpectRequest(sandbox::TScriptedPeer& peer, std::uint8_t subType) {
  auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::TradingRoomRequest)));
  const std::uint8_t found = in.U8();
  EXPECT_EQ(found, subType);
  // Consumes the version byte without checking it. Without this read the fields that follow would
  // be taken one byte too early.
  in.U8();
  return {found, std::move(in)};
}

// The flag bSelf makes this the user's own information. The client answers the first one on a
// connection with a request for the extended information and sends its held requests before or
// after it.
TBytes SelfBasicInfo(std::int64_t nUserID = c_nSelf) {
  return TradingRoomUserBasicInfo{.nUserID = nUserID, .bSelf = true, .strUsername = "ana", .strName = "Ana"}.Bytes();
}

TBytes BasicInfo(std::int64_t nRequestID, std::int64_t nUserID) {
  return TradingRoomUserBasicInfo{.nRequestID = nRequestID, .nUserID = nUserID, .strUsername = "bo", .strName = "Bo"}
      .Bytes();
}

// An answer that ends a request by its id. As the tests below use the results, 0 is a success, 1 a
// failure, 2 an invalid channel and 3 a ban.
TBytes RequestResult(std::int64_t nRequestID, std::uint8_t result, std::uint8_t error = 255) {
  return TradingRoomRequestResult{.nRequestID = nRequestID, .nResult = result, .nError = error}.Bytes();
}

// A user request as the server reads it.
struct TUserRequestFrame {
  std::int64_t nRequestID;
  std::int64_t nUserID;
  std::uint8_t nType;
  std::int64_t nOffset;
};

TUserRequestFrame ExpectUserRequest(sandbox::TScriptedPeer& peer) {
  auto request = ExpectRequest(peer, 1);
  // The reads stand in braces because a braced list is evaluated from left to right. The same four
  // calls as arguments in parentheses could run in another order and mix up the ids and the
  // offset.
  TUserRequestFrame frame{request.fields.I64(), request.fields.I64(), request.fields.U8(), request.fields.I64()};
  // The text is read only to get past it; the check that the frame ends here would fail otherwise.
  request.fields.Text16();
  EXPECT_TRUE(request.fields.AtEnd());
  return frame;
}

// Byte i is first + 7 × i, cut to eight bits: Filled(3, 1) gives 1, 8, 15. Since 7 is odd the
// pattern repeats only after 256 bytes, so chunks that are lost, doubled or swapped show when the
// pieces are compared with the whole, unless they are displaced by a multiple of 256.
TBytes Filled(std::size_t size, std::uint8_t first) {
  TBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i * 7);
  return bytes;
}

// A part of a download.
TBytes DownloadPart(std::int64_t nRequestID, std::uint8_t type, std::int64_t total, TByteSpan chunk, bool more,
                    bool last) {
  // Owner, message and server name are the same in each part, even where a test asked for another
  // message, such as 1 in the test of the ban. The request id is what ties a part to its request
  // here.
  return TradingRoomDownloadPart{.nRequestID = nRequestID,
                                 .nType = type,
                                 .nOwnerID = 70,
                                 .nMsgID = 9,
                                 .nTotal = total,
                                 .strServerName = "server.bin",
                                 .bMore = more,
                                 .chunk = chunk,
                                 .bLast = last}
      .Bytes();
}

// A chunk of an upload as the server reads it.
struct TUploadChunk {
  std::int64_t nRequestID;
  std::uint8_t nKind;
  std::int64_t nTarget;
  bool bFirst, bWait, bLast;
  std::int64_t nFileSize;
  std::string strName;
  TBytes bytes;
};

// Reads one upload chunk to its end. The checks of the values are left to the caller, so that the
// same reader serves data chunks and aborts.
TUploadChunk ExpectChunk(sandbox::TScriptedPeer& peer) {
  auto in = ExpectRequest(peer, 13).fields;
  // As in ExpectUserRequest, the braces fix the order of the reads. The bytes start out empty
  // because their length comes only after the name.
  TUploadChunk chunk{in.I64(), in.U8(), in.I64(), in.U8() != 0, in.U8() != 0, in.U8() != 0, in.I64(), in.Text16(), {}};
  // The length is an argument, so it is read before Raw runs and takes that many bytes.
  chunk.bytes = in.Raw(in.U16());
  EXPECT_TRUE(in.AtEnd());
  return chunk;
}

// What the server reads of an abort: it is the first chunk when nothing of the file had gone.
void ExpectAbort(const TUploadChunk& chunk, std::int64_t nRequestID, std::int64_t nTarget, std::int64_t nFileSize,
                 bool bFirst = false) {
  EXPECT_EQ(chunk.nRequestID, nRequestID);
  // An abort has the kind 5 whatever was being uploaded, a photo (3) or an attachment (0), while
  // its target stays that of the upload.
  EXPECT_EQ(chunk.nKind, 5);
  EXPECT_EQ(chunk.nTarget, nTarget);
  EXPECT_EQ(chunk.bFirst, bFirst);
  EXPECT_FALSE(chunk.bWait);
  EXPECT_TRUE(chunk.bLast);
  // The size is the one the file had when its upload began: 20,000 even after the file was deleted
  // or cut to 5,000 bytes, and 0 when it could never be opened.
  EXPECT_EQ(chunk.nFileSize, nFileSize);
  EXPECT_EQ(chunk.strName, "");
  EXPECT_TRUE(chunk.bytes.empty());
}

// A message of a history answer.
TradingRoomMessage HistoryMessage(std::int64_t nMsgID, std::string text) {
  return {.nMsgID = nMsgID, .nAuthorID = 9, .dtDate = 45'000, .strText = std::move(text)};
}

class InfoTradingRoom : public TInfoFixture {
 protected:
  // The client goes first because m_Chat belongs to this class and is destroyed before the members
  // of the base, where m_Client lives. Left to the base, the client's thread could still call chat
  // components that no longer exist.
  ~InfoTradingRoom() override { m_Client.reset(); }

  // Logged in, with the trading room connected and the user known.
  sandbox::TScriptedPeer LogInToChat() {
    // The request for the user's extended information is still unread in the returned peer. That
    // is why the tests begin with an ExpectUserRequest; without it their first expected request
    // would meet that one instead.
    auto peer = LogIn();
    StartChat(peer);
    return peer;
  }

  // The service comes up and names its user; the user's extended information is asked for.
  void StartChat(sandbox::TScriptedPeer& peer) {
    // The state goes before the user's information, as the service must be up before it can name
    // its user. The reconnection tests call this again on the new peer, since a new connection has
    // to go through both steps anew.
    peer.Send(ServiceState(TInfoService::TradingRoom, TInfoServiceState::Connected));
    peer.Send(SelfBasicInfo());
  }

  // Hands the message to the client's own thread, as the chat components do. The client must still
  // exist, because its thread id is asked for here; what the message causes happens later, so a
  // test has to wait for the effect.
  void PostToClient(TMessage message) { SafePost(m_Client->ThreadID(), std::move(message)); }

  TFakeChat m_Chat;
};

// Follows two requests over a disconnection: 41 was sent but not answered, 42 was made while
// nothing was connected. Both are due after the reconnection, in the order in which they were
// made.
TEST_F(InfoTradingRoom, HeldRequestsSurviveADisconnectionAndGoOnceWithNewIdsAfterTheUsersOwnInformation) {
  auto peer = LogIn();
  m_Client->TradingRoomUserRequest(TUserRequestType::urtBasicInfo, "", 41);
  const auto first = ExpectUserRequest(peer);
  EXPECT_EQ(first.nUserID, 41);
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.Reset: ClearPending False"));
  // Made only after the log has shown the reset; otherwise the request could still go out on the
  // old connection, and the test would not cover one made while disconnected.
  m_Client->TradingRoomUserRequest(TUserRequestType::urtBasicInfo, "", 42);
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.UserRequest: Delayed [UserRequest] | User=42"));

  Settle(m_Client->ThreadID());
  // The reconnection waits on the test's clock, so it comes only when the clock is moved by hand.
  // The thread is settled first, so that the clock does not jump while the client is still busy
  // with the disconnection.
  m_Clock.Advance(std::chrono::seconds(5));
  auto again = m_Server.Accept();
  again.Ignore({0});
  again.ExpectId(13);
  again.Send(InfoAcceptedLogin{}.Bytes());
  again.SkipTo(32);
  StartChat(again);
  // The three reads fix the order: the held requests first, then the extended information. The
  // latter is new here, because the first connection never got as far as the user's own
  // information.
  const auto resent41 = ExpectUserRequest(again);
  const auto resent42 = ExpectUserRequest(again);
  const auto extended = ExpectUserRequest(again);
  EXPECT_EQ(resent41.nUserID, 41);
  // A resent request has a new id, so the test recognises it by its user and compares the id only
  // to see that it changed.
  EXPECT_NE(resent41.nRequestID, first.nRequestID);
  EXPECT_EQ(resent42.nUserID, 42);
  EXPECT_EQ(extended.nUserID, c_nSelf);
  EXPECT_EQ(extended.nType, static_cast<std::uint8_t>(TUserRequestType::urtExtendedInfo));
  // Once the flag is down, the user's own information sends nothing again.
  again.Send(SelfBasicInfo());
  ExpectSilence(again);
}

// Other threads post to the channel manager too; only the Info client thread asks it for its window, and publishes it
// for them until the client goes.
TEST_F(InfoTradingRoom, TheChannelManagersWindowIsAskedOnTheInfoClientThreadAndPublishedForTheOthers) {
  // The handle is published by the client's thread, which is why it is waited for and not simply
  // compared after the login.
  auto peer = LogIn();
  const TWindowHandle window = m_Chat.m_Channels.Window.Handle();
  ASSERT_TRUE(WaitUntil([&] { return g_ChatChannelManagerHandle == window; }));
  // The condition is true at once, so this Await does not wait for a call; it only returns a copy
  // of the askers recorded so far. The check for an empty list matters, as the loop below would
  // pass with no asker at all.
  const auto askers = m_Chat.Await([](auto&) { return true; }, [](auto& calls) { return calls.lstWindowAskers; });
  ASSERT_FALSE(askers.empty());
  for (const TThreadID thread : askers) EXPECT_EQ(thread, m_Client->ThreadID());
  m_Client.reset();
  // Read without waiting: once the reset has returned, the handle must already be withdrawn, or
  // another thread could post to a window on behalf of a client that is gone.
  EXPECT_EQ(g_ChatChannelManagerHandle, NoWindow);
}

// At most 25 basic-information requests wait for an answer at a time. The extended information
// read first does not count here: all 25 slots are still free after it, though it was never
// answered.
TEST_F(InfoTradingRoom, TheTwentySixthUserBasicInformationRequestWaitsForAnAnswer) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);  // the user's extended information
  for (std::int64_t user = 1; user <= 26; ++user) {
    m_Client->TradingRoomUserRequest(TUserRequestType::urtBasicInfo, "", user);
  }
  std::vector<TUserRequestFrame> sent;
  for (int i = 0; i < 25; ++i) sent.push_back(ExpectUserRequest(peer));
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.UserRequest: Delayed [UserRequest] | User=26"));
  ExpectSilence(peer);
  // The answer is for the fourth request, user 4 at index 3, and not for the oldest. One answer of
  // the 25 frees one slot, whichever it is, and the held request for user 26 takes it.
  peer.Send(BasicInfo(sent[3].nRequestID, 4));
  EXPECT_EQ(ExpectUserRequest(peer).nUserID, 26);
}

// The whole way of an attachment: the posted message starts an upload under the poster's own
// request id, 901, the chunks go up, and only the server's acknowledgement with the file's id lets
// the text go out under that same id.
TEST_F(InfoTradingRoom, AnAttachmentGoesUpInChunksAndItsMessageCarriesTheServersFileID) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const std::string path = m_Folder.Path("a.bin");
  const TBytes file = Filled(10'000, 3);
  ReplaceFile(path, file);
  PostToClient(
      TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE,
               ChannelNewMessageToSendRec{
                   .nChannelID = 70, .nPendingMsgID = -3, .strText = "see", .strFilePath = path, .nRequestID = 901}));
  TBytes received;
  // A chunk has room for 3020 bytes less the name, and a.bin takes five of them: 3015. Three full
  // chunks make 9045 bytes, which leaves 955 of the 10,000 for the fourth.
  const std::vector<std::size_t> sizes = {3015, 3015, 3015, 955};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    auto chunk = ExpectRequest(peer, 13);
    EXPECT_EQ(chunk.fields.I64(), 901);
    EXPECT_EQ(chunk.fields.U8(), 0);    // an attachment
    EXPECT_EQ(chunk.fields.I64(), -1);  // of no user or channel
    EXPECT_EQ(chunk.fields.U8(), i == 0 ? 1 : 0);
    EXPECT_EQ(chunk.fields.U8(), 0) << "no chunk waits: the fourth is the last";
    EXPECT_EQ(chunk.fields.U8(), i == 3 ? 1 : 0);
    EXPECT_EQ(chunk.fields.I64(), 10'000);
    EXPECT_EQ(chunk.fields.Text16(), "a.bin");
    const std::uint16_t length = chunk.fields.U16();
    EXPECT_EQ(length, sizes[i]);
    const TBytes bytes = chunk.fields.Raw(length);
    received.insert(received.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(received, file);
  // The text must not go yet, although the whole file is sent: its frame carries the file id,
  // which only the acknowledgement brings.
  ExpectSilence(peer);
  // The true marks the file as complete; the acknowledgements between two bursts below carry
  // false. The 777 has to come back in the message as the file's id.
  peer.Send(TradingRoomFileAck(901, 777, true));
  auto message = ExpectRequest(peer, 9);
  EXPECT_EQ(message.fields.I64(), 901);
  EXPECT_EQ(message.fields.I64(), 70);
  EXPECT_EQ(message.fields.I64(), -1);
  EXPECT_EQ(message.fields.Text16(), "see");
  EXPECT_EQ(message.fields.I64(), 777);
  // Waits for the 100 that follows the acknowledgement, so the list is complete when it is
  // counted: one entry for each of the four chunks and one for the end.
  const auto progress =
      m_Chat.Await([](auto& calls) { return !calls.lstUploads.empty() && calls.lstUploads.back().sProgress == 100; },
                   [](auto& calls) { return calls.lstUploads; });
  // 30.15 %, 60.3 % and 90.45 % of the file, each to its nearest whole percent; then the end.
  ASSERT_EQ(progress.size(), 5U);
  EXPECT_EQ(progress[0].sProgress, 30);
  EXPECT_EQ(progress[1].sProgress, 60);
  EXPECT_EQ(progress[2].sProgress, 90);
  EXPECT_EQ(progress[3].sProgress, 99);  // all is sent, but not yet acknowledged
  EXPECT_EQ(progress[0].nPendingMsgID, -3);
}

// The burst after the acknowledgement goes on where the first one stopped, up to the file's end, and waits for nothing.
TEST_F(InfoTradingRoom, APhotosSecondBurstSendsTheRestOfTheFileAfterTheAcknowledgement) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const std::string path = m_Folder.Path("me.jpg");
  const TBytes photo = Filled(20'000, 9);
  ReplaceFile(path, photo);
  m_Client->ChangeUserPhoto(c_nSelf, path);
  // 3020 bytes less the six of the name: four chunks of 3014, then 3014, 3014 and 1916.
  const std::vector<std::size_t> sizes = {3014, 3014, 3014, 3014, 3014, 3014, 1916};
  TBytes received;
  std::int64_t id = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // After its fourth chunk, which has the wait flag, the client is silent until that burst is
    // acknowledged. The silence is checked first, because the acknowledgement would hide a client
    // that went on by itself.
    if (i == 4) {
      ExpectSilence(peer);
      peer.Send(TradingRoomFileAck(id, 55, false));
    }
    const auto chunk = ExpectChunk(peer);
    // ChangeUserPhoto gives the test no id, so the first chunk's is kept, both to acknowledge the
    // burst and to check that the later chunks carry the same one.
    if (i == 0) id = chunk.nRequestID;
    EXPECT_EQ(chunk.nRequestID, id) << i;
    EXPECT_EQ(chunk.nKind, 3) << i;
    EXPECT_EQ(chunk.nTarget, c_nSelf) << i;
    EXPECT_EQ(chunk.bFirst, i == 0) << i;
    // Only the fourth chunk waits. The second burst has just three chunks and ends with the file,
    // so none of them does; the bytes add up as 6 × 3014 + 1916 = 20,000.
    EXPECT_EQ(chunk.bWait, i == 3) << i;
    EXPECT_EQ(chunk.bLast, i == 6) << i;
    EXPECT_EQ(chunk.nFileSize, 20'000) << i;
    EXPECT_EQ(chunk.strName, "me.jpg") << i;
    EXPECT_EQ(chunk.bytes.size(), sizes[i]) << i;
    received.insert(received.end(), chunk.bytes.begin(), chunk.bytes.end());
  }
  EXPECT_EQ(received, photo);
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.UploadFile: Last Message | [UserPhotoUpdate]"));
  ExpectSilence(peer);
  // A photo ends with its request's result.
  peer.Send(RequestResult(id, 0));
  ASSERT_TRUE(m_Log.WaitFor(fmt::format("TTradingRoomProtocolDecoder.RequestDone: [UserPhotoUpdate]")));
}

// A cancel marks the upload; the acknowledgement of its burst then aborts it instead of sending more, the channel
// manager hears that it ended cancelled, no message goes, and the next held upload starts.
TEST_F(InfoTradingRoom, ACancelledAttachmentAbortsAtItsNextBurstAndTheNextUploadStarts) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const std::string path = m_Folder.Path("big.bin");
  ReplaceFile(path, Filled(20'000, 1));
  PostToClient(
      TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE,
               ChannelNewMessageToSendRec{
                   .nChannelID = 70, .nPendingMsgID = -6, .strText = "x", .strFilePath = path, .nRequestID = 906}));
  // The first burst: big.bin takes seven bytes of the room, so 4 × 3013 = 12,052 of the 20,000
  // bytes are gone and the upload stands waiting for its acknowledgement.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ExpectChunk(peer).nRequestID, 906);
  const std::string photo = m_Folder.Path("ops.png");
  ReplaceFile(photo, Filled(100, 2));
  m_Client->ChangeChannelPhoto(71, photo);
  ExpectSilence(peer);  // held behind the attachment

  // The attachment is named by its channel and its negative pending id, as the message has no id
  // of the server's yet.
  m_Client->TradingRoomCancelFileDownloadRequest(70, -6, -1, false);
  ASSERT_TRUE(m_Log.WaitFor("CancelFileDownloadRequest: ChannelID=70 MsgID=-6 ChannelDeleted=False"));
  ExpectSilence(peer);  // nothing goes before the burst is acknowledged
  peer.Send(TradingRoomFileAck(906, 55, false));
  // An attachment belongs to no target, so its abort carries -1 too, together with the size of the
  // whole file and not of the part sent.
  ExpectAbort(ExpectChunk(peer), 906, -1, 20'000);
  // The next upload starts right behind the abort, which needs no answer from the server. With 100
  // bytes the photo fits in one chunk, which is therefore both the first and the last.
  const auto next = ExpectChunk(peer);
  EXPECT_EQ(next.nKind, 1);
  EXPECT_EQ(next.nTarget, 71);
  EXPECT_TRUE(next.bFirst);
  EXPECT_TRUE(next.bLast);
  EXPECT_EQ(next.bytes.size(), 100U);
  ExpectSilence(peer);
  const auto uploads =
      m_Chat.Await([](auto& calls) { return !calls.lstUploads.empty() && calls.lstUploads.back().bCanceled; },
                   [](auto& calls) { return calls.lstUploads; });
  // A cancelled upload also ends at 100, so the progress alone does not tell it from a finished
  // one; bCanceled does.
  EXPECT_EQ(uploads.back().sProgress, 100);
  EXPECT_EQ(uploads.back().nPendingMsgID, -6);
  EXPECT_EQ(uploads.back().nRequestID, 906);
  EXPECT_TRUE(m_Log.Contains("TTradingRoomProtocolDecoder.UploadFile: Abort | [NewMessage]"));
  EXPECT_TRUE(m_Log.Contains("TTradingRoomProtocolDecoder.RequestDone: [NewMessage]"));
}

// A file that is gone or has shrunk when its next burst is due fails for good: the upload is aborted and reported,
// and the one held behind it goes.
TEST_F(InfoTradingRoom, AnUploadWhoseFileFailsBetweenBurstsIsAbortedAndTheNextOneStarts) {
  // Runs the same failure for a photo and for an attachment, as they enter by different ways and
  // end under different names in the log. In both the first burst goes out from an intact file and
  // the file is broken while the client waits.
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // Each case breaks the file by a function of its own. With names of 11 and 10 characters the
  // first bursts take 12,036 and 12,040 bytes, so the file shrunk to 5,000 ends before the point
  // where its second burst would start.
  const struct {
    const char* strCase;
    bool bAttachment;
    std::function<void(const std::string&)> breakFile;
  } cases[] = {
      {"removed", false, [](const std::string& path) { DeleteFile(path); }},
      {"shrunk", true, [&](const std::string& path) { ReplaceFile(path, Filled(5'000, 1)); }},
  };
  // Used as the request id and, negated, as the pending id of the attachment. Only one case has an
  // attachment, so the upload reported at the end must be 910.
  std::int64_t nextMessage = 910;
  for (const auto& item : cases) {
    const std::string path = m_Folder.Path(std::string(item.strCase) + ".bin");
    ReplaceFile(path, Filled(20'000, 1));
    if (item.bAttachment) {
      PostToClient(TMessage(
          WM_TRADINGROOM_CHANNEL_NEW_MESSAGE,
          ChannelNewMessageToSendRec{
              .nChannelID = 70, .nPendingMsgID = -nextMessage, .strFilePath = path, .nRequestID = nextMessage}));
      ++nextMessage;
    } else {
      m_Client->ChangeUserPhoto(c_nSelf, path);
    }
    std::int64_t id = 0;
    // The id is kept from the chunks, because a photo's is chosen by the client; for the
    // attachment it is the one posted.
    for (int i = 0; i < 4; ++i) id = ExpectChunk(peer).nRequestID;
    const std::string held = m_Folder.Path(std::string(item.strCase) + ".png");
    ReplaceFile(held, Filled(100, 2));
    m_Client->ChangeChannelPhoto(71, held);
    ExpectSilence(peer);

    // Done only after the silence, when the first burst is over and the next one has not been
    // asked for. Broken earlier, the file could already fail in its first burst.
    item.breakFile(path);
    peer.Send(TradingRoomFileAck(id, 55, false));
    // The 20,000 is the size at the start of the upload. A size asked for again at this point
    // would be 5,000, or not be there at all.
    ExpectAbort(ExpectChunk(peer), id, item.bAttachment ? -1 : c_nSelf, 20'000);
    const auto next = ExpectChunk(peer);
    EXPECT_EQ(next.nKind, 1) << item.strCase;
    EXPECT_EQ(next.nTarget, 71) << item.strCase;
    EXPECT_EQ(next.bytes.size(), 100U) << item.strCase;
    EXPECT_TRUE(m_Log.WaitFor("#Silent#TTradingRoomProtocolDecoder.UploadFile : Erro ao fazer upload de arquivo : "))
        << item.strCase;
    ASSERT_TRUE(m_Log.WaitFor(fmt::format("TTradingRoomProtocolDecoder.RequestDone: [{}]",
                                          item.bAttachment ? "NewMessage" : "UserPhotoUpdate")))
        << item.strCase;
    // The held photo's answer ends it, so that the next case starts alone.
    peer.Send(RequestResult(next.nRequestID, 0));
    // The log keeps the lines of the first case, so the second one waits for the line's second
    // occurrence; waiting for the first would return at once.
    ASSERT_TRUE(
        m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [ChannelPhotoUpdate]", item.bAttachment ? 2 : 1));
  }
  const auto uploads =
      m_Chat.Await([](auto& calls) { return !calls.lstUploads.empty() && calls.lstUploads.back().bCanceled; },
                   [](auto& calls) { return calls.lstUploads; });
  EXPECT_EQ(uploads.back().sProgress, 100);
  EXPECT_EQ(uploads.back().nRequestID, 910);
}

// A file that cannot be opened when its turn comes is aborted too, and the uploads behind it still go.
TEST_F(InfoTradingRoom, AnUploadWhoseFileCannotBeOpenedDoesNotHoldBackTheOnesBehindIt) {
  // Three uploads in a row, of which the middle one names a file that was never written. The first
  // holds the other two back until its result comes, so the missing file is met only when its turn
  // comes.
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const std::string first = m_Folder.Path("first.png");
  ReplaceFile(first, Filled(10, 1));
  m_Client->ChangeChannelPhoto(71, first);
  const std::int64_t sent = ExpectChunk(peer).nRequestID;
  m_Client->ChangeUserPhoto(c_nSelf, m_Folder.Path("missing.png"));
  const std::string last = m_Folder.Path("last.png");
  ReplaceFile(last, Filled(20, 2));
  m_Client->ChangeChannelPhoto(72, last);
  ExpectSilence(peer);

  peer.Send(RequestResult(sent, 0));
  const auto abort = ExpectChunk(peer);
  EXPECT_NE(abort.nRequestID, sent);
  // The id of the middle upload is unknown to the test, so the abort is given its own id and that
  // one check cannot fail; the line before is what tells it from the first upload. It is the first
  // chunk and its size is 0, since nothing was opened or sent.
  ExpectAbort(abort, abort.nRequestID, c_nSelf, 0, true);
  const auto next = ExpectChunk(peer);
  EXPECT_EQ(next.nTarget, 72);
  EXPECT_EQ(next.bytes, Filled(20, 2));
  EXPECT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [UserPhotoUpdate]"));
}

// Follows a download in three parts of a known total. Progress is what has arrived of the total:
// 400 of 1000 is 40, 800 is 80, and the last part makes 100.
TEST_F(InfoTradingRoom, APngSmallPhotoInThreePartsArrivesWholeAsPng) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtSmallPhotoDownload, "", 70, 0, 0);
  auto request = ExpectRequest(peer, 6);
  const std::int64_t id = request.fields.I64();
  TBytes file = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  const TBytes rest = Filled(1000 - file.size(), 1);
  file.insert(file.end(), rest.begin(), rest.end());
  // Cuts the half-open range from up to, but without, to, so that the end of one part is the start
  // of the next: 0 to 400, 400 to 800, 800 to 1000.
  const auto part = [&](std::size_t from, std::size_t to) { return TByteSpan(file).subspan(from, to - from); };
  peer.Send(DownloadPart(id, 2, 1000, part(0, 400), false, false));
  peer.Send(DownloadPart(id, 2, 1000, part(400, 800), false, false));
  peer.Send(DownloadPart(id, 2, 1000, part(800, 1000), false, true));
  const auto downloads = m_Chat.Await([](auto& calls) { return calls.lstDownloads.size() >= 3; },
                                      [](auto& calls) { return calls.lstDownloads; });
  EXPECT_EQ(downloads[0].nProgress, 40);
  EXPECT_EQ(downloads[1].nProgress, 80);
  // The content comes only with the last part; until then the channel manager hears of the
  // progress alone.
  EXPECT_FALSE(downloads[1].FileMemory.has_value());
  const auto& last = downloads[2];
  EXPECT_EQ(last.nProgress, 100);
  // The parts name the file server.bin, so this extension cannot come from the name; it has to
  // come from the content.
  EXPECT_EQ(last.strFileExtension, ".png");
  ASSERT_TRUE(last.FileMemory.has_value());
  EXPECT_EQ(*last.FileMemory, file);
}

// Covers the two ways a part can end without being the last: the first leaves the client waiting
// for more, the second, with bMore set, makes it ask for the rest.
TEST_F(InfoTradingRoom, ADownloadReportsTruncatedProgressAndAsksForTheRestFromWhatItHolds) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 70, 9, 0);
  const std::int64_t id = ExpectRequest(peer, 6).fields.I64();
  peer.Send(DownloadPart(id, 0, 10'000, Filled(3333, 0), false, false));
  // 6667 bytes of 10,000, and the server waits to be asked for the rest.
  peer.Send(DownloadPart(id, 0, 10'000, Filled(3334, 0), true, false));
  auto again = ExpectRequest(peer, 6);
  EXPECT_EQ(again.fields.I64(), id);
  // Skips the channel, the type of the request and the eight bytes after it, to reach the offset.
  // That is 3333 + 3334 = 6667, the number of bytes held, so the server goes on with the first
  // byte that is missing.
  again.fields.Skip(8 + 1 + 8);
  EXPECT_EQ(again.fields.I64(), 6667);
  const auto downloads = m_Chat.Await([](auto& calls) { return calls.lstDownloads.size() >= 2; },
                                      [](auto& calls) { return calls.lstDownloads; });
  // 3333 of 10,000 is 33.33 %, where rounding and truncation agree. The 66.67 % of the second part
  // is what tells them apart.
  EXPECT_EQ(downloads[0].nProgress, 33);
  EXPECT_EQ(downloads[1].nProgress, 66);  // truncated, not rounded
}

// With a total of 0 no share can be worked out, and each part reports 100. The end is then
// recognised by the content, which only the last part carries, and not by the progress.
TEST_F(InfoTradingRoom, ADownloadOfUnknownSizeReportsFullPartsAndItsLastPartCarriesTheWholeFile) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 70, 9, 0);
  const std::int64_t id = ExpectRequest(peer, 6).fields.I64();
  const TBytes first = Filled(300, 1);
  const TBytes second = Filled(200, 5);
  peer.Send(DownloadPart(id, 0, 0, first, false, false));
  peer.Send(DownloadPart(id, 0, 0, second, false, true));
  const auto downloads = m_Chat.Await([](auto& calls) { return calls.lstDownloads.size() >= 2; },
                                      [](auto& calls) { return calls.lstDownloads; });
  EXPECT_EQ(downloads[0].nProgress, 100);
  EXPECT_FALSE(downloads[0].FileMemory.has_value());
  // Here the extension is that of the server's name for the file, server.bin, and it is known from
  // the first part on.
  EXPECT_EQ(downloads[0].strFileExtension, ".bin");
  ASSERT_TRUE(downloads[1].FileMemory.has_value());
  TBytes file = first;
  file.insert(file.end(), second.begin(), second.end());
  EXPECT_EQ(*downloads[1].FileMemory, file);
}

// The timeout answers the daemon but does not forget the request: the parts that arrive afterwards
// are still gathered under 8001 and handed over when the last one has come. A receiver must
// therefore expect two answers to one request.
TEST_F(InfoTradingRoom, AHistoryAnsweredAfterItsTimeoutGivesAnEmptyHistoryFirstAndTheFullOneAtItsLastPart) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  ChannelMessageHistoryRequest request;
  request.nChannelID = 70;
  request.nDesiredCount = 50;
  request.nRequestID = 8001;
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_MESSAGE_HISTORY, std::move(request)));
  auto sent = ExpectRequest(peer, 12);
  EXPECT_EQ(sent.fields.I64(), 8001);
  Settle(m_Client->ThreadID());
  // Moves the clock past the history's timeout before any part is sent, so the empty answer cannot
  // come from the server.
  m_Clock.Advance(std::chrono::seconds(21));
  auto empty = m_Chat.DaemonMessages(WM_CHANNELMANAGER_CHANNEL_MESSAGE_HISTORY, 1);
  {
    auto& history = empty[0].Get<ChannelMessageHistoryRequest>();
    EXPECT_EQ(history.nRequestID, 8001);
    // The list exists and has no entries; a timeout does not give a null list, so a receiver can
    // count it as usual.
    ASSERT_TRUE(history.lstHistory);
    EXPECT_EQ(history.lstHistory->Count(), 0);
  }
  // The head is the channel, whether this is the last part, and the request id. Of the two
  // messages the one with the id -5 is logged and dropped, so the full history has two entries, 11
  // and 12, and not three.
  peer.Send(TradingRoomHistoryPart{.head = {70, false, 8001},
                                   .lstMessages = {HistoryMessage(11, "one"), HistoryMessage(-5, "bad")}}
                .Bytes());
  peer.Send(TradingRoomHistoryPart{.head = {70, true, 8001}, .lstMessages = {HistoryMessage(12, "two")}}.Bytes());
  auto full = m_Chat.DaemonMessages(WM_CHANNELMANAGER_CHANNEL_MESSAGE_HISTORY, 1);
  auto& history = full[0].Get<ChannelMessageHistoryRequest>();
  ASSERT_TRUE(history.lstHistory);
  ASSERT_EQ(history.lstHistory->Count(), 2);
  EXPECT_EQ(history.lstHistory->InnerList()[0]->nMsgID(), 11);
  EXPECT_EQ(history.lstHistory->InnerList()[1]->strText(), "two");
  EXPECT_TRUE(m_Log.Contains("ProcessChannelMessageHistory: ID < 0 -5 bad Channel:70"));
}

// Histories go one at a time: 8101 for channel 101 is sent and 8102 for channel 102 is held. An
// invalid channel still has to end the first one, or the second would stay held.
TEST_F(InfoTradingRoom, AnInvalidChannelResultForAHistoryIsIgnoredAndTheNextHistoryGoesOut) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  for (const std::int64_t id : {8101, 8102}) {
    ChannelMessageHistoryRequest request;
    request.nChannelID = id - 8000;
    request.nRequestID = id;
    PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_MESSAGE_HISTORY, std::move(request)));
  }
  EXPECT_EQ(ExpectRequest(peer, 12).fields.I64(), 8101);
  peer.Send(RequestResult(8101, 2));
  // The second history going out shows that the first has ended, and it also makes sure that the
  // result has been handled before the log and the daemon's messages are looked at.
  EXPECT_EQ(ExpectRequest(peer, 12).fields.I64(), 8102);
  EXPECT_TRUE(
      m_Log.Contains("ProcessRequestResult: [InvalidChannel] | ignored because history | Channel=101 RequestID=8101"));
  // The history was told of the channel, not the managers.
  EXPECT_TRUE(m_Chat.DaemonMessages(WM_INVALID_CHANNEL, 0).empty());
}

// Checks both directions with one text. Outgoing chunks are counted in bytes, 3038 + 3038 + 924 =
// 7000; incoming ones may be cut anywhere, so they have to be joined as bytes before they are
// taken as text.
TEST_F(InfoTradingRoom, ASignalGoesOutInChunksOfBytesAndComesBackWholeFromChunksCutInsideCharacters) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // 3500 two-byte characters: 7000 bytes.
  std::string text;
  for (int i = 0; i < 3500; ++i) text += "é";
  m_Client->SendStreamingData(31, 70, text);
  std::string sent;
  const std::vector<std::size_t> sizes = {3038, 3038, 924};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    auto chunk = ExpectRequest(peer, 14);
    // The request id is the client's own choice, so it is read and not compared.
    chunk.fields.I64();
    EXPECT_EQ(chunk.fields.I64(), 31);
    EXPECT_EQ(chunk.fields.I64(), 70);
    const std::uint16_t length = chunk.fields.U16();
    EXPECT_EQ(length, sizes[i]);
    sent += chunk.fields.Text(length);
    EXPECT_EQ(chunk.fields.U8(), i == 2 ? 1 : 0);
  }
  EXPECT_EQ(sent, text);

  // The server's chunks are cut at odd bytes: each of the first two ends inside a character.
  const std::string_view whole = text;
  // Gives the bytes from up to, but without, to. An odd position falls between the two bytes of an
  // é: the cut at 1001 comes after 500 whole characters and the first byte of the next.
  const auto chunk = [&](std::size_t from, std::size_t to, bool last) {
    return TradingRoomStreamingPart{
        .nUserID = 31, .nChannelID = 70, .strChunk = whole.substr(from, to - from), .bLast = last}
        .Bytes();
  };
  peer.Send(chunk(0, 1001, false));
  peer.Send(chunk(1001, 4003, false));
  peer.Send(chunk(4003, 7000, true));
  const auto signals =
      m_Chat.Await([](auto& calls) { return !calls.lstSignals.empty(); }, [](auto& calls) { return calls.lstSignals; });
  // The wait above ends with the first signal. The silence gives a second one, made by a chunk
  // handed over on its own, time to arrive before the signals are counted again.
  ExpectSilence(peer);
  ASSERT_EQ(m_Chat.Await([](auto&) { return true; }, [](auto& calls) { return calls.lstSignals.size(); }), 1U);
  EXPECT_EQ(signals[0].strData, text);
  EXPECT_EQ(signals[0].nUserID, 31);
}

// An entry's size includes the two bytes of the size field itself, so 0 and 1 are impossible. They
// must be refused, since a walk that advances by the size would with 0 stay on the same entry.
TEST_F(InfoTradingRoom, ASearchEntrySmallerThanItsSizeFieldIsADecodingError) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  for (const std::uint16_t size : {0, 1}) {
    // Both sizes write the same error line, so the count before the frame is kept and one more is
    // waited for.
    const int before = m_Log.Count("TTradingRoomProtocolDecoder.ProcessMessage : 5 : ERROR=");
    peer.Send(
        TradingRoomSearchResult{.lstHits = {{.strName = "x", .nID = 3, .strUsername = "x", .nSize = size}}}.Bytes());
    ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.ProcessMessage : 5 : ERROR=", before + 1)) << size;
  }
  // A good entry after that still arrives.
  peer.Send(TradingRoomSearchResult{.lstHits = {{.strName = "bob", .nID = 3, .strUsername = "bo"}}}.Bytes());
  const auto searches = m_Chat.Await([](auto& calls) { return !calls.lstSearches.empty(); },
                                     [](auto& calls) { return calls.lstSearches; });
  ASSERT_EQ(searches.back().size(), 1U);
  EXPECT_EQ(searches.back()[0].nUserID, 3);
  EXPECT_EQ(searches.back()[0].strUsername, "bo");
}

// A hit whose size ends inside its own user name: the walk would go back and read the rest of the name as a hit of
// its own. Laid out so that the frame, taken as the size says, ends cleanly after that second hit.
TEST_F(InfoTradingRoom, ASearchHitThatEndsBeforeWhatWasReadOfItRefusesItsFrame) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // The bytes of a complete hit, size field included. They are sent as the user name of the hit
  // below, where they look like plain text until the walk lands on their first byte.
  const TBytes inner = TradingRoomSearchHit{.strName = "ann", .nID = 7, .strUsername = "an"}.Fields().Bytes();
  // Size, name "b", id, photo, channel type and the user name's length: the size points at the name's first byte.
  constexpr std::uint16_t c_nToTheUserName = 2 + 3 + 8 + 1 + 1 + 2;
  // The size claims 2 + 3 + 8 + 1 + 1 + 2 = 17 bytes, which is exactly where the user name's text
  // begins. Advancing by it would go back behind what was already read and find the hit ann with
  // the id 7, which the server never sent as one.
  const TradingRoomSearchHit lying{
      .strName = "b", .nID = 5, .strUsername = std::string(inner.begin(), inner.end()), .nSize = c_nToTheUserName};
  peer.Send(TradingRoomSearchResult{.lstHits = {lying}}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.ProcessMessage : 5 : ERROR="));
  // The refused frame leaves no hit behind for the next one.
  peer.Send(TradingRoomSearchResult{.lstHits = {{.strName = "bob", .nID = 3, .strUsername = "bo"}}}.Bytes());
  const auto searches = m_Chat.Await([](auto& calls) { return !calls.lstSearches.empty(); },
                                     [](auto& calls) { return calls.lstSearches; });
  // One search with one hit: neither the lying hit nor the one inside it was delivered, and
  // neither is added to the good frame.
  ASSERT_EQ(searches.size(), 1U);
  ASSERT_EQ(searches[0].size(), 1U);
  EXPECT_EQ(searches[0][0].nUserID, 3);
}

// The version ends a hit only when the server sent it: a byte past the hit's size is the next hit's.
TEST_F(InfoTradingRoom, ASearchHitsVersionIsReadOnlyInsideTheHit) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // Neither hit has a version, both have one, or only the second has. In the last case a version
  // read past the end of the first hit would take a byte of the second hit's size and shift the
  // rest.
  const struct {
    std::optional<std::uint8_t> nFirst, nSecond;
  } cases[] = {{std::nullopt, std::nullopt}, {3, 4}, {std::nullopt, 2}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    peer.Send(TradingRoomSearchResult{
        .lstHits =
            {{.strName = "ann", .nID = 7, .strUsername = "an", .nVerType = cases[i].nFirst},
             {.strName = "general", .nID = 70, .nChannelType = 2, .nMemberCount = 12, .nVerType = cases[i].nSecond}}}
                  .Bytes());
    // Each frame adds one search to the list, so case i waits for more than i entries and looks at
    // its own.
    const auto hits = m_Chat.Await([&](auto& calls) { return calls.lstSearches.size() > i; },
                                   [&](auto& calls) { return calls.lstSearches[i]; });
    ASSERT_EQ(hits.size(), 2U) << i;
    EXPECT_EQ(hits[0].nUserID, 7) << i;
    EXPECT_EQ(hits[0].verType, cases[i].nFirst.value_or(0)) << i;
    EXPECT_EQ(hits[1].nChannelID, 70) << i;
    EXPECT_EQ(hits[1].nMemberCount, 12) << i;
    EXPECT_EQ(hits[1].verType, cases[i].nSecond.value_or(0)) << i;
  }
  // A shifted walk might end in a refused frame instead of wrong values, so the absence of
  // decoding errors is checked as well.
  EXPECT_EQ(m_Log.Count("TTradingRoomProtocolDecoder.ProcessMessage : 5 : ERROR="), 0) << m_Log.Text();
}

// The limit is 830 UTF-16 units. With 829 letters before it the emoji would reach 831, and the
// text ends there: the b behind it would fit as the 830th unit, but it is not pulled forward.
TEST_F(InfoTradingRoom, ALongMessageTextIsCutBeforeTheCharacterThatDoesNotFit) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const std::string head(829, 'a');
  // An emoji takes two UTF-16 units and would end at the 831st.
  PostToClient(
      TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE,
               ChannelNewMessageToSendRec{.nChannelID = 70, .strText = head + "\U0001F600b", .nRequestID = 902}));
  auto message = ExpectRequest(peer, 9);
  // Skips the request id, the channel and the third number, each of eight bytes, to reach the
  // text.
  message.fields.Skip(8 * 3);
  EXPECT_EQ(message.fields.Text16(), head);
  // Exactly 830 units go whole.
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE,
                        ChannelNewMessageToSendRec{.nChannelID = 70, .strText = head + "\u00e9", .nRequestID = 903}));
  // The é is two bytes in UTF-8 but a single UTF-16 unit, so this text has exactly 830 units and
  // goes whole. A limit counted in bytes would have cut it.
  auto exact = ExpectRequest(peer, 9);
  exact.fields.Skip(8 * 3);
  EXPECT_EQ(exact.fields.Text16(), head + "\u00e9");
}

// Brings a download and an upload to the middle, cuts the connection and checks that neither goes
// on from there. What was held of the download and sent of the photo belongs to the old
// connection.
TEST_F(InfoTradingRoom, AfterAReconnectionAHalfDoneDownloadAsksFromTheStartAndAnUploadSendsItsFirstChunkAgain) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtPhotoDownload, "", 70, 0, 0);
  const std::int64_t download = ExpectRequest(peer, 6).fields.I64();
  peer.Send(DownloadPart(download, 1, 1000, Filled(400, 0), true, false));
  auto rest = ExpectRequest(peer, 6);
  // Skips the request id, the channel, the type and the eight bytes before the offset.
  rest.fields.Skip(8 + 8 + 1 + 8);
  EXPECT_EQ(rest.fields.I64(), 400);  // the rest, from what it holds
  const std::string path = m_Folder.Path("me.jpg");
  const TBytes photo = Filled(20'000, 9);
  ReplaceFile(path, photo);
  m_Client->ChangeUserPhoto(c_nSelf, path);
  // The photo is taken up to the end of its first burst, so that it stands waiting for an
  // acknowledgement when the connection closes and the server has part of the file.
  for (int i = 1; i <= 4; ++i) {
    auto chunk = ExpectRequest(peer, 13);
    chunk.fields.Skip(8);
    EXPECT_EQ(chunk.fields.U8(), 3);  // the user's photo
    EXPECT_EQ(chunk.fields.I64(), c_nSelf);
    EXPECT_EQ(chunk.fields.U8(), i == 1 ? 1 : 0);
    EXPECT_EQ(chunk.fields.U8(), i == 4 ? 1 : 0) << "the fourth chunk waits for its acknowledgement";
    EXPECT_EQ(chunk.fields.U8(), 0);
  }
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.Reset: ClearPending False"));
  Settle(m_Client->ThreadID());
  m_Clock.Advance(std::chrono::seconds(5));
  auto again = m_Server.Accept();
  again.Ignore({0});
  again.ExpectId(13);
  again.Send(InfoAcceptedLogin{}.Bytes());
  again.SkipTo(32);
  StartChat(again);
  EXPECT_EQ(ExpectUserRequest(again).nType, 3);  // the extended information, unanswered before, goes first
  auto asked = ExpectRequest(again, 6);
  // The resent download has a new id, so it is recognised by its channel and type.
  EXPECT_NE(asked.fields.I64(), download);
  EXPECT_EQ(asked.fields.I64(), 70);
  EXPECT_EQ(asked.fields.U8(), static_cast<std::uint8_t>(TChannelRequestType::crtPhotoDownload));
  asked.fields.Skip(8);
  EXPECT_EQ(asked.fields.I64(), 0) << "a download asked again starts at its head";
  auto first = ExpectRequest(again, 13);
  first.fields.Skip(8 + 1 + 8);
  // The first flag set again shows that the upload starts over and does not go on with the fifth
  // chunk.
  EXPECT_EQ(first.fields.U8(), 1);
  first.fields.Skip(1 + 1 + 8);
  first.fields.Text16();
  const std::uint16_t length = first.fields.U16();
  // The bytes are compared with the head of the photo, as the flag alone would not show a chunk
  // that was marked as the first but read from the middle of the file.
  EXPECT_EQ(first.fields.Raw(length), TBytes(photo.begin(), photo.begin() + length));
}

// The emoji is dropped whole, and the extension is put back after the cut: 95 + 4 = 99 units, one
// less than the limit, because half a character cannot fill the gap.
TEST_F(InfoTradingRoom, ALongFileNameKeepsItsExtensionAndIsCutBeforeTheCharacterThatDoesNotFit) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // 95 + 2 + 4 units: the emoji does not fit in the 96 that the extension leaves.
  const std::string name = std::string(95, 'n') + "\U0001F600.txt";
  const std::string path = m_Folder.Path(name);
  ReplaceFile(path, std::string_view("hello"));
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE,
                        ChannelNewMessageToSendRec{.nChannelID = 70, .strFilePath = path, .nRequestID = 904}));
  auto chunk = ExpectRequest(peer, 13);
  // Skips the request id, the kind, the target, the three flags and the file's size, to reach the
  // name.
  chunk.fields.Skip(8 + 1 + 8 + 3 + 8);
  EXPECT_EQ(chunk.fields.Text16(), std::string(95, 'n') + ".txt");
  EXPECT_EQ(chunk.fields.U16(), 5);
  EXPECT_TRUE(m_Log.Contains("BuildChannelFileUploadMsg: FileNameSliced"));
  // A burst asked for by the id of an upload that is gone sends nothing.
  PostToClient(TMessage(WM_TRADINGROOM_UPLOAD_FILE, std::int64_t{123'456}));
  ExpectSilence(peer);
}

// Each part is compressed by itself, so each is unpacked alone, but the results are joined as
// bytes before they are taken as text: the split after the seventh byte separates the two bytes of
// the ã.
TEST_F(InfoTradingRoom, ASTUNListInCompressedPartsIsHandedOverOnceWhole) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->RequestSTUNServerList(4);
  auto request = ExpectRequest(peer, 15);
  EXPECT_EQ(request.fields.I32(), 4);
  EXPECT_TRUE(request.fields.AtEnd());
  // Makes one complete zlib stream. compressBound gives room for the worst case, compress writes
  // the length really used into size, and the buffer is cut to that, so no unused bytes follow the
  // stream.
  const auto block = [](std::string_view text) {
    TBytes out(compressBound(text.size()));
    uLongf size = out.size();
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
  };
  // The first part ends inside the "ã".
  const std::string text = "stun:s\u00e3o.example:3478";
  const auto first = block(std::string_view(text).substr(0, 7));
  const auto second = block(std::string_view(text).substr(7));
  peer.Send(TradingRoomSTUNPart{.block = first}.Bytes());
  peer.Send(TradingRoomSTUNPart{.block = second, .bLast = true}.Bytes());
  // A further last part, with nothing in it, after the list was handed over. It must not give the
  // daemon's side a second, empty list, which is what the count after the silence checks.
  peer.Send(TradingRoomSTUNPart{.bLast = true}.Bytes());
  const auto lists =
      m_Chat.Await([](auto& calls) { return !calls.lstSTUN.empty(); }, [](auto& calls) { return calls.lstSTUN; });
  ExpectSilence(peer);
  EXPECT_EQ(lists, std::vector<std::string>{text});
  EXPECT_EQ(m_Chat.Await([](auto&) { return true; }, [](auto& calls) { return calls.lstSTUN.size(); }), 1U);
}

// Asks for one user name and one channel name and answers them with different results, so that a
// reply sent to the wrong manager, or with the wrong value, shows.
TEST_F(InfoTradingRoom, NameChecksAnswerTheirManagerWithTheResultAndNothingElse) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomUserRequest(TUserRequestType::urtUserNameCheck, "ana.b", -1);
  auto user = ExpectRequest(peer, 1);
  const std::int64_t userCheck = user.fields.I64();
  // Skips the user id, the type and the offset; the name checked stands in the text after them.
  // The channel's request below has one number of eight bytes more before its text.
  user.fields.Skip(8 + 1 + 8);
  EXPECT_EQ(user.fields.Text16(), "ana.b");
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtChannelNameCheck, "Ops", 0, 0, 3);
  auto channel = ExpectRequest(peer, 6);
  const std::int64_t channelCheck = channel.fields.I64();
  channel.fields.Skip(8 + 1 + 8 + 8);
  EXPECT_EQ(channel.fields.Text16(), "Ops");
  peer.Send(RequestResult(userCheck, 3));  // banned, but a name check only tells of the name
  peer.Send(RequestResult(channelCheck, 0));
  EXPECT_EQ(m_Chat.m_Users.Window.Await(WM_USERMANAGER_USERNAME_CHECK).Get<std::int32_t>(), 0);
  EXPECT_EQ(m_Chat.m_Channels.Window.Await(WM_CHANNELMANAGER_CHANNEL_NAME_CHECK_RESULT).Get<std::int32_t>(), 1);
  ExpectSilence(peer);
  // A ban in an ordinary result tells the user manager of it. For a name check the only message
  // must be the result already taken above, so nothing may be left.
  EXPECT_THAT(m_Chat.m_Users.Window.TakeIDs(), testing::IsEmpty());
  EXPECT_TRUE(m_Log.Contains("RequestDone: [UserRequest] | User=-1 UserReq=urtUserNameCheck"));
}

// A banned result tells the user manager of the ban; a success tells it of the unban, but only when it says that the
// user had been banned; a failure tells it of neither.
TEST_F(InfoTradingRoom, ABannedResultTellsTheUserManagerAndASuccessAfterABanTellsItOfTheUnban) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  int answered = 0;
  // Makes one request, answers it and returns the messages that the user manager got since the
  // last call. The log line is the same for each request, so its number is counted up; otherwise
  // the wait would be satisfied by an earlier answer.
  const auto answer = [&](std::uint8_t result) {
    m_Client->TradingRoomChannelRequest(TChannelRequestType::crtExtendedInfo, "", 70, 0, 0);
    const std::int64_t id = ExpectRequest(peer, 6).fields.I64();
    peer.Send(RequestResult(id, result));
    EXPECT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [ChannelRequest] | Channel: 70", ++answered));
    return m_Chat.m_Users.Window.TakeIDs();
  };
  using testing::ElementsAre;
  using testing::IsEmpty;
  EXPECT_THAT(answer(3), ElementsAre(WM_USERMANAGER_USER_BAN));
  EXPECT_THAT(answer(0), IsEmpty());
  // From here on the fake user manager says that the user had been banned. The success just before
  // had the same result code and sent nothing, so the answer of the manager makes the difference.
  m_Chat.m_Users.bWasBanned = true;
  EXPECT_THAT(answer(0), ElementsAre(WM_USERMANAGER_USER_UNBANNED));
  EXPECT_THAT(answer(1), IsEmpty());
  EXPECT_THAT(answer(3), ElementsAre(WM_USERMANAGER_USER_BAN));
}

// The developer flags for as long as it lives.
class TDeveloperDebugMode {
 public:
  // The flags are global to the process, so they are tied to an object: it sets them where it is
  // declared and the scope's end clears them.
  TDeveloperDebugMode() {
    SetDeveloperMode(true);
    SetDeveloperDebugFlag(true);
  }
  // Runs on each way out of the test, a failed ASSERT included, so the flags do not leak into the
  // next one. It switches them off and does not restore what they were, so it suits a process that
  // starts with them off.
  ~TDeveloperDebugMode() {
    SetDeveloperDebugFlag(false);
    SetDeveloperMode(false);
  }
};

// In developer mode the server's message of a result is noticed in an error line, with its request, or with its id
// when the request is unknown; of the unknown ones whose message speaks of a checksum only the first is noticed.
TEST_F(InfoTradingRoom, InDeveloperModeAResultsMessageIsNoticedAndAnUnknownChecksumOnlyOnce) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  int results = 0;
  // Sends a result and waits for the line that each of them writes, so the counts taken afterwards
  // are final. The ASSERT only leaves this function, not the test.
  const auto result = [&](std::int64_t id, std::string message) {
    peer.Send(TradingRoomRequestResult{.nRequestID = id, .nResult = 1, .strMessage = std::move(message)}.Bytes());
    ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.ProcessRequestResult: ", ++results));
  };
  // Makes a request first, so that the result which follows has something to belong to; result
  // called directly uses an id that no request has.
  const auto known = [&](std::string message) {
    m_Client->TradingRoomChannelRequest(TChannelRequestType::crtExtendedInfo, "", 70, 0, 0);
    result(ExpectRequest(peer, 6).fields.I64(), std::move(message));
  };
  // Differs from the text waited for in result only by the space before the colon. That one is
  // written for each result, this one only for a notice, so the two must not be made alike.
  constexpr std::string_view c_strNotice = "TTradingRoomProtocolDecoder.ProcessRequestResult : ";
  // With the flags off nothing is noticed. This message must not use up the single notice for an
  // unknown checksum either, as the one sent as 9000002 below still has to appear.
  result(9'000'001, "Checksum while off");
  known("no access while off");
  EXPECT_EQ(m_Log.Count(c_strNotice), 0);

  const TDeveloperDebugMode developer;
  known("no access");
  EXPECT_TRUE(m_Log.Contains(std::string(c_strNotice) + "no access : [ChannelRequest] | Channel: 70"));
  result(9'000'002, "Checksum mismatch");
  EXPECT_TRUE(m_Log.Contains(std::string(c_strNotice) + "Checksum mismatch | Request: 9000002 not found"));
  // Not noticed, although the word is written in capitals and stands inside the message: the case
  // does not matter, and one unknown checksum has been noticed already.
  result(9'000'003, "bad CHECKSUM again");
  result(9'000'004, "gone");
  EXPECT_TRUE(m_Log.Contains(std::string(c_strNotice) + "gone | Request: 9000004 not found"));
  known("checksum of a known request");
  EXPECT_TRUE(m_Log.Contains(std::string(c_strNotice) + "checksum of a known request : [ChannelRequest]"));
  // A result without a message has nothing to show. The four notices are therefore no access, the
  // first mismatch, gone, and the checksum of the known request, which the limit does not touch.
  result(9'000'005, "");
  EXPECT_EQ(m_Log.Count(c_strNotice), 4) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("9000003 not found"));
}

// Unlike the history above, an ordinary channel request passes the invalid channel on. The channel
// manager gets the channel with a flag, the daemon only the channel.
TEST_F(InfoTradingRoom, AnInvalidChannelResultOfAChannelRequestTellsTheDaemonAndTheChannelManager) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtExtendedInfo, "", 70, 0, 0);
  const std::int64_t id = ExpectRequest(peer, 6).fields.I64();
  peer.Send(RequestResult(id, 2));
  auto posted = m_Chat.m_Channels.Window.Await(WM_INVALID_CHANNEL);
  const auto& [channel, flag] = posted.Get<std::int64_t, std::int32_t>();
  EXPECT_EQ(channel, 70);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(m_Chat.DaemonMessages(WM_INVALID_CHANNEL, 1)[0].Get<std::int64_t>(), 70);
}

// The messages stop after the checksums, so the fields behind them are never sent and must get
// defined values. Most are the same for both types; whether the channel can have subgroups depends
// on the type, false for 1 and true for 3.
TEST_F(InfoTradingRoom, ABasicInformationThatEndsAfterItsChecksumsTakesTheDefaultsOfItsType) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  for (const std::uint8_t type : {1, 3}) {
    peer.Send(TradingRoomChannelBasicInfo{
        .nChannelID = 60 + type, .strName = "Ops", .nChannelType = type, .nPhotoChecksum = 1, .nThumbnailChecksum = 2}
                  .Bytes());
  }
  const auto channels = m_Chat.Await([](auto& calls) { return calls.lstChannels.size() >= 2; },
                                     [](auto& calls) { return calls.lstChannels; });
  for (const auto& info : channels) {
    EXPECT_EQ(info.cutDefaultUserType, TChannelUserType::cutUser);
    EXPECT_TRUE(info.bBlockListenerReactions);
    EXPECT_EQ(info.nParentChannelID, -1);
    EXPECT_EQ(info.pmPinnedMessage.nMsgID, -1);
  }
  EXPECT_FALSE(channels[0].bCanHaveSubgroups);
  EXPECT_TRUE(channels[1].bCanHaveSubgroups);  // a paid channel
}

// The failure is made by the client's own timer, as the server never answers. It carries the
// pending id back, so that whoever asked can find the channel that was not created.
TEST_F(InfoTradingRoom, AChannelCreationWithoutAnswerFailsAfterTenSeconds) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // The user id is 2^33 + 5, too large for 32 bits. Cut to 32 bits anywhere on the way it would
  // arrive as 5, which the check of the frame would show.
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_CREATE_REQUEST,
                        ChannelCreateRequestRec{.strName = "Desk",
                                                .ChannelType = TChannelType::chtDirect,
                                                .nDirectUserID = (std::int64_t{1} << 33) + 5,
                                                .nPendingChannelID = -9}));
  auto sent = ExpectRequest(peer, 5);
  const std::int64_t id = sent.fields.I64();
  EXPECT_EQ(sent.fields.Text16(), "Desk");
  EXPECT_EQ(sent.fields.U8(), 0);
  EXPECT_EQ(sent.fields.I64(), (std::int64_t{1} << 33) + 5);
  Settle(m_Client->ThreadID());
  m_Clock.Advance(std::chrono::milliseconds(9'999));
  // Gives a timer that fires too early the chance to run before its line is looked for. The clock
  // stands at 9,999 ms, and the last millisecond alone must bring the failure.
  Settle(m_Client->ThreadID());
  EXPECT_FALSE(m_Log.Contains("TimerChannelCreateProc"));
  m_Clock.Advance(std::chrono::milliseconds(1));
  const auto created =
      m_Chat.Await([](auto& calls) { return !calls.lstCreated.empty(); }, [](auto& calls) { return calls.lstCreated; });
  EXPECT_EQ(created[0].nChannelID, -1);
  EXPECT_FALSE(created[0].bResult);
  EXPECT_EQ(created[0].nRequestID, id);
  EXPECT_EQ(created[0].nPendingChannelID, -9);
  EXPECT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [ChannelCreate]"));
}

// Builds up one sent download of channel 70, one held for the same channel and one held for
// channel 71. The ban in channel 70 may remove only the second of them.
TEST_F(InfoTradingRoom, ABanOfTheUserDropsTheChannelsHeldRequestsAndLeavesTheSentOnesWaiting) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 70, 1, 0);
  const std::int64_t sent = ExpectRequest(peer, 6).fields.I64();
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 70, 2, 0);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 71, 3, 0);
  // The line for channel 71 belongs to the last request, so the two held ones are both in place
  // before the ban arrives.
  ASSERT_TRUE(m_Log.WaitFor("ChannelRequest: Delayed [ChannelRequest] | Channel: 71"));
  // Only the user and the state differ between the two messages. The first has another user and
  // the second the client's own, with a state that the client takes as a ban.
  const auto status = [](std::int64_t user, std::uint8_t state) {
    return TradingRoomUserStatus{.nChannelID = 70,
                                 .nUserID = user,
                                 .nLastSentMsgID = 5,
                                 .nLastReadMsgID = 4,
                                 .nUserState = state,
                                 .nUserType = 2}
        .Bytes();
  };
  peer.Send(status(31, 3));  // another user removed: nothing is dropped
  peer.Send(status(c_nSelf, 4));
  ASSERT_TRUE(m_Log.WaitFor("CleanPendingRequestsFromChannel: Removed Pending Message=[ChannelRequest] | Channel: 70"));
  EXPECT_EQ(m_Log.Count("CleanPendingRequestsFromChannel: Removed"), 1);
  const auto statuses = m_Chat.Await([](auto& calls) { return calls.lstStatus.size() >= 2; },
                                     [](auto& calls) { return calls.lstStatus; });
  EXPECT_EQ(statuses[1].nUserChecksum, 0U);  // the message ends after the user type
  EXPECT_FALSE(statuses[1].bInCall);
  // The sent download still ends, and the next one left is the other channel's.
  peer.Send(DownloadPart(sent, 0, 3, Filled(3, 0), false, true));
  auto next = ExpectRequest(peer, 6);
  next.fields.Skip(8);
  EXPECT_EQ(next.fields.I64(), 71);
}

// The users are gathered over the parts and posted at the last one. Both parts announce six users
// and only five come; that difference is logged and does not hold the change back.
TEST_F(InfoTradingRoom, AUsersAttributeChangeInPartsIsPostedOnceWithAllItsUsers) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  peer.Send(TradingRoomUsersAttributePart{
      .nChannelID = 70, .nValue = 1, .bLast = false, .nExpected = 6, .lstUsers = {1, 2, 3}}
                .Bytes());
  peer.Send(TradingRoomUsersAttributePart{.nChannelID = 70, .nValue = 1, .nExpected = 6, .lstUsers = {4, 5}}.Bytes());
  auto posted = m_Chat.m_Channels.Window.Await(WM_CHANNELMANAGER_CHANNEL_USERS_ATTRIBUTE_CHANGED);
  const auto& change = posted.Get<ChannelUsersAttributeRec>();
  EXPECT_EQ(change.nChannelID, 70);
  EXPECT_THAT(change.lstUsers, testing::ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(change.Value, 1);
  EXPECT_TRUE(m_Log.Contains("Number of users received dont match. Expected 6 Received 5"));
  // An attribute that the client does not know is logged and posted to nobody, although its list
  // is complete.
  peer.Send(TradingRoomUsersAttributePart{.nChannelID = 70, .nAttribute = 2, .nExpected = 1, .lstUsers = {1}}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("ProcessUpdateUsersAttribute: Unkown Attribute: Invalid Attribute Type"));
  ExpectSilence(peer);
  EXPECT_THAT(m_Chat.m_Channels.Window.TakeIDs(), testing::IsEmpty());
}

// A request that is too large ends at once and is not cut or sent in parts, so it does not stay
// waiting for an answer that cannot come.
TEST_F(InfoTradingRoom, ARequestThatWouldNotFitItsFrameIsNotSentAndEnds) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->SearchTradingRoomUser(std::string(3100, 'k'), 0, 10, TSearchFilterType::sftAll);
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [SearchUser]"));
  // 306 users would need 17 + 3060 = 3077 bytes and 305 need 3067, so the limit lies between the
  // two. The next frame that the peer sees has 305 users, which shows that the first call sent
  // nothing.
  std::vector<TUserInfoChecksum> users(306);
  for (std::size_t i = 0; i < users.size(); ++i) users[i].nUserID = static_cast<std::int64_t>(i);
  m_Client->TradingRoomSendUserChecksumRequest(users);
  // 305 users fit: 17 + 10 × 305 bytes.
  users.pop_back();
  m_Client->TradingRoomSendUserChecksumRequest(users);
  auto request = ExpectRequest(peer, 21);
  request.fields.I64();
  EXPECT_EQ(request.fields.U16(), 305);
  ExpectSilence(peer);
}

// Numbers outside the known states become the unknown value of their type and the entry itself is
// kept, so one new state does not cost the channel or the rest of the list.
TEST_F(InfoTradingRoom, AChannelListKeepsOnlyTheStatesThatItKnowsAndArrivesWholeAtItsLastPart) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const auto entry = [](std::int64_t channel, std::uint8_t state, std::uint8_t notification, std::uint8_t type) {
    return TradingRoomChannelEntry{.nChannelID = channel,
                                   .nLastMsgID = 9,
                                   .dtLastInfoChange = 1,
                                   .dtLastValidMessage = 2,
                                   .nUserState = state,
                                   .nLastReadMsgID = 8,
                                   .nNotificationState = notification,
                                   .nUserType = type};
  };
  // State 12, notification 2 and user type 4 are none of the known ones. The part is not the last,
  // so channel 70 has to wait and appear in the same list as 71 and 72.
  peer.Send(
      TradingRoomChannelListPart{.bLast = false, .nUserID = c_nSelf, .lstChannels = {entry(70, 12, 2, 4)}}.Bytes());
  // An entry that ends after the channel id keeps the rest unknown.
  peer.Send(TradingRoomChannelListPart{.nUserID = c_nSelf,
                                       .lstChannels = {entry(71, 4, 1, 3), {.nChannelID = 72, .bOnlyID = true}}}
                .Bytes());
  const auto lists = m_Chat.Await([](auto& calls) { return !calls.lstChannelLists.empty(); },
                                  [](auto& calls) { return calls.lstChannelLists; });
  ASSERT_EQ(lists.size(), 1U);
  const auto& channels = lists[0];
  ASSERT_EQ(channels.size(), 3U);
  EXPECT_EQ(channels[0].cusUserState, TChannelUserState::cusUnknown);
  EXPECT_EQ(channels[0].cnsNotificationState, TChannelNotificationState::Unknown);
  EXPECT_EQ(channels[0].cutUserType, TChannelUserType::cutUnknown);
  // Read correctly though the state before it was unknown: such a value is replaced and not
  // skipped, so the fields after it keep their place.
  EXPECT_EQ(channels[0].nLastReadMsgID, 8);
  EXPECT_EQ(channels[1].cusUserState, TChannelUserState::cusBanned);
  EXPECT_EQ(channels[1].cnsNotificationState, TChannelNotificationState::Disabled);
  EXPECT_EQ(channels[1].cutUserType, TChannelUserType::cutListener);
  EXPECT_EQ(channels[2].nChannelID, 72);
  EXPECT_EQ(channels[2].nLastMsgId, -1);
}

// Two kinds of list that are gathered in the same way: parts with the same request id are added
// up, and the daemon gets one message when the last has come.
TEST_F(InfoTradingRoom, ReactionAndChecksumListsInTwoPartsReachTheDaemonOnce) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtMessageReactionList, "", 70, 9, 2);
  const std::int64_t id = ExpectRequest(peer, 6).fields.I64();
  peer.Send(TradingRoomReactionListPart{.head = {70, false, id}, .lstUsers = {1, 2}}.Bytes());
  peer.Send(TradingRoomReactionListPart{.head = {70, true, id}, .lstUsers = {3}}.Bytes());
  auto reactions = m_Chat.DaemonMessages(WM_CHANNELMANAGER_CHANNEL_REACTION_LIST, 1);
  const auto& list = reactions[0].Get<ChannelReactionListRec>();
  // The parts sent here give neither the message nor the reaction. Both come from the request, 9
  // and 2, so it has to be kept until the last part.
  EXPECT_EQ(list.nMsgID, 9);
  EXPECT_EQ(list.Reaction, TReactionType::ratHeart);
  EXPECT_THAT(list.lstUsers, testing::ElementsAre(1, 2, 3));

  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_MESSAGE_CHECKSUM, ChannelMessageChecksumRequest{70, 45'000, 8201}));
  auto request = ExpectRequest(peer, 11);
  EXPECT_EQ(request.fields.I64(), 8201);
  EXPECT_EQ(request.fields.I64(), 70);
  peer.Send(TradingRoomChecksumPart{.head = {70, false, 8201}, .lstDays = {{45'000, 11}}}.Bytes());
  peer.Send(TradingRoomChecksumPart{.head = {70, true, 8201}, .lstDays = {{45'001, 12}}}.Bytes());
  auto checksums = m_Chat.DaemonMessages(WM_CHANNELMANAGER_CHANNEL_MESSAGE_CHECKSUM, 1);
  const auto& [days, channel] = checksums[0].Get<std::vector<ChannelMessageChecksumRec>, std::int64_t>();
  EXPECT_EQ(channel, 70);
  ASSERT_EQ(days.size(), 2U);
  EXPECT_EQ(days[1].nChecksum, 12U);
  EXPECT_EQ(days[1].nFirstMsgID, -1);
}

// Three signals to the same user: an offer for channel 7, one for channel 8 and the hang-up for 7.
// Offers stay outstanding after they are sent; the hang-up ends what is left of its channel and
// itself.
TEST_F(InfoTradingRoom, AHangUpEndsEveryOutstandingSignalOfItsChannelAndADescriptionDoesNot) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->SendStreamingData(31, 7, R"({"description":{"type":"offer"}})");
  ExpectRequest(peer, 14);
  m_Client->SendStreamingData(31, 8, R"({"description":{"type":"offer"}})");
  ExpectRequest(peer, 14);
  m_Client->SendStreamingData(31, 7, R"({"hangup":true})");
  ExpectRequest(peer, 14);
  // Two endings in channel 7, that of the offer and that of the hang-up. The checks after the
  // silence make sure that only one of them is the hang-up and that the offer of channel 8 is
  // still waiting.
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [StreamingInfo] | User: 31 Channel: 7", 2));
  ExpectSilence(peer);
  EXPECT_EQ(m_Log.Count("RequestDone: [StreamingInfo] | User: 31 Channel: 7 | Hangup"), 1);
  EXPECT_EQ(m_Log.Count("RequestDone: [StreamingInfo] | User: 31 Channel: 8"), 0);
}

// A held request can be ended on the spot, as the server does not know of it. One already sent can
// only be marked and has to wait for the server's next part.
TEST_F(InfoTradingRoom, ACancelOfADeletedChannelEndsItsHeldRequestsAndMarksTheSentOne) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 70, 1, 0);
  const std::int64_t sent = ExpectRequest(peer, 6).fields.I64();
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileDownload, "", 70, 2, 0);
  m_Client->TradingRoomChannelRequest(TChannelRequestType::crtFileThumbnailDownload, "", 70, 3, 0);
  m_Client->TradingRoomCancelFileDownloadRequest(70, 0, -1, true);
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.RequestDone: [ChannelRequest] | Channel: 70", 2));
  // The sent one ends at its next part, cancelled unless it is the last.
  peer.Send(DownloadPart(sent, 0, 10, Filled(4, 0), true, false));
  const auto downloads = m_Chat.Await([](auto& calls) { return !calls.lstDownloads.empty(); },
                                      [](auto& calls) { return calls.lstDownloads; });
  EXPECT_TRUE(downloads[0].bCanceled);
  ASSERT_TRUE(m_Log.WaitFor("Remove=True | Remove=True"));
  ExpectSilence(peer);
}

// The version is checked before the rest is used: the request id 5 in the frame ends nothing, and
// the history is not handed on.
TEST_F(InfoTradingRoom, AFileHistoryOfAnotherVersionIsOnlyLogged) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  peer.Send(TradingRoomEmptyFileHistory{.nVersion = 1, .nRequestID = 5}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("ProcessFileHistory : Versão de protocolo recebida não é suportada. Version= 1"));
  EXPECT_FALSE(m_Log.Contains("ProcessFileHistoryChannel"));
  EXPECT_FALSE(m_Log.Contains("RequestDone: RequestID=5"));
}

TEST_F(InfoTradingRoom, ALongSearchKeyGoesWholeWhileTheResultCarriesItsFirstHundredCharactersTrimmed) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // The first hundred characters are the space and the 99 letters a, and trimming leaves the 99.
  // Trimmed first and cut afterwards, the key would keep the space before the b as its hundredth
  // character, so the order of the two steps matters.
  const std::string key = " " + std::string(99, 'a') + " " + std::string(50, 'b');
  m_Client->SearchTradingRoomUser(key, 0, 10, TSearchFilterType::sftPeople);
  auto request = ExpectRequest(peer, 4);
  const std::int64_t id = request.fields.I64();
  EXPECT_EQ(request.fields.Text16(), key);
  request.fields.Skip(8);
  EXPECT_EQ(request.fields.U8(), 1);
  // A result with no hits is still delivered with its key. The key is not sent back by the server
  // here, so it comes from the request with this id.
  peer.Send(TradingRoomSearchResult{.nRequestID = id}.Bytes());
  const auto keys = m_Chat.Await([](auto& calls) { return !calls.lstSearchKeys.empty(); },
                                 [](auto& calls) { return calls.lstSearchKeys; });
  EXPECT_EQ(keys[0], std::string(99, 'a'));
}

// A message is kept from being sent twice in two ways: a second post of one still waiting is
// dropped, and one posted while disconnected is refused and not held for later, as user requests
// are.
TEST_F(InfoTradingRoom, AMessageGoesOnceIsConfirmedByItsEchoAndIsNeverHeldWhileDisconnected) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  const ChannelNewMessageToSendRec message{.nChannelID = 70, .nPendingMsgID = -4, .strText = "hi", .nRequestID = 905};
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE, message));
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE, message));
  EXPECT_EQ(ExpectRequest(peer, 9).fields.I64(), 905);
  ASSERT_TRUE(m_Log.WaitFor("ChannelNewMessage: Discard duplicate request | Channel: 70 PendingMsgID: -4"));
  ExpectSilence(peer);
  // The echo: channel and request id, then the word and the message block that histories carry too.
  peer.Send(TradingRoomNewMessage{.nChannelID = 70, .nRequestID = 905, .message = HistoryMessage(31, "hi")}.Bytes());
  auto posted = m_Chat.DaemonMessages(WM_CHANNELMANAGER_CHANNEL_NEW_MESSAGE, 1);
  // The posted message owns the received one, so it is taken by reference; a copy of the pair
  // would not compile with the unique_ptr in it.
  auto& [received, channel] = posted[0].Get<std::unique_ptr<TChannelMessage>, std::int64_t>();
  EXPECT_EQ(channel, 70);
  EXPECT_EQ(received->nMsgID(), 31);
  // The request id ties the echo to the message that the user wrote, so it can replace the pending
  // one. The server's id, 31, is known only from here on.
  EXPECT_EQ(received->nRequestID(), 905);
  EXPECT_TRUE(received->bConfirmed());
  ASSERT_TRUE(m_Log.WaitFor("RequestDone: [NewMessage] | FileID=-1 FilePos=0 | Channel: 70 PendingMsgID: -4"));
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TTradingRoomProtocolDecoder.Reset: ClearPending False"));
  PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_NEW_MESSAGE, message));
  ASSERT_TRUE(m_Log.WaitFor("ChannelNewMessage: Cant Send Channel: 70 PendingMsgID: -4"));
}

TEST_F(InfoTradingRoom, AFirstHistoryPartAfterMoreThanTwoTenthsOfASecondWritesADownloadLine) {
  auto peer = LogInToChat();
  ExpectUserRequest(peer);
  // One delay on each side of the two tenths of a second. The request is sent before the clock
  // moves and the answer comes after it, so the delay on the test's clock is exactly 100 or 300
  // ms.
  for (const auto& [id, delay] : {std::pair{8301, 100}, std::pair{8302, 300}}) {
    ChannelMessageHistoryRequest request;
    request.nChannelID = 70;
    request.nRequestID = id;
    PostToClient(TMessage(WM_TRADINGROOM_CHANNEL_MESSAGE_HISTORY, std::move(request)));
    EXPECT_EQ(ExpectRequest(peer, 12).fields.I64(), id);
    Settle(m_Client->ThreadID());
    m_Clock.Advance(std::chrono::milliseconds(delay));
    peer.Send(TradingRoomHistoryPart{.head = {70, true, id}, .lstMessages = {HistoryMessage(1, "a")}}.Bytes());
    // Waits until the history has reached the daemon, so the part has been handled before the
    // lines are counted. The count runs over both rounds: 0 after the first and 1 after the
    // second.
    m_Chat.DaemonMessages(WM_CHANNELMANAGER_CHANNEL_MESSAGE_HISTORY, 1);
    EXPECT_EQ(m_Log.Count("TTradingRoomProtocolDecoder.ProcessChannelMessageHistory : "), delay > 200 ? 1 : 0) << delay;
  }
}

}  // namespace
}  // namespace velmar::test
