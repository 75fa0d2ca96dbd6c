/*
 * Polls registered callbacks from a timer, newest first, until each says it is done or throws. Add
 * and Remove switch the timer on and off as the list fills and empties; OnTimer stops it during a
 * walk and hands entries to Poll within the limits of the rules. No lock guards the list.
 */
#include "loaders/polled_list.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "logging/silent_error.h"

namespace velmar {

TPolledList::TPolledList(const TRules& rules)
    : m_Rules(rules),
      m_Timer(TVelmarTimer::Disabled(std::string(rules.strTimer), rules.nInterval, [this] { OnTimer(); })) {}

bool TPolledList::Contains(std::uintptr_t identity) const {
  return std::ranges::find(m_lstEntries, identity, &TEntry::nIdentity) != m_lstEntries.end();
}

void TPolledList::Add(TEntry entry) {
  if (Contains(entry.nIdentity)) return;
  m_lstEntries.push_back(std::move(entry));
  m_Timer.SetEnabled(true);
}

void TPolledList::Remove(std::uintptr_t identity) {
  std::erase_if(m_lstEntries, [&](const TEntry& entry) { return entry.nIdentity == identity; });
  if (m_lstEntries.empty()) m_Timer.SetEnabled(false);
}

void TPolledList::Clear() {
  m_lstEntries.clear();
  m_Timer.SetEnabled(false);
}

void TPolledList::Poll(const TEntry& entry) {
  const auto text = [&] { return fmt::format("TCalcDataLoader.{}: {} |", m_Rules.strMethod, entry.strName); };
  const TStopwatch call;
  // Stays true when IsDone throws, so a failing listener is dropped rather than asked again at the
  // next tick.
  bool done = true;
  Guarded(
      [&] {
        done = entry.IsDone();
        LogIfSlow(call, c_nSlowItem - 1, text);
      },
      [&](const std::string& error) { TExceptionObject::SilentException(this, text() + " ERROR=" + error); });
  if (done) Remove(entry.nIdentity);
}

void TPolledList::OnTimer() {
  m_Timer.SetEnabled(false);
  const TStopwatch walk;
  std::size_t calls = 0;
  // A copy, because a call may add and remove listeners.
  for (const TEntry& entry : std::vector(m_lstEntries.rbegin(), m_lstEntries.rend())) {
    if (calls == m_Rules.Limits.nItems || walk.ElapsedNanos() >= m_Rules.Limits.nNanos) break;
    // An earlier call of this walk may have removed the entry, and its object may be gone. Skipped
    // entries do not use up nItems.
    if (!Contains(entry.nIdentity)) continue;
    ++calls;
    Poll(entry);
  }
  m_Timer.SetEnabled(!m_lstEntries.empty());

  // With 3 calls counted, the line ends in "All 3" once the list is empty, else in "3 Continuing".
  LogIfSlow(walk, m_Rules.nSlowWalk - 1, [&] {
    const std::string count = m_Rules.bLogCount ? std::to_string(calls) : "";
    return fmt::format("TDataLoader.{}: Released {}", m_Rules.strMethod,
                       m_lstEntries.empty() ? "All " + count : count + (count.empty() ? "" : " ") + "Continuing");
  });
}

}  // namespace velmar
