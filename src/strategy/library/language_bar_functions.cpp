// The bar-value built-ins.
#include "strategy/library/language_bar_functions.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "assets/custom_asset.h"
#include "core/globals.h"
#include "loaders/base_data_loader.h"
#include "model/calendar/after_date_manager.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/market/serie_identifier.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "strategy/library/language_date_functions.h"
#include "strategy/vm/language_virtual_machine.h"

namespace velmar {

namespace {

// Items of a bar.
constexpr std::int64_t c_nClose = 0;
constexpr std::int64_t c_nOpen = 3;
constexpr std::int64_t c_nHigh = 4;
constexpr std::int64_t c_nLow = 5;

// An empty result keeps a missing value apart from a price of 0.
std::optional<double> Item(TCustomLanguageVirtualMachine& VM, std::int32_t nPos, std::int64_t nItem) {
  ILanguageDataSerie* serie = VM.DataSerie();
  double value = 0;
  if (!serie || nPos < 0 || !serie->GetBasicItem(nPos, value, nItem)) return std::nullopt;
  return value;
}

std::optional<double> Current(TCustomLanguageVirtualMachine& VM, std::int64_t nItem) {
  return Item(VM, VM.CurrentPos(), nItem);
}
std::optional<double> Previous(TCustomLanguageVirtualMachine& VM, std::int64_t nItem) {
  // On the first bar this asks for position -1, which Item answers with an empty value.
  return Item(VM, VM.CurrentPos() - 1, nItem);
}

double TrueHighOf(double dHigh, std::optional<double> previousClose) {
  // A gap down from a close of 12.5 to a bar with high 12 gives 12.5; without a previous close the
  // bar's own high stands.
  return previousClose && *previousClose >= dHigh ? *previousClose : dHigh;
}
double TrueLowOf(double dLow, std::optional<double> previousClose) {
  // The mirror case: low 10 after a close of 9.5 gives 9.5.
  return previousClose && *previousClose <= dLow ? *previousClose : dLow;
}

// -1 on the first bar or when a value is missing, else whether the midpoint left the previous range (and, for
// bWiderRange, the range grew).
std::int64_t LeaderTest(TCustomLanguageVirtualMachine& VM, bool bWiderRange) {
  const auto high = Current(VM, c_nHigh);
  const auto low = Current(VM, c_nLow);
  const auto high1 = Previous(VM, c_nHigh);
  const auto low1 = Previous(VM, c_nLow);
  if (!high || !low || !high1 || !low1) return -1;
  const double middle = (*high + *low) / 2;
  // Both comparisons are strict, so a midpoint exactly on the previous high or low is not outside.
  // A bar of 12 to 10 has midpoint 11, which leaves a previous range of 10.8 to 9.5.
  const bool outside = middle > *high1 || middle < *low1;
  if (!bWiderRange) return outside ? 1 : 0;
  // In the same example the range grew from 1.3 to 2, so the wider test gives 1 as well.
  return outside && *high - *low > *high1 - *low1 ? 1 : 0;
}

// The trading time of the current bar: whole seconds, or for bMinutes the minutes of each session piece rounded to
// one decimal and cut. 0 without a date or an asset.
std::int64_t TradingTime(TCustomLanguageVirtualMachine& VM, bool bMinutes) {
  ILanguageDataSerie* serie = VM.DataSerie();
  if (!serie) return 0;
  TDateTime bar = 0;
  if (!serie->GetBasicDate(VM.CurrentPos(), bar, false, false)) return 0;
  TCustomAsset* asset = serie->GetCustomAsset();
  if (!asset) return 0;
  const auto level = static_cast<std::int32_t>(serie->GetInterval());
  // For these levels a piece is measured from the session's open instead of from the bar's own
  // date.
  const bool nonIntraday = level >= 2 && level <= 5;
  TBaseDataLoader* loader = g_DataLoader.load();
  TExchangeManager* exchanges = g_ExchangeManager.load();
  const TAssetIdentifier& id = serie->GetAssetID();

  TMarketSession session = asset->GetMarketSession(bar, true);
  // A bar dated after its session's close is measured from the following session.
  if (session.GetCloseTime() < bar && loader) session = loader->AfterManager().GetNextSession(session);

  const bool last = VM.CurrentPos() == serie->Count() - 1;
  TDateTime end = 0;
  if (last) {
    // The last bar has no successor to end it, so it runs up to the server clock; other bars end
    // where the next one starts.
    end = GetServerDateTime(exchanges && exchanges->IsReplay(id));
    // Session times are compared with this value below, so for a foreign market the clock is first
    // converted to that exchange's time.
    if (id.IsForeignMarket())
      if (TRuvTimeZoneManager* zones = g_TimeZoneManager.load()) end = zones->ToExchangeTime(id.nBolsa, end);
  } else if (!serie->GetBasicDate(VM.CurrentPos() + 1, end, false, false)) {
    return 0;
  }

  std::int64_t total = 0;
  bool afterMarket = false;
  for (;;) {
    if (bar >= session.dtStartAfter && bar <= session.dtEndAfter && level == 1) afterMarket = true;
    // The end of the bar cuts the piece if it falls before the close or before the end of the
    // after-market. With a close at 17:00, an after-market until 18:00 and a bar ending at 17:30,
    // the piece ends at 17:30.
    const TDateTime pieceEnd = end < session.GetCloseTime() || end < session.dtEndAfter ? end
                               : afterMarket                                            ? session.dtEndAfter
                                                                                        : session.GetCloseTime();
    const TDateTime pieceStart = afterMarket ? session.dtStartAfter : nonIntraday ? session.GetOpenTime() : bar;
    const std::int64_t seconds = std::llabs(SecondsBetween(pieceEnd, pieceStart));
    // Rounding comes before the cut: 3598 seconds are 59.97 minutes, rounded to 60.0 and counted
    // as 60, while 100 seconds are 1.7 and count as 1. The cut is made for each piece, not on the
    // sum.
    total += bMinutes ? Trunc(RoundTo(static_cast<Extended>(seconds) / 60, -1)) : seconds;
    // Without a loader there is no calendar to ask, so one session is all that is counted.
    if (!loader) break;
    const TMarketSession next = loader->AfterManager().GetNextSession(session);
    // Getting the same session back means there is no later one; without this test the loop could
    // repeat on it.
    if (next == session) break;
    // The next session counts if it finished before the bar's end or, for the last bar, if the
    // clock is inside it now.
    const bool goOn = (next.dtEndAfter != 0 && next.dtEndAfter < end) || next.GetCloseTime() < end ||
                      (last && end > next.GetOpenTime() && end < next.GetCloseTime());
    if (!goOn) break;
    session = next;
  }

  std::int32_t delay = 0;
  // The last bar was measured up to the clock, but deferred data lags behind it, so the delay in
  // seconds is taken off: 900 removes 15 minutes.
  if (last && exchanges && exchanges->IsDeferred(id.nBolsa, delay)) total -= bMinutes ? delay / 60 : delay;
  return total;
}

}  // namespace

namespace barlib {

std::int64_t LastBarOnChart(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  return LibBool(serie && serie->Count() - 1 == VM.CurrentPos());
}

std::int64_t BarCount(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  return serie ? serie->Count() : -1;
}

std::int64_t MaxBarsBack(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  // Positions start at 0, so the bar at position 7 has 7 bars before it.
  return VM.CurrentPos();
}

std::int64_t MaxBarsForward(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  // With 10 bars and position 7 the answer is 2; on the last bar it is 0.
  return serie ? static_cast<std::int64_t>(serie->Count()) - VM.CurrentPos() - 1 : -1;
}

std::int64_t TrueHigh(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto high = Current(VM, c_nHigh);
  // A missing high gives -1, but a missing previous close does not: the first bar answers with its
  // own high.
  return LibFloat(high ? TrueHighOf(*high, Previous(VM, c_nClose)) : -1.0);
}

std::int64_t TrueLow(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto low = Current(VM, c_nLow);
  return LibFloat(low ? TrueLowOf(*low, Previous(VM, c_nClose)) : -1.0);
}

std::int64_t TrueRange(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto high = Current(VM, c_nHigh);
  const auto low = Current(VM, c_nLow);
  if (!high || !low) return LibFloat(-1.0);
  const auto close = Previous(VM, c_nClose);
  // High 12, low 10 and a previous close of 9 give 12 - 9 = 3. On the first bar this is simply
  // high minus low.
  return LibFloat(TrueHighOf(*high, close) - TrueLowOf(*low, close));
}

// The same rule as TrueRange, applied to the arguments high, low and close in that order; it reads
// no series and has no missing-value answer.
std::int64_t TrueRangeCustom(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const double high = LibArgFloat(Stack, nTop, 3, 1);
  const double low = LibArgFloat(Stack, nTop, 3, 2);
  const double close = LibArgFloat(Stack, nTop, 3, 3);
  return LibFloat((close >= high ? close : high) - (close <= low ? close : low));
}

std::int64_t TypicalPrice(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto high = Current(VM, c_nHigh);
  const auto low = Current(VM, c_nLow);
  const auto close = Current(VM, c_nClose);
  // All three prices are needed; one missing value gives -1 instead of an average of the rest.
  if (!high || !low || !close) return LibFloat(-1.0);
  return LibFloat((*low + *high + *close) / 3);
}

std::int64_t MedianPrice(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto high = Current(VM, c_nHigh);
  const auto low = Current(VM, c_nLow);
  if (!high || !low) return LibFloat(-1.0);
  return LibFloat((*high + *low) / 2);
}

std::int64_t WeightedClose(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto high = Current(VM, c_nHigh);
  const auto low = Current(VM, c_nLow);
  const auto close = Current(VM, c_nClose);
  if (!high || !low || !close) return LibFloat(-1.0);
  // The close weighs double: high 12, low 10 and close 11.5 give 45 / 4 = 11.25.
  return LibFloat((*low + *high + 2 * *close) / 4);
}

std::int64_t AvgPrice(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  const auto high = Current(VM, c_nHigh);
  const auto low = Current(VM, c_nLow);
  const auto close = Current(VM, c_nClose);
  const auto open = Current(VM, c_nOpen);
  if (!high || !low || !close || !open) return LibFloat(-1.0);
  return LibFloat((*low + *high + *close + *open) / 4);
}

std::int64_t Leader(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  // The result is a plain integer cell, unlike the price built-ins above, which pack a double.
  return LeaderTest(VM, false);
}

std::int64_t RangeLeader(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return LeaderTest(VM, true);
}

std::int64_t MinutesToTime(TCustomLanguageVirtualMachine&, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t minutes = LibArg(Stack, nTop, 1, 1);
  // Whole days of hours go at once.
  std::int64_t hours = minutes / 60;
  if (hours >= 24) hours %= 24;
  // The result reads as HHMM: 1530 minutes are 25 hours and 30 minutes, the hours wrap to 1, and
  // the answer is 130.
  return hours * 100 + minutes % 60;
}

// Answers how many bars back the bar with exactly this date and time lies, 0 for the current one
// and -1 when the input is invalid or no such bar is met.
std::int64_t FindBar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t time = LibArg(Stack, nTop, 2, 2);
  const std::int64_t minute = time % 100;
  const std::int64_t hour = (time - minute) / 100;
  // The time is HHMM, so 1345 splits into hour 13 and minute 45; 1360 is refused for its minute.
  if (time < 0 || minute > 59 || hour > 23) return -1;
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  if (!DecodeNDate(day, month, year, LibArg(Stack, nTop, 2, 1))) return -1;
  // The decoded year counts from 1900. A date or time that cannot be encoded leaves target empty.
  const auto target =
      TryEncodeDateTime(year + 1900, month, day, static_cast<int>(hour), static_cast<int>(minute), 0, 0);
  if (!target) return -1;
  ILanguageDataSerie* serie = VM.DataSerie();
  if (!serie) return -1;
  TDateTime read = 0;
  std::int32_t position = VM.CurrentPos();
  if (!serie->GetBasicDate(position, read, false, false)) return -1;
  if (read == *target) return 0;
  std::int64_t count = 0;
  bool found = false;
  --position;
  // Walks back while the last date read is later than the target, which relies on bars being in
  // date order. From position 50 a match at 47 gives 3; a target later than the current bar skips
  // the loop and gives -1.
  while (read > *target && position >= 0) {
    if (serie->GetBasicDate(position, read, false, false) && read == *target) found = true;
    // A bar whose date cannot be read still counts as one step, and the walk goes on with the date
    // read before it.
    ++count;
    --position;
    if (found) break;
  }
  return found ? count : -1;
}

std::int64_t NumUnits(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const auto close = Current(VM, c_nClose);
  if (!close) return -1;
  const std::int64_t lot = LibArg(Stack, nTop, 2, 2);
  // The amount divided by the close, cut to whole units: 1000 at 23.5 gives 42.
  const std::int64_t units = Trunc(static_cast<double>(LibArg(Stack, nTop, 2, 1)) / *close);
  // Must come before the remainder below, as an integer remainder by zero is undefined in C++.
  if (lot == 0) ThrowDivByZero();
  // A lot of -1 asks for no rounding to lots.
  if (lot == -1) return units;
  // Rounds down to whole lots: 42 units with a lot of 5 become 40.
  return units - units % lot;
}

std::int64_t BarAnnualization(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  if (!serie) return LibFloat(-1.0);
  // The factor is the square root of the number of bars in a year, with daily bars counted over
  // 365 calendar days; weekly bars give about 7.21. Other levels give -1.
  switch (serie->GetInterval()) {
    case TSerieLevel::lvDay: return LibFloat(std::sqrt(365.0));
    case TSerieLevel::lvWeek: return LibFloat(std::sqrt(52.0));
    case TSerieLevel::lvMonth: return LibFloat(std::sqrt(12.0));
    default: return LibFloat(-1.0);
  }
}

std::int64_t BarDuration(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  return TradingTime(VM, true);
}

std::int64_t BarDurationF(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  // Starts from whole seconds, so the fraction survives: 100 seconds give 1.667, where BarDuration
  // gives 1.
  return LibFloat(RoundTo(static_cast<Extended>(TradingTime(VM, false)) / 60, -3));
}

}  // namespace barlib

}  // namespace velmar
