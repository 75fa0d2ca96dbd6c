// The base of the servers that answer by themselves: sessions, heartbeats, the record of what was received, and the
// ways to make a server misbehave. Public members may be called from any thread; the hooks run under the venue's lock.
#pragma once

#include <map>

#include "sandbox/listener.h"
#include "sandbox/venue.h"

namespace velmar::sandbox {

class TFrameServer {
 public:
  virtual ~TFrameServer() = default;

  int Port() const { return m_Listener->Port(); }
  int ConnectionCount() const { return m_Listener->ConnectionCount(); }
  void WaitForConnections(int count) const { m_Listener->WaitForConnections(count); }
  void WaitForCertificateRefusals(int count) const { m_Listener->WaitForCertificateRefusals(count); }

  // Every frame of this id that any client sent, oldest first.
  std::vector<TBytes> Received(std::uint8_t id) const;
  // Waits until `count` frames of this id have been handled, and returns the last of these.
  TBytes WaitForFrame(std::uint8_t id, std::size_t count = 1) const;
  // Successful logins since the start.
  int LoginCount() const;
  void WaitForLogins(int count = 1) const;
  // For a login that the client may put off for longer than kPatience, as it does after many closes in a row.
  void WaitForLogins(int count, std::chrono::milliseconds patience) const;
  void WaitUntilDisconnected() const;
  // Waits until that many connections are served, each having taken the time from which its heartbeats fall due.
  void WaitForSessions(std::size_t count) const;

  // Any bytes, to every client that is logged in.
  void Broadcast(const TBytes& bytes);
  // Resets every connection. New ones are still accepted.
  void DropConnections();
  // Resets each connection of a logged-in client once that many more bytes have passed it, either way, wherever
  // they fall.
  void DropAfterBytes(std::size_t count);
  // While stalled the server records what it receives, but handles none of it and sends no heartbeats.
  void SetStalled(bool stalled);
  // While held, a heartbeat that falls due is kept, and sent when the hold ends; the next ones fall due as if it had
  // gone out in time. For a bench that counts what the client does between two moments.
  void HoldHeartbeats(bool held);
  // Answers every login with this code, whatever the credentials; lcOK ends that.
  void RefuseLogins(TLoginCode code);
  // Orders every client out, as when the user has logged in elsewhere.
  void HardLogout(TLoginCode code = TLoginCode::lcRelogin, std::string_view message = "Logged in elsewhere");

 protected:
  struct TSession {
    virtual ~TSession() = default;
    void Send(const TBytes& bytes) const { Connection->Send(bytes); }

    std::shared_ptr<TConnection> Connection;
    bool bLogged = false;
    bool bHeartbeatHeld = false;
    std::chrono::nanoseconds NextHeartbeat{};
  };

  TFrameServer(TVenue& venue, std::string name) : m_Venue(venue), m_strName(std::move(name)) {}

  // The last step of a descendant's constructor and the first of its destructor.
  void Start(TFrameRule rule, const std::optional<TIdentity>& identity);
  void Stop() { m_Listener.reset(); }

  virtual std::unique_ptr<TSession> NewSession() const { return std::make_unique<TSession>(); }
  // An exception is reported as a fault, with the frame's bytes, and the session goes on.
  virtual void Handle(TSession& session, const TBytes& frame) = 0;
  virtual TBytes Heartbeat() const;
  virtual TBytes HardLogoutFrame(const TFields& body) const = 0;

  TLoginCode LogIn(TSession& session, const TCredentials& credentials);
  std::vector<TSession*> LoggedSessions() const;

  TVenue& m_Venue;

 private:
  void Serve(const std::shared_ptr<TConnection>& connection);
  void ReceiveAll(TSession& session);
  void Dispatch(TSession& session, const TBytes& frame);

  const std::string m_strName;
  std::vector<TSession*> m_lstSessions;
  std::map<std::uint8_t, std::vector<TBytes>> m_dctReceived;
  int m_nLogins = 0;
  bool m_bStalled = false;
  bool m_bHeartbeatsHeld = false;
  TLoginCode m_Refusal = TLoginCode::lcOK;
  std::optional<TListener> m_Listener;
};

}  // namespace velmar::sandbox
