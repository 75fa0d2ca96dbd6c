// The receivers that the owner of a Strix machine attaches to it: what the built-ins of a program hand their plots,
// drawings, alerts, selections, texts and orders to, and the trade strategy that simulates the orders. Each is called
// on the thread that runs the machine; the owner keeps it alive while it is attached, and the machine never frees one.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/display_types.h"
#include "model/market/quote_identifier.h"

namespace velmar {

class TCustomLanguageVirtualMachine;
class TCustomSGDB;

// Plot lines are indexes 0 to 98 (line n of the program is n - 1); a position is the bar being run.
class IIndicatorStrategyInterface {
 public:
  virtual void SetPlotWidth(std::int32_t nPosition, std::int32_t nPlot, std::int32_t nWidth) = 0;
  // -1: no width for that line.
  virtual std::int32_t GetPlotWidth(std::int32_t nPosition, std::int32_t nPlot) = 0;
  virtual void SetPlotColor(std::int32_t nPosition, std::int32_t nPlot, TColor nColor) = 0;
  virtual TColor GetPlotColor(std::int32_t nPosition, std::int32_t nPlot) = 0;
  virtual void SetPlotType(std::int32_t nPlot, std::int32_t nType) = 0;
  virtual void SetPlotStyle(std::int32_t nPlot, std::int32_t nStyle) = 0;

 protected:
  ~IIndicatorStrategyInterface() = default;
};

class IColorStrategyEngineInterface {
 public:
  virtual void PaintBar(TColor nColor) = 0;

 protected:
  ~IColorStrategyEngineInterface() = default;
};

class IAlarmStrategyInterface {
 public:
  // The last two are always 0 here.
  virtual void Alert(std::int32_t nPosition, TColor nColor, std::int32_t nParam1, std::int32_t nParam2) = 0;

 protected:
  ~IAlarmStrategyInterface() = default;
};

class ISelectStrategyInterface {
 public:
  virtual void Select() = 0;

 protected:
  ~ISelectStrategyInterface() = default;
};

// Drawings. The instruction is the call site's place in the code, which tells one drawing of a program from another.
class IStudyStrategyInterface {
 public:
  virtual void VerticalLine(std::int32_t nDatePosition, std::int32_t nInstruction, TColor nColor,
                            std::int32_t nPosition) = 0;
  virtual void HorizontalLine(std::int32_t nInstruction, std::int32_t nPosition, double dPrice, TColor nColor) = 0;
  virtual void HorizontalLineCustom(std::int32_t nInstruction, std::int32_t nPosition, double dPrice, TColor nColor,
                                    std::int32_t nLineWidth, std::int32_t nStyle, const std::string& strText,
                                    std::int32_t nFontSize, std::int32_t nTextPosition, std::int32_t nStartPosition,
                                    std::int32_t nEndPosition, double dPriceVariation) = 0;
  virtual void VerticalLineCustom(std::int32_t nInstruction, std::int32_t nPosition, TColor nColor,
                                  std::int32_t nLineWidth, std::int32_t nStyle, const std::string& strText,
                                  std::int32_t nFontSize, std::int32_t nTextPosition, double dPriceTop,
                                  double dPriceBottom, bool bPaintRegion) = 0;
  virtual void LineSegment(std::int32_t nStartPosition, std::int32_t nEndPosition, double dPriceStart, double dPriceEnd,
                           std::int32_t nInstruction, std::int32_t nPosition, TColor nColor, std::int32_t nLineWidth,
                           std::int32_t nStyle, const std::string& strText, std::int32_t nFontSize,
                           std::int32_t nTextPosition, bool bExtrapolate) = 0;
  virtual void PlotCandle(std::int32_t nInstruction, std::int32_t nPosition, double dOpen, double dHigh, double dLow,
                          double dClose, TColor nColorPositive, TColor nColorLow, TColor nColorBorder) = 0;

 protected:
  ~IStudyStrategyInterface() = default;
};

class ITextStrategyEngineInterface {
 public:
  virtual void AddText(std::int32_t nPosition, TColor nColor, const std::string& strText, std::int32_t nTextPosition,
                       std::int32_t nFontSize, double dPrice) = 0;

 protected:
  ~ITextStrategyEngineInterface() = default;
};

// The machine's view of the strategy that simulates a program's orders. Every verb and query takes the quote
// identifier and index of the bar being run. bDefault: the program gave no quantity; bFakeCover: an exit that the
// runtime placed itself.
class ITradeStrategyEngineInterface {
 public:
  virtual TCustomLanguageVirtualMachine* GetVirtualMachine() = 0;
  virtual bool SendOrder(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                         std::int64_t nQtd, std::int64_t nOrderSide, std::int64_t nOrdertype) = 0;
  virtual bool BuyLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                        bool bDefault, bool bCanReversePosition) = 0;
  virtual bool SellShortLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                              bool bDefault, bool bCanReversePosition) = 0;
  virtual bool BuyToCoverLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                               bool bDefault, bool bFakeCover) = 0;
  virtual bool SellToCoverLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                                bool bDefault, bool bFakeCover) = 0;
  virtual bool BuyStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                       std::int64_t nQtd, bool bDefault, bool bCanReversePosition) = 0;
  virtual bool SellShortStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                             std::int64_t nQtd, bool bDefault, bool bCanReversePosition) = 0;
  virtual bool BuyToCoverStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                              std::int64_t nQtd, bool bDefault, bool bFakeCover) = 0;
  virtual bool SellToCoverStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                               std::int64_t nQtd, bool bDefault, bool bFakeCover) = 0;
  virtual bool BuyAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd, bool bDefault) = 0;
  virtual bool SellShortAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                 bool bDefault) = 0;
  virtual bool BuyToCoverAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                  bool bDefault, bool bFakeCover) = 0;
  virtual bool SellToCoverAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                   bool bDefault, bool bFakeCover) = 0;
  virtual bool ClosePosition(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool ReversePosition(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool CancelPendingOrders(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int32_t NumberOfPendingOrders(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool HasPendingOrders(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool IsBought(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool IsSold(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual double BuyPrice(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual double SellPrice(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool HasPosition(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int64_t PositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int64_t BuyPositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int64_t SellPositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int64_t PositionQty(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int64_t BuyPositionQty(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual std::int64_t SellPositionQty(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual double Price(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual bool XRay(const std::string& strValue, bool bValue, double dValue, TColor clColorOff, TColor clColorOn,
                    const std::string& strGroup) = 0;
  virtual double DailyResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) = 0;
  virtual double OpenResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual double GetOpenResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual void ResetTrades() = 0;
  virtual void ClearTradesFrom(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  // Before the first and after the last instruction of a bar.
  virtual void OnBeginLooping(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual void OnEndLooping(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  // Before every built-in call: the call's place in the code, which each order records.
  virtual void SetLine(std::int32_t nLine) = 0;
  virtual void ConsoleLog(const TQuoteIdentifier& qidPos, const std::string& strMessage, TColor clText) = 0;
  virtual double LastTradeResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;
  virtual double AvgTradesResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) = 0;
  virtual double AvgTradesResultDaily(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) = 0;
  virtual double AutomationResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) = 0;

 protected:
  ~ITradeStrategyEngineInterface() = default;
};

// Told by the machine when it creates or lets go of a series that a strategy should follow (another asset's price
// series, an indicator). The colour, trade, alarm, text and select strategies that implement it are told in that
// order; the series lasts for the call and, after OnDelIndicator, is freed.
class IStrategyIndicatorNotifiable {
 public:
  virtual void OnAddIndicator(TCustomSGDB& Indicator, std::int32_t nPriority) = 0;
  virtual void OnDelIndicator(TCustomSGDB& Indicator) = 0;

 protected:
  ~IStrategyIndicatorNotifiable() = default;
};

}  // namespace velmar
