// The archive that answers a request for the logs: the library's own and structured logs, crash dumps and other
// diagnostic files of the requested days, the profile history, and the plug-in's logs in archives of their own. All
// of it lies in the user data folder. Runs on the thread of the log request manager.
#pragma once

#include <string>
#include <vector>

#include "model/session/login_types.h"
#include "platform/date_time.h"

namespace velmar {

// Sets request.strFilePath to a new archive in "database/temp/" and fills it. False when it could not be made.
bool GenerateLogsFile(TLogRequest& request);

// Makes GenerateLogsFile the provider of log files for the log request manager.
void RegisterLogFileProvider();

// The steps, for the tests. `dtTo` and `dtFrom` of 0 set no bound.
bool ZipLogs(std::vector<std::string> files, const std::string& archive, TDateTime dtTo, TDateTime dtFrom);
// The user data folder's "temp/", emptied of files.
std::string CreateCleanDir();
// The dumps of "Logs/" within the range, into prefix + "Dumps.zip"; empty when there is none or it is too large.
std::string GenerateDumpsFile(const std::string& prefix, TDateTime dtTo, TDateTime dtFrom);

}  // namespace velmar
