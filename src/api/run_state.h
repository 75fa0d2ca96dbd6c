// The process-wide values that belong to one run of the library, from an initialiser to DLLFinalize.
#pragma once

namespace velmar {

// Puts them back as they were at load. Call it when every thread of the library has ended.
void ResetRunState();

}  // namespace velmar
