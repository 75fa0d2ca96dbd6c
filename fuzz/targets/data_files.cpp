// The files that their owners read from the data folder, damaged or made up: each input's first byte picks the file
// (fuzz/data_files.h) and the rest becomes that file at the place where its owner looks for it. The owner is then
// made with the least it needs and loads it as at start-up. Owners log a bad file and start without it, so a thrown
// exception that reaches this target is the error path too; anything that escapes the sanitizers, hangs or allocates
// without bound is a finding.
#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "assets/security_list.h"
#include "assets/ticker_info_file.h"
#include "assets/ticker_info_manager.h"
#include "calc/calc_adjust_manager.h"
#include "calc/calc_daemon.h"
#include "core/registry_keys.h"
#include "core/translator.h"
#include "fuzz/client_harness.h"
#include "fuzz/data_files.h"
#include "fuzz/fuzz_target.h"
#include "loaders/agent_manager.h"
#include "loaders/loader_files.h"
#include "loaders/remembered_rates.h"
#include "marketdata/trevane_export.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "model/routing/account_records.h"
#include "net/connection_rules.h"
#include "net/server_list.h"
#include "periphery/replay/replay_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/baskets/order_basket.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/brokers_file.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/wallets/wallet_favorites.h"
#include "routing/manager/wallets/wallet_file.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/settings/rot_config_manager.h"
#include "series/studies_file.h"

namespace velmar {
namespace {

using fuzz::TDataFile;

// Written before the owner is made, removed after it has gone, so that no input sees another's file.
class TPlacedFile {
 public:
  TPlacedFile(std::string path, TByteSpan content) : m_strPath(std::move(path)) {
    ForceDirectories(ExtractFilePath(m_strPath));
    ReplaceFile(m_strPath, content);
  }
  ~TPlacedFile() { DeleteFile(m_strPath); }
  TPlacedFile(const TPlacedFile&) = delete;
  TPlacedFile& operator=(const TPlacedFile&) = delete;

 private:
  std::string m_strPath;
};

std::unique_ptr<TRoteamentoAccount> NewAccount(TCorretora& broker) {
  return std::make_unique<TRoteamentoAccount>(broker.AccountServices(), "Fuzz",
                                              AccountDesc{.strContaID = fuzz::c_strAccount,
                                                          .strTitular = "Maria Silva",
                                                          .utUserType = TUserType::utOwner,
                                                          .pcCurrency = 1,
                                                          .atAccType = TAccountType::atCash,
                                                          .aotAccountOperationType = TAccountOperationType::aotFunded},
                                              broker.AccountBroker());
}

void ReadBroker(TByteSpan file) {
  const TPlacedFile placed(BrokerFilePath(fuzz::c_nBroker), file);
  TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  broker.Files().LoadFromFile();
}

// The broker file that names the accounts, written once by the broker itself.
const TBytes& AccountsBrokerFile() {
  static const TBytes file = [] {
    {
      TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
      std::vector<AccountDesc> accounts;
      for (const char* id : {fuzz::c_strAccount, "8765"}) {
        accounts.push_back({.strContaID = id,
                            .strTitular = "Ana",
                            .bValid = true,
                            .pcCurrency = 1,
                            .atAccType = TAccountType::atCash,
                            .aotAccountOperationType = TAccountOperationType::aotFunded});
      }
      std::string message;
      broker.Accounts().UpdateAccountList(accounts, message);
      broker.Files().SaveToFile();
    }
    TBytes bytes = ReadFileBytes(BrokerFilePath(fuzz::c_nBroker));
    DeleteFile(BrokerFilePath(fuzz::c_nBroker));
    return bytes;
  }();
  return file;
}

void ReadAccounts(TByteSpan file) {
  const TPlacedFile broker(BrokerFilePath(fuzz::c_nBroker), AccountsBrokerFile());
  const TPlacedFile accounts(AccountsFilePath(fuzz::c_nBroker), file);
  TCorretora loaded(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  loaded.AfterCreate();
  loaded.Files().PopulateDictionaryWithLoadedAccountsFromFile();
  for (const auto& account : loaded.Accounts().AccountItems().Values())
    loaded.Files().LoadAccountOrdersFromFile(*account);
}

void ReadAccountOrders(TByteSpan file) {
  TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  const auto account = NewAccount(broker);
  const TPlacedFile placed(account->Files().AccountFilePath(c_strOrderFileV2Ending), file);
  account->Files().LoadOrdersFromFile();
}

void ReadAccountTrades(TByteSpan file) {
  TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  const auto account = NewAccount(broker);
  const TPlacedFile placed(account->Files().AccountFilePath(c_strTradeFileV1Ending), file);
  account->Files().LoadTradesFromFile();
}

void ReadLeverages(TByteSpan file) {
  TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  const auto account = NewAccount(broker);
  const TPlacedFile placed(account->Leverages().GetLeveragesFileName(), file);
  account->Leverages().LoadLeveragesFromFile();
}

void ReadWallets(TByteSpan file) { TWalletFile::ReadPositionFile(file); }

void ReadFavorites(TByteSpan file) { TWalletFavorites::ReadFavoritesFile(file); }

// Only for the names of the files: a manager without files loads nothing and saves nothing.
const TOrderBasketManager& BasketPlaces() {
  static const TOrderBasketManager places(fuzz::BasketServices(), fuzz::c_strProfile);
  return places;
}

void ReadBaskets(TByteSpan file) {
  const TPlacedFile placed(BasketPlaces().BasketsFileName(), file);
  TOrderBasketManager baskets(fuzz::BasketServices(), fuzz::c_strProfile);
  baskets.SetChanged(false);
}

void ReadOldBaskets(TByteSpan file) {
  const TPlacedFile placed(BasketPlaces().OldBasketsFileNames().front(), file);
  TOrderBasketManager baskets(fuzz::BasketServices(), fuzz::c_strProfile);
  baskets.SetChanged(false);
}

void ReadSecurityList(TByteSpan file) {
  const TPlacedFile placed(fuzz::SecurityListPath(), file);
  TSecurityList list{.m_slType = fuzz::c_slList, .m_strID = fuzz::c_strListID};
  list.LoadFromFile();
}

// The calculation thread's owner of the events is made on the fuzzing thread, as its thread makes it at start.
TCalcDaemon& CalcDaemon() {
  static TCalcDaemon* daemon = new TCalcDaemon();
  return *daemon;
}

void ReadAdjustments(TByteSpan file) {
  const TPlacedFile placed(fuzz::AdjustmentsPath(), file);
  const TCalcAdjustManager adjustments(CalcDaemon());
}

void ReadSynthetic(TByteSpan file) {
  ReadSyntheticAssetFile(file, [](const TAssetIdentifier&) {});
}

void ReadReplayList(TByteSpan file) {
  static TRoteamentoManager* const noRouting = nullptr;  // a replay list is read without routing
  static TReplayManager* replay = new TReplayManager(noRouting);
  const TPlacedFile placed(fuzz::ReplayListPath(), file);
  replay->LoadMultipleAssetsFromFile(fuzz::c_strReplayList);
}

void ReadSummary(TByteSpan file) {
  const TPlacedFile placed(fuzz::SummaryPath(), file);
  TRotConfigManager config;
  config.Summary().LoadOperationSummary();
}

// Every key under the program's, a few levels down, and each value in every type the library reads.
void ReadKeys(const TRegistryKey& key, int depth) {
  for (const std::string& name : key.ValueNames()) {
    for (const auto& read : {+[](const TRegistryKey&k, const std::string&n) { (void)k.ReadString(n); },
                             +[](const TRegistryKey&k, const std::string&n) { (void)k.ReadInteger(n); },
                             +[](const TRegistryKey&k, const std::string&n) { (void)k.ReadDouble(n); },
                             +[](const TRegistryKey&k, const std::string&n) { (void)k.ReadBinary(n); }}) {
      try {
        read(key, name);
      } catch (const std::exception&) {
        // A value of another type.
      }
    }
  }
  if (depth == 0) return;
  for (const std::string& name : key.SubKeyNames()) ReadKeys(key.SubKey(name), depth - 1);
}

// The store is opened anew when the data folder changes, so each input gets a folder other than the last one's.
void ReadRegistry(TByteSpan file) {
  static const std::string data = DataDirectory();
  static int turn = 0;
  turn ^= 1;
  const std::string folder = JoinPath(data, fmt::format("registry{}", turn));
  ForceDirectories(folder);
  for (const char* name : {"registry.db-wal", "registry.db-shm"}) DeleteFile(JoinPath(folder, name));
  ReplaceFile(JoinPath(folder, "registry.db"), file);
  setenv("VELMAR_DATA_DIR", folder.c_str(), 1);
  LoadSettings();
  try {
    ReadKeys(TRegistryKey(ProgramRegistryKey()), 3);
  } catch (const std::exception&) {
    // What the readers of the store log.
  }
  setenv("VELMAR_DATA_DIR", data.c_str(), 1);
  LoadSettings();
}

void ReadSettings(TByteSpan file) {
  {
    const TPlacedFile placed(fuzz::SettingsPath(), file);
    LoadSettings();
    (void)SettingText("updates.url");
    (void)SettingInteger("log.days", 0);
    (void)SettingBool("staging", false);
    (void)SettingsError();
  }
  LoadSettings();
}

void ReadTimeZones(TByteSpan file) {
  const TPlacedFile placed(fuzz::TimeZonesPath(), file);
  const TRuvTimeZoneManager zones;
}

void ReadExchanges(TByteSpan file) {
  const TPlacedFile placed(fuzz::ExchangesPath(), file);
  TExchangeManager exchanges;
  exchanges.LoadFromFile();
}

void ReadBrokerList(TByteSpan file) {
  const std::string folder = ForceRoutingFolder();
  const TPlacedFile placed(JoinPath(folder, c_strBrokersFileName), file);
  (void)ReadBrokersFile(folder);
}

// The list is cached for the process, so it is dropped before and after.
void ReadServerList(TByteSpan file) {
  const TPlacedFile placed(
      TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType::nstKrovan, TConnectionMode::cmDefault), file);
  TServerListManager::Finalize();
  const TServerListManager servers(BrivantoServiceType::nstKrovan, TConnectionMode::cmDefault, 0);
  TServerListManager::Finalize();
}

void ReadAgents(TByteSpan file) {
  const TPlacedFile placed(fuzz::AgentsPath(), file);
  const TAgentManager agents;
}

void ReadStudies(TByteSpan file) {
  const TPlacedFile placed(fuzz::StudiesPath(), file);
  (void)TPriceDiskRW::ReadStudiesFile(fuzz::StudiesPath());
}

void ReadRates(TByteSpan file) {
  const TPlacedFile placed(fuzz::RatesPath(), file);
  TRememberedRates rates;
  rates.LoadConversionRateFromFile();
}

// The export list names the folder that the export writes into. Every file that it would write there must stay in
// it; the list is then loaded with its folder moved into the data folder, so that an input writes nowhere else, and
// each asset gets a trade.
void ReadTrevaneExport(TByteSpan file) {
  static const bool translated = (UseLanguage(TVelmarLanguage::EN_US), true);
  (void)translated;
  TTrevaneConfig config = ReadTrevaneConfig(file);
  for (const TAssetIdentifier& asset : config.lstAssets) {
    if (config.strDir.empty()) break;
    const std::string path = TrevaneExportFilePath(config.strDir, asset, "01_31_2024");
    if (ExtractFilePath(path) != JoinPath(config.strDir, "")) fuzz::Fail("export file outside its folder: " + path);
  }
  const std::string folder = JoinPath(GetUserDirPath(), "export");
  ForceDirectories(folder);
  config.strDir = folder;
  {
    const TPlacedFile placed(fuzz::TrevaneExportPath(), AsBytes(BuildTrevaneConfig(config)));
    TTrevaneExport exporter;
    for (const TAssetIdentifier& asset : config.lstAssets) exporter.AddNewCotation(asset, {.dtDate = fuzz::c_dtClock});
  }
  for (const TFileInfo& written : ListFiles(folder)) {
    if (written.bDirectory) fuzz::Fail("export made a folder: " + written.strPath);
  }
  DeleteDirectoryTree(folder);
}

// The cache of the main side, which loads it when it is made.
void ReadTickerInfoFile(TByteSpan file) {
  const TPlacedFile placed(TickerInfoFilePath(), file);
  const TTickerInfoManager infos;
}

constexpr fuzz::TFileReader c_Readers[] = {
    ReadBroker,   ReadAccounts,   ReadAccountOrders, ReadAccountTrades, ReadLeverages,  ReadWallets,    ReadFavorites,
    ReadBaskets,  ReadOldBaskets, ReadSecurityList,  ReadAdjustments,   ReadSynthetic,  ReadReplayList, ReadSummary,
    ReadRegistry, ReadSettings,   ReadTimeZones,     ReadExchanges,     ReadBrokerList, ReadServerList, ReadAgents,
    ReadStudies,  ReadRates,      ReadTrevaneExport, ReadTickerInfoFile};
static_assert(std::size(c_Readers) == fuzz::c_nDataFiles);

}  // namespace
}  // namespace velmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmar;
  fuzz::PrepareProcess();
  static const bool clockSet = (clock_control::SetUtc(fuzz::c_dtClock), true);
  (void)clockSet;
  fuzz::ReadAsFile(c_Readers, data, size);
  return 0;
}
