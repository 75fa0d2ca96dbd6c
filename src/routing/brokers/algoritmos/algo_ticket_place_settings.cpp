/*
 * Writes one edge of a ticket's place under the "Algoritmos" key, passing back the result of the
 * registry store.
 */
#include "routing/brokers/algoritmos/algo_ticket_place_settings.h"

#include "core/reg_config_store.h"
#include "routing/brokers/algoritmos/algoritmos_config_manager.h"

namespace velmar {

bool TAlgoTicketPlaceSettings::Store(std::string_view strValue, std::int32_t Value, std::int32_t& Field) {
  return TRegConfigManager::SetRegValue(TAlgoritmosConfigManager::AlgoritmosKey(), strValue, Value, Field);
}

}  // namespace velmar
