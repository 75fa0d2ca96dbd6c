#include "model/session/server_exchange.h"

#include <fmt/format.h>

#include <algorithm>

#include "model/market/asset_identifier.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

template <class ToText>
std::string JoinExchanges(TServerExchangeSpan exchanges, std::string_view separator, ToText toText) {
  std::vector<std::string> texts;
  std::ranges::transform(exchanges, std::back_inserter(texts), toText);
  return Join(texts, separator);
}

}  // namespace

void TServerExchangeRec::FromString(std::string_view text) {
  const auto parts = Split(text, ',');
  std::uint8_t* const fields[] = {&nExchange, &nFeedType, &nAssetType};
  for (std::size_t i = 0; i < std::min(parts.size(), std::size(fields)); ++i) {
    *fields[i] = static_cast<std::uint8_t>(StrToInt(parts[i]));
  }
}

std::string TServerExchangeRec::ToString() const {
  return fmt::format("{},{},{}", BolsaToStr(nExchange), nFeedType, nAssetType);
}

std::string ServerExchangesToString(TServerExchangeSpan exchanges) {
  return JoinExchanges(exchanges, ";", &TServerExchangeRec::ToString);
}

std::string ServerExchangeNamesToString(TServerExchangeSpan exchanges) {
  return JoinExchanges(exchanges, ", ", [](const TServerExchangeRec& entry) { return BolsaToStr(entry.nExchange); });
}

bool HasServerExchange(TServerExchangeSpan exchanges, std::uint8_t nExchange) {
  return std::ranges::find(exchanges, nExchange, &TServerExchangeRec::nExchange) != exchanges.end();
}

TServerExchangeRec FindServerExchange(TServerExchangeSpan exchanges, std::uint8_t nExchange) {
  const auto found = std::ranges::find(exchanges, nExchange, &TServerExchangeRec::nExchange);
  return found != exchanges.end() ? *found : TServerExchangeRec{nExchange, c_nFeedRealTime, 0};
}

bool HasExchangeFeedType2(TServerExchangeSpan exchanges, std::uint8_t nExchange) {
  return FindServerExchange(exchanges, nExchange).nFeedType == c_nFeedDelayed;
}

bool HasExchangeFeedType3(TServerExchangeSpan exchanges, std::uint8_t nExchange) {
  return FindServerExchange(exchanges, nExchange).nFeedType == c_nFeedBinaryLevel2;
}

bool HasExchangeFeedType4(TServerExchangeSpan exchanges, std::uint8_t nExchange) {
  return FindServerExchange(exchanges, nExchange).nFeedType == c_nFeedBinaryLevel1;
}

bool ContainsServerExchange(TServerExchangeSpan exchanges, const TServerExchangeRec& entry) {
  return exchanges.empty() || std::ranges::find(exchanges, entry) != exchanges.end();
}

void MergeServerExchanges(TServerExchanges& exchanges, TServerExchangeSpan additions) {
  for (const auto& entry : additions) {
    if (!ContainsServerExchange(exchanges, entry)) exchanges.push_back(entry);
  }
}

bool HasAnyServerExchange(TServerExchangeSpan exchanges, TServerExchangeSpan candidates) {
  return std::ranges::find_first_of(exchanges, candidates) != exchanges.end();
}

}  // namespace velmar
