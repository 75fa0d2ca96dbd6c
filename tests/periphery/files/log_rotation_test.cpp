// Keeping "Logs/" small: old logs zipped and later deleted, by kind; crash dumps zipped by day.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/registry_config.h"
#include "core/registry_keys.h"
#include "core/user_folder.h"
#include "periphery/files/files_thread.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;

constexpr TDateTime c_dtToday = 45'430;  // 18 May 2024

std::string DayText(TDateTime day) { return FormatDateTime("yyyy_mm_dd", day); }

class LogRotation : public testing::Test {
 protected:
  std::string Logs(std::string_view name = {}) const { return JoinPath(m_Folder.Path("Logs/"), name); }

  // A file of that name holding its own name, so that every file differs.
  std::string Write(const std::string& name) const {
    ReplaceFile(Logs(name), "content of " + name);
    return name;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TFileInfo& file : ListFiles(Logs())) names.push_back(file.strName);
    return names;
  }

  TTempDataFolder m_Folder;
  TTestClock m_Clock{c_dtToday + 0.5};
  TLogCapture m_Log;
};

TEST_F(LogRotation, ZipsAndDeletesEachKindByItsOwnDelays) {
  const std::string yesterday = DayText(c_dtToday - 1);
  const std::string perf = Write("LogPerf_" + yesterday + ".log");
  const std::string performance = Write("LogPerformance_" + yesterday + ".log");  // also a "LogPerf"
  Write("LogDesktop_" + DayText(c_dtToday - 60) + ".log");
  Write("LogStructuredEnt_" + DayText(c_dtToday - 11) + ".ent");
  const std::string entry = Write("LogStructuredEnt_" + yesterday + ".ent");
  const std::string today = Write("LogDesktop_" + DayText(c_dtToday) + ".log");
  const std::string format = Write("LogStructuredFmt_" + DayText(c_dtToday - 3) + ".fmt");
  const std::string zipped = Write("LogError_" + DayText(c_dtToday - 3) + ".zip");
  Write("LogError_" + DayText(c_dtToday - 61) + ".zip");
  const std::string stranger = Write("Notes_" + DayText(c_dtToday - 90) + ".log");
  const std::string undated = Write("LogDesktop_old.log");

  ManagePreviousLogs();

  const auto zipOf = [](const std::string& name) { return ChangeFileExt(name, ".zip"); };
  EXPECT_THAT(Names(), UnorderedElementsAre(zipOf(perf), zipOf(performance), zipOf(entry), today, format, zipped,
                                            stranger, undated));
  for (const std::string& name : {perf, performance, entry}) {
    const auto entries = ReadZipArchive(Logs(zipOf(name)));
    ASSERT_EQ(entries.size(), 1U) << name;
    EXPECT_EQ(entries[0].strName, name);
    EXPECT_EQ(std::string(entries[0].Content.begin(), entries[0].Content.end()), "content of " + name);
  }
  EXPECT_FALSE(m_Log.Contains("FileName=LogDesktop_old.log"));
}

// A log that cannot be zipped stays as it is, the failure is logged and reported once, and the other files go on.
TEST_F(LogRotation, ALogThatCannotBeZippedStaysAndTheOthersGoOn) {
  const std::string yesterday = DayText(c_dtToday - 1);
  const std::string blocked = Write("LogPerf_" + yesterday + ".log");
  ForceDirectories(Logs(ChangeFileExt(blocked, ".zip")));  // the archive's name is taken by a folder
  const std::string entry = Write("LogStructuredEnt_" + yesterday + ".ent");

  ManagePreviousLogs();

  EXPECT_THAT(Names(), UnorderedElementsAre(blocked, ChangeFileExt(entry, ".zip")));
  EXPECT_EQ(m_Log.Count("FilesThreadU.CompressPreviousLogs : Filename=" + Logs(blocked)), 2)
      << "logged, and reported once";
  EXPECT_TRUE(m_Log.Contains("#Silent#FilesThreadU.CompressPreviousLogs : FilesThreadU.CompressPreviousLogs : "));
}

TEST_F(LogRotation, ADaysOldDumpsEndInOneZipAndALaterRunWritesASecond) {
  const std::string day = DayText(c_dtToday - 3);
  Write("Dump_" + day + "_10_00_00_000.dmp");
  Write("Dump_" + day + "_11_00_00_000.dmp");
  const std::string recent = Write("Dump_" + DayText(c_dtToday - 1) + "_09_00_00_000.dmp");
  Write("Dump_" + DayText(c_dtToday - 31) + "_09_00_00_000.dmp");

  CleanUpDumps();
  EXPECT_THAT(Names(), UnorderedElementsAre("Dump_" + day + ".zip", recent));
  EXPECT_EQ(ReadZipArchive(Logs("Dump_" + day + ".zip")).size(), 2U);

  Write("Dump_" + day + "_12_00_00_000.dmp");
  CleanUpDumps();
  const auto names = Names();
  ASSERT_EQ(names.size(), 3U);
  const std::string second = "Dump_" + day + "_" + FormatDateTime("yyyymmddhhnnsszzz", Now()) + ".zip";
  EXPECT_THAT(names, UnorderedElementsAre("Dump_" + day + ".zip", second, recent));
  EXPECT_EQ(ReadZipArchive(Logs(second)).size(), 1U);
}

TEST_F(LogRotation, ADesktopLogOverAGigabyteIsReportedOnceADay) {
  const std::string today = Logs("LogDesktop_" + DayText(c_dtToday) + ".log");
  ForceDirectories(Logs());
  TFile(today, TFileMode::fmCreate).Resize(1'000'000'000);
  EXPECT_FALSE(CheckSizeLog());
  TFile(today, TFileMode::fmOpenReadWrite).Resize(1'000'000'001);
  EXPECT_TRUE(CheckSizeLog());
  EXPECT_EQ(ReadRegString(RegistryKeys().strMainForm, "LogSize", ""), "20240518");
  EXPECT_FALSE(CheckSizeLog());
}

}  // namespace
}  // namespace velmar::test
