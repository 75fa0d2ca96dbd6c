/*
 * Checks how a program's debug events become bytes in memory and then a file. PushEvent adds to a
 * memory stream, FlushToFile moves the stream to the file and empties it, and destroying the dump
 * writes a closing event unless the size cap has disabled it. The dumps of a test share one
 * program and one file name, so a new dump starts over the file of the one before.
 */
#include "strategy/vm/debug_vm_dump.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/settings.h"
#include "support/statistic_capture.h"
#include "support/strix_fixture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

class DebugVMDump : public testing::Test {
 protected:
  std::unique_ptr<TDebugVMDump> NewDump() {
    return std::make_unique<TDebugVMDump>(*program, "acc/1", TAssetIdentifier{"PETR4", 'B'}, 7);
  }

  // Declared first, so the temporary folder is in place before the other members are built and
  // goes after them.
  TTempDataFolder folder;
  TStatisticCapture statistics;
  std::unique_ptr<TLanguageFunctionDescription> program = test::HandMadeProgram({}, 0);
};

TEST_F(DebugVMDump, AnEventIsALengthPrefixedSection) {
  auto dump = NewDump();
  dump->PushEvent(TDebugEventType::dmpEventNone, 0, {}, nullptr);
  EXPECT_EQ(TBytes(dump->MemStream().begin(), dump->MemStream().end()),
            (TBytes{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  const std::vector<std::string> strings{"ab"};
  const TBytes data{9, 8};
  auto second = NewDump();
  // The length, 23, leaves out its own 4 bytes of the 27. Then come the 2 passed in, the event as
  // 3, the data size 2 and the data, the string count 1, and "ab" as a byte length of 4 with two
  // bytes per character.
  second->PushEvent(TDebugEventType::dmpEventEndLoop, 2, data, &strings);
  EXPECT_EQ(TBytes(second->MemStream().begin(), second->MemStream().end()),
            (TBytes{23, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 9, 8, 1, 0, 0, 0, 4, 0x61, 0, 0x62, 0}));
}

TEST_F(DebugVMDump, TheFileLiesUnderTheDataFolderWithItsPartsEscaped) {
  auto dump = NewDump();
  const std::string expected = DataDirectory() + "Logs/VMDump/HandMade_" + EscapeFileName("acc/1") + "_" +
                               TAssetIdentifier{"PETR4", 'B'}.ToString() + "_7.dmp";
  EXPECT_EQ(dump->FileName(), expected);
  EXPECT_EQ(dump->FileName().find("acc/1"), std::string::npos);
  dump->PushEvent(TDebugEventType::dmpEventVMInfo, 1, {}, nullptr);
  dump->FlushToFile();
  EXPECT_EQ(ReadFileBytes(dump->FileName()).size(), 20u);
  EXPECT_TRUE(dump->MemStream().empty());
  // Copied, because the name is needed after the dump is gone.
  const std::string name = dump->FileName();
  dump.reset();
  // The closing event follows.
  EXPECT_EQ(ReadFileBytes(name).size(), 40u);
  // A new dump of the same program starts the file again.
  auto again = NewDump();
  EXPECT_EQ(ReadFileBytes(name).size(), 0u);
}

TEST_F(DebugVMDump, TheFileStopsAtItsCapAndEachStatisticGoesOnce) {
  auto dump = NewDump();
  // An event without data takes 20 bytes, so each one here is exactly 1 MiB. The statistics go out
  // at 11 MiB (11534336) and 25 MiB (26214400), and the flushes left in the loop repeat neither.
  const TBytes block(1'048'576 - 20, 0xAB);
  std::int64_t size = 0;
  for (int i = 0; i < 30; ++i) {
    dump->PushEvent(TDebugEventType::dmpEventVMInfo, 1, block, nullptr);
    dump->FlushToFile();
    size = static_cast<std::int64_t>(ReadFileBytes(dump->FileName()).size());
  }
  // The flush that finds 25 MiB writes nothing more.
  EXPECT_EQ(size, c_nDumpFileCap);
  EXPECT_TRUE(dump->Disabled());
  const auto sent = statistics.Of(TVelmarStatisticType::stAutoAccStratTooBig);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "11534336||");
  EXPECT_EQ(sent[1], "26214400||");
  const std::string name = dump->FileName();
  dump.reset();
  EXPECT_EQ(static_cast<std::int64_t>(ReadFileBytes(name).size()), c_nDumpFileCap);
}

}  // namespace
}  // namespace velmar
