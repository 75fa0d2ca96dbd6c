// What aggressors traded in every bar of the base series: the buy side, the sell side or the balance of the two, as
// financial volume, quantity or number of trades. The balance can also carry, in lines 1 and 2, the highest and the
// lowest value that the running balance reached inside each bar, which the calculator learns by walking a private
// trade-by-trade series of the asset in step with the bars. In alarm mode only the current market session is
// computed. A long history is computed in slices through the daemon's continuation queue. The indicator manager of
// the asset owns each calculator; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/line_changes.h"
#include "model/market/market_session.h"

namespace velmar {

class TCustomCalcPriceSGDB;
class TStopwatch;

class TVolumeAgressorCalc final : public TCalcIndicatorData {
 public:
  enum class TAgressVolType : std::uint8_t { avtFinanc, avtQtd, avtNegocios };

  TVolumeAgressorCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                      std::int32_t nArrayValuesQtd);
  ~TVolumeAgressorCalc() override;

  // The private trade-by-trade series, while the balance's extremes are asked for.
  TCustomCalcPriceSGDB* TradeSGDB() const { return m_TradeSGDB.get(); }
  // The first date asked of it; 0 on bars of a day or longer.
  TDateTime TradeStartDate() const { return m_dtTradeStartDate; }

  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void ContinueCreateIndicatorValues() override;
  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;

 private:
  // Running balances of one bar, and the extremes of the measure chosen.
  struct TBalance {
    double dQtd = 0;
    double dVol = 0;
    double dNeg = 0;
    double dMax = 0;
    double dMin = 0;
    void Add(double dSign, double dQtdInc, double dVolume, TAgressVolType Measure);
  };

  bool IsBalance() const;
  // The value of the bar at the base cursor; false when the measure is unknown.
  bool BarValue(double inc, double& dValue);
  double QuantityIncrement();
  // The base index of output position 0.
  std::int32_t FirstBar() const { return m_nFirstBar; }
  bool WalksTrades() const;
  void DropTradeSerie();
  // Adds the trades from the trade cursor on that lie before pNext (all of them without one), page by page, and
  // leaves the cursor on the first trade not added; m_bHasTrades goes false when the series ends.
  void AddBarTrades(TBalance& Balance, const TQuoteIdentifier* pNext, double inc);
  // The identifier of the bar after the one at the base cursor; false on the last bar.
  bool NextBarQuoteID(TQuoteIdentifier& qid);
  // The full walk of the trades in step with the bars; false when it yielded.
  bool FullTradeWalk(const TStopwatch& Watch, double inc);
  void RealTimeTradeWalk(std::int32_t nStart, double inc, TLineChanges& Changes);
  void WriteExtremes(std::int32_t i, const TBalance& Balance, double dValue, TLineChanges* Changes);
  bool YieldBefore(const TStopwatch& Watch, std::int32_t i);
  void NotifyStepProgress(std::int32_t i, std::int32_t nLength);
  void Complete();

  TAgressVolType m_avtVolType = TAgressVolType::avtQtd;
  std::unique_ptr<TCustomCalcPriceSGDB> m_TradeSGDB;
  bool m_bBalanceMaxMin = false;
  bool m_bTrevaneAlarm = false;
  std::int32_t m_nLastSize = 0;
  TDateTime m_dtStartDate = 0;
  TQuoteIdentifier m_qidLast;
  std::int32_t m_nCalcToIndexTrade = 0;
  TDateTime m_dtTradeStartDate = 0;
  TCustomCalcPriceSGDB* m_PriceSGDB = nullptr;  // the base series as a price series; not owned
  std::int32_t m_nFirstBar = 0;
  std::int32_t m_nStepBars = 0;
  std::int32_t m_nStepProgress = -1;
  bool m_bHasTrades = false;
  // The running balances of the last bar, up to m_qidLast, so that a real-time walk resumes after it.
  TBalance m_LastBalance;
  std::int32_t m_nLastBalanceBar = -1;
  bool m_bCountedTrade = false;  // m_qidLast is a trade counted
};

}  // namespace velmar
