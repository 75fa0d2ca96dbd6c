// A calculated series of bars held in memory, for the calculators under test: a cursor over the bars, their values by
// kind, and the notifications that a price series sends when a bar is added or changes.
//
//   TBarCalcSerie serie({10, 11, 12});
//   auto rsi = MakeTestCalculator(IndicatorType::itRSI, serie, {IntParam("Periodo", 3)});
//   serie.SetLastClose(13);  // a tick: the calculators hear of the last bar
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "indicators/framework/index_cursor_sgdb.h"
#include "model/market/param_rec.h"

namespace velmar::test {

struct TTestBar {
  TDateTime dtDate = 0;
  double dOpen = 0;
  double dHigh = 0;
  double dLow = 0;
  double dClose = 0;
  double dVolume = 0;
  double dQuantity = 0;  // converted
  double dTrades = 0;
  double dAggressorVolume = 0;  // bought and sold by aggressors
  double dAggressorQuantity = 0;
  double dOpenInterest = 0;
  // The financial average price (kind 14); without one the bar reads its close there, as the tests of the
  // calculators that weigh closes take it.
  std::optional<double> dFinancialAverage;
};

class TBarCalcSerie final : public TIndexCursorCalcSGDB {
 public:
  // Bars one minute apart from 10 June 2026, 10:00, each open, high, low and close at its value.
  explicit TBarCalcSerie(const std::vector<double>& closes = {}, TSerieLevel level = TSerieLevel::lvMinute)
      : m_Level(level) {
    SetAssetID({"PETR4", 'B'});
    m_nLoadingProgress = 100;
    for (const double close : closes) m_lstBars.push_back(BarAt(m_lstBars.size(), close));
  }
  TBarCalcSerie(std::vector<TTestBar> bars, TSerieLevel level) : m_Level(level), m_lstBars(std::move(bars)) {
    SetAssetID({"PETR4", 'B'});
    m_nLoadingProgress = 100;
  }

  static TDateTime MinuteDate(std::size_t index) { return 46'183.0 + 10.0 / 24 + static_cast<double>(index) / 1440; }
  static TTestBar BarAt(std::size_t index, double close) { return {MinuteDate(index), close, close, close, close, 0}; }

  const std::vector<TTestBar>& Bars() const { return m_lstBars; }
  void SetLoadingProgress(std::int32_t nProgress) { m_nLoadingProgress = nProgress; }
  void SetOffset(std::int32_t nOffset) { m_nOffset = nOffset; }

  // A new bar, and its notification.
  void AddBar(double close) {
    m_lstBars.push_back(BarAt(m_lstBars.size(), close));
    NotificaNewData(GetSize() - 1, 0, TDataChangeAction::caAdded, 0);
  }
  void AddBar(const TTestBar& bar) {
    m_lstBars.push_back(bar);
    NotificaNewData(GetSize() - 1, 0, TDataChangeAction::caAdded, 0);
  }
  // A tick on the last bar, and its notification.
  void SetLastClose(double close) {
    TTestBar& bar = m_lstBars.back();
    bar.dClose = close;
    bar.dHigh = std::max(bar.dHigh, close);
    bar.dLow = std::min(bar.dLow, close);
    NotificaNewData(GetSize() - 1, 0, TDataChangeAction::caEdited, 0);
  }
  // A trade of bar `index` was edited or cancelled: the bar becomes `bar`, and the calculators hear of it from there.
  void ChangeBar(std::size_t index, const TTestBar& bar, TDataChangeAction kind = TDataChangeAction::caEdited) {
    m_lstBars[index] = bar;
    NotificaNewData(static_cast<std::int32_t>(index), 0, kind, 0);
  }
  // Everything was loaded again.
  void Reload(std::vector<TTestBar> bars) {
    m_lstBars = std::move(bars);
    SetIndex(0);
    NotificaNewData(0, 0, TDataChangeAction::caFull, 0);
  }

  TDateTime GetDate() override { return Bar().dtDate; }
  TQuoteIdentifier GetQuoteID() override { return {Bar().dtDate, 0}; }
  std::int32_t GetSize() override { return static_cast<std::int32_t>(m_lstBars.size()); }
  std::int32_t GetValidSize() override { return GetSize(); }
  void SetRange(std::int32_t) override {}
  std::int32_t GetRange() override { return GetSize(); }
  void SetFirstIndex(std::int32_t) override {}
  std::int32_t GetFirstIndex() override { return 0; }
  TSerieLevel GetLevel() override { return m_Level; }
  std::int32_t GetOffset() override { return m_nOffset; }
  std::int32_t GetFactor() override { return 1; }
  bool GetValue(const TCustomCalcSGDB*, double& a_sValue) override {
    a_sValue = Bar().dClose;
    return !m_lstBars.empty();
  }
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_sValue1, double& a_sValue2) override {
    const bool bValid = GetValue(Sender, a_sValue1);
    a_sValue2 = a_sValue1;
    return bValid;
  }
  bool GetIndicatorValues(const TCustomCalcSGDB*, std::vector<double>& a_arValues) override {
    a_arValues = {Bar().dClose};
    return !m_lstBars.empty();
  }
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override {
    return GetValue(Sender, a_sValue);
  }
  void RefreshFrequency() override {}
  // Absent: the cursor stays on the bar before, as a price series does. The bars are in date order, and a price series
  // finds a date by bisection too.
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override {
    const auto after = std::ranges::upper_bound(m_lstBars, a_QuoteID.dtDate, {}, &TTestBar::dtDate);
    const auto found = std::max<std::int32_t>(static_cast<std::int32_t>(after - m_lstBars.begin()) - 1, 0);
    SetIndex(found);
    return !m_lstBars.empty() && m_lstBars[found].dtDate == a_QuoteID.dtDate;
  }
  bool DeltaBetweenFirstData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  using TCustomCalcSGDB::DeltaBetweenActualData;
  bool DeltaBetweenActualData(TDateTime, std::uint32_t, std::int32_t&) override { return false; }
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool, bool) override {
    if (nPos < 0 || nPos >= GetSize()) return false;
    dtDate = m_lstBars[nPos].dtDate;
    return true;
  }
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override {
    if (nPos < 0 || nPos >= GetSize()) return false;
    qidPos = {m_lstBars[nPos].dtDate, 0};
    return true;
  }
  TCustomAsset* GetAsset() override { return nullptr; }
  double GetValueByType(TSerieValueType a_ValueType) override {
    const TTestBar& bar = Bar();
    switch (a_ValueType) {
      case 1: return bar.dOpen;
      case 2: return bar.dHigh;
      case 3: return bar.dLow;
      case 4: return bar.dTrades;
      case 5: return bar.dVolume;
      case 6: return bar.dQuantity;
      case 7: return bar.dAggressorVolume;
      case 8: return bar.dAggressorQuantity;
      case 9: return bar.dOpenInterest;
      case 10: return (bar.dHigh + bar.dLow + bar.dClose) / 3;
      case 11: return (bar.dOpen + bar.dHigh + bar.dLow + bar.dClose) / 4;
      case 12: return (bar.dHigh + bar.dLow) / 2;
      case 14: return bar.dFinancialAverage.value_or(bar.dClose);
      default: return bar.dClose;
    }
  }

 private:
  const TTestBar& Bar() const {
    static const TTestBar none;
    return m_lstBars.empty() ? none : m_lstBars[static_cast<std::size_t>(Index())];
  }

  TSerieLevel m_Level;
  std::int32_t m_nOffset = 1;
  std::vector<TTestBar> m_lstBars;
};

inline ParamRec IntParam(std::string name, std::int64_t value) {
  return ParamRec{.Name = std::move(name), .ParamType = TLanguageDataType::dtInteger, .Value = value};
}

inline ParamRec FloatParam(std::string name, double value) {
  return ParamRec{
      .Name = std::move(name), .ParamType = TLanguageDataType::dtFloat, .Value = std::bit_cast<std::int64_t>(value)};
}

inline ParamRec TextParam(std::string name, std::string value) {
  return ParamRec{.Name = std::move(name), .ParamType = TLanguageDataType::dtString, .ValueStr = std::move(value)};
}

}  // namespace velmar::test
