// The versions of the host's records that this library knows. A record of a later version may be longer than ours and
// give its fields a wider meaning, so an export looks at the versions before anything else of what the host gave: of
// the record itself and of every identifier inside it. Any thread.
#pragma once

#include <cstdint>

#include "velmar/velmar.h"

namespace velmar {

// The identifiers have one version so far.
constexpr bool IsKnownVersion(const TConnectorAssetIdentifier& identifier) { return identifier.Version == 0; }
constexpr bool IsKnownVersion(const TConnectorAccountIdentifier& identifier) { return identifier.Version == 0; }
constexpr bool IsKnownVersion(const TConnectorOrderIdentifier& identifier) { return identifier.Version == 0; }

// The highest version of the order record that the enumerations fill.
inline constexpr std::uint8_t c_nConnectorOrderVersion = 1;

// BV_OK when each identifier given is null or of a version that the library knows, else BV_VERSION_NOT_SUPPORTED. A
// null one is left to the export's own checks.
template <class... Identifiers>
constexpr std::int32_t IdentifierVersions(const Identifiers*... identifiers) {
  return ((!identifiers || IsKnownVersion(*identifiers)) && ...) ? BV_OK : BV_VERSION_NOT_SUPPORTED;
}

// The same for a record of the host's whose own version goes up to nMaxVersion, and the identifiers that it holds.
template <class Record>
constexpr std::int32_t RecordVersions(const Record& record, std::uint8_t nMaxVersion) {
  bool known = record.Version <= nMaxVersion && IsKnownVersion(record.AccountID);
  if constexpr (requires { record.AssetID; }) known = known && IsKnownVersion(record.AssetID);
  if constexpr (requires { record.OrderID; }) known = known && IsKnownVersion(record.OrderID);
  return known ? BV_OK : BV_VERSION_NOT_SUPPORTED;
}

}  // namespace velmar
