// The volume-at-price profiles of an asset over one period, as the server computes them. Its items come only from
// history answers: it has no base series and no real-time subscription. The asset's calculation data owns it and
// tells profiles of one identifier apart by their period. Only the calculation thread touches it.
#pragma once

#include "series/custom_data_serie.h"

namespace velmar {

class TVolumeProfileDataSerie final : public TCustomDataSerie {
 public:
  // The calculation data sets the period right after creation, before it asks for values.
  TVolumeProfileDataSerie(IPriceSerieData& a_Data, TCustomDataSerie* a_BasicDataSerie, std::int32_t a_nOffset,
                          std::int32_t a_nFactor, TFrequencySerieUpdate a_fsuMainFrequency)
      : TCustomDataSerie(a_Data, a_BasicDataSerie, TSerieLevel::lvVolume, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

  TDateTime StartDate() const { return m_dtStartDate; }
  void SetStartDate(TDateTime Value) { m_dtStartDate = Value; }
  TDateTime EndDate() const { return m_dtEndDate; }
  void SetEndDate(TDateTime Value) { m_dtEndDate = Value; }

  using TCustomDataSerie::CreateSerieValues;
  // No real-time item ever arrives, so there is nothing to ask for before it.
  void CreateSerieValues(const TQuoteIdentifier&) override {}
  // Each answer replaces the profile.
  void AddHistory(std::shared_ptr<TPageDataSerie> lstList, const DataSerieRequest& a_Request) override;
  TQuoteIdentifier GetSerieRequestBeginDate() override;

 private:
  TDateTime m_dtStartDate = 0;
  TDateTime m_dtEndDate = 0;
};

}  // namespace velmar
