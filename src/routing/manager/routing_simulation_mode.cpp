// The simulation mode, in which only test and simulator brokers take orders.
#include "routing/manager/routing_simulation_mode.h"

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

void TRoutingSimulationMode::LoadFromReg() {
  const std::string path = TRoutingQueries::GetRoteamentoPath();
  // A missing value or a failed read leaves the mode as it was.
  Guarded([&] { m_bSimulationMode = TRegistryKey(path).ReadBool(c_strSimulationMode).value_or(m_bSimulationMode); },
          [&](const std::string& error) {
            AppendLogError("TRoteamentoManager.LoadFromReg : ERROR={} : {} Path= {}", CurrentExceptionClassName(),
                           error, path);
          });
}

void TRoutingSimulationMode::SetSimulationMode(bool Value) {
  // An equal value ends here, with no registry write and no notification.
  if (Value == m_bSimulationMode) return;
  m_bSimulationMode = Value;
  Guarded("TRoteamentoManager.SetSimulationMode",
          [&] { TRegistryKey(TRoutingQueries::GetRoteamentoPath()).WriteBool(c_strSimulationMode, Value); });
  AppendLogRoteamento("TRoteamentoManager.SetSimulationMode:{}", BoolToLogText(Value));
  // Null broker and account: the change belongs to no single one of them.
  m_Manager.Subscribers().NotifyAccountChange(nullptr, nullptr);
}

bool TRoutingSimulationMode::HasSimulationMode() const {
  return std::ranges::any_of(m_Manager.Brokers().CorretoraItems(), [](const auto& entry) {
    // A test broker without accounts does not count.
    return entry.second->IsTest() && entry.second->Accounts().AccountItems().Count() > 0;
  });
}

void TRoutingSimulationMode::RefreshSimulationMode() {
  LoadFromReg();
  // The result is written back, not just held in memory. With true stored and no test broker
  // holding accounts, LoadFromReg gives true, the condition gives false, and SetSimulationMode
  // stores false. Accounts that arrive later do not bring the mode back by themselves.
  SetSimulationMode(m_bSimulationMode && HasSimulationMode());
  AppendLogRoteamento("TRoteamentoManager.RefreshSimulationMode: SimulationMode={}", BoolToLogText(m_bSimulationMode));
}

}  // namespace velmar
