#include "net/connection_log.h"

#include <gtest/gtest.h>

#include "model/market/quote_identifier.h"
#include "platform/exceptions.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

template <class Thrown>
std::string DescribeThrown(const Thrown& thrown) {
  try {
    throw thrown;
  } catch (...) {
    return DescribeCurrentException();
  }
}

TEST(ConnectionLog, DescribesTheExceptionBeingHandledByClassAndMessage) {
  EXPECT_EQ(DescribeThrown(EReadError("short frame")), "EReadError : short frame");
  // What a host's code throws may be no exception class at all.
  EXPECT_EQ(DescribeThrown(42), "int");
}

// A class whose text its line takes when the writer builds it; the copy that the line keeps is the one it shows.
struct TNamed {
  std::string strName;
  std::string ToString() const { return "[" + strName + "]"; }
};

// Lines that the log writer builds (the capture builds them only when they are read) have the texts that the caller's
// arguments had at the call, though those are changed or gone by then, behind the connection's tag, in the order of
// the calls.
TEST(ConnectionLog, LinesBuiltByTheWriterKeepTheirArgumentsTextsAndPlaces) {
  TLogCapture capture;
  const TConnectionLog log(BrivantoServiceType::nstZephel, 2);
  log.Write("first");
  {
    std::string ticker = "PETR4";
    TNamed named{"WINJ24"};
    std::string buffer = "view";
    std::string histograms = "\r\nProcessBrokerMessage Histogram: 1=2 3=4";
    log.WriteFormat("%s %s : Delay=%n segundos.Total Quotes=%d Close: %f Date:%s", std::string_view(ticker), named,
                    1234.5, std::int64_t{7}, 30.2, TQuoteIdentifier::Invalid());
    log.WriteFormat("A%s%s%s.", histograms, "", ticker);
    log("{} | {} | {:.2f}", std::string_view(buffer), 3, 2.5);
    log(fmt::runtime(buffer + " {}"), 4);
    ticker.assign(40, 'x');
    named.strName.assign(40, 'y');
    buffer.assign(40, 'z');
    histograms.assign(60, 'h');
  }
  log.Write("last");

  const auto lines = capture.Take();
  ASSERT_EQ(lines.size(), 6u);
  ASSERT_TRUE(lines[0].ends_with("first"));
  const std::string tag = lines[0].substr(0, lines[0].size() - 5);
  EXPECT_EQ(lines[1], tag + "PETR4 [WINJ24] : Delay=1,234.50 segundos.Total Quotes=7 Close: 30.20 Date:01/01/1001(-1)");
  EXPECT_EQ(lines[2], tag + "A\r\nProcessBrokerMessage Histogram: 1=2 3=4PETR4.");
  EXPECT_EQ(lines[3], tag + "view | 3 | 2.50");
  EXPECT_EQ(lines[4], tag + "view 4");
  EXPECT_EQ(lines[5], tag + "last");
}

}  // namespace
}  // namespace velmar
