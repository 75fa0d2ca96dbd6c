// The studies file: byte-stuffed records in blocks of 32 bytes, written through a temporary file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "series/studies_file.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

class TStudiesFileTest : public testing::Test {
 protected:
  // Builds records that the list owns. The elements of an initializer list are const, so the bytes
  // are copied. IDs and actions keep their defaults.
  static TStudyList Studies(std::initializer_list<TBytes> records) {
    TStudyList list;
    for (const TBytes& bytes : records) {
      list.push_back(std::make_unique<RecStudy>(RecStudy{.ByteStream = bytes}));
    }
    return list;
  }
  // The list must hold a value, since it is dereferenced without a check.
  static std::vector<TBytes> Contents(const std::optional<TStudyList>& list) {
    std::vector<TBytes> contents;
    for (const auto& study : *list) contents.push_back(study->ByteStream);
    return contents;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  // Built from m_Folder, so it has to stay declared after it: members are initialised in the order
  // of their declaration.
  const std::string m_strPath = m_Folder.Path("PETR4.studies");
};

TEST_F(TStudiesFileTest, SpecialBytesAreStuffedAndReadBackUnchanged) {
  const TBytes special{0x02, 0x03, 0x10};
  const TStudyList list = Studies({special});
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  // 0x02 opens a frame, 0x03 closes it, and 0x10 goes before each data byte that equals one of the
  // three. Three data bytes become six, and with the two frame bytes the record takes eight.
  TBytes expected{0x02, 0x10, 0x02, 0x10, 0x03, 0x10, 0x10, 0x03};
  // The rest of the block is filled with 0x03, which the reader skips outside a frame.
  expected.resize(32, 0x03);
  EXPECT_EQ(ReadFileBytes(m_strPath), expected);
  EXPECT_FALSE(FileExists(m_strPath + ".TEMP"));
  const std::optional<TStudyList> read = TPriceDiskRW::ReadStudiesFile(m_strPath);
  ASSERT_TRUE(read);
  EXPECT_THAT(Contents(read), ElementsAre(special));
  EXPECT_EQ((*read)[0]->StudyAction, TStudyAction::saNormal);
}

TEST_F(TStudiesFileTest, FramesRunAcrossBlockBorders) {
  struct TCase {
    std::size_t nBytes;
    std::size_t nFileSize;
  };
  // 30 bytes and their STX and ETX fill one block exactly; one byte more needs a second block.
  for (const TCase c : {TCase{30, 32}, TCase{31, 64}}) {
    // 0x41 needs no stuffing, so a frame is exactly the data and two bytes: 32 for 30, 33 for 31.
    const TStudyList list = Studies({TBytes(c.nBytes, 0x41)});
    ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
    const TBytes file = ReadFileBytes(m_strPath);
    ASSERT_EQ(file.size(), c.nFileSize);
    // The closing byte is the last of the first block for 30 data bytes (index 31) and the first
    // of the second block for 31 (index 32).
    EXPECT_EQ(file[c.nBytes + 1], 0x03);
    EXPECT_THAT(Contents(TPriceDiskRW::ReadStudiesFile(m_strPath)), ElementsAre(TBytes(c.nBytes, 0x41)));
  }
}

TEST_F(TStudiesFileTest, EmptyRecordsAndRemovedOnesLeaveNothing) {
  TStudyList list = Studies({TBytes{}, TBytes{0x41}, TBytes{0x42}});
  list[2]->StudyAction = TStudyAction::saRemoved;
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  const TBytes file = ReadFileBytes(m_strPath);
  // The empty record is still written as a bare pair of frame bytes, and the removed one, 0x42, is
  // not written at all. Reading makes no study of the empty frame, so only 0x41 comes back.
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 5), (TBytes{0x02, 0x03, 0x02, 0x41, 0x03}));
  EXPECT_THAT(Contents(TPriceDiskRW::ReadStudiesFile(m_strPath)), ElementsAre(TBytes{0x41}));

  // A list of nothing but removed records still writes one block.
  list.erase(list.begin(), list.begin() + 2);
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  EXPECT_EQ(ReadFileBytes(m_strPath), TBytes(32, 0x03));
}

TEST_F(TStudiesFileTest, AnEmptyListDeletesTheFileUnlessItIsKept) {
  const TStudyList list = Studies({TBytes{0x41}});
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  const TStudyList none;
  // The last argument keeps the existing file. The result is false either way for an empty list,
  // so it does not tell whether a file was deleted.
  EXPECT_FALSE(TPriceDiskRW::WriteStudies(m_strPath, &none, true));
  EXPECT_TRUE(FileExists(m_strPath));
  // A null list is treated like an empty one.
  EXPECT_FALSE(TPriceDiskRW::WriteStudies(m_strPath, nullptr, false));
  EXPECT_FALSE(FileExists(m_strPath));
  EXPECT_TRUE(m_Log.Contains("TPriceDiskRW WriteStudies: DeleteFile=PETR4.studies")) << m_Log.Text();
  EXPECT_FALSE(TPriceDiskRW::ReadStudiesFile(m_strPath));
  EXPECT_TRUE(m_Log.Contains("TPriceDiskRW ReadStudiesFile: File does not exist=PETR4.studies")) << m_Log.Text();
}

TEST_F(TStudiesFileTest, ReadingSkipsWhatLiesOutsideFramesAndAfterTheLastBlock) {
  // The first two bytes lie before any frame and are skipped. The 0x10 between the frames does not
  // escape the 0x02 after it, because stuffing counts only inside a frame; so 0x43 is read.
  TBytes file{0x41, 0x03, 0x02, 0x42, 0x03, 0x10, 0x02, 0x43, 0x03};
  file.resize(32, 0x07);
  // Eight bytes past the last whole block, with a frame that is never read.
  for (const std::uint8_t byte : {0x02, 0x44, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03}) file.push_back(byte);
  ReplaceFile(m_strPath, file);
  EXPECT_THAT(Contents(TPriceDiskRW::ReadStudiesFile(m_strPath)), ElementsAre(TBytes{0x42}, TBytes{0x43}));
}

TEST_F(TStudiesFileTest, AStuffingErrorDeletesTheFileAndKeepsWhatCameBefore) {
  // The first frame is whole. In the second, 0x10 is followed by 0x41, which is never stuffed, and
  // that is the error.
  TBytes file{0x02, 0x41, 0x03, 0x02, 0x10, 0x41, 0x42, 0x03};
  file.resize(64, 0x03);
  // A valid frame in the second block, closed by the fill byte at index 42. It is missing from the
  // result, which shows that reading stops at the error.
  file[40] = 0x02;
  file[41] = 0x45;
  ReplaceFile(m_strPath, file);
  EXPECT_THAT(Contents(TPriceDiskRW::ReadStudiesFile(m_strPath)), ElementsAre(TBytes{0x41}));
  EXPECT_FALSE(FileExists(m_strPath));
}

TEST_F(TStudiesFileTest, ALoneTemporaryFileIsRecovered) {
  const TStudyList list = Studies({TBytes{0x41, 0x42}});
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  // Leaves the state in which the temporary file is written but does not yet bear its final name.
  // Reading renames it back before decoding.
  ASSERT_TRUE(RenameFile(m_strPath, m_strPath + ".TEMP"));
  EXPECT_THAT(Contents(TPriceDiskRW::ReadStudiesFile(m_strPath)), ElementsAre(TBytes{0x41, 0x42}));
  EXPECT_TRUE(FileExists(m_strPath));
  EXPECT_FALSE(FileExists(m_strPath + ".TEMP"));
  EXPECT_TRUE(m_Log.Contains("TPriceDiskRW ReadStudiesFile: File does not exist, trying to restore TEMP=PETR4.studies"))
      << m_Log.Text();
}

TEST_F(TStudiesFileTest, CopiesInABigFileAreDroppedAndTheFileRewritten) {
  TStudyList list;
  for (std::uint32_t i = 0; i < 1'001; ++i) {
    // Two groups of six bits, each moved to 0x20 to 0x5F: record 700 becomes 0x5C, 0x2A. No byte
    // needs stuffing, and the pairs differ for all numbers below 4096, so the only copy is the one
    // made below.
    const auto byte = [&](int shift) { return static_cast<std::uint8_t>(0x20 + ((i >> shift) & 0x3F)); };
    list.push_back(std::make_unique<RecStudy>(RecStudy{.ByteStream = {byte(0), byte(6)}}));
  }
  list[700]->ByteStream = list[3]->ByteStream;
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  const std::optional<TStudyList> read = TPriceDiskRW::ReadStudiesFile(m_strPath);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 1'000u);
  EXPECT_TRUE(m_Log.Contains("TPriceDiskRW ReadStudiesFile: Filename=PETR4.studies nDuplicateStudies=1"))
      << m_Log.Text();
  // This entry comes from the test's own write, as it counts 1001 studies; after the copy is
  // dropped there are 1000.
  EXPECT_TRUE(
      m_Log.Contains("TPriceDiskRW WriteStudies: Filename=PETR4.studies nStudies=1001 WARN: Possible "
                     "Duplication"))
      << m_Log.Text();
  EXPECT_EQ(TPriceDiskRW::ReadStudiesFile(m_strPath)->size(), 1'000u);
}

// The fault that this mends: numbers given while decoding went on from the list's size after a copy was taken out, so
// two studies shared one and a removal took both.
TEST_F(TStudiesFileTest, StudiesReadPastACopyAreNumberedByTheirPlace) {
  TStudyList list;
  for (std::uint32_t i = 0; i < 1'010; ++i) {
    const auto byte = [&](int shift) { return static_cast<std::uint8_t>(0x20 + ((i >> shift) & 0x3F)); };
    list.push_back(std::make_unique<RecStudy>(RecStudy{.ByteStream = {byte(0), byte(6)}}));
  }
  list[900]->ByteStream = list[3]->ByteStream;
  // Taken before the file is read, to find the record behind the copy again: it was at 901 and
  // must come back at 900.
  const TBytes after = list[901]->ByteStream;
  ASSERT_TRUE(TPriceDiskRW::WriteStudies(m_strPath, &list, false));
  const std::optional<TStudyList> read = TPriceDiskRW::ReadStudiesFile(m_strPath);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 1'009u);
  // IDs must match positions on both sides of the dropped copy, so the whole list is checked, from
  // 0 to 1008.
  for (std::size_t i = 0; i < read->size(); ++i) ASSERT_EQ((*read)[i]->ID, static_cast<std::int32_t>(i)) << i;
  EXPECT_EQ((*read)[900]->ByteStream, after);
}

TEST(TByteStufferTest, AFrameMaySpanCalls) {
  TByteStuffer stuffer;
  std::optional<TStudyList> list;
  // The piece ends right after 0x10, so the stuffer has to remember between calls that the next
  // byte is data. Q2 is that state.
  EXPECT_TRUE(stuffer.Decodifica(TBytes{0x02, 0x41, 0x10}, list));
  EXPECT_EQ(stuffer.EstadoAtual(), Estados::Q2);
  // The first 0x03 is the escaped data byte and the second closes the frame. The list began
  // without a value and is created by the stuffer.
  EXPECT_TRUE(stuffer.Decodifica(TBytes{0x03, 0x03}, list));
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0]->ByteStream, (TBytes{0x41, 0x03}));
  TBytes frame;
  TByteStuffer::Codifica(TBytes{0x10, 0x41}, frame);
  EXPECT_EQ(frame, (TBytes{0x02, 0x10, 0x10, 0x41, 0x03}));
}

}  // namespace
}  // namespace velmar::test
