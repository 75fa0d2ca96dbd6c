// The service hub as the connections and the login manager see it: the session, without market-data or routing
// requests. TDataFeedManager implements it. The session calls come on the connector thread, the token, server-list
// and log-file calls from any thread; g_DataFeeder only points at the hub, which start-up owns.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "model/session/connection_types.h"

namespace velmar {

struct TLoginRec;
struct TLogRequest;

class IDataFeedManager {
 public:
  // On the connector thread.

  // Records the new state and returns the previous one.
  virtual TConnectionState ConnectionStateChanged(const ConnectionStateRec& state) = 0;
  // The exchanges that the login grants.
  virtual void SetExchanges(const TServerExchanges& exchanges) = 0;
  // Logs the market-data and routing clients in.
  virtual void DoFullLogin(const TLoginRec& login, std::string_view sender) = 0;
  // With bClearLogin, the clients also forget their passwords.
  virtual void DisconnnectService(BrivantoServiceType service, bool bClearLogin) = 0;

  // From any thread.

  virtual void RequestNewToken(TLoginTokenType kind) = 0;
  // Hands a token from the Info server to the clients that log in with it.
  virtual void NewToken(std::string_view token, TLoginTokenType kind) = 0;
  // A newer server list from the Info server, its version header first.
  virtual void ServerFileUpdate(BrivantoServiceType service, std::vector<std::string> lines) = 0;
  // Hands a prepared log or configuration file to the Info client, which uploads it and then deletes it.
  virtual void SendLogFile(TLogRequest request) = 0;

 protected:
  ~IDataFeedManager() = default;
};

// Not owned: null until the hub exists, and cleared before it goes.
inline std::atomic<IDataFeedManager*> g_DataFeeder = nullptr;

}  // namespace velmar
