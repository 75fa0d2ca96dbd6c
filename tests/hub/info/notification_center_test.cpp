// The notification centre: requests as Info frames of type 23, answers of type 22, the histories that they build in
// ".chl" files, and downloaded files.
#include "core/safe_post.h"
#include "info/notification_center_protocol_decoder.h"
#include "info_fixture.h"
#include "platform/files.h"
#include "support/info_frames.h"

namespace velmar::test {
namespace {

using info::Id;
using info::NotificationAnswer;
using info::TInfoToServer;
using info::TNotificationMessage;
using info::TNotificationRequest;
constexpr NotificationChannelIdentifier c_Channel{3, 70};
constexpr TDateTime c_dtDay1 = 45'000;
constexpr TDateTime c_dtDay2 = 45'001;

struct TRequest {
  std::int64_t nRequestID;
  sandbox::TFieldReader fields;  // after the request id
};

// A request of that kind for the broker of c_Channel.
TRequest ExpectRequest(sandbox::TScriptedPeer& peer, TNotificationRequest kind) {
  auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::NotificationRequest)));
  EXPECT_EQ(in.U16(), c_Channel.nBrokerID);
  EXPECT_EQ(in.U8(), static_cast<std::uint8_t>(kind));
  EXPECT_EQ(in.U8(), 1);
  const std::int64_t id = in.I64();
  return {id, std::move(in)};
}

NotificationMessageRec Message(std::int64_t id, TDateTime date) {
  return {.nMsgID = id, .nAuthorID = 9, .dtDate = date, .strText = fmt::format("text {}", id), .strTitle = "title"};
}

// Ids from `first` to `last` as the server's history sends them, those below 6 on the first day and the others on
// the second, each sent when it is dated and unread.
std::vector<NotificationMessageRec> HistoryMessages(std::int64_t first, std::int64_t last) {
  std::vector<NotificationMessageRec> messages;
  for (std::int64_t id = first; id <= last; ++id) {
    auto message = Message(id, (id < 6 ? c_dtDay1 : c_dtDay2) + 0.001 * static_cast<double>(id));
    message.dtSent = message.dtDate;
    messages.push_back(message);
  }
  return messages;
}

TBytes HistoryFrame(std::int64_t nRequestID, bool last, std::vector<NotificationMessageRec> messages) {
  return info::NotificationHistory{.nChannelID = c_Channel.nChannelID,
                                   .bLastPacket = last,
                                   .nRequestID = nRequestID,
                                   .messages = std::move(messages),
                                   .nBrokerID = c_Channel.nBrokerID}
      .Bytes();
}

TBytes RequestResult(std::int64_t nRequestID, TChatRequestResult result, std::string text = "") {
  return info::NotificationRequestResult{.nRequestID = nRequestID, .result = result, .strText = std::move(text)}
      .Bytes();
}

// A piece of a file of c_Channel, for its message 7.
TBytes ChunkFrame(info::NotificationFileChunk chunk) {
  chunk.nChannelID = c_Channel.nChannelID;
  chunk.nMsgID = 7;
  chunk.nBrokerID = c_Channel.nBrokerID;
  return chunk.Bytes();
}

TBytes Filled(std::size_t size, std::uint8_t first) {
  TBytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

std::vector<std::int64_t> IdsOf(const std::vector<NotificationMessageRec>& messages) {
  std::vector<std::int64_t> ids;
  for (const auto& message : messages) ids.push_back(message.nMsgID);
  return ids;
}

std::vector<std::int64_t> Range(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

class InfoNotificationCenter : public TInfoFixture {
 protected:
  ~InfoNotificationCenter() override { m_Client.reset(); }

  // Stores the history of c_Channel, as an earlier run left it.
  static void StoreHistory(const std::vector<NotificationMessageRec>& messages) {
    TNotificationMessageHistory history(c_Channel, false, false);
    for (const auto& message : messages) history.Insert(history.Count(), message);
    history.SaveToFile();
  }

  void Post(TMessageID id, auto&& record) {
    SafePostThreadMessage(m_Client->ThreadID(), id, std::forward<decltype(record)>(record));
  }

  TFakeNotificationListener m_Listener;
};

TEST_F(InfoNotificationCenter, AnAnswerMergesIntoTheStoredFileAndADifferingDayReloadsTheChannelKeepingReadMarks) {
  std::vector<NotificationMessageRec> stored;
  for (std::int64_t id = 1; id <= 10; ++id) stored.push_back(Message(id, (id < 6 ? c_dtDay1 : c_dtDay2) + 0.001 * id));
  stored[1].bIsRead = true;  // id 2, read here and not yet on the server
  StoreHistory(stored);
  auto peer = LogIn();

  m_Client->NotificationCenterChannelHistory(c_Channel, true);
  auto request = ExpectRequest(peer, TNotificationRequest::HistoryRequest);
  EXPECT_EQ(request.fields.I64(), c_Channel.nChannelID);
  EXPECT_EQ(request.fields.Double(), IncMilliSecond(c_dtDay2 + 0.010));  // after the newest stored message
  EXPECT_EQ(request.fields.Double(), 0);
  EXPECT_EQ(request.fields.I32(), 30);

  peer.Send(HistoryFrame(request.nRequestID, false, HistoryMessages(5, 10)));
  peer.Send(HistoryFrame(request.nRequestID, true, HistoryMessages(11, 15)));
  auto checksum = ExpectRequest(peer, TNotificationRequest::ChecksumRequest);
  EXPECT_EQ(checksum.nRequestID, -1);
  EXPECT_EQ(checksum.fields.I64(), c_Channel.nChannelID);
  EXPECT_EQ(checksum.fields.Double(), c_dtDay2);  // the first stored day takes no part
  const auto merged = m_Listener.Histories(1).back();
  EXPECT_EQ(IdsOf(merged.messages), Range(1, 15));
  EXPECT_EQ(TNotificationMessageHistory(c_Channel, false, false).Count(), 15);  // saved at once

  peer.Send(info::NotificationChecksums{.nChannelID = c_Channel.nChannelID,
                                        .entries = {{.dtDate = c_dtDay2, .nChecksum = 1}},
                                        .nBrokerID = c_Channel.nBrokerID}
                .Bytes());
  auto reload = ExpectRequest(peer, TNotificationRequest::HistoryRequest);
  EXPECT_EQ(reload.fields.I64(), c_Channel.nChannelID);
  EXPECT_EQ(reload.fields.Double(), 0);
  peer.Send(HistoryFrame(reload.nRequestID, true, HistoryMessages(1, 15)));
  const auto replaced = m_Listener.Histories(2).back();
  ASSERT_EQ(IdsOf(replaced.messages), Range(1, 15));
  EXPECT_TRUE(replaced.messages[1].bIsRead);
  EXPECT_FALSE(replaced.messages[2].bIsRead);

  // Reading a message marks it here at once, and tells the server.
  Post(WM_NOTIFICATIONCENTER_MESSAGE_ACTION,
       NotificationMessageActionToSendRec{.nBrokerID = c_Channel.nBrokerID,
                                          .nChannelID = c_Channel.nChannelID,
                                          .nMsgID = 4,
                                          .Action = TNotificationMessageAction::nmaMsgRead});
  auto action = ExpectRequest(peer, TNotificationRequest::MessageAction);
  EXPECT_EQ(action.fields.I64(), c_Channel.nChannelID);
  EXPECT_EQ(action.fields.I64(), 4);
  EXPECT_EQ(action.fields.U8(), 0);
  m_Client->NotificationCenterChannelHistory(c_Channel, false);
  EXPECT_TRUE(m_Listener.Histories(3).back().messages[3].bIsRead);
  ExpectSilence(peer);

  // A later run finds it all in the channel's file.
  m_Client.reset();
  const TNotificationMessageHistory reloaded(c_Channel, false, false);
  ASSERT_EQ(reloaded.Count(), 15);
  EXPECT_EQ(reloaded.GetItem(14)->nMsgID, 15);
  EXPECT_TRUE(reloaded.GetItem(1)->bIsRead);
  EXPECT_EQ(reloaded.GetItem(4)->strText, "text 5");
}

TEST_F(InfoNotificationCenter, AFileInThreeChunksIsResumedFromWhatArrivedAndAStrayChunkChangesNothing) {
  auto peer = LogIn();
  m_Client->NotificationCenterChannelRequest(c_Channel, TChannelRequestType::crtPhotoDownload, 0, 0);
  auto request = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  EXPECT_EQ(request.fields.I64(), c_Channel.nChannelID);
  EXPECT_EQ(request.fields.U8(), 2);
  EXPECT_EQ(request.fields.I64(), 0);
  EXPECT_EQ(request.fields.I64(), 0);

  const TBytes file = Filled(1000, 1);
  const auto part = [&](std::size_t from, std::size_t size) {
    return TBytes(file.begin() + static_cast<std::ptrdiff_t>(from),
                  file.begin() + static_cast<std::ptrdiff_t>(from + size));
  };
  peer.Send(ChunkFrame({.nRequestID = request.nRequestID,
                        .DownloadType = TDownloadType::dwtChannelPhoto,
                        .nFileSize = 1000,
                        .strFileName = "face.png",
                        .chunk = part(0, 400)}));
  peer.Send(ChunkFrame({.nRequestID = request.nRequestID + 1000,
                        .DownloadType = TDownloadType::dwtChannelPhoto,
                        .nFileSize = 50,
                        .strFileName = "other.png",
                        .chunk = Filled(50, 200)}));
  peer.Send(ChunkFrame({.nRequestID = request.nRequestID,
                        .DownloadType = TDownloadType::dwtChannelPhoto,
                        .nFileSize = 1000,
                        .strFileName = "face.png",
                        .bBatchEnd = true,
                        .chunk = part(400, 400)}));
  auto again = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  EXPECT_EQ(again.nRequestID, request.nRequestID);
  again.fields.Skip(8 + 1 + 8);
  EXPECT_EQ(again.fields.I64(), 800);
  peer.Send(ChunkFrame({.nRequestID = request.nRequestID,
                        .DownloadType = TDownloadType::dwtChannelPhoto,
                        .nFileSize = 1000,
                        .strFileName = "face.png",
                        .chunk = part(800, 200),
                        .bComplete = true}));

  const auto files = m_Listener.Files(3);
  ASSERT_EQ(files.size(), 3U);
  EXPECT_EQ(files[0].nProgress, 40);
  EXPECT_EQ(files[1].nProgress, 80);
  EXPECT_EQ(files[2].nProgress, 100);
  EXPECT_FALSE(files[0].FileMemory.has_value());
  ASSERT_TRUE(files[2].FileMemory.has_value());
  EXPECT_EQ(*files[2].FileMemory, file);
  EXPECT_EQ(files[2].strFileExtension, ".png");
  EXPECT_TRUE(m_Log.Contains("[UnknownRequest] | RequestID=" + std::to_string(request.nRequestID + 1000)));
}

TEST_F(InfoNotificationCenter, AThumbnailAskedDuringATransferWaitsFirstInLineAndPicturesAreNamedByTheirBytes) {
  auto peer = LogIn();
  m_Client->NotificationCenterChannelRequest(c_Channel, TChannelRequestType::crtPhotoDownload, 0, 0);
  const auto photo = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  m_Client->NotificationCenterChannelRequest(c_Channel, TChannelRequestType::crtSmallPhotoDownload, 0, 0);
  m_Client->NotificationCenterChannelRequest(c_Channel, TChannelRequestType::crtFileThumbnailDownload, 7, 0);
  ASSERT_TRUE(m_Log.WaitFor("ChannelRequest: Delayed", 2));

  peer.Send(ChunkFrame({.nRequestID = photo.nRequestID,
                        .DownloadType = TDownloadType::dwtChannelPhoto,
                        .nFileSize = 3,
                        .strFileName = "x.jpeg",
                        .chunk = {1, 2, 3},
                        .bComplete = true}));
  auto thumbnail = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  thumbnail.fields.Skip(8);
  EXPECT_EQ(thumbnail.fields.U8(), 11);
  const TBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 0, 0, 0};
  peer.Send(ChunkFrame({.nRequestID = thumbnail.nRequestID,
                        .DownloadType = TDownloadType::dwtMessageFile,
                        .nFileSize = 9,
                        .strFileName = "t",
                        .chunk = jpeg,
                        .bComplete = true}));
  auto small = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  small.fields.Skip(8);
  EXPECT_EQ(small.fields.U8(), 12);
  peer.Send(ChunkFrame({.nRequestID = small.nRequestID,
                        .DownloadType = TDownloadType::dwtChannelSmallPhoto,
                        .nFileSize = 8,
                        .strFileName = "s.png",
                        .chunk = Filled(8, 0),
                        .bComplete = true}));

  const auto files = m_Listener.Files(2);
  EXPECT_EQ(files[0].strFileExtension, ".jpeg");  // a channel photo keeps the server's extension
  EXPECT_EQ(files[1].strFileExtension, ".dat");   // eight bytes are too few to tell
  EXPECT_EQ(TNotificationCenterProtocolDecoder::ImageKindToExtension(
                TNotificationCenterProtocolDecoder::GetImageKindFromSignature(jpeg)),
            ".jpg");
}

TEST_F(InfoNotificationCenter, AFileCutOffByADisconnectionStartsOverWhenAnotherFileTookItsPlace) {
  auto peer = LogIn();
  m_Client->NotificationCenterChannelRequest(c_Channel, TChannelRequestType::crtPhotoDownload, 0, 0);
  const auto photo = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  peer.Send(ChunkFrame({.nRequestID = photo.nRequestID,
                        .DownloadType = TDownloadType::dwtChannelPhoto,
                        .nFileSize = 1000,
                        .strFileName = "face.png",
                        .chunk = Filled(400, 0)}));
  ASSERT_EQ(m_Listener.Files(1).back().nProgress, 40);
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TNotificationCenterProtocolDecoder.Reset: ClearPending False"));

  Settle(m_Client->ThreadID());
  m_Clock.Advance(std::chrono::seconds(5));
  auto again = m_Server.Accept();
  again.Ignore({0});
  again.ExpectId(13);
  again.Send(info::InfoAcceptedLogin{}.Bytes());
  again.SkipTo(32);
  // A thumbnail goes first, and its file takes the place of the photo's in the stream.
  m_Client->NotificationCenterChannelRequest(c_Channel, TChannelRequestType::crtFileThumbnailDownload, 7, 0);
  const auto thumbnail = ExpectRequest(again, TNotificationRequest::ChannelRequest);
  again.Send(ChunkFrame({.nRequestID = thumbnail.nRequestID,
                         .DownloadType = TDownloadType::dwtMessageFile,
                         .nFileSize = 3,
                         .strFileName = "t",
                         .chunk = {1, 2, 3},
                         .bComplete = true}));
  auto resumed = ExpectRequest(again, TNotificationRequest::ChannelRequest);
  EXPECT_EQ(resumed.nRequestID, photo.nRequestID);
  resumed.fields.Skip(8 + 1 + 8);
  EXPECT_EQ(resumed.fields.I64(), 0);  // what it had is gone
  const TBytes file = Filled(1000, 7);
  again.Send(ChunkFrame({.nRequestID = photo.nRequestID,
                         .DownloadType = TDownloadType::dwtChannelPhoto,
                         .nFileSize = 1000,
                         .strFileName = "face.png",
                         .chunk = file,
                         .bComplete = true}));
  const auto last = m_Listener.Files(2).back();
  EXPECT_EQ(last.nProgress, 100);
  ASSERT_TRUE(last.FileMemory.has_value());
  EXPECT_EQ(*last.FileMemory, file);
}

TEST_F(InfoNotificationCenter, AnInvalidChannelResultEndsTheHistoryInFlightOnlyWhenItNamesThatHistory) {
  auto peer = LogIn();
  m_Client->NotificationCenterChannelHistory(c_Channel, true);
  const auto first = ExpectRequest(peer, TNotificationRequest::HistoryRequest);
  m_Client->NotificationCenterChannelHistory({3, 80}, true);

  // Another request's channel is invalid: the history in flight goes on.
  peer.Send(RequestResult(first.nRequestID + 1000, TChatRequestResult::InvalidChannel));
  ASSERT_EQ(m_Listener.InvalidChannels(1).back(), (NotificationChannelIdentifier{0, 0}));
  ExpectSilence(peer);
  peer.Send(HistoryFrame(first.nRequestID, true, HistoryMessages(1, 2)));
  EXPECT_EQ(IdsOf(m_Listener.Histories(1).back().messages), Range(1, 2));
  ExpectRequest(peer, TNotificationRequest::ChecksumRequest);
  auto second = ExpectRequest(peer, TNotificationRequest::HistoryRequest);
  EXPECT_EQ(second.fields.I64(), 80);

  // Its own request's result ends it, and what is queued goes next.
  m_Client->NotificationCenterChannelHistory({3, 90}, true);
  peer.Send(RequestResult(second.nRequestID, TChatRequestResult::InvalidChannel, "gone"));
  EXPECT_EQ(m_Listener.InvalidChannels(2).back(), (NotificationChannelIdentifier{3, 80}));
  auto third = ExpectRequest(peer, TNotificationRequest::HistoryRequest);
  EXPECT_EQ(third.fields.I64(), 90);
  EXPECT_TRUE(m_Log.WaitFor("NotificationCenterError : gone : Mensagem não encontrada"));
}

TEST_F(InfoNotificationCenter, AMessageActionIsCutBeforeTheCharacterThatWouldPassTheBuffer) {
  struct TCase {
    std::string text;
    std::size_t nSentBytes;
  };
  const auto repeat = [](std::string_view unit, std::size_t times, std::string_view head = "") {
    std::string text(head);
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
  };
  const TCase cases[] = {
      {"hello", 5},
      {repeat("é", 1600), 3028},
      {repeat("é", 1600, "a"), 3027},
      {repeat("😀", 800), 3028},
      {repeat("😀", 800, "ab"), 3026},
  };
  auto peer = LogIn();
  for (const auto& c : cases) {
    Post(WM_NOTIFICATIONCENTER_MESSAGE_ACTION,
         NotificationMessageActionToSendRec{.nBrokerID = c_Channel.nBrokerID,
                                            .nChannelID = c_Channel.nChannelID,
                                            .nMsgID = 5,
                                            .Action = TNotificationMessageAction::nmaMsgSent,
                                            .strText = c.text,
                                            .nValue1 = -1});
    const TBytes frame = peer.ExpectId(Id(TInfoToServer::NotificationRequest));
    EXPECT_EQ(frame.size(), 44 + c.nSentBytes);
    auto in = sandbox::ReadBody(frame);
    in.Skip(2 + 1 + 1 + 8 + 8 + 8);
    EXPECT_EQ(in.U8(), 1);
    const std::string sent = in.Text16();
    EXPECT_EQ(sent, c.text.substr(0, c.nSentBytes));
    EXPECT_EQ(in.I64(), -1);
  }
}

TEST_F(InfoNotificationCenter, AFreshCopyOfAnAttachmentTakesANameFreeInTheFolderThatItIsSavedIn) {
  auto stored = Message(7, c_dtDay1);
  stored.strFileName = "report.pdf";
  stored.nFileSize = 3;
  StoreHistory({stored});
  const std::string folder = m_Folder.Path("attachments/");
  ReplaceFile(folder + "full/report.pdf", std::string_view("old"));
  auto peer = LogIn();
  m_Client->NotificationCenterChannelHistory(c_Channel, false);  // the stored history, without asking the server
  ASSERT_EQ(m_Listener.Histories(1).size(), 1U);

  Post(WM_NOTIFICATIONCENTER_DOWNLOAD_FILE,
       NotificationFileDownloadRequest{.nBrokerID = c_Channel.nBrokerID,
                                       .nChannelID = c_Channel.nChannelID,
                                       .nMsgID = 7,
                                       .strFileDir = folder,
                                       .strFileName = "report.pdf",
                                       .DownloadType = TDownloadType::dwtMessageFile,
                                       .RequestType = 1});
  auto request = ExpectRequest(peer, TNotificationRequest::ChannelRequest);
  request.fields.Skip(8);
  EXPECT_EQ(request.fields.U8(), 5);
  EXPECT_EQ(request.fields.I64(), 7);
  peer.Send(ChunkFrame({.nRequestID = request.nRequestID,
                        .DownloadType = TDownloadType::dwtMessageFile,
                        .nFileSize = 3,
                        .strFileName = "report.pdf",
                        .chunk = {'n', 'e', 'w'},
                        .bComplete = true}));

  const auto changed = m_Listener.ChangedMessages(1).back();
  EXPECT_EQ(changed.strFullFilePath, folder + "full/report (1).pdf");
  EXPECT_EQ(ReadFileText(folder + "full/report (1).pdf"), "new");
  EXPECT_EQ(ReadFileText(folder + "full/report.pdf"), "old");
}

// The history of one channel, without a client.
class NotificationHistory : public testing::Test {
 protected:
  static TNotificationMessageHistory Ids(std::initializer_list<std::int64_t> ids) {
    TNotificationMessageHistory history(c_Channel, true, false);
    for (const std::int64_t id : ids) history.Insert(history.Count(), Message(id, c_dtDay1));
    return history;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(NotificationHistory, FindByIdGivesTheRecordOrTheOneBefore) {
  const auto history = Ids({10, 20, 30});
  const struct {
    std::int64_t nID;
    bool bFound;
    std::int32_t nIndex;
  } cases[] = {{25, false, 1}, {5, false, -1}, {30, true, 2}, {35, false, 2}, {10, true, 0}};
  for (const auto& c : cases) {
    std::int32_t index = 99;
    EXPECT_EQ(history.Find(index, c.nID), c.bFound) << c.nID;
    EXPECT_EQ(index, c.nIndex) << c.nID;
  }
  std::int32_t index = 99;
  EXPECT_FALSE(Ids({}).Find(index, 1));
  EXPECT_EQ(index, -1);
}

TEST_F(NotificationHistory, ACloneKeepsEveryUnreadRecordAndTheNewestReadOnes) {
  const struct {
    int nUnread;  // the first ones
    int nRead;
    std::vector<std::int64_t> kept;
  } cases[] = {{0, 25, Range(6, 25)},
               {22, 3, Range(1, 22)},
               {0, 10, Range(1, 10)},
               {18, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 24, 25}}};
  for (const auto& c : cases) {
    TNotificationMessageHistory history(c_Channel, true, false);
    for (int i = 0; i < c.nUnread + c.nRead; ++i) {
      auto message = Message(i + 1, c_dtDay1);
      message.bIsRead = i >= c.nUnread;
      history.Insert(history.Count(), message);
    }
    const auto clone = history.Clone();
    std::vector<std::int64_t> ids;
    for (std::int32_t i = 0; i < clone->Count(); ++i) ids.push_back(clone->GetItem(i)->nMsgID);
    EXPECT_EQ(ids, c.kept) << c.nUnread << " unread, " << c.nRead << " read";
  }
}

// A file of layout 0: version byte, count, then the twelve fields of every layout.
TBytes LayoutZeroFile(std::uint8_t version, TDateTime dtRead) {
  return TFields()
      .U8(version)
      .I32(1)
      .I64(4)
      .I64(9)
      .Double(c_dtDay1)
      .U8(1)
      .Raw("t")  // text
      .U8(0)     // title
      .Double(c_dtDay1)
      .Double(dtRead)
      .U8(2)
      .U8(0)  // file name
      .I64(0)
      .U8(0)  // full path
      .U8(0)  // thumbnail
      .Bytes();
}

TEST_F(NotificationHistory, FilesOfUnknownVersionsAreReadWithTheFirstLayoutAndBrokenOnesLeaveAnEmptyHistory) {
  const std::string path = TNotificationMessageHistory::PermanentPath(c_Channel);
  for (const TDateTime dtRead : {0.0, c_dtDay2}) {
    ReplaceFile(path, LayoutZeroFile(7, dtRead));
    const TNotificationMessageHistory history(c_Channel, false, false);
    ASSERT_EQ(history.Count(), 1);
    EXPECT_EQ(history.GetItem(0)->strText, "t");
    EXPECT_EQ(history.GetItem(0)->MsgType, TNotificationMessageType::nmtTextAndInstant);
    EXPECT_EQ(history.GetItem(0)->bIsRead, dtRead != 0);
    EXPECT_FALSE(history.Dirty());
  }

  auto cut = LayoutZeroFile(3, 0);
  cut.resize(cut.size() - 1);
  ReplaceFile(path, cut);
  TNotificationMessageHistory broken(c_Channel, false, false);
  EXPECT_EQ(broken.Count(), 0);
  EXPECT_TRUE(broken.Dirty());
  EXPECT_EQ(m_Log.Count("#Silent#TNotificationMessageHistory.LoadMessages: Error | Channel: Broker=3 Channel=70"), 1);
  EXPECT_TRUE(m_Log.Contains("LoadMessages: Success | Data : Broker=3 Channel=70 Count: 0"));
  broken.SaveToFile();  // empty and changed: the file goes
  EXPECT_FALSE(FileExists(path));
}

}  // namespace
}  // namespace velmar::test
