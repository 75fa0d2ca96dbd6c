// The files that the library reads back from its data folder, damaged or made up: each input's first byte picks the
// format and the rest is the file, read as the library's loader reads it. A loader catches what its reader throws
// and starts without the file, so a thrown exception is the error path; anything that escapes the sanitizers, hangs
// or allocates without bound is a finding.
#include <algorithm>
#include <exception>
#include <vector>

#include "assets/record_frames.h"
#include "assets/ticker_info_file.h"
#include "chat/channel_message_history.h"
#include "core/json_integer.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "fuzz/client_harness.h"
#include "fuzz/data_files.h"
#include "fuzz/fuzz_target.h"
#include "info/notification_message_history.h"
#include "loaders/files_manager.h"
#include "loaders/loader_files.h"
#include "loaders/main_after_date_manager.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/exchange_manager.h"
#include "model/routing/order_records.h"
#include "periphery/files/popup_history.h"
#include "periphery/icons/file_icon_manager.h"
#include "periphery/updates/update_data_types.h"
#include "platform/files.h"
#include "platform/wav_output.h"
#include "routing/accounts/account_order_files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/special_order_files.h"
#include "routing/orders/order_record.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// The account that owns the orders of the order files, of a broker of the fuzzing thread's routing manager, both made
// on first use and kept to the end with it.
TRoteamentoAccount& OrderAccount() {
  static TCorretora* const broker = new TCorretora(fuzz::Routing().Brokers().Services(), fuzz::c_nBroker);
  static TRoteamentoAccount* const account =
      new TRoteamentoAccount(fuzz::Routing().AccountServices(), "Fuzz",
                             AccountDesc{.strContaID = fuzz::c_strAccount,
                                         .utUserType = TUserType::utOwner,
                                         .pcCurrency = 1,
                                         .atAccType = TAccountType::atCash,
                                         .aotAccountOperationType = TAccountOperationType::aotFunded},
                             broker->AccountBroker());
  return *account;
}

// The record containers: sections behind their lengths, each read through to its end.
void ReadSections(TByteSpan file) {
  TSectionedBinaryReader in(file);
  while (!in.AtEnd()) {
    in.BeginRead();
    while (in.SectionRemaining() >= sizeof(std::int32_t)) in.String();
    in.SkipCurrent();
  }
}

// An account's trades: the version, then the count and the records.
void ReadTradeFile(TByteSpan file) {
  TByteReader in(file);
  const std::int32_t version = in.Int32();
  std::vector<PositionTradeRec> trades;
  ReadTradeRecords(in, version, trades);
}

// The oldest order file: whole blocks, the holder in the first, orders and their executions framed in each.
void ReadOrderBlocks(TByteSpan input) {
  TBytes file(input.begin(), input.end());
  file.resize((file.size() + c_nOrderFileBlockSize - 1) / c_nOrderFileBlockSize * c_nOrderFileBlockSize);
  std::vector<std::unique_ptr<TRoteamentoOrder>> orders;
  for (std::size_t offset = 0; offset < file.size(); offset += c_nOrderFileBlockSize) {
    const TByteSpan block = TByteSpan(file).subspan(offset, c_nOrderFileBlockSize);
    const std::size_t start = offset == 0 ? ReadOrderFileHeader(block).nRecordsStart : 0;
    ScanOrderBlock(block, start, [&](const TOrderBlockRecord& record) {
      if (record.nKind == c_nBlockOrder) {
        KrovanOrderRec report;
        orders.push_back(std::make_unique<TRoteamentoOrder>(OrderAccount().OrderServices(), &report));
        TOrderRecord(*orders.back()).FromStream(record.Payload.data(), record.Payload.size());
      } else if (record.nKind == c_nBlockExecution && !orders.empty()) {
        orders.back()->m_Executions.FromStreamExecution(record.Payload.data(), record.Payload.size());
      }
    });
  }
}

// One order as the newer order files keep it, records back to back.
void ReadOrderRecords(TByteSpan file) {
  TByteReader in(file);
  while (!in.AtEnd()) {
    KrovanOrderRec report;
    TRoteamentoOrder order(OrderAccount().OrderServices(), &report);
    const std::size_t before = in.Position();
    TOrderRecord(order).FromStream(in);
    if (in.Position() == before) return;
  }
}

void ReadSubAccounts(TByteSpan file) {
  TSubAccountFileReader in(file);
  while (in.HasNext()) in.Next();
}

// The ticker-information cache: framed records, each decoded on its own.
void ReadTickerInfo(TByteSpan file) {
  ScanFramedRecords(file, {.nMax = 4096}, [](TByteSpan payload) {
    try {
      DecodeTickerInfo(payload, TStoredFromServer::Ignore);
      return TRecordVerdict::Taken;
    } catch (const std::exception&) {
      return TRecordVerdict::Stop;
    }
  });
}

// The special-order templates are read from their path, so the input becomes a file of the data folder first.
std::string AsFile(TByteSpan file) {
  const std::string path = JoinPath(GetUserDirPath(), "input.dat");
  ReplaceFile(path, file);
  return path;
}

void ReadStrategies(TByteSpan file) {
  bool fixed = false;
  LoadStrategyDefinitionsFile(AsFile(file), fixed);
}

void ReadStops(TByteSpan file) { LoadStopDefinitionFile(AsFile(file)); }

// A day of the seeds' holidays and hours, and one a year after it.
const TDateTime c_dtDay = EncodeDateTime(2026, 6, 10, 14, 0, 0, 0);

// The stored holidays, as the holiday tables take them at start-up, then asked for the days of a year.
void ReadHolidays(TByteSpan file) {
  static THolidayManager holidays;
  holidays.ParseHolidayFile(HolidayFileText(file));
  (void)holidays.IsHoliday(c_dtDay, 'B');
  (void)holidays.CountHolidays('B', c_dtDay, c_dtDay + 365, true, false);
}

// A stored market-hours file of either version, as the sessions of exchange 'B' take it, then asked for a session.
void ReadMarketHours(TByteSpan file, bool version2) {
  static const TExchangeManager exchanges;
  static const THolidayManager holidays;
  TAfterDateManager sessions(exchanges, holidays);
  const std::string text = MarketHoursFileText(file);
  version2 ? sessions.ParseMarketHoursFileV2('B', text) : sessions.ParseMarketHoursFile('B', text);
  TMarketSession session;
  (void)sessions.GetSession('B', session, "PETR4", c_dtDay);
  (void)sessions.GetSessionForDay('B', session, "WINQ26", c_dtDay + 1);
}

void ReadMarketHoursV1(TByteSpan file) { ReadMarketHours(file, false); }
void ReadMarketHoursV2(TByteSpan file) { ReadMarketHours(file, true); }

// A notification channel's ".chl" history, loaded as the history manager loads it.
void ReadNotificationHistory(TByteSpan file) {
  const NotificationChannelIdentifier channel{1, 2};
  ReplaceFile(TNotificationMessageHistory::PermanentPath(channel), file);
  const TNotificationMessageHistory history(channel, false, false);
  (void)history.Clone();
}

// A chat channel's ".ch3" history, loaded as the chat protocol loads it, then shown.
void ReadChatHistory(TByteSpan file) {
  ReplaceFile(GetUserDirPath() + "database/chat/channel/1/2/h.ch3", file);
  TChannelMessageHistory history(false, "h", false, 1, 2);
  for (const auto& message : history.InnerList()) (void)message->GetDisplayText();
}

// A manifest of download hosts, as the updater reads it, then drawn from until no host is left.
void ReadUpdateManifest(TByteSpan file) {
  static const TBrivantoJsonSerializer serializer;
  TUpdateConfig config =
      DeserializeUpdateConfig(serializer, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  std::int64_t draws = 0;
  const TRandomSource random = [&](std::int64_t range) { return range <= 0 ? 0 : draws++ % range; };
  while (config.ExtractRandomProvider(random)) {
  }
}

// The icon store's table, "AssetIconV2.dat", and its older form, "AssetIcon.dat".
void ReadIconInfos(TByteSpan file) {
  const auto entries = DecodeIconInfoFile(file);
  for (const auto& entry : entries) (void)entry->ToString();
  (void)DecodeOldIconInfoFile(file, 0);
}

// A sound's header, as the play-time estimate and the player read it.
void ReadWavHeader(TByteSpan file) {
  (void)ReadWavFormat(file).SampleFrames();
  (void)ReadWavFormat(file, TWavReading::wrLenient).SampleFrames();
}

// A day's pop-up history, under a name with a version mark and under one without.
void ReadPopupHistoryFile(TByteSpan file) {
  (void)ReadPopupHistory(file, true);
  (void)ReadPopupHistory(file, false);
}

constexpr fuzz::TFileReader c_Readers[] = {
    ReadSections,      ReadTradeFile,           ReadOrderBlocks, ReadOrderRecords,   ReadSubAccounts,
    ReadTickerInfo,    ReadStrategies,          ReadStops,       ReadHolidays,       ReadMarketHoursV1,
    ReadMarketHoursV2, ReadNotificationHistory, ReadChatHistory, ReadUpdateManifest, ReadIconInfos,
    ReadWavHeader,     ReadPopupHistoryFile};

}  // namespace
}  // namespace velmar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmar::fuzz::ReadAsFile(velmar::c_Readers, data, size);
  return 0;
}
