// The simulation mode, in which only test and simulator brokers take orders.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/guarded.h"
#include "logging/log.h"
#include "platform/registry.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

constexpr std::string_view c_strSimulationMode = "RotSimulationMode";

}  // namespace

// A missing value leaves the mode as it is, since value_or falls back to the field itself. The
// field is assigned only after the read has succeeded, so a read that throws leaves it unchanged
// too.
void TRoteamentoManager::LoadFromReg() {
  const std::string path = TRoutingQueries::GetRoteamentoPath();
  Guarded([&] { m_bSimulationMode = TRegistryKey(path).ReadBool(c_strSimulationMode).value_or(m_bSimulationMode); },
          [&](const std::string& error) {
            AppendLogError("TRoteamentoManager.LoadFromReg : ERROR={} : {} Path= {}", CurrentExceptionClassName(),
                           error, path);
          });
}

void TRoteamentoManager::SetSimulationMode(bool Value) {
  // An unchanged value ends here, with no registry write, log line or notification.
  if (Value == m_bSimulationMode) return;
  m_bSimulationMode = Value;
  Guarded("TRoteamentoManager.SetSimulationMode",
          [&] { TRegistryKey(TRoutingQueries::GetRoteamentoPath()).WriteBool(c_strSimulationMode, Value); });
  AppendLogRoteamento("TRoteamentoManager.SetSimulationMode:{}", BoolToLogText(Value));
  m_Subscribers.NotifyAccountChange(nullptr, nullptr);
}

// A test broker without accounts does not count, and with no brokers at all the answer is false.
bool TRoteamentoManager::HasSimulationMode() const {
  return std::ranges::any_of(m_Brokers.CorretoraItems(), [](const auto& entry) {
    return entry.second->IsTest() && entry.second->Accounts().AccountItems().Count() > 0;
  });
}

void TRoteamentoManager::RefreshSimulationMode() {
  LoadFromReg();
  // This can only keep the loaded mode or turn it off. Stored true without a test account gives
  // true && false, so false is written back and the listeners are told.
  SetSimulationMode(m_bSimulationMode && HasSimulationMode());
  AppendLogRoteamento("TRoteamentoManager.RefreshSimulationMode: SimulationMode={}", BoolToLogText(m_bSimulationMode));
}

}  // namespace velmar
