// The fixed rules by which the hub matches exchanges with market-data clients. Usable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/service_codes.h"
#include "model/session/server_exchange.h"

namespace velmar {

inline constexpr std::uint8_t c_nBuiltInDefaultExchange = 'B';

// The exchange for requests that name none: `current` while the login grants it, else preferably one without delay.
std::uint8_t ChooseDefaultExchange(TServerExchangeSpan granted, std::uint8_t current);

// Whether a client with the first list already serves all that one with the second would. An empty list serves all.
bool IsDuplicateZephel(TServerExchangeSpan existing, TServerExchangeSpan created);

// Whether the staging servers, which are in no server list, offer the entry.
bool IsStagingExchange(const TServerExchangeRec& entry);

// A host argument such as "-m-e66", which names a service and an exchange.
struct TExchangeServerParam {
  BrivantoServiceType nstService{};
  std::uint8_t nExchange = 0;
};
std::optional<TExchangeServerParam> ParseExchangeServerParam(std::string_view text);

// The settings of the per-asset trade and book export are its first two lines; each further line names an asset. Gives
// one list for each exchange, in the order of its first asset: the two settings lines, then the lines of its assets
// from the last to the first.
inline constexpr std::size_t c_nTrevaneSettingLines = 2;
using TTrevaneExportList = std::pair<std::uint8_t, std::vector<std::string>>;
std::vector<TTrevaneExportList> SplitTrevaneExport(const std::vector<std::string>& lstExport);

}  // namespace velmar
