/*
 * Turns the account and login codes into text through the shared enum-name helpers, each call
 * choosing its own text for a value without a name.
 */
#include "model/routing/account_enums.h"

#include "model/routing/printable_names.h"

namespace velmar {

// The bound is the last listed state, so a state appended to the enum needs it moved.
std::string ToString(TBrokerConnectionState state) {
  return EnumNameUpTo(state, TBrokerConnectionState::hcsBrokerConnected);
}

std::string ToString(TMarginType type) { return EnumNameOr(type, "Unknown"); }
std::string ToString(TPositionMode mode) { return BareEnumNameOr(mode, "Unknown"); }
std::string ToString(TAuthResult result) { return BareEnumNameOr(result, ""); }
std::string AccountTypeToString(TAccountType type) { return EnumNameOr(type, "Unknown"); }
std::string BrokerTypeToString(TBrokerType type) { return EnumNameOr(type, "Unknown"); }
std::string AccountOperationTypeToString(TAccountOperationType type) { return EnumNameOr(type, "Unknown"); }
std::string PermissionGroupToString(TPermissionGroup group) { return EnumNameOr(group, "Unknown"); }
std::string PasswordChangeResultToString(TPasswordChangeResult result) { return EnumNameOr(result, "Unknown"); }
std::string LoginKindToString(TLoginKind kind) { return BareEnumNameOr(kind, ""); }
// The enum starts at 1, so a value-initialised tag type has no name and takes the empty text.
std::string BackOfficeTagTypeToString(TBackOfficeTagType type) { return EnumNameOr(type, ""); }

}  // namespace velmar
