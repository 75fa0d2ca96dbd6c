#include "platform/registry.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Every `path`, `parent` and `id` is in upper case; `name` keeps the spelling that was first written.
constexpr const char* kSchema = R"(
  PRAGMA synchronous = NORMAL;
  PRAGMA secure_delete = ON;
  BEGIN IMMEDIATE;
  CREATE TABLE IF NOT EXISTS keys (path TEXT PRIMARY KEY, parent TEXT NOT NULL, name TEXT NOT NULL) WITHOUT ROWID;
  CREATE INDEX IF NOT EXISTS keys_by_parent ON keys (parent, path);
  CREATE TABLE IF NOT EXISTS entries (
    position INTEGER PRIMARY KEY, path TEXT NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
    data BLOB NOT NULL, UNIQUE (path, id));
  COMMIT;)";

constexpr int kBusyTimeoutMs = 10'000;
constexpr std::string_view kText = "text";
constexpr std::string_view kInteger = "integer";
constexpr std::string_view kBinary = "binary";

using TRow = std::vector<std::string>;

std::atomic<std::uint64_t> g_nStoreSteps{0};

class TDatabase {
 public:
  explicit TDatabase(const std::string& path) {
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &connection, flags, nullptr);
    m_Connection.reset(connection);
    Check(result);
    sqlite3_busy_timeout(connection, kBusyTimeoutMs);
    CreateSchema();
  }

  // `sql` is a literal: its address finds the prepared statement.
  std::vector<TRow> Run(const char* sql, const auto&... parameters) {
    const TStatement statement(Prepared(sql), sqlite3_reset);
    [[maybe_unused]] int index = 0;
    (Check(Bind(statement.get(), ++index, parameters)), ...);
    std::vector<TRow> rows;
    int result = SQLITE_OK;
    while ((result = sqlite3_step(statement.get())) == SQLITE_ROW) rows.push_back(CurrentRow(statement.get()));
    g_nStoreSteps.fetch_add(sqlite3_stmt_status(statement.get(), SQLITE_STMTSTATUS_VM_STEP, 1),
                            std::memory_order_relaxed);
    if (result != SQLITE_DONE) Check(result);
    return rows;
  }

  bool LastRunChangedRows() const { return sqlite3_changes(m_Connection.get()) > 0; }

  void InTransaction(const auto& work) {
    Run("BEGIN IMMEDIATE");
    try {
      work();
      Run("COMMIT");
    } catch (...) {
      sqlite3_exec(m_Connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

 private:
  using TStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

  // With a write-ahead log a commit survives a killed process without waiting for the disk. Switching to it ignores
  // the busy time-out, so two processes that both find no store need the retry.
  void CreateSchema() {
    constexpr int kPauseMs = 10;
    int result = SQLITE_OK;
    for (int attempts = 100; attempts > 0; --attempts) {
      result = sqlite3_exec(m_Connection.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
      if (result != SQLITE_BUSY) break;
      sqlite3_sleep(kPauseMs);
    }
    Check(result);
    Check(sqlite3_exec(m_Connection.get(), kSchema, nullptr, nullptr, nullptr));
  }

  void Check(int result) const {
    if (result == SQLITE_OK) return;
    throw ERegistryException(fmt::format("Registry store: {}", sqlite3_errmsg(m_Connection.get())));
  }

  sqlite3_stmt* Prepared(const char* sql) {
    if (const auto found = m_Statements.find(sql); found != m_Statements.end()) return found->second.get();
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v3(m_Connection.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
    m_Statements.emplace(sql, TStatement(statement, sqlite3_finalize));
    return statement;
  }

  // A null pointer would bind NULL instead of the empty value.
  static const char* NonNull(std::string_view text) { return text.empty() ? "" : text.data(); }

  static int Bind(sqlite3_stmt* statement, int index, std::string_view text) {
    return sqlite3_bind_text64(statement, index, NonNull(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }

  static int Bind(sqlite3_stmt* statement, int index, TByteSpan blob) {
    return sqlite3_bind_blob64(statement, index, NonNull(AsChars(blob)), blob.size(), SQLITE_STATIC);
  }

  static TRow CurrentRow(sqlite3_stmt* statement) {
    TRow row(sqlite3_column_count(statement));
    for (int column = 0; column < std::ssize(row); ++column) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
      if (bytes) row[column].assign(bytes, sqlite3_column_bytes(statement, column));
    }
    return row;
  }

  std::unique_ptr<sqlite3, int (*)(sqlite3*)> m_Connection{nullptr, sqlite3_close};
  std::unordered_map<const char*, TStatement> m_Statements;
};

struct TStoreState {
  std::mutex Lock;
  std::optional<TDatabase> Database;
  std::string strFolder;
};

// Never destroyed: our threads may still run while a host that skipped finalisation exits.
TStoreState& StoreState() {
  static auto* state = new TStoreState;
  return *state;
}

// Sole use of the store for as long as this object lives.
class TStore {
 public:
  TStore() {
    const std::string folder = DataDirectory();
    if (m_State.Database && m_State.strFolder == folder) return;
    m_State.Database.reset();
    try {
      ForceDirectories(folder);
    } catch (const EInOutError& error) {
      throw ERegistryException(error.what());
    }
    const std::string path = JoinPath(folder, "registry.db");
    // The database takes the permissions of an empty file made first, and its journals those of the database.
    if (!FileExists(path)) static_cast<void>(TFile(path, TFileMode::fmOpenOrCreate));
    m_State.Database.emplace(path);
    m_State.strFolder = folder;
  }

  TDatabase* operator->() const { return &*m_State.Database; }

 private:
  TStoreState& m_State = StoreState();
  std::lock_guard<std::mutex> m_Lock{m_State.Lock};
};

std::string Folded(std::string_view name) { return AnsiUpperCase(name); }

bool KeyExists(const TStore& store, std::string_view path) {
  return path.empty() || !store->Run("SELECT 1 FROM keys WHERE path = ?", Folded(path)).empty();
}

void AddKey(const TStore& store, std::string_view path) {
  if (KeyExists(store, path)) return;
  const std::size_t separator = path.rfind('\\');
  const std::string_view parent = separator == path.npos ? std::string_view() : path.substr(0, separator);
  AddKey(store, parent);
  store->Run("INSERT INTO keys VALUES (?, ?, ?)", Folded(path), Folded(parent), path.substr(separator + 1));
}

// The least text after all those that begin with `prefix`, in the store's byte order; empty when no text is.
std::string PastPrefix(std::string prefix) {
  while (!prefix.empty() && prefix.back() == '\xFF') prefix.pop_back();
  if (!prefix.empty()) ++prefix.back();
  return prefix;
}

std::vector<std::string> FirstColumn(std::vector<TRow> rows) {
  std::vector<std::string> values;
  for (TRow& row : rows) values.push_back(std::move(row.front()));
  return values;
}

void MoveKey(const TStore& store, const std::string& from, const std::string& to) {
  AddKey(store, to);
  store->Run("UPDATE entries SET path = ? WHERE path = ?", Folded(to), Folded(from));
  for (const std::string& name : FirstColumn(store->Run("SELECT name FROM keys WHERE parent = ?", Folded(from)))) {
    MoveKey(store, from + '\\' + name, to + '\\' + name);
  }
  store->Run("DELETE FROM keys WHERE path = ?", Folded(from));
}

[[noreturn]] void ThrowWrongType(std::string_view name) {
  throw ERegistryException(fmt::format("Invalid data type for '{}'", name));
}

std::optional<std::string> ReadValue(std::string_view path, std::string_view name, std::string_view type) {
  auto rows = TStore()->Run("SELECT type, data FROM entries WHERE path = ? AND id = ?", Folded(path), Folded(name));
  if (rows.empty()) return std::nullopt;
  if (rows[0][0] != type) ThrowWrongType(name);
  return std::move(rows[0][1]);
}

template <class T>
std::optional<T> ReadNumber(std::string_view path, std::string_view name, std::string_view type) {
  const auto bytes = ReadValue(path, name, type);
  if (!bytes) return std::nullopt;
  if (bytes->size() != sizeof(T)) ThrowWrongType(name);
  T number;
  std::memcpy(&number, bytes->data(), sizeof number);
  return number;
}

void WriteValue(std::string_view path, std::string_view name, std::string_view type, TByteSpan data) {
  const TStore store;
  store->InTransaction([&] {
    AddKey(store, path);
    store->Run(
        "INSERT INTO entries (path, id, name, type, data) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (path, id) DO UPDATE SET type = excluded.type, data = excluded.data",
        Folded(path), Folded(name), name, type, data);
  });
}

}  // namespace

TRegistryKey::TRegistryKey(std::string_view path) {
  for (const char c : path) {
    if (c != '\\' || !(m_strPath.empty() || m_strPath.ends_with('\\'))) m_strPath += c;
  }
  if (m_strPath.ends_with('\\')) m_strPath.pop_back();
}

TRegistryKey TRegistryKey::SubKey(std::string_view path) const {
  return TRegistryKey(fmt::format("{}\\{}", m_strPath, path));
}

bool TRegistryKey::Exists() const { return KeyExists(TStore(), m_strPath); }

void TRegistryKey::Create() const {
  const TStore store;
  if (!KeyExists(store, m_strPath)) store->InTransaction([&] { AddKey(store, m_strPath); });
}

bool TRegistryKey::DeleteTree() const {
  if (m_strPath.empty()) return false;
  const std::string path = Folded(m_strPath);
  const TStore store;
  bool existed = false;
  // "]" follows the backslash, so the range holds exactly the paths below this one.
  store->InTransaction([&] {
    store->Run(R"(DELETE FROM entries WHERE path = ?1 OR (path > ?1 || '\' AND path < ?1 || ']'))", path);
    store->Run(R"(DELETE FROM keys WHERE path = ?1 OR (path > ?1 || '\' AND path < ?1 || ']'))", path);
    existed = store->LastRunChangedRows();
  });
  return existed;
}

void TRegistryKey::MoveTo(const TRegistryKey& target) const {
  const bool intoItself = m_strPath.empty() || Folded(target.m_strPath).starts_with(Folded(m_strPath) + '\\');
  const TStore store;
  store->InTransaction([&] {
    if (intoItself || !KeyExists(store, m_strPath) || KeyExists(store, target.m_strPath)) {
      throw ERegistryException(fmt::format("Cannot move '{}' to '{}'", m_strPath, target.m_strPath));
    }
    MoveKey(store, m_strPath, target.m_strPath);
  });
}

std::vector<std::string> TRegistryKey::SubKeyNames() const {
  return FirstColumn(TStore()->Run("SELECT name FROM keys WHERE parent = ? ORDER BY path", Folded(m_strPath)));
}

std::optional<std::string> TRegistryKey::FirstSubKeyNameStartingWith(std::string_view prefix) const {
  // A path is folded as a whole, so the sub-keys whose names begin with the prefix in any case lie together in the
  // index, and only those are read.
  const std::string parent = Folded(m_strPath);
  const std::string first = m_strPath.empty() ? Folded(prefix) : fmt::format("{}\\{}", parent, Folded(prefix));
  const std::string past = PastPrefix(first);
  const TStore store;
  std::vector<TRow> rows =
      past.empty() ? store->Run("SELECT name FROM keys WHERE parent = ? AND path >= ? ORDER BY path", parent, first)
                   : store->Run("SELECT name FROM keys WHERE parent = ? AND path >= ? AND path < ? ORDER BY path",
                                parent, first, past);
  for (TRow& row : rows) {
    if (row.front().starts_with(prefix)) return std::move(row.front());
  }
  return std::nullopt;
}

bool TRegistryKey::ValueExists(std::string_view name) const {
  return !TStore()->Run("SELECT 1 FROM entries WHERE path = ? AND id = ?", Folded(m_strPath), Folded(name)).empty();
}

bool TRegistryKey::DeleteValue(std::string_view name) const {
  const TStore store;
  store->Run("DELETE FROM entries WHERE path = ? AND id = ?", Folded(m_strPath), Folded(name));
  if (!store->LastRunChangedRows()) return false;
  // The value may be a password that was just moved to protected storage: leave no copy of it in the log.
  store->Run("PRAGMA wal_checkpoint(TRUNCATE)");
  return true;
}

std::vector<std::string> TRegistryKey::ValueNames() const {
  return FirstColumn(TStore()->Run("SELECT name FROM entries WHERE path = ? ORDER BY position", Folded(m_strPath)));
}

std::optional<std::string> TRegistryKey::ReadString(std::string_view name) const {
  return ReadValue(m_strPath, name, kText);
}

std::optional<std::int32_t> TRegistryKey::ReadInteger(std::string_view name) const {
  return ReadNumber<std::int32_t>(m_strPath, name, kInteger);
}

std::optional<bool> TRegistryKey::ReadBool(std::string_view name) const {
  const auto number = ReadInteger(name);
  return number ? std::optional(*number != 0) : std::nullopt;
}

std::optional<double> TRegistryKey::ReadDouble(std::string_view name) const {
  return ReadNumber<double>(m_strPath, name, kBinary);
}

std::optional<std::int64_t> TRegistryKey::ReadInt64(std::string_view name) const {
  return ReadNumber<std::int64_t>(m_strPath, name, kBinary);
}

std::optional<TBytes> TRegistryKey::ReadBinary(std::string_view name) const {
  const auto bytes = ReadValue(m_strPath, name, kBinary);
  if (!bytes) return std::nullopt;
  return ToBytes(*bytes);
}

void TRegistryKey::WriteString(std::string_view name, std::string_view value) const {
  WriteValue(m_strPath, name, kText, AsBytes(value));
}

void TRegistryKey::WriteInteger(std::string_view name, std::int32_t value) const {
  WriteValue(m_strPath, name, kInteger, RecordBytes(value));
}

void TRegistryKey::WriteBool(std::string_view name, bool value) const { WriteInteger(name, value ? 1 : 0); }

void TRegistryKey::WriteDouble(std::string_view name, double value) const {
  WriteValue(m_strPath, name, kBinary, RecordBytes(value));
}

void TRegistryKey::WriteBinary(std::string_view name, TByteSpan value) const {
  WriteValue(m_strPath, name, kBinary, value);
}

TRegIniFile::TRegIniFile(std::string_view path) : m_Key(path) {
  try {
    m_Key.Create();
  } catch (const ERegistryException&) {
    // Settings are optional: an owner must be able to go on with its defaults.
  }
}

std::string TRegIniFile::ReadString(std::string_view section, std::string_view name, std::string_view fallback) const {
  return Section(section).ReadString(name).value_or(std::string(fallback));
}

std::int32_t TRegIniFile::ReadInteger(std::string_view section, std::string_view name, std::int32_t fallback) const {
  return StrToIntDef(ReadString(section, name, ""), fallback);
}

bool TRegIniFile::ReadBool(std::string_view section, std::string_view name, bool fallback) const {
  return ReadInteger(section, name, fallback ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) const {
  Section(section).WriteString(name, value);
}

void TRegIniFile::WriteInteger(std::string_view section, std::string_view name, std::int32_t value) const {
  WriteString(section, name, std::to_string(value));
}

void TRegIniFile::WriteBool(std::string_view section, std::string_view name, bool value) const {
  WriteInteger(section, name, value ? 1 : 0);
}

std::uint64_t RegistryStoreSteps() { return g_nStoreSteps.load(std::memory_order_relaxed); }

void CloseRegistry() {
  const std::lock_guard lock(StoreState().Lock);
  StoreState().Database.reset();
}

}  // namespace velmar
