/*
 * Keeps the wish in a thread-local flag, so a change counts only for the thread that makes it.
 */
#include "platform/system_critical.h"

#include <utility>

namespace velmar {
namespace {

constinit thread_local bool t_bSystemRequired = false;

}  // namespace

bool ThreadRequiresSystem() { return t_bSystemRequired; }

// Here the call reaches this class's ApplyCritical, never an override.
TSystemCritical::~TSystemCritical() { SetIsCritical(false); }

void TSystemCritical::SetIsCritical(bool value) {
  if (std::exchange(m_bIsCritical, value) != value) ApplyCritical(value);
}

void TSystemCritical::ApplyCritical(bool value) { t_bSystemRequired = value; }

}  // namespace velmar
