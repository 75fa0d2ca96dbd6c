// The archive that answers a request for the logs, built from the files of the user data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "periphery/files/log_archive.h"
#include "platform/files.h"
#include "platform/zip_archive.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

constexpr TDateTime c_dtAsked = 45'429;  // 17 May 2024

class LogArchive : public testing::Test {
 protected:
  void Write(const std::string& name, std::string_view content = "x") const {
    ForceDirectories(ExtractFilePath(m_Folder.Path(name)));
    ReplaceFile(m_Folder.Path(name), content);
  }

  // The archive that answers a request, entry by entry.
  std::vector<TZipEntry> Answer(TDateTime from, TDateTime to, const std::string& extra = {}) {
    TLogRequest request;
    request.dtFrom = from;
    request.dtTo = to;
    request.strExtraFiles = extra;
    EXPECT_TRUE(GenerateLogsFile(request));
    EXPECT_TRUE(request.strFilePath.starts_with(m_Folder.Path("database/temp/tmp"))) << request.strFilePath;
    return ReadZipArchive(request.strFilePath);
  }

  static std::vector<std::string> Names(const std::vector<TZipEntry>& entries) {
    std::vector<std::string> names;
    for (const TZipEntry& entry : entries) names.push_back(entry.strName);
    return names;
  }

  // The entries of an archive that travels inside another.
  std::vector<std::string> NamesInside(const std::vector<TZipEntry>& entries, std::string_view name) const {
    const auto inner = std::ranges::find(entries, name, &TZipEntry::strName);
    if (inner == entries.end()) return {};
    ReplaceFile(m_Folder.Path("inner.zip"), inner->Content);
    return Names(ReadZipArchive(m_Folder.Path("inner.zip")));
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(LogArchive, WithoutBoundsEveryDatedFileGoesAndOneWithoutADateIsLeftOut) {
  for (const char* name : {"LogDesktop_2024_05_16.log", "LogDesktop_2019_01_02.log", "LogDesktop.log",
                           "LogDesktop_2024_13_01.log", "LogMessages_20240516.log"}) {
    Write(std::string("Logs/") + name);
  }
  EXPECT_THAT(Names(Answer(0, 0)), UnorderedElementsAre("LogDesktop_2024_05_16.log", "LogDesktop_2019_01_02.log"));
  EXPECT_EQ(m_Log.Count("ImportExportUtilities.TryExtractDateFromFileName : Filename=" + m_Folder.Path("Logs/")), 2);
  EXPECT_TRUE(m_Log.Contains("ImportExportUtilities.AddFileIfNeeded : Filename=" +
                             m_Folder.Path("Logs/LogDesktop_2024_13_01.log") + " Error="));
}

TEST_F(LogArchive, EachKindOfFileGoesByItsMaskAndDumpsTravelInTheirOwnArchive) {
  for (const char* name :
       {"Report_2024_05_17.zip", "StratDump_2024_05_17.zip", "CrashDump_2024_05_17.zip", "Run_2024_05_17.profrun",
        "Draw_2024_05_17.gdib", "Dumped_2024_05_17.gdib", "Strat_2024_05_17.stdmp", "LogDesktop_2024_05_17.log",
        "LogStructuredEnt_2024_05_17.ent", "LogStructuredFmt_2024_05_18.fmt", "Dump_2024_05_17_1.dmp",
        "Dump_2024_05_16_1.dmp", "dx/dxdiag.txt"}) {
    Write(std::string("Logs/") + name);
  }
  Write("ProfileHistory/desk/layout.prof");
  Write("extra.cfg");
  Write("PluginBookmap/Logs/bookmap_20240517.txt");
  Write("PluginBookmap/Logs/bookmap_20240516.txt");
  Write("temp/left.dat");

  const auto entries = Answer(c_dtAsked, c_dtAsked, m_Folder.Path("extra.cfg"));
  auto names = Names(entries);
  // The plug-in's archives are named for the day on which they were made.
  const auto bookmap = std::ranges::find_if(names, [](const std::string& name) {
    return name.starts_with("BookmapInternalLogs_") && name.ends_with(".zip");
  });
  ASSERT_NE(bookmap, names.end());
  EXPECT_THAT(NamesInside(entries, *bookmap), UnorderedElementsAre("bookmap_20240517.txt"));
  names.erase(std::ranges::find(names, *bookmap));
  // The plug-in's own folder is missing, but the dumps, diagnostics and profiles of the library travel there too.
  const auto platform = std::ranges::find_if(names, [](const std::string& name) {
    return name.starts_with("BrivoLibPluginBookmap_") && name.ends_with(".zip");
  });
  ASSERT_NE(platform, names.end());
  EXPECT_THAT(NamesInside(entries, *platform), UnorderedElementsAre("Dumps.zip", "dxdiag.txt", "ProfileHistory.zip"));
  names.erase(platform);

  EXPECT_THAT(names, UnorderedElementsAre("extra.cfg", "Dumps.zip", "dxdiag.txt", "LogDesktop_2024_05_17.log",
                                          "LogStructuredEnt_2024_05_17.ent", "Report_2024_05_17.zip",
                                          "StratDump_2024_05_17.zip", "Run_2024_05_17.profrun", "Draw_2024_05_17.gdib",
                                          "Strat_2024_05_17.stdmp", "ProfileHistory.zip"));
  EXPECT_THAT(NamesInside(entries, "Dumps.zip"), UnorderedElementsAre("Dump_2024_05_17_1.dmp"));
  EXPECT_THAT(NamesInside(entries, "ProfileHistory.zip"), Contains(testing::EndsWith("layout.prof")));
  // What the work folder held before is gone, and so are the copies; the folder stays.
  EXPECT_FALSE(FileExists(m_Folder.Path("temp/left.dat")));
  EXPECT_THAT(ListFiles(m_Folder.Path("temp/"), "*.log"), IsEmpty());
  EXPECT_THAT(ListFiles(m_Folder.Path("temp/"), "*.zip"), IsEmpty());
  EXPECT_THAT(ListFiles(m_Folder.Path("database/temp/"), "Bookmap*"), IsEmpty());
}

TEST_F(LogArchive, TheFirstDatedFileOfEachMaskIsNamedButTheStructuredLogsFollowTheTextLogs) {
  for (const char* name : {"LogDesktop_2024_05_17.log", "LogStructuredEnt_2024_05_17.ent", "Report_2024_05_16.zip",
                           "Other_2024_05_15.zip"}) {
    Write(std::string("Logs/") + name);
  }
  Write("PluginBookmap/Logs/bookmap_20240517.txt");
  Answer(c_dtAsked, c_dtAsked);
  EXPECT_EQ(m_Log.Count("ImportExportUtilities.AddFileIfNeeded : FirstFile="), 3);
  EXPECT_TRUE(m_Log.Contains("ImportExportUtilities.AddFileIfNeeded : FirstFile=bookmap_20240517.txt Date=17/5/2024"));
  EXPECT_TRUE(
      m_Log.Contains("ImportExportUtilities.AddFileIfNeeded : FirstFile=LogDesktop_2024_05_17.log Date=17/5/2024"));
  EXPECT_EQ(m_Log.Count("ImportExportUtilities.AddFileIfNeeded : Skipped " + m_Folder.Path("temp/")), 2);
}

TEST_F(LogArchive, DumpsAreLeftOutWhenTheirArchiveWouldBeTooLargeOrThereIsNoLogsFolder) {
  const std::string prefix = m_Folder.Path("temp/");
  ForceDirectories(prefix);
  EXPECT_EQ(GenerateDumpsFile(prefix, c_dtAsked, c_dtAsked), "");
  EXPECT_TRUE(
      m_Log.Contains("ImportExportUtilioties.GenerateDumpsFile Source=" + m_Folder.Path("Logs/") + " does not exist"));

  Write("Logs/Dump_2024_05_16_1.dmp");
  EXPECT_EQ(GenerateDumpsFile(prefix, c_dtAsked, c_dtAsked), "");
  EXPECT_FALSE(FileExists(prefix + "Dumps.zip"));

  Write("Logs/Dump_2024_05_17_1.dmp");
  EXPECT_EQ(GenerateDumpsFile(prefix, c_dtAsked, c_dtAsked), prefix + "Dumps.zip");

  // Random bytes do not compress, so the archive comes out a little larger than the dump.
  std::string dump(50'000'008, '\0');
  std::mt19937_64 random(54);
  for (std::size_t i = 0; i < dump.size(); i += sizeof(std::uint64_t)) {
    const std::uint64_t bits = random();
    std::memcpy(dump.data() + i, &bits, sizeof bits);
  }
  Write("Logs/Dump_2024_05_17_2.dmp", dump);
  EXPECT_EQ(GenerateDumpsFile(prefix, c_dtAsked, c_dtAsked), "");
  EXPECT_FALSE(FileExists(prefix + "Dumps.zip"));
  EXPECT_TRUE(m_Log.Contains(
      "ImportExportUtilities.GenerateDumpsFile Compressed Dump File Size Exceeded 50 MB. Total size => 50"));

  Write("Logs/LogDesktop_2024_05_17.log");
  EXPECT_THAT(Names(Answer(c_dtAsked, c_dtAsked)), UnorderedElementsAre("LogDesktop_2024_05_17.log"));
}

TEST_F(LogArchive, NoArchiveIsPromisedWhereNoneCanBeMade) {
  Write("database", "a file where the folder belongs");
  TLogRequest request;
  EXPECT_FALSE(GenerateLogsFile(request));
  EXPECT_TRUE(m_Log.Contains("#Con#Info") && m_Log.Contains("ImportExportUtilities.GenerateLogsFile : "));
}

TEST_F(LogArchive, DaysWithoutFilesAreAnsweredWithAnEmptyArchive) {
  Write("Logs/LogDesktop_2024_05_16.log");
  EXPECT_THAT(Answer(c_dtAsked, c_dtAsked), IsEmpty());
}

}  // namespace
}  // namespace velmar
