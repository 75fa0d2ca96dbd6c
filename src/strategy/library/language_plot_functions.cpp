// The plot, drawing, alert and console built-ins.
#include "strategy/library/language_plot_functions.h"

#include <cmath>
#include <exception>
#include <string>

#include "model/calendar/time_zone_manager.h"
#include "model/market/serie_identifier.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"
#include "strategy/library/language_basic_library.h"
#include "strategy/library/language_date_functions.h"
#include "strategy/library/language_function_description.h"
#include "strategy/runtime/language_debug_text_strategy.h"
#include "strategy/vm/language_virtual_machine.h"
#include "strategy/vm/strategy_interfaces.h"

namespace velmar {

namespace {

constexpr std::int32_t c_nPlotLineCount = 99;
constexpr std::int32_t c_nMaxPlotWidth = 5;
// The no-value marker: the 64-bit integer taken as a float.
constexpr double c_dNoValue = -9999999999999999.0;

// In this reader and the four below, n is the number of cells the call takes and k the place of
// the argument counted from 1. As a rule n equals the count in the built-in's table entry;
// PlotText reads with 4 instead of 5 for older programs.
std::int64_t Int(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return LibArg(Stack, nTop, n, k);
}
// The cast keeps the low 32 bits, so a larger value wraps instead of being clamped: 4294967297
// becomes 1. Where a range matters, test the 64-bit value from Int before narrowing it.
std::int32_t Int32(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return static_cast<std::int32_t>(LibArg(Stack, nTop, n, k));
}
double Float(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return LibArgFloat(Stack, nTop, n, k);
}
TColor Color(const std::int64_t* Stack, std::int32_t nTop, std::int32_t n, std::int32_t k) {
  return static_cast<TColor>(LibArg(Stack, nTop, n, k));
}
// A text argument is a cell that the machine turns into a string, so this reader needs the machine
// where the others need the stack alone.
std::string Text(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop, std::int32_t n,
                 std::int32_t k) {
  return VM.GetString(LibArg(Stack, nTop, n, k));
}

// A plot line of Strix (1 to the program's plot count) whose index a setting may use.
bool ValidPlotSetting(TCustomLanguageVirtualMachine& VM, std::int64_t nPlot) {
  // The upper limit is the program's own plot count, not 99: with two plots, 1 and 2 pass while 0
  // and 3 fail. Without a description every plot fails.
  const TLanguageFunctionDescription* program = VM.Description();
  return nPlot >= 1 && program && nPlot <= program->PlotCount();
}

// The drawing built-ins test this first and then use the study strategy without another null
// check, so the test has to stay ahead of them.
bool CanDraw(TCustomLanguageVirtualMachine& VM) { return VM.StudyStrategy() && VM.ResultSerie(); }

// The bar position of a date and time of the program: with an exact match the bar's, else the last bar before it,
// and with bNextWhenInexact the first bar after it. A date or time that does not decode leaves 0.
std::int32_t DatePosition(TCustomLanguageVirtualMachine& VM, std::int64_t nDate, std::int64_t nTime, bool bWithTime,
                          bool bConvert, bool bNextWhenInexact) {
  // The series is used unchecked, so a caller must first see that the machine has one. The callers
  // also wrap this in a try block and turn a standard exception into -1.
  ILanguageDataSerie* serie = VM.DataSerie();
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  if (!DecodeNDate(day, month, year, nDate)) return 0;
  // Without bWithTime the time is neither decoded nor able to fail; hour and minute stay 0 and the
  // date stands for midnight.
  if (bWithTime && !DecodeNTime(hour, minute, nTime)) return 0;
  // The decoded year counts from 1900, so 124 means 2024.
  TDateTime date = EncodeDateTime(year + 1900, month, day, hour, minute, 0, 0);
  const TAssetIdentifier& id = serie->GetAssetID();
  // The time is shifted only if the caller asks, local time is being shown, the asset is of a
  // foreign market and a zone manager exists. The manager pointer is loaded once, so the one
  // tested is the one used.
  if (bConvert && TRuvTimeZoneManager::ShowLocalTime() && id.IsForeignMarket())
    if (TRuvTimeZoneManager* zones = g_TimeZoneManager.load()) date = zones->ServerToExchangeTime(id.nBolsa, date);
  std::int32_t position = 0;
  const bool exact = serie->GetIndex(date, position);
  // For a moment between bars 41 and 42 the index is 41, and a caller that wants the next bar gets
  // 42. An exact match is not moved.
  if (!exact && bNextWhenInexact) ++position;
  return position;
}

}  // namespace

namespace plotlib {

// The line index is not checked here. PlotN tests its number beforehand, and the PlotLine bodies
// have theirs fixed when compiled.
void WritePlotValue(TCustomLanguageVirtualMachine& VM, std::int32_t nLine, double dValue) {
  if (ILanguageDataSerie* result = VM.ResultSerie()) result->AddValue(dValue, nLine);
}

std::int64_t Plot1(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return PlotLine<0>(VM, Stack, nTop);
}
std::int64_t Plot2(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return PlotLine<1>(VM, Stack, nTop);
}
std::int64_t Plot3(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return PlotLine<2>(VM, Stack, nTop);
}
std::int64_t Plot4(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return PlotLine<3>(VM, Stack, nTop);
}

// With no result series this returns before the plot number is read, so a bad number raises no
// error then.
std::int64_t PlotN(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (!VM.ResultSerie()) return 0;
  const std::int64_t plot = Int(Stack, nTop, 2, 1);
  if (plot >= 1 && plot <= c_nPlotLineCount)
    WritePlotValue(VM, static_cast<std::int32_t>(plot - 1), Float(Stack, nTop, 2, 2));
  else
    VM.LibraryException(LanguageBasicLibraryTexts()->Text("InvalidPlotNError"), false);
  return 0;
}

// The four values are cells 1 to 4 and the three colours cells 5 to 7, handed on in that order.
std::int64_t PlotCandle(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (CanDraw(VM))
    VM.StudyStrategy()->PlotCandle(VM.InstructionPtr(), VM.CurrentPos(), Float(Stack, nTop, 7, 1),
                                   Float(Stack, nTop, 7, 2), Float(Stack, nTop, 7, 3), Float(Stack, nTop, 7, 4),
                                   Color(Stack, nTop, 7, 5), Color(Stack, nTop, 7, 6), Color(Stack, nTop, 7, 7));
  return 0;
}

std::int64_t PlotText(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ITextStrategyEngineInterface* texts = VM.TextStrategy();
  if (!texts) return 0;
  const TLanguageFunctionDescription* program = VM.Description();
  // Programs compiled before version 4 pass four cells and no price, so their arguments are read
  // with n = 4. Their position goes on unaltered, with a price of 0.0.
  if (program && program->CompiledVersion() < 4) {
    texts->AddText(VM.CurrentPos(), Color(Stack, nTop, 4, 2), Text(VM, Stack, nTop, 4, 1), Int32(Stack, nTop, 4, 3),
                   Int32(Stack, nTop, 4, 4), 0.0);
    return 0;
  }
  std::int32_t position = Int32(Stack, nTop, 5, 3);
  // Cell 5 counts only for position 3; the other positions send 0.0.
  const double price = position == 3 ? Float(Stack, nTop, 5, 5) : 0.0;
  // A position outside 0 to 3 falls back to 2: given 7, the text goes out with position 2 and
  // price 0.0.
  if (position < 0 || position > 3) position = 2;
  texts->AddText(VM.CurrentPos(), Color(Stack, nTop, 5, 2), Text(VM, Stack, nTop, 5, 1), position,
                 Int32(Stack, nTop, 5, 4), price);
  return 0;
}

std::int64_t PaintBar(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (IColorStrategyEngineInterface* colors = VM.ColorStrategy()) colors->PaintBar(Color(Stack, nTop, 1, 1));
  return 0;
}

// Hiding is a width of 0 at the current bar. SetPlotWidth refuses 0, so a program gets that width
// through this built-in.
std::int64_t NoPlot(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 1, 1);
  if (ValidPlotSetting(VM, plot) && VM.IndicatorStrategy())
    VM.IndicatorStrategy()->SetPlotWidth(VM.CurrentPos(), static_cast<std::int32_t>(plot - 1), 0);
  return 0;
}

std::int64_t SetPlotWidth(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 2, 1);
  const std::int64_t width = Int(Stack, nTop, 2, 2);
  // A width outside 1 to 5 is ignored, not clamped: 6 leaves the plot as it was and raises no
  // message.
  if (width < 1 || width > c_nMaxPlotWidth) return 0;
  if (ValidPlotSetting(VM, plot) && VM.IndicatorStrategy())
    VM.IndicatorStrategy()->SetPlotWidth(VM.CurrentPos(), static_cast<std::int32_t>(plot - 1),
                                         static_cast<std::int32_t>(width));
  return 0;
}

std::int64_t GetPlotWidth(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 1, 1);
  // -1 is the answer for a plot number that the program does not have.
  if (!ValidPlotSetting(VM, plot)) return -1;
  IIndicatorStrategyInterface* indicator = VM.IndicatorStrategy();
  const std::int32_t width =
      indicator ? indicator->GetPlotWidth(VM.CurrentPos(), static_cast<std::int32_t>(plot - 1)) : -1;
  // For a valid plot, a missing indicator strategy or an answer of -1 from it reads as width 1.
  // Other widths, 0 included, pass unchanged.
  return width == -1 ? 1 : width;
}

std::int64_t SetPlotColor(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 2, 1);
  if (ValidPlotSetting(VM, plot) && VM.IndicatorStrategy())
    VM.IndicatorStrategy()->SetPlotColor(VM.CurrentPos(), static_cast<std::int32_t>(plot - 1),
                                         Color(Stack, nTop, 2, 2));
  return 0;
}

std::int64_t GetPlotColor(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 1, 1);
  // Unlike GetPlotWidth, a missing indicator strategy gives -1 here, not a default.
  if (!ValidPlotSetting(VM, plot) || !VM.IndicatorStrategy()) return -1;
  return VM.IndicatorStrategy()->GetPlotColor(VM.CurrentPos(), static_cast<std::int32_t>(plot - 1));
}

// No bar position is passed, so the type is set for the plot as a whole, while width and colour
// are set at the current bar. SetPlotStyle works the same way.
std::int64_t SetPlotType(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 2, 1);
  if (ValidPlotSetting(VM, plot) && VM.IndicatorStrategy())
    VM.IndicatorStrategy()->SetPlotType(static_cast<std::int32_t>(plot - 1), Int32(Stack, nTop, 2, 2));
  return 0;
}

std::int64_t SetPlotStyle(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  const std::int64_t plot = Int(Stack, nTop, 2, 1);
  if (ValidPlotSetting(VM, plot) && VM.IndicatorStrategy())
    VM.IndicatorStrategy()->SetPlotStyle(static_cast<std::int32_t>(plot - 1), Int32(Stack, nTop, 2, 2));
  return 0;
}

std::int64_t VerticalLine(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (!CanDraw(VM)) return 0;
  std::uint16_t day = 0;
  std::uint16_t month = 0;
  std::uint16_t year = 0;
  // A date that does not decode leaves a message on the machine and returns -1; a missing receiver
  // or series returns 0 with no message.
  if (!DecodeNDate(day, month, year, Int(Stack, nTop, 2, 1))) {
    VM.SetExceptionMsg(LanguageBasicLibraryTexts()->Text("VerticalLineError"));
    return -1;
  }
  ILanguageDataSerie* serie = VM.DataSerie();
  if (!serie) return 0;
  try {
    std::int32_t position = 0;
    // The date stands for midnight, and whether the match was exact is ignored: the line goes to
    // whatever position the lookup gives.
    serie->GetIndex(EncodeDate(year + 1900, month, day), position);
    VM.StudyStrategy()->VerticalLine(position, VM.InstructionPtr(), Color(Stack, nTop, 2, 2), VM.CurrentPos());
  } catch (const std::exception&) {
    return -1;
  }
  return 0;
}

std::int64_t VerticalLineCustom(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (CanDraw(VM))
    VM.StudyStrategy()->VerticalLineCustom(
        VM.InstructionPtr(), VM.CurrentPos(), Color(Stack, nTop, 9, 1), Int32(Stack, nTop, 9, 2),
        Int32(Stack, nTop, 9, 3), Text(VM, Stack, nTop, 9, 4), Int32(Stack, nTop, 9, 5), Int32(Stack, nTop, 9, 6),
        Float(Stack, nTop, 9, 7), Float(Stack, nTop, 9, 8), LibArgBool(Stack, nTop, 9, 9));
  return 0;
}

std::int64_t HorizontalLine(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (CanDraw(VM))
    VM.StudyStrategy()->HorizontalLine(VM.InstructionPtr(), VM.CurrentPos(), Float(Stack, nTop, 2, 1),
                                       Color(Stack, nTop, 2, 2));
  return 0;
}

namespace {

// HORIZONTALLINECUSTOM (12 cells, dates with times and the time-zone rule) and its ten-cell form (dates only).
std::int64_t DrawHorizontalLineCustom(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop,
                                      std::int32_t n) {
  if (!CanDraw(VM)) return 0;
  // The one flag decides both whether cells 11 and 12 are read and whether the zone conversion
  // applies. The first ten cells have the same places in both forms.
  const bool withTimes = n == 12;
  // Without a data series both positions stay 0 and the line is still sent.
  std::int32_t start = 0;
  std::int32_t end = 0;
  try {
    if (VM.DataSerie()) {
      // The start moves forward to a bar and the end moves back, so the line stays within the
      // dates asked for. With bars on days 10, 13, 14 and 17, the range 11 to 15 runs from the bar
      // of day 13 to that of day 14.
      start =
          DatePosition(VM, Int(Stack, nTop, n, 8), withTimes ? Int(Stack, nTop, n, 11) : 0, withTimes, withTimes, true);
      end = DatePosition(VM, Int(Stack, nTop, n, 9), withTimes ? Int(Stack, nTop, n, 12) : 0, withTimes, withTimes,
                         false);
    }
  } catch (const std::exception&) {
    return -1;
  }
  VM.StudyStrategy()->HorizontalLineCustom(VM.InstructionPtr(), VM.CurrentPos(), Float(Stack, nTop, n, 1),
                                           Color(Stack, nTop, n, 2), Int32(Stack, nTop, n, 3), Int32(Stack, nTop, n, 4),
                                           Text(VM, Stack, nTop, n, 5), Int32(Stack, nTop, n, 6),
                                           Int32(Stack, nTop, n, 7), start, end, Float(Stack, nTop, n, 10));
  return 0;
}

}  // namespace

std::int64_t HorizontalLineCustom(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return DrawHorizontalLineCustom(VM, Stack, nTop, 12);
}

// Ids 304 and 314 both lead here.
std::int64_t HorizontalLineDates(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  return DrawHorizontalLineCustom(VM, Stack, nTop, 10);
}

// The positions are put in order; the prices keep theirs.
std::int64_t LineSegment(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (!CanDraw(VM)) return 0;
  constexpr std::int32_t n = 13;
  std::int32_t start = 0;
  std::int32_t end = 0;
  try {
    if (VM.DataSerie()) {
      // Times are always decoded, so a bad one gives position 0, and no zone conversion is made,
      // unlike in the twelve-cell horizontal line.
      start = DatePosition(VM, Int(Stack, nTop, n, 3), Int(Stack, nTop, n, 12), true, false, true);
      end = DatePosition(VM, Int(Stack, nTop, n, 4), Int(Stack, nTop, n, 13), true, false, false);
    }
  } catch (const std::exception&) {
    return -1;
  }
  // Dates given backwards, at positions 50 and 20, become 20 and 50. Two dates in the gap between
  // bars 41 and 42 resolve to 42 and 41, which this also puts in order.
  if (start > end) std::swap(start, end);
  // The receiver's order is not the cell order: the text of cell 6 follows cells 7 to 9, and the
  // flag of cell 5 comes last.
  VM.StudyStrategy()->LineSegment(start, end, Float(Stack, nTop, n, 1), Float(Stack, nTop, n, 2), VM.InstructionPtr(),
                                  VM.CurrentPos(), Color(Stack, nTop, n, 7), Int32(Stack, nTop, n, 8),
                                  Int32(Stack, nTop, n, 9), Text(VM, Stack, nTop, n, 6), Int32(Stack, nTop, n, 10),
                                  Int32(Stack, nTop, n, 11), LibArgBool(Stack, nTop, n, 5));
  return 0;
}

// The cells are handed over out of order: colour 6 goes before colour 5, and the text of cell 3
// goes last.
std::int64_t XRay(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (ITradeStrategyEngineInterface* trade = VM.TradeStrategy())
    trade->XRay(Text(VM, Stack, nTop, 6, 1), LibArgBool(Stack, nTop, 6, 2), Float(Stack, nTop, 6, 4),
                Color(Stack, nTop, 6, 6), Color(Stack, nTop, 6, 5), Text(VM, Stack, nTop, 6, 3));
  return 0;
}

std::int64_t Alert(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  if (IAlarmStrategyInterface* alarm = VM.AlarmStrategy())
    alarm->Alert(VM.CurrentPos(), Color(Stack, nTop, 1, 1), 0, 0);
  return 0;
}

std::int64_t Select(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  if (ISelectStrategyInterface* select = VM.SelectStrategy()) select->Select();
  return 0;
}

// The cast gives null both when there is no text strategy and when it is not the debugger's, so
// one test covers the two. The receivers are independent, and a single call can reach both.
std::int64_t ConsoleLog(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  // The debugger shows the line, and the trade strategy hears of it too.
  if (auto* debug = dynamic_cast<TLanguageDebugTextStrategy*>(VM.TextStrategy()))
    debug->PushBackDebugText(Text(VM, Stack, nTop, 2, 1), Color(Stack, nTop, 2, 2));
  if (ITradeStrategyEngineInterface* trade = VM.TradeStrategy())
    trade->ConsoleLog(VM.CurrentQuoteID(), Text(VM, Stack, nTop, 2, 1), Color(Stack, nTop, 2, 2));
  return 0;
}

// This is the number of units in a bar, such as 5 for five-minute bars, or 0 without a series.
std::int64_t GraphicOffset(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  return serie ? serie->Period() : 0;
}

std::int64_t GraphicInterval(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  return serie ? static_cast<std::int64_t>(serie->GetInterval()) : 0;
}

std::int64_t BarType(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  if (!serie) return -1;
  const auto level = static_cast<std::int64_t>(serie->GetInterval());
  // Levels 0 to 5 and 17 are returned as they are; another level, such as 6, gives -1, as does a
  // missing series.
  return (level >= 0 && level <= 5) || level == 17 ? level : -1;
}

std::int64_t BarsPerDay(TCustomLanguageVirtualMachine& VM, const std::int64_t*, std::int32_t) {
  ILanguageDataSerie* serie = VM.DataSerie();
  if (!serie) return -1;
  switch (serie->GetInterval()) {
    case TSerieLevel::lvDay: return 1;
    case TSerieLevel::lvMinute: {
      const std::int32_t offset = serie->Period();
      // An integer division by zero is undefined in C++, so the platform's exception is raised
      // before it.
      if (offset == 0) ThrowDivByZero();
      // The count covers all 1440 minutes of a day, not a trading session, and drops the
      // remainder: 5 gives 288, 60 gives 24 and 7 gives 205.
      return 1440 / offset;
    }
    default: return -1;
  }
}

std::int64_t AssetHasValue(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  ILanguageDataSerie* asset = VM.FindAssetSerie(Text(VM, Stack, nTop, 1, 1));
  if (!asset || asset->GetValidSize() == 0) return 0;
  ILanguageDataSerie* main = VM.DataSerie();
  TQuoteIdentifier quote;
  // The current bar's quote identifier is what links the two series, since the same position in
  // each may be a different moment.
  if (!main || !main->GetBasicQuoteID(VM.CurrentPos(), quote)) return 0;
  // Starting at -1 makes a lookup that sets no position count as having no bar. The lookup's own
  // result is ignored, so an inexact match is accepted.
  std::int32_t position = -1;
  asset->GetIndex(quote, position);
  if (position < 0) return 0;
  double close = 0;
  asset->GetBasicItem(position, close, 0);
  // The marker is beyond 2 to the power 53, so as a double it is held as -10000000000000000. The
  // equality test works for closes that come from the same integer, as they round the same way.
  return LibBool(!(close == c_dNoValue));
}

}  // namespace plotlib

}  // namespace velmar
