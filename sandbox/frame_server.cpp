#include "sandbox/frame_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace velmar::sandbox {
namespace {

constexpr std::chrono::milliseconds kHeartbeatInterval{2000};
// How often a session looks at a clock that the test drives, since its moves wake no one.
constexpr std::chrono::milliseconds kDrivenClockLook{5};

}  // namespace

std::vector<TBytes> TFrameServer::Received(std::uint8_t id) const {
  const auto lock = m_Venue.Lock();
  return m_dctReceived.contains(id) ? m_dctReceived.at(id) : std::vector<TBytes>();
}

TBytes TFrameServer::WaitForFrame(std::uint8_t id, std::size_t count) const {
  m_Venue.WaitFor(fmt::format("{} frames of id {} at {}", count, id, m_strName),
                  [&] { return m_dctReceived.contains(id) && m_dctReceived.at(id).size() >= count; });
  return Received(id).at(count - 1);
}

int TFrameServer::LoginCount() const {
  const auto lock = m_Venue.Lock();
  return m_nLogins;
}

void TFrameServer::WaitForLogins(int count) const { WaitForLogins(count, kPatience); }

void TFrameServer::WaitForLogins(int count, std::chrono::milliseconds patience) const {
  m_Venue.WaitFor(
      fmt::format("{} logins at {}", count, m_strName), [&] { return m_nLogins >= count; }, patience);
}

void TFrameServer::WaitUntilDisconnected() const {
  m_Venue.WaitFor("the clients to leave " + m_strName, [&] { return m_lstSessions.empty(); });
}

void TFrameServer::WaitForSessions(std::size_t count) const {
  m_Venue.WaitFor(fmt::format("{} sessions at {}", count, m_strName), [&] { return m_lstSessions.size() >= count; });
}

void TFrameServer::Broadcast(const TBytes& bytes) {
  const auto lock = m_Venue.Lock();
  for (const TSession* session : LoggedSessions()) session->Send(bytes);
}

void TFrameServer::DropConnections() {
  const auto lock = m_Venue.Lock();
  for (TSession* session : m_lstSessions) {
    session->bLogged = false;
    session->Connection->Drop();
  }
}

void TFrameServer::DropAfterBytes(std::size_t count) {
  const auto lock = m_Venue.Lock();
  for (TSession* session : LoggedSessions()) session->Connection->DropAfterBytes(count);
}

void TFrameServer::SetStalled(bool stalled) {
  const auto lock = m_Venue.Lock();
  m_bStalled = stalled;
}

void TFrameServer::HoldHeartbeats(bool held) {
  const auto lock = m_Venue.Lock();
  m_bHeartbeatsHeld = held;
  if (held) return;
  for (TSession* session : m_lstSessions) {
    if (std::exchange(session->bHeartbeatHeld, false) && !m_bStalled) session->Send(Heartbeat());
  }
}

void TFrameServer::RefuseLogins(TLoginCode code) {
  const auto lock = m_Venue.Lock();
  m_Refusal = code;
}

void TFrameServer::HardLogout(TLoginCode code, std::string_view message) {
  const auto lock = m_Venue.Lock();
  Broadcast(HardLogoutFrame(TFields().U8(0).U8(static_cast<std::uint8_t>(code)).Text16(message).U8(0).U8(0)));
  for (TSession* session : m_lstSessions) session->bLogged = false;
}

void TFrameServer::Start(TFrameRule rule, const std::optional<TIdentity>& identity) {
  m_Listener.emplace(rule, identity, [this](const auto& connection) { Serve(connection); });
}

TBytes TFrameServer::Heartbeat() const { return Frame(0, TFields().Double(ToDateTime(m_Venue.Now()))); }

TLoginCode TFrameServer::LogIn(TSession& session, const TCredentials& credentials) {
  const TLoginCode code = m_Refusal == TLoginCode::lcOK ? m_Venue.Authenticate(credentials) : m_Refusal;
  session.bLogged = code == TLoginCode::lcOK;
  if (session.bLogged) ++m_nLogins;
  return code;
}

std::vector<TFrameServer::TSession*> TFrameServer::LoggedSessions() const {
  std::vector<TSession*> sessions;
  std::ranges::copy_if(m_lstSessions, std::back_inserter(sessions), &TSession::bLogged);
  return sessions;
}

void TFrameServer::Serve(const std::shared_ptr<TConnection>& connection) {
  auto lock = m_Venue.Lock();
  const std::unique_ptr<TSession> session = NewSession();
  session->Connection = connection;
  session->NextHeartbeat = m_Venue.HeartbeatTime() + kHeartbeatInterval;
  m_lstSessions.push_back(session.get());
  m_Venue.NotifyChange();
  lock.unlock();

  try {
    ReceiveAll(*session);
  } catch (const EWireError& error) {
    // With the framing lost, nothing that follows on this connection can be trusted.
    m_Venue.ReportFault(fmt::format("{}: {}", m_strName, error.what()));
  }

  lock.lock();
  connection->Close();
  std::erase(m_lstSessions, session.get());
  m_Venue.NotifyChange();
}

void TFrameServer::ReceiveAll(TSession& session) {
  while (!session.Connection->HasEnded()) {
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(session.NextHeartbeat - m_Venue.HeartbeatTime());
    if (m_Venue.HeartbeatsDriven()) wait = std::min(wait, kDrivenClockLook);
    const auto frame = session.Connection->Receive(wait);
    const auto lock = m_Venue.Lock();
    if (frame) Dispatch(session, *frame);
    if (m_Venue.HeartbeatTime() < session.NextHeartbeat) continue;
    if (m_bHeartbeatsHeld) {
      session.bHeartbeatHeld = true;
    } else if (!m_bStalled) {
      session.Send(Heartbeat());
    }
    session.NextHeartbeat = m_Venue.HeartbeatTime() + kHeartbeatInterval;
  }
}

void TFrameServer::Dispatch(TSession& session, const TBytes& frame) {
  m_dctReceived[frame[1]].push_back(frame);
  // What answers one frame goes to each client in one write, in the order in which it was sent.
  for (const TSession* each : m_lstSessions) each->Connection->Hold();
  try {
    if (!m_bStalled) Handle(session, frame);
  } catch (const std::exception& error) {
    m_Venue.ReportFault(fmt::format("{}: {}\n  in the frame {}", m_strName, error.what(), ToHex(frame)));
  }
  for (const TSession* each : m_lstSessions) each->Connection->Release();
  m_Venue.NotifyChange();
}

}  // namespace velmar::sandbox
