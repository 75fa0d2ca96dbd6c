// The routing and structured lines of a capture, as a test compares them with the lines that it expects.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmar::test {

// The lines tagged #Log#Roteamento, #Log#RotOptional and #Structured#, one a line, with each monotonic "TimeStamp="
// counted from `start`, where the test's clock stood when it stopped, and each id that a run draws anew written as its
// name: `ids` holds pairs of an id's text and its name.
inline std::string RoutingLogLines(const std::vector<std::string>& lines, std::int64_t start,
                                   const std::vector<std::pair<std::string, std::string>>& ids = {}) {
  static const std::regex stamp("TimeStamp=(-?[0-9]+)");
  std::string text;
  for (const std::string& line : lines) {
    if (!line.starts_with("#Log#Roteamento") && !line.starts_with("#Log#RotOptional") &&
        !line.starts_with("#Structured#")) {
      continue;
    }
    auto from = line.cbegin();
    for (std::sregex_iterator match(line.begin(), line.end(), stamp), end; match != end; ++match) {
      text.append(from, (*match)[1].first).append(fmt::format("+{}", std::stoll((*match)[1].str()) - start));
      from = (*match)[1].second;
    }
    text.append(from, line.cend()).append("\n");
  }
  for (const auto& [id, name] : ids) {
    const std::regex whole("\\b" + id + "\\b");
    text = std::regex_replace(text, whole, name);
  }
  return text;
}

inline std::string FileText(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace velmar::test
