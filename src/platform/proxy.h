// How a socket or an HTTPS request reaches its server. A plain value.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

enum class TProxyConnectionType : std::uint8_t { pcNone, pcHTTP, pcSocks };

struct TProxy {
  TProxyConnectionType Type = TProxyConnectionType::pcNone;
  std::string strHost;
  int nPort = 0;
  std::string strUser;  // empty: no authentication
  std::string strPassword;
};

}  // namespace velmar
