/*
 * Exercises the registry helpers against a store kept in a temporary folder: choosing the
 * program's base key, finding account keys, reading with defaults, and the small records built on
 * these, such as the login count, the clock offset and corrupt tickers. Reads usually write their
 * default back, so later calls in a test depend on earlier ones. Failures of the store are
 * expected to end in defaults and log lines, not exceptions. The last tests cover digit padding,
 * array search and the user folder.
 */
#include "core/registry_config.h"

#include <gmock/gmock.h>

#include <fmt/format.h>

#include <cmath>

#include "core/array_utils.h"
#include "core/user_folder.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// The folder is declared first because it holds the registry's file: it is set up before the key
// is used and removed after the key and the log are gone.
class RegistryConfig : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  const TRegistryKey m_Key{"Key"};
};

TEST(RegistryKeys, OnlyASuffixedHostFolderGetsItsOwnKey) {
  EXPECT_EQ(TRegistryKeys("/opt/VEZEREZEREDAZ_Beta/host").strBase, "Software\\Brivanto\\VEZEREZEREDAZ_Beta\\1.0\\");
  // Only the folder that directly holds the host counts, and its case matters. The other paths
  // here have it in lower case, one level too high, or as the file's own name, and get the default
  // key.
  for (const char* host : {"/opt/vezerezeredaz_Beta/host", "/VEZEREZEREDAZ_Beta/bin/host", "/VEZEREZEREDAZ_x", ""}) {
    EXPECT_EQ(TRegistryKeys(host).strReplay, "Software\\Brivanto\\VEZEREZEREDAZ\\1.0\\Default\\Replay\\") << host;
  }
}

TEST_F(RegistryConfig, FindsTheKeyOfANameWithOrWithoutItsDashPart) {
  CreateRegKeys("Key", std::vector<std::string>{"A", "A-1", "B-2", "B-1", "B-1x", "Cx", "D-1"});
  // Each row holds name, suffix and the key expected. An exact key wins; else "A-2" falls back to
  // the part before its dash, "A", and "B" takes the first key beginning with "B-", which is "B-1"
  // although "B-2" was created earlier. When nothing fits, the name comes back as given.
  const std::array<std::string, 3> cases[] = {
      {"A-1", "", "A-1"}, {"A-2", "", "A"},   {"B", "", "B-1"},   {"b", "", "b"},  {"E-1", "", "E-1"},
      {"C", "x", "Cx"},   {"C-1", "x", "Cx"}, {"B", "x", "B-1x"}, {"A", "x", "A"}, {"D", "x", "D"}};
  for (const auto& [name, suffix, found] : cases) {
    EXPECT_EQ(FindRegKeyPathWithSuffix(name, suffix, "Key"), "Key\\" + found) << name << ' ' << suffix;
  }
}

// Keys are found whatever their case, but a key that only begins like the name must begin with it as spelt; of
// several such keys the first in the registry's order, which ignores case, is the one, with the suffix or not at all;
// only the first "-" of a name splits it.
TEST_F(RegistryConfig, AKeyThatBeginsWithTheNameMustMatchItsCaseAndTheFirstInOrderWins) {
  CreateRegKeys("Key", std::vector<std::string>{"F-B", "F-a", "f-0", "G-1", "h-1", "H-2", "J-1", "J-2", "J-2x", "Kx"});
  // "F" skips "f-0" for its case and takes "F-a" before "F-B". "J" with "x" stays "J": the first
  // candidate is "J-1", which lacks the suffix, and "J-2x" is not tried. "k-1" with "X" finds "Kx"
  // but returns the caller's spelling, "kX".
  const std::array<std::string, 3> cases[] = {{"F", "", "F-a"},       {"f", "", "f-0"}, {"g-1", "", "g-1"},
                                              {"G-1-2", "", "G-1-2"}, {"h", "", "h-1"}, {"H", "", "H-2"},
                                              {"J", "x", "J"},        {"j", "x", "j"},  {"k-1", "X", "kX"},
                                              {"K", "x", "Kx"},       {"F-", "", "F-"}};
  for (const auto& [name, suffix, found] : cases) {
    EXPECT_EQ(FindRegKeyPathWithSuffix(name, suffix, "Key"), "Key\\" + found) << name << ' ' << suffix;
  }
}

// Each account of a broker looks for its key among those that the accounts before it saved: the store's work for
// the look-ups grows with the number of accounts, not with its square.
TEST_F(RegistryConfig, TheLookUpsOfABrokersAccountsCostTheStoreInProportionToTheirNumber) {
  const auto stepsOfLookUps = [](const std::string& broker, int accounts) {
    std::uint64_t steps = 0;
    for (int i = 0; i < accounts; ++i) {
      // Only the look-up is measured; the write below creates the key that the next look-up has to
      // search among.
      const std::uint64_t before = RegistryStoreSteps();
      const std::string path = FindRegKeyPath(fmt::format("{}-{}", 100000 + i, i % 10), broker);
      steps += RegistryStoreSteps() - before;
      TRegistryKey(path).WriteString("RiskCurrency", "BRL");
    }
    return steps;
  };
  const std::uint64_t few = stepsOfLookUps("Key\\10", 300);
  const std::uint64_t many = stepsOfLookUps("Key\\20", 1200);
  // Four times the accounts: four times the work, where a listing of the keys for each would take sixteen.
  EXPECT_GT(few, 0u);
  // The limit is 4.4 times the smaller run: 3,000 steps there would allow 13,200 here.
  EXPECT_LE(many, 4 * few + 4 * few / 10);
}

TEST_F(RegistryConfig, AReadStoresItsDefaultUnlessThereIsAText) {
  EXPECT_EQ(ReadRegInteger("Key", "missing", 5), 5);
  // The first read stored 5, so the new default 6 is not used.
  EXPECT_EQ(ReadRegInteger("Key", "missing", 6), 5);

  m_Key.WriteInteger("wrong type", 0);
  EXPECT_TRUE(ReadRegBool("Key", "wrong type", true));
  EXPECT_EQ(m_Key.ReadString("wrong type"), "1");

  WriteRegString("Key\\Section", "no number", "x");
  EXPECT_EQ(ReadIntegerValue(TRegIniFile("Key"), "Section", "no number", 3), 3);
  // Text that is no number gives the default but stays stored, and a backslash at the end of the
  // path makes no difference.
  EXPECT_EQ(ReadRegString("Key\\Section\\", "no number", ""), "x");
}

TEST_F(RegistryConfig, BinaryValuesAndExistence) {
  const TRegIniFile key("Key");
  // Prefix and name are joined into one value name, "PrefixName".
  EXPECT_EQ(ReadRegDouble(key, "Name", "Prefix", 1.5), 1.5);
  EXPECT_EQ(ReadRegBinary(key, "PrefixName"), (TBytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  EXPECT_TRUE(RegistryEntryExists(&key, "", "PrefixName"));
  WriteRegBinary(key, "PrefixName", {});
  // After a write of no bytes the value counts as absent, while its key still exists.
  EXPECT_FALSE(RegistryEntryExists("Key", "PrefixName"));
  EXPECT_TRUE(RegistryEntryExists("Key"));
  EXPECT_FALSE(RegistryEntryExists(&key, "Section", ""));
  EXPECT_FALSE(RegistryEntryExists(nullptr, "", ""));
}

TEST_F(RegistryConfig, ABrokenStoreGivesDefaultsAndLogLines) {
  // Overwriting the database file makes the store unreadable. An exception leaving one of the
  // calls below would fail the test.
  ReplaceFile(m_Folder.Path("registry.db"), std::string(4096, 'x'));
  WriteRegBool("Key", "name", true);
  DeleteRegKeyTree("Import");
  EXPECT_EQ(ReadStringValue(TRegIniFile("Key"), "", "name", "default"), "default");
  EXPECT_EQ(FindRegKeyPath("A-1", "Key"), "Key\\A-1");
  EXPECT_FALSE(RegistryEntryExists("Key"));
  IncrementLoginCount();
  EXPECT_TRUE(m_Log.Contains("VelmarConfigUtils.RegistryEntryExists Exception Error="));
  EXPECT_TRUE(m_Log.Contains("RuvUtils.IncrementLoginCount  Path=Software\\Brivanto\\VEZEREZEREDAZ\\1.0\\ Error="));
}

TEST_F(RegistryConfig, CountsLogins) {
  EXPECT_EQ(GetLoginCount(), 0);
  // Unlike the reads with defaults above, reading the count stores nothing.
  EXPECT_FALSE(RegistryEntryExists(ProgramRegistryKey(), "LoginCount"));
  IncrementLoginCount();
  IncrementLoginCount();
  EXPECT_EQ(GetLoginCount(), 2);
  // Each line shows the count before its increment, so the last says 1 while the stored count is
  // 2.
  EXPECT_THAT(m_Log.Lines(), testing::ElementsAre("#Log#Velmar      LoginCount=0", "#Log#Velmar      LoginCount=1"));
}

TEST_F(RegistryConfig, AnAbsurdClockOffsetGivesThreeHours) {
  // The offset is in days: 0.125 is three hours.
  EXPECT_EQ(GetZephelOffsetToLocalUTCReference(), 0.125);
  for (const auto& [stored, used] : {std::pair{-0.125, -0.125}, {2.0, 2.0}, {-3.0, 0.125}, {std::nan(""), 0.125}}) {
    TRegistryKey(ProgramRegistryKey()).WriteDouble("ZEPHEL_OFFSET_TO_LOCAL_UTC_REFERENCE", stored);
    EXPECT_EQ(GetZephelOffsetToLocalUTCReference(), used);
  }
  // Only -3 and NaN are logged; the absent value got the same default silently.
  EXPECT_EQ(m_Log.Count("offset absurdo="), 2);
  EXPECT_TRUE(m_Log.Contains("GetZephelOffsetToLocalUTCReference: offset absurdo=-3, usando padrao"));
}

TEST_F(RegistryConfig, ACorruptTickerIsRecordedOnce) {
  WriteCorruptTicker("PETR4");
  WriteCorruptTicker("PETR4");
  EXPECT_EQ(m_Log.Count("RuvUtils.WriteCorruptTicker (PETR4)"), 1);
  EXPECT_TRUE(RegistryEntryExists(ProgramRegistryKey() + "DataReload", "PETR4"));
  // The name is taken relative to the program's key, as the check below shows.
  DeleteRegKeyTree("DataReload");
  EXPECT_FALSE(RegistryEntryExists(ProgramRegistryKey() + "DataReload"));
}

// The suffix is the first argument but ends the result. A width of 4 still gives three digits, as
// in "050".
TEST(ZeroPadding, TwoOrThreeDigitsAndTheSuffix) {
  EXPECT_EQ(IntToStrZeroPadded(":", 5, 2), "05:");
  EXPECT_EQ(IntToStrZeroPadded("", 5, 3), "005");
  EXPECT_EQ(IntToStrZeroPadded("", 50, 4), "050");
  EXPECT_EQ(IntToStrZeroPadded("", 100, 3), "100");
}

TEST(ArrayUtils, ContainsMindsCase) {
  const std::vector<std::string> names{"a", "b"};
  EXPECT_TRUE(TArrayUtils::Contains("b", names));
  EXPECT_FALSE(TArrayUtils::Contains("B", names));
}

TEST(UserFolder, IsCreatedOnFirstUseAndFollowsTheSettings) {
  // The second run has a new folder, so a path remembered from the first would fail.
  for (int run = 0; run < 2; ++run) {
    const TTempDataFolder folder;
    const TLogCapture log;
    // With the folder deleted, GetUserDirPath has to create it again.
    DeleteDirectoryTree(folder.Path());
    EXPECT_EQ(GetUserDirPath(), folder.Path());
    const std::string file = CreateTempFileName(GetUserDirPath());
    EXPECT_TRUE(FileExists(file));
    EXPECT_THAT(file, testing::StartsWith(folder.Path("tmp")));
    // GetUserDirPath was called twice, but only the call that made the folder logs it.
    EXPECT_EQ(log.Count("MakeUserDirPath Success " + folder.Path()), 1);
    // CreateTempFileName does not create a missing folder; it throws.
    EXPECT_THROW(CreateTempFileName(folder.Path("missing")), EInOutError);
  }
}

}  // namespace
}  // namespace velmar
