// The icon store of the files thread: its info file, the description and download of icon files, and what it serves.
#include <gtest/gtest.h>

#include <numeric>

#include "core/byte_writer.h"
#include "core/messages.h"
#include "core/user_folder.h"
#include "model/ports/icon_manager.h"
#include "periphery/icons/file_icon_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/image.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

constexpr TDateTime c_dtNow = 45'300.5;  // a day at noon

// Carries the same type, size, theme and format as Description, so that a request for a name and
// the server's answer to it meet in the same entry.
TIconIdentifier PngIcon(std::string name) {
  return TIconIdentifier::Create(std::move(name), TIconType::itCompany, TIconDimension::id16x16, TIconTheme::ithColor,
                                 TIconFormat::ifPNG);
}

// A real PNG rather than arbitrary bytes, because the store decodes the file into the picture it
// hands on; the one colour lets a test recognise that picture by any pixel.
TBytes PngFile() {
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, 16, 16);
  bitmap.Clear(0xFF3366CC);
  return EncodePNG(bitmap);
}

// Adds the bytes modulo 2^32, the sum the store compares with nChecksum. The unsigned start value
// fixes the type of the addition. A sum does not see the order of the bytes, so tests compare
// contents as well.
std::uint32_t Sum(TByteSpan bytes) { return std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0}); }

// Stands in for the icon manager: keeps what reaches it.
struct TIcons final : IIconManager {
  // The store finds its icon manager through this global, so the object registers itself for
  // exactly as long as it lives.
  TIcons() { g_IconManager = this; }
  ~TIcons() { g_IconManager = nullptr; }
  void AddSubscriber(IIconNotifiable*) override {}
  void RemoveSubscriber(const IIconNotifiable*) override {}
  void EnqueueIcon(TNotifyIcon a_NotifyIcon) override { lstIcons.push_back(std::move(a_NotifyIcon)); }
  void NotifyNoLogo(const TIconIdentifier& a_IconID) override { lstNoLogo.push_back(a_IconID); }
  std::vector<TNotifyIcon> lstIcons;
  std::vector<TIconIdentifier> lstNoLogo;
};

// Holds one store and everything it touches. Tests act as the server through Deliver and
// DeliverFile, and read the outcome from the two request lists, the log, the folder and m_Icons.
class IconStore : public testing::Test {
 protected:
  IconStore() { Open(); }

  // The first callback's result tells the store whether the request went out. It reads m_bInfoSent
  // at the time of the call, so a test can change the outcome while the store is open.
  void Open() {
    m_Store = std::make_unique<TFileIconManager>(
        TIconServerRequests{[this](const TIconIdentifier& id) {
                              m_lstInfoRequests.push_back(id);
                              return m_bInfoSent;
                            },
                            [this](TServerIconFileData info) { m_lstFileRequests.push_back(std::move(info)); }});
  }
  void Restart() {
    // The old store must be gone before the new one is built, since its destruction writes the
    // table that the new one reads. Assigning over m_Store would build the new store first and let
    // it read an older table.
    m_Store.reset();
    Open();
  }

  // The server's description of an icon file.
  static TServerIconFileData Description(const std::string& name, const std::string& file, TByteSpan content) {
    TServerIconFileData info;
    info.strName = name;
    info.strFileName = file;
    info.nFileSize = static_cast<std::int32_t>(content.size());
    info.nChecksum = Sum(content);
    info.nType = TIconType::itCompany;
    info.nFormat = TIconFormat::ifPNG;
    info.nDimensions = TIconDimension::id16x16;
    info.nTheme = TIconTheme::ithColor;
    return info;
  }

  // Handles the message before it returns. The payload's type has to fit the id: a description for
  // the info and error messages, a piece with its bytes for the file message.
  void Deliver(TMessageID id, auto payload) {
    TMessage message(id, std::move(payload));
    m_Store->ProcessMessage(message);
  }

  // The whole file in one piece, behind five bytes of frame, as the Lirael decoder hands it on.
  void DeliverFile(TServerIconFileData info, TByteSpan content) {
    info.strTempFileName = "temp_" + info.strFileName;
    TServerIconProcessData piece;
    piece.arrByteBuffer.assign(5, 0);
    piece.arrByteBuffer.insert(piece.arrByteBuffer.end(), content.begin(), content.end());
    // The content starts at this offset in the buffer; the five bytes before it must not reach the
    // file.
    piece.nIndex = 5;
    piece.nFileContentSize = static_cast<std::int32_t>(content.size());
    piece.bLastPacket = true;
    piece.ServerIconFD = std::move(info);
    Deliver(WM_SERVER_ICON_FILE_RETURN, std::move(piece));
  }

  // Spells out the folder of a company icon in PNG at 16x16 and coloured; an icon of another
  // format lies elsewhere and needs its own path.
  std::string IconPath(const std::string& file) const {
    return m_Folder.Path("database/asseticon/Company/PNG/16x16/Colored/" + file);
  }

  // Members are destroyed from the last to the first. The store therefore has to stay at the end:
  // it writes its table while folder, clock, log and icon manager still exist.
  TTempDataFolder m_Folder;
  TTestClock m_Clock{c_dtNow};
  TLogCapture m_Log;
  TIcons m_Icons;
  bool m_bInfoSent = true;
  std::vector<TIconIdentifier> m_lstInfoRequests;
  std::vector<TServerIconFileData> m_lstFileRequests;
  std::unique_ptr<TFileIconManager> m_Store;
};

TEST_F(IconStore, WithoutAnyFileTheStoreWritesAnEmptyTable) {
  m_Store.reset();
  // Two little-endian 32-bit numbers make up the head: version 2, then a count of 0.
  EXPECT_EQ(ReadFileBytes(TFileIconManager::InfoFilePath()), (TBytes{2, 0, 0, 0, 0, 0, 0, 0}));
}

// Asked, described, downloaded, kept: the next run serves it from disk without asking.
TEST_F(IconStore, ADownloadedIconIsServedFromDiskAfterARestart) {
  const TBytes png = PngFile();
  m_Store->HandleRequestIconToServer(PngIcon("ABC"));
  ASSERT_EQ(m_lstInfoRequests.size(), 1U);
  m_Store->HandleRequestIconToServer(PngIcon("ABC"));
  EXPECT_EQ(m_lstInfoRequests.size(), 1U) << "an icon is asked for once a run";

  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  EXPECT_TRUE(m_Log.Contains("TFileIconManager.HandleIconInfoData: File missing: abc.png"));
  ASSERT_EQ(m_lstFileRequests.size(), 1U);
  EXPECT_EQ(m_lstFileRequests[0].nReqTries, 0);

  DeliverFile(m_lstFileRequests[0], png);
  EXPECT_EQ(ReadFileBytes(IconPath("abc.png")), png);
  EXPECT_TRUE(
      m_Log.Contains("TFileIconManager.HandleIconFileData: Success file created: ABC - Company - PNG - "
                     "16x16 - Colored - abc.png - "));
  ASSERT_EQ(m_Icons.lstIcons.size(), 1U);
  EXPECT_EQ(m_Icons.lstIcons[0].strFrom, "File");
  ASSERT_NE(m_Icons.lstIcons[0].Icon, nullptr);
  EXPECT_EQ(m_Icons.lstIcons[0].Icon->Bitmap()->Pixel(3, 3), 0xFF3366CCU);

  // The request lists belong to the fixture and outlive the store, so an unchanged count of 1
  // afterwards means that the new store sent nothing. The clock has not moved either, which keeps
  // the entry fresh.
  Restart();
  m_Store->HandleRequestIconToServer(PngIcon("ABC"));
  EXPECT_EQ(m_lstInfoRequests.size(), 1U);
  EXPECT_EQ(m_Icons.lstIcons.size(), 2U);
  EXPECT_EQ(m_Icons.lstIcons[1].IconID, PngIcon("ABC"));
}

// Pieces after the first join the end of the temporary file; only the last one has the sum checked.
TEST_F(IconStore, AFileInThreePiecesIsJoinedInOrder) {
  TBytes content(2200);
  // The factor 7 makes the pattern repeat only every 256 bytes. As 1000 is no multiple of 256,
  // exchanged pieces would show: the second one starts with 7000 mod 256 = 88, the first with 0.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
  TServerIconFileData info = Description("ABC", "abc.png", content);
  info.strTempFileName = "temp_abc.png";
  for (const auto& [start, size] : {std::pair(0, 1000), std::pair(1000, 1000), std::pair(2000, 200)}) {
    TServerIconProcessData piece;
    piece.ServerIconFD = info;
    piece.ServerIconFD.nFileStart = start;
    piece.arrByteBuffer.assign(5, 0xEE);
    piece.arrByteBuffer.insert(piece.arrByteBuffer.end(), content.begin() + start, content.begin() + start + size);
    piece.nIndex = 5;
    piece.nFileContentSize = size;
    piece.bLastPacket = start == 2000;
    Deliver(WM_SERVER_ICON_FILE_RETURN, std::move(piece));
    // The file appears under its final name with the last piece and not before; until then the
    // bytes gather under the temporary name.
    EXPECT_EQ(FileExists(IconPath("abc.png")), start == 2000);
  }
  EXPECT_EQ(ReadFileBytes(IconPath("abc.png")), content);
  // No description was delivered ahead of the pieces. The entry comes from the one they carry, and
  // a matching sum leaves nothing to fetch again.
  EXPECT_TRUE(m_lstFileRequests.empty());
  ASSERT_EQ(m_Store->Entries().size(), 1U);
  EXPECT_TRUE(m_Store->Entries()[0]->bCompleted);
}

// A piece that claims more bytes than it carries is refused, and writes nothing.
TEST_F(IconStore, APieceShorterThanItSaysWritesNothing) {
  TServerIconProcessData piece;
  piece.ServerIconFD = Description("ABC", "abc.png", ToBytes("x"));
  piece.ServerIconFD.strTempFileName = "temp_abc.png";
  // Ten bytes less an offset of 5 leave 5 of content, one fewer than the 6 claimed below.
  piece.arrByteBuffer.assign(10, 1);
  piece.nIndex = 5;
  piece.nFileContentSize = 6;
  piece.bLastPacket = true;
  Deliver(WM_SERVER_ICON_FILE_RETURN, std::move(piece));
  EXPECT_FALSE(FileExists(JoinPath(TFileIconManager::TempFolder(), "temp_abc.png")));
  EXPECT_FALSE(FileExists(IconPath("abc.png")));
}

// The first download and five more; then the failure is logged and the file given up.
TEST_F(IconStore, AFileWhoseSumKeepsDifferingIsFetchedSixTimes) {
  const TBytes png = PngFile();
  TServerIconFileData info = Description("ABC", "abc.png", png);
  // Only the sum is wrong, while size and content are right, so each delivery fails at the
  // checksum.
  info.nChecksum += 1;
  Deliver(WM_SERVER_ICON_INFO_RETURN, info);
  std::size_t fetched = 0;
  // Each refused file but the last appends a new request, with nReqTries running from 0 to 5. The
  // bound of 10 ends the loop should the store never give up.
  while (fetched < m_lstFileRequests.size() && fetched < 10) {
    EXPECT_EQ(m_lstFileRequests[fetched].nReqTries, static_cast<std::int32_t>(fetched));
    DeliverFile(m_lstFileRequests[fetched++], png);
  }
  EXPECT_EQ(fetched, 6U);
  EXPECT_EQ(m_Log.Count("TFileIconManager.HandleIconFileData: Error Checksum File: abc.png | Temp Name:temp_abc.png | "
                        "Checksum Server: "),
            1);
  EXPECT_FALSE(FileExists(IconPath("abc.png")));
  EXPECT_TRUE(m_Icons.lstIcons.empty());
}

// An SVG icon reaches the icon manager as its document, which nothing here renders.
TEST_F(IconStore, AnSVGIconIsHandedOnAsItsDocument) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  TServerIconFileData info = Description("XYZ", "xyz.svg", AsBytes(svg));
  info.nFormat = TIconFormat::ifSVG;
  Deliver(WM_SERVER_ICON_INFO_RETURN, info);
  ASSERT_EQ(m_lstFileRequests.size(), 1U);
  DeliverFile(m_lstFileRequests[0], AsBytes(svg));
  ASSERT_EQ(m_Icons.lstIcons.size(), 1U);
  ASSERT_NE(m_Icons.lstIcons[0].SVG, nullptr);
  EXPECT_EQ(m_Icons.lstIcons[0].SVG->Text(), svg);
  EXPECT_EQ(m_Icons.lstIcons[0].Icon, nullptr);
  EXPECT_EQ(m_Icons.lstIcons[0].IconID.IconFormat, TIconFormat::ifSVG);
  // The format is part of the folder as well, so the file lies under SVG instead of PNG.
  EXPECT_TRUE(FileExists(m_Folder.Path("database/asseticon/Company/SVG/16x16/Colored/xyz.svg")));
}

// Plants the file without the store's knowledge, first intact and then damaged. The intact one is
// served at once, the damaged one is deleted, and both lead to a download.
TEST_F(IconStore, ALocalFileThatMatchesIsServedAndOneThatDoesNotIsFetchedAgain) {
  const TBytes png = PngFile();
  ForceDirectories(ExtractFilePath(IconPath("abc.png")));
  ReplaceFile(IconPath("abc.png"), png);
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  EXPECT_TRUE(m_Log.Contains("TFileIconManager.HandleIconInfoData: [LocalCache] ABC - Company - PNG - 16x16"));
  EXPECT_EQ(m_Icons.lstIcons.size(), 1U);
  // No entry yet: the file is fetched all the same, to be described in the table.
  EXPECT_EQ(m_lstFileRequests.size(), 1U);

  ReplaceFile(IconPath("abc.png"), ToBytes("damaged"));
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  EXPECT_TRUE(m_Log.Contains("TFileIconManager.HandleIconInfoData: File corrupted: abc.png"));
  EXPECT_FALSE(FileExists(IconPath("abc.png")));
  EXPECT_EQ(m_lstFileRequests.size(), 2U);
}

TEST_F(IconStore, AKnownIconWithTheServersSumNeedsNoDownload) {
  const TBytes png = PngFile();
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  DeliverFile(m_lstFileRequests.back(), png);
  m_lstFileRequests.clear();
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  EXPECT_TRUE(m_lstFileRequests.empty());
  // One notification came from the download and the other from the repeated description, which
  // serves the file already on disk.
  EXPECT_EQ(m_Icons.lstIcons.size(), 2U);
}

// How far the clock moves after the download, and whether the server must then be asked.
struct TStaleCase {
  double dHoursAgo;
  bool bAskedAgain;
};

class StaleIcons : public IconStore, public testing::WithParamInterface<TStaleCase> {};

// A day or more since the last confirmation: served from disk and also asked for again.
TEST_P(StaleIcons, AreServedAndAskedForAgain) {
  const TBytes png = PngFile();
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  DeliverFile(m_lstFileRequests.back(), png);
  Restart();
  // Dates count in days, so 24 hours add exactly 1.0 and hit the limit itself, which already
  // counts as stale; 23 hours add about 0.96. The restart comes first, so the date compared is the
  // one read back from the table.
  m_Clock.SetLocal(Now() + GetParam().dHoursAgo / 24.0);
  m_Store->HandleRequestIconToServer(PngIcon("ABC"));
  EXPECT_EQ(m_Icons.lstIcons.size(), 2U);
  // The description was delivered without a request, so the list starts empty and counts only what
  // the stale entry causes.
  EXPECT_EQ(m_lstInfoRequests.size(), GetParam().bAskedAgain ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(Hours, StaleIcons, testing::Values(TStaleCase{23, false}, TStaleCase{24, true}));

TEST_F(IconStore, ARequestThatCouldNotBeSentIsAskedAgainNextTime) {
  // A request that was not sent must leave no entry behind. An entry marked as requested would
  // keep the icon from being asked for again in this run.
  m_bInfoSent = false;
  m_Store->HandleRequestIconToServer(PngIcon("ABC"));
  EXPECT_TRUE(m_Store->Entries().empty());
  m_bInfoSent = true;
  m_Store->HandleRequestIconToServer(PngIcon("ABC"));
  EXPECT_EQ(m_lstInfoRequests.size(), 2U);
  ASSERT_EQ(m_Store->Entries().size(), 1U);
  EXPECT_TRUE(m_Store->Entries()[0]->bRequested);
  // Never answered: not kept.
  m_Store.reset();
  EXPECT_TRUE(m_Log.Contains("TFileIconManager.WriteOnInfoFile NoResponse=ABC - Company - PNG"));
  // Eight bytes are the bare head, so the unanswered entry was left out.
  EXPECT_EQ(ReadFileBytes(TFileIconManager::InfoFilePath()).size(), 8U);
}

TEST_F(IconStore, AnIconTheServerLacksIsToldToTheIconManagerUndecorated) {
  const TBytes png = PngFile();
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  DeliverFile(m_lstFileRequests.back(), png);
  Deliver(WM_SERVER_ICON_ERROR, Description("ABC", "", {}));
  ASSERT_EQ(m_Icons.lstNoLogo.size(), 1U);
  EXPECT_EQ(m_Icons.lstNoLogo[0], PngIcon("ABC"));
  // The entry stays in the list although its file had been downloaded, but it no longer counts as
  // complete.
  EXPECT_FALSE(m_Store->Entries()[0]->bCompleted);
}

// The server's file names are escaped before they join a path.
TEST_F(IconStore, AServerFileNameStaysInsideTheIconFolder) {
  const TBytes png = PngFile();
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "../../evil.png", png));
  DeliverFile(m_lstFileRequests.back(), png);
  // Two steps up from Colored lead to the PNG folder, which is where the unescaped name would have
  // put the file.
  EXPECT_FALSE(FileExists(m_Folder.Path("database/asseticon/Company/PNG/evil.png")));
  EXPECT_EQ(ReadFileBytes(IconPath(EscapeFileName("../../evil.png"))), png);
  // The temporary name contains the server's name too; an empty folder shows that the piece was
  // found again and moved.
  EXPECT_TRUE(ListFiles(m_Folder.Path("database/asseticon/temp/")).empty());
}

// A file that cannot take its place leaves the entry incomplete, with no success line, so that it is asked again.
TEST_F(IconStore, AFailedMoveIsNoSuccess) {
  const TBytes png = PngFile();
  // A directory with something in it takes the name of the icon file, so the finished download
  // cannot be moved there.
  ForceDirectories(IconPath("abc.png/inside"));
  Deliver(WM_SERVER_ICON_INFO_RETURN, Description("ABC", "abc.png", png));
  DeliverFile(m_lstFileRequests.back(), png);
  EXPECT_TRUE(m_Log.Contains("TFileIconManager.HandleIconFileData | Error while Moving file: "));
  EXPECT_FALSE(m_Log.Contains("Success file created"));
  EXPECT_TRUE(m_Icons.lstIcons.empty());
  m_Store.reset();
  // An entry left incomplete is not written, which again leaves the bare head of eight bytes.
  EXPECT_EQ(ReadFileBytes(TFileIconManager::InfoFilePath()).size(), 8U);
}

TEST_F(IconStore, PiecesOfAnEarlierRunAreDropped) {
  ForceDirectories(TFileIconManager::TempFolder());
  ReplaceFile(JoinPath(TFileIconManager::TempFolder(), "temp_old.png"), ToBytes("half"));
  Restart();
  EXPECT_FALSE(DirectoryExists(TFileIconManager::TempFolder()));
  EXPECT_TRUE(m_Log.Contains("TFileIconManager.Create: m_lstLogoInfos created"));
}

// The table's file: its version's low byte decides, a count of 0 or less is empty, a cut file is reported.
struct TInfoFileCase {
  const char* strName;
  TBytes File;
  std::size_t nEntries;
  const char* strReport;
};

// Encodes a valid table of one entry and then overwrites its head in place, version at byte 0 and
// count at byte 4. The count can thus contradict the single entry that follows.
TBytes OneEntryFile(std::int32_t version, std::int32_t count) {
  std::vector<std::unique_ptr<TServerIconFileData>> entries;
  entries.push_back(std::make_unique<TServerIconFileData>());
  entries[0]->strName = "ABC";
  entries[0]->strFileName = "abc.png";
  TBytes file = EncodeIconInfoFile(entries);
  TByteWriter(file).Int32(version);
  TByteWriter(std::span(file).subspan(4)).Int32(count);
  return file;
}

class InfoFiles : public IconStore, public testing::WithParamInterface<TInfoFileCase> {};

TEST_P(InfoFiles, AreReadAsTheirHeadSays) {
  // Destroying the store writes its own table, so this has to happen before the test file is put
  // in place. The reset inside Restart then finds no store and overwrites nothing.
  m_Store.reset();
  ReplaceFile(TFileIconManager::InfoFilePath(), GetParam().File);
  Restart();
  EXPECT_EQ(m_Store->Entries().size(), GetParam().nEntries);
  if (*GetParam().strReport) {
    EXPECT_TRUE(m_Log.Contains(GetParam().strReport)) << m_Log.Text();
  }
}

// 258 is 0x0102, whose low byte 2 makes it read like version 2, while 3 is not read. "Cut"
// announces two entries but holds one, and then even the complete entry is not kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoFiles,
    testing::Values(TInfoFileCase{"Empty", {}, 0, "#Silent#TFileIconManager.LoadIconInfos FileSize=0"},
                    TInfoFileCase{"OneByte", {2}, 0, "#Silent#TFileIconManager.LoadIconInfos FileSize=1"},
                    TInfoFileCase{"Version258", OneEntryFile(258, 1), 1, ""},
                    TInfoFileCase{"Version3", OneEntryFile(3, 1), 0, ""},
                    TInfoFileCase{"CountZero", OneEntryFile(2, 0), 0, ""},
                    TInfoFileCase{"CountNegative", OneEntryFile(2, -1), 0, ""},
                    TInfoFileCase{"Cut", OneEntryFile(2, 2), 0, "TFileIconManager.LoadIconInfos File="}),
    [](const auto& info) { return std::string(info.param.strName); });

// The older file's texts are UTF-8 behind a 7-bit length; version 1 adds the sum and the date.
TEST_F(IconStore, AnOlderTableIsReadAndTheNewOneWritten) {
  m_Store.reset();
  // The reset has just written a table in the new format; it is removed so that only the older
  // file is left to load.
  DeleteFile(TFileIconManager::InfoFilePath());
  TByteWriter old;
  old.Byte(1);
  old.Int32(1);
  old.Text("Ação", {TLengthPrefix::VarInt, TTextEncoding::Utf8});
  // These four numbers come back as Company, PNG, 16x16 and Colored in the text checked below.
  for (const std::int32_t value : {1, 2, 1, 3}) old.Int32(value);
  old.Text("acao.png", {TLengthPrefix::VarInt, TTextEncoding::Utf8});
  old.Int32(1834);
  old.UInt32(98112);
  old.Double(c_dtNow - 2);
  const TBytes oldFile = old.Take();
  ReplaceFile(TFileIconManager::OldInfoFilePath(), oldFile);
  Open();
  ASSERT_EQ(m_Store->Entries().size(), 1U);
  // Refers to an object the store owns, so it must not be used after the reset further down.
  const TServerIconFileData& entry = *m_Store->Entries()[0];
  EXPECT_EQ(entry.ToString(), "Ação - Company - PNG - 16x16 - Colored - acao.png - 1834 | 98112");
  // The bytes written above hold no such flag; an entry from the older table counts as complete,
  // which also gets it into the new one.
  EXPECT_TRUE(entry.bCompleted);
  EXPECT_DOUBLE_EQ(entry.dtLastUpdate, c_dtNow - 2);
  m_Store.reset();
  EXPECT_EQ(ReadFileBytes(TFileIconManager::OldInfoFilePath()), oldFile);
  // Windows-1252 has ç and ã.
  const auto written = DecodeIconInfoFile(ReadFileBytes(TFileIconManager::InfoFilePath()));
  ASSERT_EQ(written.size(), 1U);
  EXPECT_EQ(written[0]->strName, "Ação");
}

TEST_F(IconStore, NamesOutsideTheCodePageLoseTheirOtherCharacters) {
  std::vector<std::unique_ptr<TServerIconFileData>> entries;
  entries.push_back(std::make_unique<TServerIconFileData>());
  // Windows-1252 has the euro sign but no check mark, so the second character turns into a
  // question mark and cannot be recovered.
  entries[0]->strName = "€✓";
  entries[0]->bCompleted = true;
  const auto read = DecodeIconInfoFile(EncodeIconInfoFile(entries));
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read[0]->strName, "€?");
  EXPECT_TRUE(read[0]->bCompleted);
  EXPECT_FALSE(read[0]->bRequested);
}

}  // namespace
}  // namespace velmar::test
