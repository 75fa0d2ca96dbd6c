// Kagi lines (level 14) and point-and-figure columns (level 13), built from the asset's trade series on the
// calculation thread. Each item is one line or column: its open and close mark where the line ran, its high and low
// its extent, and its volumes and counts the trades that fell into it. Lines and columns run across sessions. The
// asset's calculation data owns the series.
#pragma once

#include "series/custom_data_serie.h"

namespace velmar {

// Offset is the reversal in ticks.
class TKagiChartDataSerie : public TCustomDataSerie {
 public:
  // BasicDataSerie is the asset's trade series, or null for a series that the server fills.
  TKagiChartDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                      std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  void RebuildConfig() override;
  void DeleteSerieFiles() override;

 private:
  double Reversal() const;
};

// Offset is the box in ticks, Factor the reversal in boxes. The series keeps no files.
class TPointFigureDataSerie : public TCustomDataSerie {
 public:
  TPointFigureDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                        std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;
  void RebuildConfig() override;

 private:
  double Box() const;
  double ReversalSpan() const { return Box() * m_DataSerieID.Factor; }
  void Anchor(double dPrice);
  // The upper threshold raised, or the lower one lowered, by whole boxes until it reaches the price.
  double RaiseToPrice(double dThreshold, double dPrice) const;
  double LowerToPrice(double dThreshold, double dPrice) const;
  QuoteRec NewColumn(const IntraSignal& trade, double dPrice) const;
  // Places the trade in the column; false when the column reverses on it and is done.
  bool PlaceTrade(QuoteRec& column, const IntraSignal& trade, double dPrice);
};

}  // namespace velmar
