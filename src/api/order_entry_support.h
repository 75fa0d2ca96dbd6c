// What the order-entry and position-action exports share: their result form, the password's digest, the day-trade
// marker and the first checks of a second-generation record. Inside an export, under the engine lock.
#pragma once

#include <cstdint>
#include <string>

#include "api/marshalling.h"
#include "api/record_versions.h"
#include "api/routing_lookups.h"
#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/order_enums.h"
#include "platform/encodings.h"
#include "platform/text.h"
#include "velmar/velmar.h"

namespace velmar {

// An order result: the local order id, or the failure code with -1 in the high half.
constexpr std::int64_t OrderResult(std::int32_t code) { return static_cast<std::int64_t>(code); }

// The routing server checks the lower-case MD5 digest of the password's text, and only that leaves the library.
std::string PasswordDigest(const char16_t* password);

// Day trade when the host asked for it and the account's broker offers it on the asset's exchange.
TBrokerStrategyType DayTradeStrategy(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID);

// Readiness, routing, the record, its versions and those of its identifiers, its password and its account, in this
// order: what a record of a later version holds is not read.
template <class Record>
std::int32_t CheckRoutingRecord(const Record* record, std::uint8_t nMaxVersion, TRoteamentoBasicAccount*& account) {
  if (const std::int32_t ready = RoutingReadiness(); ready != BV_OK) return ready;
  if (!record) return BV_INVALID_ARGS;
  if (const std::int32_t versions = RecordVersions(*record, nMaxVersion); versions != BV_OK) return versions;
  if (IsBlankText(record->Password)) return BV_NO_PASSWORD;
  account = FindConnectorAccount(record->AccountID);
  return account ? BV_OK : BV_NOT_FOUND;
}

}  // namespace velmar
