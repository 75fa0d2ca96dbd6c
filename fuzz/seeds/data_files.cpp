// Writes the seed corpus of the data_files target: each owner saves a small state of its own with its own code, in a
// temporary data folder, and each file it wrote becomes a seed behind its format byte. The files that no code of the
// library writes any more (the oldest versions, the host's replay lists, settings.json) are laid out field by field.
//
//   fuzz_seeds_data_files fuzz/corpus/data_files
//
// The broker of 101 accounts is not kept there: CI's replay of its cuts and flips would create accounts for minutes
// under the thread sanitizer. scripts/soak writes it into the fuzzer's corpus before a long run.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/record_frames.h"
#include "assets/security_list.h"
#include "assets/ticker_info_file.h"
#include "calc/calc_adjust_manager.h"
#include "calc/calc_daemon.h"
#include "core/byte_writer.h"
#include "core/inverted_file.h"
#include "core/registry_keys.h"
#include "core/sectioned_binary.h"
#include "fuzz/client_harness.h"
#include "fuzz/data_files.h"
#include "loaders/loader_files.h"
#include "loaders/remembered_rates.h"
#include "marketdata/trevane_export.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "model/routing/account_description.h"
#include "model/routing/account_records.h"
#include "model/routing/order_records.h"
#include "net/connection_rules.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/baskets/order_basket.h"
#include "routing/brokers/broker_file_names.h"
#include "routing/brokers/brokers_file.h"
#include "routing/brokers/corretora.h"
#include "routing/orders/roteamento_order.h"
#include "routing/settings/rot_config_manager.h"
#include "series/calc_adjust_asset.h"
#include "series/studies_file.h"

namespace velmar {
namespace {

using fuzz::TDataFile;

std::filesystem::path g_Output;

void Seed(const std::string& name, TDataFile format, TByteSpan content) {
  TBytes seed{static_cast<std::uint8_t>(format)};
  seed.insert(seed.end(), content.begin(), content.end());
  ReplaceFile((g_Output / name).string(), seed);
}

// A file that an owner saved, taken as a seed and removed.
void SeedFromFile(const std::string& name, TDataFile format, const std::string& path) {
  Seed(name, format, ReadFileBytes(path));
  DeleteFile(path);
}

AccountDesc Account(std::string id, TUserType type = TUserType::utOwner) {
  return {.strContaID = std::move(id),
          .strTitular = "Ana",
          .utUserType = type,
          .bValid = true,
          .pcCurrency = 1,
          .lstAllowExchange = {'B', 'F'},
          .atAccType = TAccountType::atCash,
          .aotAccountOperationType = TAccountOperationType::aotFunded};
}

BrokerDesc Definition() {
  BrokerDesc broker{.strNome = "Alfa",
                    .strNomeCompleto = "Alfa Corretora",
                    .nAgenteID = 308,
                    .batAccessType = TBrokerAccessType::batDMA1};
  broker.lstPermission.push_back({.bEnabled = true,
                                  .arValidateType = {TOrderValidity::btfDay, TOrderValidity::btfGoodTillCancel},
                                  .arOrderType = {TOrderType::botMarket, TOrderType::botLimit},
                                  .PermissionGroup = TPermissionGroup::bpgBovespa});
  broker.bHasOCOSupport = true;
  return broker;
}

// An open order and one filled today, as the server reports them.
void AddOrders(TRoteamentoAccount& account) {
  for (const auto status : {TOrderStatus::bstNew, TOrderStatus::bstFilled}) {
    KrovanOrderRec report;
    report.nBrokerID = fuzz::c_nBroker;
    report.strAccountID = account.AccountID();
    report.AssetID = {"PETR4", 'B'};
    report.strClOrdID = fmt::format("{}-{}", account.AccountID(), Ord(status));
    report.nMessageID = 10 + Ord(status);
    report.Side = TOrderSide::bosBuy;
    report.Status = status;
    report.nQtd = 100;
    report.nLeavesQtd = status == TOrderStatus::bstNew ? 100 : 0;
    report.dPrice = 30.25;
    report.dtCreationDate = fuzz::c_dtClock - 0.1;
    report.dtLastUpdate = fuzz::c_dtClock - 0.05;
    report.dtCloseDate = status == TOrderStatus::bstNew ? 0 : fuzz::c_dtClock - 0.05;
    account.GetTodayOrders().push_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));
  }
}

void WriteBrokerSeeds() {
  {
    TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
    broker.UpdateBrokerDefinition(Definition());
    std::string message;
    broker.Accounts().UpdateAccountList({Account(fuzz::c_strAccount), Account("8765", TUserType::utMaster)}, message);
    broker.Files().SaveToFile();
    SeedFromFile("broker", TDataFile::Broker, BrokerFilePath(fuzz::c_nBroker));
  }
  // Past a hundred accounts the broker creates them on its workers.
  TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  std::vector<AccountDesc> accounts;
  for (int i = 0; i < 101; ++i) accounts.push_back(Account(std::to_string(2000 + i)));
  std::string message;
  broker.Accounts().UpdateAccountList(accounts, message);
  broker.Files().SaveToFile();
  SeedFromFile("broker_101_accounts", TDataFile::Broker, BrokerFilePath(fuzz::c_nBroker));
}

// The accounts of the target's own broker file, with their orders; and one account's section as its own order file.
void WriteAccountSeeds() {
  TCorretora broker(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  std::string message;
  broker.Accounts().UpdateAccountList({Account(fuzz::c_strAccount), Account("8765")}, message);
  for (const auto& account : broker.Accounts().AccountItems().Values()) AddOrders(*account);
  broker.Files().SaveBroker();
  SeedFromFile("accounts", TDataFile::Accounts, AccountsFilePath(fuzz::c_nBroker));
  DeleteFile(BrokerFilePath(fuzz::c_nBroker));

  TRoteamentoAccount& account = **broker.Accounts().AccountItems().Find(fuzz::c_strAccount);
  TSectionedBinaryWriter section;
  account.Files().SaveOrdersToStream(section);
  // The order file holds what the section holds after its length, the broker and the account.
  const std::size_t head = 4 + 4 + 2 + account.AccountID().size();
  Seed("account_orders", TDataFile::AccountOrders, section.Written().subspan(head));

  // The first trade file: a version byte, the count, and the records with texts behind 16-bit lengths.
  TByteWriter trades;
  trades.Byte(1);
  trades.Int32(2);
  for (const char* order : {"4321-0", "4321-2"}) {
    trades.Text(fuzz::c_strAccount, AnsiStr16);
    trades.Text(order, AnsiStr16);
    trades.Text("PETR4_B_0", AnsiStr16);
    trades.Double(fuzz::c_dtClock);
    trades.Int64(100);
    trades.Double(30.25);
    trades.Byte(Ord(TOrderSide::bosBuy));
    trades.Int64(0);
  }
  Seed("account_trades_v1", TDataFile::AccountTrades, trades.Written());

  account.Leverages().AddLeverage({"WINM26", 'F'}, 2.5, 3);
  account.Leverages().AddPositionTickerConfig({"WDOM26", 'F'}, TMarginType::mtCross, false, TPositionMode::pmHedge);
  account.Leverages().SaveLeveragesToFile();
  SeedFromFile("leverages", TDataFile::Leverages, account.Leverages().GetLeveragesFileName());
  for (const auto& each : broker.Accounts().AccountItems().Values()) each->Files().SetCanSave(false);
}

// Laid out as the readers of the wallet files take them: a count and a version, then the records.
void WriteWalletSeeds() {
  TSectionedBinaryWriter wallets;
  wallets.Int32(1);
  wallets.Byte(12);
  wallets.Int64(5);   // instance
  wallets.Int64(77);  // wallet
  wallets.String("Swing");
  wallets.String("Trend");
  wallets.Byte(2);     // type
  wallets.Int64(900);  // user
  wallets.Int32(fuzz::c_nBroker);
  wallets.String(fuzz::c_strAccount);
  wallets.String("");
  for (int i = 0; i < 6; ++i) wallets.Double(10 * i);  // limits, margins, operating hours
  for (int i = 0; i < 6; ++i) wallets.Boolean(i % 2 == 0);
  wallets.Int32(11);  // chat
  wallets.Int32(12);  // chat admin
  wallets.Double(49.9);
  wallets.Int32(12);
  wallets.Double(5000);
  wallets.Double(100);
  wallets.Double(1.5);
  wallets.Double(0.5);
  wallets.String("Desc");
  wallets.Int32(1);  // asset classes
  wallets.Int32(1);
  wallets.Byte('B');
  wallets.String("PETR4");
  wallets.Byte(1);
  wallets.Int32(1);  // brokers
  wallets.Int32(fuzz::c_nBroker);
  wallets.Int64(901);  // signal user, wallet, broker, accounts
  wallets.Int64(78);
  wallets.Int32(fuzz::c_nBroker);
  wallets.String("1111");
  wallets.String("");
  wallets.Byte(1);  // status
  wallets.Byte(1);  // currency
  for (int i = 0; i < 6; ++i) wallets.Double(i);
  wallets.Byte(1);  // copy orders
  wallets.Double(0.01);
  wallets.Int32(5);
  wallets.Byte(2);
  wallets.Double(0.02);
  wallets.Int32(6);
  wallets.Boolean(true);
  wallets.Boolean(false);
  wallets.Boolean(true);  // play on follow
  wallets.String("Maria Silva");
  wallets.Boolean(true);
  wallets.Boolean(true);  // spread limit
  wallets.Byte(1);
  wallets.Int32(3);
  wallets.Double(2000);
  wallets.Int32(2);  // asset groups
  wallets.Byte(1);
  wallets.Byte(2);
  Seed("wallets_v12", TDataFile::Wallets, wallets.Written());

  TSectionedBinaryWriter favorites;
  favorites.Int32(2);
  favorites.Byte(1);
  for (int i = 0; i < 2; ++i) {
    favorites.Int64(5);
    favorites.Int64(900 + i);
    favorites.Int64(77 + i);
    favorites.Int32(fuzz::c_nBroker);
    favorites.String(fuzz::c_strAccount);
    favorites.String("");
  }
  Seed("favorites", TDataFile::Favorites, favorites.Written());
}

void WriteBasketSeeds() {
  {
    TOrderBasketManager baskets(fuzz::BasketServices(), fuzz::c_strProfile);
    TOrderBasket& basket = baskets.AddBasket("Bancos");
    for (const char* ticker : {"ITUB4", "BBDC4"}) {
      auto order = std::make_unique<BasketOrdersRec>();
      order->AssetID = {ticker, 'B'};
      order->AccDesc.nCorretoraID = fuzz::c_nBroker;
      order->AccDesc.strAccountID = fuzz::c_strAccount;
      order->Qtd = 100;
      order->Price = 25.5;
      order->TipoOrdem = 2;
      order->Side = 1;
      order->strAgent = "Alfa";
      basket.AddOrder(std::move(order));
    }
    baskets.UpdateBasketsFile();
    SeedFromFile("baskets", TDataFile::Baskets, baskets.BasketsFileName());
    baskets.SetChanged(false);
  }
  // The first file: a frame of STX, its whole length, the basket's name and orders, and ETX.
  TByteWriter body;
  body.Text("Bancos", AnsiStr16);
  body.Byte(1);  // with the strategy fields
  body.Word(1);
  body.Int32(1);
  body.Int32(0);  // the padding of the old records
  body.Int64(100);
  for (int i = 0; i < 6; ++i) body.Double(i == 0 ? 25.5 : 0);
  for (int i = 0; i < 2; ++i) {
    body.Int32(i == 0 ? 10 : fuzz::c_nBroker);
    body.Int32(0);
  }
  for (const std::uint8_t value : {2, 1, 0, 0, 0, 0, 0, 1, 1}) body.Byte(value);
  for (const char* text : {"Ana", "Alfa", "ITUB4", fuzz::c_strAccount, "", "", "", "B"}) body.Text(text, AnsiStr16);
  body.Byte(0);
  body.DateTime(0);
  body.Text("", AnsiStr16);
  body.Byte(0);
  TByteWriter frame;
  frame.Byte(0x02);
  frame.Int32(static_cast<std::int32_t>(body.Written().size() + 6));
  frame.Bytes(body.Written());
  frame.Byte(0x03);
  Seed("old_baskets", TDataFile::OldBaskets, frame.Written());
}

void WriteListSeeds() {
  TSecurityList list{.m_slType = fuzz::c_slList, .m_strID = fuzz::c_strListID};
  list.m_lstSecurityList.emplace();
  for (const char* ticker : {"PETR3", "PETR4"}) {
    TSecurityAssetID entry;
    entry.AssetID = {ticker, 'B'};
    entry.NiceName = std::string("Petrobras ") + ticker;
    list.m_lstSecurityList->push_back(entry);
  }
  list.SaveToFile();
  SeedFromFile("security_list", TDataFile::SecurityList, fuzz::SecurityListPath());

  Seed("synthetic", TDataFile::Synthetic,
       BuildSyntheticAssetFile({TAssetIdentifier{"IBOV_PETR", 'B'}, TAssetIdentifier{"DOLWIN", 'F'}}));

  // A replay list: the version, the name, the count and the assets, texts as UTF-16 behind their byte count.
  TSectionedBinaryWriter replay;
  replay.Byte(1);
  replay.String(fuzz::c_strReplayList);
  replay.Int32(3);
  for (const char* asset : {"ITUB4:B", "BBDC4:B", ""}) replay.String(asset);
  replay.Boolean(true);
  Seed("replay_list", TDataFile::ReplayList, replay.Written());

  TRotConfigManager config;
  TAccountDescription account;
  account.nCorretoraID = fuzz::c_nBroker;
  account.strAccountID = fuzz::c_strAccount;
  for (const auto& [ticker, quantity] : {std::pair{"PETR4", 100}, std::pair{"VALE3", 300}}) {
    config.UpdateOperationSummary({ticker, 'B'}, TOrderValidity::btfDay, account, quantity);
  }
  config.Summary().SaveOperationSummary();
  SeedFromFile("summary", TDataFile::Summary, fuzz::SummaryPath());
}

void WriteAdjustmentSeeds() {
  TCalcDaemon daemon;
  TCalcAdjustManager adjustments(daemon);
  AdjustMessageResultRec result;
  result.AssetID = {"PETR4", 'B'};
  for (int day = 1; day <= 3; ++day) {
    TAdjustmentRec event;
    event.AssetID = result.AssetID;
    event.atTipo = AdjustType::ajtDividendo;
    event.dValue = 0.5 * day;
    event.strObserv = "Dividendo";
    event.dtAjuste = EncodeDateTime(2026, day, 10, 0, 0, 0, 0);
    event.bSoma = true;
    event.bAfetaPreco = true;
    result.lstAdjusts.push_back(event);
  }
  result.nChecksum = ListChecksum(result.lstAdjusts);
  adjustments.AdjustHistory(result);
  adjustments.SaveToFile();
  SeedFromFile("adjustments", TDataFile::Adjustments, fuzz::AdjustmentsPath());
}

// The store of a folder of its own, closed by turning to another folder so that all of it is in the one file.
void WriteRegistrySeeds() {
  const std::string data = DataDirectory();
  const std::string folder = JoinPath(data, "registry");
  setenv("VELMAR_DATA_DIR", folder.c_str(), 1);
  LoadSettings();
  const TRegistryKey key = TRegistryKey(ProgramRegistryKey()).SubKey("Default\\Replay\\Surveillance");
  key.Create();
  key.WriteInteger("RecentAgent_0", 308);
  key.WriteString("Name", "Alfa");
  key.WriteDouble("Scale", 1.5);
  key.WriteBinary("Blob", TBytes{1, 2, 3});
  setenv("VELMAR_DATA_DIR", data.c_str(), 1);
  LoadSettings();
  (void)TRegistryKey(ProgramRegistryKey()).Exists();
  SeedFromFile("registry", TDataFile::Registry, JoinPath(folder, "registry.db"));

  const std::string settings =
      R"({"updates": {"url": "https://127.0.0.1/updates"}, "log": {"days": 7}, "staging": true})";
  Seed("settings", TDataFile::Settings, AsBytes(settings));
}

// The text files, each from the code that stores what a server sent, but for the agents: the Info client writes the
// server's text as it came.
void WriteTextSeeds() {
  TRuvTimeZoneManager zones;
  zones.ReloadTimeZones("//01/06/2026 00:00:00.000\nB:01/01/2000:-3\nF:01/01/2000:-3\nN:09/03/2025:-4", true);
  SeedFromFile("time_zones", TDataFile::TimeZones, fuzz::TimeZonesPath());

  TExchangeManager exchanges;
  exchanges.AddExchangeInfo({.strName = "Bovespa", .nExchange = 'B'});
  exchanges.AddExchangeInfo({.strName = "Replay", .nExchange = 'b', .bReplay = true, .nReplayOriginalExchange = 'B'});
  exchanges.AddExchangeInfo(
      {.strName = "Cripto", .nExchange = 'C', .bIsCripto = true, .bIsDeferred = true, .nDeferringSeconds = 900});
  exchanges.SaveToFile();
  SeedFromFile("exchanges", TDataFile::Exchanges, fuzz::ExchangesPath());

  const std::string routing = ForceRoutingFolder();
  const std::int32_t brokers[] = {fuzz::c_nBroker, 308, 1234};
  WriteBrokersFile(routing, brokers);
  SeedFromFile("broker_list", TDataFile::BrokerList, JoinPath(routing, c_strBrokersFileName));

  const std::string servers =
      TConnectionBusinessRules::GetServerFilePath(BrivantoServiceType::nstKrovan, TConnectionMode::cmDefault);
  EncryptStringToFile(
      servers,
      "//01/02/2024 10:11:12.345\r\n10.0.0.1:a.example:443:24:0:0\r\n2:lb.example:lb.example:99:8:30:0:18:0:5:"
      "-03:30:2:-4:66,1,0;70,2,0:x\r\n");
  SeedFromFile("server_list", TDataFile::ServerList, servers);

  Seed("agents", TDataFile::Agents,
       AsBytes("//01/06/2026 00:00:00.000\r\n308:Alfa Corretora:ALFA:01/01/2020:True:66,70\r\n"
               "1234:Beta:BETA:01/01/2020:False\r\n"));
}

void WriteCalculationSeeds() {
  TStudyList studies;
  for (const TBytes& drawing : {TBytes{1, 2, 3, 0x02, 0x10}, TBytes(40, 0x03)}) {
    studies.push_back(
        std::make_unique<RecStudy>(RecStudy{.ID = static_cast<std::int32_t>(studies.size()), .ByteStream = drawing}));
  }
  TPriceDiskRW::WriteStudies(fuzz::StudiesPath(), &studies, false);
  SeedFromFile("studies", TDataFile::Studies, fuzz::StudiesPath());

  TRememberedRates rates;
  const TRateDate dollar{.strSource = "USD", .strDest = "BRL", .nExchange = 'B', .dtDate = fuzz::c_dtClock};
  rates.SetConversionRate(dollar, TCurrencyConvertResult::ccrOK, 5.4321);
  rates.SetConversionRate({.strSource = "BTC", .strDest = "USD", .nExchange = 'C'},
                          TCurrencyConvertResult::ccrFallBackMoment, 65000.5);
  (void)rates.GetConversionRateFromFile(dollar);
  (void)rates.GetConversionRateFromFile({.strSource = "BTC", .strDest = "USD", .nExchange = 'C'});
  rates.SaveConversionRateFromFile();
  SeedFromFile("rates", TDataFile::Rates, fuzz::RatesPath());
}

// The export list as the export saves it. Its folder is never written to: the target moves it into its data folder.
void WriteTrevaneSeeds() {
  const std::vector<TAssetIdentifier> assets{{"PETR4", 'B'}, {"WINQ26", 'F'}, {"../AAPL", 'N', TFeedType::ftReplay}};
  Seed("trevane_export", TDataFile::TrevaneExport,
       AsBytes(BuildTrevaneConfig({.bActive = true, .strDir = "/srv/export/", .lstAssets = assets})));
  Seed("trevane_export_utf8", TDataFile::TrevaneExport,
       AsBytes(BuildTrevaneConfig({.bActive = false, .strDir = "/srv/Exportação", .lstAssets = {assets[0]}})));
}

// The cache of ticker information as its writer frames it: records of the current version.
void WriteTickerInfoSeeds() {
  TByteWriter out;
  for (const char* ticker : {"PETR4", "VALE3"}) {
    TNewTickerInfo info;
    info.AssetID = {ticker, 'B'};
    info.strDescription = std::string(ticker) + " ON";
    WriteFramedRecord(out, [&] { EncodeTickerInfo(out, info); });
  }
  Seed("ticker_info", TDataFile::TickerInfo, out.Written());
}

}  // namespace
}  // namespace velmar

int main(int argc, char** argv) {
  using namespace velmar;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  g_Output = argv[1];
  std::filesystem::create_directories(g_Output);
  fuzz::PrepareProcess();
  clock_control::SetUtc(fuzz::c_dtClock);
  WriteBrokerSeeds();
  WriteAccountSeeds();
  WriteWalletSeeds();
  WriteBasketSeeds();
  WriteListSeeds();
  WriteAdjustmentSeeds();
  WriteRegistrySeeds();
  WriteTextSeeds();
  WriteCalculationSeeds();
  WriteTrevaneSeeds();
  WriteTickerInfoSeeds();
  std::printf("seeds written to %s\n", argv[1]);
  return 0;
}
