// The day's PTAX, the dollar reference rate fixed from four consultation windows (10:00 to 13:00) and a final value,
// read from the trades of the preview "PTXUSDV" and final "PTXUSDVF" assets, in points of the dollar future (price x
// 1000); the forward variants add the forward points of "FRP0". itPTAX and itPTAXFuturo give a five-slot table with
// each window's chart bar; itTRPTAX and itTRPTAXFuturo draw each value along the bars from its window's bar on. It owns
// the three reference series and listens to them. The indicator manager of the asset owns it; only the calculation
// thread touches one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

class TCalcAsset;
class TCustomCalcPriceSGDB;

class TPTAXCalcSGDB final : public TCalcIndicatorData {
 public:
  TPTAXCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams);
  ~TPTAXCalcSGDB() override;

  // The reference series; null for an asset the calculation thread could not have.
  const TCustomCalcPriceSGDB* PreviewSerie() const { return m_pdbDataPrev.get(); }
  const TCustomCalcPriceSGDB* FinalSerie() const { return m_pdbDataFinal.get(); }
  const TCustomCalcPriceSGDB* ForwardPointsSerie() const { return m_pdbDataFRP0.get(); }

  using TCalcIndicatorData::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void CreateIndicatorValues() override;
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override;
  void LoadParams() override;

 private:
  // Slots 0 to 3 for the windows of 10:00 to 13:00, 4 for the final.
  static constexpr std::size_t c_nSlots = 5;
  using TSlotValues = std::array<double, c_nSlots>;

  bool IsTable() const;
  bool IsForward() const;
  TDateTime Now() const;
  TDateTime Today() const;
  // The date-time of the chart bar at or after t.
  TDateTime BarDaJanela(TDateTime t);
  // The forward points to add, and whether they changed since last applied.
  bool GetFRP0Offset(double& dOffset);
  bool GetPrev(double& dValue, int nHour);
  bool GetFinal(double& dValue);
  double GetFinalFromYesterday();
  // The window values that are available; 0 for the others.
  TSlotValues WindowValues(bool& bAvailable0, std::array<bool, c_nSlots>& available);
  // Lines 1 to 3 of the table: the day, hour and minute of each window's chart bar.
  void WriteTableTimes();
  std::array<TDateTime, c_nSlots> WindowBars();
  // The value line 0 holds in a slot; 0 when the line is shorter.
  double OldValue(std::size_t nSlot) const;
  std::string TypeName() const;
  // Steps from the cursor of a reference series over the off-exchange trades after it.
  static void SkipOffExchange(TCustomCalcPriceSGDB& serie);

  void CalcTable();
  std::int32_t UpdateTable();
  void CalcLines();
  std::int32_t UpdateLines(std::int32_t nStart);

  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbDataPrev;
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbDataFinal;
  TDateTime m_dtLastDate = 0;
  TCalcAsset* m_AssetFRP0 = nullptr;  // the calculation thread's
  std::unique_ptr<TCustomCalcPriceSGDB> m_pdbDataFRP0;
  double m_dOffset = 0;
  bool m_bLog = false;
  bool m_bFirsErrorLog = true;
};

}  // namespace velmar
