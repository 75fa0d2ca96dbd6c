// The end-of-bar evaluator of a trading strategy: decides which pending orders fill on the execution bar and in which
// order, along the bar's open-high-low-close path or tick by tick on the price-action series, and queues them. It works
// on the strategy's thread through the strategy's own context; the strategy owns it and the pending list it walks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/market/serie_identifier.h"
#include "model/market/strategy_records.h"

namespace velmar {

using TTradeStgList = std::vector<std::unique_ptr<TradeStgRec>>;

// What the evaluator needs of its strategy.
class ILanguageEndLoopingContext {
 public:
  virtual void QueueOrderToSend(const TQuoteIdentifier& qid, std::int32_t nBarPos, double dPrice, std::int64_t nQtd,
                                OrderType otType, bool bDefault, bool bFakeCover, bool bFromRisk) = 0;
  virtual CanExecuteType CanExecuteExit(const OrderStgRec& exitOrder, const TQuoteIdentifier& qidPos, double& dPrice,
                                        std::int32_t nBarPos) = 0;
  virtual CanExecuteType CanExecuteBuyLimit(double sLimit, const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                            double& dPrice, bool bIsCover, bool bSentFakeCover) = 0;
  virtual CanExecuteType CanExecuteSellShortLimit(double sLimit, const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                                  double& dPrice, bool bIsCover, bool bSentFakeCover) = 0;
  virtual CanExecuteType CanExecuteBuyStopLimit(double sLimit, double sStop, const TQuoteIdentifier& qidPos,
                                                std::int32_t nBarPos, double& dPrice, bool bIsCover,
                                                bool bSentFakeCover, bool bFromRisk) = 0;
  virtual CanExecuteType CanExecuteSellShortStopLimit(double sLimit, double sStop, const TQuoteIdentifier& qidPos,
                                                      std::int32_t nBarPos, double& dPrice, bool bIsCover,
                                                      bool bSentFakeCover, bool bFromRisk) = 0;
  virtual CanExecuteType CanExecuteAtMarket(double& dPrice, const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                            TradeSide tsSide, bool bIsCover) = 0;
  virtual TQuoteIdentifier ExecutionQuoteID(std::int32_t nBarPos) = 0;
  virtual double ExecutionPrice(std::int32_t nBarPos, std::int32_t nItem) = 0;
  virtual void RenkoBrickPrice(double& dPrice, std::int32_t nBarPos) = 0;
  virtual double ApplySlippage(std::int32_t nBarPos, OrderType otOrder, double dPrice) = 0;
  virtual double AskSpread(OrderType otOrder) = 0;
  virtual void SetOrderByRisk(bool Value) = 0;
  virtual void SetActualLine(std::int32_t nLine) = 0;
  virtual TSerieLevel GetSerieLevel() = 0;
  virtual bool ExecuteOnPriceAction() = 0;
  virtual bool SeekPriceAction(std::int32_t nBarPos) = 0;
  virtual TDateTime PriceActionLimitDate(std::int32_t nBarPos) = 0;
  virtual void SkipPriceActionTo(TDateTime dtLimit) = 0;
  // False at the end of the price-action series.
  virtual bool NextPriceActionTick() = 0;
  virtual TDateTime PriceActionTickDate() = 0;
  virtual bool IsOffExchangeTick() = 0;
  virtual double PriceActionTickPrice() = 0;
  virtual std::int64_t PriceActionTickQty() = 0;
  virtual bool GetRevaluateCovers() = 0;
  virtual double GetLastAvgExecPrice() = 0;
  virtual double GetLastAvgExecPriceSlip() = 0;
  virtual std::int32_t GetSerieCount() = 0;
  virtual bool GetHasUpdateCovers() = 0;
  virtual void DropStaleExits(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) = 0;

 protected:
  ~ILanguageEndLoopingContext() = default;
};

class TLanguageEndLoopingPendingOrdersExecutor {
 public:
  // Both outlive the evaluator.
  TLanguageEndLoopingPendingOrdersExecutor(ILanguageEndLoopingContext& a_Context, TTradeStgList& a_lstPendingOrders)
      : m_Context(a_Context), m_lstPendingOrders(a_lstPendingOrders) {}

  void Execute(const TQuoteIdentifier& a_qidPos, std::int32_t a_nBarPos);

 private:
  // A walk to P2 (-1: without bound).
  void WalkDown(double P1, double P2);
  void WalkUp(double P1, double P2);
  void FindRiskExits(double P1, double P2, bool bDown);
  // dPrice takes the fill price when the exit fills.
  bool RiskExitFills(const TradeStgRec& record, double P1, double P2, bool bDown, double& dPrice);
  // Queues the record at position i and takes it out of the list.
  void ExecuteRecord(std::size_t& i, double P1, bool bDown, bool& bRemoved);
  bool RiskFirst(const TradeStgRec& risk, const TradeStgRec& current, bool bDown, double dCurrent, double dRisk);
  void QueueRiskExit(bool bGoal);
  void QueueExit(const TradeStgRec& record, double dPrice);
  void RemoveAt(std::size_t i);
  void RunBarPath();
  void RunPriceActionPath();
  bool EntryFills(const TradeStgRec& record, double& dPrice);
  void QueueEntry(const TradeStgRec& record, double dPrice);

  ILanguageEndLoopingContext& m_Context;
  TTradeStgList& m_lstPendingOrders;
  bool m_bExecLossRisk = false;
  bool m_bExecGoalRisk = false;
  TradeStgRec* m_itTradeLossFromRisk = nullptr;
  TradeStgRec* m_itTradeGoalFromRisk = nullptr;
  double m_dPriceLossRisk = 0;
  double m_dPriceGoalRisk = 0;
  std::int32_t m_nIndexLossRisk = -1;
  std::int32_t m_nIndexGoalRisk = -1;
  TQuoteIdentifier m_qidPos;
  std::int32_t m_nBarPos = 0;
};

}  // namespace velmar
