/*
 * Keeps the agent summaries that arrive as window messages and tells listeners about each change.
 * ProcessMessage takes the summary out of the message, which is then stored or merged before the
 * listeners hear of it, so a listener that calls TryGetMarket from its callback reads the new
 * data.
 */
#include "hub/agent_summary_manager.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr TMessageID c_nLastNamedMessage = 2274;
constexpr std::int64_t c_nSlowMessage = NanosPerMilli;

}  // namespace

TAgentSummaryManager::TAgentSummaryManager()
    : m_Window(g_AgentSummaryManagerHandle, [this](TMessage& message) { ProcessMessage(message); }) {}

void TAgentSummaryManager::ProcessMessage(TMessage& message) {
  const auto id = message.ID();
  const TStopwatch watch;
  Guarded(
      [&] {
        if (id == WM_AGENT_SUMMARY) {
          ProcessAgentSummary(message.Take<TAgentSummary>());
        } else if (id <= c_nLastNamedMessage) {
          // Ids above the limit pass without a log line: 2274 is still logged, 2275 is not.
          AppendLogDLL("TAgentSummaryManager.ProcessMessage: MessageID={} MessageName={}", id,
                       GetWindowMessageName(id));
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TAgentSummaryManager.ProcessMessage : Message={} ERROR={}",
                                                            GetWindowMessageName(id), error));
      });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowMessage) {
    AppendLogPerformance(fmt::format("TAgentSummaryManager.ProcessMessage : Message={}", GetWindowMessageName(id)),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TAgentSummaryManager::ProcessAgentSummary(TAgentSummary summary) {
  // Copied out first, because the summary is moved away before the listeners are told.
  const auto exchange = summary.m_nExchange;
  UpdateAgentSummary(std::move(summary));
  NotifyAgentSummaryExchange(exchange);
}

// A later summary of an exchange updates the agents that it carries and keeps the others.
void TAgentSummaryManager::UpdateAgentSummary(TAgentSummary summary) {
  if (auto* stored = m_lstAgentSummary.Find(summary.m_nExchange)) return stored->Assign(summary);
  // The key is copied before the call, since the order of evaluating arguments is not fixed and
  // the move could empty the summary first.
  const auto exchange = summary.m_nExchange;
  m_lstAgentSummary.Add(exchange, std::move(summary));
}

void TAgentSummaryManager::NotifyAgentSummaryExchange(std::uint8_t nExchange) {
  m_lstNotifiable.ForEachSubscriber(
      "TAgentSummaryManager.NotifyAgentSummaryExchange", TWalkOrder::Reverse,
      [&](IAgentSummaryExchangeNotifiable& listener) { listener.OnAgentSummaryExchange(nExchange); });
}

void CreateAgentSummaryManager() {
  if (g_AgentSummaryManager) return;
  // A constructor that throws leaves the pointer null, so a later call can try again.
  GuardedSilent("CreateAgentSummaryManager Failed | ",
                [] { g_AgentSummaryManager = std::make_unique<TAgentSummaryManager>().release(); });
}

void DestroyAgentSummaryManager() {
  // The global is already null when the destructor runs, at the end of this scope.
  const std::unique_ptr<TAgentSummaryManager> manager(std::exchange(g_AgentSummaryManager, nullptr));
}

}  // namespace velmar
