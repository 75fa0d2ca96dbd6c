// The runtime of a trading Strix program: simulates its orders over the bars of its price series. The program's order
// verbs place orders; those that fill at once are queued and become trades at the end of the bar, the others wait as
// pending orders until the end-of-bar evaluator fills them or they lapse. It keeps positions, results and the day's
// figures, applies the run configuration (window, direction, largest position, daily gain goal and loss limit, close
// time) and runs a bar a second time to judge the exits of a position opened within it. Runs on the thread of its
// price series (the connector thread), locks nothing, and owns its trades, orders, evaluator and helper series.
//
// The bodies: language_trade_strategy.cpp (creation, runs over the series, configuration), _orders.cpp (verbs and
// the order book), _fills.cpp (fill rules), _positions.cpp (positions, results, signals), _end_of_bar.cpp (the end of
// a bar) and _restrictions.cpp (the sending gate, risk exits and the per-bar protocol).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "indicators/framework/language_roteamento_data_types.h"
#include "strategy/runtime/basic_strategy.h"
#include "strategy/runtime/language_end_looping_executor.h"

namespace velmar {

// The class handles both types through pointers alone, so forward declarations are enough here and
// their headers stay out of this one.
class TCustomAsset;
class TRotConfigManager;

// An order can pass through four lists: m_lstPendingOrders while it waits, m_lstToSendOrder once
// it fills, m_lstOpenTrades for the quantity it opens and m_lstClosedTrades for what has been
// closed. The program's interface and the evaluator's context are both served by this one object,
// so a value set through one interface is at once seen through the other.
class TLanguageTradeStrategy : public TBasicStrategy,
                               public ITradeStrategyEngineInterface,
                               public ITradeStrategyInterface,
                               public ILanguageEndLoopingContext {
 public:
  // A trade opened (bOpen) or closed at bar nBarPos.
  using TNewTradeEvent =
      std::function<void(TLanguageTradeStrategy& Sender, const TradeStgRec& itTrade, bool bOpen, std::int32_t nBarPos)>;
  // The trades after qidStart were taken back (the null quote: all of them).
  using TDelTradeEvent = std::function<void(TLanguageTradeStrategy& Sender, const TQuoteIdentifier& qidStart)>;

  // The series must outlive the strategy. Settings is where the start-up publishes the routing settings, read when
  // used, since they come and go on their own.
  static std::unique_ptr<TLanguageTradeStrategy> Create(TCustomPriceSGDB* a_pdbData,
                                                        std::unique_ptr<TLanguageFunctionDescription> Description,
                                                        bool bAddNotifiable, std::int32_t nPriority,
                                                        TRotConfigManager* const& Settings);
  // Defined out of line, so the types held by the unique_ptr members need to be complete only
  // where the body stands.
  ~TLanguageTradeStrategy() override;

  // Overrides of the base.
  void CreateVirtualMachine() override;
  using TBasicStrategy::OnNewData;
  // Declaring this override alone would hide any other OnNewData overloads of the base; the using
  // declaration above keeps them callable through this class.
  void OnNewData(const TCustomSGDB* Sender, std::int32_t nStart, TDataChangeAction atType) override;
  void OnLoadingProgress(TCustomSGDB& Sender) override;
  void OnChangeFunction(const std::string& strName, FunctionTypeSet FunctionType) override;

  // The sending gate of every new order. Sender is not used; side 0 buy, 1 sell; kind otReverse for the reversal of
  // a trade, otUnknown for a new order.
  virtual bool CanSendOrder(const TBasicStrategy* Sender, std::uint8_t nSide, const TQuoteIdentifier& qidPos,
                            std::int32_t nBarPos, std::int64_t nQtd, OrderType kind);
  // The end of a bar calls this with true before the evaluator runs. A second run calls it again
  // with false once the queue has been turned into trades, and ProcessWaitingToClose follows, so a
  // close requested by then still happens in the same bar.
  void CheckApplyRestrictions(std::int32_t nPos, bool bSendOrderFromRisk);

  // ITradeStrategyEngineInterface
  TCustomLanguageVirtualMachine* GetVirtualMachine() override { return m_VM.get(); }
  // The stop price comes before the limit price, as in the stop verbs below. Both are doubles, so
  // swapped arguments compile without a warning.
  bool SendOrder(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit, std::int64_t nQtd,
                 std::int64_t nOrderSide, std::int64_t nOrdertype) override;
  bool BuyLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd, bool bDefault,
                bool bCanReversePosition) override;
  bool SellShortLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                      bool bDefault, bool bCanReversePosition) override;
  bool BuyToCoverLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                       bool bDefault, bool bFakeCover) override;
  bool SellToCoverLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd,
                        bool bDefault, bool bFakeCover) override;
  bool BuyStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit, std::int64_t nQtd,
               bool bDefault, bool bCanReversePosition) override;
  bool SellShortStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                     std::int64_t nQtd, bool bDefault, bool bCanReversePosition) override;
  bool BuyToCoverStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                      std::int64_t nQtd, bool bDefault, bool bFakeCover) override;
  bool SellToCoverStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                       std::int64_t nQtd, bool bDefault, bool bFakeCover) override;
  bool BuyAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd, bool bDefault) override;
  bool SellShortAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                         bool bDefault) override;
  bool BuyToCoverAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd, bool bDefault,
                          bool bFakeCover) override;
  bool SellToCoverAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd, bool bDefault,
                           bool bFakeCover) override;
  bool ClosePosition(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  bool ReversePosition(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  bool CancelPendingOrders(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int32_t NumberOfPendingOrders(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  bool HasPendingOrders(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  bool IsBought(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  bool IsSold(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  double BuyPrice(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  double SellPrice(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  bool HasPosition(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int64_t PositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int64_t BuyPositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int64_t SellPositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int64_t PositionQty(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int64_t BuyPositionQty(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  std::int64_t SellPositionQty(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  double Price(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  // Has no effect on the simulation; it ignores its arguments and answers true so that the program
  // goes on.
  bool XRay(const std::string&, bool, double, TColor, TColor, const std::string&) override { return true; }
  double DailyResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) override;
  double OpenResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  double GetOpenResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  void ResetTrades() override;
  void ClearTradesFrom(const TQuoteIdentifier& qid, std::int32_t nBarPos) override;
  void OnBeginLooping(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  // Ends the first run of a bar as well as the second; m_bOnRevaluateCovers tells it which of the
  // two is ending.
  void OnEndLooping(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  // Writes the same field as SetActualLine, so the program's side and the evaluator share one
  // current line and the last writer wins.
  void SetLine(std::int32_t nLine) override { m_nActualLine = nLine; }
  // Descendants may show the text.
  void ConsoleLog(const TQuoteIdentifier&, const std::string&, TColor) override {}
  double LastTradeResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;
  double AvgTradesResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) override;
  double AvgTradesResultDaily(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) override;
  double AutomationResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, bool bOpenResult) override;

  // ITradeStrategyInterface
  std::string Name() override { return TBasicStrategy::Name(); }
  bool GetSignal(const TQuoteIdentifier& qidPos, std::vector<std::unique_ptr<SignalStgRec>>& lstSignals) override;
  void GetValues(double& dAvgPrice, std::int64_t& nBuyQtd, double& dDif) override;
  void GetValuesOCO(std::vector<std::unique_ptr<SignalStgRec>>& lstTrades) override;
  TBytes& ToStream(TBytes& a_Stream, std::int32_t& nStart) override;
  void ShowProperties() override {}
  // The call names the base class because an unqualified call would find this override again and
  // recurse without end. The same holds for the other forwarders of this group.
  void AddNotifiable(ILanguageStrategyNotifiable* a_Notifiable) override {
    TBasicStrategy::AddNotifiable(a_Notifiable);
  }
  void RemoveNotifiable(const ILanguageStrategyNotifiable* a_Notifiable) override {
    TBasicStrategy::RemoveNotifiable(a_Notifiable);
  }
  // Lets a holder of the interface reach the strategy as its base class; the reference lives only
  // as long as this object.
  TBasicStrategy& GetObject() override { return *this; }
  TLanguageFunctionDescription* FunctionDescription() override { return TBasicStrategy::FunctionDescription(); }
  bool Loading() override { return TBasicStrategy::Loading(); }
  std::int32_t LoadingProgress() override { return TBasicStrategy::LoadingProgress(); }
  std::int32_t GetModalResponse() override { return 1; }
  bool GetLoadError() override { return m_bLoadError; }

  // ILanguageEndLoopingContext
  void QueueOrderToSend(const TQuoteIdentifier& qid, std::int32_t nBarPos, double dPrice, std::int64_t nQtd,
                        OrderType otType, bool bDefault, bool bFakeCover, bool bFromRisk) override;
  CanExecuteType CanExecuteExit(const OrderStgRec& exitOrder, const TQuoteIdentifier& qidPos, double& dPrice,
                                std::int32_t nBarPos) override;
  CanExecuteType CanExecuteBuyLimit(double sLimit, const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double& dPrice,
                                    bool bIsCover, bool bSentFakeCover) override;
  CanExecuteType CanExecuteSellShortLimit(double sLimit, const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                          double& dPrice, bool bIsCover, bool bSentFakeCover) override;
  // The limit comes before the stop here, the reverse of the verbs such as BuyStop. Check the
  // order at each call, since the compiler cannot tell two doubles apart.
  CanExecuteType CanExecuteBuyStopLimit(double sLimit, double sStop, const TQuoteIdentifier& qidPos,
                                        std::int32_t nBarPos, double& dPrice, bool bIsCover, bool bSentFakeCover,
                                        bool bFromRisk) override;
  CanExecuteType CanExecuteSellShortStopLimit(double sLimit, double sStop, const TQuoteIdentifier& qidPos,
                                              std::int32_t nBarPos, double& dPrice, bool bIsCover, bool bSentFakeCover,
                                              bool bFromRisk) override;
  CanExecuteType CanExecuteAtMarket(double& dPrice, const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                    TradeSide tsSide, bool bIsCover) override;
  // A close or reversal requested by the program ends its trades at this quote, and the same quote
  // decides which open trades are old enough to be closed.
  TQuoteIdentifier ExecutionQuoteID(std::int32_t nBarPos) override;
  double ExecutionPrice(std::int32_t nBarPos, std::int32_t nItem) override;
  // Changes dPrice in place. The end of the bar calls it straight after ExecutionPrice, so that
  // the price compared with stops and the price of a requested close are obtained in the same way.
  void RenkoBrickPrice(double& dPrice, std::int32_t nBarPos) override;
  // The order type tells the direction of the trade: closing a buy passes otSellToCoverAtMarket,
  // closing a sell passes otBuyToCoverAtMarket.
  double ApplySlippage(std::int32_t nBarPos, OrderType otOrder, double dPrice) override;
  double AskSpread(OrderType otOrder) override;
  // The flag is handed on as bFromRisk when ExecuteRiskCover tests a stop, so it must be set
  // before that test.
  void SetOrderByRisk(bool Value) override { m_bOrderByRisk = Value; }
  void SetActualLine(std::int32_t nLine) override { m_nActualLine = nLine; }
  TSerieLevel GetSerieLevel() override;
  bool ExecuteOnPriceAction() override { return m_dgConfigs.bExecuteonPriceAction; }
  bool SeekPriceAction(std::int32_t nBarPos) override;
  TDateTime PriceActionLimitDate(std::int32_t nBarPos) override;
  void SkipPriceActionTo(TDateTime dtLimit) override;
  bool NextPriceActionTick() override;
  TDateTime PriceActionTickDate() override;
  bool IsOffExchangeTick() override;
  double PriceActionTickPrice() override;
  std::int64_t PriceActionTickQty() override;
  bool GetRevaluateCovers() override { return m_bRevaluateCovers; }
  // Meaningful as an average only outside the queue loop of ExecuteEndOfBar. Inside the loop the
  // field holds a signed sum of quantity times price.
  double GetLastAvgExecPrice() override { return m_dLastAvgExecPrice; }
  double GetLastAvgExecPriceSlip() override { return m_dLastAvgExecPriceSlip; }
  std::int32_t GetSerieCount() override;
  bool GetHasUpdateCovers() override { return m_bHasUpdateCovers; }
  void DropStaleExits(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) override;

  // Properties.
  // The machine's last run-time error; empty without a machine.
  std::string execError() const;
  std::int32_t OpenTradeCount() const { return static_cast<std::int32_t>(m_lstOpenTrades.size()); }
  std::int32_t CloseTradeCount() const { return static_cast<std::int32_t>(m_lstClosedTrades.size()); }
  // There is one handler, so a second call replaces the first and an empty function switches the
  // notice off. For an opened trade it is called from inside the loop over the queued orders,
  // after the trade has joined the open list but before the bar's average prices are worked out.
  void SetOnNewTrade(TNewTradeEvent Value) { m_OnNewTrade = std::move(Value); }
  void SetOnClearTrades(TDelTradeEvent Value) { m_OnClearTrades = std::move(Value); }
  bool RevaluateCovers() const { return m_bRevaluateCovers; }
  // The second run of a bar is under way.
  bool OnRevaluateCovers() const { return m_bOnRevaluateCovers; }
  const TDebugConfigurations& Configs() const { return m_dgConfigs; }
  void SetConfigs(const TDebugConfigurations& Value);
  bool Enabled() const { return m_bEnabled; }
  // The lists, for the chart side and for checks.
  const TTradeStgList& OpenTrades() const { return m_lstOpenTrades; }
  // This and the neighbouring getters return the live lists, not copies. The end of a bar adds and
  // erases elements, so keep no iterator or element reference across it.
  const TTradeStgList& ClosedTrades() const { return m_lstClosedTrades; }
  const TTradeStgList& PendingOrders() const { return m_lstPendingOrders; }
  // Empty after an end of bar, because ExecuteEndOfBar clears the queue once it has gone through
  // it, including the orders it skipped.
  const std::vector<OrderStgRec>& OrdersToSend() const { return m_lstToSendOrder; }
  // Dereferences without a test, so m_pInfoClosedTrades must be set before the first call.
  const TInfoClosedTradesToExecution& ClosedTradesInfo() const { return *m_pInfoClosedTrades; }
  // May be null; callers test it first, as ProcessWaitingToClose does.
  TCustomPriceSGDB* PriceActionSerie() const { return m_pdbPriceAction.get(); }

 protected:
  // Protected, so an object comes from Create or from a descendant. Settings is kept as a
  // reference to the caller's pointer variable, which must therefore outlive the strategy; a
  // temporary pointer would leave the reference dangling.
  TLanguageTradeStrategy(TCustomPriceSGDB* a_pdbData, std::unique_ptr<TLanguageFunctionDescription> Description,
                         bool bAddNotifiable, std::int32_t nPriority, TRotConfigManager* const& Settings);

  // The machine with the receivers of this strategy; the descendants add theirs.
  void AttachReceivers(TLanguageVirtualMachine& vm);
  // Around the last bars the machine saves its state before a bar, or restores the state it saved.
  void SaveOrRestoreMachine(std::int32_t i, std::int32_t nCount, bool bBeforeSave);
  // The bar runs again when the exits of a position opened within it must be judged.
  void RunSecondTime(std::int32_t i);
  const TQuoteIdentifier& LastEvaluated() const { return m_qidLastEvaluated; }
  void SetLastEvaluated(const TQuoteIdentifier& Value) { m_qidLastEvaluated = Value; }

 private:
  // language_trade_strategy.cpp
  TCustomPriceSGDB* MachinePriceSerie() const;
  TCustomAsset* Asset() const;
  void CreatePriceActionSerie();

  // _orders.cpp
  void ResolveOrderQty(std::int64_t& nQtd, bool bDefault, bool bExit);
  std::int64_t CoverBeforeOpposite(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                                   std::int64_t nQtd, std::int32_t nSide, std::int32_t nKind, bool& bSent);
  std::int64_t ExposedCoverQty(std::uint8_t nSideFlag, OrderType otEntry);
  std::int64_t GetExposedOrdersQty(std::uint8_t a_Side);
  bool EntryLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit, std::int64_t nQtd, bool bDefault,
                  bool bCanReversePosition, TradeSide side);
  bool EntryStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit, std::int64_t nQtd,
                 bool bDefault, bool bCanReversePosition, TradeSide side);
  bool EntryAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd, bool bDefault,
                     TradeSide side);
  bool ExitLimitOrStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                       std::int64_t nQtd, bool bDefault, bool bFakeCover, OrderType otType);
  bool ExitAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd, bool bDefault,
                    bool bFakeCover, TradeSide side);
  double MarketPrice(std::int32_t nBarPos);
  std::int32_t AddPendingOrder(OrderType otType, const TQuoteIdentifier& qid, bool bFakeCover, bool bDefault,
                               std::int32_t nBarPos, double dStop, double dLimit, std::int64_t nQtd);
  std::int32_t FindPendingExit(std::int32_t nLine, bool bIsCover, std::int64_t nQtd, OrderType otType, TradeSide Side);
  TradeStgRec* FindPendingExitByLine(std::int32_t nLine);
  // The end of the bar passes true after a risk cover has been carried out and the rest of the
  // queue given up.
  void DropPendingOrders(bool bAll);
  // Called when the end of the bar leaves no position, since an exit would then have nothing to
  // close.
  void DropAllExits();
  // Called right after the evaluator, so a risk exit gets one evaluation and is placed anew at the
  // next bar if it still applies.
  void DropRiskPendingOrders();
  void ReactivatePendingExit(const OrderStgRec* order);
  bool IsLastBar(std::int32_t nBarPos);

  // _fills.cpp
  bool IsDailyOrLonger();
  bool IsRenko();
  bool IsIntraday() { return !IsDailyOrLonger(); }
  std::int32_t ExecutionBar(std::int32_t i);
  std::int32_t ExecutionIndex(std::int32_t i);
  double RoundToIncrement(double dValue);
  double BarItem(std::int32_t nPos, std::int32_t nItem);
  bool IsBlockedBar(std::int32_t i);
  bool BuyLimitReached(double p, double x) const;
  bool SellLimitReached(double p, double x) const;
  // Gives the start price of an opened trade and the end price of a closed one. The order's own
  // dLimit stays as the price without slippage, and the two averages of the bar are kept apart on
  // that basis.
  double FillPriceWithSlippage(const OrderStgRec& order);
  enum class TCheckStart : std::uint8_t { Fail, Revaluate, Go };
  TCheckStart StartCheck(TradeSide side, bool bIsCover, bool bSentFakeCover, const TQuoteIdentifier& qidPos,
                         std::int32_t nBarPos);
  CanExecuteType CanExecuteLimitOnRevaluate(TradeSide tsSide, double sLimit, const TQuoteIdentifier& qidPos,
                                            std::int32_t nBarPos, double& dPrice, bool bIsStop);
  CanExecuteType CanExecuteStopOnRevaluate(TradeSide tsSide, double sLimit, double sStop,
                                           const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double& dPrice);
  CanExecuteType CanExecuteAtMarketOnRevaluate(double& dPrice, const TQuoteIdentifier& qidPos, std::int32_t nBarPos);
  struct TRevaluationBar {
    double C, O, H, L, Ob, s, E;
  };
  TRevaluationBar RevaluationBar(TradeSide tsSide, std::int32_t nBarPos);

  // _positions.cpp
  std::int64_t RecalculatePosition();
  double AveragePrice(TradeSide side, std::int32_t nBarPos);
  double PointValue(double q);
  double PreviousDailyClose(const TQuoteIdentifier& qid);
  double ReferencePrice(const TQuoteIdentifier& qid, std::int32_t nBarPos);
  double AvgOpenPrice(std::int32_t nBarPos);
  double TradeResult(const TradeStgRec& trade);
  void AddClosedResult(const TradeStgRec& trade);
  void TakeClosedResult(const TradeStgRec& trade);
  void UpdateDayReport(TradeStgRec& trade);
  bool GetOpenResult(std::int32_t nBarPos, double& a_dResult);
  bool GetOpenResultGeneral(std::int32_t nBarPos, double& a_dResult);
  // The open position's result at the bar's close, from the price that Entry gives; false without a position.
  bool OpenResultFrom(double (TLanguageTradeStrategy::*Entry)(const TQuoteIdentifier&, std::int32_t),
                      std::int32_t nBarPos, double& a_dResult);
  struct TDayStats {
    double dResult = 0, dMaxGain = 0, dMaxLoss = 0;
  };
  TDayStats DayResultStats(std::int32_t nBarPos, bool bNoRevaluationAdjust, bool bIncludeOpen);
  const TradeStgRec* NewestClosedOnDayOf(const TQuoteIdentifier& qid) const;
  // Takes ownership of the trade. The caller must already have removed it from m_lstOpenTrades and
  // filled in qidEnd, dEndPrice and osOrderCover.
  void CloseTrade(std::unique_ptr<TradeStgRec> trade, std::int32_t nBarPos);

  // _end_of_bar.cpp
  void ReviewNewExits(const TQuoteIdentifier& qidPos, std::int32_t nBarPos);
  // Turns everything decided during the bar into trades. ReviewNewExits must come first, because
  // the evaluator called in here works on the pending exits it leaves.
  void ExecuteEndOfBar(const TQuoteIdentifier& qidPos, std::int32_t nBarPos);
  // Returns the quantity of the order that found no opposite trade to close; zero means that the
  // order was used up. bClosedAll is written only when something is closed, so it otherwise keeps
  // the answer of an earlier order.
  std::int64_t CloseOpenTrades(const OrderStgRec& order, bool& bClosedAll);
  // Can run twice within one end of bar during a second run. It clears its request on entry, so
  // the second call acts only on a new request.
  void ProcessWaitingToClose(const TQuoteIdentifier& qidPos, std::int32_t nBarPos);
  // Must run before the queue is processed, because the market order it places is to become a
  // trade in the same bar.
  void ProcessWaitingToReverse(const TQuoteIdentifier& qidPos, std::int32_t nBarPos);
  // Tests a risk exit again after earlier orders of the queue may have changed the position. It
  // rewrites the quantity and limit of the order passed in, and the caller then fills with those
  // values. S is the signed quantity opened so far in the queue, buys positive.
  bool ExecuteRiskCover(OrderStgRec& order, const TQuoteIdentifier& qidPos, std::int64_t S, std::int32_t nBarPos);
  double WaitingExitPrice(std::int32_t nBarPos);
  // The trade must already be out of the open list. Q and P are worked out once by the caller, so
  // all trades closed by one request end at the same quote and start from the same price before
  // slippage.
  void CloseAtWaitingPrice(std::unique_ptr<TradeStgRec> trade, const TQuoteIdentifier& Q, std::int32_t nBarPos,
                           double P);

  // _restrictions.cpp
  void UpdateAbleToSendOrder(const TQuoteIdentifier& qidPos, std::int32_t nBarPos);
  // Called at the end of a first run only. The end of a second run clears the request instead,
  // which keeps a bar from being repeated without end.
  void UpdateRevaluateCovers();
  bool BeforeCloseTime(const TQuoteIdentifier& Q, bool bIntraday);
  void ZeroByRisk(const TQuoteIdentifier& Q, std::int32_t nBar, bool bByCloseTime);
  void ReenableOnNewDay(const TQuoteIdentifier& Q);
  // Both answers come back through the references: G stays true while the gain goal gives no
  // reason to exit, L while the loss limit gives none. The risk limit exit needs G false and the
  // risk stop needs L false.
  void GainLossOK(std::int32_t nPos, bool& G, bool& L);
  double GainValueInAssetCurrency();
  double LossValueInAssetCurrency();
  double ConvertViewCurrency(bool bToAsset, double dValue);
  // bForGain selects the gain goal; false selects the loss limit. A close forced by risk takes the
  // loss price unless the tick at the close time has already supplied one.
  double RiskExitPrice(std::int32_t nPos, bool bForGain);
  // Used for the gain exit, while the loss exit uses RoundDownToIncrement.
  double RoundUpToIncrement(double dValue);
  double RoundDownToIncrement(double dValue);
  // Takes the quote of the risk order, both when that order is carried out and when a pause by
  // gain makes the queue skip it.
  void DisableTrading(const TQuoteIdentifier& qid);

  std::unique_ptr<TCustomPriceSGDB> m_pdbDataDaily;
  // Null when there is no such series. ProcessWaitingToClose moves its current position with
  // GoToDate and then reads Close, so whoever reads the series afterwards must position it first.
  std::unique_ptr<TCustomPriceSGDB> m_pdbPriceAction;
  bool m_bHasUpdateCovers = false;
  bool m_bHasOCOPendingOnBegin = false;
  // The counterpart of m_dLastAvgExecPrice with slippage included. Both must be added up, divided
  // and cleared together, or they describe different sets of entries.
  double m_dLastAvgExecPriceSlip = 0;
  double m_dLastAvgExecPrice = 0;
  bool m_bAbleToSendOrder = false;
  bool m_bWaitNewDataPA = false;
  TVelmarTimer m_tmrUpdatePA;
  TTradeStgList m_lstClosedTrades;
  // New trades are appended and closing walks from the back, so the newest trades close first. The
  // order of the list therefore decides which entry price goes into a closed result.
  TTradeStgList m_lstOpenTrades;
  // The order of the list matters: when exits exceed the position, ReviewNewExits keeps the
  // earlier ones and removes the later ones.
  TTradeStgList m_lstPendingOrders;
  // Runs after the risk rules and before the queue is read, so the orders it queues become trades
  // in the same bar.
  TLanguageEndLoopingPendingOrdersExecutor m_endLoopingExecutor;
  // May be empty, so it is tested before each call.
  TNewTradeEvent m_OnNewTrade;
  TDelTradeEvent m_OnClearTrades;
  TQuoteIdentifier m_qidLastEvaluated;
  // OnEndLooping moves this only forward, and not on the last bar of the series.
  TQuoteIdentifier m_qidLastOnNewData;
  bool m_bEnabled = true;
  std::int64_t m_nLastPosition = 0;
  std::int64_t m_nCurrentPosition = 0;
  std::int32_t m_nCurrentBar = 0;
  // Asks for a second run of the bar. It is decided when the first run ends and cleared when the
  // second one ends.
  bool m_bRevaluateCovers = false;
  // Must stay set until ExecuteEndOfBar has returned, because that method does extra work on a
  // second run.
  bool m_bOnRevaluateCovers = false;
  // The highest qidUpdate among the orders taken from the queue; an older order leaves it
  // unchanged.
  TQuoteIdentifier m_qidLastSendToOpen;
  TQuoteIdentifier m_qidLastEvaluateCovers;
  // The value in the making; OnEndLooping copies it to m_qidLastEvaluateCovers, so during a run
  // that field still shows the state before the run.
  TQuoteIdentifier m_qidTempLastEvaluateCovers;
  // Processed in order of arrival, which decides both which order closes a trade first and what a
  // later cover still finds to close.
  std::vector<OrderStgRec> m_lstToSendOrder;
  // A request that waits for the end of the bar; no trade is touched until then.
  bool m_bWaitingToClose = false;
  // Handled after m_bWaitingToClose. If both are set, the close comes first and the reversal finds
  // only the trades it left open.
  bool m_bWaitingToReverse = false;
  TDebugConfigurations m_dgConfigs;
  TQuoteIdentifier m_qidTradeDisabled = TQuoteIdentifier::Invalid();
  // Affects only the price of a requested close, and lasts until the end of the run, when
  // OnEndLooping clears it.
  bool m_bZeroByRisk = false;
  // Makes a requested close look for the tick at the configured close time; it counts only when
  // the price action series exists and both execution on price action and closing on time are
  // configured.
  bool m_bZeroByCloseTime = false;
  std::int32_t m_nActualLine = -1;
  bool m_bLoadError = false;
  bool m_bOrderByRisk = false;
  // Lasts until the queue has been processed. While it is set, a risk limit cover only disables
  // trading and is not carried out, unless the queue has already closed every open trade.
  bool m_bPauseByGain = false;
  // Owned here and handed out by reference through ClosedTradesInfo.
  std::unique_ptr<TInfoClosedTradesToExecution> m_pInfoClosedTrades;
  // A reference to the pointer, not a copy of it, so each use sees the present settings object.
  // Read it anew and test for null each time instead of storing the pointer.
  TRotConfigManager* const& m_Settings;
};

}  // namespace velmar
