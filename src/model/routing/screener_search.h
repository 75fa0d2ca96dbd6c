// A search of a broker's screener. A plain value, moved to the Krovan client thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message.h"

namespace velmar {

struct TSearchServerParams {
  std::int64_t nRequestID = 0;
  std::int64_t nMessageID = 0;
  std::int32_t nBrokerID = 0;
  std::string strSearch;
  std::uint8_t sstSort = 0;
  bool bAscending = false;
  std::int32_t nCount = 0;
  std::int32_t nPageIndex = 0;
  TWindowHandle hRouteDest = NoWindow;  // receives the answer
  TMessageID nRouteMsg = 0;             // the answer's number
};

}  // namespace velmar
