/*
 * Converts the delay to whole milliseconds for the session maximum, which never falls.
 */
#include "loaders/fps_control.h"

#include <algorithm>

#include "core/registry_config.h"

namespace velmar {

void TFPSControl::SetFPSDelay(std::int64_t nDelay) {
  m_nFPSReadControl = nDelay;
  // The maximum starts at 40, so a 25 ms delay leaves it unchanged.
  m_nSessionMax = std::max(m_nSessionMax, DelayMillis());
}

void TFPSControl::SaveSessionMax() const {
  WriteRegInteger(RegistryKeys().strMainForm, "FPSControlSessionMax", static_cast<std::int32_t>(m_nSessionMax));
}

}  // namespace velmar
