#include "api/installation.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/build_profile.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/registry_config.h"
#include "core/safe_post.h"
#include "core/user_folder.h"
#include "logging/exception_capture.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/ports/data_loader.h"
#include "platform/encodings.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TVelmarStatisticType;
using TNames = std::vector<std::string>;

constexpr std::string_view c_strMarks = "MainForm";

void IgnoreError(const std::string& /*error*/) {}

// The new updater records the version that it installed.
void ReportNewUpdate(const std::string& from, const std::string& to) {
  const bool succeeded = to == GetVersionText();
  SendStatistic(stUpdateRestart, from, to, BoolToStr(succeeded));
  const TLogCategory& log = succeeded ? AppendLogUpdater : AppendLogError;
  log("TInitializationManager.VerifyInstall : (Novo Updater) {} Version={}. Update Version={}",
      succeeded ? "UpdateSuccess" : "UpdateFail", from, to);
}

// The old one records only the version that it started from.
void ReportOldUpdate(const std::string& from) {
  if (from != GetVersionText()) {
    AppendLogUpdater("TInitializationManager.VerifyInstall : (Antigo Updater) UpdateSuccess");
    SendStatistic(stUpdateOldSuccess, from, GetVersionText());
  } else {
    AppendLogError("TInitializationManager.VerifyInstall : (Antigo Updater) UpdateFail Version={}", from);
    SendStatistic(stUpdateFail, from);
  }
}

std::optional<std::string> FindRecentStackOverflowLog() {
  constexpr int c_nDaysBack = 3;
  for (int age = 0; age <= c_nDaysBack; ++age) {
    const std::string day = FormatDateTime("yyyy_mm_dd", IncDay(Now(), -age));
    std::string path = JoinPath(GetUserDirPath(), "Logs/LogStackOverflow_" + day + ".log");
    if (FileExists(path)) return path;
  }
  return std::nullopt;
}

void SendStackOverflow() {
  GuardedSilent("TInitializationManager.SendStackOverflow: ", [] {
    const auto path = FindRecentStackOverflowLog();
    if (!path) return;
    std::vector<std::string> lines;
    const auto read = [&] { lines = SplitLines(SanitizeUtf8(ReadFileText(*path))); };
    if (!GuardedLog("TInitializationManager.SendStackOverflow: Error reading=", read)) return;
    SafePostThreadMessage(g_ExceptionThreadID, WM_SEND_STACK_OVERFLOW, TExceptionStackRec{}, std::move(lines));
  });
}

void CheckCloseCrash(const TRegIniFile& key, TPreviousRun& previous) {
  previous.bCloseCrash = key.ReadBool(c_strMarks, "CloseCrash", false);
  if (previous.bCloseCrash) {
    AppendLogError("TInitializationManager.VerifyInstall : CloseCrash");
    previous.bStackOverflow = key.ReadBool(c_strMarks, "StackOverflow", false);
    if (previous.bStackOverflow) {
      AppendLogError("TInitializationManager.VerifyInstall : StackOverflow");
      GuardedLog("TInitializationManager.VerifyInstall: ", SendStackOverflow);
    }
    if (!IsDeveloperMode()) SendStatistic(stCloseCrash, BoolToStr(previous.bStackOverflow));
    SafePostThreadMessage(g_FilesThreadID, WM_CHECK_CLOSE_CRASH_REASON);
  }
  key.WriteBool(c_strMarks, "CloseCrash", true);
  key.WriteBool(c_strMarks, "StackOverflow", false);
}

void CheckLoginCrash(const TRegIniFile& key, TPreviousRun& previous) {
  previous.bLoginCrash = key.ReadBool(c_strMarks, "LoginCrash", false);
  if (!previous.bLoginCrash) return;
  if (!IsDeveloperMode()) SendStatistic(stLoginCrash, "");
  AppendLogError("TInitializationManager.VerifyInstall: [LoginCrash]");
}

// A section's name is two digits and a title.
std::string TitleOf(std::string_view section) { return Utf16Substr(section, 2); }

TNames Renumbered(TNames names) {
  int number = 0;
  for (std::string& name : names) name = fmt::format("{:02}{}", number++, TitleOf(name));
  return names;
}

TNames MadeUnique(TNames names) {
  for (auto first = names.begin(); first != names.end(); ++first) {
    const std::string title = TitleOf(*first);
    int duplicates = 0;
    for (auto later = first + 1; later != names.end(); ++later) {
      if (TitleOf(*later) == title) *later += fmt::format("_{}", ++duplicates);
    }
  }
  return names;
}

void OrganizeSections(std::string_view operation, const TRegistryKey& key) {
  int step = 0;
  const auto nextFailure = [&] { return fmt::format("TInitializationManager.{}: Exception {}=", operation, ++step); };
  for (const auto rename : {Renumbered, MadeUnique}) {
    TNames names;
    GuardedLog(nextFailure(), [&] { names = key.SubKeyNames(); });
    GuardedLog(nextFailure(), [&] {
      const TNames newNames = rename(names);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (newNames[i] != names[i]) key.SubKey(names[i]).MoveTo(key.SubKey(newNames[i]));
      }
    });
  }
}

}  // namespace

TPreviousRun VerifyInstall() {
  TPreviousRun previous;
  std::string updateVersion;
  const auto verify = [&] {
    const TRegIniFile key(ProgramRegistryKey());
    updateVersion = key.ReadString("", "UpdateVersion", "");
    const std::string newUpdateVersion = key.ReadString("", "NewUpdateVersion", "");
    key.WriteString("", "UpdateVersion", "");
    key.WriteString("", "NewUpdateVersion", "");
    if (!newUpdateVersion.empty()) {
      ReportNewUpdate(updateVersion, newUpdateVersion);
    } else if (!updateVersion.empty()) {
      ReportOldUpdate(updateVersion);
    }
    CheckCloseCrash(key, previous);
    CheckLoginCrash(key, previous);
  };
  Guarded(verify, [&](const std::string& error) {
    const std::string text = fmt::format(
        "TInitializationManager.VerifyInstall : Version={} FreshInstall=False CloseCrash={} LoginCrash={} "
        "IsDeveloper={} Error={}",
        updateVersion, BoolToStr(previous.bCloseCrash), BoolToStr(previous.bLoginCrash), BoolToStr(IsDeveloperMode()),
        error);
    AppendLogError(text);
    TExceptionObject::SilentException(&previous, text);
  });
  return previous;
}

void OrganizeLayouts() { OrganizeSections("OrganizeLayouts", TRegistryKey(RegistryKeys().strLayoutGraphic)); }

void OrganizeMarketView() { OrganizeSections("OrganizeMarketView", TRegistryKey(RegistryKeys().strMarketView)); }

void DeleteAlarmReferences() {
  constexpr std::string_view c_strDone = "DeletedAlarmsReferences";
  if (!g_DataLoaderDS.load() || ReadRegBool(ProgramRegistryKey(), c_strDone, false)) return;
  Guarded([] { DeleteFile(JoinPath(GetUserDirPath(), "database/alarms/alarm2.dat")); }, IgnoreError);
  WriteRegBool(ProgramRegistryKey(), c_strDone, true);
}

TDateTime LoadFirstLoginDate() {
  TDateTime date = EncodeDate(2099, 12, 31);
  const auto load = [&] {
    const TRegistryKey key(ProgramRegistryKey());
    const auto stored = key.ReadDouble("FirstLoginDate");
    if (!stored) key.WriteDouble("FirstLoginDate", date);
    AppendLogVelmar("FirstLoginDate={}", DateTimeToStr(stored.value_or(date)));
    date = stored.value_or(date);
  };
  Guarded(load, IgnoreError);
  return date;
}

void SendMonitorInformation() {
  GuardedSilent("TInitializationManager.SendMonitorInformation ", [] {
    constexpr std::string_view c_strPath = "Software\\Brivanto\\Monitors";
    if (!TRegistryKey(c_strPath).Exists()) return;
    const TRegIniFile monitors(c_strPath);
    int left = monitors.ReadInteger("", "Count", 0);
    for (const std::string& monitor : monitors.Key().SubKeyNames()) {
      if (left-- <= 0) return;
      const auto read = [&](std::string_view name) { return monitors.ReadInteger(monitor, name, 0); };
      SendStatistic(stMonitorInfo, BoolToStr(read("Primary") == 1), fmt::format("{}x{}", read("Width"), read("Height")),
                    std::to_string(read("PPI")));
    }
  });
}

void RegisterUninstall() {
  const auto write = [] {
    constexpr std::int32_t c_nBrazilianPortuguese = 1046;
    const std::string folder = GetUserDirPath();
    const TRegistryKey key(RegistryKeys().strUninstall);
    key.WriteString("DisplayName", fmt::format("Brivanto {}", c_strProductName));
    key.WriteString("DisplayIcon", folder + "velmarchart.exe");
    key.WriteString("DisplayVersion", GetVersionText());
    key.WriteString("InstallLocation", folder);
    key.WriteString("Publisher", "Brivanto");
    key.WriteString("URLInfoAbout", SettingText("product.url"));
    key.WriteInteger("NoModify", 1);
    key.WriteInteger("NoRepair", 1);
    key.WriteInteger("Language", c_nBrazilianPortuguese);
    key.WriteString("Version", GetVersionText());
    key.WriteString("UninstallString", "\"" + folder + "Desinstalar.exe\"");
  };
  Guarded(write, IgnoreError);
}

}  // namespace velmar
