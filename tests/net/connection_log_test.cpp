#include "net/connection_log.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"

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

}  // namespace
}  // namespace velmar
