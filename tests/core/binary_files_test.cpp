#include <gmock/gmock.h>

#include "core/buffered_binary_file.h"
#include "core/file_utils.h"
#include "core/sectioned_binary.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

TEST(SectionedBinary, WritesLengthsAndByteCountedUtf16) {
  TSectionedBinaryWriter out;
  out.BeginSection();
  out.Int32(7);
  out.String("aç");
  out.EndSection();
  EXPECT_EQ(BytesToHex(out.Written()), "0900000007000000046100E700");

  out.Rewind();
  out.BeginSection();
  out.EndSection();
  out.BeginSection();
  EXPECT_THAT([&] { out.BeginSection(); },
              ThrowsMessage<EAssertionFailed>(StrEq("Não é possível chamar BeginSection recursivamente")));
  out.String(std::string(100, 'x'));
  EXPECT_EQ(BytesToHex(out.Written().first(12)), "00000000FFFFFFFFC8017800");
  TSectionedBinaryReader in(out.Written().subspan(8));
  EXPECT_EQ(in.String(), std::string(100, 'x'));
}

// Spliced bytes stand where they were placed and count in their own section's length alone.
TEST(SectionedBinary, SplicedBytesStandInPlaceAndCountInTheirSection) {
  const auto piece = [](std::initializer_list<std::uint8_t> bytes) {
    auto writer = std::make_unique<TByteWriter>();
    for (const std::uint8_t byte : bytes) writer->Byte(byte);
    return writer;
  };
  TSectionedBinaryWriter out;
  out.BeginSection();
  out.Byte(0x01);
  out.Splice(piece({0x02, 0x03}));
  out.Splice(piece({}));
  out.Splice(piece({0x04}));
  out.Byte(0x05);
  out.EndSection();
  out.BeginSection();
  out.Byte(0x06);
  out.EndSection();
  EXPECT_EQ(out.Pieces().size(), 4u);
  EXPECT_THROW(out.Written(), EAssertionFailed);
  EXPECT_EQ(BytesToHex(out.Take()),
            "050000000102030405"
            "0100000006");
  EXPECT_EQ(BytesToHex(out.Written()), "");
}

TEST(SectionedBinary, AnOlderReaderStillFindsTheNextSection) {
  const TBytes file = HexToBytes(
      "0900000007000000046100E700"
      "0100000005"
      "0900000008000000046100E700");
  TSectionedBinaryReader in(file);
  EXPECT_EQ(in.BeginRead(), 9);
  EXPECT_THROW(in.BeginRead(), EAssertionFailed);
  EXPECT_EQ(in.Int32(), 7);
  EXPECT_EQ(in.SectionRemaining(), 5U);
  EXPECT_EQ(in.SkipCurrent(), 4);

  EXPECT_EQ(in.BeginRead(), 1);
  EXPECT_EQ(in.SkipCurrent(), 0);

  in.BeginRead();
  EXPECT_EQ(in.Int32(), 8);
  EXPECT_EQ(in.String(), "aç");
  EXPECT_EQ(in.SkipCurrent(), 9);
  EXPECT_TRUE(in.AtEnd());
}

TEST(SectionedBinary, ADamagedLengthEndsTheFile) {
  for (const auto& [hex, length] : {std::pair{"FFFFFFFF0102", -1}, {"640000000102", 100}}) {
    const TBytes file = HexToBytes(hex);
    TSectionedBinaryReader in(file);
    EXPECT_EQ(in.BeginRead(), length);
    in.SkipCurrent();
    EXPECT_TRUE(in.AtEnd()) << hex;
  }
}

TEST(SectionedBinary, RefusesDamagedStrings) {
  for (const auto& [hex, error] : {std::pair{"808080808001", "Invalid 7 bit integer stream encoding"},
                                   {"FFFFFFFF0F", "Invalid string length"},
                                   {"FFFFFFFF07", "Attempt to read past end of stream"},
                                   {"046100", "Attempt to read past end of stream"}}) {
    const TBytes bytes = HexToBytes(hex);
    EXPECT_THAT([&] { TSectionedBinaryReader(bytes).String(); }, ThrowsMessage<EStreamError>(StrEq(error))) << hex;
  }
}

class BinaryFiles : public testing::Test {
 protected:
  std::string FileWith(std::string_view name, std::string_view hex) {
    ReplaceFile(m_Folder.Path(name), HexToBytes(hex));
    return m_Folder.Path(name);
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(BinaryFiles, AMissingFileLoadsAsEmpty) {
  TVelmarFileHelper file(m_Folder.Path("none"), true);
  EXPECT_TRUE(m_Log.Contains("TVelmarFileHelper File=" + file.FileName() + " does not exist"));
  EXPECT_TRUE(file.Seek(0));
  EXPECT_TRUE(file.Reader().AtEnd());
  EXPECT_FALSE(file.Seek(-1));
  EXPECT_EQ(file.LastError(), "Invalid position -1, stream size=0");
}

TEST_F(BinaryFiles, TheHelpersReaderAndWriterShareOnePositionInMemory) {
  const std::string path = FileWith("accounts", "01000000AA01000000BB");
  TVelmarFileHelper file(path, true);
  EXPECT_TRUE(m_Log.Contains("TVelmarFileHelper Reading file=" + path + " | Size=10 LastAccessed="));
  ASSERT_TRUE(file.Seek(5));
  EXPECT_FALSE(file.Seek(10));
  EXPECT_EQ(file.LastError(), "Invalid position 10, stream size=10");

  file.WithWriter([](TSectionedBinaryWriter& out) {
    out.BeginSection();
    out.Word(0xDDCC);
    out.EndSection();
  });
  EXPECT_EQ(file.Reader().Position(), 11U);
  EXPECT_EQ(BytesToHex(file.StreamMem()), "01000000AA02000000CCDD");
  EXPECT_EQ(GetFileSizeByName(path), 10);
}

TEST_F(BinaryFiles, TheBufferedWriterHoldsBackAppendsAndEmpties) {
  const std::string path = FileWith("export", "EE");
  {
    TVelmarBinaryWriter out(path, true, TTextEncoding::Utf8, 4);
    out.WriteAnsiString("a\xE7");
    EXPECT_EQ(GetFileSizeByName(path), 1);
    out.Write(std::int16_t{-2});
    EXPECT_EQ(GetFileSizeByName(path), 5);
    out.WriteString("ç");
  }
  EXPECT_EQ(BytesToHex(ReadFileBytes(path)), "EE61E7FEFF02C3A7");
  TVelmarBinaryWriter(path, false, TTextEncoding::Ansi, 4).WriteAnsiString("z");
  EXPECT_EQ(ReadFileText(path), "z");
}

TEST_F(BinaryFiles, TheBufferedReaderReadsAcrossRefillsAndSurvivesBadLengths) {
  TVelmarBinaryReader in(FileWith("trades",
                                  "0300616263"
                                  "0000"
                                  "0180"
                                  "000000000000F83F"
                                  "FEFFFFFF"
                                  "FFFFFF7F7879"),
                         3);
  EXPECT_EQ(in.ReadAnsiString(2), "abc");
  EXPECT_EQ(in.ReadAnsiString(2), "");
  EXPECT_EQ(in.ReadAnsiString(1), "€");
  EXPECT_EQ(in.ReadDouble(), 1.5);
  EXPECT_EQ(m_Log.Count("#Silent#"), 0);

  EXPECT_EQ(in.ReadAnsiString(4), "");
  EXPECT_TRUE(m_Log.Contains("#Silent#TVelmarBinaryReader.ReadString: Invalid length (-2)"));
  EXPECT_EQ(in.ReadAnsiString(4), "xy");
  EXPECT_TRUE(m_Log.Contains("#Silent#TVelmarBinaryReader.ReadString: Trying to read past EoF"));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_THROW(in.ReadAnsiString(1), EReadError);
}

TEST_F(BinaryFiles, DigestsSizesAndDates) {
  EXPECT_EQ(GetMD5FIle(FileWith("empty", "")), "D41D8CD98F00B204E9800998ECF8427E");
  const std::string large = m_Folder.Path("large");
  ReplaceFile(large, std::string(1'000'000, 'a'));
  EXPECT_EQ(GetMD5FIle(large), "7707D6AE4E027C70EEA2A935C2296F21");
  EXPECT_THAT(GetFileDatesText(large), testing::MatchesRegex(R"(\(Creation=.+ Access=.+\.[0-9]{3}\))"));

  const std::string missing = m_Folder.Path("missing");
  EXPECT_EQ(GetMD5FIle(missing), "");
  EXPECT_EQ(GetFileSizeByName(missing), -1);
  EXPECT_EQ(GetFileDatesText(missing), "");
}

TEST_F(BinaryFiles, EmptyingAFolderSparesItsSubFolders) {
  const std::string paths[] = {FileWith("temp/a.png", ""), FileWith("temp/nodot", ""), FileWith("temp/.hidden", "")};
  const std::string kept = FileWith("temp/sub/b.png", "");
  DeleteFilesInFolder(m_Folder.Path("temp/"));
  for (const std::string& path : paths) EXPECT_FALSE(FileExists(path)) << path;
  EXPECT_TRUE(FileExists(kept));
  DeleteFileIfExists(kept);
  EXPECT_FALSE(FileExists(kept));
}

TEST_F(BinaryFiles, DatesAFileByItsNameOrElseItsLastWrite) {
  EXPECT_EQ(GetDateFromFileName("/a_b/dump_2023_12_31_1.dmp", "Dump_"), EncodeDate(2023, 12, 31));
  EXPECT_EQ(GetDateFromFileName(m_Folder.Path("Dump_2023_02_30.dmp"), "Dump_"), 0);

  const std::string old = FileWith("Dump_old.dmp", "");
  SetFileModifiedTime(old, 45'000.5);
  EXPECT_EQ(GetDateFromFileName(old, "Dump_"), 45'000.5);
  EXPECT_TRUE(m_Log.Contains("Unable to extract date from filename - strFileName: old"));
}

}  // namespace
}  // namespace velmar
