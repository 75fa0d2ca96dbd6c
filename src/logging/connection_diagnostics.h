// Which servers the library is logged in to, and since when. The hub writes it and error reports read it. Any thread.
#pragma once

#include <map>
#include <string>

#include "platform/date_time.h"

namespace velmar {

// All empty while the connection is not logged in.
struct TConnectionTime {
  std::string strServer;
  TDateTime dtLogin = 0;     // by the server's clock
  std::string strExchanges;  // of a market-data connection
};

struct TConnectionTimes {
  std::map<int, TConnectionTime> Zephel;  // by client index
  TConnectionTime Krovan;
  TConnectionTime Info;
};

class TConnectionDiagnostics {
 public:
  static void SetZephel(int clientIndex, TConnectionTime connection);
  static void SetKrovan(TConnectionTime connection);
  static void SetInfo(TConnectionTime connection);
  static void Clear();

  static TConnectionTimes Snapshot();
};

inline constexpr TConnectionDiagnostics g_ConnectionDiagnostics;

}  // namespace velmar
