// A request of the Info server for one day's logs, answered with an archive of that day's files.
#include "hub/info/info_fixture.h"
#include "periphery/files/log_archive.h"
#include "periphery/files/log_request_manager.h"
#include "platform/compression.h"
#include "platform/zip_archive.h"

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
  peer.Send(Frame(11, TFields().U8(1).Double(c_dtAsked).Double(c_dtAsked).U8(0)));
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
  peer.Send(Frame(11, TFields().U8(0).Double(c_dtAsked).Double(c_dtAsked).U8(0)));
  peer.Send(Frame(11, TFields().U8(1).Double(c_dtAsked).Double(c_dtAsked).U8(0)));
  const TBytes archive = ReceiveUpload(peer);
  ReplaceFile(m_Folder.Path("received.zip"), archive);
  EXPECT_EQ(ReadZipArchive(m_Folder.Path("received.zip")).size(), 1U);
}

}  // namespace
}  // namespace velmar::test
