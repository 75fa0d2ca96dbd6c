#include "hub/info/files_protocol_decoder.h"

#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "info_fixture.h"
#include "model/market/server_files.h"
#include "sandbox/digests.h"
#include "support/info_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

using enum TInfoMessage;

TFields Chunk(std::string_view text) { return TFields().Text16(AsChars(sandbox::Deflate(AsBytes(text)))); }

TBytes Request(TInfoRequest id, const TFields& body) { return Frame(static_cast<std::uint8_t>(id), body); }

class ServerFiles : public testing::Test {
 protected:
  void Receive(TInfoMessage id, const TFields& body) {
    m_Decoder.ProcessFileMessage(Frame(static_cast<std::uint8_t>(id), body), id);
  }
  void ReceiveText(TInfoMessage id, std::string_view text, bool last) {
    Receive(id, TFields().U8(last).Append(Chunk(text)));
  }
  void ReceiveHours(std::string_view exchange, std::string_view text, bool last, const TFields& tail = {}) {
    Receive(MsgFromInfoMarketHoursFileByExchange, TFields().U8(last).Text16(exchange).Append(Chunk(text)).Append(tail));
  }
  void ReceiveServers(std::uint8_t service, std::string_view text, bool last) {
    const auto stream = sandbox::Deflate(AsBytes(text));
    Receive(MsgFromInfoServerConfigFile, TFields().U8(service).U16(stream.size()).U8(last).Raw(stream));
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
  TFilesProtocolDecoder m_Decoder;
};

TEST_F(ServerFiles, JoinsTheChunksOfEachFile) {
  ReceiveText(MsgFromInfoTimezoneFile, "one ", false);
  ReceiveHours("B", "b1", false);
  ReceiveText(MsgFromInfoTimezoneFile, "two ", false);
  ReceiveHours("F", "f1", false);
  ReceiveText(MsgFromInfoTimezoneFile, "S\xE3o", true);
  ReceiveHours("B", "b2", true, TFields().U16(1));
  ReceiveHours("F", "f2", true);
  EXPECT_EQ(PostedText(WM_NEW_TIMEZONE_FILE), "one two São");
  EXPECT_EQ(PostedHours(), "B b1b2 1");
  EXPECT_EQ(PostedHours(), "F f1f2 0");
  EXPECT_EQ(m_Log.Count("ProcessTimezoneFileReceived : Packet"), 2);
}

TEST_F(ServerFiles, AFileThatIsRepeatedAfterADropArrivesClean) {
  const auto sendAll = [&](std::string_view text, bool last) {
    for (const TInfoMessage id :
         {MsgFromInfoAgentsFile, MsgFromInfoTimezoneFile, MsgFromInfoHolidayFile, MsgFromInfoQuotationGridFile})
      ReceiveText(id, text, last);
    ReceiveHours("B", text, last);
    ReceiveServers(19, text, last);
  };
  sendAll("half", false);
  m_Decoder.Disconnect();
  sendAll("whole", true);
  for (const auto id : {WM_RELOAD_NEW_AGENT_FILE, WM_NEW_TIMEZONE_FILE, WM_NEW_HOLIDAY_FILE}) {
    EXPECT_EQ(PostedText(id), "whole");
  }
  EXPECT_EQ(PostedHours(), "B whole 0");
  EXPECT_EQ(ReadFileText(m_Folder.Path("Cotgridfiletemp.dat")), "whole");
  EXPECT_THAT(m_Hub.TakeCalls(), ElementsAre("ServerFileUpdate 19 whole"));
}

TEST_F(ServerFiles, AServerListSurvivesACutInsideACharacterAndSetsItsVersion) {
  m_Decoder.SetInitialServerFileVersion(BrivantoServiceType::nstZephelReplay, {});
  ReceiveServers(5, "of no service", true);
  ReceiveServers(13, "//01/01/2024 12:00:00.000,S\xC3", false);
  ReceiveServers(13, "\xA3o\r\n\r\nhost", true);
  EXPECT_THAT(m_Hub.TakeCalls(), ElementsAre("ServerFileUpdate 13 //01/01/2024 12:00:00.000,São||host"));
  EXPECT_EQ(m_Decoder.BuildServerConfigPacket(0),
            Request(TInfoRequest::ServerConfigVersion, TFields().U8(13).Double(45'292.5).Text16("São").U8(1)));

  ReceiveServers(13, "no header", true);
  EXPECT_EQ(m_Decoder.GetFileVersion(0).svVersion, TServerVersion{});
}

TEST_F(ServerFiles, TheAgentsFileTravelsWithItsDigest) {
  const auto storedDigest = [] { return ReadRegString(ProgramRegistryKey(), "INFO_AGENT_MD5", "none"); };
  Receive(MsgFromInfoAgentsFile, TFields().U8(1).Append(Chunk("agents")).Text16("ABCD"));
  EXPECT_EQ(storedDigest(), "ABCD");
  Receive(MsgFromInfoAgentsFile, TFields().U8(1).Append(Chunk("agents")).U16(5).Raw("ABCD"));
  EXPECT_EQ(storedDigest(), "");
  EXPECT_TRUE(m_Log.Contains(" nSize5"));
  EXPECT_THROW(Receive(MsgFromInfoAgentsFile, TFields().U8(1).U16(9).Raw("short")), EReadError);

  const std::string_view file = "//01/01/2024 12:00:00.000\r\nagents";
  ReplaceFile(m_Folder.Path("newagents.dat"), file);
  EXPECT_EQ(m_Decoder.BuildAgentPacket(),
            Request(TInfoRequest::AgentsVersion, TFields().Double(45'292.5).Text16(sandbox::Md5Text(file))));
}

TEST_F(ServerFiles, RequestsCarryTheirVersionsInTheirLayouts) {
  // Without local files every version is 0, and the agents request carries no digest.
  const TBytes agents = m_Decoder.BuildAgentPacket();
  EXPECT_EQ(agents, Request(TInfoRequest::AgentsVersion, TFields().Double(0).U16(0)));
  EXPECT_EQ(agents.size(), 15U);
  EXPECT_EQ(m_Decoder.BuildMarketHoursByExchangePacket('B', 1, 45'292.5),
            Request(TInfoRequest::MarketHoursVersion, TFields().Double(45'292.5).U16(1).U8('B').U16(1)));
  EXPECT_EQ(m_Decoder.BuildTimeZonePacket(7), Request(TInfoRequest::TimeZoneVersion, TFields().I32(7)));
  EXPECT_EQ(m_Decoder.BuildQuotationGridPacket(), Request(TInfoRequest::QuotationGridVersion, TFields().Double(0)));
  const TBytes empty = TFilesProtocolDecoder::BuildLogPacket({}, TLogRequestType::lrtLogFile, {.bWaitAck = true});
  EXPECT_EQ(empty, (info::LogPacket{.type = TLogRequestType::lrtLogFile, .bWaitAck = true}.Bytes()));
  EXPECT_EQ(empty.size(), 10U);
  EXPECT_EQ(TFilesProtocolDecoder::BuildLogPacket({}, TLogRequestType::lrtConfigFile, {}),
            info::LogPacket{.type = TLogRequestType::lrtConfigFile}.Bytes());

  // Asking for the holidays again starts their file afresh.
  ReceiveText(MsgFromInfoHolidayFile, "half ", false);
  EXPECT_EQ(m_Decoder.BuildHolidayPacket(), Request(TInfoRequest::HolidayVersion, TFields().Double(0)));
  ReceiveText(MsgFromInfoHolidayFile, "whole", true);
  EXPECT_EQ(PostedText(WM_NEW_HOLIDAY_FILE), "whole");

  m_Decoder.SetInitialServerFileVersion(BrivantoServiceType::nstKrovan, {.dtVersion = 1});
  m_Decoder.SetInitialServerFileVersion(BrivantoServiceType::nstKrovan, {.dtVersion = 2});
  ASSERT_EQ(m_Decoder.FileVersionsLength(), 1U);
  EXPECT_EQ(m_Decoder.GetFileVersion(0).svVersion.dtVersion, 2);
}

}  // namespace
}  // namespace velmar::test
