// A request of the Info server for one day's logs, answered with an archive of that day's files.
#include "hub/info/info_fixture.h"
#include "periphery/files/log_archive.h"
#include "periphery/files/log_request_manager.h"
#include "platform/compression.h"
#include "platform/zip_archive.h"
#include "tests/support/recording_hub.h"

namespace velmar::test {
namespace {

using testing::UnorderedElementsAre;

constexpr TDateTime c_dtAsked = 45'429;  // 17 May 2024

class LogRequest : public TInfoFixture {
 protected:
  LogRequest() {
    RegisterLogFileProvider();
    m_HubCalls.SetLogFileSink([this](TLogRequest request) { m_Client->SendLogFile(std::move(request)); });
    m_Manager.Run([this] { m_RequestManager.emplace(); });
  }
  ~LogRequest() override {
    m_Manager.Run([this] { m_RequestManager.reset(); });
    m_HubCalls.SetLogFileSink({});
    g_LogFileProvider = nullptr;
  }

  void WriteLog(const std::string& name) const { ReplaceFile(m_Folder.Path("Logs/" + name), "lines of " + name); }

  // The upload, packet by packet, until its last.
  TBytes ReceiveUpload(sandbox::TScriptedPeer& peer) {
    TBytes received;
    for (bool last = false; !last;) {
      auto in = sandbox::ReadBody(peer.ExpectId(12));
      last = in.U8() != 0;
      EXPECT_EQ(in.U8(), 1);
      std::ranges::copy(Inflate(AsBytes(in.Text16())), std::back_inserter(received));
      in.U8();
    }
    return received;
  }

  TLoopThread m_Manager;
  std::optional<TLogRequestManager> m_RequestManager;
};

TEST_F(LogRequest, OneDaysLogsTravelAsAZipOfThatDaysFilesAlone) {
  const std::vector<std::string> asked{"LogDesktop_2024_05_17.log", "LogStructuredEnt_2024_05_17.ent",
                                       "LogStructuredFmt_2024_05_17.fmt", "LogStructuredBlb_2024_05_17.blb"};
  for (const std::string& name : asked) WriteLog(name);
  for (const std::string name : {"LogDesktop_2024_05_16.log", "LogStructuredEnt_2024_05_18.ent", "LogDesktop.log"}) {
    WriteLog(name);
  }

  auto peer = LogIn();
  peer.Send(info::InfoLogRequest{.LogRequestType = 1, .dtStart = c_dtAsked, .dtEnd = c_dtAsked}.Bytes());
  const TBytes archive = ReceiveUpload(peer);
  const std::string path = m_Folder.Path("received.zip");
  ReplaceFile(path, archive);

  std::vector<std::string> names;
  for (const TZipEntry& entry : ReadZipArchive(path)) {
    names.push_back(entry.strName);
    EXPECT_EQ(std::string(entry.Content.begin(), entry.Content.end()), "lines of " + entry.strName);
  }
  EXPECT_THAT(names, UnorderedElementsAre(asked[0], asked[1], asked[2], asked[3]));
  EXPECT_TRUE(m_Log.Contains("ImportExportUtilities.AddFileIfNeeded : Skipped "));
  EXPECT_TRUE(m_Log.Contains("ImportExportUtilities.TryExtractDateFromFileName : Filename="));
}

TEST_F(LogRequest, AConfigurationRequestGoesOnWithoutAFileAndBlocksNothing) {
  WriteLog("LogDesktop_2024_05_17.log");
  auto peer = LogIn();
  peer.Send(info::InfoLogRequest{.LogRequestType = 0, .dtStart = c_dtAsked, .dtEnd = c_dtAsked}.Bytes());
  peer.Send(info::InfoLogRequest{.LogRequestType = 1, .dtStart = c_dtAsked, .dtEnd = c_dtAsked}.Bytes());
  const TBytes archive = ReceiveUpload(peer);
  ReplaceFile(m_Folder.Path("received.zip"), archive);
  EXPECT_EQ(ReadZipArchive(m_Folder.Path("received.zip")).size(), 1U);
}

// Requests posted at once go on one at a time, in their order; one whose preparation fails is dropped alone, and one
// whose provider gives no file goes on without one.
TEST(LogRequestQueue, RequestsGoOnInOrderAndAFailingOneIsDroppedAlone) {
  TLogCapture log;
  TRecordingHub hub;
  std::mutex lock;
  std::vector<std::int64_t> sent;
  std::vector<bool> withFile;
  hub.SetLogFileSink([&](TLogRequest request) {
    const std::scoped_lock guard(lock);
    sent.push_back(request.nLocalRequestID);
    withFile.push_back(request.hFileHandle != nullptr);
  });
  g_LogFileProvider = [](TLogRequest& request) {
    if (request.nLocalRequestID == 2) throw Exception("cannot pack");
    return true;
  };
  {
    TLoopThread thread;
    std::optional<TLogRequestManager> manager;
    thread.Run([&] { manager.emplace(); });
    thread.Run([&] {
      for (std::int64_t id = 1; id <= 4; ++id) {
        SafePostMessage(g_LogRequestManagerHandle, WM_REQUEST_LOG_FILE,
                        TLogRequest{.nLocalRequestID = id, .lrtType = TLogRequestType::lrtLogFile});
      }
    });
    EXPECT_TRUE(WaitUntil([&] {
      const std::scoped_lock guard(lock);
      return sent.size() == 3;
    }));
    thread.Run([&] { manager.reset(); });
  }
  g_LogFileProvider = nullptr;
  EXPECT_EQ(sent, (std::vector<std::int64_t>{1, 3, 4}));
  EXPECT_EQ(withFile, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(log.Contains("TLogRequestManager.ProcessMessage : Message=WM_BUILD_LOG_FILE ERROR=cannot pack"));
}

}  // namespace
}  // namespace velmar::test
