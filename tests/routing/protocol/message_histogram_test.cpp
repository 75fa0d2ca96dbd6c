#include "routing/protocol/message_histogram.h"

#include <gtest/gtest.h>

namespace velmar::test {
namespace {

// The alive report names the broker messages by the names that the server's documentation gives them; types that have
// none there, known to the decoder or not, go by their number.
TEST(KrovanBrokerMessageNames, NameTheTypesThatHaveANameAndNumberTheOthers) {
  const std::pair<int, const char*> c_arCases[] = {
      {0, "MsgKrovanLoginResultSignal"},
      {3, "MsgKrovanOrder"},
      {10, "MsgKrovanResult"},
      {48, "RealTimeOperationHistoryChanged"},
      {54, "CryptoSimAccountResetReturn"},
      {58, "MsgKrovanTotalTraded"},
      {84, "MsgKrovanRiskZeroingMonitor"},
      {9, "(MsgID=9)"},
      {72, "(MsgID=72)"},
      {76, "(MsgID=76)"},
      {99, "(MsgID=99)"},
  };
  for (const auto& [type, name] : c_arCases) EXPECT_EQ(KrovanBrokerMessageName(type), name) << type;
}

TEST(KrovanBrokerMessageNames, TheReportListsTheUsedSlotsUnderTheirNames) {
  TMessageHistogram histogram;
  histogram.Add(3, 2'000, 40);
  histogram.Add(72, 1'000, 10);
  const std::string report = histogram.Report("Broker", 0, 100, KrovanBrokerMessageName);
  EXPECT_NE(report.find("\r\nMsgKrovanOrder "), std::string::npos) << report;
  EXPECT_NE(report.find("\r\n(MsgID=72) "), std::string::npos) << report;
  EXPECT_EQ(report.find("MsgKrovanAccountInfoSignal"), std::string::npos) << report;
}

// The back office's report names the types of the message-name table, 104 among them though nothing decodes it; the
// later types, decoded or not, go by their number.
TEST(BackOfficeMessageNames, NameTheTypesOfTheTableAndNumberTheOthers) {
  const std::pair<int, const char*> c_arCases[] = {
      {2, "MsgBackOfficeErrorMessageResult"},
      {100, "MsgBackOfficePositionList"},
      {104, "MsgBackOfficeNotasBovespaResult"},
      {114, "MsgBackOfficeRLPConfirmationRequest"},
      {134, "MsgBackOfficeAccountInfoHistory"},
      {0, "(MsgID=0)"},
      {3, "(MsgID=3)"},
      {135, "(MsgID=135)"},
      {142, "(MsgID=142)"},
  };
  for (const auto& [type, name] : c_arCases) EXPECT_EQ(BackOfficeMessageName(type), name) << type;
}

}  // namespace
}  // namespace velmar::test
