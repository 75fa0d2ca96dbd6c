// All the loopback servers, and the folders and environment that lead the library to them:
//
//   TSandbox sandbox;  // before the library is initialised, and destroyed after it is finalised
//   ... log in as sandbox.User() ...
//   sandbox.Zephel().WaitForSubscription("PETR4", TStream::stTrades);
//   sandbox.Zephel().AddTrade("PETR4", {30.25, 100});
//   ... send an order for kBrokerID and kAccountID ...
//   sandbox.Krovan().FillOrder(sandbox.Krovan().WaitForOrder().strClOrdID, 100, 30.25);
//   EXPECT_THAT(sandbox.Faults(), IsEmpty());
#pragma once

#include <filesystem>

#include "sandbox/host_setup.h"
#include "sandbox/info/info_server.h"
#include "sandbox/krovan/krovan_server.h"
#include "sandbox/zephel/zephel_server.h"

namespace velmar::sandbox {

struct TSandboxOptions {
  std::filesystem::path Folder;  // when empty, a temporary one that goes with the sandbox
  TUser User;
  std::vector<TInstrument> Instruments = DefaultInstruments();
  std::vector<TAccount> Accounts{TAccount()};  // at the broker kBrokerID
  std::optional<TServerTime> StartTime;        // of the servers' clock; by default the real time
  bool bClockStandsStill = false;              // at StartTime, which must then be given
  TVenue::TFaultHandler OnFault;               // runs on a server's thread
  TVenue::TTicks HeartbeatTicks;               // a clock that the test drives; by default the real one
};

class TSandbox {
 public:
  // It sets environment variables, so construct it before other threads that read them.
  explicit TSandbox(const TSandboxOptions& options = {});

  TInfoServer& Info() { return m_Info; }
  TZephelServer& Zephel() { return m_Zephel; }
  TKrovanServer& Krovan() { return m_Krovan; }

  const TUser& User() const { return m_Venue.User(); }
  // The token that the Info server hands out at login.
  const std::string& Token() const { return m_Venue.Token(); }
  TServerTime Now() const { return m_Venue.Now(); }
  const THostSetup& Setup() const { return m_Setup; }
  // The malformed frames that clients sent, each with its bytes.
  std::vector<std::string> Faults() const { return m_Venue.Faults(); }

 private:
  TAuthority m_Authority;
  THostSetup m_Setup;
  TVenue m_Venue;
  TInfoServer m_Info;
  TZephelServer m_Zephel;
  TKrovanServer m_Krovan;
};

}  // namespace velmar::sandbox
