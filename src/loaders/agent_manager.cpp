/*
 * Loads the broker names from text files in the user folder into tables in memory and answers
 * look-ups from them. A load parses the newest file form that exists into a temporary result and
 * merges that into the tables. Text sent by the server goes to a temporary file, is compared with
 * the digest kept in the registry, renamed over the current file and then loaded the same way. One
 * mutex guards the files and another guards the tables; they are taken one after the other, not
 * nested, so look-ups do not wait for the disk.
 */
#include "loaders/agent_manager.h"

#include <fmt/format.h>

#include <memory>
#include <span>

#include "core/file_utils.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/registry_config.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Held for every read, write and replacement of the files.
constinit std::mutex s_csAgentFiles;

constexpr std::string_view c_strNewAgentsFile = "newagents.dat";
constexpr std::string_view c_strComment = "//";
// The oldest version there can be, which has the server send the file again.
constexpr std::string_view c_strOutdatedHeader = "//30/12/1899 00:00:00.000";

// The older files, newer first. An entry is its id, perhaps an unused field, its name and its short name.
struct TOldForm {
  std::string_view strFileName;
  std::size_t nFields;
};
// ReadNewestFile takes the first of these that exists, so the order decides which one wins.
// ParseOldForm skips an entry whose field count differs from the one given here.
constexpr TOldForm c_arOldForms[] = {{"agents.dat", 4}, {"co.dat", 3}};

// What one file yields. Without a version LoadFromFile keeps the one it has, whereas a version of
// zero replaces it. bDamaged is set by the new form alone, when an entry's id or active flag
// cannot be read.
struct TAgentsFile {
  std::optional<TDateTime> dtVersion;
  std::vector<AgentRec> lstAgents;
  bool bDamaged = false;
};

std::string PathOf(std::string_view name) { return JoinPath(GetUserDirPath(), name); }

// None for a file that cannot be read.
std::vector<std::string> ReadLines(const std::string& path) {
  std::string text;
  Guarded([&] { text = ReadFileText(path); }, [](const std::string&) {});
  // A byte order mark left in place would stand before the slashes, and HeaderOf would find no
  // header.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return SplitLines(IsValidUtf8(text) ? text : AnsiToUtf8(text));
}

// Empty for a file without one.
std::string HeaderOf(std::span<const std::string> lines) {
  const std::string_view first = lines.empty() ? "" : TrimView(lines.front());
  return first.starts_with(c_strComment) ? Trim(first.substr(c_strComment.size())) : "";
}

std::vector<std::vector<std::string>> EntriesOf(std::span<const std::string> lines) {
  std::vector<std::vector<std::string>> entries;
  // Index 0 is the header's place and is passed over whatever it holds. Each entry has at least
  // one field, so callers may use front() unchecked.
  for (std::size_t index = 1; index < lines.size(); ++index) {
    const std::string_view line = TrimView(lines[index]);
    if (line.size() <= 2 || line.starts_with(c_strComment)) continue;
    for (std::string& field : entries.emplace_back(Split(line, ':'))) field = Trim(field);
  }
  return entries;
}

TAgentsFile ParseOldForm(std::span<const std::string> lines, std::size_t nFields) {
  TAgentsFile file;
  // The old header is a whole number, taken as a count of days with no time of day.
  if (const auto version = TryStrToInt(HeaderOf(lines))) file.dtVersion = *version;
  for (const auto& fields : EntriesOf(lines)) {
    const auto id = TryStrToInt(fields.front());
    if (!id || fields.size() != nFields) continue;
    // Names are counted from the end, which copes with the unused field: with four fields the name
    // is at index 2 and the short name at 3, with three they are at 1 and 2.
    file.lstAgents.push_back({.nAgentID = *id, .strShortName = fields[nFields - 1], .strName = fields[nFields - 2]});
  }
  return file;
}

// dd/mm/yyyy hh:nn:ss.zzz, by position alone.
TDateTime ParseVersion(const std::string& header) {
  // Offsets count from zero: in "05/03/2024 10:20:30.400" the year starts at 6, the hour at 11 and
  // the milliseconds at 20. A part that is not a number becomes -1, which no date accepts, so the
  // whole version falls back to 0.
  const auto at = [&](std::size_t start, std::size_t length) {
    return StrToIntDef(Utf16Substr(header, start, length), -1);
  };
  return TryEncodeDateTime(at(6, 4), at(3, 2), at(0, 2), at(11, 2), at(14, 2), at(17, 2), at(20, 3)).value_or(0);
}

bool StartsLater(const std::string& startDate, TDateTime now) {
  // A date that cannot be read becomes 0 and does not hold the entry back. A start equal to the
  // present moment still counts as later.
  const TDateTime start = TryStrToDate(startDate, {.ShortDateFormat = "dd/mm/yyyy"}).value_or(0);
  return start != 0 && CompareDateTimeMS(start, now) >= 0;
}

std::vector<std::uint8_t> ParseExchanges(std::string_view list) {
  std::vector<std::uint8_t> exchanges;
  for (const std::string& item : Split(list, ',')) {
    if (const auto exchange = TryStrToInt(TrimView(item))) exchanges.push_back(static_cast<std::uint8_t>(*exchange));
  }
  return exchanges;
}

// An entry is id:name:short name:start date:active[:exchanges].
TAgentsFile ParseNewForm(std::span<const std::string> lines) {
  TAgentsFile file{.dtVersion = ParseVersion(HeaderOf(lines))};
  const TDateTime now = GetServerDateTime();
  for (const auto& fields : EntriesOf(lines)) {
    // Short entries and those not yet in force are left out before their id and flag are looked
    // at, so they do not mark the file as damaged.
    if (fields.size() < 5 || StartsLater(fields[3], now)) continue;
    const auto id = TryStrToInt(fields[0]);
    const auto active = TryStrToBool(fields[4]);
    if (!id || !active) {
      file.bDamaged = true;
      continue;
    }
    file.lstAgents.push_back({.nAgentID = *id,
                              .strShortName = fields[2],
                              .strName = fields[1],
                              .bActive = *active,
                              .lstBroker = ParseExchanges(fields.size() > 5 ? fields[5] : "")});
  }
  return file;
}

TAgentsFile ReadNewForm(const std::string& path) {
  std::vector<std::string> lines = ReadLines(path);
  TAgentsFile file = ParseNewForm(lines);
  if (file.bDamaged) {
    // An entry can only be damaged from the second line on, so a first line exists here. The
    // entries are written back as read; the result returned below still carries the version parsed
    // earlier, and the outdated one is seen at the next load.
    lines.front() = c_strOutdatedHeader;
    Guarded("TAgentManager.LoadFromFile",
            [&] { ReplaceFile(path, Join(lines, "\r\n") + "\r\n", TReplaceMode::rmCache); });
  }
  return file;
}

// Reads the newest form that exists, and deletes the older ones.
TAgentsFile ReadNewestFile() {
  const std::lock_guard lock(s_csAgentFiles);
  std::optional<TAgentsFile> file;
  if (const std::string path = PathOf(c_strNewAgentsFile); FileExists(path)) file = ReadNewForm(path);
  // Once a form has been read, the files after it in the list are deleted. If agents.dat is the
  // newest, it is read and kept while co.dat goes. With no file at all the version is 0.
  for (const TOldForm& form : c_arOldForms) {
    const std::string path = PathOf(form.strFileName);
    if (file) {
      DeleteFile(path);
    } else if (FileExists(path)) {
      file = ParseOldForm(ReadLines(path), form.nFields);
    }
  }
  return file.value_or(TAgentsFile{.dtVersion = 0});
}

// A missing value and a registry failure both give an empty text, which NewAgentsFile takes as no
// digest announced.
std::string AnnouncedDigest() {
  std::string digest;
  Guarded([&] { digest = TRegistryKey(ProgramRegistryKey()).ReadString("INFO_AGENT_MD5").value_or(""); },
          [](const std::string&) {});
  return digest;
}

// The file is closed on return, before NewAgentsFile hashes and renames it.
void WriteWhole(const std::string& path, std::string_view text) {
  TFile file(path, TFileMode::fmCreate);
  file.Write(text);
  file.Flush();
}

}  // namespace

void TAgentManager::LoadFromFile() {
  TAgentsFile file = ReadNewestFile();
  // Taken after the file has been read and parsed, so look-ups go on meanwhile with the old
  // tables.
  std::unique_lock lock(m_csTables);
  m_dtVersion = file.dtVersion.value_or(m_dtVersion);
  for (AgentRec& agent : file.lstAgents) {
    // The name must be copied before the next line moves the record away. For a repeated id the
    // last entry wins. Names are not removed, so a renamed agent leaves its old name in this set.
    m_dicNameAgents.insert(agent.strName);
    m_dicAgents[agent.nAgentID] = std::move(agent);
  }
  // An id still unknown after this load is logged once more.
  m_setMissName.clear();
  const std::string summary = fmt::format("TAgentManager.LoadFromFile : Agents={} NameAgents={} Version={}",
                                          m_dicAgents.size(), m_dicNameAgents.size(), DateTimeToLogStr(m_dtVersion));
  lock.unlock();
  AppendLogVelmar(summary);
}

void TAgentManager::ReloadAgentsFile(std::string_view strAgentData) {
  // Declared outside the guarded step so that the failure handler can delete the temporary file.
  std::string path;
  Guarded(
      [&] {
        // The tick count keeps deliveries in separate files, and the shared folder lets the rename
        // put the new file in place without a copy.
        path = PathOf(fmt::format("{}Agentfiletemp.dat", GetNanoTickCount()));
        WriteWhole(path, strAgentData);
        NewAgentsFile(path);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TFilesProtocolDecoder.ReloadAgentFile: ERROR={} : {}",
                                                            CurrentExceptionClassName(), error));
        DeleteFile(path);
      });
}

void TAgentManager::NewAgentsFile(const std::string& strPath) {
  const std::string announced = AnnouncedDigest();
  {
    // The block ends the lock before LoadFromFile, which takes the same mutex again through
    // ReadNewestFile; holding it across that call would deadlock.
    const std::lock_guard lock(s_csAgentFiles);
    // With nothing announced both texts are empty and the file is accepted without hashing. On a
    // mismatch the current file and the tables stay as they were.
    if (const std::string digest = announced.empty() ? "" : GetMD5FIle(strPath); digest != announced) {
      DeleteFile(strPath);
      return AppendLogError("TAgentManager.NewAgentsFile : ERROR : MD5Server={} MD5File={}", announced, digest);
    }
    // The exception reaches the handler in ReloadAgentsFile, which logs it and deletes the
    // temporary file.
    if (!RenameFile(strPath, PathOf(c_strNewAgentsFile))) throw EInOutError("Cannot replace the agents file");
  }
  LoadFromFile();
}

std::optional<AgentRec> TAgentManager::FindAgent(std::int32_t nAgentID) const {
  const std::lock_guard lock(m_csTables);
  const auto found = m_dicAgents.find(nAgentID);
  // A copy is returned, so it stays valid when a later load replaces the record.
  return found != m_dicAgents.end() ? std::optional(found->second) : std::nullopt;
}

std::string TAgentManager::GetCorretoraName(std::int32_t nAgentID) const {
  const std::lock_guard lock(m_csTables);
  const auto found = m_dicAgents.find(nAgentID);
  return found != m_dicAgents.end() ? found->second.strName : std::to_string(nAgentID);
}

std::string TAgentManager::GetCorretoraShortname(std::int32_t nAgentID) {
  std::unique_lock lock(m_csTables);
  if (const auto found = m_dicAgents.find(nAgentID); found != m_dicAgents.end()) return found->second.strShortName;
  // The insertion tells whether this id was missed before, which limits the log to one line per id
  // between loads. This record is why the method is not const, unlike GetCorretoraName.
  const bool firstMiss = m_setMissName.insert(nAgentID).second;
  lock.unlock();
  if (firstMiss) AppendLogError("TAgentManager.GetCorretoraShortName : miss : {}", nAgentID);
  return std::to_string(nAgentID);
}

bool TAgentManager::IsAgentOnList(std::int32_t nAgentID) const {
  const std::lock_guard lock(m_csTables);
  return m_dicAgents.contains(nAgentID);
}

std::int32_t TAgentManager::Count() const {
  const std::lock_guard lock(m_csTables);
  return static_cast<std::int32_t>(m_dicAgents.size());
}

TDateTime TAgentManager::Version() const {
  const std::lock_guard lock(m_csTables);
  return m_dtVersion;
}

void CreateAgentManager() {
  if (g_AgentManager) return;
  // The constructor already loads the files; if it throws, the global pointer stays null.
  GuardedSilent("CreateAgentManager Failed | ", [] { g_AgentManager = std::make_unique<TAgentManager>().release(); });
}

// The pointer is cleared first, so a reader that comes during the destruction finds null.
void DestroyAgentManager() { const std::unique_ptr<TAgentManager> manager(g_AgentManager.exchange(nullptr)); }

}  // namespace velmar
