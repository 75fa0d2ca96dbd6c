// The routing server's clock as the routing manager sees it, for the manager that owns this concern: the alive
// markers that set it, the start of a new trading day of each broker's accounts, and the difference between the
// machine's clock and the server's, which is carried from one run to the next. Connector thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/date_time.h"
#include "platform/message.h"
#include "routing/manager/routing_server_clock.h"

namespace velmar {

class TRoteamentoAccount;
class TRoteamentoManager;

class TRoutingClock {
 public:
  explicit TRoutingClock(TRoteamentoManager& Manager);
  TRoutingClock(const TRoutingClock&) = delete;
  TRoutingClock& operator=(const TRoutingClock&) = delete;

  // The handler of a clock message, or null.
  using TMessageHandler = void (TRoutingClock::*)(TMessage& Message);
  static TMessageHandler FindClockHandler(TMessageID id);

  void DateChanged(bool bUTC, std::int32_t nCustomTimeZoneOffset);
  // The process-wide server clock has taken its first report from a server; until then it was the machine's clock.
  // Called by the clock manager, on the connector thread.
  void ServerClockSynchronized();
  // Until a server reports its time, the machine's local time.
  TDateTime KrovanClock(bool bReplay = false) const;
  TDateTime ServerClock(bool bReplay = false) const;
  TDateTime ServerToExchangeTime(std::uint8_t nBolsa, bool bReplay = false) const;
  TDateTime LastServerClock() const;
  bool ClockSynchronizedWithServer() const;
  TDateTime ConvertKrovanToLocalTime(TDateTime KrovanTime) const;
  TDateTime ConvertLocalToKrovanTime(TDateTime LocalTime) const;
  double GetDeltaTimeWithServer() const;
  void SetDeltaTimeWithServer(double Days);
  // At the manager's end: the next run starts its estimate of the server's clock from this difference.
  void StoreDeltaTimeWithServer();
  std::int32_t TimeZoneServer() const { return m_ServerClock.TimeZoneServer(); }
  const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& BrokerTimeZones() const {
    return m_dctBrokerDiffTZone;
  }

 private:
  void ProcessAlive(TMessage& Message);
  void ServerClockMessage(std::int32_t nTimeZoneOffset, TDateTime NewServerClock, TDateTime LastServerClock);
  // The new trading day of one broker's accounts.
  void StartTradingDay(std::int32_t nBrokerID);
  TRoteamentoAccount* FindAccountOfBroker(std::int32_t nBrokerID, const std::string& strAccountID);

  TRoteamentoManager& m_Manager;
  TRoutingServerClock m_ServerClock;
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> m_dctBrokerDiffTZone;
};

}  // namespace velmar
