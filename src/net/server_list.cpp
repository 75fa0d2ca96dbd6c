/*
 * Gives each client a sorted, filtered copy of its service's servers and finds entries in it by
 * number or by weight. LoadFromFile takes the shared snapshot from the cache, AddEntry filters it,
 * and DoSort orders it and computes running weights; if nothing is left, ResetToDefault does the
 * same with the user's own text file. The lookups see just the entries up to the current priority,
 * which IncreasePriority raises. They all rely on the order that DoSort leaves. Only the cache is
 * shared between threads, under its lock.
 */
#include "net/server_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/inverted_file.h"
#include "core/log_text.h"
#include "logging/log_hints.h"
#include "logging/silent_error.h"
#include "net/connection_rules.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Keyed by service alone: the mode of the first reader decides which file is held, until the cache
// is emptied. Lock guards the map and not the lists, which are constant and live on with their
// holders after the map is cleared.
struct TServerListCache {
  std::mutex Lock;
  std::map<BrivantoServiceType, TServerListReadOnly> dctLists;
};

TServerListCache& Cache() {
  // Never destroyed: a host may exit without finalising while our threads still run.
  static TServerListCache& cache = *new TServerListCache;
  return cache;
}

// Runs while GetServerList holds the cache lock, so clients that start together read the file
// once. It must not take that lock itself, as std::mutex is not recursive.
TServerListReadOnly ReadServerFile(BrivantoServiceType service, TConnectionMode mode) {
  const auto path = TConnectionBusinessRules::GetServerFilePath(service, mode);
  auto list = ParseServerList(service, SplitLines(FileExists(path) ? DecryptStringFromFile(path) : ""));
  AppendLogVelmar(
      "TServerListManager.GetServerList: Service={} Mode={} Count={} dtVersion={} MultiRegionID=\"{}\" nVersion={}",
      ServerTypeToStr(service), ConnectionModeToString(mode), list.lstServers.size(),
      DateTimeToLogStr(list.svVersion.dtVersion), list.svVersion.strMultiRegionID, list.svVersion.nVersion);
  return std::make_shared<const TServerList>(std::move(list));
}

// The list that the user writes into the configuration folder.
std::string DefaultServersPath(BrivantoServiceType service) {
  const auto name = UpperCase(TConnectionBusinessRules::GetServerDefaultName(service));
  return JoinPath(ConfigDirectory(), "servers/" + name + ".txt");
}

std::vector<std::string> ReadDefaultServers(BrivantoServiceType service) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  const auto path = DefaultServersPath(service);
  std::string text;
  // A file that cannot be read counts as one without servers.
  if (FileExists(path)) Guarded("TServerListManager.Create", [&] { text = ReadFileText(path); });
  // Otherwise the mark would stick to the first field. A priority "0" would then be four
  // characters long, and ParseServerLine would not see it as a one-digit priority.
  if (text.starts_with(byteOrderMark)) text.erase(0, byteOrderMark.size());

  auto lines = SplitLines(text);
  // Blank lines go here, so that HasDefaultServers is false for a file that holds nothing else.
  std::erase_if(lines, [](const std::string& line) { return TrimView(line).empty(); });
  return lines;
}

// A market-data line names its exchanges in decimal, as "66,1,0".
std::string ExchangeField(TServerExchangeRec exchange) {
  return fmt::format("{},{},{}", exchange.nExchange, exchange.nFeedType, exchange.nAssetType);
}

// Why a client has nowhere to go, and which file gives it a server.
std::string NoServerHint(BrivantoServiceType service, bool bListed, TServerExchangeRec filter) {
  const auto path = DefaultServersPath(service);
  if (!bListed) {
    return fmt::format("No {} server is listed: write them to \"{}\", one a line; VELMAR_CONFIG_DIR names the folder",
                       ServerTypeToStr(service), path);
  }
  // The exchange is a character code: 66 appears as B in the sentence, but the line to add needs
  // the number.
  if (service == BrivantoServiceType::nstZephel && filter.nExchange != 0) {
    return fmt::format("No Zephel server of \"{}\" offers exchange {}: add \"{}\" to the exchanges of a line", path,
                       static_cast<char>(filter.nExchange), ExchangeField(filter));
  }
  return fmt::format("No {} server of \"{}\" can be used: correct the lines that the error log names",
                     ServerTypeToStr(service), path);
}

bool HostAsksForHostNamesOnly() {
  return std::ranges::any_of(CommandLineArguments(),
                             [](const std::string& argument) { return SameText(argument, "-hostnameonly"); });
}

}  // namespace

TServerListManager::TServerListManager(BrivantoServiceType service, TConnectionMode mode, int clientIndex,
                                       TServerExchangeRec filter)
    : m_nstServiceType(service),
      m_seFilterExchange(filter),
      m_Log(service, clientIndex),
      m_bHostnameOnlyParam(HostAsksForHostNamesOnly()),
      m_arDefaultServers(ReadDefaultServers(service)),
      m_cmMode(mode) {
  // Comes last because it may fall back on m_arDefaultServers. Those are read once, so a later
  // edit of the user's file reaches only a new manager.
  LoadFromFile();
}

TServerListReadOnly TServerListManager::GetServerList(BrivantoServiceType service, TConnectionMode mode) {
  const std::lock_guard lock(Cache().Lock);
  auto& list = Cache().dctLists[service];
  // If the read throws, the slot stays null and the next call tries again.
  if (!list) list = ReadServerFile(service, mode);
  return list;
}

void TServerListManager::SetServerList(BrivantoServiceType service, std::span<const std::string> lines) {
  // Parsed before the lock is taken, so readers wait only for the swap. Managers keep their copies
  // until their next LoadFromFile.
  auto list = std::make_shared<const TServerList>(ParseServerList(service, lines));
  const std::lock_guard lock(Cache().Lock);
  Cache().dctLists[service] = std::move(list);
}

void TServerListManager::ChangeConnectionType() {
  Finalize();
  AppendLogVelmar("TServerListManager.ChangeConnectionType: Cleared List");
}

void TServerListManager::Finalize() {
  const std::lock_guard lock(Cache().Lock);
  Cache().dctLists.clear();
}

void TServerListManager::LoadFromFile() {
  m_lstServers.clear();
  Guarded(
      [&] {
        const auto list = GetServerList(m_nstServiceType, m_cmMode);
        // Kept even when the built-in servers are used in the end: its multi-region ID then
        // decides how ResetToDefault reads priorities.
        m_svVersion = list->svVersion;
        for (const auto& entry : list->lstServers) AddEntry(entry);
        m_Log("TServerListManager.LoadFromFile: NoFile={}", BoolToStr(list->lstServers.empty()));
      },
      [&](const std::string& error) {
        // Drops a half-copied list, so that the fallback below starts.
        m_lstServers.clear();
        TExceptionObject::SilentException(this, "TServerListManager.LoadFromFile : Error=" + error + " bNoFile=True");
      });
  // Also reached when the filter refused every entry. ResetToDefault sorts for itself.
  if (m_lstServers.empty()) return ResetToDefault();
  DoSort();
}

void TServerListManager::ResetToDefault() {
  m_lstServers.clear();
  const auto defaultPort = TConnectionBusinessRules::GetServerDefaultPort(m_nstServiceType);
  for (const auto& line : m_arDefaultServers) {
    // Guarded line by line, so a bad line costs only itself.
    Guarded([&] { AddEntry(ParseServerLine(line, m_svVersion, defaultPort)); },
            [&](const std::string& error) {
              AppendLogError("TServerListManager.ResetToDefault: Line=\"{}\" | {}", line, error);
            });
  }
  DoSort();
  if (m_lstServers.empty()) AppendLogHint(NoServerHint(m_nstServiceType, HasDefaultServers(), m_seFilterExchange));
}

void TServerListManager::AddEntry(const TServerEntry& entry) {
  if (m_nstServiceType == BrivantoServiceType::nstZephel) {
    if (entry.arExchanges.empty() && IsDeveloperMode()) {
      TExceptionObject::SilentException(
          this, fmt::format("Erro de Cadastro no MD de servidor (AVISAR MD IMEDIATAMENTE) FULL= {}:{}", entry.strIP,
                            entry.nPort));
    }
    // For this service an entry without exchanges is refused whatever the filter; the report above
    // does not save it.
    if (entry.arExchanges.empty() || !ContainsServerExchange(entry.arExchanges, m_seFilterExchange)) return;
  }
  m_lstServers.push_back(entry);
}

// Equal entries keep their order in the file. The running weights go on across priority levels, so
// opening a level needs no new sums. With weights 1 and 3 at priority 0 and 2 at priority 1 they
// are 1, 4 and 6: SumWeight is 4 at first and 6 once priority 1 is open.
void TServerListManager::DoSort() {
  std::ranges::stable_sort(m_lstServers, {},
                           [](const TServerEntry& entry) { return std::pair(entry.nPriority, entry.nWeight); });
  std::int64_t total = 0;
  for (auto& entry : m_lstServers) entry.nCumWeight = total += entry.nWeight;
  m_nCurrentPriority = MinPriority();
}

int TServerListManager::MinPriority() const { return m_lstServers.empty() ? MaxInt : m_lstServers.front().nPriority; }

// The highest priority is that of the last entry, thanks to the sort. Newly opened entries come
// behind the others, so entry numbers already handed out stay valid.
bool TServerListManager::IncreasePriority() {
  if (m_lstServers.empty() || m_nCurrentPriority >= m_lstServers.back().nPriority) return false;
  m_Log("TServerListManager.IncreasePriority: CurrentPriority={}", ++m_nCurrentPriority);
  return true;
}

// The open entries are a prefix of the sorted list: priorities 0, 0, 1, 2 with the current one at
// 1 give the first three. The span is void once the list is reloaded.
std::span<const TServerEntry> TServerListManager::OpenEntries() const {
  return {m_lstServers.begin(),
          std::ranges::upper_bound(m_lstServers, m_nCurrentPriority, {}, &TServerEntry::nPriority)};
}

int TServerListManager::Count() const { return static_cast<int>(OpenEntries().size()); }

std::int64_t TServerListManager::SumWeight() const {
  const auto open = OpenEntries();
  return open.empty() ? 0 : open.back().nCumWeight;
}

// With running weights 1 and 4, the value 1 finds entry 0 and the values 2 to 4 find entry 1, so a
// weight of 3 gets three draws in four. A value above SumWeight gives Count(), which FindEntry
// answers with null.
int TServerListManager::FindIndexByWeight(std::int64_t value) const {
  const auto open = OpenEntries();
  return static_cast<int>(std::ranges::lower_bound(open, value, {}, &TServerEntry::nCumWeight) - open.begin());
}

// Entries of closed levels count as missing. The pointer is good until the list is reloaded.
const TServerEntry* TServerListManager::FindEntry(int entry) const {
  return entry >= 0 && entry < Count() ? &m_lstServers[entry] : nullptr;
}

std::string TServerListManager::GetServerAddressByIndex(int entry) const {
  const auto* server = FindEntry(entry);
  return server ? server->strAddress : "";
}

std::string TServerListManager::GetServerIPByIndex(int entry) const {
  const auto* server = FindEntry(entry);
  return server ? server->strIP : "";
}

std::string TServerListManager::GetServerPortByIndex(int entry) const {
  const auto* server = FindEntry(entry);
  return std::to_string(server ? server->nPort : 0);
}

// Index 4 is the host name of entry 2 and index 5 its IP address. With host names only, both give
// the host name, so the numbering and TotalCount stay the same.
std::string TServerListManager::GetItemByIndex(int index) const {
  return index % 2 == 0 || m_bHostnameOnlyParam ? GetServerAddressByIndex(index / 2) : GetServerIPByIndex(index / 2);
}

TServerExchanges TServerListManager::GetItemExchangesByIndex(int index) const {
  const auto* server = FindEntry(index / 2);
  return server ? server->arExchanges : TServerExchanges();
}

bool TServerListManager::IsServerOnline(int index, TDateTime time) const {
  const auto* server = FindEntry(index / 2);
  if (!server) return false;
  // The shift can change the day as well: at 02:00 UTC on a Saturday, a server three hours behind
  // still has Friday 23:00 and passes the weekday test.
  if (time == 0) time = NowUtc() + server->tsTimeZoneOffset;
  constexpr int saturday = 6;
  if (server->nUptimeType == TUptimeType::utWeekdays && DayOfTheWeek(time) >= saturday) return false;
  return InRange(MilliSecondOfTheDay(time), MilliSecondOfTheDay(server->dtStartTime),
                 MilliSecondOfTheDay(server->dtEndTime));
}

}  // namespace velmar
