#include "sandbox/host_setup.h"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>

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

std::map<std::string, std::string> THostSetup::Environment() const {
  return {{"VELMAR_CONFIG_DIR", ConfigFolder()},
          {"VELMAR_DATA_DIR", DataFolder()},
          {"SSL_CERT_FILE", m_Folder / "authority.pem"}};
}

}  // namespace velmar::sandbox
