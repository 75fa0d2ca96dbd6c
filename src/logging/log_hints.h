// Error lines that tell a user what to change in the setup: a file to write, a variable to set, an argument to check.
// Each distinct line is written once a run, however often its cause recurs, since a client that cannot connect tries
// again for ever. Any thread.
#pragma once

#include <string_view>

namespace velmar {

// Through AppendLogError, unless this run has written the same text already.
void AppendLogHint(std::string_view text) noexcept;

// At the end of a run, so that the next one tells everything again.
void ForgetLogHints();

}  // namespace velmar
