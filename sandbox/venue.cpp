#include "sandbox/venue.h"

#include <fmt/format.h>

#include "sandbox/connection.h"

namespace velmar::sandbox {
namespace {

constexpr std::uint8_t kTokenLogin = 111;

}  // namespace

TVenue::TVenue(TUser user, TServerClock clock, TFaultHandler onFault, TTicks heartbeatTicks)
    : m_User(std::move(user)),
      m_Clock(clock),
      m_OnFault(std::move(onFault)),
      m_HeartbeatTicks(std::move(heartbeatTicks)) {}

std::chrono::nanoseconds TVenue::HeartbeatTime() const {
  if (m_HeartbeatTicks) return std::chrono::nanoseconds(m_HeartbeatTicks());
  return std::chrono::steady_clock::now().time_since_epoch();
}

TLoginCode TVenue::Authenticate(const TCredentials& credentials) const {
  using enum TLoginCode;
  if (credentials.strLogin != m_User.strLogin) return lcWrongPass;
  // A client that holds a token names the token login, yet sends the password to services that take no tokens.
  if (credentials.strSecret == Sha1Text(m_User.strPassword)) return lcOK;
  if (credentials.nKind != kTokenLogin) return lcInvalidPass;
  return credentials.strSecret == m_strToken ? lcOK : lcWrongToken;
}

void TVenue::WaitFor(std::string_view what, const std::function<bool()>& condition) const {
  WaitFor(what, condition, kPatience);
}

void TVenue::WaitFor(std::string_view what, const std::function<bool()>& condition,
                     std::chrono::milliseconds patience) const {
  TLock lock = Lock();
  if (m_Changed.wait_for(lock, patience, condition)) return;
  throw EWireError(fmt::format("Waited in vain for {}\n{}", what, fmt::join(m_lstFaults, "\n")));
}

void TVenue::ReportFault(const std::string& text) {
  const TLock lock = Lock();
  m_lstFaults.push_back(text);
  if (m_OnFault) m_OnFault(text);
}

std::vector<std::string> TVenue::Faults() const {
  const TLock lock = Lock();
  return m_lstFaults;
}

}  // namespace velmar::sandbox
