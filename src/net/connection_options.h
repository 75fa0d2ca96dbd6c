// What the user or the host can say about a connection: option strings and the stored connection mode. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/session/connection_types.h"

namespace velmar {

// What an option string such as "-h 10.0.0.1 543 -h-nossl -i staging" says to one client.
struct TServerOptions {
  struct TEndpoint {
    std::string strAddress;
    std::string strPort;
  };

  std::optional<bool> bSSL;
  std::optional<bool> bProduction;
  std::optional<TEndpoint> Endpoint;

  bool IsManual() const { return bProduction || Endpoint; }
};

// The keys are "-m" (market data, also "-m1", "-m2", ... by client), "-mr" (replay), "-h" (routing) and "-i" (Info).
TServerOptions ParseServerOptions(std::string_view text, BrivantoServiceType service, int clientIndex);

// Neither throws; a mode that cannot be read is cmDefault.
TConnectionMode ReadServiceConnMode(BrivantoServiceType service);
void WriteServiceConnMode(BrivantoServiceType service, TConnectionMode mode);

}  // namespace velmar
