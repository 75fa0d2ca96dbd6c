// The log texts of the enumerations whose headers have no other code.

#include "core/constant_texts.h"
#include "core/enum_texts.h"
#include "model/market/book_records.h"
#include "model/market/display_types.h"
#include "model/market/market_signals.h"
#include "model/market/security_types.h"
#include "model/market/server_files.h"

namespace velmar {

std::string BookSideToStr(TBookSide side) { return BareEnumName(side); }
std::string ActionTypeToStr(TActionType action) { return BareEnumName(action); }
std::string BookActionToStr(TBookChangeKind action) { return BareEnumNameOr(action, ""); }

std::string AnnotationTypeToStr(TAnnotationType type) { return EnumNameOr(type, ""); }
// A value without a name logs as "Unknown" here, where the functions on either side give an empty
// text.
std::string TradeSignalTypeToStr(TQuoteSignalKind kind) { return BareEnumNameOr(kind, "Unknown"); }
std::string FileServiceToStr(TFileService service) { return BareEnumNameOr(service, ""); }

std::string ExchangeTypeToStr(TExchangeType type) { return BareEnumName(type); }
std::string SecurityTypeToStr(TSecurityType type) { return BareEnumNameOr(type, "Unknown"); }
std::string SecuritySubTypeToStr(TSecuritySubType type) { return BareEnumName(type); }
std::string ContractStatusToStr(TContractStatus status) { return BareEnumName(status); }
std::string SubscribeResultToStr(TSubscribeResult result) { return BareEnumName(result); }
// An action without a name leaves a blank in the log line, not a word.
std::string RegSHOActionToStr(TRegSHOAction action) { return EnumNameOr(action, ""); }
std::string BrivantoTypeToStr(TBrivantoType type) { return EnumName(type); }

std::string BrivantoTypeDisplayName(TBrivantoType type) {
  // The key is "tr_" plus the enumerator's name, so renaming an enumerator also changes the key
  // under which its text must be stored. A value outside the enumeration skips the lookup and
  // shows whatever EnumName gives for it.
  return IsKnownEnum(type) ? GeneralText("tr_" + EnumName(type)) : EnumName(type);
}

}  // namespace velmar
