// The exchange file: one Windows-1252 line for each exchange, with its fields separated by ':'.

#include <algorithm>

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace velmar {
namespace {

struct TFileFormat {
  int nVersion;
  const char* strFileName;
};

// LoadFromFile tries this file first, and SaveToFile writes to this one whichever of the two was
// loaded.
constexpr TFileFormat c_CurrentFormat{2, "exchangeinfo2.dat"};
constexpr TFileFormat c_OldFormat{1, "exchangeinfo.dat"};

// A short line ends after the replayed exchange.
constexpr std::size_t c_nShortLineFields = 4;
constexpr std::size_t c_nFullLineFields = 7;

std::string PathOf(const TFileFormat& format) { return GetUserDirPath() + format.strFileName; }

bool ParseBoolean(std::string_view field) {
  if (const auto value = TryStrToBool(TrimView(field))) return *value;
  throw EConvertError(fmt::format("'{}' is not a valid boolean value", TrimView(field)));
}

// Needs at least four fields, which ReadRecords checks beforehand. Five or six fields count as a
// short line, and the last three values then keep the defaults of ExchangeInfoRec.
ExchangeInfoRec ParseRecord(const std::vector<std::string>& fields, int version) {
  ExchangeInfoRec info;
  info.strName = Trim(fields[0]);
  info.nExchange = StrToBolsa(TrimView(fields[1]));
  info.bReplay = ParseBoolean(fields[2]);
  // The old format has an exchange text here. The current one has the byte's decimal number, as
  // FormatRecord prints it: 'Q' is stored as 81.
  info.nReplayOriginalExchange = version == c_OldFormat.nVersion
                                     ? StrToBolsa(fields[3])
                                     : static_cast<std::uint8_t>(StrToInt(TrimView(fields[3])));
  if (fields.size() >= c_nFullLineFields) {
    info.bIsCripto = ParseBoolean(fields[4]);
    info.bIsDeferred = ParseBoolean(fields[5]);
    info.nDeferringSeconds = StrToInt(TrimView(fields[6]));
  }
  return info;
}

std::vector<ExchangeInfoRec> ReadRecords(const TFileFormat& format) {
  const std::string errorPrefix =
      fmt::format("TExchangeManager.LoadFromFileExchange : nVersion={} Error=", format.nVersion);
  std::vector<ExchangeInfoRec> records;
  for (const std::string& rawLine : ReadTextLines(PathOf(format))) {
    const std::string_view line = TrimView(rawLine);
    const std::vector<std::string> fields = Split(line, ':');
    if (line.starts_with('/') || fields.size() < c_nShortLineFields) continue;
    // Each line has its own guard, and the push follows a complete ParseRecord, so a line that
    // throws leaves no half-filled record behind.
    GuardedLog(errorPrefix, [&] { records.push_back(ParseRecord(fields, format.nVersion)); });
  }
  return records;
}

std::string FormatRecord(const ExchangeInfoRec& info) {
  // The name comes from a server, and the format cannot quote a separator.
  std::string name = info.strName;
  // A name such as "A:B" is written as "A B". A separator left in would shift the later fields,
  // and a line break would split the record.
  std::ranges::replace_if(
      name, [](char c) { return IsOneOf(c, ':', '\r', '\n'); }, ' ');
  return fmt::format("{}:{}:{}:{}:{}:{}:{}\r\n", name, BolsaToStr(info.nExchange), BoolToStr(info.bReplay),
                     info.nReplayOriginalExchange, BoolToStr(info.bIsCripto), BoolToStr(info.bIsDeferred),
                     info.nDeferringSeconds);
}

}  // namespace

void TExchangeManager::LoadFromFile() {
  const TStopwatch watch;
  // The first file that exists wins, even if none of its lines parses. With neither file present
  // the table is left as it is.
  for (const TFileFormat& format : {c_CurrentFormat, c_OldFormat}) {
    if (!FileExists(PathOf(format))) continue;
    ReplaceAll(ReadRecords(format));
    AppendLogVelmar("TExchangeManager.LoadFromFileExchange : nVersion={}", format.nVersion);
    break;
  }
  AppendLogPerformance("TExchangeManager.LoadFromFile", PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void TExchangeManager::SaveToFile() const {
  Guarded("TExchangeManager.SaveToFile", [&] {
    std::vector<ExchangeInfoRec> records;
    {
      // The lock covers the copying alone, so formatting and writing the file do not hold up other
      // users of the table.
      const std::lock_guard lock(m_csRecords);
      for (const TRecords* table : {&m_dicExchange, &m_dicReplayExchange}) {
        for (const auto& [exchange, info] : *table) records.push_back(info);
      }
    }
    // One new record is enough to leave out those not marked new: of three records with one new,
    // one line is written; with none new, all three are.
    const bool onlyNew = std::ranges::any_of(records, &ExchangeInfoRec::bNew);
    std::string text;
    for (const ExchangeInfoRec& info : records) {
      if (info.bNew || !onlyNew) text += FormatRecord(info);
    }
    ReplaceFile(PathOf(c_CurrentFormat), Utf8ToAnsi(text), TReplaceMode::rmCache);
  });
}

}  // namespace velmar
