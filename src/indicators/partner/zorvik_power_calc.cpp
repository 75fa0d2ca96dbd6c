/*
 * Votes on each base bar by comparing the close of the coarser minute bar that holds it with two
 * averages, then merges three such votes into one. A power average holds the minute series and its
 * averages from LoadParams on, and OnNewData recalculates its line before passing the news to the
 * power and then to the force. Parents are looked up by ID at each use, so no pointer to one is
 * kept. The recalculations walk series whose cursors others also read, so they run under cursor
 * guards and return the first changed index or -1.
 */
#include "indicators/partner/zorvik_power_calc.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <typeinfo>

#include "calc/calc_log.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"
#include "indicators/partner/zorvik_force_calc.h"
#include "logging/log.h"
#include "model/market/serie_identifier.h"
#include "model/market/serie_items.h"
#include "platform/clock.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

using enum IndicatorType;

namespace {

constexpr std::int64_t c_nSlowNs = 50 * NanosPerMilli;
constexpr std::int32_t c_nLoadedBars = 10;  // a minute series of more bars computes its averages

// A series of bars, not of single trades: an update starts at the first of its bars in the coarser bar.
bool IsBarSerie(TCustomCalcSGDB& Serie) { return Serie.GetLevel() != TSerieLevel::lvTrade || Serie.GetOffset() >= 10; }

// Called at the end of a pass with the stopwatch the caller started. At 50 ms or less it returns
// before any text is formatted, so ordinary updates pay only for the clock reading.
void LogSlow(const TStopwatch& Watch, std::string_view Name, std::int32_t a_nStart, TCustomCalcSGDB& Serie) {
  const std::int64_t ns = Watch.ElapsedNanos();
  if (ns <= c_nSlowNs) return;
  LogCalcPerformance(fmt::format("{} nStart={} Size={} Level={} Offset={}", Name, a_nStart, Serie.GetValidSize(),
                                 LevelToDisplayStr(Serie.GetLevel()), Serie.GetOffset()),
                     ns);
}

}  // namespace

// The power average.

TZorvikPowerAverageCalc::TZorvikPowerAverageCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itZorvikPowerAvg, a_pdbData, std::move(lstParams), 1, 1, false) {}

// The minute series holds this object as a listener, so the link has to be cut before the object
// goes.
TZorvikPowerAverageCalc::~TZorvikPowerAverageCalc() { ReleasePrices(); }

// "nSelf" and any other key are not read: they only keep two powers from sharing their averages.
void TZorvikPowerAverageCalc::LoadParams() {
  // A key that is absent from the list leaves its member at the value it had before.
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nOffset")) m_nOffset = p->AsInteger();
  if (const ParamRec* p = FindParam("nAverage")) m_nAverage = p->AsInteger();
  if (const ParamRec* p = FindParam("nVTypeH")) m_nVTypeH = p->AsInteger();
  if (const ParamRec* p = FindParam("nVTypeL")) m_nVTypeL = p->AsInteger();
  // Must come before m_AssetID is replaced below: what an earlier load requested is given back to
  // the manager of the asset it came from.
  ReleasePrices();
  if (!m_pdbData) return;
  m_AssetID = m_pdbData->AssetID();
  TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID);
  if (!manager) return;
  m_pdbPrice = manager->RequestPriceSGDB(TSerieLevel::lvMinute, m_nOffset, 1, nullptr, false);
  if (!m_pdbPrice) return;
  m_pdbPrice->SetCalcMaxMin(false);
  // Lets the first notice of the new series with more than c_nLoadedBars bars calculate the
  // averages in OnNewData.
  m_bPricesLoaded = false;
  m_pdbPrice->AddNotifiable(this, 0);
  // The averages are requested over the minute series' own level, offset and factor, not those of
  // the base series, because they are later read at the minute series' cursor.
  const auto average = [&](std::int32_t nVType) {
    TCalcIndicatorData* calculator = manager->RequestIndicatorDataSerie(
        -1, m_pdbPrice->GetLevel(), m_pdbPrice->GetOffset(), m_pdbPrice->GetFactor(), itAverage,
        {IntegerParam("nDays", m_nAverage), IntegerParam("kaType", 0), IntegerParam("vType", nVType)},
        AssetIndexerOf(m_pdbData));
    if (calculator) calculator->SetCalcMaxMin(false);
    return calculator;
  };
  m_HighAverage = average(m_nVTypeH);
  m_LowAverage = average(m_nVTypeL);
  // A minute series that already has bars gets its averages calculated at once. m_bPricesLoaded
  // stays false here, so a later notice from that series can still start the full pass.
  if (m_pdbPrice->GetSize() > 0) {
    for (TCalcIndicatorData* calculator : {m_HighAverage, m_LowAverage}) {
      if (calculator) calculator->OnNewData(m_pdbPrice, 0, TDataChangeAction::caNothing, 0);
    }
  }
}

// The asset and its manager may have gone first; then there is nothing to give back.
void TZorvikPowerAverageCalc::ReleasePrices() {
  // The averages are requested only after a minute series was had, so a null series means that
  // there is nothing else to give back either.
  if (!m_pdbPrice) return;
  m_pdbPrice->RemoveNotifiable(this, true);
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) {
    for (TCalcIndicatorData* calculator : {m_HighAverage, m_LowAverage}) {
      if (calculator) manager->UnrequestIndicatorDataSerie(calculator);
    }
    // The series goes back last, after the averages that are calculated over it.
    manager->UnrequestPriceSGDB(m_pdbPrice);
  }
  m_HighAverage = m_LowAverage = nullptr;
  m_pdbPrice = nullptr;
}

TZorvikPowerCalc* TZorvikPowerAverageCalc::Parent() const {
  TCalcIndicatorManager* manager = m_nParentID >= 0 ? FindCalcIndicatorManager(m_AssetID) : nullptr;
  // The cast gives null when the ID belongs to a calculator of another type, so callers need to
  // test only for null.
  return manager ? dynamic_cast<TZorvikPowerCalc*>(manager->FindIndicator(m_nParentID)) : nullptr;
}

// Both comparisons are strict, so a close equal to an average gives 0. The upper side is tested
// first and wins when the averages have crossed: with upper 10, lower 12 and close 11 the result
// is 1.
double TZorvikPowerAverageCalc::PowerValue(double dClose, bool bUpper, double dUpper, bool bLower, double dLower) {
  if (bUpper && dUpper < dClose) return 1;
  if (bLower && dLower > dClose) return -1;
  return 0;
}

// Notices come from the minute series or from another sender such as the base series. Once the
// averages are loaded, those of the minute series end at the first test and only other senders
// still cause a recalculation.
void TZorvikPowerAverageCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                        std::int32_t) {
  const TStopwatch watch;
  const bool bFromPrices = Sender && Sender == m_pdbPrice;
  if (bFromPrices && m_bPricesLoaded) return;
  if (bFromPrices && m_pdbPrice->GetSize() > c_nLoadedBars) {
    for (TCalcIndicatorData* calculator : {m_HighAverage, m_LowAverage}) {
      if (calculator) calculator->OnNewData(m_pdbPrice, 0, TDataChangeAction::caNothing, 0);
    }
    // Freshly calculated averages can change the vote of any earlier bar, so the pass restarts at
    // bar 0 and listeners are told of a full change.
    m_bPricesLoaded = true;
    a_nStart = 0;
    a_atType = TDataChangeAction::caFull;
  }
  CreateIndicatorValuesRT(a_nStart);
  // The order matters: this line is finished first, then the power that merges it is told, and
  // last the force that stands above the power.
  if (TZorvikPowerCalc* parent = Parent()) {
    parent->OnNewData(Sender, a_nStart, TDataChangeAction::caNothing, 0);
    if (TZorvikForceCalc* force = parent->Parent()) force->OnNewData(Sender, a_nStart, TDataChangeAction::caNothing, 0);
  }
  if (a_nStart >= 0) NotifyNewValues(a_nStart, a_nStart, a_nStart, a_atType);
  if (a_atType == TDataChangeAction::caFull || a_nStart == 0) NotificaProgress(100);
  if (m_pdbData) {
    const std::int64_t ns = watch.ElapsedNanos();
    if (ns > c_nSlowNs) {
      // Applying typeid to a dereferenced null pointer throws, so a notice without a sender is
      // logged with an empty name.
      LogCalcPerformance(
          fmt::format("TZorvikPowerAverageCalc.OnNewData nStart={} Size={} Level={} Offset={} "
                      "Sender={} AddType={}",
                      a_nStart, m_pdbData->GetValidSize(), LevelToDisplayStr(m_pdbData->GetLevel()),
                      m_pdbData->GetOffset(), Sender ? typeid(*Sender).name() : "", ChangeActionToStr(a_atType)),
          ns);
    }
  }
}

// Progress goes to 100 even when the pass returned early for lack of data.
void TZorvikPowerAverageCalc::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  NotificaProgress(100);
}

// An off-exchange minute bar stores nothing.
std::int32_t TZorvikPowerAverageCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  // Returns -1 when a series is absent or empty or when no value changed, 0 for a bar series
  // calculated from its beginning, and otherwise the index of the first changed value.
  const TStopwatch watch;
  if (!m_pdbData || !m_pdbPrice || m_pdbData->GetSize() <= 0 || m_pdbPrice->GetSize() <= 0) return -1;
  std::int32_t nResult = -1;
  const TCursorGuard guard(m_pdbData);
  const TCursorGuard prices(m_pdbPrice);
  m_pdbData->PriorAll();
  m_pdbData->NextN(a_nStart);
  std::int32_t nStart = std::max(a_nStart, 0);
  // A new close of the coarser bar changes the vote of all base bars inside it, so an update has
  // to go back to the first of them. With one-minute bars, nOffset 15 and no gaps, if index 0
  // opens a coarser bar, a start of 22 goes back to 15.
  if (IsBarSerie(*m_pdbData)) {
    if (nStart < 1) {
      nResult = 0;
    } else {
      m_pdbPrice->GoToQuoteID(m_pdbData->GetQuoteID());
      const TQuoteIdentifier minute = m_pdbPrice->GetQuoteID();
      m_pdbData->GoToQuoteID(minute);
      // The search may stop at a bar before the wanted one when the base series has none with that
      // ID; one step then enters the coarser bar.
      if (m_pdbData->GetQuoteID() < minute) m_pdbData->Next();
      nStart = m_pdbData->GetActualIndex();
    }
  }
  std::vector<double>& line = Lines()[0];
  // A negative size would become a huge count in the cast, hence the floor of 0.
  const auto nCount = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  // Earlier values stay for the comparison below and added bars start at 0, so a new bar whose
  // vote is 0 does not count as a change.
  line.resize(nCount, 0);
  m_pdbData->GoToIndex(nStart);
  for (auto i = static_cast<std::size_t>(nStart); i < nCount; ++i) {
    // Both averages are read at the minute series' cursor, so it has to stand on the bar that
    // holds base bar i before they are asked.
    m_pdbPrice->GoToQuoteID(m_pdbData->GetQuoteID());
    // When skipped, bar i keeps what the line already held, which is 0 for a bar just added.
    if (!IsOffExchangeTradeType(m_pdbPrice->GetTradeType())) {
      double upper = 0;
      double lower = 0;
      // The flags keep an average without a value out of the vote; its 0 would otherwise lie below
      // any positive close and give 1.
      const bool bUpper = SubValue(m_HighAverage, m_pdbPrice, upper);
      const bool bLower = SubValue(m_LowAverage, m_pdbPrice, lower);
      const double value = PowerValue(m_pdbPrice->GetValueByType(0), bUpper, upper, bLower, lower);
      if (Differs(line[i], value)) {
        line[i] = value;
        if (nResult < 0) nResult = static_cast<std::int32_t>(i);
      }
    }
    if (!m_pdbData->Next()) break;
  }
  LogSlow(watch, "TZorvikPowerAverageCalc.CreateIndicatorValuesRT", a_nStart, *m_pdbData);
  return nResult;
}

// The power.

TZorvikPowerCalc::TZorvikPowerCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, itZorvikPower, a_pdbData, std::move(lstParams), 1, 50, false) {}

void TZorvikPowerCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nFirstPeriod")) m_nFirstPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nSecondPeriod")) m_nSecondPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nThirdPeriod")) m_nThirdPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nAverage")) m_nAvgPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nVTypeH")) m_nVTypeH = p->AsInteger();
  if (const ParamRec* p = FindParam("nVTypeL")) m_nVTypeL = p->AsInteger();
  const std::array<std::int32_t, 3> periods{m_nFirstPeriod, m_nSecondPeriod, m_nThirdPeriod};
  // The position in m_arAverages follows the period order. An average that cannot be had leaves a
  // null there, and CreateIndicatorValuesRT then stores nothing.
  for (std::size_t k = 0; k < periods.size(); ++k) {
    // "nSelf" keeps another power from sharing these averages.
    m_arAverages[k] = dynamic_cast<TZorvikPowerAverageCalc*>(RequestSubCalculator(
        itZorvikPowerAvg,
        {IntegerParam("nOffset", periods[k]), IntegerParam("nAverage", m_nAvgPeriod),
         IntegerParam("nVTypeH", m_nVTypeH), IntegerParam("nVTypeL", m_nVTypeL), IntegerParam("nSelf", ID())}));
    // From here on the average's OnNewData can find this power.
    if (m_arAverages[k]) m_arAverages[k]->SetParent(ID());
  }
  // Runs only after all three links are set, so that each average can pass its result up. While
  // one of the three is still empty, the power's own pass ends at its readiness test.
  if (m_pdbData && m_pdbData->GetSize() > 0) {
    for (TZorvikPowerAverageCalc* average : m_arAverages) {
      if (average) average->OnNewData(m_pdbData, 0, TDataChangeAction::caFull, 0);
    }
  }
}

TZorvikForceCalc* TZorvikPowerCalc::Parent() const {
  TCalcIndicatorManager* manager =
      m_nParentID >= 0 && m_pdbData ? FindCalcIndicatorManager(m_pdbData->AssetID()) : nullptr;
  return manager ? dynamic_cast<TZorvikForceCalc*>(manager->FindIndicator(m_nParentID)) : nullptr;
}

void TZorvikPowerCalc::OnDataConsistent(TCustomCalcSGDB* Sender, bool bConsistent) {
  TZorvikForceCalc* force = Parent();
  if (force && Sender && Sender == m_pdbData) {
    // Opens the force before the inherited handling runs, so that whatever this sets off already
    // finds it open.
    force->SetForceCalculated(true);
    AppendLogRoteamento("TZorvikPowerCalc.OnDataConsistent : {}", ToString());
  }
  TCalcIndicatorData::OnDataConsistent(Sender, bConsistent);
}

// The flag set here is the power's own and says only that a full pass was run, even one that found
// no data. The force has a separate flag of the same name, set in OnDataConsistent.
void TZorvikPowerCalc::CreateIndicatorValues() {
  CreateIndicatorValuesRT(0);
  m_bForceCalculated = true;
}

std::int32_t TZorvikPowerCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  const TStopwatch watch;
  const bool bReady =
      std::ranges::all_of(m_arAverages, [](TZorvikPowerAverageCalc* a) { return a && a->GetSize() > 0; });
  if (!bReady || !m_pdbData || m_pdbData->GetSize() <= 0) {
    // A full pass reports its end even without data, so that its progress does not stay open.
    if (a_nStart == 0) NotificaProgress(100);
    return -1;
  }
  std::int32_t nResult = -1;
  const TCursorGuard guard(m_pdbData);
  m_pdbData->PriorAll();
  m_pdbData->NextN(a_nStart);
  std::int32_t nStart = std::max(a_nStart, 0);
  if (IsBarSerie(*m_pdbData)) {
    if (nStart < 1) {
      nResult = 0;
    } else {
      // The earliest of the three minute bars that hold the start bar.
      std::optional<TQuoteIdentifier> earliest;
      // Each average recalculates from the start of its own minute bar, so the power must go back
      // as far as the longest reach. With bars of 2, 5 and 15 minutes aligned to the hour, a start
      // at 10:07 gives 10:06, 10:05 and 10:00, and the pass begins at 10:00.
      for (TZorvikPowerAverageCalc* average : m_arAverages) {
        TCustomCalcPriceSGDB* prices = average->PriceSerie();
        if (!prices) continue;
        const TCursorGuard back(prices);
        prices->GoToQuoteID(m_pdbData->GetQuoteID());
        const TQuoteIdentifier qid = prices->GetQuoteID();
        if (!earliest || qid < *earliest) earliest = qid;
      }
      // When no average has a minute series, the pass keeps the start it was given.
      if (earliest) {
        m_pdbData->GoToQuoteID(*earliest);
        if (m_pdbData->GetQuoteID() < *earliest) m_pdbData->Next();
        nStart = m_pdbData->GetActualIndex();
      }
    }
  }
  std::vector<double>& line = Lines()[0];
  const auto nCount = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  if (line.size() != nCount) line.resize(nCount, 0);
  m_pdbData->GoToIndex(nStart);
  TProgressSteps progress(a_nStart == 0 ? this : nullptr, 0, 100);
  for (auto i = static_cast<std::size_t>(nStart); i < nCount; ++i) {
    std::array<double, 3> values{};
    for (std::size_t k = 0; k < values.size(); ++k) SubValue(m_arAverages[k], this, values[k]);
    // Votes of 1, 1, 1 give 1 and three of -1 give -1, but 1, 1, 0 gives 0: one undecided average
    // is enough to silence the others.
    const double value = PowerValue(values[0], values[1], values[2]);
    if (a_nStart == 0) {
      line[i] = value;
      progress.Report(static_cast<double>(i), static_cast<double>(nCount));
    } else if (Differs(line[i], value)) {
      line[i] = value;
      if (nResult < 0) nResult = static_cast<std::int32_t>(i);
    }
    // The cursor has to advance together with i, since the votes are read at the cursor and stored
    // at i.
    if (!m_pdbData->Next()) break;
  }
  if (a_nStart == 0) NotificaProgress(100);
  LogSlow(watch, "TZorvikPowerCalc.CreateIndicatorValuesRT", a_nStart, *m_pdbData);
  return nResult;
}

}  // namespace velmar
