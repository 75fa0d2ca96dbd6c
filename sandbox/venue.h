// What the servers of one sandbox share: the lock that guards all their state, the clock, the user and the faults.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "sandbox/digests.h"
#include "sandbox/server_time.h"
#include "sandbox/turn_lock.h"

namespace velmar::sandbox {

enum class TLoginCode : std::uint8_t {
  lcOK = 0,
  lcError = 4,
  lcRelogin = 6,
  lcBlockedPass = 8,
  lcInvalidPass = 9,
  lcExpiredPass = 12,
  lcWrongPass = 14,  // hosts are told that the login is invalid
  lcWrongToken = 24,
  lcWrongAlgo = 32,
};

enum class TServiceCode : std::uint8_t { scZephel = 0, scZephelReplay = 13, scKrovan = 19, scInfo = 20 };

enum class TSide { sdBuy, sdSell };

constexpr TSide Opposite(TSide side) { return side == TSide::sdBuy ? TSide::sdSell : TSide::sdBuy; }

struct TExchange {
  char cCode;
  const char* pszName;
};

inline constexpr TExchange kExchanges[] = {{'B', "Bovespa"}, {'F', "BMF"}};
inline constexpr std::uint8_t kCurrencyReal = 1;

// The one user that the servers know. The passwords are made up anew for each sandbox.
struct TUser {
  std::string strLogin = "trader@example.com";
  std::string strPassword = RandomText();
  std::string strRoutingPassword = RandomText();
};

// What a login message offers.
struct TCredentials {
  std::uint8_t nKind = 0;
  std::string strLogin;
  std::string strSecret;  // the digest of the password, or a token
};

class TVenue {
 public:
  // Taken in turn, so that a long command of the test or the bench cannot keep the sessions out.
  using TLock = std::unique_lock<TTurnLock>;
  using TFaultHandler = std::function<void(const std::string&)>;
  // Nanoseconds of a monotonic clock.
  using TTicks = std::function<std::int64_t()>;

  // Without `heartbeatTicks` the heartbeats follow the real clock.
  TVenue(TUser user, TServerClock clock, TFaultHandler onFault = {}, TTicks heartbeatTicks = {});

  const TUser& User() const { return m_User; }
  const std::string& Token() const { return m_strToken; }
  TServerTime Now() const { return m_Clock.Now(); }
  // The clock on which the heartbeats fall due.
  std::chrono::nanoseconds HeartbeatTime() const;
  // Whether a test drives that clock, which wakes no one as it moves.
  bool HeartbeatsDriven() const { return static_cast<bool>(m_HeartbeatTicks); }
  TLoginCode Authenticate(const TCredentials& credentials) const;

  [[nodiscard]] TLock Lock() const { return TLock(m_Lock); }
  // Tests the condition, under the lock, after everything that a client does. Throws, naming `what`, when patience
  // runs out: by default that for something that should happen at once. The caller must not hold the lock.
  void WaitFor(std::string_view what, const std::function<bool()>& condition) const;
  void WaitFor(std::string_view what, const std::function<bool()>& condition, std::chrono::milliseconds patience) const;
  void NotifyChange() const { m_Changed.notify_all(); }

  void ReportFault(const std::string& text);
  std::vector<std::string> Faults() const;

 private:
  const TUser m_User;
  const std::string m_strToken = RandomText();
  const TServerClock m_Clock;
  const TFaultHandler m_OnFault;
  const TTicks m_HeartbeatTicks;
  mutable TTurnLock m_Lock;
  mutable std::condition_variable_any m_Changed;
  std::vector<std::string> m_lstFaults;
};

}  // namespace velmar::sandbox
