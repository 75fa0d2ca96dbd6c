// The bodies of the built-ins that make a program's visible output: plot values and plot-line settings, bar colours,
// alerts, screening selection, drawings, texts at bars, console messages and automation values, each handed to the
// receiver that the host attached to the machine; and the chart's bar questions and ASSETHASVALUE.
#pragma once

#include <array>
#include <utility>

#include "strategy/library/language_library_table.h"

namespace velmar {

namespace plotlib {

#define VELMAR_LIB_BODY(Name) \
  std::int64_t Name(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop)
VELMAR_LIB_BODY(Plot1);
VELMAR_LIB_BODY(Plot2);
VELMAR_LIB_BODY(Plot3);
VELMAR_LIB_BODY(Plot4);
VELMAR_LIB_BODY(PlotN);
VELMAR_LIB_BODY(PlotCandle);
VELMAR_LIB_BODY(PlotText);
VELMAR_LIB_BODY(PaintBar);
VELMAR_LIB_BODY(NoPlot);
VELMAR_LIB_BODY(SetPlotWidth);
VELMAR_LIB_BODY(GetPlotWidth);
VELMAR_LIB_BODY(SetPlotColor);
VELMAR_LIB_BODY(GetPlotColor);
VELMAR_LIB_BODY(SetPlotType);
VELMAR_LIB_BODY(SetPlotStyle);
VELMAR_LIB_BODY(VerticalLine);
VELMAR_LIB_BODY(VerticalLineCustom);
VELMAR_LIB_BODY(HorizontalLine);
VELMAR_LIB_BODY(HorizontalLineCustom);
VELMAR_LIB_BODY(HorizontalLineDates);
VELMAR_LIB_BODY(LineSegment);
VELMAR_LIB_BODY(XRay);
VELMAR_LIB_BODY(Alert);
VELMAR_LIB_BODY(Select);
VELMAR_LIB_BODY(ConsoleLog);
VELMAR_LIB_BODY(GraphicOffset);
VELMAR_LIB_BODY(GraphicInterval);
VELMAR_LIB_BODY(BarType);
VELMAR_LIB_BODY(BarsPerDay);
VELMAR_LIB_BODY(AssetHasValue);
#undef VELMAR_LIB_BODY

// The value at the current bar of a plot line (index 0 to 98) of the result series, when there is one.
void WritePlotValue(TCustomLanguageVirtualMachine& VM, std::int32_t nLine, double dValue);

// PLOT5 to PLOT99, one body per line.
template <std::int32_t nLine>
std::int64_t PlotLine(TCustomLanguageVirtualMachine& VM, const std::int64_t* Stack, std::int32_t nTop) {
  WritePlotValue(VM, nLine, LibArgFloat(Stack, nTop, 1, 1));
  return 0;
}

}  // namespace plotlib

// The ids of PLOT5 to PLOT99: 163 + n for PLOTn.
inline constexpr std::int32_t c_nPlot5ID = 168;
inline constexpr std::int32_t c_nPlot99ID = 262;

inline constexpr TLibraryFunctionEntry c_arPlotFunctions[] = {
    {0, plotlib::Plot1, 1},
    {28, plotlib::Plot1, 1},
    {18, plotlib::Plot2, 1},
    {19, plotlib::Plot3, 1},
    {20, plotlib::Plot4, 1},
    {263, plotlib::PlotN, 2},
    {322, plotlib::PlotCandle, 7},
    {264, plotlib::PlotText, 5},
    {5, plotlib::PaintBar, 1},
    {141, plotlib::NoPlot, 1},
    {136, plotlib::SetPlotWidth, 2},
    {137, plotlib::GetPlotWidth, 1},
    {139, plotlib::SetPlotColor, 2},
    {140, plotlib::GetPlotColor, 1},
    {268, plotlib::SetPlotType, 2},
    {275, plotlib::SetPlotStyle, 2},
    {266, plotlib::VerticalLine, 2},
    {310, plotlib::VerticalLineCustom, 9},
    {267, plotlib::HorizontalLine, 2},
    {315, plotlib::HorizontalLineCustom, 12},
    {304, plotlib::HorizontalLineDates, 10},
    {314, plotlib::HorizontalLineDates, 10},
    {318, plotlib::LineSegment, 13},
    {319, plotlib::XRay, 6},
    {29, plotlib::Alert, 1},
    {30, plotlib::Select, 0},
    {279, plotlib::ConsoleLog, 2},
    {166, plotlib::GraphicOffset, 0},
    {167, plotlib::GraphicInterval, 0},
    {135, plotlib::BarType, 0},
    {138, plotlib::BarsPerDay, 0},
    {313, plotlib::AssetHasValue, 1},
};

inline constexpr auto c_arNumberedPlotFunctions = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<TLibraryFunctionEntry, sizeof...(I)>{
      {{c_nPlot5ID + static_cast<std::int32_t>(I), plotlib::PlotLine<4 + static_cast<std::int32_t>(I)>, 1}...}};
}
(std::make_index_sequence<c_nPlot99ID - c_nPlot5ID + 1>{});

}  // namespace velmar
