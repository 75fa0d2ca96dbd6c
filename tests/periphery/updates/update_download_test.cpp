// Downloading and installing an offered version, against loopback download hosts.
#include <gtest/gtest.h>

#include <condition_variable>

#include "core/registry_keys.h"
#include "core/user_folder.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/zip_archive.h"
#include "update_fixture.h"

namespace velmar::test {
namespace {

using updater::TUpdateStatus;

std::string MD5(std::string_view text) { return HexDigest(THashAlgorithm::haMD5, text); }

nlohmann::json Listed(std::string_view file, std::string_view content, std::size_t size, std::string_view url) {
  return {{"file", file}, {"md5", MD5(content)}, {"size", size}, {"url", url}};
}

class UpdateDownload : public UpdateManagerTest {
 protected:
  // An archive of these entries, each of its text.
  std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& path) {
    ForceDirectories(ExtractFilePath(path));
    TZipWriter zip(path);
    int n = 0;
    for (const auto& [name, content] : entries) {
      const std::string source = m_Folder.Path("sources/" + std::to_string(n++));
      ReplaceFile(source, content);
      zip.AddFile(source, name);
    }
    zip.Close();
    return ReadFileText(path);
  }
  std::string Data(std::string_view name) const { return JoinPath(GetUserDirPath(), name); }
  std::string Download(std::string_view name) const { return m_Manager->Path() + std::string(name); }
  std::string Registry(std::string_view name) const {
    return TRegIniFile(ProgramRegistryKey()).ReadString("", name, "none");
  }
  std::vector<std::string> ListArchivesLeft() const {
    std::vector<std::string> names;
    for (const TFileInfo& file : ListFiles(m_Manager->Path(), "*.zip*")) names.push_back(file.strName);
    for (const TFileInfo& folder : ListDirectories(m_Manager->Path())) {
      for (const TFileInfo& file : ListFiles(folder.strPath, "*.zip*")) names.push_back(file.strName);
    }
    return names;
  }
  void DownloadAll() {
    Handle(TMessage(WM_DOWNLOAD_UPDATE));
    ASSERT_TRUE(PumpUntilMain(WM_DOWNLOAD_UPDATE_RETURN)) << m_Log.Text();
  }
};

// The manifest's own copy: the check has drawn the 0.7 host; a file that always fails is then asked of it, of the
// 0.3 host, and twice of the reserve, each choice of which finds no other host.
TEST_F(UpdateDownload, AFileThatAlwaysFailsTriesEveryHostThenGivesUp) {
  TUpdateHost first{m_Authority}, second{m_Authority}, reserve{m_Authority};
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.lstProviderHosts = {first.Host(), second.Host(), reserve.Host()};
  Make(setup);
  first.Serve("/version/", {200, OfferedVersion({Listed("FileUpd.exe", "new", 10, "files/FileUpd.exe.zip")})});
  Handle(TMessage(WM_VERIFY_UPDATE));
  Pump();
  ASSERT_EQ(m_Manager->UpdateResult(), TUpdateQueryResult::uqAvailable) << m_Log.Text();
  DownloadAll();

  const std::string file = "/files/FileUpd.exe.zip";
  EXPECT_EQ(first.Paths(), (std::vector<std::string>{"/version/velmardll/beta/1.0.0.1/to/latest/en-US_x64", file}));
  EXPECT_EQ(second.Paths(), std::vector<std::string>{file});
  EXPECT_EQ(reserve.Paths(), (std::vector<std::string>{file, file}));
  EXPECT_EQ(Answer(WM_DOWNLOAD_UPDATE_RETURN),
            std::make_tuple(false, std::string("Connection Error. StatusCode=500 Reason=\"Not OK\"")));
  EXPECT_EQ(CountMain(WM_DOWNLOAD_UPDATE_RETURN), 1);
  EXPECT_EQ(m_Log.Count("TNewUpdateManager.TryChooseFileProvider: [SingleProvider]"), 2);
  EXPECT_EQ(m_Log.Count("TNewUpdateManager.DownloadFileDone: [Fail] | FileName=\"FileUpd.exe\""), 4);
  EXPECT_EQ(m_Manager->UpdateStatus(), TUpdateStatus::usError);
  EXPECT_TRUE(ListFiles(m_Manager->Path()).empty());
  EXPECT_EQ(Registry("UpdateVersion"), "1.0.0.1");
  EXPECT_EQ(Registry("NewUpdateVersion"), "2.0.0.0");
  EXPECT_FALSE(m_Log.Contains("[Completed]"));
}

TEST_F(UpdateDownload, ASizeOtherThanListedIsAFailureDespiteTheStatus) {
  TUpdateHost only{m_Authority};
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = m_Version.Url();
  setup.Hosts.lstProviderHosts = {only.Host()};
  Make(setup);
  only.Serve("/f.zip", {200, "0123456789"});
  Offer({Listed("f.dll", "x", 11, "f.zip")});
  DownloadAll();
  EXPECT_FALSE(std::get<0>(Answer(WM_DOWNLOAD_UPDATE_RETURN)));
  EXPECT_EQ(only.Paths().size(), 3U) << "the only host, once and then twice more";
  EXPECT_TRUE(m_Log.Contains("FileSize=11 HttpStatusCode=200 HttpContentLen=10 HttpRcvdCount=10"));
}

TEST_F(UpdateDownload, FetchesOnlyWhatIsMissingThenInstallsIt) {
  TUpdateHost host{m_Authority};
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = m_Version.Url();
  setup.Hosts.strDefaultDownloadHost = host.Host();
  setup.Hosts.lstNeverDownloadMD5 = {"  ", MD5("never")};
  Make(setup);
  const std::string updater = Zip({{"FileUpd.exe", "new updater"}}, m_Folder.Path("served/u.zip"));
  const std::string library = Zip({{"a.dll", "library"}}, m_Folder.Path("served/a.zip"));
  host.Serve("/u.zip", {200, updater});
  host.Serve("/a.zip", {200, library});
  ReplaceFile(Data("same.dll"), "same");
  ReplaceFile(Data("FileUpd.exe"), "old updater");
  Offer({Listed("FileUpd.exe", "new updater", updater.size(), "u.zip"),
         Listed("bin/a.dll", "library", library.size(), "a.zip"),
         Listed("same.dll", "same", 4, "same.zip"),
         Listed("never.dll", "never", 5, "never.zip"),
         {{"file", "other.dll"}, {"md5", MD5("o")}, {"size", 1}, {"url", "o.zip"}, {"install", true}}});
  DownloadAll();
  EXPECT_EQ(Answer(WM_DOWNLOAD_UPDATE_RETURN), std::make_tuple(true, std::string()));
  EXPECT_EQ(host.Paths(), (std::vector<std::string>{"/a.zip", "/u.zip"})) << "from the end of the list";
  EXPECT_TRUE(m_Log.Contains("Updater will download 2 files from the list (unfiltered = 5 items)"));
  EXPECT_EQ(ReadFileText(Download("bin/a.dll.zip")), library);
  for (TMessage& message : m_lstMain) {
    if (message.ID() == WM_DOWNLOAD_PROGRESS_RETURN) {
      EXPECT_LE(std::get<1>(message.Get<std::int64_t, std::int32_t>()), 70);
    }
  }
  EXPECT_TRUE(m_Log.Contains("TNewUpdateManager.DownloadFileDone: [Completed]"));
  EXPECT_EQ(Registry("NewUpdateVersion"), "2.0.0.0");

  Handle(TMessage(WM_INSTALL_UPDATE));
  ASSERT_TRUE(PumpUntilMain(WM_INSTALL_UPDATE_RETURN));
  EXPECT_EQ(Answer(WM_INSTALL_UPDATE_RETURN), std::make_tuple(true, std::string())) << m_Log.Text();
  EXPECT_EQ(ReadFileText(Data("FileUpd.exe")), "new updater");
  EXPECT_EQ(ReadFileText(Download("bin/a.dll")), "library");
  EXPECT_FALSE(FileExists(Download("FileUpd.exe")));
  EXPECT_TRUE(ListArchivesLeft().empty());
  EXPECT_EQ(m_Manager->UpdateStatus(), TUpdateStatus::usInstalled);
  EXPECT_TRUE(
      m_Log.Contains("TNewUpdateManager.InstallUpdate : Install finalizado. Result = True. UpdateStatus = "
                     "usInstalled"));
}

TEST_F(UpdateDownload, NothingMissingEndsAtOnce) {
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = m_Version.Url();
  Make(setup);
  ReplaceFile(Data("same.dll"), "same");
  Offer({Listed("same.dll", "same", 4, "same.zip")});
  DownloadAll();
  EXPECT_EQ(Answer(WM_DOWNLOAD_UPDATE_RETURN), std::make_tuple(true, std::string()));
  EXPECT_EQ(m_Version.Paths().size(), 1U) << "the check alone";
}

TEST_F(UpdateDownload, ANameThatLeavesTheUpdateFolderFailsTheRun) {
  TUpdateHost host{m_Authority};
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = m_Version.Url();
  setup.Hosts.strDefaultDownloadHost = host.Host();
  Make(setup);
  Offer({Listed("a.dll", "a", 1, "a.zip"), Listed("../evil.dll", "e", 1, "e.zip")});
  DownloadAll();
  EXPECT_EQ(Answer(WM_DOWNLOAD_UPDATE_RETURN), std::make_tuple(false, std::string("File ..\\evil.dll is corrupted.")));
  EXPECT_TRUE(host.Paths().empty());
}

// The host holds the file back until the user has aborted; the run then ends as cancelled, and nothing is retried.
TEST_F(UpdateDownload, AnAbortedRunEndsAsCanceled) {
  std::mutex lock;
  std::condition_variable changed;
  bool asked = false;
  bool released = false;
  THttpsServer slow(m_Authority.Issue(), [&](const TSeenHttpRequest&) {
    std::unique_lock held(lock);
    asked = true;
    changed.notify_all();
    changed.wait(held, [&] { return released; });
    return THttpAnswer{200, "x"};
  });
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = m_Version.Url();
  setup.Hosts.strDefaultDownloadHost = "127.0.0.1:" + std::to_string(slow.Port());
  Make(setup);
  Offer({Listed("a.dll", "x", 1, "a.zip")});
  Handle(TMessage(WM_DOWNLOAD_UPDATE));
  ASSERT_TRUE(PumpUntil([&] {
    const std::scoped_lock held(lock);
    return asked;
  }));
  Handle(TMessage(WM_ABORT_UPDATE));
  ASSERT_TRUE(PumpUntilMain(WM_DOWNLOAD_UPDATE_RETURN));
  {
    const std::scoped_lock held(lock);
    released = true;
  }
  changed.notify_all();
  EXPECT_EQ(Answer(WM_DOWNLOAD_UPDATE_RETURN), std::make_tuple(false, std::string("Update Canceled.")));
  EXPECT_EQ(CountMain(WM_DOWNLOAD_UPDATE_RETURN), 1);
  EXPECT_TRUE(m_Log.Contains("TNewUpdateManager.WMAbortUpdate : Update abortado pelo usuário"));
  EXPECT_EQ(m_Statistics.Named("UpdateAborted"), std::vector<std::string>{"1.0.0.1||"});
  EXPECT_TRUE(m_Statistics.Named("FileDownloadFail").empty()) << "a cancelled file is no failure";
  EXPECT_EQ(m_Manager->UpdateStatus(), TUpdateStatus::usError);
}

// Every unpacked file must be a listed one with its digest, or nothing is moved and the install fails.
TEST_F(UpdateDownload, InstallsOnlyListedFilesWithTheirDigests) {
  TUpdateManagerSetup setup = BaseSetup();
  setup.Hosts.strVersionURL = m_Version.Url();
  Make(setup);
  Offer({Listed("FileUpd.exe", "new updater", 1, "u.zip"), Listed("locked.dll", "locked", 1, "l.zip"),
         Listed("sub\\b.dll", "b", 1, "b.zip")});
  const std::string denied = "Erro ao escrever arquivo. Acesso negado.";
  struct TCase {
    std::string strName;
    std::vector<std::pair<std::string, std::string>> lstEntries;
    std::string strArchive = "FileUpd.exe.zip";
    bool bResult = false;
    std::string strError;
  } cases[] = {
      {"an entry that climbs out",
       {{"../x", "x"}, {"FileUpd.exe", "new updater"}},
       "FileUpd.exe.zip",
       false,
       "File ../x is corrupted."},
      {"an absolute entry", {{"/tmp/x", "x"}}, "FileUpd.exe.zip", false, "File /tmp/x is corrupted."},
      {"a wrong digest", {{"FileUpd.exe", "tampered"}}, "FileUpd.exe.zip", false, "File FileUpd.exe is corrupted."},
      {"an unlisted file",
       {{"FileUpd.exe", "new updater"}, {"other.dll", "o"}},
       "FileUpd.exe.zip",
       false,
       "File other.dll is corrupted."},
      {"a listed name in another folder", {{"b.dll", "b"}}, "FileUpd.exe.zip", false, "File b.dll is corrupted."},
      {"an entry that cannot be written",
       {{"locked.dll", "locked"}, {"FileUpd.exe", "new updater"}},
       "FileUpd.exe.zip",
       false,
       denied},
      {"the listed files", {{"FileUpd.exe", "new updater"}}, "FileUpd.exe.zip", true, ""},
      {"a folder of the list", {{"b.dll", "b"}}, "sub/b.dll.zip", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.strName);
    DeleteDirectoryTree(m_Manager->Path());
    ForceDirectories(m_Manager->Path() + "locked.dll/held");
    ReplaceFile(Data("FileUpd.exe"), "old updater");
    Zip(c.lstEntries, Download(c.strArchive));
    m_lstMain.clear();
    Handle(TMessage(WM_INSTALL_UPDATE));
    ASSERT_TRUE(PumpUntilMain(WM_INSTALL_UPDATE_RETURN));
    EXPECT_EQ(Answer(WM_INSTALL_UPDATE_RETURN), std::make_tuple(c.bResult, c.strError));
    EXPECT_EQ(ReadFileText(Data("FileUpd.exe")),
              c.bResult && c.strArchive == "FileUpd.exe.zip" ? "new updater" : "old updater");
    EXPECT_FALSE(FileExists(m_Folder.Path("x")));
    EXPECT_FALSE(FileExists("/tmp/x") && ReadFileText("/tmp/x") == "x");
    EXPECT_FALSE(FileExists(Download("FileUpd.exe")) && ReadFileText(Download("FileUpd.exe")) == "tampered");
    EXPECT_FALSE(FileExists(Download("other.dll")));
    EXPECT_TRUE(ListArchivesLeft().empty());
    EXPECT_EQ(m_Manager->UpdateStatus(), c.bResult ? TUpdateStatus::usInstalled : TUpdateStatus::usError);
  }
  // The entry that could not be written did not keep the next one from being unpacked.
  EXPECT_EQ(ReadFileText(Download("sub/b.dll")), "b");
}

}  // namespace
}  // namespace velmar::test
