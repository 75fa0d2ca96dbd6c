// The pop-up history files: their record versions, the dates that delete old files, and the move from the older
// folder layouts.
#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/sectioned_binary.h"
#include "periphery/files/popup_history.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

const TDateTime c_dtToday = EncodeDateTime(2024, 1, 10, 9, 30, 0, 0);
constexpr std::string_view c_strKey = "ana@x.com";

void WriteRecord(TSectionedBinaryWriter& out, std::int32_t version, std::string_view title, std::int64_t task = 42) {
  out.Byte(3);
  out.String(title);
  out.String("message ç");
  out.String("https://x");
  out.DateTime(45'000.5);
  out.Int32(0x00FF00);
  if (version >= 1) {
    out.Int64(task);
    out.String("strategy");
    out.String("custom");
    out.String("sender");
  }
  if (version >= 4) {
    out.String("PETR4");
    out.String("buy");
  }
}

TBytes HistoryFile(std::int32_t version, int records, bool bVersionMark = true, std::int64_t task = 42) {
  TSectionedBinaryWriter out;
  if (bVersionMark) out.Int32(version);
  for (int i = 0; i < records; ++i) WriteRecord(out, version, "title " + std::to_string(i), task);
  return TBytes(out.Written().begin(), out.Written().end());
}

TEST(PopupHistoryFile, EachVersionReadsItsOwnFields) {
  const auto v4 = ReadPopupHistory(HistoryFile(4, 2), true);
  ASSERT_FALSE(v4.error);
  ASSERT_EQ(v4.lstRecords.size(), 2U);
  EXPECT_EQ(v4.lstRecords[1].strTitle, "title 1");
  EXPECT_EQ(v4.lstRecords[1].strMensagem, "message ç");
  EXPECT_EQ(v4.lstRecords[1].ntNotification, TNotificationType{3});
  EXPECT_EQ(v4.lstRecords[1].dtStart, 45'000.5);
  EXPECT_EQ(v4.lstRecords[1].clColor, 0x00FF00);
  EXPECT_EQ(v4.lstRecords[1].m_nTaskID, 42);
  EXPECT_EQ(v4.lstRecords[1].strEmissor, "sender");
  EXPECT_EQ(v4.lstRecords[1].strSides, "buy");

  const auto v3 = ReadPopupHistory(HistoryFile(3, 1), true);
  ASSERT_EQ(v3.lstRecords.size(), 1U);
  EXPECT_EQ(v3.lstRecords[0].strCustomStrategy, "custom");
  EXPECT_EQ(v3.lstRecords[0].strAssets, "");
  const auto v0 = ReadPopupHistory(HistoryFile(0, 2, false), false);
  ASSERT_EQ(v0.lstRecords.size(), 2U);
  EXPECT_EQ(v0.lstRecords[0].m_nTaskID, 0);
  EXPECT_TRUE(ReadPopupHistory(HistoryFile(2, 1), true).lstRecords.empty());
  EXPECT_TRUE(ReadPopupHistory(HistoryFile(5, 1), true).lstRecords.empty());

  // Version 1 kept seven digits where there was no task.
  EXPECT_EQ(ReadPopupHistory(HistoryFile(1, 1, true, 1'234'567), true).lstRecords[0].m_nTaskID, -1);
  EXPECT_EQ(ReadPopupHistory(HistoryFile(1, 1, true, 12'345'678), true).lstRecords[0].m_nTaskID, 12'345'678);
  EXPECT_EQ(ReadPopupHistory(HistoryFile(3, 1, true, 1'234'567), true).lstRecords[0].m_nTaskID, 1'234'567);
}

TEST(PopupHistoryFile, ACutRecordEndsTheFileAndKeepsWhatCameBefore) {
  TBytes bytes = HistoryFile(4, 3);
  bytes.resize(bytes.size() - 5);
  const auto file = ReadPopupHistory(bytes, true);
  EXPECT_EQ(file.lstRecords.size(), 2U);
  EXPECT_TRUE(file.error.has_value());
  EXPECT_TRUE(HasVersionMark("20240101V4.dat"));
  EXPECT_TRUE(HasVersionMark("20240101V2.dat"));
  EXPECT_FALSE(HasVersionMark("20240101.dat"));
}

class PopupHistory : public testing::Test {
 protected:
  std::string Current(std::string_view name) const {
    return JoinPath(TPopupHistoryLoader::CurrentFolder(std::string(c_strKey)), name);
  }
  std::string Legacy(std::string_view name) const { return JoinPath(TPopupHistoryLoader::LegacyRoot(), name); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestClock m_Clock{c_dtToday};
  TPopupHistoryLoader m_Loader;
};

TEST_F(PopupHistory, OldFilesGoBeforeTheDayIsLoaded) {
  ReplaceFile(Current("20240101V4.dat"), HistoryFile(4, 1));  // more than seven days ago
  ReplaceFile(Current("20240104V4.dat"), HistoryFile(4, 2));  // six days and a bit
  TBytes cut = HistoryFile(4, 3);
  cut.resize(cut.size() - 3);
  ReplaceFile(Current("20240110V4.dat"), cut);
  ReplaceFile(Legacy("20240101.dat"), HistoryFile(0, 1, false));
  ReplaceFile(Legacy("20240109V4.dat"), HistoryFile(4, 1));

  m_Loader.Load(0, std::string(c_strKey));
  EXPECT_FALSE(FileExists(Current("20240101V4.dat")));
  EXPECT_TRUE(m_Log.Contains("TFilesThread.VerifyFileDate FilePath=" + Current("20240101V4.dat")));
  EXPECT_TRUE(FileExists(Current("20240104V4.dat")));
  EXPECT_FALSE(FileExists(Legacy("20240101.dat")));
  EXPECT_TRUE(m_Log.Contains("TFilesThread.VerifyFileDate Delete Old FilePath=" + Legacy("20240101.dat")));
  EXPECT_TRUE(FileExists(Legacy("20240109V4.dat")));
  EXPECT_TRUE(m_Log.Contains("History (V2) loaded | Key=") && m_Log.Contains("Count=4"));
  EXPECT_EQ(m_Log.Count("#Log#Error       TFilesThread.LoadPopupHistoryFromFile Error="), 1);

  // The same key again loads nothing.
  m_Loader.Load(1, std::string(c_strKey));
  EXPECT_EQ(m_Log.Count("[AlreadyLoaded]"), 1);
  EXPECT_EQ(m_Log.Count("History (V2) loaded"), 1);
}

TEST_F(PopupHistory, WithoutAnAccountKeyNothingIsLoaded) {
  for (const std::string key : {"", "X"}) {
    TPopupHistoryLoader loader;
    loader.Load(0, key);
    EXPECT_FALSE(DirectoryExists(TPopupHistoryLoader::CurrentFolder(key)));
  }
  EXPECT_EQ(m_Log.Count("LoadPopupHistoryFromFile: [NoKey]"), 2);
}

TEST_F(PopupHistory, TheLegacyFoldersAreMovedOverAndRemoved) {
  const std::string keyFolder = JoinPath(TPopupHistoryLoader::LegacyRoot(), GetMD5Text(c_strKey));
  ReplaceFile(JoinPath(keyFolder, "20240109V4.dat"), HistoryFile(4, 1));
  ReplaceFile(Current("20240109V4.dat"), HistoryFile(4, 3));  // replaced by the legacy copy
  ReplaceFile(Legacy("other/x.dat"), TBytes{1});
  m_Loader.Load(0, std::string(c_strKey));
  EXPECT_EQ(ReadFileBytes(Current("20240109V4.dat")), HistoryFile(4, 1));
  EXPECT_FALSE(DirectoryExists(keyFolder));
  EXPECT_FALSE(DirectoryExists(Legacy("other")));
  EXPECT_TRUE(m_Log.Contains("TFilesThread.MigrateLegacyHistory: Limpando subpastas legadas de "));
  EXPECT_TRUE(m_Log.Contains("Count=1"));
}

TEST_F(PopupHistory, TodaysFileOfTheLegacyRootIsCopiedUnlessTheDayHasOne) {
  ReplaceFile(Legacy("20240110V4.dat"), HistoryFile(4, 2));
  m_Loader.Load(0, std::string(c_strKey));
  EXPECT_EQ(ReadFileBytes(Current("20240110V4.dat")), HistoryFile(4, 2));
  EXPECT_TRUE(m_Log.Contains("Arquivo do dia encontrado na raiz legada. Copiando para V2."));
}

}  // namespace
}  // namespace velmar::test
