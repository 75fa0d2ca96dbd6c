// Opens and closes the library's log files, under "Logs" in the user data folder, and gives them the server's clock.
// Any thread.
#pragma once

namespace velmar {

class TServerTimeMarker;

// Does nothing while the logs are open. When their folder cannot be made or written, it says so on the standard error
// and throws.
void InitializeLogs();
// Returns once everything that was logged is on the disk and the log threads have ended.
void FinalizeLogs();

// For the two text logs and the posting-failure log.
void SetLogServerTime(const TServerTimeMarker& marker);
void SetStructuredLogServerTime(const TServerTimeMarker& marker);

// Describes the machine in the desktop log: on a thread of its own, which FinalizeLogs waits for, or on the caller's.
void AppendLogMachineDiag();
void AppendLogSystemDiag();

}  // namespace velmar
