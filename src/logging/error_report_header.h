// The lines of an error report that describe the library, its connections and its machine. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmar {

std::vector<std::string> ErrorReportHeader(std::string_view version);

std::string ReportSeparator();
// The service shows a report as HTML.
std::string InColor(std::string_view color, std::string_view text);

}  // namespace velmar
