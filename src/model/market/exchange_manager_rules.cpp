// What the exchange table knows without being told: names, icons, contract sizes and reference exchanges.

#include <algorithm>
#include <span>

#include "core/translator.h"
#include "model/market/exchange_manager.h"
#include "platform/text.h"

namespace velmar {
namespace {

// One row of a name table for NameByRules. With bAlsoReplays the row also names an exchange whose
// original is in the set; without it just the exchange's own byte counts.
struct TNameRule {
  TByteSet Exchanges;
  const char* strText;
  bool bTranslated = false;  // the text is a key
  bool bAlsoReplays = false;
};

// These come before the name that the server gave the exchange.
constexpr TNameRule c_arFixedNames[] = {
    {{'E'}, "Economic", true},
    {{'M'}, "CME", true},
    {{'X'}, "DowJones", true},
    {{'Y'}, "NYSE", true},
    {{'l'}, "NYMEX"},
    {{'m'}, "COMEX"},
    {{'n'}, "CBOT"},
    {.Exchanges{'W'}, .strText = "CORVALE", .bTranslated = true, .bAlsoReplays = true},
    {.Exchanges{'c'}, .strText = "Ivrandel", .bTranslated = true, .bAlsoReplays = true},
    {{'A'}, "BCB", true},
    {{'D'}, "Cambio", true},
    {{253}, "Virtual", true},
    {.Exchanges{16}, .strText = "Orrin Crypto", .bAlsoReplays = true},
    {.Exchanges = RoutingRBolsas, .strText = "Kestova", .bAlsoReplays = true},
};

// For an exchange that the table has no record of.
constexpr TNameRule c_arFallbackNames[] = {
    {{'b'}, "Brackel Markets"}, {{'d'}, "LBR"}, {{'e'}, "Orvanex"}, {{'j'}, "Pellorin"},
    {{'i'}, "Dovrin Markets"},  {{'v'}, "CFD"}, {{'w'}, "OPRA"},    {{'t'}, "Amex B"},
    {{'u'}, "Grisolde"},        {{'s'}, "A5X"},
};

struct TIconRule {
  TByteSet Exchanges;
  const char* strResource;
};

// The order matters where sets overlap. Exchange 12 is in the first row and again in
// HarrowenBolsas in the last, and the search stops at the first match, so moving the last row up
// would change its icon.
constexpr TIconRule c_arIcons[] = {
    {{12}, "PngExchangeHarrowenFut"},
    {{13}, "PngExchangeOKX"},
    {{14}, "PngExchangeByBit"},
    {{16, '4'}, "AppIconImageList_21"},
    {{'!'}, "PngExchangeBitfinex"},
    {{'#', 'F'}, "PngStockBmf"},
    {{'$'}, "PngExchangeDeribit"},
    {{'&'}, "PngExchangeBitso"},
    {{'\''}, "PngExchangeXtage"},
    {{'-'}, "PngExchangeFTXUS"},
    {{'1'}, "PngExchangeBinanceUS"},
    {{'3'}, "PngExchangeBinanceCoin"},
    {{'5'}, "PngExchangeBinanceVanilla"},
    {{';'}, "PngExchangeBitgetFutures"},
    {{'='}, "PngExchangeTovarCrypto"},
    {{'B'}, "PngStockB3"},
    {{'J'}, "PngExchangeBitcoinTrade"},
    {{'L'}, "PngExchangeNovaDAX"},
    {CMEGroupBolsas, "PngStockCme"},
    {{'N'}, "PngStockNasdaq"},
    {{'O'}, "PngExchangeOXR"},
    {{'Q'}, "PngExchangeBinance"},
    {RoutingRBolsas, "PngExchangeKestova"},
    {{'S'}, "PngExchangeFTX"},
    {{'U'}, "PngExchangeBinanceFutures"},
    {{'W'}, "PngStockCorvale"},
    {{'X'}, "PngStockDowjones"},
    {{'Y'}, "PngStockNyse"},
    {{'Z'}, "PngExchangeBitcoin"},
    {{'['}, "PngExchangeBitget"},
    {{'b'}, "PngExchangeBrackel"},
    {{'d'}, "PngExchangeLumbrel"},
    {{'e'}, "PngExchangeOrvanex"},
    {{'h'}, "PngCorretoraMarlow"},
    {{'i'}, "PngExchangeDovrin"},
    {{'j'}, "PngExchangePellorin"},
    {{'t'}, "pngCorretoraAmex"},
    {{'u'}, "PngExchangeGrisolde"},
    {{'v'}, "PngCorretoraCFD"},
    {{'w'}, "PngCorretoraOPRA"},
    {{252, 253}, "PngExchangeHarrowen"},
    {{255}, "PngExchangeCoinbase"},
    {HarrowenBolsas, "PngExchangeHarrowen"},
};

struct TMultiplierRule {
  std::string_view strPrefix;
  double dMultiplier;
};

// The first match decides.
constexpr TMultiplierRule c_arMultipliers[] = {
    {"DOLPRO", 10}, {"DOL", 50}, {"CCM", 450}, {"SJC", 450}, {"WDO", 10}, {"IND", 1},  {"WIN", 0.2},
    {"MBR", 10},    {"EUP", 10}, {"WEU", 10},  {"GBR", 10},  {"AUS", 10}, {"JAP", 10}, {"SWI", 10},
    {"NZL", 10},    {"NOK", 10}, {"SEK", 10},  {"TUQ", 10},  {"MEX", 10}, {"AFS", 10}, {"CNH", 10},
    {"CAN", 10},    {"CHL", 10}, {"RUB", 10},  {"ARS", 10},  {"WSP", 2.5}};
// Kept apart from the table above, which has no row for these roots and would give them 1.
constexpr TMultiplierRule c_arCriptoMultipliers[] = {{"BIT", 0.01}, {"ETR", 0.25}, {"SOL", 5}};

// A root, a month letter and two digits of the year.
constexpr std::size_t c_nContractTickerLength = 6;

// Listed in order of preference, which GetlstExchangesPrior and AllPriorityReferenceLst keep in
// their results.
constexpr std::uint8_t c_arPreferredReferences[] = {'Q', '[', 255, 'Z', '&', 'J', 'L', '$', '!'};

const std::string& ExchangeText(std::string_view key) { return Translate("ExchangeManagerU", key); }

const char* BMFKey(TBMFSpelling spelling) {
  if (spelling == TBMFSpelling::bsBM2F) return "BM2F";
  return spelling == TBMFSpelling::bsBMFGrid ? "BMFGrid" : "BMF";
}

// Returns the first matching row's text, or nothing, so that the caller can go on to its next
// source. A replay of 'W' gets the CORVALE row through its original, while a replay of 'E' does
// not get "Economic", because that row leaves bAlsoReplays off.
std::optional<std::string> NameByRules(std::span<const TNameRule> rules, std::uint8_t exchange, std::uint8_t original) {
  for (const TNameRule& rule : rules) {
    if (rule.Exchanges.Contains(exchange) || (rule.bAlsoReplays && rule.Exchanges.Contains(original))) {
      return rule.bTranslated ? ExchangeText(rule.strText) : rule.strText;
    }
  }
  return std::nullopt;
}

// Prefixes are tried in table order, so a longer one must stand before a shorter one that it
// begins with: "DOLPRO" gives 10, but would give 50 if "DOL" came first. A ticker that matches no
// row gets the neutral 1.
double MultiplierByRules(std::span<const TMultiplierRule> rules, std::string_view ticker) {
  const auto rule = std::ranges::find_if(rules, [&](const auto& row) { return ticker.starts_with(row.strPrefix); });
  return rule == rules.end() ? 1 : rule->dMultiplier;
}

// True if the ticker begins with at least one of the roots; "WINZ24" has the root "WIN".
bool HasRoot(const TAssetIdentifier& asset, auto... roots) { return (asset.strTicker.starts_with(roots) || ...); }

}  // namespace

bool TExchangeManager::IsFullContract(const TAssetIdentifier& AssetID) const {
  return IsBMF(AssetID.nBolsa) && HasRoot(AssetID, "DOL", "IND");
}

// The exchange test applies to the listed roots alone. A crypto contract counts as a mini contract
// without it.
bool TExchangeManager::IsMiniContract(const TAssetIdentifier& AssetID) const {
  return (IsBMF(AssetID.nBolsa) && HasRoot(AssetID, "WDO", "WIN", "WSP", "MBR", "GLD")) || AssetID.IsCriptoContract();
}

double TExchangeManager::GetDefaultContractMultiplier(const TAssetIdentifier& AssetID) const {
  // The length test keeps other tickers that share a root at 1. "WINZ24" has six characters and
  // goes on to the tables, where it gets 0.2; "WINZ24C100" stops here.
  if (!IsBMF(AssetID.nBolsa) || Utf16Length(AssetID.strTicker) != c_nContractTickerLength) return 1;
  if (AssetID.IsCriptoContract()) return MultiplierByRules(c_arCriptoMultipliers, AssetID.strTicker);
  return MultiplierByRules(c_arMultipliers, AssetID.strTicker);
}

// The result follows the preference list, not the order of the table, and leaves out exchanges
// without a record. It is a copy, so the caller can use it after the lock is released.
std::vector<std::uint8_t> TExchangeManager::GetlstExchangesPrior() const {
  const std::lock_guard lock(m_csRecords);
  std::vector<std::uint8_t> exchanges;
  for (const std::uint8_t exchange : c_arPreferredReferences) {
    if (m_dicExchange.contains(exchange)) exchanges.push_back(exchange);
  }
  return exchanges;
}

// The preferred exchanges that have a record come first, then the remaining crypto exchanges that
// pass IsReferencePriorityExchange, in ascending byte order and with or without a record. '$'
// fails that test, so it gets in just through the first part.
std::vector<std::uint8_t> TExchangeManager::AllPriorityReferenceLst() const {
  std::vector<std::uint8_t> exchanges = GetlstExchangesPrior();
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end. 255
  // itself must be reached, as it is in CriptoBolsas.
  for (int code = 0; code <= UINT8_MAX; ++code) {
    const auto exchange = static_cast<std::uint8_t>(code);
    if (!CriptoBolsas.Contains(exchange) || !IsReferencePriorityExchange(exchange)) continue;
    // Preferred exchanges are already in the list and must not appear twice.
    if (std::ranges::find(exchanges, exchange) == exchanges.end()) exchanges.push_back(exchange);
  }
  return exchanges;
}

bool TExchangeManager::IsReferencePriorityExchange(std::uint8_t nExchange) const {
  return !IsCriptoFuture(nExchange) && !IsOneOf(nExchange, '$', '4', '5', 'K');
}

// The sources are asked from strongest to weakest: the two Brazilian markets, the fixed names, the
// recorded name, the fallback names, then "Other". A record for 'b' therefore hides its fallback
// name, while a record for 'l' cannot replace "NYMEX". The spelling affects BMF alone.
std::string TExchangeManager::GetExchangeDisplayName(std::uint8_t nExchange, TBMFSpelling spelling) const {
  if (IsBovespa(nExchange)) return ExchangeText("Bovespa");
  if (IsBMF(nExchange)) return ExchangeText(BMFKey(spelling));
  const std::uint8_t original = GetReplayOrigExchange(nExchange);
  if (const auto name = NameByRules(c_arFixedNames, nExchange, original)) return *name;
  if (const auto name = RecordedName(nExchange)) return *name;
  if (const auto name = NameByRules(c_arFallbackNames, nExchange, original)) return *name;
  return ExchangeText("Other");
}

// Matches on the original exchange alone, so a replay shows the icon of the exchange it replays.
// An original that is in no row gets the default icon.
std::string TExchangeManager::ExchangeIconName(std::uint8_t nExchange) const {
  const std::uint8_t original = GetReplayOrigExchange(nExchange);
  const auto* rule = std::ranges::find_if(c_arIcons, [&](const auto& row) { return row.Exchanges.Contains(original); });
  return rule == std::end(c_arIcons) ? "PngIconDefault" : rule->strResource;
}

}  // namespace velmar
