// Time bars of minutes (level 1) and seconds (level 17), built from the asset's trade series on the calculation
// thread. The identifier's Offset is the bar length. Bars align to the session's open hour, the after-market is one
// bar of its own, and trades between the regular close and the after-market join the last regular bar. The asset's
// calculation data owns the series.
#pragma once

#include "series/custom_data_serie.h"

namespace velmar {

class TMinuteDataSerie : public TCustomDataSerie {
 public:
  // BasicDataSerie is the asset's trade series, or null for a series that the server fills.
  TMinuteDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                   std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);
  TMinuteDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                   std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  std::int32_t EditSerieValues(std::int32_t nIndex, TByteSpan pOldItem, TDataserieAdjustType a_datType) override;
  std::int32_t InsertSerieValues(std::int32_t nIndex, TByteSpan pOldItem) override;
  std::int32_t DeleteSerieValues(std::int32_t nIndex, TByteSpan pOldItem) override;
  std::int32_t RebuildSerie(std::int32_t nIndex) override;
  void DeleteSerieFiles() override;

  // The start of the bar that holds dtTrade; dtNext gets the start of the following one. dtLastBar, when not 0 and
  // inside the trade's session, anchors the stepping; bAfterClose tells a trade after the regular close.
  virtual TDateTime GetCandleStart(TDateTime& dtNext, bool& bAfterClose, TDateTime dtTrade, TDateTime dtLastBar);

 protected:
  // The bar length in milliseconds.
  virtual std::int64_t BarMillis() const;
  // The first base trade that a build from 0 takes.
  virtual std::int32_t FirstTradeToBuild(std::int32_t nBaseCount);

 private:
  // Builds again the one bar that holds the trade's time.
  std::int32_t RecalcCandle(TDateTime dtTrade);
  // Whether a trade past the end of the bar that begins at dtBar still joins it, as a trade after the close joins the
  // last regular bar.
  bool FoldsInto(TDateTime dtTrade, TDateTime dtBar);
  QuoteRec InitCandle(TDateTime dtStart, double dPrice) const;
};

class TSecondDataSerie : public TMinuteDataSerie {
 public:
  TSecondDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                   std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  // A second series keeps no files.
  void DeleteSerieFiles() override {}

 protected:
  std::int64_t BarMillis() const override;
  std::int32_t FirstTradeToBuild(std::int32_t nBaseCount) override;
};

}  // namespace velmar
