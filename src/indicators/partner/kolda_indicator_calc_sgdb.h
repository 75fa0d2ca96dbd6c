// The KoldaIndicator price zones: for the current session, the levels 1 % and 2 % away from reference prices of the
// day before (its close, its settlement price, the price that traded most in its volume profile, its VWAP) and from
// the highs and lows of the day before and of the last day. Each line is a short list of levels, not a value per bar.
// It reads a daily series of the chart's asset that it creates for itself, and computes again only when that series
// moves to a new day before the last, or a zone is missing. The indicator manager of the asset owns it; only the
// calculation thread touches one.
#pragma once

#include <cstdint>
#include <memory>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/market_session.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TKoldaIndicatorCalcSGDB final : public TCalcIndicatorData {
 public:
  TKoldaIndicatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TKoldaIndicatorCalcSGDB() override;

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void LoadParams() override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;

  // The price that traded most on the day before; false without a profile of that day.
  bool GetPointOfControl(double& dPrice);
  TCustomCalcPriceSGDB* DailySerie() const { return m_GreaterSGDB.get(); }

 private:
  // A sub-calculator over the asset's daily series that the zones listen to, until the base gives it back.
  TCalcIndicatorData* Request(IndicatorType a_itType, ParamArray a_lstParams);
  bool IsOwnSender(const TCustomCalcSGDB* Sender) const;
  std::int32_t GetCombinedProgress();
  // The previous daily bar: the one before the last, or the only one.
  bool ToPreviousDay();
  static bool SessionsDiffer(const TMarketSession& a, const TMarketSession& b);

  std::unique_ptr<TCustomCalcPriceSGDB> m_GreaterSGDB;
  TCalcIndicatorData* m_vpVolumProfile = nullptr;  // the manager's
  TCalcIndicatorData* m_VWAP = nullptr;            // the manager's
  bool m_bImpulse = false;
  bool m_bReversal = false;
  bool m_bReversalPL = false;
  TMarketSession m_msLastCalc = TMarketSession::Create(32);
};

}  // namespace velmar
