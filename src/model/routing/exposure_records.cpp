/*
 * Gives margin types their text form, with "Unknown" as the fallback.
 */
#include "model/routing/exposure_records.h"

#include "model/routing/printable_names.h"

namespace velmar {

std::string ToString(TExchangeLimitMarginType type) { return BareEnumNameOr(type, "Unknown"); }

}  // namespace velmar
