#include "core/user_folder.h"

#include <atomic>

#include "core/registry_keys.h"
#include "logging/log.h"
#include "platform/files.h"
#include "platform/settings.h"

namespace velmar {
namespace {

// Of the folder that was made last: a later initialisation may name another one.
std::atomic<std::size_t> g_nMadeFolderHash = 0;

// Every entry that the library, or a version before it, writes directly in the folder. What lies below them is all
// its own.
constexpr std::string_view c_arOwnEntries[] = {
    // logs, dumps and the error report
    "Logs", "Erro.log",
    // preferences and the key that protects what they keep
    "registry.db", "registry.db-*", "protection.key",
    // series, assets, icons, chat, notifications, strategies, alarms; routing, wallets and baskets
    "database", "roteamento", "Roteamento", "Profile",
    // server lists as the Info server sent them
    "ServerAddr*.dat", "ReplayServerAddr*.dat", "KrovanSSLServerAddr*.dat", "InfoSSLServerAddr*.dat",
    // exchanges, holidays, time zones, agents, adjustments, market hours and other files of the Info server
    "exchangeinfo.dat", "exchangeinfo2.dat", "holidays.dat", "timezone2.dat", "newagents.dat", "agents.dat", "co.dat",
    "*Agentfiletemp.dat", "cotgridlist.dat", "Cotgridfiletemp.dat", "temp.dat", "NewAdjust.aju", "newInfoReg*.dat",
    "SyntheticAssetList.dat", "SyntheticAssetListV3.dat", "trevaneexportdata.dat", "MarketHours2", "NewMarketHours",
    "SecurityLists",
    // diagnostics, pop-ups, sounds, work files, and what a replacement left when the process was killed
    "ProfileHistory", "PopupManager", "PopupManagerV2", "sons", "temp", ".new*.tmp"};

}  // namespace

std::string GetUserDirPath() {
  std::string folder = DataDirectory();
  if (g_nMadeFolderHash != std::hash<std::string>()(folder)) MakeUserDirPath();
  return folder;
}

void MakeUserDirPath() {
  InitRegistryKeys();
  const std::string folder = DataDirectory();
  ForceDirectories(folder);
  g_nMadeFolderHash = std::hash<std::string>()(folder);
  AppendLogError("MakeUserDirPath Success {}", folder);
}

void MakeUserDirPrivate() { MakeEntriesPrivate(GetUserDirPath(), c_arOwnEntries); }

std::string CreateTempFileName(const std::string& folder) { return CreateUniqueFile(folder, "tmp"); }

}  // namespace velmar
