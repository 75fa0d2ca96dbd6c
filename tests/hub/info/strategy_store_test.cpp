// The strategy store: requests as Info frames of type 33, answers of type 31, files saved under the data folder. The
// front end's main window takes every result and the library has none, so the tests read which result was posted
// from the empty-handle line.
#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "info/strategy_store_data_types.h"
#include "info_fixture.h"
#include "support/info_frames.h"

namespace velmar::test {
namespace {

// One frame id serves all the requests read here; the sub-type byte behind it tells them apart,
// such as 2 for a download, 4 for an upload and 7 for a search.
constexpr std::uint8_t c_nStoreRequest = 33;

// One upload frame as the server reads it.
struct TUploadFrame {
  // nChunk counts the file's own bytes and nFrameSize the whole frame as received. The three flags
  // are kept apart because a frame can be first and last at once, as with a file that fits in one.
  std::int64_t nRequestID = 0;
  bool bFirst = false;
  bool bLast = false;
  bool bBatchEnd = false;
  std::size_t nChunk = 0;
  std::size_t nFrameSize = 0;
};

// The helpers form three groups: Posted and AwaitPosted read the log for results, ExpectRequest
// and ExpectUpload take what the client sent, and Result and MediaPacket build what the server
// answers. A test takes the id from the second group and puts it into the third.
class InfoStrategyStore : public TInfoFixture {
 protected:
  // Gives the count at this moment without waiting, so it needs an earlier step that shows the
  // client has got past the point in question.
  int Posted(std::string_view message) const {
    return m_Log.Count(fmt::format("SafePostMessage: [EmptyHandle] | Message={}", message));
  }
  bool AwaitPosted(std::string_view message, int count) const {
    // The count is the total since the log began, not the number of new lines: a second upload in
    // the same test waits for 2.
    return m_Log.WaitFor(fmt::format("SafePostMessage: [EmptyHandle] | Message={}", message), count);
  }

  // The request's sub-type and version, and its id, which is returned; `rest` gets what follows the id.
  static std::int64_t ExpectRequest(sandbox::TScriptedPeer& peer, std::uint8_t type, std::uint8_t version,
                                    TBytes* rest = nullptr) {
    auto in = sandbox::ReadBody(peer.ExpectId(c_nStoreRequest));
    EXPECT_EQ(in.U8(), type);
    EXPECT_EQ(in.U8(), version);
    const std::int64_t id = in.I64();
    const TBytes body = in.Raw(in.Remaining());
    // Without `rest` the body is read and dropped unchecked, so a caller that cares about the
    // fields has to pass it and compare.
    if (rest) *rest = body;
    return id;
  }

  static TUploadFrame ExpectUpload(sandbox::TScriptedPeer& peer, std::string_view name) {
    // The whole frame is held before it is parsed because its full size is part of what the upload
    // test checks; the reader sees just the body.
    const TBytes frame = peer.ExpectId(c_nStoreRequest);
    auto in = sandbox::ReadBody(frame);
    TUploadFrame upload{.nFrameSize = frame.size()};
    EXPECT_EQ(in.U8(), 4);
    EXPECT_EQ(in.U8(), 0);
    upload.nRequestID = in.I64();
    // Tied to the strategy id that Upload() sends, so this helper serves frames of that helper
    // alone. The two numbers have to change together.
    EXPECT_EQ(in.I64(), 77);
    in.Skip(1);
    upload.bFirst = in.U8() != 0;
    upload.bLast = in.U8() != 0;
    upload.bBatchEnd = in.U8() != 0;
    in.Skip(8);
    EXPECT_EQ(in.Text16(), name);
    upload.nChunk = in.U16();
    in.Skip(upload.nChunk);
    // The chunk length has to account for what is left of the frame exactly: a byte too many or
    // too few fails here.
    EXPECT_TRUE(in.AtEnd());
    return upload;
  }

  static TBytes Result(std::int64_t id, bool bError, std::string message = "") {
    // The error type is filled in for a success as well; the result field is what tells the two
    // apart.
    return info::StoreMessageResult({.nRequestID = id,
                                     .rrRequestResult = bError ? TRequestResult::rrError : TRequestResult::rrSuccess,
                                     .strMessage = std::move(message),
                                     .etError = TErrorType::etError1});
  }

  // A packet of strategy 77's cover.
  static TBytes MediaPacket(std::uint8_t version, std::int64_t id, std::string name, std::string chunk, bool bWaiting,
                            bool bLast, std::int64_t total = 6) {
    // The flags drive the client: bWaiting makes it ask for more, bLast makes it save. The total
    // doesn't decide the end, since a last packet with "bbb", 3 bytes of the default 6, is saved
    // too.
    return info::StoreMediaFile{.nVersion = version,
                                .nRequestID = id,
                                .nStrategyID = 77,
                                .mtType = TMediaType::mtCoverImage,
                                .bWaiting = bWaiting,
                                .nTotal = total,
                                .strFileName = std::move(name),
                                .strChunk = std::move(chunk),
                                .bLast = bLast}
        .Bytes();
  }

  void Upload(std::string_view name, std::size_t size, TMediaType type = TMediaType::mtCoverImage,
              const std::string& path = "") {
    // The content sent is the buffer of `size` bytes, not what lies at `path`. The path matters
    // after the upload, when the local copy is removed, so a test may upload 20000 bytes while the
    // file on disk holds three.
    m_Client->StrategyStoreRequestUploadMedia(TUploadMediaReq{.nStrategyID = 77,
                                                              .strStrategyName = "Trend",
                                                              .mtType = type,
                                                              .strFileName = std::string(name),
                                                              .strFilePath = path,
                                                              .nFileSize = static_cast<std::int64_t>(size),
                                                              .arFile = TBytes(size, 0x5A)});
  }
};

TEST_F(InfoStrategyStore, AnUploadGoesInBatchesOfFourFramesAndARefusedOneLeavesThePictureOnDisk) {
  auto peer = LogIn();
  const std::string picture = m_Folder.Path("cover.png");
  ReplaceFile(picture, std::string_view("png"));
  // 20000 bytes at 3008 a frame make seven: four in the first batch, 12032 bytes, then 7968 in
  // three frames of 3008, 3008 and 1952.
  Upload("strategy.stx", 20'000, TMediaType::mtCoverImage, picture);
  // Asked for while the first upload runs, so it has to wait for that one to end, whatever its
  // outcome.
  Upload("second.png", 10, TMediaType::mtCoverImage, m_Folder.Path("second.png"));
  std::vector<TUploadFrame> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(ExpectUpload(peer, "strategy.stx"));
  for (const auto& frame : frames) {
    EXPECT_EQ(frame.nChunk, 3'008U);  // 3072 less 48 of head and name, less 16
    // 51 bytes more than the chunk. The body has 46 around it: 32 up to the name, 14 for the
    // 12-character name with its length, then 2 for the chunk's length. The other 5 lie outside
    // the body.
    EXPECT_EQ(frame.nFrameSize, 3'059U);
    EXPECT_FALSE(frame.bLast);
  }
  EXPECT_TRUE(frames[0].bFirst);
  EXPECT_FALSE(frames[1].bFirst);
  EXPECT_FALSE(frames[2].bBatchEnd);
  EXPECT_TRUE(frames[3].bBatchEnd);
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.RequestUploadMedia: Delayed | [UploadMedia]"));
  // Covers two things at once: no fifth frame of the first upload, and no frame of the second.
  ExpectSilence(peer);  // the acknowledgement comes first

  const std::int64_t id = frames[0].nRequestID;
  peer.Send(info::StoreFileAck(id));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_UPLOAD_PROGRESS", 1));
  std::size_t rest = 0;
  for (int i = 0; i < 3; ++i) {
    const auto frame = ExpectUpload(peer, "strategy.stx");
    rest += frame.nChunk;
    EXPECT_EQ(frame.bLast, i == 2);
    // These frames are the first to third of a new batch, so the batch mark is absent even on the
    // last. The end of the file is told by bLast alone.
    EXPECT_FALSE(frame.bBatchEnd);
  }
  EXPECT_EQ(rest, 7'968U);
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.UploadMedia: Last Message"));

  // Refused: no progress of 100, the picture stays, and the next upload starts.
  peer.Send(Result(id, true, "Unknown user"));
  // This frame is also the sync point for the checks below: the second upload starts once the
  // refusal has been dealt with, so a progress message or a removal caused by it would have shown
  // by now.
  const auto next = ExpectUpload(peer, "second.png");
  EXPECT_TRUE(next.bFirst);
  EXPECT_TRUE(next.bLast);
  EXPECT_EQ(Posted("WM_STRATEGY_STORE_UPLOAD_PROGRESS"), 1);
  EXPECT_TRUE(FileExists(picture));
}

TEST_F(InfoStrategyStore, AStoredUploadRemovesItsLocalCopy) {
  auto peer = LogIn();
  const std::string picture = m_Folder.Path("cover.png");
  ReplaceFile(picture, std::string_view("png"));
  Upload("cover.png", 976, TMediaType::mtCoverImage, picture);
  const auto frame = ExpectUpload(peer, "cover.png");
  EXPECT_TRUE(frame.bLast);
  EXPECT_FALSE(frame.bBatchEnd);
  peer.Send(Result(frame.nRequestID, false));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_UPLOAD_PROGRESS", 1));
  // Polled, not read once, because the progress message may be posted before the file is removed.
  EXPECT_TRUE(WaitUntil([&] { return !FileExists(picture); }));

  // A strategy file leaves a registry value instead.
  const std::string key = ProgramRegistryKey() + "StrategyStore\\Upload";
  // The value is named after the strategy, "Trend" in Upload(), and not after the file. It is
  // written first so that its disappearance can be seen.
  WriteRegString(key, "Trend", "pending");
  Upload("trend.stx", 5, TMediaType::mtStrategy);
  const auto strategy = ExpectUpload(peer, "trend.stx");
  peer.Send(Result(strategy.nRequestID, false));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_UPLOAD_PROGRESS", 2));
  // "gone" is the default handed to the read, which comes back once the value no longer exists;
  // until then the read gives "pending".
  EXPECT_TRUE(WaitUntil([&] { return ReadRegString(key, "Trend", "gone") == "gone"; }));
}

TEST_F(InfoStrategyStore, AnUploadWithoutContentOrWithANameThatLeavesNoRoomEnds) {
  auto peer = LogIn();
  Upload("empty.png", 0);
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.UploadMedia: File doesnt exist | StrategyID=77"));
  // The name alone is longer than the 3072 bytes a frame is planned for. By the sum used for the
  // chunks, 36 of head, 3100 of name and 16 more leave -80, so no chunk could be cut.
  Upload(std::string(3'100, 'n'), 10);
  ExpectSilence(peer);
}

TEST_F(InfoStrategyStore, ADownloadResumesWhereItStoodAndIsSavedUnderAnEscapedName) {
  auto peer = LogIn();
  m_Client->StrategyStoreRequestMediaFile(77);
  TBytes rest;
  const std::int64_t id = ExpectRequest(peer, 2, 1, &rest);
  EXPECT_EQ(rest, info::StoreMediaFileBody({.nStrategyID = 77}).Bytes());
  // "../x" would climb out of the strategy's folder if used as a path. The packet also asks the
  // client to go on, which makes it send its request again with the 3 bytes it holds.
  peer.Send(MediaPacket(1, id, "../x", "abc", true, false));
  ExpectRequest(peer, 2, 1, &rest);
  EXPECT_EQ(rest, info::StoreMediaFileBody({.nStrategyID = 77, .nReceived = 3}).Bytes());  // from where it stood
  // Carries the same id as the first packet, which is what joins "def" to the "abc" already
  // received.
  peer.Send(MediaPacket(1, id, "../x", "def", false, true));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_DOWNLOAD_FILE", 1));
  // The slash is written as %2F, so the name stays one file inside folder 77. Left as it was, it
  // would lead to database/strategy/x, which the next check rules out.
  EXPECT_EQ(AsChars(ReadFileBytes(m_Folder.Path("database/strategy/77/..%2Fx"))), "abcdef");
  EXPECT_FALSE(FileExists(m_Folder.Path("database/strategy/x")));
  // One progress message for each packet, the last included, so two packets give two.
  EXPECT_EQ(Posted("WM_STRATEGY_STORE_DOWNLOAD_PROGRESS"), 2);
}

TEST_F(InfoStrategyStore, TheBytesOfADownloadBelongToItsOwnRequest) {
  auto peer = LogIn();
  m_Client->StrategyStoreRequestMediaFile(77);
  const std::int64_t id = ExpectRequest(peer, 2, 1);
  peer.Send(MediaPacket(1, id, "a.txt", "aaa", false, false));
  // Another download's packets start a stream of their own.
  peer.Send(MediaPacket(1, 999, "b.txt", "bbb", false, true));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_DOWNLOAD_FILE", 1));
  EXPECT_EQ(AsChars(ReadFileBytes(m_Folder.Path("database/strategy/77/b.txt"))), "bbb");
  // The first request's bytes were dropped with its stream, so it asks from the start.
  peer.Send(MediaPacket(1, id, "a.txt", "", true, false));
  TBytes rest;
  ExpectRequest(peer, 2, 1, &rest);
  EXPECT_EQ(rest, info::StoreMediaFileBody({.nStrategyID = 77}).Bytes());
  // Sends the content from its beginning, as asked. Bytes left over from before would show as
  // "aaaaaazzz".
  peer.Send(MediaPacket(1, id, "a.txt", "aaazzz", false, true));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_DOWNLOAD_FILE", 2));
  EXPECT_EQ(AsChars(ReadFileBytes(m_Folder.Path("database/strategy/77/a.txt"))), "aaazzz");

  // Version 0 cannot resume: the request ends unsaved, and its bytes go with it.
  m_Client->StrategyStoreRequestMediaFile(78);
  const std::int64_t second = ExpectRequest(peer, 2, 1);
  peer.Send(MediaPacket(0, second, "c.txt", "ccc", true, false));
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.ProcessMediaFile: Request não encontrado | RequestID=" +
                            std::to_string(second)));
  // An empty last packet brings no bytes to open a stream with. That none is found shows that the
  // "ccc" of the request before has gone and isn't saved under this name.
  peer.Send(MediaPacket(1, 1000, "d.txt", "", false, true));
  ASSERT_TRUE(m_Log.WaitFor("Não foi possível salvar o arquivo, stream não encontrada | RequestID=1000"));

  // A file without a name cannot be saved.
  peer.Send(MediaPacket(1, 1001, "", "eee", false, true));
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.ProcessMediaFile: Error creating file | \""));
}

TEST_F(InfoStrategyStore, ASearchEntryWithoutItsOptionalFieldsTakesTheirDefaults) {
  auto peer = LogIn();
  const TStrategySearchQuery query{
      .strKey = "tr", .scCategory = {.bExec = true, .bText = true}, .nStartPos = 5, .nItemCount = 10};
  m_Client->StrategyStoreRequestSearchStrategy(query);
  TBytes rest;
  const std::int64_t id = ExpectRequest(peer, 7, 2, &rest);
  EXPECT_EQ(rest, info::StoreSearchBody(query).Bytes());
  const TFields entry = info::StoreStrategyEntry({.nStrategyID = 5,
                                                  .nPlanID = 6,
                                                  .nAuthorID = 7,
                                                  .strStrategyName = "Alpha",
                                                  .strPlanName = "P1",
                                                  .ptPlanType = TPlanType::ptPaid,
                                                  .ctCodeType = TCodeType::ctHidden,
                                                  .dPriceMonthly = 10,
                                                  .dPriceSemiAnnual = 50,
                                                  .dPriceAnnual = 90,
                                                  .nStars = 4,
                                                  .nSubscriberCount = 12,
                                                  .nReviews = 3});
  // Guards the premise of the test: if the builder wrote the optional fields after all, the
  // defaults checked below would come from the wire and prove nothing.
  ASSERT_EQ(entry.Size(), 80U);  // without the chat id, the cover and the optimisation
  peer.Send(info::StoreSearchResult{.nRequestID = id, .entries = {entry}}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("ProcessSearchStrategyResult: PlanName=\"P1\" StrategyName=\"Alpha\" StrategyID=5"));
  // What the client fills in for an entry that ends early: -1 for the chat id, no edition, an
  // empty cover address and not optimised.
  EXPECT_TRUE(m_Log.Contains("ChatID=-1 EditionState=NoEdition CoverURL= Optimized=NotOpt"));
  EXPECT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_SEARCHED_PLANS", 1));
}

TEST_F(InfoStrategyStore, AContractInThreePacketsIsPostedOnce) {
  auto peer = LogIn();
  m_Client->StrategyStoreRequestStratetyContract(77);
  TBytes rest;
  const std::int64_t id = ExpectRequest(peer, 10, 0, &rest);
  EXPECT_EQ(rest, info::StoreStrategyIDBody(77).Bytes());
  // The pieces share one id and differ in the last mark, so the client has to collect two of them
  // without posting.
  for (const auto& [piece, last] : {std::pair{"a", false}, std::pair{"b", false}, std::pair{"c", true}}) {
    peer.Send(info::StoreContractPiece{.nRequestID = id, .nStrategyID = 77, .strPiece = piece, .bLast = last}.Bytes());
  }
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_CONTRACT", 1));
  const auto lines = m_Log.Lines();
  std::vector<std::string> flags;
  for (const auto& line : lines) {
    if (const auto at = line.find("ProcessContractResult: StrategyID=77"); at != std::string::npos) {
      // 11 is the length of "LastPacket=". The rest of the line is taken as the value, which works
      // because the flag closes the line.
      flags.push_back(line.substr(line.find("LastPacket=") + 11));
    }
  }
  EXPECT_EQ(flags, (std::vector<std::string>{"False", "False", "True"}));
  // Besides showing that no new request follows, this gives a surplus post time to appear before
  // the count below.
  ExpectSilence(peer);
  EXPECT_EQ(Posted("WM_STRATEGY_STORE_NOTIFY_CONTRACT"), 1);
}

TEST_F(InfoStrategyStore, TheSameRequestWaitsOnceAndListsCountTheirEntries) {
  auto peer = LogIn();
  m_Client->StrategyStoreRequestStrategyList();
  const std::int64_t id = ExpectRequest(peer, 1, 0);
  m_Client->StrategyStoreRequestStrategyList();
  ExpectSilence(peer);
  // Entries of 1, 0 and 2 bytes, each behind its own length. The client has to step by those
  // lengths, so an empty or very short entry doesn't stop the list.
  peer.Send(info::StoreStrategyList{.nRequestID = id,
                                    .nListFlag = 1,
                                    .entries = {Sized(TFields().U8(0)), Sized(TFields()), Sized(TFields().U8(1).U8(2))}}
                .Bytes());
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.RequestDone: [StrategyList]"));
  // The count is logged with the current entry still in it, so it runs from 3 down to 1 and
  // doesn't reach 0.
  for (const int remaining : {3, 2, 1}) {
    EXPECT_TRUE(m_Log.Contains(fmt::format("ProcessStrategyList: Remaining={}", remaining)));
  }
  m_Client->StrategyStoreRequestStrategyList();
  EXPECT_NE(ExpectRequest(peer, 1, 0), id);

  // Two plans that differ only in their ids and cover are one request.
  TPlanDescription plan;
  plan.siStrategy = {.nStrategyID = -1, .strStrategyName = "S", .strPlanName = "P"};
  m_Client->StrategyStoreRequestEditOrCreatePlan(plan);
  ExpectRequest(peer, 3, 1);
  // The first plan is still pending. Neither the plan id nor the cover is part of a request's
  // identity, so this one counts as the same and isn't sent; the record test below checks that
  // comparison directly.
  plan.siStrategy.nPlanID = 9;
  plan.siStrategy.strCoverURL = "http://c";
  m_Client->StrategyStoreRequestEditOrCreatePlan(plan);
  ExpectSilence(peer);
}

TEST_F(InfoStrategyStore, ResultsOfRequestsThatAreNotPending) {
  auto peer = LogIn();
  // No request has this id. The client logs it as done and carries on, which the rest of the test
  // relies on.
  peer.Send(Result(4242, false));
  ASSERT_TRUE(m_Log.WaitFor("TStrategyStoreProtocolDecoder.RequestDone: RequestID=4242"));

  // An edit whose error comes after its own answer tells the user.
  TPlanDescription plan;
  // An id of its own marks an edit. With -1, a new plan, the success would bring a contract
  // request as well, and the next request read below would be that one.
  plan.siStrategy = {.nStrategyID = 55, .strStrategyName = "S"};
  m_Client->StrategyStoreRequestEditOrCreatePlan(plan);
  const std::int64_t edit = ExpectRequest(peer, 3, 1);
  peer.Send(info::StoreEditOrCreatePlanResult({.nRequestID = edit, .nStrategyID = 55, .bSuccess = true}));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_EDIT_OR_CREATE_PLAN", 1));
  // The answer above has already ended the request, so this error finds nothing pending under its
  // id and goes to the user as a popup.
  peer.Send(Result(edit, true, "bad"));
  ASSERT_TRUE(AwaitPosted("WM_NEW_POPUP", 1));
  EXPECT_TRUE(m_Log.WaitFor("ProcessMessageResult: bad | ErrorType:etError1 | RequestID=" + std::to_string(edit)));

  // "Unknown user" goes to the error log, and the action's result still goes out.
  m_Client->StrategyStoreRequestPlanAction({.nStrategyID = 5, .paAction = TPlanAction::paList});
  const std::int64_t action = ExpectRequest(peer, 5, 0);
  // Here the request is still pending, so the error can be logged with the action's details, and
  // whoever waits for the action gets its result in spite of the failure.
  peer.Send(Result(action, true, "Unknown user"));
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_PLAN_ACTION", 1));
  EXPECT_TRUE(
      m_Log.Contains("#Log#Error       TStrategyStoreProtocolDecoder.ProcessMessageResult: Unknown user | "
                     "ErrorType=etError1 | [PlanAction] | StrategyID=5 Action=List"));
}

TEST_F(InfoStrategyStore, ANewPlanAsksForItsContractAndAResendFlagSendsPendingRequestsAgain) {
  auto peer = LogIn();
  TPlanDescription plan;
  plan.siStrategy = {.nStrategyID = -1, .strStrategyName = "S"};
  m_Client->StrategyStoreRequestEditOrCreatePlan(plan);
  const std::int64_t created = ExpectRequest(peer, 3, 1);
  m_Client->StrategyStoreRequestPlanAction({.nStrategyID = 5, .paAction = TPlanAction::paEnable});
  const std::int64_t action = ExpectRequest(peer, 5, 0);
  // Ends the creation and supplies the strategy's real id. The contract request that follows has
  // to use this 77, not the -1 the plan was sent with.
  peer.Send(info::StoreEditOrCreatePlanResult({.nRequestID = created, .nStrategyID = 77, .bSuccess = true}));
  TBytes rest;
  ExpectRequest(peer, 10, 0, &rest);
  EXPECT_EQ(rest, info::StoreStrategyIDBody(77).Bytes());

  // Id -1 marks a list the server sends unasked. Two requests are pending at this point, the
  // action and the contract; the creation was answered and must not come back.
  peer.Send(info::StorePlanList{.nRequestID = -1, .nResend = 1}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("ProcessPlanList: Automatic response | Count: 0"));
  // The action is sent again with its own id, and so is the contract request.
  std::set<std::uint8_t> resent;
  for (int i = 0; i < 2; ++i) {
    auto in = sandbox::ReadBody(peer.ExpectId(c_nStoreRequest));
    const std::uint8_t type = in.U8();
    in.Skip(1);
    if (type == 5) {
      EXPECT_EQ(in.I64(), action);
    }
    resent.insert(type);
  }
  EXPECT_EQ(resent, (std::set<std::uint8_t>{5, 10}));
}

TEST_F(InfoStrategyStore, GalleriesEmptySearchesAndListsTheServerSendsOnItsOwn) {
  auto peer = LogIn();
  m_Client->StrategyStoreRequestGalleryMedia(77);
  TBytes rest;
  const std::int64_t gallery = ExpectRequest(peer, 11, 0, &rest);
  EXPECT_EQ(rest, info::StoreStrategyIDBody(77).Bytes());
  peer.Send(info::StoreGalleryMedia{
      .nRequestID = gallery,
      .gallery = TGalleryMediaReq{.nStrategyID = 77, .lstMedia = {{.strFileName = "a.png", .strUrl = "http://u"}}}}
                .Bytes());
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_GALLERY_MEDIA", 1));
  EXPECT_TRUE(
      m_Log.Contains("ProcessGalleryMedia: ReceiveMedia | Strategy ID=77 | [Name=\"a.png\" | Url=\"http://u\"]"));
  // Not pending: the message still goes, without a record.
  peer.Send(info::StoreGalleryMedia{.nRequestID = gallery}.Bytes());
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_GALLERY_MEDIA", 2));

  m_Client->StrategyStoreRequestSearchStrategy({.strKey = "none"});
  const std::int64_t search = ExpectRequest(peer, 7, 2);
  // A search that finds nothing still has to post its result, or the window would wait on.
  peer.Send(info::StoreSearchResult{.nRequestID = search}.Bytes());
  ASSERT_TRUE(AwaitPosted("WM_STRATEGY_STORE_NOTIFY_SEARCHED_PLANS", 1));
  EXPECT_TRUE(
      m_Log.WaitFor(fmt::format("ProcessSearchStrategyResult : 0 strategies received from RequestID={}", search)));

  m_Client->StrategyStoreRequestStrategyList();
  const std::int64_t list = ExpectRequest(peer, 1, 0);
  // Unasked, so it must not be taken for the answer to the list request that is pending.
  peer.Send(info::StoreStrategyList{.nRequestID = -1}.Bytes());
  ASSERT_TRUE(m_Log.WaitFor("ProcessStrategyList: Automatic response | Count: 0"));
  ExpectSilence(peer);
  // The pending request has to outlive the unasked list. Checking for an absent line makes sense
  // after the silence above, which gives the client time to write it.
  EXPECT_FALSE(m_Log.Contains("RequestDone: [StrategyList] | RequestID=" + std::to_string(list)));
}

TEST_F(InfoStrategyStore, ANameTooLongForTheFrameIsNotSent) {
  auto peer = LogIn();
  // Longer than a frame by itself. No wait is needed after it: the calls are made in order, so if
  // it were sent, its frame would be the one read below instead of that for "ok".
  m_Client->StrategyStoreNameCheck({.ntType = TNameType::ntPlan, .strName = std::string(3'100, 'n')});
  m_Client->StrategyStoreNameCheck({.ntType = TNameType::ntPlan, .strName = "ok"});
  TBytes rest;
  ExpectRequest(peer, 8, 1, &rest);
  EXPECT_EQ(rest, info::StoreNameCheckBody({.ntType = TNameType::ntPlan, .strName = "ok"}).Bytes());
}

TEST(StrategyStoreRecords, TextsAndIdentity) {
  // A request type without a text of its own is shown as its number; the state type on the next
  // check follows the same rule.
  TPendingRequest request{.ssrType = TStrategyStoreRequest{11}, .nRequestID = 3};
  EXPECT_EQ(request.ToString(), "[11] | RequestID=3 Sent=False");
  EXPECT_EQ(StateTypeToStr(TStateType::stNotUsed1), "1");
  TPlanDescription a;
  a.siStrategy.strStrategyName = "S";
  TPlanDescription b = a;
  b.siStrategy.nStrategyID = 4;
  b.siStrategy.nPlanID = 5;
  b.siStrategy.strCoverURL = "u";
  const TPendingRequest pa{.ssrType = TStrategyStoreRequest::ssrEditOrCreatePlan, .pData = a};
  const TPendingRequest pb{.ssrType = TStrategyStoreRequest::ssrEditOrCreatePlan, .nRequestID = 9, .pData = b};
  EXPECT_TRUE(pa.SameAs(pb));
  // Equal requests must give equal hash codes, or a hashed lookup would miss the pending one. So
  // the hash has to leave out what SameAs ignores: both ids of the plan, its cover and the request
  // id, here 0 and 9.
  EXPECT_EQ(pa.GetHashCode(), pb.GetHashCode());
  b.bListed = true;
  // The listed flag does count, so a plan that differs in it alone is a request of its own.
  EXPECT_FALSE(pa.SameAs(TPendingRequest{.ssrType = TStrategyStoreRequest::ssrEditOrCreatePlan, .pData = b}));
  // Lists without entries print as nothing after their equals sign, and the labels stay.
  EXPECT_TRUE(pa.ToString().ends_with("Modules= BlockedProductID= BlockedProduct= | RequestID=0 Sent=False"));
}

// An edition code is a whole Int32: 509 and -3 end in the byte of our own edition (253) and name none.
TEST(StrategyStoreRecords, BlockedEditionsAreNamedByTheWholeCode) {
  TPlanDescription plan;
  // 509 is 256 + 253, and -3 cut to a byte is 256 - 3 = 253. Narrowing the code before the lookup
  // would give all three the same name.
  plan.arBlockedProduct = {253, 509, -3};
  const TPendingRequest request{.ssrType = TStrategyStoreRequest::ssrEditOrCreatePlan, .pData = plan};
  const std::string text = request.ToString();
  // Codes and names are printed in the order of the array and matched by position, so the two
  // unknown ones each keep their place and aren't merged.
  EXPECT_TRUE(
      text.ends_with("BlockedProductID=253;509;-3 BlockedProduct=Velmar Dll;Unknown Dll;Unknown Dll | "
                     "RequestID=0 Sent=False"))
      << text;
}

}  // namespace
}  // namespace velmar::test
