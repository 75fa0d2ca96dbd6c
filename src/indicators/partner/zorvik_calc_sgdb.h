// The Zorvik window: over the last minutes of the asset's trades it keeps the aggressor buy and sell quantity of every
// minute and their totals, for grids and robots that read them; its one output line stays empty. It holds the asset's
// trade series, through the indicator manager of the asset, which owns both; only the calculation thread touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/asset_keys.h"
#include "platform/date_time.h"

namespace velmar {

class TCustomCalcPriceSGDB;

class TZorvikCalcSGDB final : public TCalcIndicatorData {
 public:
  // The aggressor quantity of one minute.
  struct AgressorInfoRec {
    std::int64_t nSum = 0;
    TDateTime dtDate = 0;  // the minute, seconds and milliseconds zero
  };
  static_assert(sizeof(AgressorInfoRec) == 16);

  TZorvikCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TZorvikCalcSGDB() override;

  // What the window holds, oldest minute first.
  std::int64_t AgressorBuy() const { return m_nAgressorBuy; }
  std::int64_t AgressorSell() const { return m_nAgressorSell; }
  const std::vector<AgressorInfoRec>& InfoBuy() const { return m_arInfoBuy; }
  const std::vector<AgressorInfoRec>& InfoSell() const { return m_arInfoSell; }
  // The window's start of the current calculation and of the one before.
  TDateTime WindowDate() const { return m_dtDate; }
  TDateTime LastWindowDate() const { return m_dtLast; }
  // The trade series; null without one.
  TCustomCalcPriceSGDB* TradeSerie() const { return m_pdbPrice; }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t a_nStart) override;
  void LoadParams() override;

 private:
  // Puts the trade series' cursor on the window's first trade and gives its index.
  std::int32_t GoToWindowStart();
  // Counts the trade under the cursor.
  void AddTrade();
  void AddToSide(std::vector<AgressorInfoRec>& Records, std::int64_t& nTotal, TDateTime dtTrade, std::int64_t nQtd);
  // Takes off the records of the minutes that left the window.
  void DropOldMinutes(TDateTime dtFirst);
  void DropOldMinutes(std::vector<AgressorInfoRec>& Records, std::int64_t& nTotal, TDateTime dtFirst);

  TCustomCalcPriceSGDB* m_pdbPrice = nullptr;  // the manager's
  TAssetIdentifier m_AssetID;                  // whose manager gave it
  std::int32_t m_nOffset = 0;                  // minutes of the window
  TDateTime m_dtLast = 0;
  TDateTime m_dtDate = 0;
  std::int64_t m_nLastSize = 0;
  std::int64_t m_nAgressorBuy = 0;
  std::int64_t m_nAgressorSell = 0;
  std::vector<AgressorInfoRec> m_arInfoBuy;
  std::vector<AgressorInfoRec> m_arInfoSell;
};

}  // namespace velmar
