#include "model/session/account_linking.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "core/translator.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace {

// In the order of TApiRuleField.
constexpr auto c_arRuleFieldNames =
    std::to_array<std::string_view>({"broker", "environmentID", "account", "document", "apiId", "apiSecret",
                                     "accessKey", "description", "apiPassphrase", "email", "name", "userName"});

const std::string& StatusText(std::string_view key) { return Translate("ApiRoutingDataTypesU", key); }

// These enumerators are named as their translation keys.
template <NamedEnum E>
std::string TranslateName(E status) {
  return IsKnownEnum(status) ? StatusText(EnumName(status)) : "";
}

TApiRequestRules ParseRule(const nlohmann::ordered_json& words) {
  if (!words.is_array()) throw EInvalidCast("Invalid class typecast");
  TApiRequestRules rule;
  for (const auto& word : words) {
    if (word == "required") rule.bRequired = true;
    if (word == "integer") rule.itIdentType = TApiIdentType::itInteger;
    if (word == "string") rule.itIdentType = TApiIdentType::itString;
  }
  return rule;
}

}  // namespace

std::string ApiAuthResultToString(TApiAuthResult result) {
  constexpr std::string_view prefix = "aar";
  return EnumName(result).substr(IsKnownEnum(result) ? prefix.size() : 0);
}

std::string ApiKeyRSARequestToString(const TApiKeyRSARequest& request) {
  return fmt::format("Broker= {}", request.nBroker);
}

std::string ApiKeyRSAPendingToString(const TApiKeyRSAPending& pending) {
  return fmt::format("RequestID= {} Request= {} Sent= {}", pending.nRequestID,
                     ApiKeyRSARequestToString(pending.akrRequest), BoolToStr(pending.bSent));
}

std::string ApiKeyRSAResultToString(const TApiKeyRSAResult& result) {
  return fmt::format("Status= {} PublicKey= {} Request= {}", BoolToStr(result.bStatus), result.strPublicKey,
                     ApiKeyRSARequestToString(result.akrRequest));
}

std::string ApiAccountStatusToText(TApiAccountStatus status) {
  static constexpr std::string_view keys[] = {"InApproval", "Active", "Inactive", "Canceled", "Rejected", "Processing"};
  return IsKnownEnum(status) ? StatusText(keys[Ord(status)]) : "";
}

std::string ApiAccountStatusReqToText(TApiAccountStatusReq status) { return TranslateName(status); }

std::string ApiBackOfficeStatusToText(TApiBackOfficeStatus status) { return TranslateName(status); }

TApiRuleField ApiRuleFieldOfName(std::string_view name) {
  const auto found = std::ranges::find(c_arRuleFieldNames, name);
  if (found == c_arRuleFieldNames.end()) return TApiRuleField::arfUnknown;
  return static_cast<TApiRuleField>(found - c_arRuleFieldNames.begin());
}

void ParseApiRequestRules(TApiBrokerInfo& broker, std::string_view json) {
  broker.dctRequestRules.reset();
  const auto members = nlohmann::ordered_json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!members.is_object() || members.empty()) return;

  TApiRuleMap& rules = broker.dctRequestRules.emplace();
  for (const auto& [name, words] : members.items()) {
    const TApiRuleField field = ApiRuleFieldOfName(name);
    if (field != TApiRuleField::arfUnknown) rules[field] = ParseRule(words);
  }
}

}  // namespace velmar
