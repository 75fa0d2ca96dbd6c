// The registry keys under which the groups of the routing preferences keep their settings.
#include "routing/settings/rot_setting.h"

#include "core/registry_keys.h"

namespace velmar {

TRotConfigKeys TRotConfigKeys::Current() {
  const std::string& routing = RegistryKeys().strRoteamento;
  return {.strR = routing,
          .strCT = routing + RegistryKeys().strChartTrading,
          .strTC = routing + "TickerConfig\\",
          .strD = routing + ProgramRegistryKey() + "Default"};
}

}  // namespace velmar
