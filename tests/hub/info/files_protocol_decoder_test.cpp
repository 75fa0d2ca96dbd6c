/*
 * Hands frames straight to a TFilesProtocolDecoder, with no connection, and looks at where the
 * result ends up: a message to the files manager, a call on the hub, the registry or a file in a
 * temporary folder. Text is gathered per file, and per exchange or service where there are
 * several, until a part marked as the last arrives. Disconnect throws unfinished text away. The
 * other half is the requests, whose versions come from local files, from arguments or from the
 * server lists received before.
 */
#include "hub/info/files_protocol_decoder.h"

#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "info_fixture.h"
#include "model/market/server_files.h"
#include "sandbox/digests.h"
#include "support/info_frames.h"
#include "support/info_session_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

using info::TInfoFromServer;

class ServerFiles : public testing::Test {
 protected:
  // The decoder is told the message's id as the client reads it from the frame.
  void Receive(const TBytes& frame) { m_Decoder.ProcessFileMessage(frame, TInfoMessage{frame.at(1)}); }
  void ReceiveText(TInfoFromServer file, std::string text, bool last) {
    Receive(info::FilePart{.file = file, .bLastPart = last, .strText = std::move(text)}.Bytes());
  }
  // The version is an optional field of the frame; a file whose parts leave it out is posted with
  // version 0.
  void ReceiveHours(std::string exchange, std::string text, bool last, std::optional<std::uint16_t> version = {}) {
    Receive(info::MarketHoursPart{
        .strExchange = std::move(exchange), .bLastPart = last, .strText = std::move(text), .version = version}
                .Bytes());
  }
  void ReceiveServers(std::uint8_t service, std::string text, bool last) {
    Receive(info::ServerListPart{.nService = service, .bLastPart = last, .strText = std::move(text)}.Bytes());
  }
  std::string PostedText(TMessageID id) { return m_FilesManager.Await(id).Take<std::string>(); }
  std::string PostedHours() {
    const auto hours = m_FilesManager.Await(WM_RELOAD_AFTER_FILE).Take<TMarketHoursData>();
    return fmt::format("{:c} {} {}", hours.nExchange, hours.strData, hours.nVersion);
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TRecordingHub m_Hub;
  TStandIn m_FilesManager{g_FilesManagerHandle};
  // Declared last so that the folder, the hub and the mailbox are in place before the decoder is
  // built and outlive it.
  TFilesProtocolDecoder m_Decoder;
};

// The parts of three texts are interleaved, so a buffer shared between files or between exchanges
// would mix them. The byte E3 is a single-byte ã and arrives as UTF-8.
TEST_F(ServerFiles, JoinsTheChunksOfEachFile) {
  ReceiveText(TInfoFromServer::TimeZoneFile, "one ", false);
  ReceiveHours("B", "b1", false);
  ReceiveText(TInfoFromServer::TimeZoneFile, "two ", false);
  ReceiveHours("F", "f1", false);
  ReceiveText(TInfoFromServer::TimeZoneFile, "S\xE3o", true);
  ReceiveHours("B", "b2", true, 1);
  ReceiveHours("F", "f2", true);
  EXPECT_EQ(PostedText(WM_NEW_TIMEZONE_FILE), "one two São");
  EXPECT_EQ(PostedHours(), "B b1b2 1");
  EXPECT_EQ(PostedHours(), "F f1f2 0");
  // Three parts came but two lines are logged.
  EXPECT_EQ(m_Log.Count("ProcessTimezoneFileReceived : Packet"), 2);
}

TEST_F(ServerFiles, AFileThatIsRepeatedAfterADropArrivesClean) {
  const auto sendAll = [&](std::string_view text, bool last) {
    for (const TInfoFromServer file : {TInfoFromServer::AgentsFile, TInfoFromServer::TimeZoneFile,
                                       TInfoFromServer::HolidayFile, TInfoFromServer::QuotationGridFile})
      ReceiveText(file, std::string(text), last);
    ReceiveHours("B", std::string(text), last);
    ReceiveServers(19, std::string(text), last);
  };
  sendAll("half", false);
  m_Decoder.Disconnect();
  sendAll("whole", true);
  for (const auto id : {WM_RELOAD_NEW_AGENT_FILE, WM_NEW_TIMEZONE_FILE, WM_NEW_HOLIDAY_FILE}) {
    EXPECT_EQ(PostedText(id), "whole");
  }
  EXPECT_EQ(PostedHours(), "B whole 0");
  // The quotation grid is not posted as text; it is written to a file in the data folder.
  EXPECT_EQ(ReadFileText(m_Folder.Path("Cotgridfiletemp.dat")), "whole");
  // A single call: the half list sent before the drop did not reach the hub.
  EXPECT_THAT(m_Hub.TakeCalls(), ElementsAre("ServerFileUpdate 19 whole"));
}

TEST_F(ServerFiles, AServerListSurvivesACutInsideACharacterAndSetsItsVersion) {
  // Registers the service and gives it index 0, which the calls below use.
  m_Decoder.SetInitialServerFileVersion(BrivantoServiceType::nstZephelReplay, {});
  ReceiveServers(5, "of no service", true);
  // In UTF-8 ã is C3 A3 and the cut falls between the two, so the parts must be joined as bytes
  // before they are decoded.
  ReceiveServers(13, "//01/01/2024 12:00:00.000,S\xC3", false);
  ReceiveServers(13, "\xA3o\r\n\r\nhost", true);
  // Service 5 led to no call. Each line break of the list becomes one bar, so the two in a row
  // give two.
  EXPECT_THAT(m_Hub.TakeCalls(), ElementsAre("ServerFileUpdate 13 //01/01/2024 12:00:00.000,São||host"));
  // The header line supplies the version: noon of 01/01/2024 is 45292.5, and the text after the
  // comma goes along.
  EXPECT_EQ(m_Decoder.BuildServerConfigPacket(0), info::ServerConfigVersionRequest(13, 45'292.5, "São"));

  ReceiveServers(13, "no header", true);
  // A list without a header clears the version that the one before it had set.
  EXPECT_EQ(m_Decoder.GetFileVersion(0).svVersion, TServerVersion{});
}

TEST_F(ServerFiles, TheAgentsFileTravelsWithItsDigest) {
  const auto storedDigest = [] { return ReadRegString(ProgramRegistryKey(), "INFO_AGENT_MD5", "none"); };
  const auto agents = [](TFields tail) {
    return info::FromServer(TInfoFromServer::AgentsFile, TFields().U8(1).Append(tail));
  };
  Receive(info::FilePart{.file = TInfoFromServer::AgentsFile, .bLastPart = true, .strText = "agents", .digest = "ABCD"}
              .Bytes());
  EXPECT_EQ(storedDigest(), "ABCD");
  // Sizes that claim more than the frame holds stay chains so that they can lie: a digest's, then a chunk's.
  Receive(agents(info::FileChunk("agents").U16(5).Raw("ABCD")));
  // The digest claims 5 bytes and has 4. That empties the stored digest and is logged, but does
  // not throw; a chunk that claims 9 and has 5 does.
  EXPECT_EQ(storedDigest(), "");
  EXPECT_TRUE(m_Log.Contains(" nSize5"));
  EXPECT_THROW(Receive(agents(TFields().U16(9).Raw("short"))), EReadError);

  const std::string_view file = "//01/01/2024 12:00:00.000\r\nagents";
  ReplaceFile(m_Folder.Path("newagents.dat"), file);
  // The digest covers the whole file, header line included.
  EXPECT_EQ(m_Decoder.BuildAgentPacket(), info::AgentsVersionRequest(45'292.5, sandbox::Md5Text(file)));
}

TEST_F(ServerFiles, RequestsCarryTheirVersionsInTheirLayouts) {
  // Without local files every version is 0, and the agents request carries no digest.
  const TBytes agents = m_Decoder.BuildAgentPacket();
  EXPECT_EQ(agents, info::AgentsVersionRequest(0));
  EXPECT_EQ(agents.size(), 15U);
  EXPECT_EQ(m_Decoder.BuildMarketHoursByExchangePacket('B', 1, 45'292.5), info::MarketHoursRequest('B', 1, 45'292.5));
  EXPECT_EQ(m_Decoder.BuildTimeZonePacket(7), info::TimeZoneVersionRequest(7));
  EXPECT_EQ(m_Decoder.BuildQuotationGridPacket(), info::QuotationGridVersionRequest(0));
  const TBytes empty = TFilesProtocolDecoder::BuildLogPacket({}, TLogRequestType::lrtLogFile, {.bWaitAck = true});
  EXPECT_EQ(empty, (info::LogPacket{.type = TLogRequestType::lrtLogFile, .bWaitAck = true}.Bytes()));
  EXPECT_EQ(empty.size(), 10U);
  EXPECT_EQ(TFilesProtocolDecoder::BuildLogPacket({}, TLogRequestType::lrtConfigFile, {}),
            info::LogPacket{.type = TLogRequestType::lrtConfigFile}.Bytes());

  // Asking for the holidays again starts their file afresh.
  ReceiveText(TInfoFromServer::HolidayFile, "half ", false);
  // Building the request is what discards the half file, so it must come between the two parts.
  EXPECT_EQ(m_Decoder.BuildHolidayPacket(), info::HolidayVersionRequest(0));
  ReceiveText(TInfoFromServer::HolidayFile, "whole", true);
  EXPECT_EQ(PostedText(WM_NEW_HOLIDAY_FILE), "whole");

  m_Decoder.SetInitialServerFileVersion(BrivantoServiceType::nstKrovan, {.dtVersion = 1});
  m_Decoder.SetInitialServerFileVersion(BrivantoServiceType::nstKrovan, {.dtVersion = 2});
  // Setting the same service twice updates its entry instead of adding one.
  ASSERT_EQ(m_Decoder.FileVersionsLength(), 1U);
  EXPECT_EQ(m_Decoder.GetFileVersion(0).svVersion.dtVersion, 2);
}

}  // namespace
}  // namespace velmar::test
