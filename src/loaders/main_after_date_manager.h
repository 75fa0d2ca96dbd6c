// The market sessions of the connector thread. The data loader owns it.
#pragma once

#include "model/calendar/after_date_manager.h"

namespace velmar {

class TAfterDateManager final : public TCustomAfterDateManager {
 public:
  using TCustomAfterDateManager::TCustomAfterDateManager;

  TDateTime GetStartDateForTrades(const TAssetIdentifier& a_AssetID, TDateTime a_dtDate, double a_nMultiplier) override;
};

}  // namespace velmar
