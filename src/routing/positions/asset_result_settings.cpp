/*
 * Reads the settings into one value; the braces fill TResultSettings by position, so their order
 * must follow its fields.
 */
#include "routing/positions/asset_result_settings.h"

#include "core/globals.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

TResultSettings ResultSettings(const TRotConfigManager* settings) {
  if (!settings) return {};
  return {settings->Results().UseOppositeValues(), settings->Results().UseBrokerageValues(),
          settings->Results().UseResultPtsAvg(), settings->OrderEntry().DailyResultType()};
}

}  // namespace velmar
