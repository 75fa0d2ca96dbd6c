#include "sandbox/host_setup.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace velmar::sandbox {
namespace {

namespace fs = std::filesystem;

fs::path NewTemporaryFolder() {
  // mkdtemp replaces the six trailing characters with a unique name.
  std::string path = fs::temp_directory_path() / ("velmar-sandbox-" + std::string(6, 'X'));
  if (!mkdtemp(path.data())) throw std::system_error(errno, std::generic_category(), "Cannot make " + path);
  return path;
}

void WriteFile(const fs::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary);
  if (!(file << text << std::flush)) throw std::runtime_error("Cannot write " + path.string());
}

const char* ListName(TServiceCode service) {
  switch (service) {
    case TServiceCode::scZephel: return "VELMARSERVERZEPHEL.txt";
    case TServiceCode::scZephelReplay: return "VELMARSERVERZEPHELREPLAY.txt";
    case TServiceCode::scKrovan: return "VELMARSERVERKROVAN.txt";
    default: return "VELMARSERVERINFO.txt";
  }
}

// The store's own layout; the library creates it the same way when the file is new.
constexpr const char* kStoreSchema = R"(
  CREATE TABLE IF NOT EXISTS keys (path TEXT PRIMARY KEY, parent TEXT NOT NULL, name TEXT NOT NULL) WITHOUT ROWID;
  CREATE INDEX IF NOT EXISTS keys_by_parent ON keys (parent, path);
  CREATE TABLE IF NOT EXISTS entries (
    position INTEGER PRIMARY KEY, path TEXT NOT NULL, id TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,
    data BLOB NOT NULL, UNIQUE (path, id));)";

// Paths and names are matched in upper case; the tests use ASCII only.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

// Without doubled, leading or trailing backslashes.
std::vector<std::string> KeySteps(std::string_view path) {
  std::vector<std::string> steps;
  std::string step;
  for (const char c : path) {
    if (c != '\\') {
      step += c;
    } else if (!step.empty()) {
      steps.push_back(std::move(step));
      step.clear();
    }
  }
  if (!step.empty()) steps.push_back(std::move(step));
  return steps;
}

class TStoreFile {
 public:
  explicit TStoreFile(const fs::path& path) {
    sqlite3* connection = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_Connection.reset(connection);
    Check(result, "open");
    Check(sqlite3_exec(connection, kStoreSchema, nullptr, nullptr, nullptr), "create");
  }

  // The texts bind in order; a value's data, when given, binds last as bytes, as every entry's data is stored.
  void Run(const char* sql, const std::vector<std::string>& texts, const std::string* data = nullptr) {
    sqlite3_stmt* raw = nullptr;
    Check(sqlite3_prepare_v2(m_Connection.get(), sql, -1, &raw, nullptr), sql);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, sqlite3_finalize);
    int index = 0;
    for (const std::string& text : texts) {
      Check(sqlite3_bind_text(raw, ++index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT), sql);
    }
    if (data)
      Check(sqlite3_bind_blob(raw, ++index, data->data(), static_cast<int>(data->size()), SQLITE_TRANSIENT), sql);
    const int result = sqlite3_step(raw);
    if (result != SQLITE_DONE) Check(result, sql);
  }

 private:
  void Check(int result, std::string_view what) const {
    if (result == SQLITE_OK) return;
    throw std::runtime_error(fmt::format("Settings store: {}: {}", what, sqlite3_errstr(result)));
  }

  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> m_Connection{nullptr, sqlite3_close};
};

}  // namespace

std::string ServerListLine(TServiceCode service, int port) {
  // The two names differ because an entry that repeats one stands for a load balancer.
  const std::string address = fmt::format("127.0.0.1:localhost:{}", port);
  if (service != TServiceCode::scZephel) return address;
  // A market-data server counts only if it names its exchanges, after its hours, time zone, days and weight.
  std::vector<std::string> exchanges;
  for (const TExchange& exchange : kExchanges) exchanges.push_back(fmt::format("{},1,0", int{exchange.cCode}));
  return fmt::format("{}:00:00:00:23:59:59:-03:00:1:1:{}", address, fmt::join(exchanges, ";"));
}

THostSetup::THostSetup(const fs::path& folder, std::string_view certificate)
    : m_bTemporary(folder.empty()), m_Folder(fs::absolute(m_bTemporary ? NewTemporaryFolder() : folder)) {
  fs::create_directories(ConfigFolder() / "servers");
  fs::create_directories(DataFolder());
  WriteFile(Environment().at("SSL_CERT_FILE"), certificate);
  for (const auto& [name, value] : Environment()) {
    const char* former = std::getenv(name.c_str());
    m_dctFormerEnvironment[name] = former ? std::optional<std::string>(former) : std::nullopt;
    setenv(name.c_str(), value.c_str(), true);
  }
}

THostSetup::~THostSetup() {
  for (const auto& [name, value] : m_dctFormerEnvironment) {
    value ? setenv(name.c_str(), value->c_str(), true) : unsetenv(name.c_str());
  }
  std::error_code ignored;
  if (m_bTemporary) fs::remove_all(m_Folder, ignored);
}

void THostSetup::WriteServerList(TServiceCode service, int port) const {
  WriteFile(ConfigFolder() / "servers" / ListName(service), ServerListLine(service, port) + "\n");
}

void THostSetup::WriteStoredText(std::string_view keyPath, std::string_view name, std::string_view value) const {
  TStoreFile store(DataFolder() / "registry.db");
  const std::string data(value);
  std::string parent;
  std::string path;
  for (const std::string& step : KeySteps(keyPath)) {
    path = parent.empty() ? step : parent + '\\' + step;
    store.Run("INSERT OR IGNORE INTO keys VALUES (?, ?, ?)", {Folded(path), Folded(parent), step});
    parent = path;
  }
  store.Run(
      "INSERT INTO entries (path, id, name, type, data) VALUES (?, ?, ?, 'text', ?) "
      "ON CONFLICT (path, id) DO UPDATE SET type = excluded.type, data = excluded.data",
      {Folded(path), Folded(name), std::string(name)}, &data);
}

std::map<std::string, std::string> THostSetup::Environment() const {
  return {{"VELMAR_CONFIG_DIR", ConfigFolder()},
          {"VELMAR_DATA_DIR", DataFolder()},
          {"SSL_CERT_FILE", m_Folder / "authority.pem"}};
}

}  // namespace velmar::sandbox
