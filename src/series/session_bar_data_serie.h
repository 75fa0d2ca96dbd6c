// Bars built from the asset's trade series on the calculation thread that close by what they hold, each session
// afresh: a bar takes the session's trades until it closes, and the after-market collects into bars of its own that
// nothing closes early. Activity and inversion bars say how a bar opens, takes a regular trade and closes. The
// asset's calculation data owns the series.
#pragma once

#include "series/custom_data_serie.h"

namespace velmar {

class TSessionBarDataSerie : public TCustomDataSerie {
 public:
  std::int32_t CreateSerieValuesFrom(std::int32_t nStart) override;
  std::int32_t CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan pOldItem,
                                         TDataserieAdjustType a_datType) override;

 protected:
  using TCustomDataSerie::TCustomDataSerie;

  // The trade about to be taken opens a new session.
  virtual void StartSession() {}
  // A new bar holding the trade, which may be of the after-market.
  virtual QuoteRec NewBarOf(const IntraSignal& trade, bool bAfterMarket) = 0;
  // A regular trade is in the open bar; bJoined: the bar was open before it.
  virtual void TakeRegularTrade(const IntraSignal&, bool /*bJoined*/) {}
  virtual bool Closes(const QuoteRec& bar) const = 0;
  // Whether a build from a later trade first restores the state of the last bar.
  virtual bool RestoresStateToBuildOn() const { return true; }
};

}  // namespace velmar
