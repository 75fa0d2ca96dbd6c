/*
 * Checks, on real files in a temporary folder, how the list of broker ids is stored and which old
 * routing files a cleanup deletes. The stored form is one header byte followed by two bytes per
 * id. Some tests write through WriteBrokersFile and look at the raw bytes, others place raw bytes
 * and read them with ReadBrokersFile, so each direction is checked apart from the other. The
 * cleanup tests fill the same folder with named files and compare what is left.
 */
#include "routing/brokers/brokers_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/files.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

// Members are initialised in the order of declaration: the temporary folder has to exist before
// ForceRoutingFolder runs, and the path needs the folder name.
class BrokersFile : public testing::Test {
 protected:
  TTempDataFolder m_Data;
  const std::string m_strFolder = ForceRoutingFolder();
  const std::string m_strPath = JoinPath(m_strFolder, "Brokers.dat");
};

// 88 is 0x0058 and 9999 is 0x270F, so the ids follow the header as 00 58 27 0F.
TEST_F(BrokersFile, IdsGoHighByteFirstAfterTheHeader) {
  const std::int32_t ids[] = {88, 9999};
  WriteBrokersFile(m_strFolder, ids);
  EXPECT_EQ(ReadFileBytes(m_strPath), (TBytes{0x00, 0x00, 0x58, 0x27, 0x0F}));
  EXPECT_EQ(ReadBrokersFile(m_strFolder), (std::vector<std::int32_t>{88, 9999}));
}

TEST_F(BrokersFile, NoBrokersDeletesTheFile) {
  // The file is put there first, so that its absence afterwards is the work of the write. Reading
  // then gives nullopt, which is different from the empty list of a file without ids.
  ReplaceFile(m_strPath, TBytes{0, 0, 1});
  WriteBrokersFile(m_strFolder, {});
  EXPECT_FALSE(FileExists(m_strPath));
  EXPECT_EQ(ReadBrokersFile(m_strFolder), std::nullopt);
}

TEST_F(BrokersFile, ShortFilesKeepOnlyWholeIds) {
  // In 00 01 02 7F the first byte is the header, 0x0102 gives 258 and the lone 7F is dropped. The
  // header's value is not checked, and FF FF reads as 65535, not as a negative number.
  const struct {
    TBytes content;
    std::vector<std::int32_t> ids;
  } cases[] = {
      {{}, {}}, {{0x00}, {}}, {{0x00, 0x01}, {}}, {{0x00, 0x01, 0x02, 0x7F}, {258}}, {{0xFF, 0xFF, 0xFF}, {65535}},
  };
  for (const auto& c : cases) {
    ReplaceFile(m_strPath, c.content);
    EXPECT_EQ(ReadBrokersFile(m_strFolder), c.ids) << c.content.size() << " bytes";
  }
}

// The callback is asked about .brkd files only; true means the broker is unknown and its file
// goes. The .accd files go without a question, which is why 88 is not among the ids asked.
TEST_F(BrokersFile, StaleFilesAreRemoved) {
  // Without "_" the id starts the name; a name that holds no number gives 0.
  for (const char* name : {"Broker_5.brkd", "Broker_6.brkd", "Broker_1.234.brkd", "Broker_2,345.brkd", "7.brkd",
                           "Broker_x.brkd", "x_y.accd", "88_A.accd", "88_AV2.accd", "Broker_5.broker", "88_A.tr"}) {
    ReplaceFile(JoinPath(m_strFolder, name), TBytes{1});
  }
  // A folder whose name ends like an order file must survive the cleanup.
  ForceDirectories(JoinPath(m_strFolder, "Leverages.accd"));
  std::set<std::int32_t> asked;
  const int deleted = RemoveStaleRoutingFiles(m_strFolder, [&](std::int32_t id) {
    asked.insert(id);
    return id != 5;
  });

  // Only the three .accd files are counted. The five .brkd files that go as well are not part of
  // the number.
  EXPECT_EQ(deleted, 3);
  // The id is read without the grouping marks of the number format (here ",").
  EXPECT_EQ(asked, (std::set<std::int32_t>{0, 1, 5, 6, 7, 2345}));
  std::set<std::string> left;
  for (const TFileInfo& file : ListFiles(m_strFolder)) left.insert(file.strName);
  EXPECT_EQ(left, (std::set<std::string>{"Broker_5.brkd", "Broker_5.broker", "88_A.tr"}));
  EXPECT_TRUE(DirectoryExists(JoinPath(m_strFolder, "Leverages.accd")));
}

// A start removes at most 20,000 old order files; the next start takes the rest.
TEST_F(BrokersFile, OldOrderFilesGoAtMost20000AStart) {
  // Each temporary stream creates an empty file and closes it at the end of the statement, so no
  // handles pile up.
  for (int i = 0; i < 20'001; ++i) std::ofstream(JoinPath(m_strFolder, std::to_string(i) + "_A.accd"));
  const auto unknown = [](std::int32_t) { return true; };

  EXPECT_EQ(RemoveStaleRoutingFiles(m_strFolder, unknown), 20'000);
  EXPECT_EQ(ListFiles(m_strFolder).size(), 1u);
  EXPECT_EQ(RemoveStaleRoutingFiles(m_strFolder, unknown), 1);
  EXPECT_TRUE(ListFiles(m_strFolder).empty());
}

}  // namespace
}  // namespace velmar::test
