// The routing server's clock as the routing manager sees it, the start of a new trading day, and the difference
// between the machine's clock and the server's, which is carried from one run to the next.
#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/algoritmos/algoritmos_manager.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

constexpr std::string_view c_strDeltaTimeWithServer = "DELTA_TIME_WITH_SERVER_KROVAN";

// A run stores the difference of two dates; a value beyond that span, or none at all, has been damaged since, and would
// make no estimate of the server's clock.
bool IsDateDifference(double days) {
  static const double span = EncodeDate(9999, 12, 31) - EncodeDate(1, 1, 1);
  return std::isfinite(days) && std::fabs(days) <= span;
}

}  // namespace

void TRoteamentoManager::ProcessAlive(TMessage& Message) {
  const TServerTimeMarker marker = Message.Take<TServerTimeMarker>();
  const auto alive = m_ServerClock.AcceptAlive(marker);
  if (!alive) return;
  ServerClockMessage(alive->nTimeZone, alive->dtNewClock, alive->dtLastClock);
  m_ServerClock.KeepAlive(marker);
}

void TRoteamentoManager::ServerClockMessage(std::int32_t nTimeZoneOffset, TDateTime NewServerClock,
                                            TDateTime LastServerClock) {
  if (g_bMarketDataOnly) return;
  for (const auto& [id, broker] : m_dctCorretora) broker->MessageResults().UpdateLastConsistent();
  m_ServerClock.CheckDayChange({nTimeZoneOffset, NewServerClock, LastServerClock},
                               [this](bool bUTC) { DateChanged(bUTC, TRoutingServerClock::c_nNoCustomTimeZone); });
}

void TRoteamentoManager::DateChanged(bool bUTC, std::int32_t nCustomTimeZoneOffset) {
  AppendLogRoteamento("TRoteamentoManager.DateChanged UTC={} LastClock={} ServerClock={} nCustomTZone={} : Start",
                      BoolToLogText(bUTC), DateTimeToStr(LastServerClock()), DateTimeToStr(ServerClock(false)),
                      nCustomTimeZoneOffset);
  if (nCustomTimeZoneOffset == TRoutingServerClock::c_nNoCustomTimeZone) {
    // Listeners may call the host, so the walk keeps ids, not iterators.
    std::vector<std::int32_t> ids;
    for (const auto& [id, broker] : m_dctCorretora) {
      if (broker->BrokerUseUTC() == bUTC) ids.push_back(id);
    }
    for (const std::int32_t id : ids) StartTradingDay(id);
  }
  if (m_WalletManager) {
    Guarded([&] { m_WalletManager->DateChanged(bUTC, nCustomTimeZoneOffset); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(this, "TRoteamentoManager.DateChanged : " + error);
            });
  }
  if (TAlgoritmosManager* manager = m_AlgoritmosManager.get()) {
    Guarded([&] { manager->DateChanged(bUTC, nCustomTimeZoneOffset); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(this, "TRoteamentoManager.DateChanged : " + error);
            });
  }
  AppendLogRoteamento("TRoteamentoManager.DateChanged : End. NotifyAlways=True CorretorasIDs=Screens=");
}

void TRoteamentoManager::ServerClockSynchronized() {
  if (g_bMarketDataOnly) return;
  AppendLogRoteamento("TRoteamentoManager.ServerClockSynchronized : ServerClock={}", DateTimeToStr(ServerClock(false)));
  for (const auto& [id, broker] : m_dctCorretora) {
    for (const auto& [accountID, account] : broker->AccountItems()) account->ServerClockSynchronized();
  }
}

void TRoteamentoManager::StartTradingDay(std::int32_t nBrokerID) {
  const TCorretora* broker = FindBroker(nBrokerID);
  if (!broker) return;
  std::vector<std::string> accounts;
  for (const auto& [accountID, account] : broker->AccountItems()) accounts.push_back(accountID);
  for (const std::string& accountID : accounts) {
    if (TRoteamentoAccount* account = FindAccountOfBroker(nBrokerID, accountID)) account->DateChanged();
    // A listener may call the host, which may change the brokers; each notice looks the account up again.
    if (TRoteamentoAccount* account = FindAccountOfBroker(nBrokerID, accountID)) {
      m_Subscribers.NotifyPositionChange(FindBroker(nBrokerID), nullptr, account);
    }
    if (TRoteamentoAccount* account = FindAccountOfBroker(nBrokerID, accountID)) {
      m_Subscribers.NotifyOrderListChange(FindBroker(nBrokerID), account);
    }
  }
  if (TCorretora* current = FindBroker(nBrokerID)) current->DateChanged();
}

TRoteamentoAccount* TRoteamentoManager::FindAccountOfBroker(std::int32_t nBrokerID, const std::string& strAccountID) {
  const TCorretora* broker = FindBroker(nBrokerID);
  const auto* account = broker ? broker->AccountItems().Find(strAccountID) : nullptr;
  return account ? account->get() : nullptr;
}

TDateTime TRoteamentoManager::KrovanClock(bool bReplay) const { return GetServerDateTime(bReplay); }

TDateTime TRoteamentoManager::ServerClock(bool bReplay) const { return KrovanClock(bReplay); }

TDateTime TRoteamentoManager::ServerToExchangeTime(std::uint8_t nBolsa, bool bReplay) const {
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  return zones ? zones->ServerToExchangeTime(nBolsa, KrovanClock(bReplay)) : ServerClock(bReplay);
}

TDateTime TRoteamentoManager::LastServerClock() const { return m_ServerClock.LastServerClock(); }

bool TRoteamentoManager::ClockSynchronizedWithServer() const { return GetServerTimeMarker().IsSynchronized(); }

TDateTime TRoteamentoManager::ConvertKrovanToLocalTime(TDateTime KrovanTime) const {
  return m_ServerClock.ConvertKrovanToLocalTime(KrovanTime);
}

TDateTime TRoteamentoManager::ConvertLocalToKrovanTime(TDateTime LocalTime) const {
  return m_ServerClock.ConvertLocalToKrovanTime(LocalTime);
}

double TRoteamentoManager::GetDeltaTimeWithServer() const {
  double delta = 0;
  GuardedSilent("TRoteamentoManager.GetDeltaTimeWithServer  - Error=", [&] {
    // Older versions kept it under the routing key.
    const auto stored = TRegistryKey(RegistryKeys().strMainForm).ReadDouble(c_strDeltaTimeWithServer);
    const double value =
        stored ? *stored : TRegistryKey(RegistryKeys().strRoteamento).ReadDouble(c_strDeltaTimeWithServer).value_or(0);
    if (!IsDateDifference(value)) throw EConvertError("No difference of dates: " + FloatToStr(value));
    delta = value;
  });
  AppendLogVelmar("TRoteamentoManager.GetDeltaTimeWithServer: Result={}", FloatToStr(delta));
  return delta;
}

void TRoteamentoManager::SetDeltaTimeWithServer(double Days) {
  GuardedSilent("TRoteamentoManager.SetDeltaTimeWithServer  - Error=",
                [&] { TRegistryKey(RegistryKeys().strMainForm).WriteDouble(c_strDeltaTimeWithServer, Days); });
  AppendLogVelmar("TRoteamentoManager.SetDeltaTimeWithServer: a_dDeltaInDays={}", FloatToStr(Days));
}

}  // namespace velmar
