// A main series of bars written out one by one (date-time, open, high, low, close, volume, quantity, trades), with
// the strategy slots 6 to 13 that the period built-ins keep their memo in, and a calendar of weekdays without the
// holidays given, for the session moves. A Strix program runs over it bar by bar and plots to a result series.
//
//   test::TStrixBars bars;
//   bars.Add(EncodeDateTime(2024, 1, 2, 10, 0, 0, 0), {.O = 10, .H = 12, .L = 9, .C = 11});
//   test::TStrixBarsRun run("BEGIN Plot(HighD(0)); END", bars);
//   EXPECT_TRUE(run.RunAll());
#pragma once

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "support/strix_fixture.h"

namespace velmar::test {

// A bar given only its prices still has volume, quantity and one trade, so divisions by quantity
// work by default.
struct TStrixBar {
  double O = 0, H = 0, L = 0, C = 0;
  double dVolume = 1000;
  double dQuantity = 100;
  std::int64_t nTrades = 1;
  TDateTime dtDate = 0;
};

// Holds the bars, a current index and eight memo slots that run parallel to the bars. Bars must be
// added in rising date order, because the date search stops at the first later one.
class TStrixBars final : public ILanguageDataSerie {
 public:
  explicit TStrixBars(TSerieLevel Level = TSerieLevel::lvMinute) : m_Level(Level) {}

  // The date argument replaces whatever dtDate the bar carried.
  void Add(TDateTime dtDate, TStrixBar Bar) {
    Bar.dtDate = dtDate;
    m_lstBars.push_back(Bar);
  }
  // The time of day is dropped here and in IsTradingDay, so any moment of the holiday matches.
  void AddHoliday(TDateTime dtDay) { m_setHolidays.insert(DateOf(dtDay)); }
  const TStrixBar& Bar(std::int32_t nPos) const { return m_lstBars.at(static_cast<std::size_t>(nPos)); }
  bool IsTradingDay(TDateTime dtDay) const {
    return DayOfTheWeek(dtDay) <= 5 && !m_setHolidays.contains(DateOf(dtDay));
  }
  // What the program kept beside a bar, 0 when nothing.
  double Kept(std::int32_t nPos, std::int64_t nSlot) {
    double value = 0;
    // The result can be ignored: value stays 0 for a negative position and is set to 0 for a bar
    // without a memo. nSlot is the item number, 6 to 13, not an index from 0.
    GetBasicItem(nPos, value, nSlot);
    return value;
  }

  TLanguageSerieObject GetObject() override { return static_cast<TCustomPriceSGDB*>(nullptr); }
  std::string GetName() override { return "StrixBars"; }
  const TAssetIdentifier& GetAssetID() const override { return m_AssetID; }
  TCustomAsset* GetCustomAsset() override { return nullptr; }
  std::int32_t Period() override { return 1; }
  TSerieLevel GetInterval() override { return m_Level; }
  std::string Description() override { return {}; }
  std::int64_t GetRotLote() override { return 1; }
  std::int64_t GetMinRotOrderQtd() override { return 1; }
  std::int64_t GetMaxRotOrderQtd() override { return 0; }
  double GetRotIncrement() override { return 1; }
  double GetPriceIncrement() override { return 0.01; }
  std::int32_t GetValidSize() override { return Count(); }
  // The same for all instances, so it cannot tell two of these series apart.
  std::uint64_t GetUniqueHash() override { return 0xBA45; }
  std::int64_t GetMinOrderQty() override { return 1; }
  double GetQtdIncrement() override { return 1; }
  double GetMinOrderIncrement() override { return 1; }
  std::int32_t Count() override { return static_cast<std::int32_t>(m_lstBars.size()); }
  std::int32_t CurrIndex() const override { return m_nIndex; }
  void SetCurrIndex(std::int32_t nIndex) override { m_nIndex = nIndex; }
  // The assignment yields 0, so this and the next four set the output to 0 and return false: there
  // is no book.
  bool GetBidPrice(double& dValue) override { return (dValue = 0) != 0; }
  bool GetBidSize(double& dValue) override { return (dValue = 0) != 0; }
  bool GetAskPrice(double& dValue) override { return (dValue = 0) != 0; }
  bool GetAskSize(double& dValue) override { return (dValue = 0) != 0; }
  bool GetBookSpread(double& dValue) override { return (dValue = 0) != 0; }
  TDateTime IncSessions(TDateTime dtDate, std::int32_t nCount, bool b) override {
    return CachedIncSessions(dtDate, nCount, b);
  }
  // |nCount| trading days later, or earlier for a negative count, at the same time of day.
  TDateTime CachedIncSessions(TDateTime dtDate, std::int32_t nCount, bool) override {
    const int step = nCount < 0 ? -1 : 1;
    TDateTime date = dtDate;
    // Only trading days use up the count: one session after a Friday steps over Saturday and
    // Sunday to Monday, or to Tuesday if Monday is a holiday. A count of 0 returns the date
    // unchanged, even on a holiday. The 64-bit counter lets the lowest 32-bit count be negated
    // without overflow.
    for (std::int64_t left = nCount < 0 ? -std::int64_t{nCount} : nCount; left > 0;) {
      date = IncDay(date, step);
      if (IsTradingDay(date)) --left;
      // Ends a long walk backwards early, with sessions still left to count.
      if (YearOf(date) < 1900) return date;
    }
    return date;
  }
  TDateTime DateOfMarket(TDateTime dtDate) override { return dtDate; }
  bool GoToQuoteID(const TQuoteIdentifier& a_QuoteID) override {
    std::int32_t nPos = 0;
    const bool found = GetIndex(a_QuoteID, nPos);
    // The index moves even when the date is not found: to the last earlier bar, or to bar 0 when
    // the date precedes all bars.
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
    // Memo items come before the check against Count() because their range is the slot's own
    // length. Item 6 maps to slot 0 and item 13 to slot 7.
    if (nItemIndex >= 6 && nItemIndex <= 13) {
      const auto& slot = m_arSlots[static_cast<std::size_t>(nItemIndex - 6)];
      dValue = 0;
      // A slot is empty until its first write and may be shorter than the series when bars were
      // added since. Such a read gives 0 and false, while an unwritten bar inside the slot gives 0
      // and true.
      if (nPos >= static_cast<std::int32_t>(slot.size())) return false;
      dValue = slot[static_cast<std::size_t>(nPos)];
      return true;
    }
    if (nPos >= Count()) return false;
    const TStrixBar& bar = Bar(nPos);
    // The close is item 0 and the open item 3, not the usual open, high, low, close order. An
    // unknown item leaves dValue untouched.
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
  bool GetNeg(std::int32_t nPos, std::int64_t& nValue) override {
    if (nPos < 0 || nPos >= Count()) return false;
    nValue = Bar(nPos).nTrades;
    return true;
  }
  // With bars at 10:00, 10:01 and 10:03, asking for 10:02 sets nPos to 1 and returns false. Before
  // the first bar, or with no bars, nPos is -1. Of bars with equal dates the last one wins.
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
    // Writes to items 0 to 5 are ignored, so a program cannot alter the bars.
    if (nItemIndex < 6 || nItemIndex > 13) return;
    auto& slot = m_arSlots[static_cast<std::size_t>(nItemIndex - 6)];
    // Grows the slot to the present number of bars, keeping earlier values and filling new places
    // with 0. This happens before the position check, so even a rejected position sizes the slot.
    slot.resize(static_cast<std::size_t>(Count()), 0.0);
    if (nPos < 0 || nPos >= Count()) return;
    slot[static_cast<std::size_t>(nPos)] = Item.dValue;
  }
  // Plotted values are dropped here; a run records them in its separate result series.
  void AddValue(double, std::int32_t) override {}
  // Forgets the memo only; bars, holidays and the current index stay.
  void Reset() override {
    for (auto& slot : m_arSlots) slot.clear();
  }
  bool GetCustom() const override { return false; }
  void SetCustom(bool) override {}

 private:
  TSerieLevel m_Level;
  TAssetIdentifier m_AssetID{"PETR4", 'B'};
  std::vector<TStrixBar> m_lstBars;
  std::set<TDateTime> m_setHolidays;
  std::array<std::vector<double>, 8> m_arSlots;
  std::int32_t m_nIndex = 0;
};

// A program compiled and loaded into a machine over the bars, plotting to a result series.
struct TStrixBarsRun {
  // The bars are held by reference and must outlive the run. Their memo slots are not reset, so a
  // second run over the same bars finds what the first one kept.
  TStrixBarsRun(std::string_view text, TStrixBars& Bars) : compiled(CompileStrix(text)), bars(Bars) {
    vm.SetDataSerie(&bars);
    vm.SetResultSerie(&result);
    if (compiled.Description) vm.AddProgram(compiled.Description.get());
  }

  bool RunBar(std::int32_t nBar) {
    // The result series must know the bar before the program runs, since AddValue files each plot
    // under the bar last set.
    result.SetBar(nBar);
    vm.SetCurrentPos(nBar);
    return vm.Run();
  }
  bool RunAll() {
    bool bAll = true;
    // RunBar stands left of the && so that later bars still run after one fails.
    for (std::int32_t bar = 0; bar < bars.Count(); ++bar) bAll = RunBar(bar) && bAll;
    return bAll;
  }
  std::string FirstError() const { return compiled.Errors().empty() ? "" : compiled.Errors().front().strMessage; }

  TStrixCompilation compiled;
  TStrixBars& bars;
  TStrixSerie result;
  // Declared last and so destroyed first, while the program and the result series it was given
  // still exist.
  TRecordingMachine vm;
};

}  // namespace velmar::test
