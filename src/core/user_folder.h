// The folder that holds every file the library keeps. Any thread.
#pragma once

#include <string>

namespace velmar {

// Ends in "/". The first call creates the folder, and throws when it cannot.
std::string GetUserDirPath();

// Creates the folder if that is still to do, and logs where it is.
void MakeUserDirPath();

// Makes private what an earlier run or version left open of the entries that the library keeps in the folder, and
// nothing else there: the folder may be one that the library shares with its host.
void MakeUserDirPrivate();

// Creates an empty file with a new name in the folder and returns its path. Throws EInOutError.
std::string CreateTempFileName(const std::string& folder);

}  // namespace velmar
