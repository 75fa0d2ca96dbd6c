/*
 * Exercises the registry store through one key in a temporary data folder, with values written,
 * read back and deleted by key, by the ini view and by several threads. Some tests look beneath
 * the keys, at the files on disk, the count of the store's steps, or what is left after the
 * writing process is killed.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>

#include <csignal>
#include <thread>

#include "platform/files.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using testing::ElementsAre;

class Registry : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  const TRegistryKey m_Key{"Software\\Test"};
};

TEST_F(Registry, ValuesKeepTheirTypeAcrossAReopening) {
  m_Key.WriteString("text", std::string("a\0ç", 4));
  m_Key.WriteString("", "");
  m_Key.WriteInteger("integer", -7);
  m_Key.WriteDouble("double", 0.125);
  m_Key.WriteBinary("binary", TBytes{1, 0, 0, 0});
  // Closing between the writes and the reads makes the values come back from the reopened store.
  CloseRegistry();

  // The length is given because the text holds a zero byte, which would otherwise end it: one byte
  // for a, one zero, two for ç.
  EXPECT_EQ(m_Key.ReadString("text"), std::string("a\0ç", 4));
  EXPECT_EQ(m_Key.ReadString(""), "");
  EXPECT_EQ(m_Key.ReadInteger("integer"), -7);
  EXPECT_EQ(m_Key.ReadDouble("double"), 0.125);
  // 0.125 is 2^-3, so its biased exponent is 1023 - 3 = 0x3FC, which little-endian order puts in
  // the last two bytes as C0 3F.
  EXPECT_EQ(m_Key.ReadBinary("double"), (TBytes{0, 0, 0, 0, 0, 0, 0xC0, 0x3F}));
  EXPECT_EQ(m_Key.ReadInteger("missing"), std::nullopt);
  // Four bytes would fill an integer, but the stored type decides, not the size.
  EXPECT_THROW(m_Key.ReadInteger("binary"), ERegistryException);
  EXPECT_THROW(m_Key.ReadDouble("binary"), ERegistryException);
  EXPECT_THROW(m_Key.ReadString("integer"), ERegistryException);
}

TEST_F(Registry, A64BitIntegerIsItsEightLittleEndianBytes) {
  m_Key.WriteBinary("eight", TBytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  m_Key.WriteBinary("four", TBytes{1, 0, 0, 0});
  m_Key.WriteInteger("integer", 1);
  EXPECT_EQ(m_Key.ReadInt64("eight"), -2);
  EXPECT_EQ(m_Key.ReadInt64("missing"), std::nullopt);
  EXPECT_THROW(m_Key.ReadInt64("four"), ERegistryException);
  EXPECT_THROW(m_Key.ReadInt64("integer"), ERegistryException);
}

TEST_F(Registry, NamesIgnoreCaseAndExtraBackslashes) {
  m_Key.SubKey("Ação\\BTC/USD").WriteInteger("Zeta", 1);
  // Leading, doubled and trailing backslashes drop out and case folds beyond ASCII too, while the
  // slash in BTC/USD stays part of the name.
  const TRegistryKey same("\\SOFTWARE\\\\test\\AÇÃO\\btc/usd\\");
  same.WriteInteger("alpha", 2);
  same.WriteString("ZETA", "new");
  // Writing ZETA replaced the value of Zeta and kept the first spelling, so two names remain.
  EXPECT_THAT(same.ValueNames(), ElementsAre("Zeta", "alpha"));
  EXPECT_THAT(m_Key.SubKey("ação").SubKeyNames(), ElementsAre("BTC/USD"));
  EXPECT_TRUE(same.DeleteValue("zeta"));
  EXPECT_FALSE(same.DeleteValue("zeta"));
}

TEST_F(Registry, DeletingATreeSparesKeysThatOnlyBeginAlike) {
  // The names sit around the prefix "A\": 1 sorts before the backslash, ] directly after it, and _
  // is a wildcard in SQL patterns.
  for (const char* path : {"b", "A\\x\\y", "a]", "A1", "a_"}) m_Key.SubKey(path).WriteBool("v", true);
  EXPECT_TRUE(m_Key.SubKey("a").DeleteTree());
  EXPECT_FALSE(m_Key.SubKey("a").DeleteTree());
  EXPECT_THAT(m_Key.SubKeyNames(), ElementsAre("A1", "a]", "a_", "b"));
  EXPECT_FALSE(m_Key.SubKey("A\\x\\y").ValueExists("v"));
  EXPECT_EQ(m_Key.SubKey("a]").ReadBool("v"), true);
}

// Names sort as their upper case does, and only the key's own sub-keys count, spelt exactly as the prefix.
TEST_F(Registry, TheFirstSubKeyOfAPrefixMindsCaseButIsFirstInTheOrderThatIgnoresIt) {
  for (const char* path : {"F-B", "F-a", "f-0", "k-1\\K-2", "F", "F.", "F,1", "Ação-1"}) m_Key.SubKey(path).Create();
  // For "F-", f-0 comes first when case is ignored but is not spelt like the prefix, so the answer
  // is F-a, ahead of F-B because A sorts before B. "K-" finds nothing, since K-2 lies one level
  // down, under k-1.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"F-", "F-a"},        {"f-", "f-0"},           {"F-B", "F-B"}, {"F-b", std::nullopt},
      {"K-", std::nullopt}, {"k-", "k-1"},           {"F", "F"},     {"F-C", std::nullopt},
      {"Ação-", "Ação-1"},  {"AÇÃO-", std::nullopt}, {"", "Ação-1"}};
  for (const auto& [prefix, first] : cases) EXPECT_EQ(m_Key.FirstSubKeyNameStartingWith(prefix), first) << prefix;
  EXPECT_EQ(m_Key.SubKey("missing").FirstSubKeyNameStartingWith(""), std::nullopt);
  EXPECT_EQ(TRegistryKey("").FirstSubKeyNameStartingWith("Soft"), "Software");
}

// The broker's accounts each keep a key beside the one looked for: finding it costs the store as much among a
// thousand as among ten.
TEST_F(Registry, TheFirstSubKeyOfAPrefixIsFoundWithoutReadingTheOthers) {
  // Counts the store's steps for one hit and one miss, after the siblings are in place.
  const auto stepsOfALookUp = [](const TRegistryKey& key, int siblings) {
    for (int i = 0; i < siblings; ++i) key.SubKey(std::to_string(100000 + i)).Create();
    key.SubKey("555-1").Create();
    const std::uint64_t before = RegistryStoreSteps();
    EXPECT_EQ(key.FirstSubKeyNameStartingWith("555-"), "555-1");
    EXPECT_EQ(key.FirstSubKeyNameStartingWith("556-"), std::nullopt);
    return RegistryStoreSteps() - before;
  };
  const std::uint64_t few = stepsOfALookUp(m_Key.SubKey("Few"), 10);
  // A counter that never moved would make the equality below hold for nothing.
  EXPECT_GT(few, 0u);
  EXPECT_EQ(stepsOfALookUp(m_Key.SubKey("Many"), 1000), few);
}

TEST_F(Registry, TheIniViewStoresTextAndWritesNothingOnARead) {
  const TRegIniFile ini(m_Key.Path());
  ini.WriteBool("Section", "on", true);
  ini.WriteString("", "count", "many");
  EXPECT_EQ(m_Key.SubKey("Section").ReadString("on"), "1");
  EXPECT_TRUE(ini.ReadBool("Section\\", "on", false));
  EXPECT_EQ(ini.ReadInteger("", "count", 4), 4);
  EXPECT_EQ(ini.ReadString("Other", "name", "fallback"), "fallback");
  // The read above fell back to its default without creating the section.
  EXPECT_FALSE(ini.Section("Other").Exists());
}

TEST_F(Registry, ADeletedValueLeavesNoCopyOnDisk) {
  m_Key.WriteString("password", "hunter2hunter2");
  m_Key.DeleteValue("password");
  // Every listed file is searched, for only half of the text, so a partly overwritten copy is
  // found too.
  for (const TFileInfo& file : ListFiles(m_Folder.Path())) {
    EXPECT_EQ(ReadFileText(file.strPath).find("hunter2"), std::string::npos) << file.strName;
  }
}

TEST_F(Registry, AnUnusableStoreIsAnError) {
  ReplaceFile(m_Folder.Path("registry.db"), std::string(4096, 'x'));
  EXPECT_THROW(m_Key.WriteInteger("v", 1), ERegistryException);
}

TEST_F(Registry, ThreadsWriteAtOnce) {
  {
    // The threads join at the end of this block, before the names are counted. Their ranges do not
    // overlap (id 3 writes 150 to 199), so a lost write leaves fewer than 200.
    std::vector<std::jthread> writers;
    for (int id = 0; id < 4; ++id) {
      writers.emplace_back([this, id] {
        for (int i = 0; i < 50; ++i) m_Key.WriteInteger(std::to_string(id * 50 + i), i);
      });
    }
  }
  EXPECT_EQ(m_Key.ValueNames().size(), 200u);
}

using RegistryDeathTest = Registry;

// GoogleTest runs suites whose names end in DeathTest before the others, so the child process
// starts before other tests create threads.
TEST_F(RegistryDeathTest, ValuesSurviveAKilledWriter) {
  const auto writeUntilKilled = [&] {
    std::atomic<int> written = 0;
    std::jthread killer([&] {
      while (written < 200) std::this_thread::yield();
      std::raise(SIGKILL);
    });
    // The count rises only after a write has returned, so at least 200 are complete when the
    // signal is raised, and the loop keeps writing until it lands.
    for (;; ++written) m_Key.SubKey(std::to_string(written)).WriteInteger("v", written);
  };
  EXPECT_EXIT(writeUntilKilled(), testing::KilledBySignal(SIGKILL), "");

  const auto names = m_Key.SubKeyNames();
  EXPECT_GE(names.size(), 200u);
  // A key left without its value would read as nullopt and fail here, so this also covers the
  // write that was cut short.
  for (const std::string& name : names) EXPECT_EQ(m_Key.SubKey(name).ReadInteger("v"), std::stoi(name));
}

}  // namespace
}  // namespace velmar
