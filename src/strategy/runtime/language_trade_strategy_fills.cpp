// The fill rules of simulated orders: the bar values that judge an order on its execution bar, the spread and slippage
// added to fills, and the checks of limit, stop and market orders, also for the second run of a bar.
#include <cmath>
#include <string_view>

#include "indicators/framework/custom_price_sgdb.h"
#include "model/market/serie_items.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/runtime/language_trade_strategy_items.h"

namespace velmar {

using tradeitems::c_nClose;
using tradeitems::c_nHigh;
using tradeitems::c_nLow;
using tradeitems::c_nOpen;
using tradeitems::c_nVolume;
using tradeitems::MaxOf;
using tradeitems::MinOf;

namespace {

// The exchanges whose buy-side prices carry the ask spread.
constexpr std::string_view c_strSpreadExchanges = "MNRY\\`bdeghijlmntuvw";

}  // namespace

bool TLanguageTradeStrategy::IsDailyOrLonger() {
  const TSerieLevel level = GetSerieLevel();
  return level >= TSerieLevel::lvDay && level <= TSerieLevel::lvYear;
}

bool TLanguageTradeStrategy::IsRenko() { return GetSerieLevel() == TSerieLevel::lvRenko; }

std::int32_t TLanguageTradeStrategy::ExecutionBar(std::int32_t i) { return IsDailyOrLonger() ? i : i + 1; }

std::int32_t TLanguageTradeStrategy::ExecutionIndex(std::int32_t i) {
  if (IsDailyOrLonger()) return i;
  if (!m_pdbData || !m_pdbData->IsSingleTradeBase()) return i + 1;
  // On the raw trade series, the next regular trade.
  const std::int32_t count = m_pdbData->Count();
  for (std::int32_t j = i + 1; j < count; ++j) {
    if (!IsOffExchangeTradeType(m_pdbData->GetTradeTypeFromIndex(j))) return j;
  }
  return i + 1;
}

TQuoteIdentifier TLanguageTradeStrategy::ExecutionQuoteID(std::int32_t nBarPos) {
  TQuoteIdentifier qid;
  if (!m_pdbData || !m_pdbData->GetBasicQuoteID(ExecutionBar(nBarPos), qid)) return {};
  return qid;
}

double TLanguageTradeStrategy::BarItem(std::int32_t nPos, std::int32_t nItem) {
  double value = 0;
  if (m_pdbData) m_pdbData->GetBasicItem(nPos, value, nItem);
  return value;
}

// Halves go to even. An increment of 0 leaves the value as it is.
double TLanguageTradeStrategy::RoundToIncrement(double dValue) {
  const double increment = m_pdbData ? m_pdbData->GetPriceIncrement() : 1.0;
  if (!(increment > 0)) return dValue;
  return std::nearbyint(dValue / increment) * increment;
}

double TLanguageTradeStrategy::ExecutionPrice(std::int32_t nBarPos, std::int32_t nItem) {
  if (IsDailyOrLonger()) return RoundToIncrement(BarItem(nBarPos, nItem));
  if (nItem == c_nClose && !m_bOnRevaluateCovers && !IsRenko()) nItem = c_nOpen;
  return RoundToIncrement(BarItem(ExecutionIndex(nBarPos), nItem));
}

void TLanguageTradeStrategy::RenkoBrickPrice(double& dPrice, std::int32_t nBarPos) {
  if (IsRenko()) dPrice = RoundToIncrement(BarItem(nBarPos, c_nClose));
}

bool TLanguageTradeStrategy::IsBlockedBar(std::int32_t i) { return IsRenko() && BarItem(i, c_nVolume) == 0; }

double TLanguageTradeStrategy::AskSpread(OrderType otOrder) {
  if (!m_VM || !m_pdbData) return 0;
  const auto exchange = static_cast<char>(m_pdbData->GetAssetID().nBolsa);
  if (exchange == 0 || c_strSpreadExchanges.find(exchange) == std::string_view::npos) return 0;
  return IsBuySideOrder(otOrder) ? m_dgConfigs.dSpreadAskTicks : 0;
}

double TLanguageTradeStrategy::ApplySlippage(std::int32_t nBarPos, OrderType otOrder, double dPrice) {
  if (!m_VM || !m_VM->DataSerie()) return dPrice;
  const double T = m_VM->DataSerie()->GetPriceIncrement();
  if (IsBuySideOrder(otOrder))
    return MinOf(ExecutionPrice(nBarPos, c_nHigh) + AskSpread(otOrder), dPrice + T * m_dgConfigs.dSlippage);
  return MaxOf(ExecutionPrice(nBarPos, c_nLow), dPrice - T * m_dgConfigs.dSlippage);
}

double TLanguageTradeStrategy::FillPriceWithSlippage(const OrderStgRec& order) {
  if ((IsMarketOrder(order.otOrder) || IsStopOrder(order.otOrder)) && m_VM && m_VM->DataSerie())
    return ApplySlippage(order.nSeriePos, order.otOrder, order.dLimit);
  return order.dLimit;
}

bool TLanguageTradeStrategy::BuyLimitReached(double p, double x) const {
  return p > x || (p == x && m_dgConfigs.bExecuteAtLimits) || std::isnan(p) || std::isnan(x);
}

bool TLanguageTradeStrategy::SellLimitReached(double p, double x) const {
  return p < x || (p == x && m_dgConfigs.bExecuteAtLimits) || std::isnan(p) || std::isnan(x);
}

TLanguageTradeStrategy::TCheckStart TLanguageTradeStrategy::StartCheck(TradeSide side, bool bIsCover,
                                                                       bool bSentFakeCover,
                                                                       const TQuoteIdentifier& qidPos,
                                                                       std::int32_t nBarPos) {
  if (IsBlockedBar(nBarPos) && !m_bOrderByRisk) return TCheckStart::Fail;
  const std::int64_t position = RecalculatePosition();
  // The position that the exit closes: a short one for buy-side checks, a long one for sell-side checks.
  const bool bClosed = side == TradeSide::Buy ? position < 0 : position > 0;
  const bool bUnjudged = m_qidLastEvaluateCovers < qidPos;
  if (bIsCover && bClosed && m_bOnRevaluateCovers && bUnjudged) return TCheckStart::Revaluate;
  if (!bSentFakeCover && m_bOnRevaluateCovers) return TCheckStart::Fail;
  if (bIsCover && (!(bSentFakeCover || bClosed) || !bUnjudged)) return TCheckStart::Fail;
  return TCheckStart::Go;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteBuyLimit(double sLimit, const TQuoteIdentifier& qidPos,
                                                          std::int32_t nBarPos, double& dPrice, bool bIsCover,
                                                          bool bSentFakeCover) {
  dPrice = sLimit;
  switch (StartCheck(TradeSide::Buy, bIsCover, bSentFakeCover, qidPos, nBarPos)) {
    case TCheckStart::Fail: return CanExecuteType::ceFail;
    case TCheckStart::Revaluate:
      return CanExecuteLimitOnRevaluate(TradeSide::Buy, sLimit, qidPos, nBarPos, dPrice, false);
    case TCheckStart::Go: break;
  }
  const double P = sLimit;
  const double s = AskSpread(OrderType::otBuy);
  const double O = ExecutionPrice(nBarPos, c_nOpen);
  const double H = ExecutionPrice(nBarPos, c_nHigh);
  const double L = ExecutionPrice(nBarPos, c_nLow);
  double Ob = O;
  RenkoBrickPrice(Ob, nBarPos);
  if (!BuyLimitReached(P, L + s)) return CanExecuteType::cePending;
  if (IsIntraday() && (P > Ob + s || std::isnan(P))) {
    dPrice = Ob;  // the bar opened below the limit
  } else {
    dPrice = P > H + s ? H + s : P;
  }
  return CanExecuteType::ceExecute;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteSellShortLimit(double sLimit, const TQuoteIdentifier& qidPos,
                                                                std::int32_t nBarPos, double& dPrice, bool bIsCover,
                                                                bool bSentFakeCover) {
  dPrice = sLimit;
  switch (StartCheck(TradeSide::Sell, bIsCover, bSentFakeCover, qidPos, nBarPos)) {
    case TCheckStart::Fail: return CanExecuteType::ceFail;
    case TCheckStart::Revaluate:
      return CanExecuteLimitOnRevaluate(TradeSide::Sell, sLimit, qidPos, nBarPos, dPrice, false);
    case TCheckStart::Go: break;
  }
  const double P = sLimit;
  const double O = ExecutionPrice(nBarPos, c_nOpen);
  const double H = ExecutionPrice(nBarPos, c_nHigh);
  const double L = ExecutionPrice(nBarPos, c_nLow);
  double Ob = O;
  RenkoBrickPrice(Ob, nBarPos);
  if (!SellLimitReached(P, H)) return CanExecuteType::cePending;
  if (IsIntraday() && P < Ob) {
    dPrice = Ob;
  } else {
    dPrice = (P >= L || std::isnan(P)) ? P : L;
  }
  return CanExecuteType::ceExecute;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteBuyStopLimit(double sLimit, double sStop,
                                                              const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                                              double& dPrice, bool bIsCover, bool bSentFakeCover,
                                                              bool bFromRisk) {
  dPrice = sLimit;
  switch (StartCheck(TradeSide::Buy, bIsCover, bSentFakeCover, qidPos, nBarPos)) {
    case TCheckStart::Fail: return CanExecuteType::ceFail;
    case TCheckStart::Revaluate:
      return CanExecuteStopOnRevaluate(TradeSide::Buy, sLimit, sStop, qidPos, nBarPos, dPrice);
    case TCheckStart::Go: break;
  }
  const double P = sLimit;
  const double S = sStop;
  const double Pr = bFromRisk ? ApplySlippage(nBarPos, OrderType::otBuyToCoverStop, P) : P;
  const double s = AskSpread(OrderType::otBuyStop);
  const double O = ExecutionPrice(nBarPos, c_nOpen);
  const double H = ExecutionPrice(nBarPos, c_nHigh);
  const double L = ExecutionPrice(nBarPos, c_nLow);
  double Ob = O;
  RenkoBrickPrice(Ob, nBarPos);
  if (!((H + s >= S || std::isnan(S)) && S <= Pr && BuyLimitReached(Pr, L + s))) return CanExecuteType::cePending;
  if (S <= Ob + s && (Pr >= Ob + s || std::isnan(Pr))) {
    dPrice = Ob;  // opened beyond the stop, inside the limit
  } else if (S > H + s || S < L + s) {
    dPrice = MaxOf(P, L + s);
  } else {
    dPrice = S;
  }
  return CanExecuteType::ceExecute;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteSellShortStopLimit(double sLimit, double sStop,
                                                                    const TQuoteIdentifier& qidPos,
                                                                    std::int32_t nBarPos, double& dPrice, bool bIsCover,
                                                                    bool bSentFakeCover, bool bFromRisk) {
  dPrice = sLimit;
  switch (StartCheck(TradeSide::Sell, bIsCover, bSentFakeCover, qidPos, nBarPos)) {
    case TCheckStart::Fail: return CanExecuteType::ceFail;
    case TCheckStart::Revaluate:
      return CanExecuteStopOnRevaluate(TradeSide::Sell, sLimit, sStop, qidPos, nBarPos, dPrice);
    case TCheckStart::Go: break;
  }
  const double P = sLimit;
  const double S = sStop;
  const double Pr = bFromRisk ? ApplySlippage(nBarPos, OrderType::otSellToCoverStop, P) : P;
  const double O = ExecutionPrice(nBarPos, c_nOpen);
  const double H = ExecutionPrice(nBarPos, c_nHigh);
  const double L = ExecutionPrice(nBarPos, c_nLow);
  double Ob = O;
  RenkoBrickPrice(Ob, nBarPos);
  if (!((L <= S || std::isnan(S)) && (S >= Pr || std::isnan(S) || std::isnan(Pr)) && SellLimitReached(Pr, H)))
    return CanExecuteType::cePending;
  if (S >= Ob && Ob >= Pr) {
    dPrice = Ob;
  } else if (S >= L && S <= H) {
    dPrice = S;
  } else {
    dPrice = MinOf(P, H);
  }
  return CanExecuteType::ceExecute;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteAtMarket(double& dPrice, const TQuoteIdentifier& qidPos,
                                                          std::int32_t nBarPos, TradeSide tsSide, bool bIsCover) {
  if (IsBlockedBar(nBarPos)) return CanExecuteType::ceFail;
  const std::int64_t position = RecalculatePosition();
  const bool bExists = tsSide == TradeSide::Sell ? position > 0 : position < 0;
  if (bIsCover && bExists && m_bOnRevaluateCovers) return CanExecuteAtMarketOnRevaluate(dPrice, qidPos, nBarPos);
  if (!m_bOnRevaluateCovers && (bExists || !bIsCover))
    return (dPrice > 0 || std::isnan(dPrice)) ? CanExecuteType::ceExecute : CanExecuteType::ceFail;
  // A market order is never pending.
  return CanExecuteType::ceFail;
}

TLanguageTradeStrategy::TRevaluationBar TLanguageTradeStrategy::RevaluationBar(TradeSide tsSide, std::int32_t nBarPos) {
  TRevaluationBar bar{};
  bar.E = m_dLastAvgExecPrice != 0 ? m_dLastAvgExecPrice : Price({}, nBarPos);
  bar.s = tsSide == TradeSide::Buy ? AskSpread(OrderType::otBuy) : 0;
  bar.C = ExecutionPrice(nBarPos, c_nClose) + bar.s;
  bar.O = ExecutionPrice(nBarPos, c_nOpen) + bar.s;
  bar.H = ExecutionPrice(nBarPos, c_nHigh) + bar.s;
  bar.L = ExecutionPrice(nBarPos, c_nLow) + bar.s;
  // On renko series the brick price, without spread.
  bar.Ob = bar.O;
  RenkoBrickPrice(bar.Ob, nBarPos);
  return bar;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteAtMarketOnRevaluate(double& dPrice, const TQuoteIdentifier&,
                                                                     std::int32_t nBarPos) {
  if (!m_bOnRevaluateCovers || dPrice <= 0 || IsBlockedBar(nBarPos)) return CanExecuteType::ceFail;
  dPrice = (m_bRevaluateCovers && m_dLastAvgExecPriceSlip != 0) ? m_dLastAvgExecPriceSlip : Price({}, nBarPos);
  return CanExecuteType::ceExecute;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteLimitOnRevaluate(TradeSide tsSide, double sLimit,
                                                                  const TQuoteIdentifier&, std::int32_t nBarPos,
                                                                  double& dPrice, bool bIsStop) {
  if (IsBlockedBar(nBarPos) || !m_bOnRevaluateCovers) return CanExecuteType::ceFail;
  const double P = sLimit;
  const TRevaluationBar b = RevaluationBar(tsSide, nBarPos);
  const bool bSell = tsSide == TradeSide::Sell;
  bool reached = bSell ? SellLimitReached(P, b.H) : BuyLimitReached(P, b.L);
  // Inside the bar from both sides: the bar's direction decides which part came after the entry.
  if (reached && (bSell ? BuyLimitReached(P, b.L) : SellLimitReached(P, b.H))) {
    if (b.C > b.Ob) {
      reached = b.Ob >= b.E ? SellLimitReached(P, b.H) : (b.C > b.E ? P >= b.E : P >= b.C);
    } else if (b.C < b.Ob) {
      reached = b.Ob > b.E ? (b.C >= b.E ? P <= b.C : P <= b.E) : SellLimitReached(P, b.H);
    }
  }
  if (!reached) return CanExecuteType::cePending;
  if (m_bOrderByRisk) {
    dPrice = P;
  } else if (bSell && (bIsStop ? P <= b.E : P >= b.E)) {
    dPrice = P <= b.L ? b.L : P;
  } else if (!bSell && (bIsStop ? P >= b.E : P <= b.E)) {
    dPrice = P < b.H ? P : b.H - b.s;
  } else {
    dPrice = b.E;
  }
  return CanExecuteType::ceExecute;
}

CanExecuteType TLanguageTradeStrategy::CanExecuteStopOnRevaluate(TradeSide tsSide, double sLimit, double sStop,
                                                                 const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                                                 double& dPrice) {
  if (IsBlockedBar(nBarPos) || !m_bOnRevaluateCovers) return CanExecuteType::ceFail;
  const double P = sLimit;
  const double S = sStop;
  const TRevaluationBar b = RevaluationBar(tsSide, nBarPos);
  bool triggered = tsSide == TradeSide::Sell ? (b.L <= S && S >= P) : (S <= b.H && S <= P);
  if (triggered) {
    if (b.C > b.Ob) {
      triggered = b.Ob >= b.E ? S <= b.H : (b.C > b.E ? S >= b.E : S >= b.C);
    } else if (b.C < b.Ob) {
      triggered = b.Ob <= b.E ? S <= b.H : (b.C >= b.E ? S <= b.C : S <= b.E);
    }
  }
  if (!triggered) return CanExecuteType::cePending;
  return CanExecuteLimitOnRevaluate(tsSide, S, qidPos, nBarPos, dPrice, true);
}

CanExecuteType TLanguageTradeStrategy::CanExecuteExit(const OrderStgRec& exitOrder, const TQuoteIdentifier& qidPos,
                                                      double& dPrice, std::int32_t nBarPos) {
  const double F = m_bOnRevaluateCovers ? m_dLastAvgExecPriceSlip : 0;
  switch (exitOrder.otOrder) {
    case OrderType::otSellToCover:
      return CanExecuteSellShortLimit(MaxOf(exitOrder.dLimit, F), qidPos, nBarPos, dPrice, true, false);
    case OrderType::otBuyToCover:
      return CanExecuteBuyLimit(F != 0 ? MinOf(exitOrder.dLimit, F) : exitOrder.dLimit, qidPos, nBarPos, dPrice, true,
                                false);
    case OrderType::otSellToCoverStop:
      return CanExecuteSellShortStopLimit(exitOrder.dLimit, F != 0 ? MinOf(exitOrder.dStop, F) : exitOrder.dStop,
                                          qidPos, nBarPos, dPrice, true, false, m_bOrderByRisk);
    case OrderType::otBuyToCoverStop:
      return CanExecuteBuyStopLimit(exitOrder.dLimit, MaxOf(exitOrder.dStop, F), qidPos, nBarPos, dPrice, true, false,
                                    m_bOrderByRisk);
    default: return CanExecuteType::ceFail;
  }
}

}  // namespace velmar
