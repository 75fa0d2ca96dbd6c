// The daily calculation log of a position asset as its tests read it: a case of the close and the server's clock with
// the parts its line must hold, and the check of the line that LogDailyResult writes to the routing log and, with the
// same text, as a structured entry.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/date_time.h"

namespace velmar::test {

inline const std::string c_strDailyLogHead = "TRoteamentoBasicAsset.LogDailyResult: ";

struct TDailyLogCase {
  const char* name;
  double dPrice;                         // the asset's close
  TDateTime dtServer;                    // the server's clock
  std::vector<std::string> lstExpected;  // parts of the line
  bool bResult;                          // the line gives the figures of a result
};

// Among the captured lines, the daily log's one routing line holds each part that the case expects, and the
// structured entry is the same text.
inline void ExpectDailyLog(const std::vector<std::string>& Lines, const TDailyLogCase& Case) {
  const std::string routingTag = "#Log#Roteamento  ";
  const std::string structuredTag = "#Structured#";
  std::vector<std::string> routing;
  std::vector<std::string> structured;
  std::string all;
  for (const std::string& line : Lines) {
    all += line + "\n";
    if (line.starts_with(routingTag + c_strDailyLogHead)) routing.push_back(line.substr(routingTag.size()));
    if (line.starts_with(structuredTag + c_strDailyLogHead)) structured.push_back(line.substr(structuredTag.size()));
  }
  ASSERT_EQ(routing.size(), 1U) << all;
  EXPECT_EQ(structured, routing);
  for (const std::string& part : Case.lstExpected) EXPECT_NE(routing[0].find(part), std::string::npos) << part;
  EXPECT_EQ(routing[0].find(" dResult=") != std::string::npos, Case.bResult) << routing[0];
}

}  // namespace velmar::test
