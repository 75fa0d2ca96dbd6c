// The broker's position subscriptions, and the statistic of how long the answers of all its accounts took.
#include <fmt/format.h>

#include "core/globals.h"
#include "core/text_utils.h"
#include "logging/connection_diagnostics.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/currency.h"
#include "model/ports/routing_feed.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_position_subscriptions.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_utils.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// The routing server can close its position answers with one marker for all accounts; this library does not ask
// for that, so the set of accounts still awaited is never created.
constexpr bool c_bPositionsEndWithMarker = false;

// The routing connection's establishment time, by the server's clock; 0 while it is down.
TDateTime RoutingConnectionTime() { return TConnectionDiagnostics::Snapshot().Krovan.dtLogin; }

// An empty list gives "[]", and the ids A1 and B2 give "[A1, B2]".
std::string BracketList(const std::vector<std::string>& ids) { return "[" + Join(ids, ", ") + "]"; }

}  // namespace

// An early return leaves the flag and the stored connection time as they were, so
// GetPositionRequested keeps its former answer and the caller may try again later. The hub pointer
// is read once, so the test and the calls below use the same one.
void TBrokerPositionSubscriptions::SubscribePositions() {
  IRoutingFeed* feed = g_RoutingFeed;
  if (!m_Corretora.Capabilities().CanSendKrovanRequest() || !feed || !feed->KrovanCanSendMessage()) return;
  // The set is filled and the clock started before the request goes out, so an answer can't come
  // before its account is awaited. A start other than -1 is also what lets AwaitAccount add
  // accounts that appear later.
  if (c_bPositionsEndWithMarker) {
    m_dctWaitingPosition = std::make_unique<std::unordered_set<std::string>>();
    for (const auto& id : m_Corretora.Accounts().AccountItems().Keys()) m_dctWaitingPosition->insert(id);
    m_nWaitingPositionStart = GetNanoTickCount();
  }
  // Without settings the average price is not asked for.
  const TRotConfigManager* settings = m_Corretora.Settings();
  const bool bAveragePrice = settings && settings->Results().UpdateAvgPositionPrice();
  // A subscription for the whole broker: no account remembers its message id.
  feed->RoteamentoRequestPositions(m_Corretora.CorretoraID(), bAveragePrice, GetNextUniqueID());
  // The currency position is a second request with a message id of its own, sent after the
  // subscription and for crypto brokers only.
  const bool bCurrency = IsCriptoBroker(m_Corretora.CorretoraID());
  if (bCurrency)
    feed->RoteamentoCurrencyPosition(m_Corretora.CorretoraID(), TRotConfigManager::CurrencyViewString2(settings),
                                     GetNextUniqueID());
  AppendLogRoteamento(
      "TCorretora.SubscribePositions : CorretoraID={} | AvgPositionPrice={} | Requested Currency Position={}",
      m_Corretora.CorretoraID(), BoolToStr(bAveragePrice), bCurrency ? "true" : "false");
  // The request counts as made once it is sent, not once it is answered. The flag and the
  // connection time belong together: without the time, a subscription sent before a reconnection
  // would still look valid after it.
  m_bPositionRequested = true;
  m_dtPositionRequestedConn = RoutingConnectionTime();
}

// A subscription sent on a connection established at 10:00 counts while that time is reported;
// after a reconnection at 10:05 the times differ and the answer is false, though the flag is still
// set. SetPositionRequested(true) stores no time, so it gives true here only if the stored time
// still matches.
bool TBrokerPositionSubscriptions::GetPositionRequested() const {
  return m_bPositionRequested && m_dtPositionRequestedConn == RoutingConnectionTime();
}

// Only the currency request is sent: the subscription's flag and connection time don't change. The
// caller isn't told when nothing could be sent.
void TBrokerPositionSubscriptions::RequestChangeCurrency(const std::string& strCurrency) {
  if (!m_Corretora.Capabilities().CanSendKrovanRequest()) return;
  if (IRoutingFeed* feed = g_RoutingFeed)
    feed->RoteamentoCurrencyPosition(m_Corretora.CorretoraID(), strCurrency, GetNextUniqueID());
}

// True means that the request was handed to the hub, not that the server accepted it. The account,
// the ticker and a nonzero nBolsa are required; the subaccount may be empty and is passed on
// unchecked.
bool TBrokerPositionSubscriptions::RequestPairPosition(const std::string& strAccountID,
                                                       const std::string& strSubAccountID, const std::string& strTicker,
                                                       std::uint8_t nBolsa, bool bSubscribe) {
  IRoutingFeed* feed = g_RoutingFeed;
  if (m_Corretora.Capabilities().CanSendKrovanRequest() && feed && !strAccountID.empty() && !strTicker.empty() &&
      nBolsa != 0) {
    feed->RoteamentoRequestPairPosition(m_Corretora.CorretoraID(), strAccountID, strSubAccountID, strTicker, nBolsa,
                                        bSubscribe, GetNextUniqueID());
    return true;
  }
  AppendLogError(
      "TCorretora.RequestPairPosition: Cannot request | Connection State={} | Account ID={} | Ticker={} | "
      "Bolsa={}",
      ToString(m_Corretora.ServiceState().ConnectionState()), strAccountID, strTicker, BolsaToStr(nBolsa));
  return false;
}

// Erasing an id that is not in the set does nothing, so a repeated answer, or one for an account
// that is not awaited, is harmless.
void TBrokerPositionSubscriptions::ReceivedPosition(const std::string& a_strAccountId) {
  if (m_dctWaitingPosition) m_dctWaitingPosition->erase(a_strAccountId);
}

// False means either that nothing was awaited or that the list is still empty at the end. Accounts
// already in the caller's list are kept and count towards a true result.
bool TBrokerPositionSubscriptions::ReceivedAllPositions(TKrovanResultType ResultType,
                                                        std::unique_ptr<std::vector<TRoteamentoAccount*>>& Accounts) {
  if (!m_dctWaitingPosition) {
    AppendLogRoteamento("TCorretora.ReceivedAllPositions: [Empty] BrokerID={}", m_Corretora.CorretoraID());
    return false;
  }
  // The ids are copied because the loop erases from the set, which would invalidate an iterator
  // over it. The loop leaves the set empty, as SendPositionStatistic requires.
  const std::vector<std::string> waiting(m_dctWaitingPosition->begin(), m_dctWaitingPosition->end());
  std::vector<std::string> cleared;
  std::vector<std::string> notFound;
  for (const std::string& id : waiting) {
    m_dctWaitingPosition->erase(id);
    TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(id);
    if (!account) {
      notFound.push_back(id);
    } else if (account->Positions().ClearAccountPositions("", ResultType)) {
      cleared.push_back(id);
      if (!Accounts) Accounts = std::make_unique<std::vector<TRoteamentoAccount*>>();
      Accounts->push_back(account);
    }
  }
  // Each id lands in at most one of the two lists, so the subtraction can't go below zero: 5
  // waiting, 2 cleared and 1 not found give Unchanged=2. The count comes from the copy, since the
  // set is empty by now.
  AppendLogRoteamento(
      "TCorretora.ReceivedAllPositions: [Summary] BrokerID={} Waiting=({} / {}) | NotFound={} Clear={} Unchanged={}",
      m_Corretora.CorretoraID(), waiting.size(), m_Corretora.Accounts().AccountItems().Count(), notFound.size(),
      cleared.size(), waiting.size() - cleared.size() - notFound.size());
  if (!cleared.empty()) {
    AppendLogRoteamento("TCorretora.ReceivedAllPositions: [Clear] BrokerID={} Accounts={}", m_Corretora.CorretoraID(),
                        BracketList(cleared));
  }
  if (!notFound.empty()) {
    AppendLogRoteamento("TCorretora.ReceivedAllPositions: [NotFound] BrokerID={} Accounts={}",
                        m_Corretora.CorretoraID(), BracketList(notFound));
  }
  return Accounts && !Accounts->empty();
}

// It sends only when a wait was started and its last account has been removed, so it can be called
// after every answer.
void TBrokerPositionSubscriptions::SendPositionStatistic() {
  if (!m_dctWaitingPosition || m_nWaitingPositionStart == -1 || !m_dctWaitingPosition->empty()) return;
  const std::int64_t elapsedMs = (GetNanoTickCount() - m_nWaitingPositionStart) / NanosPerMilli;
  SendStatistic(TVelmarStatisticType::stPositionSubscribeTime, std::to_string(m_Corretora.CorretoraID()),
                std::to_string(m_Corretora.Accounts().AccountItems().Count()), std::to_string(elapsedMs));
  // Both are reset so that one wait gives one statistic. If the start kept its value, AwaitAccount
  // would open a new set for the next account added.
  m_dctWaitingPosition.reset();
  m_nWaitingPositionStart = -1;
}

}  // namespace velmar
