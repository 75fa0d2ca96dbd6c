#include "platform/files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/exceptions.h"
#include "platform/process.h"
#include "platform/resources.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A replacement always gives the path a new file, so the same number means that nothing was written.
ino_t FileNumber(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_ino;
}

// The process taken for another user while it lives: only root could give a file away, or become a user that the
// password database does not know, and a test must run for anyone.
class TProcessTakenFor {
 public:
  explicit TProcessTakenFor(std::uint32_t user) { OverrideProcessUserForTests(user); }
  TProcessTakenFor(const TProcessTakenFor&) = delete;
  TProcessTakenFor& operator=(const TProcessTakenFor&) = delete;
  ~TProcessTakenFor() { OverrideProcessUserForTests(std::nullopt); }
};

std::vector<std::string> Names(const std::vector<TFileInfo>& files) {
  std::vector<std::string> names;
  for (const TFileInfo& file : files) names.push_back(file.strName);
  return names;
}

TEST(FileNames, PathsSplitAtTheLastSlashAndDot) {
  EXPECT_EQ(JoinPath("/data/", "/Logs"), "/data/Logs");
  EXPECT_EQ(JoinPath("/", "x"), "/x");
  EXPECT_EQ(JoinPath("/data", ""), "/data/");
  EXPECT_EQ(ExtractFilePath("/a.b/c.tar.gz"), "/a.b/");
  EXPECT_EQ(ExtractFileName("c.log"), "c.log");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
  EXPECT_EQ(ChangeFileExt("/a.b/c.tar.gz", ".zip"), "/a.b/c.tar.zip");
}

TEST(FileNames, EscapedNamesCannotLeaveTheirFolderAndComeBackUnchanged) {
  const std::pair<std::string, std::string> cases[] = {
      {"PETR4", "PETR4"},      {"BRK.B ação", "BRK.B ação"}, {"BTC/USD", "BTC%2FUSD"}, {"..", "%2E%2E"},
      {"..\\x*", "..%5Cx%2A"}, {"50%2F", "50%252F"},         {{"a\0b", 3}, "a%00b"}};
  for (const auto& [name, escaped] : cases) {
    EXPECT_EQ(EscapeFileName(name), escaped);
    EXPECT_EQ(UnescapeFileName(escaped), name);
  }
  EXPECT_EQ(UnescapeFileName("%G1%4"), "%G1%4");
}

TEST(FileNames, Masks) {
  EXPECT_TRUE(MatchesFileMask("Ação.log.LOG", "a??o*.log"));
  EXPECT_TRUE(MatchesFileMask("README", "*.*"));
  EXPECT_TRUE(MatchesFileMask("a[1]", "a[1]**"));
  EXPECT_FALSE(MatchesFileMask("a.log.zip", "*.log"));
  EXPECT_FALSE(MatchesFileMask("a", "a?"));
}

class Files : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  const std::string m_strFile = m_Folder.Path("file.dat");
};

TEST_F(Files, AReaderNeverSeesHalfOfAReplacement) {
  const std::string contents[] = {std::string(200'000, 'a'), std::string(70'000, 'b')};
  for (const TReplaceMode mode : {TReplaceMode::rmDurable, TReplaceMode::rmCache}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ReplaceFile(m_strFile, contents[0], mode);
    std::atomic<bool> done = false;
    std::jthread writer([&] {
      for (int i = 1; i <= 10; ++i) ReplaceFile(m_strFile, contents[i % 2], mode);
      done = true;
    });
    while (!done) {
      const std::string seen = ReadFileText(m_strFile);
      ASSERT_TRUE(seen == contents[0] || seen == contents[1]);
    }
    writer.join();
    EXPECT_EQ(ReadFileText(m_strFile), contents[0]);
    EXPECT_EQ(ListFiles(m_Folder.Path()).size(), 1u);
  }
}

std::filesystem::perms PermissionsOf(const std::string& path) {
  return std::filesystem::symlink_status(path).permissions();
}

// Under a umask that leaves files readable by every user, what the library makes is the user's alone.
TEST_F(Files, WhatIsCreatedIsTheUsersAloneWhateverTheUmask) {
  const mode_t host = umask(022);
  const std::string deep = m_Folder.Path("a/b/c");
  ForceDirectories(deep);
  ReplaceFile(JoinPath(deep, "replaced.dat"), "bytes");
  { const TFile opened(m_Folder.Path("a/opened.dat"), TFileMode::fmOpenOrCreate); }
  const std::string source = m_Folder.Path("source.txt");
  ::close(::open(source.c_str(), O_CREAT | O_WRONLY, 0644));
  ASSERT_TRUE(CopyFile(source, m_Folder.Path("a/copied.txt")));
  const std::string unique = CreateUniqueFile(m_Folder.Path("a"), "u");
  umask(host);

  const auto folder = std::filesystem::perms(0700);
  const auto file = std::filesystem::perms(0600);
  for (const std::string& path : {m_Folder.Path("a"), m_Folder.Path("a/b"), deep}) {
    EXPECT_EQ(PermissionsOf(path), folder) << path;
  }
  for (const std::string& path :
       {JoinPath(deep, "replaced.dat"), m_Folder.Path("a/opened.dat"), m_Folder.Path("a/copied.txt"), unique}) {
    EXPECT_EQ(PermissionsOf(path), file) << path;
  }
}

// A folder shared with others, as a host's own is: what an earlier run left open of the named entries is tightened,
// and nothing else, neither what a link leads to nor what another user owns.
class OwnEntries : public Files {
 protected:
  OwnEntries() {
    for (const auto& [name, mode] : c_arMade) {
      const std::string path = m_Folder.Path(name);
      if (name.ends_with('/')) {
        std::filesystem::create_directories(path);
      } else {
        ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
      }
      std::filesystem::permissions(path, std::filesystem::perms(mode));
    }
    std::filesystem::create_symlink(m_Folder.Path("outside/kept.txt"), m_Folder.Path("Own/link"));
    std::filesystem::create_symlink(m_Folder.Path("outside"), m_Folder.Path("Linked"));
    ::mkfifo(m_Folder.Path("pipe.dat").c_str(), 0600);
    std::filesystem::permissions(m_Folder.Path("pipe.dat"), std::filesystem::perms(0644));
    std::filesystem::permissions(m_Folder.Path(), std::filesystem::perms(0755));
  }

  struct TMade {
    std::string strName;  // a folder ends in "/"
    unsigned nMode;
  };
  // Made in this order, so a folder comes before what it holds.
  static inline const TMade c_arMade[] = {
      {"Own/", 0755},    {"Own/inner/", 0775},    {"Own/inner/left.log", 0664},
      {"own.key", 0644}, {"day1.dat", 0644},      {"day2.dat", 0000},
      {"run.sh", 0755},  {"plugins/", 0755},      {"plugins/tool", 0755},
      {"own/", 0755},    {"outside/", 0755},      {"outside/kept.txt", 0644},
      {"Others/", 0755}, {"Others/theirs", 0644},
  };

  static constexpr std::string_view c_arNames[] = {"Own", "own.key", "day*.dat", "Linked", "pipe.dat", "Others"};
};

TEST_F(OwnEntries, OnlyTheNamedEntriesAndWhatTheyHoldAreTightened) {
  const auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto open = openDescriptors();
  MakeEntriesPrivate(m_Folder.Path(), c_arNames);
  EXPECT_EQ(openDescriptors(), open) << "every folder and file that it opened is closed";
  const std::pair<std::string, unsigned> expected[] = {
      // named, and below one named
      {"Own", 0700},
      {"Own/inner", 0700},
      {"Own/inner/left.log", 0600},
      {"own.key", 0600},
      {"day1.dat", 0600},
      {"day2.dat", 0600},  // one that it may not read
      // not named: another case counts as another name
      {"run.sh", 0755},
      {"plugins", 0755},
      {"plugins/tool", 0755},
      {"own", 0755},
      // what a link leads to, a pipe, the folder itself
      {"outside", 0755},
      {"outside/kept.txt", 0644},
      {"pipe.dat", 0644},
      {"", 0755},
  };
  for (const auto& [name, mode] : expected) {
    EXPECT_EQ(PermissionsOf(m_Folder.Path(name)), std::filesystem::perms(mode)) << name;
  }
}

// A folder that another user's run filled, as the process taken for another user finds this one: it may change every
// entry, as root may any, and leaves each as it is, neither tightened nor reached through.
TEST_F(OwnEntries, WhatAnotherUserOwnsIsLeftAsItIs) {
  {
    const TProcessTakenFor another(geteuid() + 1);
    MakeEntriesPrivate(m_Folder.Path(), c_arNames);
  }
  for (const auto& [name, mode] : c_arMade) {
    EXPECT_EQ(PermissionsOf(m_Folder.Path(name)), std::filesystem::perms(mode)) << name;
  }
  // Its own again, it tightens the same entries: only their owner kept them.
  MakeEntriesPrivate(m_Folder.Path(), c_arNames);
  EXPECT_EQ(PermissionsOf(m_Folder.Path("Others")), std::filesystem::perms(0700));
  EXPECT_EQ(PermissionsOf(m_Folder.Path("Others/theirs")), std::filesystem::perms(0600));
}

TEST_F(Files, AReplacementWithTheSameBytesWritesNothing) {
  // Beyond one block of the comparison, and differing only in the last byte or in length.
  const std::string saved = std::string(100'000, 'x') + "end";
  const struct {
    std::string strContent;
    bool bRewritten;
  } cases[] = {
      {saved, false},
      {std::string(100'000, 'x') + "enD", true},
      {saved.substr(0, saved.size() - 1), true},
      {saved + "!", true},
      {"", true},
  };
  for (const TReplaceMode mode : {TReplaceMode::rmDurable, TReplaceMode::rmCache}) {
    for (const auto& [content, rewritten] : cases) {
      SCOPED_TRACE(fmt::format("mode {} size {}", static_cast<int>(mode), content.size()));
      ReplaceFile(m_strFile, saved, mode);
      ASSERT_TRUE(SetFileModifiedTime(m_strFile, 45'000.5));
      const ino_t before = FileNumber(m_strFile);
      ReplaceFile(m_strFile, content, mode);
      EXPECT_EQ(ReadFileText(m_strFile), content);
      EXPECT_EQ(FileNumber(m_strFile) != before, rewritten);
      EXPECT_EQ(GetFileInfo(m_strFile)->dtModified == 45'000.5, !rewritten);
      EXPECT_EQ(ListFiles(m_Folder.Path()).size(), 1u);
    }
  }
}

// A file is compared with pieces as with their bytes one after the other: pieces that end inside a block of the
// comparison or across several, empty ones among them, and a difference or a missing byte in any piece.
TEST_F(Files, AFileIsComparedWithPiecesAsWithTheirBytesInOrder) {
  const std::string saved = std::string(70'000, 'a') + std::string(100'000, 'b') + "c";
  ReplaceFile(m_strFile, saved);
  const auto span = [](std::string_view text) { return AsBytes(text); };
  const std::string first(70'000, 'a');
  const std::string second(100'000, 'b');
  const std::string changed = std::string(99'999, 'b') + "B";
  const std::string head = first.substr(0, 5);
  const std::string rest = first.substr(5) + second + "c";
  const struct {
    const char* name;
    std::vector<TByteSpan> pieces;
    bool bHolds;
  } cases[] = {
      {"the same pieces", {span(first), span(second), span("c")}, true},
      {"with empty ones", {span(""), span(first), span(""), span(second), span("c"), span("")}, true},
      {"split otherwise", {span(head), span(rest)}, true},
      {"one piece differs", {span(first), span(changed), span("c")}, false},
      {"the last piece differs", {span(first), span(second), span("C")}, false},
      {"a piece too few", {span(first), span(second)}, false},
      {"a byte too many", {span(first), span(second), span("cc")}, false},
      {"pieces out of order", {span(second), span(first), span("c")}, false},
      {"no pieces", {}, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FileHolds(m_strFile, test.pieces), test.bHolds) << test.name;
  }
  ReplaceFile(m_strFile, "");
  EXPECT_TRUE(FileHolds(m_strFile, std::vector<TByteSpan>{}));
  EXPECT_TRUE(FileHolds(m_strFile, std::vector<TByteSpan>{span("")}));
  EXPECT_FALSE(FileHolds(m_Folder.Path("missing.dat"), std::vector<TByteSpan>{}));
}

TEST_F(Files, AFailedReplacementLeavesNothingBehind) {
  ForceDirectories(m_strFile);
  EXPECT_THROW(ReplaceFile(m_strFile, "x"), EFCreateError);
  EXPECT_THAT(ListFiles(m_Folder.Path()), testing::IsEmpty());
  EXPECT_THROW(ReadFileBytes(m_Folder.Path("missing")), EFOpenError);
}

TEST_F(Files, ListingsAreFilteredAndSorted) {
  for (const char* name : {"b.LOG", "C.log", "a.log", "a.txt", "sub.log/d.log"}) ReplaceFile(m_Folder.Path(name), name);
  EXPECT_THAT(Names(ListFiles(m_Folder.Path(), "*.log")), ElementsAre("a.log", "b.LOG", "C.log"));
  EXPECT_THAT(Names(ListDirectories(m_Folder.Path())), ElementsAre("sub.log"));
  EXPECT_THAT(ListFiles(m_Folder.Path("missing")), testing::IsEmpty());

  EXPECT_TRUE(CopyFile(m_Folder.Path("sub.log/d.log"), m_Folder.Path("a.txt")));
  EXPECT_TRUE(DeleteDirectoryTree(m_Folder.Path("sub.log")));
  EXPECT_FALSE(CopyFile(m_Folder.Path("sub.log/d.log"), m_Folder.Path("a.txt")));
  EXPECT_EQ(ReadFileText(m_Folder.Path("a.txt")), "sub.log/d.log");
}

TEST_F(Files, AnExclusiveOpenKeepsASecondOneFromEmptyingTheFile) {
  std::optional<TFile> owner(std::in_place, m_strFile, TFileMode::fmCreate, TFileShare::fsExclusive);
  owner->Write("kept");
  EXPECT_THROW(TFile(m_strFile, TFileMode::fmCreate, TFileShare::fsExclusive), EFCreateError);
  EXPECT_EQ(ReadFileText(m_strFile), "kept");
  owner.reset();
  EXPECT_EQ(TFile(m_strFile, TFileMode::fmCreate, TFileShare::fsExclusive).Size(), 0);
}

// Whether the disk has begun on a range is the system's to schedule and no test can wait on it; what holds on every
// file system is that the request is taken for a written range and that the bytes come through the flush whole.
TEST_F(Files, AWriteBackAskedForAWrittenRangeIsTakenAndTheFlushLeavesTheBytesWhole) {
  constexpr std::size_t kRun = 1'048'576;
  TBytes bytes(4 * kRun);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 4096);
  TFile file(m_strFile, TFileMode::fmCreate);
  file.Write(TByteSpan(bytes).first(3 * kRun));
  EXPECT_TRUE(file.StartWriteBack(kRun, kRun));
  file.Write(TByteSpan(bytes).subspan(3 * kRun));
  EXPECT_TRUE(file.StartWriteBack(3 * kRun, kRun));
  file.Flush();
  EXPECT_EQ(ReadFileBytes(m_strFile), bytes);
}

TEST_F(Files, AWriteBackThatTheSystemCannotStartIsOnlyReported) {
  TFile device("/dev/null", TFileMode::fmOpenReadWrite);
  device.Write("gone");
  EXPECT_FALSE(device.StartWriteBack(0, 4));
  TFile file(m_strFile, TFileMode::fmCreate);
  file.Write("kept");
  EXPECT_FALSE(file.StartWriteBack(0, -1));
  EXPECT_TRUE(file.StartWriteBack(0, 0));
  file.Flush();
  EXPECT_EQ(ReadFileText(m_strFile), "kept");
}

TEST_F(Files, AppendSeekAndShortRead) {
  TFile(m_strFile, TFileMode::fmAppend).Write("abc");
  TFile(m_strFile, TFileMode::fmAppend).Write("def");
  TFile file(m_strFile, TFileMode::fmOpenOrCreate);
  file.Seek(2);
  file.Write("X");
  TBytes rest(10);
  EXPECT_EQ(file.Read(rest), 3u);
  file.Resize(5);
  EXPECT_EQ(ReadFileText(m_strFile), "abXde");
}

TEST_F(Files, ModificationTimeRoundTrips) {
  ReplaceFile(m_strFile, "12345");
  ASSERT_TRUE(SetFileModifiedTime(m_strFile, 45'000.5));
  EXPECT_DOUBLE_EQ(GetFileInfo(m_strFile)->dtModified, 45'000.5);
  EXPECT_EQ(GetFileInfo(m_strFile)->nSize, 5);
}

TEST_F(Files, APrivateFileIsNeverOverwritten) {
  EXPECT_TRUE(CreatePrivateFile(m_strFile, AsBytes("first")));
  EXPECT_FALSE(CreatePrivateFile(m_strFile, AsBytes("second")));
  EXPECT_EQ(ReadFileText(m_strFile), "first");
  EXPECT_EQ(ListFiles(m_Folder.Path()).size(), 1u);
}

TEST(Resources, EveryFileOfTheFolderIsEmbeddedByteForByte) {
  const std::filesystem::path root = VELMAR_RESOURCE_DIR;
  std::size_t count = 0;
  std::error_code noFolder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, noFolder)) {
    if (!entry.is_regular_file()) continue;
    ++count;
    EXPECT_EQ(FindResource(UpperCase(entry.path().lexically_relative(root).string())), ReadFileText(entry.path()));
  }
  EXPECT_EQ(ListResources("").size(), count);
  EXPECT_EQ(FindResource("missing"), std::nullopt);
  EXPECT_THAT(ListResources("translat"), testing::IsEmpty());
}

TEST(Settings, FoldersDefaultToTheLibrarysOwn) {
  const TTempDataFolder restoresSettings;
  const TScopedEnvironment data("VELMAR_DATA_DIR", std::nullopt);
  const TScopedEnvironment config("VELMAR_CONFIG_DIR", "");
  LoadSettings();
  EXPECT_EQ(DataDirectory(), ExtractFilePath(ExecutablePath()));
  EXPECT_EQ(ConfigDirectory(), ExtractFilePath(ExecutablePath()) + "config/");
}

TEST(Settings, InstalledLibrariesLieInLibraryFolders) {
  const std::pair<std::string_view, bool> cases[] = {
      {"/usr/lib/", true},
      {"/usr/lib64/", true},
      {"/lib", true},
      {"/opt/velmar/lib/", true},
      {"/usr/lib/x86_64-linux-gnu/", true},
      {"/home/ana/.local/lib/arm-linux-gnueabihf/", true},
      {"/tmp/unpacked/usr/lib64/x86_64-pc-linux-gnu", true},
      // a build tree, a host's own folders, a folder of its own under a library folder, and look-alikes
      {"/work/velmar/build/dev/", false},
      {"/opt/host/", false},
      {"/opt/host/bin/", false},
      {"/usr/lib/velmar/", false},
      {"/usr/lib/x86_64-linux-gnu/velmar/", false},
      {"/usr/x86_64-linux-gnu/", false},
      {"/usr/lib/sub/x86_64-linux-gnu/", false},
      {"/usr/lib/x86_64-gnu/", false},
      {"/usr/lib/x86_64-linux-gnu.old/", false},
      {"/usr/lib/X86_64-Linux-Gnu/", false},
      {"/usr/lib32/", false},
      {"/usr/libexec/", false},
      {"/usr/Lib/", false},
      {"/opt/mylib/", false},
      {"/", false},
  };
  for (const auto& [folder, expected] : cases) EXPECT_EQ(IsLibraryFolder(folder), expected) << folder;
}

// Installed, the library takes the user's folders; anywhere else it keeps to its own.
TEST(Settings, AnInstalledLibraryTakesTheUsersFolders) {
  const TTempDataFolder temporary;
  const std::string home = temporary.Path("home/ana");
  std::filesystem::create_directories(home);
  std::filesystem::permissions(home, std::filesystem::perms(0755));
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const std::string registered = user->pw_dir;
  const struct {
    std::optional<std::string> Home, DataHome, ConfigHome;
    std::string strLibrary, strData, strConfig;
  } cases[] = {
      {home, std::nullopt, std::nullopt, "/usr/lib/x86_64-linux-gnu/", home + "/.local/share/velmar/",
       home + "/.config/velmar/"},
      {home, "/x/data", "/x/config/", "/usr/lib64/", "/x/data/velmar/", "/x/config/velmar/"},
      // relative ones are not valid, and empty ones unset
      {home, "x/data", "", "/opt/velmar/lib/", home + "/.local/share/velmar/", home + "/.config/velmar/"},
      // with no home in the environment, the password database's
      {std::nullopt, std::nullopt, std::nullopt, "/usr/lib/", registered + "/.local/share/velmar/",
       registered + "/.config/velmar/"},
      {"", "/x/data", std::nullopt, "/usr/lib/", "/x/data/velmar/", registered + "/.config/velmar/"},
      {home, "/x/data", "/x/config", "/work/velmar/build/dev/", "/work/velmar/build/dev/",
       "/work/velmar/build/dev/config/"},
  };
  for (const auto& [homeVariable, dataHome, configHome, library, data, config] : cases) {
    SCOPED_TRACE(library + " HOME=" + homeVariable.value_or("(unset)"));
    const TScopedEnvironment homeScope("HOME", homeVariable);
    const TScopedEnvironment dataScope("XDG_DATA_HOME", dataHome);
    const TScopedEnvironment configScope("XDG_CONFIG_HOME", configHome);
    const TDefaultFolders folders = DefaultFolders(library);
    EXPECT_EQ(folders.strData, data);
    EXPECT_EQ(folders.strConfig, config);
  }

  // Made by the library, they and the folders above them that were missing are the user's alone.
  const TScopedEnvironment homeScope("HOME", home);
  const TScopedEnvironment dataScope("XDG_DATA_HOME", std::nullopt);
  ForceDirectories(DefaultFolders("/usr/lib/").strData);
  for (const char* made : {"/.local", "/.local/share", "/.local/share/velmar"}) {
    EXPECT_EQ(PermissionsOf(home + made), std::filesystem::perms(0700)) << made;
  }
  EXPECT_EQ(PermissionsOf(home), std::filesystem::perms(0755));
}

// A user that neither the environment nor the password database gives a home.
TEST(Settings, WithoutAnyHomeAnInstalledLibraryKeepsToItsOwnFolder) {
  constexpr std::uint32_t c_nUnknownUser = 2'000'000'000;
  ASSERT_EQ(getpwuid(c_nUnknownUser), nullptr);
  const TScopedEnvironment home("HOME", std::nullopt);
  const TScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
  const TScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
  const TProcessTakenFor unknown(c_nUnknownUser);
  const TDefaultFolders folders = DefaultFolders("/usr/lib/");
  EXPECT_EQ(folders.strData, "/usr/lib/");
  EXPECT_EQ(folders.strConfig, "/usr/lib/config/");
}

TEST(Settings, ValuesAreTypedAndABrokenFileIsReportedWithoutItsContent) {
  const TTempDataFolder folder;
  EXPECT_EQ(SettingsError(), "");
  folder.WriteConfig("settings.json", R"({"updates": {"url": "https://a", "on": true}, "port": 5})");
  EXPECT_EQ(SettingText("updates.url"), "https://a");
  EXPECT_TRUE(SettingBool("updates.on", false));
  EXPECT_EQ(SettingInteger("port", 0), 5);
  EXPECT_EQ(SettingText("port", "fallback"), "fallback");

  folder.WriteConfig("settings.json", R"({"port": 5, "key": "secret)");
  EXPECT_EQ(SettingInteger("port", 0), 0);
  EXPECT_THAT(SettingsError(), testing::AllOf(HasSubstr("invalid JSON"), testing::Not(HasSubstr("secret"))));

  folder.WriteConfig("settings.json", R"([{"port": 5}])");
  EXPECT_EQ(SettingInteger("port", 0), 0);
  EXPECT_THAT(SettingsError(), HasSubstr("settings.json: not a JSON object"));
}

}  // namespace
}  // namespace velmar
