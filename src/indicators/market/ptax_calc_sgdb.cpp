/*
 * Turns the trades of three reference series into five slot values, one for each hour from 10 to
 * 13 and a final, and gives them either as a table with one row per slot or as five lines along
 * the chart's bars. Both forms take the values from WindowValues, which asks GetPrev for each hour
 * and GetFinal for the last slot, and the chart bars from WindowBars. WindowBars works on the day
 * in m_dtLastDate, so that field has to be set first. These reads move the cursors of the
 * reference series and of the chart; the two CreateIndicatorValues methods put the chart's cursor
 * back afterwards.
 */
#include "indicators/market/ptax_calc_sgdb.h"

#include <algorithm>

#include "calc/calc_asset.h"
#include "calc/calc_asset_quote.h"
#include "calc/calc_daemon.h"
#include "indicators/classic/calc_support.h"
#include "loaders/calc_data_loader.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The consultation windows start at these hours; a window still without a preview trade at H:40 takes an older one.
constexpr int c_nFirstHour = 10;
constexpr int c_nLastHour = 13;
constexpr int c_nThresholdMinute = 40;
// The previous day's final is read at this minute past the last window's hour.
constexpr int c_nPreviousFinalMinute = 30;
constexpr std::size_t c_nFinal = 4;
// Prices are shown in points of the dollar future.
constexpr double c_dPoints = 1000;

// A date-time counts days, so the time of day is added as a fraction: hour 12 adds 0.5 to the
// day's midnight.
TDateTime At(TDateTime day, int nHour, int nMinute = 0) { return DateOf(day) + EncodeTime(nHour, nMinute, 0, 0); }

// The window's hour of a slot: the final's bar is the last window's.
int HourOfSlot(std::size_t nSlot) { return c_nFirstHour + static_cast<int>(std::min<std::size_t>(nSlot, 3)); }

// The reference series of one asset of the futures exchange, trade by trade, heard by the calculator.
std::unique_ptr<TCustomCalcPriceSGDB> OpenReferenceSerie(std::string_view strTicker, ICalcSGDBNotifiable* Listener,
                                                         TCalcAsset** Asset = nullptr) {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!daemon) return nullptr;
  TCalcAsset* asset =
      daemon->AssetManager().GetAsset({std::string(strTicker), 'F'}, {.bCreateAsset = true, .bCreateData = true});
  // The asset is handed out even when it has no data and no series is opened, because
  // GetFRP0Offset reads its quote and not its trades.
  if (Asset) *Asset = asset;
  if (!asset || !asset->CalcData()) return nullptr;
  auto serie = std::make_unique<TCustomCalcPriceSGDB>(*asset->CalcData(), false, TFrequencySerieUpdate::fsuUnknown,
                                                      nullptr, 1, 1, TSerieLevel::lvTrade);
  serie->SetCalcMaxMin(false);
  serie->AddNotifiable(Listener, 0);
  return serie;
}

}  // namespace

TPTAXCalcSGDB::TPTAXCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPTAX, a_pdbData, std::move(lstParams), 5, 0, false) {
  // Each of these stays null when the daemon, the asset or its data is absent, so the readers test
  // the pointer first.
  m_pdbDataPrev = OpenReferenceSerie("PTXUSDV", this);
  m_pdbDataFinal = OpenReferenceSerie("PTXUSDVF", this);
  m_pdbDataFRP0 = OpenReferenceSerie("FRP0", this, &m_AssetFRP0);
}

// A failure at one series leaves the ones after it alone.
TPTAXCalcSGDB::~TPTAXCalcSGDB() {
  // An exception that left a destructor would end the program, so it stops here.
  try {
    for (std::unique_ptr<TCustomCalcPriceSGDB>* serie : {&m_pdbDataFRP0, &m_pdbDataPrev, &m_pdbDataFinal}) {
      // The listener is taken off before the series is freed, so that the series no longer holds a
      // pointer to an object being destroyed.
      if (*serie) (*serie)->RemoveNotifiable(this, true);
      serie->reset();
    }
  } catch (...) {
  }
}

void TPTAXCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // The table and the lines go out whole.
  SetLastValue(false);
  m_bLog = IsTable();
}

bool TPTAXCalcSGDB::IsTable() const {
  using enum IndicatorType;
  return IsOneOf(IndType(), itPTAX, itPTAXFuturo);
}

bool TPTAXCalcSGDB::IsForward() const {
  using enum IndicatorType;
  return IsOneOf(IndType(), itPTAXFuturo, itTRPTAXFuturo);
}

// Without a daemon the clock reads 0, a day that no current trade matches.
TDateTime TPTAXCalcSGDB::Now() const {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->ServerClock(false) : 0;
}

TDateTime TPTAXCalcSGDB::Today() const { return DateOf(Now()); }

std::string TPTAXCalcSGDB::TypeName() const { return EnumStem(IndType()).value_or(""); }

void TPTAXCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                              std::int32_t a_nExtra) {
  // A reference series tells its own index, which is no bar of the chart: the lines are drawn again whole.
  const bool bReference =
      Sender && (Sender == m_pdbDataPrev.get() || Sender == m_pdbDataFinal.get() || Sender == m_pdbDataFRP0.get());
  // UpdateLines turns a start of 0 into a row at or before the first and so runs CalcLines. The
  // table needs no such change, since UpdateTable takes no start.
  if (bReference && !IsTable()) a_nStart = 0;
  TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
}

TDateTime TPTAXCalcSGDB::BarDaJanela(TDateTime t) {
  if (!m_pdbData || m_pdbData->GetSize() == 0) return 0;
  m_pdbData->GoToDate(t);
  // The lookup may land on the bar before t: with t at 10:00 and the cursor on 09:55, one step
  // forward gives the window's bar.
  if (CompareDateTimeMS(m_pdbData->GetDate(), t) < 0) m_pdbData->Next();
  return m_pdbData->GetDate();
}

// dOffset is filled whenever the forward points apply, even when the result is false. The new
// offset is stored here, so only the first call after a change returns true: an open going from 12
// to 12.5 gives true once, then false with dOffset still 12.5.
bool TPTAXCalcSGDB::GetFRP0Offset(double& dOffset) {
  dOffset = 0;
  if (!IsForward() || !m_AssetFRP0) return false;
  dOffset = m_AssetFRP0->Quote().GetOpen();
  if (dOffset == m_dOffset) return false;
  m_dOffset = dOffset;
  return true;
}

// Tests the trade under the cursor first and stops at the series' last trade, even if that one is
// off-exchange too.
void TPTAXCalcSGDB::SkipOffExchange(TCustomCalcPriceSGDB& serie) {
  while (IsOffExchangeTradeType(serie.GetTradeType()) && serie.HasNext()) serie.Next();
}

double TPTAXCalcSGDB::OldValue(std::size_t nSlot) const {
  const std::vector<double>& line = Values()[0];
  return nSlot < line.size() ? line[nSlot] : 0;
}

// Gives one window's value in one of three ways: from a trade of today that belongs to the window,
// from an older price once the threshold minute has passed, or not at all, with false and dValue
// at 0. The 13:00 window has no older price to fall back on.
bool TPTAXCalcSGDB::GetPrev(double& dValue, int nHour) {
  dValue = 0;
  if (!m_pdbDataPrev) return false;
  TCustomCalcPriceSGDB& prev = *m_pdbDataPrev;
  const TDateTime now = Now();
  const TDateTime dtBase = At(now, nHour);
  const TDateTime dtNext = At(now, nHour + 1);
  const TDateTime dtThreshold = At(now, nHour, c_nThresholdMinute);
  const std::size_t nSlot = static_cast<std::size_t>(std::min(nHour, c_nLastHour) - c_nFirstHour);
  if (prev.GetSize() == 0) return false;
  const bool bExact = prev.GoToDate(dtBase);
  // A landing before the window's hour is moved on to the next trade, the first that could belong
  // to it. For 13:00 the step is taken wherever the cursor landed.
  if ((!bExact && CompareDateTimeMS(prev.GetDate(), dtBase) < 0) || nHour == c_nLastHour) {
    prev.Next();
    SkipOffExchange(prev);
  }
  // Kept now because the fallback below may move the cursor, while the window test and the log
  // lines need the date of this trade.
  const TDateTime dtTrade = prev.GetDate();
  const bool bToday = prev.GetSize() > 0 && DateOf(dtTrade) == DateOf(now);
  const int nTradeHour = HourOf(dtTrade);
  // For hour 11 a trade at 11:25 belongs and one at 12:05 does not; the last window has no upper
  // end, so for hour 13 a trade at 14:10 still counts.
  const bool bBelongs = bToday && (nHour == c_nLastHour ? nTradeHour >= nHour : nTradeHour == nHour);
  double dOffset = 0;
  bool bChangeLogged = false;
  if (bBelongs) {
    GetFRP0Offset(dOffset);
    // With a close of 5.4321 and an offset of 12.5 the value is 5432.1 + 12.5 = 5444.6.
    dValue = prev.Close() * c_dPoints + dOffset;
    const double dOld = OldValue(nSlot);
    if (m_bLog && dValue != dOld) {
      bChangeLogged = true;
      AppendLogCalc(
          "TPTAXCalcSGDB.GetPrev: dtBaseDate={} dtDataPrev={} NewPrev={} IndicatorType={} Offset={} "
          "dtNextDate={} OldPrev={}",
          DateTimeToStr(dtBase), DateTimeToStr(dtTrade), FloatToStr(dValue), TypeName(), FloatToStr(m_dOffset),
          DateTimeToStr(dtNext), FloatToStr(dOld));
    }
  }
  // Logged at most once in the object's life, and only until 14:59, when the 13:00 slot has no
  // value although slot 2 holds one.
  const bool bDiagnose =
      m_bFirsErrorLog && nHour == c_nLastHour && HourOf(now) <= 14 && dValue == 0 && OldValue(2) != 0 && !bChangeLogged;
  if (bBelongs) {
    if (bDiagnose) {
      AppendLogCalc(
          "TPTAXCalcSGDB.GetPrev: ERROR Close={} Offset={} dtBaseDate={} dtDataPrev={} IndicatorType={} "
          "Offset={} dtNextDate={} Hour={}",
          FloatToStr(prev.Close()), FloatToStr(dOffset), DateTimeToStr(dtBase), DateTimeToStr(dtTrade), TypeName(),
          FloatToStr(m_dOffset), DateTimeToStr(dtNext), nHour);
      m_bFirsErrorLog = false;
    }
    return true;
  }
  // Only the times of day are compared, so a window stays past its threshold for the rest of the
  // day: at 11:20 the 10:00 window may use an older price, while the 11:00 window returns false
  // until 11:40.
  if (nHour != c_nLastHour && CompareDateTimeMS(TimeOf(now), TimeOf(dtThreshold)) >= 0) {
    // The window has passed without a trade of its own: the day before's final, or the preview before the window.
    GetFRP0Offset(dOffset);
    std::string_view strSource;
    // The first window has no earlier window today to borrow from, so it goes back to the day
    // before.
    if (nHour == c_nFirstHour) {
      dValue = GetFinalFromYesterday() * c_dPoints + dOffset;
      strSource = "GetFinalFromYesterday";
    } else {
      // The trade before the window: the cursor stands on it already when no trade follows it.
      if (CompareDateTimeMS(prev.GetDate(), dtBase) >= 0) prev.Prior();
      dValue = prev.Close() * c_dPoints + dOffset;
      strSource = "pdbDataPrev";
    }
    if (m_bLog) {
      AppendLogCalc(
          "TPTAXCalcSGDB.GetPrev: Atualizando com prévia anterior  typePrev={} dtBaseDate={} dtDataPrev={} "
          "NewPrev={} IndicatorType={} Offset={} dtNextDate={}",
          strSource, DateTimeToStr(dtBase), DateTimeToStr(prev.GetDate()), FloatToStr(dValue), TypeName(),
          FloatToStr(m_dOffset), DateTimeToStr(dtNext));
    }
    return true;
  }
  if (bDiagnose) {
    AppendLogCalc(
        "TPTAXCalcSGDB.GetPrev: ERROR bNeedUpdate={} ServerClock={} Close={} Offset={} dtBaseDate={} "
        "dtDataPrev={} IndicatorType={} Offset={} dtNextDate={} Threshold={} Hour={}",
        BoolToStr(false), DateTimeToStr(now), FloatToStr(prev.Close()), FloatToStr(dOffset), DateTimeToStr(dtBase),
        DateTimeToStr(dtTrade), TypeName(), FloatToStr(m_dOffset), DateTimeToStr(dtNext), DateTimeToStr(dtThreshold),
        nHour);
    m_bFirsErrorLog = false;
  }
  return false;
}

// Has no fallback: until today's series holds a trade from 13:00 on, the result is false and
// dValue stays 0.
bool TPTAXCalcSGDB::GetFinal(double& dValue) {
  dValue = 0;
  if (!m_pdbDataFinal) return false;
  TCustomCalcPriceSGDB& final = *m_pdbDataFinal;
  const TDateTime now = Now();
  const TDateTime dtBase = At(now, c_nLastHour);
  // Unlike GetPrev for 13:00, this steps on only from a trade before the hour; a landing at or
  // after it is used as it is.
  if (!final.GoToDate(dtBase) && CompareDateTimeMS(final.GetDate(), dtBase) < 0) {
    final.Next();
    SkipOffExchange(final);
  }
  const TDateTime dtTrade = final.GetDate();
  // The cursor may still stand on a trade of an earlier day or hour when nothing newer has come;
  // the date and hour tests turn it down.
  if (final.GetSize() == 0 || DateOf(dtTrade) != DateOf(now) || HourOf(dtTrade) < c_nLastHour) return false;
  double dOffset = 0;
  GetFRP0Offset(dOffset);
  dValue = final.Close() * c_dPoints + dOffset;
  if (const double dOld = OldValue(c_nFinal); m_bLog && dValue != dOld) {
    AppendLogCalc(
        "TPTAXCalcSGDB.GetFinal: dtBaseDate={} dtDataPrev={} NewPrev={} IndicatorType={} Offset={} "
        "OldPrev={}",
        DateTimeToStr(dtBase), DateTimeToStr(dtTrade), FloatToStr(dValue), TypeName(), FloatToStr(m_dOffset),
        FloatToStr(dOld));
  }
  return true;
}

// A calendar day back, not a trading day.
double TPTAXCalcSGDB::GetFinalFromYesterday() {
  // Needs a preview series that exists and has trades; GetPrev, the caller, has tested both by
  // then.
  TCustomCalcPriceSGDB& prev = *m_pdbDataPrev;
  // Subtracting 1 goes back one day, so the lookup is for 13:30 of the day before; on a Monday it
  // asks for Sunday and the price depends on where the cursor lands.
  prev.GoToDate(At(Now(), c_nLastHour, c_nPreviousFinalMinute) - 1);
  // Still a plain price: the caller scales it to points. Off-exchange trades are passed by going
  // backwards, and if the series begins with them the close of its first trade stands.
  double dClose = prev.Close();
  while (IsOffExchangeTradeType(prev.GetTradeType()) && prev.Prior()) dClose = prev.Close();
  return dClose;
}

// A slot without a value holds 0, since GetPrev and GetFinal clear their output first; the
// available flags tell that 0 from a value that was read.
TPTAXCalcSGDB::TSlotValues TPTAXCalcSGDB::WindowValues(bool& bAvailable0, std::array<bool, c_nSlots>& available) {
  TSlotValues values{};
  for (int nHour = c_nFirstHour; nHour <= c_nLastHour; ++nHour) {
    const auto nSlot = static_cast<std::size_t>(nHour - c_nFirstHour);
    available[nSlot] = GetPrev(values[nSlot], nHour);
  }
  available[c_nFinal] = GetFinal(values[c_nFinal]);
  bAvailable0 = available[0];
  return values;
}

std::array<TDateTime, TPTAXCalcSGDB::c_nSlots> TPTAXCalcSGDB::WindowBars() {
  std::array<TDateTime, c_nSlots> bars{};
  // Slots 3 and 4 both map to 13:00 and so share one bar. The day comes from m_dtLastDate, so a
  // date left from yesterday would give yesterday's bars.
  for (std::size_t i = 0; i < c_nSlots; ++i) bars[i] = BarDaJanela(At(m_dtLastDate, HourOfSlot(i)));
  return bars;
}

void TPTAXCalcSGDB::WriteTableTimes() {
  TDoubleListArray& lines = Lines();
  const std::array<TDateTime, c_nSlots> bars = WindowBars();
  for (std::size_t i = 0; i < c_nSlots; ++i) {
    lines[1][i] = DateOf(bars[i]);
    lines[2][i] = HourOf(bars[i]);
    lines[3][i] = MinuteOf(bars[i]);
  }
}

void TPTAXCalcSGDB::CreateIndicatorValues() {
  // The calculation walks the chart through its one shared cursor, so its place is noted here and
  // restored before leaving.
  const std::int32_t nBack = m_pdbData ? m_pdbData->GetActualIndex() : 0;
  if (IsTable()) {
    CalcTable();
  } else {
    CalcLines();
  }
  if (m_pdbData) m_pdbData->GoToIndex(nBack);
  NotificaProgress(100);
}

// Returns the first row that changed. UpdateTable gives -1 when no slot did; UpdateLines gives a
// row of 0 or more.
std::int32_t TPTAXCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t nBack = m_pdbData ? m_pdbData->GetActualIndex() : 0;
  const std::int32_t nResult = IsTable() ? UpdateTable() : UpdateLines(nStart);
  if (m_pdbData) m_pdbData->GoToIndex(nBack);
  return nResult;
}

void TPTAXCalcSGDB::CalcTable() {
  TDoubleListArray& lines = Lines();
  // The zeroing comes before WindowValues on purpose of order: OldValue then reads 0, and each
  // non-zero value found for a window counts as changed in the log.
  for (std::size_t line = 0; line < 4; ++line) lines[line].assign(c_nSlots, 0);
  bool bFirst = false;
  std::array<bool, c_nSlots> available{};
  const TSlotValues values = WindowValues(bFirst, available);
  for (std::size_t i = 0; i < c_nSlots; ++i) {
    if (available[i]) lines[0][i] = values[i];
  }
  m_dtLastDate = Now();
  WriteTableTimes();
  // Later updates read the same three series again, so this call may not end their use.
  for (TCustomCalcPriceSGDB* serie : {m_pdbDataPrev.get(), m_pdbDataFinal.get(), m_pdbDataFRP0.get()}) {
    if (serie) serie->ReleaseMemory();
  }
}

std::int32_t TPTAXCalcSGDB::UpdateTable() {
  TDoubleListArray& lines = Lines();
  // On a new day the table is rebuilt from zeros, so that a window still without a value does not
  // keep yesterday's.
  if (DateOf(m_dtLastDate) != Today() || lines[0].size() != c_nSlots) CalcTable();
  std::int32_t nResult = -1;
  bool bFirst = false;
  std::array<bool, c_nSlots> available{};
  const TSlotValues values = WindowValues(bFirst, available);
  for (std::size_t i = 0; i < c_nSlots; ++i) {
    // A slot that is unavailable, 0 or negative keeps the value it had. With 5432.1 in slot 1 and
    // 5433 read, slot 1 is rewritten and, if slot 0 is unchanged, the result is 1.
    if (available[i] && values[i] > 0 && values[i] != lines[0][i]) {
      lines[0][i] = values[i];
      if (nResult < 0) nResult = static_cast<std::int32_t>(i);
    }
  }
  m_dtLastDate = Now();
  WriteTableTimes();
  return nResult;
}

void TPTAXCalcSGDB::CalcLines() {
  TDoubleListArray& lines = Lines();
  // A negative valid size is raised to 0, because it would become a huge number as std::size_t in
  // the assign below.
  const std::int32_t nValid = m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0;
  for (std::vector<double>& line : lines) line.assign(static_cast<std::size_t>(nValid), 0);
  bool bFirst = false;
  std::array<bool, c_nSlots> available{};
  TSlotValues values = WindowValues(bFirst, available);
  for (std::size_t i = 0; i < c_nSlots; ++i) {
    if (!available[i]) values[i] = 0;
  }
  m_dtLastDate = Now();
  // This also covers a null m_pdbData, for which nValid is 0; the code below uses the pointer
  // without a test.
  if (nValid == 0) return;
  const std::array<TDateTime, c_nSlots> bars = WindowBars();
  // Rows count from the first valid bar: with 500 bars of which 480 are valid, row 0 is bar 20.
  const std::int32_t nFirst = m_pdbData->GetSize() - nValid;
  TPercentProgress progress(this);
  m_pdbData->GoToIndex(nFirst);
  for (std::int32_t k = 0; k < nValid; ++k) {
    // Stepping at the start of each turn but the first keeps the cursor on the last bar when the
    // loop ends.
    if (k > 0) m_pdbData->Next();
    const TDateTime dtBar = m_pdbData->GetDate();
    for (std::size_t i = 0; i < c_nSlots; ++i) {
      // The windows are those of one day, so bars of earlier days get 0 in each line. On that day,
      // with a 10:00 window bar, the 09:55 bar gets 0 and the bars from 10:00 on get the value.
      lines[i][static_cast<std::size_t>(k)] = CompareDateTimeMS(dtBar, bars[i]) < 0 ? 0 : values[i];
    }
    progress.Report(k, nValid);
  }
}

std::int32_t TPTAXCalcSGDB::UpdateLines(std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  const std::int32_t nValid = m_pdbData ? std::max(m_pdbData->GetValidSize(), 0) : 0;
  // Turns a bar index into a row: start 495 with 500 bars and 480 valid gives 495 - 20 = 475.
  const std::int32_t S = nStart - (m_pdbData ? m_pdbData->GetSize() - nValid : 0);
  for (std::vector<double>& line : lines) line.resize(static_cast<std::size_t>(nValid), 0);
  double dOffset = 0;
  // Has to run before WindowValues, whose GetPrev would otherwise take in the new offset and hide
  // the change.
  const bool bOffsetChanged = GetFRP0Offset(dOffset);
  // In these cases rows before S are wrong as well: a new day clears the old day's values, a new
  // offset moves each value, and a start at or before the first row covers them all.
  if (DateOf(m_dtLastDate) != Today() || bOffsetChanged || S <= 0) {
    CalcLines();
    return std::max(S, 0);
  }
  m_dtLastDate = Now();
  const std::array<TDateTime, c_nSlots> bars = WindowBars();
  // Every bar takes the same window values: read once.
  bool bFirst = false;
  std::array<bool, c_nSlots> available{};
  TSlotValues values = WindowValues(bFirst, available);
  for (std::size_t i = 0; i < c_nSlots; ++i) {
    if (!available[i] || (i == 0 && values[i] <= 0)) values[i] = 0;
  }
  const std::int32_t nFirst = m_pdbData->GetSize() - nValid;
  m_pdbData->GoToIndex(nFirst + S);
  // Rows before S are not touched, so they keep the window values they were given when last drawn.
  for (std::int32_t k = S; k < nValid; ++k) {
    if (k > S) m_pdbData->Next();
    const TDateTime dtBar = m_pdbData->GetDate();
    for (std::size_t i = 0; i < c_nSlots; ++i) {
      lines[i][static_cast<std::size_t>(k)] = CompareDateTimeMS(dtBar, bars[i]) < 0 ? 0 : values[i];
    }
  }
  return S;
}

}  // namespace velmar
