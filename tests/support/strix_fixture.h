// Compiles a Strix program text as the library's one caller does: parse, then optimise, generate and describe, also
// after a failed parse. The parser stays with the result, so that its events, its tables and its code generator can
// be looked at.
//
//   const auto compiled = test::CompileStrix("VAR X: FLOAT;\nBEGIN X := 7 / 2; END");
//   EXPECT_TRUE(compiled.bParsed);
//   EXPECT_EQ(compiled.Code()[0].Instruction, InstructionType::CopCt);
//
// And runs it bar by bar in a machine over a series of closes, recording what it plots:
//
//   test::TStrixRun run("VAR S: FLOAT; BEGIN S := S[1] + Close; Plot(S); END", {10, 11, 12});
//   EXPECT_TRUE(run.RunAll());
//   EXPECT_EQ(run.result.Line(0), (std::vector<double>{10, 21, 33}));
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "strategy/compiler/language_code_generator.h"
#include "strategy/compiler/language_parser.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/library/language_function_description.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar::test {

// The lines of a text, cut at LF; a CR before the LF goes with it.
inline TStrings StrixLines(std::string_view text) {
  TStrings lines;
  for (;;) {
    const auto end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

struct TStrixCompilation {
  std::unique_ptr<TStrings> Lines;
  std::unique_ptr<TStrings> Output;
  std::unique_ptr<TLanguageParser> Parser;
  bool bParsed = false;
  std::unique_ptr<TLanguageFunctionDescription> Description;

  TLanguageCodeGenerator& Coder() const { return *Parser->Coder(); }
  const TVMCodeList& Code() const { return Description->CodeList(); }
  const std::vector<ParseEventRec>& Errors() const { return Parser->Errors(); }
  const std::vector<ParseEventRec>& Warnings() const { return Parser->Warnings(); }
};

struct TStrixOptions {
  bool bReParse = true;
  bool bWithOutput = false;
  std::string strSourceName = "Test";
  // Without it the code generator keeps the intermediate code as the parser emitted it.
  bool bGenerate = true;
};

inline TStrixCompilation CompileStrix(std::string_view text, const TStrixOptions& options = {}) {
  TStrixCompilation result;
  result.Lines = std::make_unique<TStrings>(StrixLines(text));
  if (options.bWithOutput) result.Output = std::make_unique<TStrings>();
  result.Parser = std::make_unique<TLanguageParser>(result.Lines.get(), result.Output.get(), false);
  result.Parser->SetSourceName(options.strSourceName);
  result.Parser->SetReParse(options.bReParse);
  result.bParsed = result.Parser->Parse();
  if (!options.bGenerate) return result;
  TLanguageCodeGenerator& coder = *result.Parser->Coder();
  coder.OptimizeCode();
  coder.GenerateVMCode(false);
  result.Description = coder.GetProgramDescription({}, {}, {});
  return result;
}

// A bar of a Strix test series.
struct TStrixBar {
  double O = 0, H = 0, L = 0, C = 0;
  double dVolume = 1000;
  double dQuantity = 100;
  std::int64_t nTrades = 1;
  TDateTime dtDate = 0;

  // As a price view gives it: the volume over the converted quantity, or the typical price without a quantity.
  double FinancialAverage() const { return dQuantity != 0 ? dVolume / dQuantity : (H + L + C) / 3; }
};

// The series of bars that Strix tests run over, and the result series that a program plots to.
//
// Built from closes it is a daily series from c_dtFirst, one bar a day: the close given, open one less, high one more,
// low two less, volume 1000 + bar, no trades, and a session every day. Otherwise its bars are written out one by one
// on a calendar of weekdays without the holidays given:
//
//   test::TStrixSerie bars(TSerieLevel::lvMinute);
//   bars.Add(EncodeDateTime(2024, 1, 2, 10, 0, 0, 0), {.O = 10, .H = 12, .L = 9, .C = 11});
//   test::TStrixRun run("BEGIN Plot(HighD(0)); END", bars);
//
// The strategy slots 6 to 13, where the period built-ins keep their memo, are kept beside the bars. As a result series
// it records the values that the program writes, by bar and line.
class TStrixSerie final : public ILanguageDataSerie {
 public:
  explicit TStrixSerie(std::vector<double> closes = {}, std::string ticker = "PETR4")
      : m_Level(TSerieLevel::lvDay), m_AssetID{std::move(ticker), 'B'}, m_bEveryDay(true) {
    for (std::size_t i = 0; i < closes.size(); ++i) {
      const double close = closes[i];
      const auto n = static_cast<double>(i);
      m_lstBars.push_back({.O = close - 1,
                           .H = close + 1,
                           .L = close - 2,
                           .C = close,
                           .dVolume = 1000 + n,
                           .dQuantity = 100,
                           .nTrades = 0,
                           .dtDate = c_dtFirst + n});
    }
  }
  explicit TStrixSerie(TSerieLevel Level) : m_Level(Level), m_AssetID{"PETR4", 'B'}, m_bEveryDay(false) {}

  void Add(TDateTime dtDate, TStrixBar Bar) {
    Bar.dtDate = dtDate;
    m_lstBars.push_back(Bar);
  }
  void AddHoliday(TDateTime dtDay) { m_setHolidays.insert(DateOf(dtDay)); }
  // A tick on bar nPos: its close moves, and its high and low widen to hold it.
  void SetClose(std::int32_t nPos, double dClose) {
    TStrixBar& bar = m_lstBars.at(static_cast<std::size_t>(nPos));
    bar.C = dClose;
    bar.H = std::max(bar.H, dClose);
    bar.L = std::min(bar.L, dClose);
  }
  const TStrixBar& Bar(std::int32_t nPos) const { return m_lstBars.at(static_cast<std::size_t>(nPos)); }
  bool IsTradingDay(TDateTime dtDay) const {
    return m_bEveryDay || (DayOfTheWeek(dtDay) <= 5 && !m_setHolidays.contains(DateOf(dtDay)));
  }
  // What the program kept beside a bar, 0 when nothing.
  double Kept(std::int32_t nPos, std::int64_t nSlot) {
    double value = 0;
    GetBasicItem(nPos, value, nSlot);
    return value;
  }

  // The bar that AddValue records for.
  void SetBar(std::int32_t nBar) { m_nBar = nBar; }
  // Line 0 is the first plot. Bars with no value read NaN.
  std::vector<double> Line(std::int32_t nLine) const {
    std::vector<double> values;
    for (const auto& [key, value] : m_dctValues) {
      if (key.second != nLine) continue;
      while (static_cast<std::int32_t>(values.size()) < key.first) values.push_back(NaN);
      values.push_back(value);
    }
    return values;
  }
  struct TAdded {
    std::int32_t nBar;
    std::int32_t nLine;
    double dValue;
  };
  const std::vector<TAdded>& Added() const { return m_lstAdded; }
  void SetUniqueHash(std::uint64_t nHash) { m_nHash = nHash; }

  TLanguageSerieObject GetObject() override { return static_cast<TCustomPriceSGDB*>(nullptr); }
  std::string GetName() override { return "Strix"; }
  const TAssetIdentifier& GetAssetID() const override { return m_AssetID; }
  TCustomAsset* GetCustomAsset() override { return nullptr; }
  std::int32_t Period() override { return 1; }
  TSerieLevel GetInterval() override { return m_Level; }
  std::string Description() override { return {}; }
  std::int64_t GetRotLote() override { return 100; }
  std::int64_t GetMinRotOrderQtd() override { return 100; }
  std::int64_t GetMaxRotOrderQtd() override { return 0; }
  double GetRotIncrement() override { return 1; }
  double GetPriceIncrement() override { return 0.01; }
  std::int32_t GetValidSize() override { return Count(); }
  std::uint64_t GetUniqueHash() override { return m_nHash; }
  std::int64_t GetMinOrderQty() override { return 100; }
  double GetQtdIncrement() override { return 1; }
  double GetMinOrderIncrement() override { return 100; }
  std::int32_t Count() override { return static_cast<std::int32_t>(m_lstBars.size()); }
  std::int32_t CurrIndex() const override { return m_nIndex; }
  void SetCurrIndex(std::int32_t nIndex) override { m_nIndex = nIndex; }
  bool GetBidPrice(double& dValue) override { return (dValue = 0) != 0; }
  bool GetBidSize(double& dValue) override { return (dValue = 0) != 0; }
  bool GetAskPrice(double& dValue) override { return (dValue = 0) != 0; }
  bool GetAskSize(double& dValue) override { return (dValue = 0) != 0; }
  bool GetBookSpread(double& dValue) override { return (dValue = 0) != 0; }
  TDateTime IncSessions(TDateTime dtDate, std::int32_t nCount, bool b) override {
    return CachedIncSessions(dtDate, nCount, b);
  }
  // |nCount| sessions later, or earlier for a negative count, at the same time of day.
  TDateTime CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool) override {
    if (m_bEveryDay) return dtDate + nCount;
    const int step = nCount < 0 ? -1 : 1;
    TDateTime date = dtDate;
    for (std::int64_t left = nCount < 0 ? -std::int64_t{nCount} : nCount; left > 0;) {
      date = IncDay(date, step);
      if (IsTradingDay(date)) --left;
      if (YearOf(date) < 1900) return date;
    }
    return date;
  }
  TDateTime DateOfMarket(TDateTime dtDate) override { return dtDate; }
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override {
    std::int32_t nPos = 0;
    const bool found = GetIndex(a_QuoteID, nPos);
    m_nIndex = std::max(nPos, 0);
    return found;
  }
  bool GoToNext() override {
    if (m_nIndex + 1 >= Count()) return false;
    ++m_nIndex;
    return true;
  }
  bool GoToPrior() override {
    if (m_nIndex <= 0) return false;
    --m_nIndex;
    return true;
  }
  bool GetBasicDate(std::int32_t nPos, TDateTime& dtDate, bool, bool) override {
    if (nPos < 0 || nPos >= Count()) return false;
    dtDate = Bar(nPos).dtDate;
    return true;
  }
  bool GetBasicQuoteID(std::int32_t nPos, TQuoteIdentifier& qidPos) override {
    if (nPos < 0 || nPos >= Count()) return false;
    qidPos = {Bar(nPos).dtDate, 0};
    return true;
  }
  bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) override {
    if (nPos < 0) return false;
    if (nItemIndex >= 6 && nItemIndex <= 13) {
      const auto& slot = m_arSlots[static_cast<std::size_t>(nItemIndex - 6)];
      dValue = 0;
      if (nPos >= static_cast<std::int32_t>(slot.size())) return false;
      dValue = slot[static_cast<std::size_t>(nPos)];
      return true;
    }
    if (nPos >= Count()) return false;
    const TStrixBar& bar = Bar(nPos);
    switch (nItemIndex) {
      case 0: dValue = bar.C; return true;
      case 1: dValue = bar.dVolume; return true;
      case 2: dValue = bar.dQuantity; return true;
      case 3: dValue = bar.O; return true;
      case 4: dValue = bar.H; return true;
      case 5: dValue = bar.L; return true;
      default: return false;
    }
  }
  // The kinds of a bar as a price view gives them; it has no aggressors and no open contracts.
  bool GetBasicValue(std::int32_t nPos, double& dValue, TSerieValueType a_ValueType) override {
    dValue = 0;
    if (nPos < 0 || nPos >= Count()) return false;
    const TStrixBar& bar = Bar(nPos);
    switch (a_ValueType) {
      case 1: dValue = bar.O; break;
      case 2: dValue = bar.H; break;
      case 3: dValue = bar.L; break;
      case 4: dValue = static_cast<double>(bar.nTrades); break;
      case 5: dValue = bar.dVolume; break;
      case 6: dValue = bar.dQuantity; break;
      case 7:
      case 8:
      case 9: break;
      case 10: dValue = (bar.H + bar.L + bar.C) / 3; break;
      case 11: dValue = (bar.O + bar.H + bar.L + bar.C) / 4; break;
      case 12: dValue = (bar.H + bar.L) / 2; break;
      case 13: dValue = (bar.H + bar.L + 2 * bar.C) / 4; break;
      case 14: dValue = bar.FinancialAverage(); break;
      default: dValue = bar.C; break;
    }
    return true;
  }
  bool GetNeg(std::int32_t nPos, std::int64_t& nValue) override {
    if (nPos < 0 || nPos >= Count()) return false;
    nValue = Bar(nPos).nTrades;
    return true;
  }
  // The last bar at or before the date; found when its date is the one asked for.
  bool GetIndex(TDateTime dtDate, std::int32_t& nPos) override {
    nPos = -1;
    for (std::int32_t i = 0; i < Count(); ++i) {
      if (Bar(i).dtDate > dtDate) break;
      nPos = i;
    }
    return nPos >= 0 && Bar(nPos).dtDate == dtDate;
  }
  bool GetIndex(const TQuoteIdentifier& qidPos, std::int32_t& nPos) override { return GetIndex(qidPos.dtDate, nPos); }
  void SetBasicItem(std::int32_t nPos, const SeriesRec& Item, std::int64_t nItemIndex) override {
    if (nItemIndex < 6 || nItemIndex > 13) return;
    auto& slot = m_arSlots[static_cast<std::size_t>(nItemIndex - 6)];
    slot.resize(static_cast<std::size_t>(Count()), 0.0);
    if (nPos < 0 || nPos >= Count()) return;
    slot[static_cast<std::size_t>(nPos)] = Item.dValue;
  }
  void AddValue(double dValue, std::int32_t nItemPos) override {
    m_lstAdded.push_back({m_nBar, nItemPos, dValue});
    m_dctValues[{m_nBar, nItemPos}] = dValue;
  }
  void Reset() override {
    m_lstAdded.clear();
    m_dctValues.clear();
    for (auto& slot : m_arSlots) slot.clear();
  }
  bool GetCustom() const override { return m_bCustom; }
  void SetCustom(bool Value) override { m_bCustom = Value; }

  // 2 January 2023.
  static constexpr TDateTime c_dtFirst = 44928;

 private:
  TSerieLevel m_Level;
  TAssetIdentifier m_AssetID;
  bool m_bEveryDay;
  std::vector<TStrixBar> m_lstBars;
  std::set<TDateTime> m_setHolidays;
  std::array<std::vector<double>, 8> m_arSlots;
  std::int32_t m_nIndex = 0;
  std::int32_t m_nBar = 0;
  std::uint64_t m_nHash = 0x5EED;
  bool m_bCustom = false;
  std::vector<TAdded> m_lstAdded;
  std::map<std::pair<std::int32_t, std::int32_t>, double> m_dctValues;
};

// Daily bars, one a day from dtFirst.
inline TStrixSerie StrixDays(const std::vector<TStrixBar>& lstBars, TDateTime dtFirst = EncodeDate(2024, 1, 2)) {
  TStrixSerie bars(TSerieLevel::lvDay);
  for (std::size_t i = 0; i < lstBars.size(); ++i) bars.Add(dtFirst + static_cast<double>(i), lstBars[i]);
  return bars;
}

// A machine that records what it reports.
class TRecordingMachine final : public TLanguageVirtualMachine {
 public:
  void NotifyExecutionException(const std::string& strException) override { exceptions.push_back(strException); }
  std::vector<std::string> exceptions;
};

// A program compiled and loaded into a machine over a series, its own one of closes or bars that the test keeps,
// plotting to a result series.
struct TStrixRun {
  explicit TStrixRun(std::string_view text, std::vector<double> closes, const TStrixOptions& options = {})
      : compiled(CompileStrix(text, options)), own(std::move(closes)), data(own) {
    Load();
  }
  TStrixRun(std::string_view text, TStrixSerie& Bars, const TStrixOptions& options = {})
      : compiled(CompileStrix(text, options)), data(Bars) {
    Load();
  }
  TStrixRun(const TStrixRun&) = delete;
  TStrixRun& operator=(const TStrixRun&) = delete;

  // One bar; true when its run completed.
  bool RunBar(std::int32_t nBar) {
    result.SetBar(nBar);
    vm.SetCurrentPos(nBar);
    return vm.Run();
  }
  // Every bar of the series; true when each run completed.
  bool RunAll() {
    bool bAll = true;
    for (std::int32_t bar = 0; bar < data.Count(); ++bar) bAll = RunBar(bar) && bAll;
    return bAll;
  }

  std::string FirstError() const { return compiled.Errors().empty() ? "" : compiled.Errors().front().strMessage; }

  // A variable of the main program, between runs.
  std::int64_t Slot(std::string_view strName) {
    const PNameRecord name = compiled.Parser->SymbolTable()->FindName(strName);
    if (!name) return -1;
    return vm.ControlStack().at(static_cast<std::size_t>(vm.StackTop() + name->nOffset));
  }
  double Float(std::string_view strName) { return std::bit_cast<double>(Slot(strName)); }

  void Load() {
    vm.SetDataSerie(&data);
    vm.SetResultSerie(&result);
    if (compiled.Description) vm.AddProgram(compiled.Description.get());
  }

  TStrixCompilation compiled;
  // The series of closes given, when the test keeps no series of its own.
  TStrixSerie own;
  TStrixSerie& data;
  TStrixSerie result;
  TRecordingMachine vm;
};

// Machine code written by hand, as a program compiled elsewhere could bring it.
inline std::unique_ptr<TLanguageFunctionDescription> HandMadeProgram(const std::vector<VMCode>& code,
                                                                     std::int32_t nDataSize,
                                                                     std::int32_t nVersion = 5) {
  auto program = std::make_unique<TLanguageFunctionDescription>("HandMade", StrategyKind::skUser, nullptr, nullptr,
                                                                nullptr, nullptr, "", "HandMade");
  for (const VMCode& instruction : code) program->CodeList().push_back(std::make_unique<VMCode>(instruction));
  program->SetDataSize(nDataSize);
  program->SetCompiledVersion(nVersion);
  return program;
}

// A double's bits as the two halves of CopCt.
inline VMCode CopCtOf(std::int32_t nResult, std::int64_t nValue) {
  const auto bits = static_cast<std::uint64_t>(nValue);
  return {.Instruction = InstructionType::CopCt,
          .ResultOp = nResult,
          .Op1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
          .Op2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
}
inline VMCode CopCtOf(std::int32_t nResult, double dValue) {
  return CopCtOf(nResult, std::bit_cast<std::int64_t>(dValue));
}

// The receivers of plot settings and texts, recording each call as one text.
struct TRecordingIndicatorStrategy final : IIndicatorStrategyInterface {
  void SetPlotWidth(std::int32_t nPosition, std::int32_t nPlot, std::int32_t nWidth) override {
    calls.push_back("SetPlotWidth " + std::to_string(nPosition) + " " + std::to_string(nPlot) + " " +
                    std::to_string(nWidth));
  }
  std::int32_t GetPlotWidth(std::int32_t, std::int32_t) override { return nWidth; }
  void SetPlotColor(std::int32_t nPosition, std::int32_t nPlot, TColor nColor) override {
    calls.push_back("SetPlotColor " + std::to_string(nPosition) + " " + std::to_string(nPlot) + " " +
                    std::to_string(nColor));
  }
  TColor GetPlotColor(std::int32_t, std::int32_t) override { return nColor; }
  void SetPlotType(std::int32_t nPlot, std::int32_t nType) override {
    calls.push_back("SetPlotType " + std::to_string(nPlot) + " " + std::to_string(nType));
  }
  void SetPlotStyle(std::int32_t nPlot, std::int32_t nStyle) override {
    calls.push_back("SetPlotStyle " + std::to_string(nPlot) + " " + std::to_string(nStyle));
  }

  std::int32_t nWidth = -1;
  TColor nColor = 0;
  std::vector<std::string> calls;
};

struct TRecordingTextStrategy final : ITextStrategyEngineInterface {
  void AddText(std::int32_t nPosition, TColor nColor, const std::string& strText, std::int32_t nTextPosition,
               std::int32_t nFontSize, double dPrice) override {
    texts.push_back({nPosition, nColor, strText, nTextPosition, nFontSize, dPrice});
  }
  struct TText {
    std::int32_t nPosition;
    TColor nColor;
    std::string strText;
    std::int32_t nTextPosition;
    std::int32_t nFontSize;
    double dPrice;
  };
  std::vector<TText> texts;
};

// A trade strategy that answers every query with 0 and records the machine's calls and the series it is told of.
struct TRecordingTradeStrategy final : ITradeStrategyEngineInterface, IStrategyIndicatorNotifiable {
  using Q = const TQuoteIdentifier&;
  using I = std::int32_t;
  TCustomLanguageVirtualMachine* GetVirtualMachine() override { return nullptr; }
  bool SendOrder(Q, I, double, double, std::int64_t, std::int64_t, std::int64_t) override { return Call("SendOrder"); }
  bool BuyLimit(Q, I, double, std::int64_t, bool, bool) override { return Call("BuyLimit"); }
  bool SellShortLimit(Q, I, double, std::int64_t, bool, bool) override { return Call("SellShortLimit"); }
  bool BuyToCoverLimit(Q, I, double, std::int64_t, bool, bool) override { return Call("BuyToCoverLimit"); }
  bool SellToCoverLimit(Q, I, double, std::int64_t, bool, bool) override { return Call("SellToCoverLimit"); }
  bool BuyStop(Q, I, double, double, std::int64_t, bool, bool) override { return Call("BuyStop"); }
  bool SellShortStop(Q, I, double, double, std::int64_t, bool, bool) override { return Call("SellShortStop"); }
  bool BuyToCoverStop(Q, I, double, double, std::int64_t, bool, bool) override { return Call("BuyToCoverStop"); }
  bool SellToCoverStop(Q, I, double, double, std::int64_t, bool, bool) override { return Call("SellToCoverStop"); }
  bool BuyAtMarket(Q, I, std::int64_t, bool) override { return Call("BuyAtMarket"); }
  bool SellShortAtMarket(Q, I, std::int64_t, bool) override { return Call("SellShortAtMarket"); }
  bool BuyToCoverAtMarket(Q, I, std::int64_t, bool, bool) override { return Call("BuyToCoverAtMarket"); }
  bool SellToCoverAtMarket(Q, I, std::int64_t, bool, bool) override { return Call("SellToCoverAtMarket"); }
  bool ClosePosition(Q, I) override { return Call("ClosePosition"); }
  bool ReversePosition(Q, I) override { return Call("ReversePosition"); }
  bool CancelPendingOrders(Q, I) override { return Call("CancelPendingOrders"); }
  std::int32_t NumberOfPendingOrders(Q, I) override { return 0; }
  bool HasPendingOrders(Q, I) override { return false; }
  bool IsBought(Q, I) override { return false; }
  bool IsSold(Q, I) override { return false; }
  double BuyPrice(Q, I) override { return 0; }
  double SellPrice(Q, I) override { return 0; }
  bool HasPosition(Q, I) override { return false; }
  std::int64_t PositionLote(Q, I) override { return 0; }
  std::int64_t BuyPositionLote(Q, I) override { return 0; }
  std::int64_t SellPositionLote(Q, I) override { return 0; }
  std::int64_t PositionQty(Q, I) override { return 0; }
  std::int64_t BuyPositionQty(Q, I) override { return 0; }
  std::int64_t SellPositionQty(Q, I) override { return 0; }
  double Price(Q, I) override { return 0; }
  bool XRay(const std::string& strValue, bool, double, TColor, TColor, const std::string&) override {
    return Call("XRay " + strValue);
  }
  double DailyResult(Q, I, bool) override { return 0; }
  double OpenResult(Q, I) override { return 0; }
  double GetOpenResult(Q, I) override { return 0; }
  void ResetTrades() override {}
  void ClearTradesFrom(Q, I) override {}
  void OnBeginLooping(Q, I nBarPos) override { Call("OnBeginLooping " + std::to_string(nBarPos)); }
  void OnEndLooping(Q, I nBarPos) override { Call("OnEndLooping " + std::to_string(nBarPos)); }
  void SetLine(I nLine) override { lines.push_back(nLine); }
  void ConsoleLog(Q, const std::string& strMessage, TColor) override { Call("ConsoleLog " + strMessage); }
  double LastTradeResult(Q, I) override { return 0; }
  double AvgTradesResult(Q, I, bool) override { return 0; }
  double AvgTradesResultDaily(Q, I, bool) override { return 0; }
  double AutomationResult(Q, I, bool) override { return 0; }
  void OnAddIndicator(TCustomSGDB&, std::int32_t nPriority) override {
    Call("OnAddIndicator " + std::to_string(nPriority));
  }
  void OnDelIndicator(TCustomSGDB&) override { Call("OnDelIndicator"); }

  bool Call(std::string strCall) {
    calls.push_back(std::move(strCall));
    return true;
  }
  std::vector<std::string> calls;
  std::vector<std::int32_t> lines;
};

}  // namespace velmar::test
