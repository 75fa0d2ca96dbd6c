// How a connection's state reaches the calculation thread and the login manager. Usable from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/session/connection_types.h"

namespace velmar {

class TCustomClient;

class TConnectionUtils {
 public:
  TConnectionUtils() = delete;

  // Neither throws. The second form reports no server address and no exchanges.
  static void SendConnectionState(TConnectionState state, std::string_view sender, const TCustomClient& client);
  static void SendConnectionState(TConnectionState state, BrivantoServiceType service, std::string_view sender,
                                  std::int32_t clientIndex);
};

}  // namespace velmar
