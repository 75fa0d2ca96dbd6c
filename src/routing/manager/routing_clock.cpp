#include "routing/manager/routing_clock.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "core/registry_keys.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/algoritmos_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"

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

TRoutingClock::TRoutingClock(TRoteamentoManager& Manager)
    : m_Manager(Manager), m_ServerClock(TServerTimeMarker::FromOffset(GetDeltaTimeWithServer())) {}

TRoutingClock::TMessageHandler TRoutingClock::FindClockHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_ALIVE, &TRoutingClock::ProcessAlive},
  };
  return FindHandler(c_arHandlers, id);
}

void TRoutingClock::ProcessAlive(TMessage& Message) {
  const TServerTimeMarker marker = Message.Take<TServerTimeMarker>();
  const auto alive = m_ServerClock.AcceptAlive(marker);
  if (!alive) return;
  ServerClockMessage(alive->nTimeZone, alive->dtNewClock, alive->dtLastClock);
  m_ServerClock.KeepAlive(marker);
}

void TRoutingClock::ServerClockMessage(std::int32_t nTimeZoneOffset, TDateTime NewServerClock,
                                       TDateTime LastServerClock) {
  if (g_bMarketDataOnly) return;
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) broker->MessageResults().UpdateLastConsistent();
  m_ServerClock.CheckDayChange({nTimeZoneOffset, NewServerClock, LastServerClock},
                               [this](bool bUTC) { DateChanged(bUTC, TRoutingServerClock::c_nNoCustomTimeZone); });
}

void TRoutingClock::DateChanged(bool bUTC, std::int32_t nCustomTimeZoneOffset) {
  AppendLogRoteamento("TRoteamentoManager.DateChanged UTC={} LastClock={} ServerClock={} nCustomTZone={} : Start",
                      BoolToLogText(bUTC), DateTimeToStr(LastServerClock()), DateTimeToStr(ServerClock(false)),
                      nCustomTimeZoneOffset);
  if (nCustomTimeZoneOffset == TRoutingServerClock::c_nNoCustomTimeZone) {
    // Listeners may call the host, so the walk keeps ids, not iterators.
    std::vector<std::int32_t> ids;
    for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
      if (broker->Capabilities().BrokerUseUTC() == bUTC) ids.push_back(id);
    }
    for (const std::int32_t id : ids) StartTradingDay(id);
  }
  if (TWalletManager* wallets = m_Manager.FindWalletManager()) {
    Guarded([&] { wallets->DateChanged(bUTC, nCustomTimeZoneOffset); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.DateChanged : " + error);
            });
  }
  if (TAlgoritmosManager* manager = m_Manager.AlgoritmosManager()) {
    Guarded([&] { manager->DateChanged(bUTC, nCustomTimeZoneOffset); },
            [&](const std::string& error) {
              TExceptionObject::SilentException(&m_Manager, "TRoteamentoManager.DateChanged : " + error);
            });
  }
  AppendLogRoteamento("TRoteamentoManager.DateChanged : End. NotifyAlways=True CorretorasIDs=Screens=");
}

void TRoutingClock::ServerClockSynchronized() {
  if (g_bMarketDataOnly) return;
  AppendLogRoteamento("TRoteamentoManager.ServerClockSynchronized : ServerClock={}", DateTimeToStr(ServerClock(false)));
  for (const auto& [id, broker] : m_Manager.Brokers().CorretoraItems()) {
    for (const auto& [accountID, account] : broker->Accounts().AccountItems())
      account->HistoryRequests().ServerClockSynchronized();
  }
}

void TRoutingClock::StartTradingDay(std::int32_t nBrokerID) {
  const TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return;
  std::vector<std::string> accounts;
  for (const auto& [accountID, account] : broker->Accounts().AccountItems()) accounts.push_back(accountID);
  for (const std::string& accountID : accounts) {
    if (TRoteamentoAccount* account = FindAccountOfBroker(nBrokerID, accountID)) account->DateChanged();
    // A listener may call the host, which may change the brokers; each notice looks the account up again.
    if (TRoteamentoAccount* account = FindAccountOfBroker(nBrokerID, accountID)) {
      m_Manager.Subscribers().BackOffice().NotifyPositionChange(m_Manager.Brokers().FindBroker(nBrokerID), nullptr,
                                                                account);
    }
    if (TRoteamentoAccount* account = FindAccountOfBroker(nBrokerID, accountID)) {
      m_Manager.Subscribers().NotifyOrderListChange(m_Manager.Brokers().FindBroker(nBrokerID), account);
    }
  }
  if (TCorretora* current = m_Manager.Brokers().FindBroker(nBrokerID)) current->DataRequests().DateChanged();
}

TRoteamentoAccount* TRoutingClock::FindAccountOfBroker(std::int32_t nBrokerID, const std::string& strAccountID) {
  const TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  const auto* account = broker ? broker->Accounts().AccountItems().Find(strAccountID) : nullptr;
  return account ? account->get() : nullptr;
}

TDateTime TRoutingClock::KrovanClock(bool bReplay) const { return GetServerDateTime(bReplay); }

TDateTime TRoutingClock::ServerClock(bool bReplay) const { return KrovanClock(bReplay); }

TDateTime TRoutingClock::ServerToExchangeTime(std::uint8_t nBolsa, bool bReplay) const {
  TRuvTimeZoneManager* zones = g_TimeZoneManager;
  return zones ? zones->ServerToExchangeTime(nBolsa, KrovanClock(bReplay)) : ServerClock(bReplay);
}

TDateTime TRoutingClock::LastServerClock() const { return m_ServerClock.LastServerClock(); }

bool TRoutingClock::ClockSynchronizedWithServer() const { return GetServerTimeMarker().IsSynchronized(); }

TDateTime TRoutingClock::ConvertKrovanToLocalTime(TDateTime KrovanTime) const {
  return m_ServerClock.ConvertKrovanToLocalTime(KrovanTime);
}

TDateTime TRoutingClock::ConvertLocalToKrovanTime(TDateTime LocalTime) const {
  return m_ServerClock.ConvertLocalToKrovanTime(LocalTime);
}

double TRoutingClock::GetDeltaTimeWithServer() const {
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

void TRoutingClock::SetDeltaTimeWithServer(double Days) {
  GuardedSilent("TRoteamentoManager.SetDeltaTimeWithServer  - Error=",
                [&] { TRegistryKey(RegistryKeys().strMainForm).WriteDouble(c_strDeltaTimeWithServer, Days); });
  AppendLogVelmar("TRoteamentoManager.SetDeltaTimeWithServer: a_dDeltaInDays={}", FloatToStr(Days));
}

void TRoutingClock::StoreDeltaTimeWithServer() {
  const TDateTime utc = NowUtc();
  const TDateTime server = m_ServerClock.LastServerTime().ProjectToTick(GetTickCount64()).ToDateTime();
  AppendLogVelmar(
      "TRoteamentoManager.Destroy: SetDeltaTimeWithServer: ResultOffsetInDays={} TUTCTime.Now={} ProjectToNow={}",
      FloatToStr(utc - server), DateTimeToStr(utc), DateTimeToStr(server));
  SetDeltaTimeWithServer(utc - server);
}

}  // namespace velmar
