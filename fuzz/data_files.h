// The files that owners read from the data folder, as the data_files target and its seed writer both see them: the
// first byte of an input picks one of these, and the rest is that file. The seed writer makes each with the owner's
// own save code, at the place where the owner looks for it.
#pragma once

#include <cstdint>
#include <string>

#include "core/user_folder.h"
#include "loaders/base_data_loader.h"
#include "model/market/security_lists.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_basket_services.h"

namespace velmar::fuzz {

enum class TDataFile : std::uint8_t {
  Broker,         // the broker file, with the accounts that it creates
  Accounts,       // the accounts file: a section of the day's orders per account
  AccountOrders,  // an account's own order file of the newer version
  AccountTrades,  // an account's trade file of the first version
  Leverages,      // an account's leverages and position modes
  Wallets,        // Position.dat
  Favorites,      // Favorites.dat
  Baskets,        // the order baskets of a profile
  OldBaskets,     // the framed baskets of the first version
  SecurityList,   // a cached security list
  Adjustments,    // the corporate events of the calculation thread
  Synthetic,      // the synthetic assets
  ReplayList,     // a list of assets replayed together
  Summary,        // the routing's operation summary
  Registry,       // the registry store
  Settings,       // settings.json
  TimeZones,      // the exchanges' time zones
  Exchanges,      // the exchange table
  BrokerList,     // the ids of the registered brokers
  ServerList,     // a stored server list, its bytes inverted
  Agents,         // the exchanges' agents
  Studies,        // the studies of a chart
  Rates,          // the currency rates that were last used
  TrevaneExport,  // the assets whose trades are exported, and the folder
  TickerInfo,     // the ticker-information cache, as a whole file
};
inline constexpr std::uint8_t c_nDataFiles = static_cast<std::uint8_t>(TDataFile::TickerInfo) + 1;

// What the files belong to.
inline constexpr std::int32_t c_nBroker = 7;
inline constexpr char c_strAccount[] = "4321";
inline constexpr char c_strProfile[] = "fuzz";
inline constexpr TSecurityListType c_slList = TSecurityListType::slSearch;
inline constexpr char c_strListID[] = "PETR";
inline constexpr char c_strReplayList[] = "Bancos";
// The wall clock of both, so that the dated caches that the seeds hold stay current.
inline const TDateTime c_dtClock = EncodeDateTime(2026, 6, 10, 14, 0, 0, 0);

// The routing manager that owns the brokers of the files, made on first use on the fuzzing thread and kept to the end,
// as the library keeps its own while it runs.
inline TRoteamentoManager& Routing() {
  static TRoteamentoManager* const routing = new TRoteamentoManager(nullptr, g_DataLoader);
  return *routing;
}

// What the baskets of the files ask of that routing manager, kept as long.
inline IBasketServices& BasketServices() {
  static TRoutingBasketServices* const services = new TRoutingBasketServices(Routing());
  return *services;
}

// Places that only their owner's source names.
inline std::string SecurityListPath() {
  return JoinPath(JoinPath(GetUserDirPath(), "SecurityLists"),
                  EscapeFileName(SecurityListTypeToStr(c_slList) + c_strListID + ".dat"));
}
inline std::string AdjustmentsPath() { return JoinPath(GetUserDirPath(), "NewAdjust.aju"); }
inline std::string ReplayListPath() {
  return JoinPath(JoinPath(GetUserDirPath(), "database/multipleassetsreplay"),
                  std::string(c_strReplayList) + ".mtassreplay");
}
inline std::string SummaryPath() { return JoinPath(JoinPath(GetUserDirPath(), "roteamento"), "OpResume.dat"); }
inline std::string SettingsPath() { return JoinPath(ConfigDirectory(), "settings.json"); }
inline std::string TimeZonesPath() { return JoinPath(GetUserDirPath(), "timezone2.dat"); }
inline std::string ExchangesPath() { return JoinPath(GetUserDirPath(), "exchangeinfo2.dat"); }
inline std::string AgentsPath() { return JoinPath(GetUserDirPath(), "newagents.dat"); }
inline std::string StudiesPath() { return JoinPath(GetUserDirPath(), "PETR4_B.std"); }
inline std::string RatesPath() { return JoinPath(GetUserDirPath(), "database/ConvertionCurrency.dat"); }
inline std::string TrevaneExportPath() { return JoinPath(GetUserDirPath(), "trevaneexportdata.dat"); }

}  // namespace velmar::fuzz
