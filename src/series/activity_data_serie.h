// Bars that close by the activity inside them, built from the asset's trade series on the calculation thread:
// quantity (level 10), lots (level 7), number of trades (level 0 with an Offset above 1) and the imbalance of the
// aggressors' quantities (level 6). A bar closes as soon as the trade just merged makes its measure reach the
// identifier's Offset; the after-market collects into bars of its own without limit. The asset's calculation data
// owns the series.
#pragma once

#include "series/session_bar_data_serie.h"

namespace velmar {

// What the four kinds share; each says how it measures a bar.
class TActivityDataSerie : public TSessionBarDataSerie {
 public:
  void DeleteSerieFiles() override;

 protected:
  // BasicDataSerie is the asset's trade series, or null for a series that the server fills.
  TActivityDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                     std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  // Whether the bar's measure reached the threshold.
  virtual bool IsClosedByMeasure(const QuoteRec& bar) const = 0;
  // Quantity and lot bars keep a running measure; the others read it from the bar.
  virtual void Accumulate(const IntraSignal&) {}
  virtual void StartMeasure() {}
  // Whether a build from a later trade first restores the running measure.
  virtual bool KeepsRunningMeasure() const { return false; }

 private:
  QuoteRec NewBarOf(const IntraSignal& trade, bool bAfterMarket) override;
  void TakeRegularTrade(const IntraSignal& trade, bool) override { Accumulate(trade); }
  bool Closes(const QuoteRec& bar) const override { return IsClosedByMeasure(bar); }
  bool RestoresStateToBuildOn() const override { return KeepsRunningMeasure(); }
};

class TQtdDataSerie : public TActivityDataSerie {
 public:
  TQtdDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  void RebuildConfig() override;
  // Adds the trade to the running measure and returns it.
  virtual std::int64_t AccumulateQuantity(const IntraSignal& trade);

 protected:
  TQtdDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel, TFrequencySerieUpdate a_fsuMainFrequency,
                std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  bool IsClosedByMeasure(const QuoteRec&) const override { return m_Config.nLoteCount >= m_DataSerieID.Offset; }
  void Accumulate(const IntraSignal& trade) override { AccumulateQuantity(trade); }
  void StartMeasure() override { m_Config.nLoteCount = 0; }
  bool KeepsRunningMeasure() const override { return true; }
};

// A trade below one lot adds nothing.
class TLoteDataSerie : public TQtdDataSerie {
 public:
  TLoteDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                 std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

  void RebuildConfig() override;
  std::int64_t AccumulateQuantity(const IntraSignal& trade) override;
};

class TTradeQuoteDataSerie : public TActivityDataSerie {
 public:
  TTradeQuoteDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                       std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

 protected:
  bool IsClosedByMeasure(const QuoteRec& bar) const override {
    return std::int64_t{bar.nNegocios} == m_DataSerieID.Offset;
  }
};

class TAgressorDataSerie : public TActivityDataSerie {
 public:
  TAgressorDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                     std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie);

 protected:
  bool IsClosedByMeasure(const QuoteRec& bar) const override;
};

}  // namespace velmar
