// The version that a client sends to its server at login.
#pragma once

#include "core/build_profile.h"
#include "net/connection_rules.h"

namespace velmar {

// The library's version, or in the API product the setting "api.client_version" ("a.b.c.d") when it gives four
// numbers of a byte each, not all zero.
TLibraryVersion ClientVersionOf(const TProductProfile& profile);

}  // namespace velmar
