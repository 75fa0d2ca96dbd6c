// The bars of a program's series as the indicator calculators read them: a cursor over the series that the program
// runs on (or over another asset's series that the program names), its values by kind, and the new-data
// notifications that a calculated series sends. When the machine is about to read a calculator (Synchronize), the
// view tells its calculators of the bars that changed since it last did: from the earliest bar that a chart view
// said had changed, when the series is one, and from what the series' count, first bar and last bar show, whatever
// it is. The machine owns the view, and its calculators go before it; the series is borrowed and must outlive it.
// Only the thread that runs the program touches one.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/index_cursor_sgdb.h"
#include "series/custom_sgdb.h"
#include "series/language_data_serie.h"

namespace velmar {

class TLanguageCalcSerie final : public TIndexCursorCalcSGDB, private ISGDBNotifiable {
 public:
  explicit TLanguageCalcSerie(ILanguageDataSerie& Serie);
  ~TLanguageCalcSerie() override;

  ILanguageDataSerie& Serie() const { return m_Serie; }
  // Tells the calculators of the bars that changed since the last call: a new bar or a tick on the last from where it
  // changed, a series that lost bars or changed its first bar as a whole.
  void Synchronize();

  TDateTime GetDate() override;
  TQuoteIdentifier GetQuoteID() override;
  std::int32_t GetSize() override { return m_Serie.Count(); }
  std::int32_t GetValidSize() override { return m_Serie.Count(); }
  void SetRange(std::int32_t) override {}
  std::int32_t GetRange() override { return GetSize(); }
  void SetFirstIndex(std::int32_t) override {}
  std::int32_t GetFirstIndex() override { return 0; }
  TSerieLevel GetLevel() override { return m_Serie.GetInterval(); }
  std::int32_t GetOffset() override { return m_Serie.Period(); }
  std::int32_t GetFactor() override { return 1; }
  bool GetValue(const TCustomCalcSGDB*, double& a_sValue) override;
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override;
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override {
    return GetValue(Sender, a_sValue);
  }
  void RefreshFrequency() override {}
  // Absent: the cursor stays on the bar before, as a price series does.
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override;
  bool DeltaBetweenFirstData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  using TCustomCalcSGDB::DeltaBetweenActualData;
  bool DeltaBetweenActualData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool bExchangeTime, bool bRawValue) override {
    return m_Serie.GetBasicDate(nPos, dtDate, bExchangeTime, bRawValue);
  }
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override {
    return m_Serie.GetBasicQuoteID(nPos, qidPos);
  }
  TCustomAsset* GetAsset() override { return m_Serie.GetCustomAsset(); }
  // Every kind as the series answers it at the view's cursor (ILanguageDataSerie::GetBasicValue): what a calculator
  // reads here is what it reads over the series itself. 0 outside the series.
  double GetValueByType(TSerieValueType a_ValueType) override;

 private:
  // What a bar of the series held when the view last looked.
  struct TBarPrint {
    TQuoteIdentifier QuoteID;
    double dClose = 0, dOpen = 0, dHigh = 0, dLow = 0, dVolume = 0, dQuantity = 0;
    std::int64_t nTrades = 0;
    bool operator==(const TBarPrint&) const = default;
  };

  TBarPrint PrintOf(std::int32_t nPos);
  double Item(std::int64_t nItem);

  // ISGDBNotifiable: a chart view's bars from a_nStart on changed.
  void OnNewData(TCustomSGDB&, std::int32_t a_nStart, TDataChangeAction) override;
  void OnDataChange(TCustomSGDB&, double, double, bool) override {}
  void OnRangeChange(TCustomSGDB&, std::int32_t, RangeChangeType) override {}
  void BeforePaperChange(TCustomSGDB&) override {}
  void AfterPaperChange(TCustomSGDB&) override {}
  void OnLoadingProgress(TCustomSGDB&) override {}
  void OnDataConsistent(TCustomSGDB&, bool) override {}

  ILanguageDataSerie& m_Serie;
  TCustomSGDB* m_Chart = nullptr;    // the series as a chart view, when it is one
  std::int32_t m_nChangedFrom = -1;  // the earliest bar that the chart view said had changed; -1 for none
  std::int32_t m_nSeen = 0;          // the bars when the view last looked
  TBarPrint m_First;
  TBarPrint m_Last;
};

}  // namespace velmar
