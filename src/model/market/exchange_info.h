// An exchange as the servers describe it. A plain value.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

struct ExchangeInfoRec {
  std::string strName;
  std::uint8_t nExchange = 0;
  bool bReplay = false;
  std::uint8_t nReplayOriginalExchange = 0;
  bool bNew = false;  // arrived from a server in this run; never stored
  bool bIsCripto = false;
  bool bIsDeferred = false;
  std::int32_t nDeferringSeconds = 0;

  bool operator==(const ExchangeInfoRec&) const = default;
};

}  // namespace velmar
