// The agent table, and the manager of the files that the server sends.
#include "model/market/server_files.h"
#include "core/md5.h"
#include "core/registry_config.h"
#include "core/safe_post.h"
#include "loaders/agent_manager.h"
#include "loaders/files_manager.h"
#include "main_loader_fixture.h"
#include "model/calendar/holiday_manager.h"
#include "platform/files.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;

// Each test writes its files before it constructs a TAgentManager, because the constructor already
// loads the table from the data folder.
class AgentFiles : public TMainLoaderTest {
 protected:
  void Write(const char* name, std::string_view text) { ReplaceFile(folder.Path(name), text); }
  std::string Current() { return ReadFileText(folder.Path("newagents.dat")); }

  // Puts the digest of `text` where ReloadAgentsFile looks for the one that the server announced;
  // a received text with another digest is turned down.
  static void Announce(std::string_view text) {
    TMD5 digest;
    digest.Update(text);
    WriteRegString(ProgramRegistryKey(), "INFO_AGENT_MD5", digest.AsString());
  }

  // The first line of a file is its version, a date with the day first: this one reads as 2
  // January 2024, 10:20:30.400.
  const std::string header = "//02/01/2024 10:20:30.400\n";
  // One active agent, so a count of 1 after a reload shows that the table was left as it was.
  const std::string oldFile = header + "1:Old Broker:Old::1";
};

TEST_F(AgentFiles, ReadsTheNewestFormAndDeletesTheOlderOnes) {
  Write("co.dat", "//7\n1:Corretora \xC1gil: Agil \n2:a:b:c\nx:a:b");
  TAgentManager agents;
  EXPECT_EQ(std::tuple(agents.Count(), agents.Version()), std::tuple(1, 7.0));
  EXPECT_EQ(agents.GetCorretoraName(1) + "|" + agents.GetCorretoraShortname(1), "Corretora Ágil|Agil");

  // In this form the name is the third field. Loading adds to the table instead of emptying it:
  // agent 1 stays, 3 joins and 4 lacks a field, which makes 2.
  Write("agents.dat", "//8\n3:unused:Third:3rd\n4:a:b");
  agents.LoadFromFile();
  EXPECT_EQ(std::tuple(agents.Count(), agents.GetCorretoraName(3)), std::tuple(2, "Third"));
  EXPECT_FALSE(FileExists(folder.Path("co.dat")));

  // Agent 5 stands behind slashes and is skipped, so 6 and 7 bring the count from 2 to 4. An
  // unreadable item costs only itself: the broker x is dropped from 66,x,70, and the date "soon"
  // does not cost agent 7 its line.
  Write("newagents.dat", header + "//5:a:b::1\n6:Sixth:6th:10/01/2024:1:66,x,70:ignored\n7:Seventh:7th:soon:False");
  agents.LoadFromFile();
  EXPECT_EQ(agents.Count(), 4);
  EXPECT_EQ(agents.Version(), EncodeDateTime(2024, 1, 2, 10, 20, 30, 400));
  EXPECT_EQ(agents.FindAgent(6)->lstBroker, (std::vector<std::uint8_t>{66, 70}));
  EXPECT_TRUE(agents.FindAgent(6)->bActive && !agents.FindAgent(7)->bActive);
  EXPECT_FALSE(FileExists(folder.Path("agents.dat")));
}

TEST_F(AgentFiles, ABadLineOutdatesTheFileAndAMissIsLoggedOncePerLoad) {
  Write("newagents.dat", header + "1:a:b::perhaps\n2:Second:2nd::1");
  TAgentManager agents;
  // The flag "perhaps" cannot be read, so the file is rewritten with the zero TDateTime,
  // 30/12/1899, as its version. Its lines are kept, the bad one too, and now end in CR LF.
  EXPECT_EQ(Current(), "//30/12/1899 00:00:00.000\r\n1:a:b::perhaps\r\n2:Second:2nd::1\r\n");
  EXPECT_TRUE(agents.IsAgentOnList(2));

  // A missing agent is answered with its id as text, so three lookups of 1 give "111". The two
  // short name lookups log one miss between them.
  EXPECT_EQ(agents.GetCorretoraName(1) + agents.GetCorretoraShortname(1) + agents.GetCorretoraShortname(1), "111");
  // A load forgets which misses were logged, so the next lookup logs the second line.
  agents.LoadFromFile();
  agents.GetCorretoraShortname(1);
  EXPECT_EQ(log.Count("GetCorretoraShortName : miss : 1"), 2);
}

TEST_F(AgentFiles, AReceivedFileMustMatchItsDigest) {
  Write("newagents.dat", oldFile);
  TAgentManager agents;
  const std::string received = header + "2:Ação Câmbio:Ação::1\n3:Later:Later:18/01/2024:1";
  Announce(received);

  // One more character changes the digest: the stored file and the table stay as they were, and
  // the temporary file is removed.
  agents.ReloadAgentsFile(received + "x");
  EXPECT_EQ(std::tuple(Current(), agents.Count()), std::tuple(oldFile, 1));
  EXPECT_TRUE(log.Contains("TAgentManager.NewAgentsFile : ERROR : MD5Server="));
  EXPECT_TRUE(ListFiles(folder.Path(), "*Agentfiletemp.dat").empty());

  agents.ReloadAgentsFile(received);
  EXPECT_EQ(Current(), received);
  EXPECT_EQ(agents.GetCorretoraName(2), "Ação Câmbio");
  // Agent 1 is missing from the received text but stays, because a load only adds. Agent 3 starts
  // on 18 January, a day after the fixture's clock, so it is not on the list yet.
  EXPECT_TRUE(agents.IsAgentOnList(1) && !agents.IsAgentOnList(3));
}

TEST_F(AgentFiles, AFileThatCannotBeWrittenReplacesNothing) {
  Write("newagents.dat", oldFile);
  TAgentManager agents;
  // A folder with the name of the temporary file makes the write fail. The name comes from the
  // tick count, so it can be foretold only because the clock stands still.
  ForceDirectories(folder.Path(std::to_string(GetNanoTickCount()) + "Agentfiletemp.dat"));
  agents.ReloadAgentsFile(header + "2:a:b::1");
  EXPECT_EQ(std::tuple(Current(), agents.Count()), std::tuple(oldFile, 1));
  EXPECT_TRUE(log.Contains("#Silent#TFilesProtocolDecoder.ReloadAgentFile: ERROR="));
}

class ServerFiles : public TMainLoaderTest {
 protected:
  // Both globals outlive a test, so they are reset here; otherwise the next test would start with
  // a calculation thread and an agent table.
  ~ServerFiles() override {
    g_CalcDaemonThreadID = 0;
    DestroyAgentManager();
  }

  // The test's thread stands in for the calculation thread.
  void StartCalcThread() { g_CalcDaemonThreadID = TMessageLoop::Current().ThreadID(); }
  // Empties the queue and gives the ids in the order of arrival, which shows both what was passed
  // on and in which order.
  std::vector<TMessageID> Forwarded() {
    std::vector<TMessageID> ids;
    PumpMessages([&](TMessage& message) { ids.push_back(message.ID()); });
    return ids;
  }

  // 66 is the character code of 'B', and the digits begin with 20240125, so this declares 25
  // January 2024 a holiday of exchange 'B'.
  const std::string holidays = "//02/01/2024 10:00:00.000\r\n66:202401250000000:::Aniversário";
  TFilesManager files;
};

TEST_F(ServerFiles, AppliesFilesAtOnceAndHoldsThemInOrderForTheCalculationThread) {
  CreateAgentManager();
  SafePostMessage(g_FilesManagerHandle, WM_NEW_HOLIDAY_FILE, holidays);
  SafePostMessage(g_FilesManagerHandle, WM_RELOAD_NEW_AGENT_FILE, std::string("//\n1:a:b::1"));
  SafePostMessage(g_FilesManagerHandle, WM_RELOAD_AFTER_FILE, TMarketHoursData{'F', "header", 2});
  EXPECT_EQ(PumpMessages(), 3U);
  EXPECT_TRUE(g_HolidayManager.load()->IsHoliday(Day(25), 'B'));
  // The stored file is the received text with a UTF-8 byte order mark before it and a line end
  // after it.
  EXPECT_EQ(ReadFileText(folder.Path("holidays.dat")), "\xEF\xBB\xBF" + holidays + "\r\n");
  EXPECT_TRUE(g_AgentManager.load()->IsAgentOnList(1));
  // The file is named after the exchange's character code: 'F' is 70.
  EXPECT_TRUE(FileExists(folder.Path("NewMarketHours/70.dat")));

  StartCalcThread();
  // The clock does not move here, so it is this message that releases the held ones, and they go
  // out ahead of it. The agent file is not among them: it is applied but not passed on.
  SafePostMessage(g_FilesManagerHandle, WM_NEW_TIMEZONE_FILE, std::string());
  EXPECT_EQ(Forwarded(), (std::vector<TMessageID>{WM_NEW_HOLIDAY_FILE, WM_RELOAD_AFTER_FILE, WM_NEW_TIMEZONE_FILE}));
}

TEST_F(ServerFiles, AHolidayTableThatCannotBeStoredIsStillAppliedAndPassedOn) {
  ForceDirectories(folder.Path("holidays.dat"));  // in the way of the file
  SafePostMessage(g_FilesManagerHandle, WM_NEW_HOLIDAY_FILE, holidays);
  EXPECT_EQ(PumpMessages(), 1U);
  EXPECT_TRUE(log.Contains("#Silent#TFilesManager.ProcessHolidayFile: ERROR="));
  EXPECT_TRUE(g_HolidayManager.load()->IsHoliday(Day(25), 'B'));

  StartCalcThread();
  // No further message comes in this test, so the held table goes out by the passing of time
  // alone.
  clock.Advance(100ms);
  std::vector<std::string> texts;
  PumpMessages([&](TMessage& message) {
    if (message.ID() == WM_NEW_HOLIDAY_FILE) texts.push_back(message.Take<std::string>());
  });
  // What is passed on is the text as received, without the mark and line end of the stored form.
  EXPECT_EQ(texts, std::vector<std::string>{holidays});
}

TEST_F(ServerFiles, AMessageThatCannotBeReadIsReportedAndTheNextOneIsHandled) {
  // A number where the handler expects a string makes reading the message fail.
  SafePostMessage(g_FilesManagerHandle, WM_NEW_HOLIDAY_FILE, 5);
  SafePostMessage(g_FilesManagerHandle, WM_NEW_HOLIDAY_FILE, holidays);
  EXPECT_EQ(PumpMessages(), 2U);
  EXPECT_EQ(log.Count("#Silent#TFilesManager.ProcessMessage : Message=WM_NEW_HOLIDAY_FILE ERROR="), 1);
  EXPECT_TRUE(g_HolidayManager.load()->IsHoliday(Day(25), 'B'));
  StartCalcThread();
  clock.Advance(100ms);
  // Only the readable message was held, so just one arrives.
  EXPECT_EQ(Forwarded(), std::vector<TMessageID>{WM_NEW_HOLIDAY_FILE});
}

TEST_F(ServerFiles, LoadsTheStoredHolidays) {
  // With no file stored yet this does nothing: the single message at the end comes from the second
  // load.
  files.LoadHolidays();
  ReplaceFile(folder.Path("holidays.dat"), "\xEF\xBB\xBF" + holidays);
  files.LoadHolidays();
  EXPECT_TRUE(g_HolidayManager.load()->IsHoliday(Day(25), 'B'));

  StartCalcThread();
  clock.Advance(100ms);
  EXPECT_EQ(Forwarded(), std::vector<TMessageID>{WM_NEW_HOLIDAY_FILE});
}

}  // namespace
}  // namespace velmar::test
