#include "hub/exchange_rules.h"

#include <algorithm>
#include <iterator>
#include <ranges>

#include "model/market/asset_identifier.h"
#include "platform/number_text.h"
#include "platform/regex.h"

namespace velmar {
namespace {

BrivantoServiceType ServiceOfKey(std::string_view key) {
  if (key == "m") return BrivantoServiceType::nstZephel;
  if (key == "mr") return BrivantoServiceType::nstZephelReplay;
  return key == "h" ? BrivantoServiceType::nstKrovan : BrivantoServiceType::nstInfo;
}

}  // namespace

std::uint8_t ChooseDefaultExchange(TServerExchangeSpan granted, std::uint8_t current) {
  if (granted.empty()) return c_nBuiltInDefaultExchange;
  if (HasServerExchange(granted, current)) return current;
  const auto undelayed =
      std::ranges::find_if(granted, [](const TServerExchangeRec& entry) { return entry.nFeedType != c_nFeedDelayed; });
  return (undelayed != granted.end() ? *undelayed : granted.front()).nExchange;
}

bool IsDuplicateZephel(TServerExchangeSpan existing, TServerExchangeSpan created) {
  if (created.empty()) return existing.empty();
  return std::ranges::all_of(created, [&](const auto& entry) { return ContainsServerExchange(existing, entry); });
}

bool IsStagingExchange(const TServerExchangeRec& entry) {
  if (entry.nAssetType != 0) return false;
  const int code = entry.nExchange;
  switch (entry.nFeedType) {
    case c_nFeedRealTime:
      return IsOneOf(code, 16, 35, 65, 66, 68, 69, 70, 77, 78, 79, 82, 86, 88, 89, 92, 96, 98, 99, 100, 101, 105, 106,
                     108, 109, 110, 116, 117, 118, 119);
    case c_nFeedDelayed:
      return IsOneOf(code, 66, 70, 77, 78, 82, 88, 89, 92, 96, 98, 100, 101, 105, 106, 108, 109, 110, 117, 118);
    case c_nFeedBinaryLevel2: return IsOneOf(code, 77, 78, 89, 106, 108, 109, 110, 116, 117, 119);
    case c_nFeedBinaryLevel1: return IsOneOf(code, 77, 78, 89, 106, 108, 109, 110, 116, 117, 118, 119);
    default: return false;
  }
}

std::optional<TExchangeServerParam> ParseExchangeServerParam(std::string_view text) {
  const auto match = RegExMatch(text, R"(-(m|mr|h|i)-e(\d{1,2}))");
  if (!match.Success) return std::nullopt;
  return TExchangeServerParam{ServiceOfKey(match.Groups[1].Value),
                              static_cast<std::uint8_t>(StrToInt(match.Groups[2].Value))};
}

std::vector<TTrevaneExportList> SplitTrevaneExport(const std::vector<std::string>& lstExport) {
  std::vector<TTrevaneExportList> lists;
  if (lstExport.size() <= c_nTrevaneSettingLines) return lists;
  const std::vector settings(lstExport.begin(), lstExport.begin() + c_nTrevaneSettingLines);
  std::vector assets(lstExport.begin() + c_nTrevaneSettingLines, lstExport.end());
  const auto exchangeOf = [](const std::string& line) { return TAssetIdentifier::FromString(line).nBolsa; };
  while (!assets.empty()) {
    const auto exchange = exchangeOf(assets.front());
    const auto belongs = [&](const std::string& line) { return exchangeOf(line) == exchange; };
    auto& lines = lists.emplace_back(exchange, settings).second;
    std::ranges::copy_if(assets | std::views::reverse, std::back_inserter(lines), belongs);
    std::erase_if(assets, belongs);
  }
  return lists;
}

}  // namespace velmar
