// News (Info types 18 and 19) and profiles (Info types 20 and 19): the frames that go out, and what reaches the news
// and profile managers' windows.
#include "core/machine_identifier.h"
#include "info/news_data_types.h"
#include "info/profile_data_types.h"
#include "info_fixture.h"
#include "support/news_frames.h"
#include "support/profile_frames.h"

namespace velmar::test {
namespace {

using namespace info;

// One item of a history page, with what a test varies.
struct TItem {
  std::uint8_t nAgency = 1;
  std::uint8_t nPriority = 2;
  std::vector<std::string> lstTickers;
  std::uint8_t nFeeling = 0;
  std::string strHeadline = "Head";
};

// The fixed values serve as probes: the empty second exchange must not reach the manager, and
// source 4 differs from the source of the page that completes the history, so the tests can tell
// which of the two is reported.
NewsItem Item(const TItem& item) {
  return {.nAgency = item.nAgency,
          .nSource = 4,
          .strPublishedBy = "Ana",
          .strPostID = "post-1",
          .nPriority = item.nPriority,
          .nLanguage = 1,
          .strHeadline = item.strHeadline,
          .lstExchanges = {"B", ""},
          .lstTickers = item.lstTickers,
          .dtCreation = 45'000,
          .dtLastUpdate = 45'001,
          .bValid = true,
          .strLink = "http://x",
          .nFeeling = item.nFeeling,
          .bHasBody = true};
}

TBytes HistoryPage(std::uint8_t source, const std::vector<TItem>& items, bool complete) {
  NewsHistoryPage page{.nMessageID = 99, .nSource = source, .bComplete = complete};
  for (const auto& item : items) page.lstItems.push_back(Item(item));
  return page.Bytes();
}

class InfoNews : public TInfoFixture {
 protected:
  // Takes the place of the news manager's window for as long as the test runs. Without it the
  // answers are only logged, as InfoWithoutNewsManager shows.
  TStandIn m_News{g_NewsManagerHandle};
};

TEST_F(InfoNews, RootTickersNameTheFollowedOnesAndAPageWaitsForTheOneThatCompletesIt) {
  auto peer = LogIn();
  // The list stays in the client and sends nothing. PETR4 is given twice, yet it must appear once
  // in the expanded tickers.
  m_Client->SendTickersList({{.strTicker = "PETR4"}, {.strTicker = "PETR3"}, {.strTicker = "PETR4"}});
  ExpectSilence(peer);

  // PETR is a root, so the followed PETR3 and PETR4 join it and the result comes out sorted. VALE3
  // is not followed and stays as it is. This page is not complete, so its item is held until the
  // next page and both arrive in one message.
  peer.Send(HistoryPage(4, {{.nAgency = 3, .nPriority = 0, .lstTickers = {"PETR", "VALE3"}, .nFeeling = 7}}, false));
  ExpectSilence(peer);
  EXPECT_TRUE(
      std::ranges::none_of(m_News.Messages(), [](const TMessage& m) { return m.ID() == WM_NEWS_HISTORY_RESULT; }));

  peer.Send(HistoryPage(5, {{.nAgency = 1, .nPriority = 0, .lstTickers = {"VALE3"}, .nFeeling = 255}}, true));
  auto page = m_News.Await(WM_NEWS_HISTORY_RESULT).Take<NewsHistoryResultRec>();
  EXPECT_EQ(page.Request.nAgencyCode, 1);  // of the last item
  // The source is that of the last page, since every item says 4.
  EXPECT_EQ(page.Request.nSourceCode, 5);
  ASSERT_EQ(page.lstNews.size(), 2U);
  const auto& first = page.lstNews[0];
  EXPECT_EQ(first.lstTicker, (std::vector<std::string>{"PETR", "PETR3", "PETR4", "VALE3"}));
  EXPECT_EQ(first.lstBolsa, std::vector<std::string>{"B"});
  EXPECT_EQ(first.nPriority, 3);  // agency 3 sends none
  EXPECT_EQ(first.nfFeeling, 0);
  EXPECT_EQ(first.strPublishedBy, "Ana");
  EXPECT_EQ(first.Language, TLanguage::Lang_enus);
  EXPECT_EQ(first.dtLastUpdate, 45'001);
  EXPECT_TRUE(first.bHasBody);
  const auto& second = page.lstNews[1];
  EXPECT_EQ(second.nPriority, 0);  // agency 1 keeps its own
  EXPECT_EQ(second.nfFeeling, 255);
  EXPECT_EQ(second.lstTicker, std::vector<std::string>{"VALE3"});
}

TEST_F(InfoNews, AWideHeadlineCountsUnitsAndAnEmptyPageNamesNoAgency) {
  auto peer = LogIn();
  const NewsItem wide{.nAgency = 0,
                      .nSource = 2,
                      .strPostID = "p",
                      .nPriority = 1,
                      .strHeadline = std::string("\xE9\0a\0", 4),
                      .bWideHeadline = true,
                      .dtCreation = 1,
                      .dtLastUpdate = 2};
  peer.Send(NewsHistoryPage{.nMessageID = 1, .nSource = 2, .lstItems = {wide}}.Bytes());
  const auto page = m_News.Await(WM_NEWS_HISTORY_RESULT).Take<NewsHistoryResultRec>();
  ASSERT_EQ(page.lstNews.size(), 1U);
  EXPECT_EQ(page.lstNews[0].strHeadline, "éa");
  EXPECT_TRUE(page.lstNews[0].bUnicode);
  EXPECT_TRUE(page.lstNews[0].lstTicker.empty());

  peer.Send(HistoryPage(6, {}, true));
  const auto empty = m_News.Await(WM_NEWS_HISTORY_RESULT).Take<NewsHistoryResultRec>();
  // With no item to take the agency from, 255 stands for none. The manager still gets the message,
  // so an empty answer also ends its wait.
  EXPECT_EQ(empty.Request.nAgencyCode, 255);
  EXPECT_TRUE(empty.lstNews.empty());
}

TEST_F(InfoNews, RequestFramesAsLaidOut) {
  auto peer = LogIn();
  // Each byte of the id is different, so a swapped or shortened field would show. The second
  // argument, 9, is not among the values expected in the frame.
  m_Client->SendRequestNewsHistory(0x0102030405060708, 9, 7, 50, 45'000, 45'002);
  peer.Expect(
      NewsHistoryRequest{.nMessageID = 0x0102030405060708, .nAgency = 7, .dtStart = 45'000, .dtEnd = 45'002, .nMax = 50}
          .Bytes());
  m_Client->SendRequestNewsAgencies(33, 45'003);
  peer.Expect(NewsAgenciesRequest(33, 45'003));
  m_Client->SendSubscribeNewsAgency(true, 12);
  // The hex text pins the raw layout without going through a frame builder; agency 12 is the 0C.
  peer.Expect(sandbox::FromHex("02 13 08 00 00 0C 01 03"));
  m_Client->SendRequestNewsBody(34, 7, 8, "café", 45'004);
  const TBytes body = peer.ExpectId(Id(TInfoToServer::News));
  // The é takes two bytes in UTF-8 but one, E9, in the frame, so the post's id adds four bytes and
  // not five. Its length must be counted after the conversion.
  EXPECT_EQ(body.size(), 28U + 4);  // four characters of one byte each
  EXPECT_EQ(body,
            (NewsBodyRequest{.nMessageID = 34, .nAgency = 7, .nSource = 8, .strPostID = "caf\xE9", .dtCreation = 45'004}
                 .Bytes()));
}

TEST_F(InfoNews, AnUnansweredBodyRequestIsAskedForAgainByTheNextLogin) {
  // The client runs but is not connected yet, so the request cannot go out and is kept. Message id
  // 34 in the frame that follows the login shows that it is the same request.
  m_Client->Start();
  m_Client->SendRequestNewsBody(34, 7, 8, "p", 1);
  auto peer = LogIn();
  auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::News)));
  EXPECT_EQ(in.U8(), 7);
  EXPECT_EQ(in.U8(), 2);
  EXPECT_EQ(in.Skip(1).I64(), 34);
}

TEST_F(InfoNews, ABodyInPartsIsJoinedAndCommentsOfANewItemDropThoseOfTheOneBefore) {
  auto peer = LogIn();
  const auto bodyPart = [](std::string_view text, bool last, std::uint16_t total) {
    return NewsBodyPart{.nAgency = 7,
                        .nSource = 8,
                        .strPostID = "p",
                        .nTotalComments = total,
                        .strText = std::string(text),
                        .bLast = last,
                        .nBodyType = 1}
        .Bytes();
  };
  // The parts are joined in the order they arrive, and one message goes out with the last. The
  // comment total is taken from the last part, so 2 replaces 9.
  peer.Send(bodyPart("Hello, ", false, 9));
  peer.Send(bodyPart("world", true, 2));
  const auto body = m_News.Await(WM_NEWS_BODY_RESULT).Take<NewsBodyResultRec>();
  EXPECT_EQ(body.strBodyText, "Hello, world");
  EXPECT_EQ(body.nTotalComments, 2);
  EXPECT_EQ(body.bdtBodyType, TBodyType::bdtHTML);
  EXPECT_EQ(body.strMsgPostID, "p");

  const auto comment = [](std::int64_t item, std::string_view text) {
    return NewsComment{.nItemID = item,
                       .nAgency = 7,
                       .nSource = 8,
                       .strPostID = "c",
                       .strRootID = "root",
                       .strText = std::string(text),
                       .dtCreation = 1,
                       .dtLastUpdate = 2,
                       .bValid = true}
        .Bytes();
  };
  // Comments are gathered per item. Item 6 starts a new set and drops the one kept for item 5, so
  // the result holds "second" alone although both name the same root.
  peer.Send(comment(5, "first"));
  peer.Send(comment(6, "second"));
  const auto comments = m_News.Await(WM_NEWS_COMMENT_RESULT).Take<CommentResultRec>();
  ASSERT_EQ(comments.lstComments.size(), 1U);
  EXPECT_EQ(comments.lstComments[0].strText, "second");
  EXPECT_EQ(comments.strMsgRootID, "root");
}

using InfoWithoutNewsManager = TInfoFixture;

TEST_F(InfoWithoutNewsManager, AnswersAreLoggedNotDecoded) {
  auto peer = LogIn();
  peer.Send(HistoryPage(4, {{}}, true));
  peer.Send(NewsAgencies(1, "file"));
  ASSERT_TRUE(
      m_Log.WaitFor("TInfoClientProcessor.ProcessNewsHistory Application.Terminated=False NewsManagerNIL=True"));
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.ProcessNewsAgencies g_NewsManager=NIL"));
}

// Plays the profile manager.
class InfoProfiles : public TInfoFixture {
 protected:
  // Fixes the identifier, so that the subscribers request can be compared byte for byte on any
  // machine. The setting outlives the fixture object, which is why the destructor puts it back.
  InfoProfiles() { SetMachineIdentifierText("0123456789abcdef0123456789abcdef:velmar"); }
  ~InfoProfiles() override { SetMachineIdentifierText(""); }

  struct TPutFrame {
    std::int64_t nRequestID = 0;
    std::string strName;
    std::int32_t nTotal = 0;
    TBytes arChunk;
    bool bLast = false;
  };

  // Reads one upload frame field by field in the order it is laid out, checks what is the same for
  // all uploads here and returns the rest. The checks are EXPECT and not ASSERT because
  // GoogleTest's fatal assertions cannot be used in a function that returns a value.
  static TPutFrame ExpectPut(sandbox::TScriptedPeer& peer) {
    auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::ProfileRequest)));
    TPutFrame put;
    EXPECT_EQ(in.U8(), 2);
    EXPECT_EQ(in.U8(), 1);  // the protocol version
    put.nRequestID = in.I64();
    EXPECT_EQ(in.U16(), 3);  // the profile type
    EXPECT_EQ(in.U16(), 6);  // the file version
    put.strName = in.Text16();
    put.nTotal = in.I32();
    // The chunk's own length comes first as 16 bits; the total before it is the size of the whole
    // file and is the same in each of its frames.
    put.arChunk = in.Raw(in.U16());
    put.bLast = in.U8() != 0;
    EXPECT_EQ(in.Text16(), "PC");
    EXPECT_EQ(in.U8(), 0);
    // A field added to the end of the frame would go unnoticed without this.
    EXPECT_TRUE(in.AtEnd());
    return put;
  }

  // Builds one chunk of a downloaded file. The total is signed and independent of the chunk, so a
  // test can announce a size that the chunks do not add up to. lastChunk ends the file, while
  // lastProfile ends the whole request, which may bring several files.
  static TBytes GetAnswer(std::uint16_t type, std::int32_t total, std::string_view chunk, bool lastChunk,
                          bool lastProfile) {
    return ProfileGetResult{.nProfileType = type,
                            .nFileVersion = 4,
                            .strProfileName = "desk",
                            .nRequestID = 70,
                            .nStatus = 2,
                            .dtDate = 45'000,
                            .nTotal = total,
                            .strChunk = std::string(chunk),
                            .bLastChunk = lastChunk,
                            .strDeviceName = "Phone",
                            .nDeviceType = 2,
                            .bLastProfile = lastProfile,
                            .nFileStatus = 1}
        .Bytes();
  }

  static TBytes PutAnswer(std::int64_t id) {
    return ProfileChangeResult{.nProfileType = 3, .nFileVersion = 6, .nRequestID = id, .nStatus = 1, .dtDate = 45'000}
        .Bytes();
  }

  void Put(std::int64_t id, std::size_t size) {
    TBytes content(size);
    // A period of 251 does not divide the chunk size of 3550, so the chunks start with different
    // values: 0, then 36, then 72. A chunk sent twice or from the wrong offset would be seen.
    for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i % 251);
    m_Client->SendProfileConfig(3, "Study", id, 1, 6, std::move(content), "PC", 0);
  }

  TStandIn m_Profiles{g_ProfileManagerHandle};
};

TEST_F(InfoProfiles, AnUploadGoesInChunksOf3550AndTheNextWaitsForItsAnswer) {
  auto peer = LogIn();
  Put(11, 8'000);
  // Exactly one full chunk: it must go as a single frame marked last, with no empty frame after
  // it.
  Put(12, 3'550);
  std::vector<TPutFrame> frames;
  for (int i = 0; i < 3; ++i) frames.push_back(ExpectPut(peer));
  // 8000 bytes are split into 3550, 3550 and 900.
  EXPECT_EQ(frames[0].arChunk.size(), 3'550U);
  EXPECT_EQ(frames[1].arChunk.size(), 3'550U);
  EXPECT_EQ(frames[2].arChunk.size(), 900U);
  EXPECT_FALSE(frames[0].bLast);
  EXPECT_FALSE(frames[1].bLast);
  EXPECT_TRUE(frames[2].bLast);
  EXPECT_EQ(frames[2].nTotal, 8'000);
  EXPECT_EQ(frames[1].arChunk[0], 3'550 % 251);
  EXPECT_EQ(frames[0].nRequestID, 11);
  ExpectSilence(peer);  // the second waits

  // The answer to the first upload does two things: it is passed to the manager under the
  // request's id, and it releases the next upload in the queue.
  peer.Send(PutAnswer(11));
  const auto done = m_Profiles.Await(WM_PROFILE_PUT_STUDY_RESULT).Get<ProfileFileChangeResult>();
  EXPECT_EQ(done.nRequestId, 11);
  EXPECT_EQ(done.nStatus, 1);
  const auto second = ExpectPut(peer);
  EXPECT_EQ(second.nRequestID, 12);
  EXPECT_EQ(second.arChunk.size(), 3'550U);
  EXPECT_TRUE(second.bLast);

  // An empty file still sends one frame, with no content and marked last, because the queue moves
  // on only when an answer comes.
  Put(13, 0);
  peer.Send(PutAnswer(12));
  const auto empty = ExpectPut(peer);
  EXPECT_TRUE(empty.arChunk.empty());
  EXPECT_TRUE(empty.bLast);
}

TEST_F(InfoProfiles, ADownloadInTwoChunksReachesTheManagerWholeAndTheLastFileEndsTheRequest) {
  auto peer = LogIn();
  m_Client->RequestProfileConfig(3, 70, 1, 2, 45'000);
  // One request is in progress at a time. The repeated one is not queued, so the count of 2 logged
  // below covers 70 and 71, and 71 waits until 70 is done.
  m_Client->RequestProfileConfig(3, 70, 1, 2, 45'000);  // the same request: queued once
  m_Client->RequestProfileConfig(7, 71, 1, 2, 45'000);
  peer.Expect(ProfileGetRequest(70, 3, 2, 45'000));
  ExpectSilence(peer);

  // Four bytes and then five fill the announced 9, and the manager gets one message with the
  // joined content.
  peer.Send(GetAnswer(3, 9, "abcd", false, false));
  peer.Send(GetAnswer(3, 9, "efghi", true, false));
  auto file = m_Profiles.Await(WM_PROFILE_GET_STUDY_RESULT).Take<ProfileGetFileResult>();
  EXPECT_EQ(AsChars(file.arrContent), "abcdefghi");
  EXPECT_EQ(file.strProfileName, "desk");
  EXPECT_EQ(file.strDeviceName, "Phone");
  EXPECT_EQ(file.Status, TProfileGetStatus::pgsFound);
  EXPECT_EQ(file.FileStatus, TProfileFileStatus::psfDeleted);
  ExpectSilence(peer);  // more files follow

  // Type 7 has no message, but its last file still ends the request; then the next one goes.
  peer.Send(GetAnswer(7, 1, "z", true, true));
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.RequestProfileConfigDone MsgID=70 Type=3 ProfileGetRequestsCount=2"));
  auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::ProfileRequest)));
  // The id comes after two leading bytes, as in an upload frame.
  EXPECT_EQ(in.Skip(2).I64(), 71);
  peer.Send(GetAnswer(7, 0, "", true, true));
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.RequestProfileConfigDone: All Config Requests Received"));
}

// A file that cannot be joined is reported, and the failure ends the connection as a corrupt frame would.
TEST_F(InfoProfiles, AChunkPastTheAnnouncedSizeFailsTheFile) {
  auto peer = LogIn();
  m_Client->RequestProfileConfig(3, 70, 1, 2, 0);
  peer.ExpectId(Id(TInfoToServer::ProfileRequest));
  peer.Send(GetAnswer(3, 9, "ab", false, false));
  // Two bytes are already in place, and these nine would end at 11 of the announced 9. The logged
  // index is the offset at which the chunk would have been written.
  peer.Send(GetAnswer(3, 9, "cdefghijk", true, true));
  ASSERT_TRUE(
      m_Log.WaitFor("TProfileProtocolDecoder.ProcessGetResult : Filename=desk TotalSize=9 ChunkSize=9 Index=2"));
  peer.ExpectClosed();
  EXPECT_TRUE(std::ranges::none_of(m_Profiles.Messages(),
                                   [](const TMessage& m) { return m.ID() == WM_PROFILE_GET_STUDY_RESULT; }));
}

TEST_F(InfoProfiles, ANegativeSizeFailsTheFile) {
  auto peer = LogIn();
  m_Client->RequestProfileConfig(3, 70, 1, 2, 0);
  peer.ExpectId(Id(TInfoToServer::ProfileRequest));
  // The chunk is empty and marked last, so the size is the only thing that can fail the file.
  peer.Send(GetAnswer(3, -1, "", true, true));
  ASSERT_TRUE(
      m_Log.WaitFor("TProfileProtocolDecoder.ProcessGetResult : Filename=desk TotalSize=-1 ChunkSize=0 Index=0"));
  peer.ExpectClosed();
}

// A last chunk does not stand for the bytes still missing: such a file is never padded out to the size it announced.
TEST_F(InfoProfiles, ALastChunkThatLeavesTheFileShortOfItsSizeFailsTheFile) {
  auto peer = LogIn();
  m_Client->RequestProfileConfig(3, 70, 1, 2, 0);
  peer.ExpectId(Id(TInfoToServer::ProfileRequest));
  peer.Send(GetAnswer(3, 9, "abcd", false, false));
  // The chunks bring 4 + 2 = 6 of 9 bytes. The file fails although no chunk goes past the end, and
  // its content does not reach the manager.
  peer.Send(GetAnswer(3, 9, "ef", true, true));
  ASSERT_TRUE(
      m_Log.WaitFor("TProfileProtocolDecoder.ProcessGetResult : Filename=desk TotalSize=9 ChunkSize=2 Index=4"));
  peer.ExpectClosed();
  EXPECT_TRUE(std::ranges::none_of(m_Profiles.Messages(),
                                   [](const TMessage& m) { return m.ID() == WM_PROFILE_GET_STUDY_RESULT; }));
}

TEST_F(InfoProfiles, QuestionsDeletionsAndTheMachineIdentifier) {
  auto peer = LogIn();
  m_Client->RequestSubscriberProfiles(5, 2, "A;B");
  peer.Expect(ProfileSubscribersRequest(5, "0123456789abcdef0123456789abcdef:velmar", "A;B"));
  m_Client->RequestProfileHasFiles(6, 2);
  peer.Expect(ProfileHasFilesRequest(6));
  m_Client->DeleteProfileConfig(4, "Lay", 8, 1, 3, "PC", -1);
  peer.Expect(ProfileDeleteRequest{
      .nRequestID = 8, .nProfileType = 4, .nFileVersion = 3, .strProfileName = "Lay", .strDeviceName = "PC"}
                  .Bytes());

  peer.Send(ProfileHasFilesResult(1));
  EXPECT_EQ(m_Profiles.Await(WM_PROFILE_HAS_FILES_RESULT).Get<std::uint8_t>(), 1);
  // The profile type picks the message: type 4 is reported as a layout, where type 3 in the other
  // tests is reported as a study.
  peer.Send(ProfileChangeResult{
      .type = TProfileMessage::Delete, .nProfileType = 4, .nFileVersion = 3, .nRequestID = 8, .dtDate = 2}
                .Bytes());
  EXPECT_EQ(m_Profiles.Await(WM_PROFILE_DELETE_LAYOUT_RESULT).Get<ProfileFileChangeResult>().nRequestId, 8);

  // A name too long for the frame sends nothing.
  m_Client->DeleteProfileConfig(4, std::string(4'000, 'n'), 9, 1, 3, "PC", 0);
  ExpectSilence(peer);
}

TEST_F(InfoProfiles, ALostConnectionMarksEveryPendingUploadDirty) {
  auto peer = LogIn();
  Put(11, 10);
  Put(12, 10);
  // Only the first upload has been sent; the second is still waiting for its turn. Both must be
  // reported when the connection goes, one message each with profile type 3, since neither was
  // confirmed.
  ExpectPut(peer);
  peer.Close();
  EXPECT_EQ(m_Profiles.Await(WM_PROFILE_SET_DIRTY).Get<std::uint16_t>(), 3);
  EXPECT_EQ(m_Profiles.Await(WM_PROFILE_SET_DIRTY).Get<std::uint16_t>(), 3);
}

TEST_F(InfoProfiles, ALoginDropsTheUploadsQueuedBeforeIt) {
  m_Client->Start();
  Put(11, 10);
  Put(12, 10);
  // Makes sure that the uploads have reached the queue before the login begins; otherwise they
  // could arrive after it and be sent.
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendProfileConfig: delayed send | Study"));
  auto peer = LogIn();
  Put(13, 10);
  // The upload queued after the login is the first one the server sees, so 11 and 12 are gone and
  // do not hold it up.
  EXPECT_EQ(ExpectPut(peer).nRequestID, 13);
}

TEST_F(InfoProfiles, WithoutAManagerWindowThereIsNoDecoderAndTheListOfDownloadsCanBeCleared) {
  auto peer = LogIn();
  // Taking the window away also takes the decoder, without which an upload is logged and not sent.
  // Giving the window back makes requests possible again.
  m_Client->RefreshProfileState(NoWindow);
  m_Client->SendProfileConfig(3, "Study", 1, 1, 6, TBytes(5), "PC", 0);
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.SendProfileConfig ProfileDecoder=nil"));
  m_Client->RefreshProfileState(m_Profiles.Handle());

  m_Client->RequestProfileConfig(3, 70, 1, 2, 0);
  peer.ExpectId(Id(TInfoToServer::ProfileRequest));
  m_Client->RequestProfileConfig(3, 71, 1, 2, 0);
  // Both the request in progress and the one waiting are cleared, hence the 2 in the log.
  // Continuing afterwards finds an empty queue, so the peer hears nothing.
  m_Client->ClearRequestProfileConfig();
  ASSERT_TRUE(m_Log.WaitFor("TInfoClientProcessor.ClearRequestProfileConfig: Limpando 2 GetRequests da fila"));
  m_Client->ContinueRequestProfileConfig();
  ExpectSilence(peer);
}

TEST(MachineIdentifier, IsTheDigestOfTheMachinesIdOrOfTheHostName) {
  TTempDataFolder folder;
  const std::string path = folder.Path("machine-id");
  // The line break is not part of the id: the digest expected below is that of "x" alone.
  ReplaceFile(path, std::string_view("x\n"));
  // The SHA-256 digest of "x" begins 2d711642b726b04401627ca9fbac32f5.
  EXPECT_EQ(ComputeMachineIdentifierText(path), "2d711642b726b04401627ca9fbac32f5:velmar");
  const std::string fromHost = ComputeMachineIdentifierText(folder.Path("none"));
  // The text is the first 32 hexadecimal digits of the digest and the seven characters of
  // ":velmar". With no id to read, the host name is used, and a second call must give the same
  // text.
  EXPECT_EQ(fromHost.size(), 32U + 7);
  EXPECT_EQ(fromHost, ComputeMachineIdentifierText(folder.Path("none")));
}

}  // namespace
}  // namespace velmar::test
