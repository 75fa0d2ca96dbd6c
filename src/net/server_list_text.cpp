// The text form of a server list.

#include <algorithm>

#include "core/guarded.h"
#include "net/connection_rules.h"
#include "net/server_list.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Where each field of a line is, not counting the priority.
enum TField : std::size_t {
  fdIP = 0,
  fdHost = 1,
  fdPort = 2,
  // The start takes fields 3 to 5 and the end 6 to 8, as hour, minute and second.
  fdStart = 3,
  fdEnd = 6,
  fdZoneHours = 9,
  fdZoneMinutes = 10,
  fdUptime = 11,
  fdWeight = 12,
  fdExchanges = 13,
};

// Reads fields by position and gives a substitute for missing ones. It only views the strings, so
// the split line must outlive it.
class TLineFields {
 public:
  explicit TLineFields(std::span<const std::string> fields) : m_Fields(fields) {}

  std::string Text(std::size_t field) const { return field < m_Fields.size() ? m_Fields[field] : ""; }
  // A text that is no number gets the fallback too, without an error.
  std::int32_t Integer(std::size_t field, std::int32_t fallback) const { return StrToIntDef(Text(field), fallback); }

  // If any of the three parts is missing, the whole fallback applies; if all are there, an
  // unreadable part takes only its own. With the fallback 23:59:59, "17:xx:0" becomes 17:59:00,
  // but a line that ends after "17:30" gives 23:59:59.
  TDateTime Time(std::size_t first, TTimeParts fallback) const {
    if (first + 2 >= m_Fields.size()) return EncodeTime(fallback.nHour, fallback.nMinute, fallback.nSecond, 0);
    return EncodeTime(Integer(first, fallback.nHour), Integer(first + 1, fallback.nMinute),
                      Integer(first + 2, fallback.nSecond), 0);
  }

  TDateTime ZoneOffset() const {
    const auto hours = TryStrToInt(Text(fdZoneHours));
    const auto minutes = TryStrToInt(Text(fdZoneMinutes));
    // Half an offset is not used: without both numbers, this machine's own offset applies.
    if (!hours || !minutes) return UtcOffsetMinutes() * OneMinute;
    // The sign is that of the whole offset: "-03:30" is three and a half hours behind.
    const bool behind = Text(fdZoneHours).starts_with('-');
    // The sign is taken from the text because the number loses it: "-00:30" has 0 hours, yet must
    // give minus 30 minutes.
    return *hours * OneHour + std::abs(*minutes * OneMinute) * (behind ? -1 : 1);
  }

  TServerExchanges Exchanges() const {
    TServerExchanges exchanges;
    for (const auto& text : Split(Text(fdExchanges), ';')) {
      if (!text.empty()) exchanges.emplace_back(TServerExchangeRec{.nFeedType = c_nFeedRealTime}).FromString(text);
    }
    return exchanges;
  }

 private:
  std::span<const std::string> m_Fields;
};

TServerExchanges ExchangesOfAll(std::span<const TServerEntry> entries) {
  TServerExchanges all;
  for (const auto& entry : entries) {
    // One entry without exchanges empties the whole result, whatever the others offer.
    if (entry.arExchanges.empty()) return {};
    if (all.empty()) all = entry.arExchanges;
    MergeServerExchanges(all, entry.arExchanges);
  }
  return all;
}

}  // namespace

TServerEntry ParseServerLine(std::string_view line, const TServerVersion& version, std::int32_t defaultPort) {
  // In a list without a multi-region ID, "1:ip:host:port" has priority 1, while "ip:host:port" has
  // too few parts for one.
  const auto parts = Split(TrimView(line), ':');
  // Only the multi-region lists can have priorities of more than one digit.
  const bool hasPriority = parts.size() > 3 && (!version.strMultiRegionID.empty() || parts.front().size() == 1);
  // Dropping the priority makes the TField positions hold for both forms.
  const TLineFields fields{std::span(parts).subspan(hasPriority ? 1 : 0)};
  return {
      .nPriority = hasPriority ? StrToIntDef(parts.front(), 0) : 0,
      .strIP = fields.Text(fdIP),
      .strAddress = fields.Text(fdHost),
      .nPort = fields.Integer(fdPort, defaultPort),
      .dtStartTime = fields.Time(fdStart, {0, 0, 0}),
      .dtEndTime = fields.Time(fdEnd, {23, 59, 59}),
      .tsTimeZoneOffset = fields.ZoneOffset(),
      .nUptimeType = static_cast<TUptimeType>(fields.Integer(fdUptime, Ord(TUptimeType::utEveryDay))),
      .nWeight = std::max(fields.Integer(fdWeight, 1), 1),
      .arExchanges = fields.Exchanges(),
  };
}

TServerList ParseServerList(BrivantoServiceType service, std::span<const std::string> lines) {
  TServerList list;
  if (lines.empty()) return list;
  const auto defaultPort = TConnectionBusinessRules::GetServerDefaultPort(service);
  TServerVersion header;
  // Lines are parsed with this header and not with list.svVersion, so a bad line that clears the
  // version does not change how later priorities are read.
  TServerVersion::TryParse(lines.front(), header);
  list.svVersion = header;

  for (const auto& line : lines.subspan(1)) {
    if (TrimView(line).empty()) continue;
    Guarded([&] { list.lstServers.push_back(ParseServerLine(line, header, defaultPort)); },
            [&](const std::string& error) {
              AppendLogError("TServerListManager.ParseServerList : Line=\"{}\" | {}", line, error);
              // Without a version the Info server sends the list anew.
              list.svVersion = TServerVersion::Empty();
            });
  }
  list.arExchanges = ExchangesOfAll(list.lstServers);
  return list;
}

}  // namespace velmar
