// The order verbs of a trading program and the simulated order book: the queue of orders that fill at the end of
// this bar and the pending list, with how records are added, found, updated and dropped.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "indicators/framework/custom_price_sgdb.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/runtime/language_trade_strategy_items.h"

namespace velmar {

using tradeitems::MaxOf;
using tradeitems::MinOf;

namespace {

constexpr double c_dSamePrice = 0.0001;
constexpr std::int32_t c_nKindMarket = 1;
constexpr std::int32_t c_nKindLimit = 2;
constexpr std::int32_t c_nKindStop = 3;
constexpr std::int32_t c_nSideBuy = 1;
constexpr std::int32_t c_nSideSell = 2;

// Delphi's Max and Min, whose NaN behaviour the prices rely on.

bool SameFamily(OrderType queued, OrderType entry) {
  if (IsMarketOrder(queued)) return true;
  return (IsLimitOrder(queued) && IsLimitOrder(entry)) || (IsStopOrder(queued) && IsStopOrder(entry));
}

}  // namespace

bool TLanguageTradeStrategy::IsLastBar(std::int32_t nBarPos) { return nBarPos >= GetSerieCount() - 1; }

void TLanguageTradeStrategy::ResolveOrderQty(std::int64_t& nQtd, bool bDefault, bool bExit) {
  if (!bExit) {
    if (bDefault) {
      if (m_dgConfigs.nQtdByOrder != 0) {
        nQtd = m_dgConfigs.nQtdByOrder;
      } else if (m_VM) {
        nQtd = m_VM->RotCrossLote();
      }
    }
  } else {
    const std::int64_t A = std::abs(RecalculatePosition());
    if (A == 0) {
      nQtd = 0;
    } else if (bDefault) {
      std::int64_t byOrder = m_dgConfigs.nQtdByOrder;
      if (byOrder == 0) byOrder = m_VM ? m_VM->RotCrossLote() : nQtd;
      nQtd = std::min(A, byOrder);
    } else {
      nQtd = nQtd < 0 ? A : std::min(nQtd, A);
    }
  }
  if (nQtd == 0 || !m_pdbData || !m_pdbData->GetAssetID().IsInternational()) return;
  // A lot below 1 counts as 1.
  const std::int64_t lot = std::max<std::int64_t>(m_pdbData->GetRotLote(), 1);
  if (nQtd % lot != 0 || nQtd < m_pdbData->GetMinRotOrderQtd() || nQtd > m_pdbData->GetMaxRotOrderQtd()) nQtd = 0;
}

std::int64_t TLanguageTradeStrategy::ExposedCoverQty(std::uint8_t nSideFlag, OrderType otEntry) {
  const auto side = static_cast<TradeSide>(nSideFlag);
  std::int64_t total = 0;
  for (const OrderStgRec& order : m_lstToSendOrder) {
    if (order.bFromRisk || !(order.bCover || order.bFakeCover)) continue;
    if (OrderSide(order.otOrder) == side && SameFamily(order.otOrder, otEntry)) total += std::abs(order.nQtd);
  }
  for (const auto& record : m_lstPendingOrders) {
    const OrderStgRec* exit = record->osOrderCover.get();
    if (!exit || record->bFromRisk || !(exit->bCover || exit->bFakeCover)) continue;
    if (record->Side == side && SameFamily(record->otOrderType, otEntry)) total += std::abs(exit->nQtd);
  }
  return total;
}

std::int64_t TLanguageTradeStrategy::GetExposedOrdersQty(std::uint8_t a_Side) {
  std::int64_t total = 0;
  for (const OrderStgRec& order : m_lstToSendOrder) {
    if (static_cast<std::uint8_t>(OrderSide(order.otOrder)) == a_Side) total += order.nQtd;
  }
  return total;
}

std::int64_t TLanguageTradeStrategy::CoverBeforeOpposite(const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                                         double sStop, double sLimit, std::int64_t nQtd,
                                                         std::int32_t nSide, std::int32_t nKind, bool& bSent) {
  const std::int64_t position = RecalculatePosition();
  const std::int64_t A = std::abs(position);
  const std::int64_t W = std::min(A, nQtd);
  static constexpr OrderType kindEntries[] = {OrderType::otBuyAtMarket, OrderType::otBuy, OrderType::otBuyStop};
  const OrderType entryType = kindEntries[std::clamp(nKind, 1, 3) - 1];
  const std::uint8_t sideFlag = nSide == c_nSideBuy ? 0 : 1;
  const std::int64_t E = ExposedCoverQty(sideFlag, entryType);
  const std::int64_t C = std::min(std::max<std::int64_t>(A - E, 0), W);
  if (C <= 0) return nQtd;
  if (nSide == c_nSideBuy && position < 0) {
    switch (nKind) {
      case c_nKindMarket: bSent = BuyToCoverAtMarket(qidPos, nBarPos, C, false, true); break;
      case c_nKindLimit: bSent = BuyToCoverLimit(qidPos, nBarPos, sLimit, C, false, true); break;
      default: bSent = BuyToCoverStop(qidPos, nBarPos, sStop, sLimit, C, false, true); break;
    }
  } else if (nSide == c_nSideSell && position > 0) {
    switch (nKind) {
      case c_nKindMarket: bSent = SellToCoverAtMarket(qidPos, nBarPos, C, false, true); break;
      case c_nKindLimit: bSent = SellToCoverLimit(qidPos, nBarPos, sLimit, C, false, true); break;
      default: bSent = SellToCoverStop(qidPos, nBarPos, sStop, sLimit, C, false, true); break;
    }
  } else {
    return nQtd;
  }
  if (bSent) nQtd -= C;
  return nQtd;
}

bool TLanguageTradeStrategy::EntryLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit,
                                        std::int64_t nQtd, bool bDefault, bool bCanReversePosition, TradeSide side) {
  if (IsLastBar(nBarPos)) return false;
  ResolveOrderQty(nQtd, bDefault, false);
  bool bSent = false;
  if (RecalculatePosition() != 0 && !bCanReversePosition) {
    nQtd = CoverBeforeOpposite(qidPos, nBarPos, -1.0, sLimit, nQtd, side == TradeSide::Buy ? c_nSideBuy : c_nSideSell,
                               c_nKindLimit, bSent);
  }
  if (nQtd == 0 || !CanSendOrder(this, static_cast<std::uint8_t>(side), qidPos, nBarPos, nQtd, OrderType::otUnknown))
    return false;
  const TQuoteIdentifier Q = ExecutionQuoteID(nBarPos);
  double price = sLimit;
  const CanExecuteType answer = side == TradeSide::Buy
                                    ? CanExecuteBuyLimit(sLimit, qidPos, nBarPos, price, false, bSent)
                                    : CanExecuteSellShortLimit(sLimit, qidPos, nBarPos, price, false, bSent);
  if (answer == CanExecuteType::ceFail) return false;
  if (answer == CanExecuteType::ceExecute && std::abs(price - sLimit) > c_dSamePrice) {
    QueueOrderToSend(Q, nBarPos, price, nQtd,
                     side == TradeSide::Buy ? OrderType::otBuyAtMarket : OrderType::otSellShortAtMarket, bDefault,
                     false, false);
    return true;
  }
  AddPendingOrder(side == TradeSide::Buy ? OrderType::otBuy : OrderType::otSellShort, Q, false, bDefault, nBarPos, -1.0,
                  price, nQtd);
  return false;
}

bool TLanguageTradeStrategy::EntryStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop,
                                       double sLimit, std::int64_t nQtd, bool bDefault, bool bCanReversePosition,
                                       TradeSide side) {
  if (IsLastBar(nBarPos)) return false;
  sLimit = side == TradeSide::Buy ? MaxOf(sLimit, sStop) : MinOf(sLimit, sStop);
  ResolveOrderQty(nQtd, bDefault, false);
  bool bSent = false;
  if (RecalculatePosition() != 0 && !bCanReversePosition) {
    nQtd = CoverBeforeOpposite(qidPos, nBarPos, sStop, sLimit, nQtd, side == TradeSide::Buy ? c_nSideBuy : c_nSideSell,
                               c_nKindStop, bSent);
  }
  if (nQtd == 0 || !CanSendOrder(this, static_cast<std::uint8_t>(side), qidPos, nBarPos, nQtd, OrderType::otUnknown))
    return false;
  const TQuoteIdentifier Q = ExecutionQuoteID(nBarPos);
  double price = sLimit;
  const CanExecuteType answer =
      side == TradeSide::Buy ? CanExecuteBuyStopLimit(sLimit, sStop, qidPos, nBarPos, price, false, bSent, false)
                             : CanExecuteSellShortStopLimit(sLimit, sStop, qidPos, nBarPos, price, false, bSent, false);
  if (answer != CanExecuteType::ceFail) {
    AddPendingOrder(side == TradeSide::Buy ? OrderType::otBuyStop : OrderType::otSellShortStop, Q, false, bDefault,
                    nBarPos, sStop, price, nQtd);
  }
  // A stop entry never answers true, also when it fills at once.
  return false;
}

// The execution bar's open (its close while exits are revaluated, and on renko series the brick price).
double TLanguageTradeStrategy::MarketPrice(std::int32_t nBarPos) {
  double price = ExecutionPrice(nBarPos, 0);
  RenkoBrickPrice(price, nBarPos);
  return price;
}

bool TLanguageTradeStrategy::EntryAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                           bool bDefault, TradeSide side) {
  if (IsLastBar(nBarPos)) return false;
  ResolveOrderQty(nQtd, bDefault, false);
  if (nQtd == 0 || !CanSendOrder(this, static_cast<std::uint8_t>(side), qidPos, nBarPos, nQtd, OrderType::otUnknown))
    return false;
  double price = MarketPrice(nBarPos);
  if (side == TradeSide::Buy) price += AskSpread(OrderType::otBuyAtMarket);
  if (CanExecuteAtMarket(price, qidPos, nBarPos, side, false) != CanExecuteType::ceExecute || nQtd <= 0) return false;
  QueueOrderToSend(ExecutionQuoteID(nBarPos), nBarPos, price, nQtd,
                   side == TradeSide::Buy ? OrderType::otBuyAtMarket : OrderType::otSellShortAtMarket, bDefault, false,
                   false);
  return true;
}

bool TLanguageTradeStrategy::ExitLimitOrStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop,
                                             double sLimit, std::int64_t nQtd, bool bDefault, bool bFakeCover,
                                             OrderType otType) {
  if (IsLastBar(nBarPos) || !m_bEnabled) {
    m_bOrderByRisk = false;
    return false;
  }
  ResolveOrderQty(nQtd, bDefault, true);
  const bool bStop = IsStopOrder(otType);
  const bool bBuy = IsBuySideOrder(otType);
  if (bStop) sLimit = bBuy ? MaxOf(sLimit, sStop) : MinOf(sLimit, sStop);
  double price = sLimit;
  CanExecuteType answer = CanExecuteType::ceFail;
  if (bStop) {
    answer = bBuy ? CanExecuteBuyStopLimit(sLimit, sStop, qidPos, nBarPos, price, true, false, m_bOrderByRisk)
                  : CanExecuteSellShortStopLimit(sLimit, sStop, qidPos, nBarPos, price, true, false, m_bOrderByRisk);
  } else {
    answer = bBuy ? CanExecuteBuyLimit(sLimit, qidPos, nBarPos, price, true, false)
                  : CanExecuteSellShortLimit(sLimit, qidPos, nBarPos, price, true, false);
  }
  bool bResult = false;
  if (answer != CanExecuteType::ceFail) {
    AddPendingOrder(otType, ExecutionQuoteID(nBarPos), bFakeCover, bDefault, nBarPos, bStop ? sStop : -1.0, price,
                    nQtd);
    bResult = true;
  }
  if (!m_bEnabled || !bResult) m_bOrderByRisk = false;
  return bResult;
}

bool TLanguageTradeStrategy::ExitAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                          bool bDefault, bool bFakeCover, TradeSide side) {
  if (IsLastBar(nBarPos) || !m_bEnabled) return false;
  ResolveOrderQty(nQtd, bDefault, true);
  double price = MarketPrice(nBarPos);
  if (CanExecuteAtMarket(price, qidPos, nBarPos, side, true) != CanExecuteType::ceExecute) return false;
  QueueOrderToSend(ExecutionQuoteID(nBarPos), nBarPos, price, nQtd,
                   side == TradeSide::Buy ? OrderType::otBuyToCoverAtMarket : OrderType::otSellToCoverAtMarket,
                   bDefault, bFakeCover, false);
  return true;
}

bool TLanguageTradeStrategy::BuyLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit,
                                      std::int64_t nQtd, bool bDefault, bool bCanReversePosition) {
  return EntryLimit(qidPos, nBarPos, sLimit, nQtd, bDefault, bCanReversePosition, TradeSide::Buy);
}

bool TLanguageTradeStrategy::SellShortLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit,
                                            std::int64_t nQtd, bool bDefault, bool bCanReversePosition) {
  return EntryLimit(qidPos, nBarPos, sLimit, nQtd, bDefault, bCanReversePosition, TradeSide::Sell);
}

bool TLanguageTradeStrategy::BuyStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop, double sLimit,
                                     std::int64_t nQtd, bool bDefault, bool bCanReversePosition) {
  return EntryStop(qidPos, nBarPos, sStop, sLimit, nQtd, bDefault, bCanReversePosition, TradeSide::Buy);
}

bool TLanguageTradeStrategy::SellShortStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop,
                                           double sLimit, std::int64_t nQtd, bool bDefault, bool bCanReversePosition) {
  return EntryStop(qidPos, nBarPos, sStop, sLimit, nQtd, bDefault, bCanReversePosition, TradeSide::Sell);
}

bool TLanguageTradeStrategy::BuyAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                         bool bDefault) {
  return EntryAtMarket(qidPos, nBarPos, nQtd, bDefault, TradeSide::Buy);
}

bool TLanguageTradeStrategy::SellShortAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                               bool bDefault) {
  return EntryAtMarket(qidPos, nBarPos, nQtd, bDefault, TradeSide::Sell);
}

bool TLanguageTradeStrategy::BuyToCoverLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit,
                                             std::int64_t nQtd, bool bDefault, bool bFakeCover) {
  return ExitLimitOrStop(qidPos, nBarPos, -1.0, sLimit, nQtd, bDefault, bFakeCover, OrderType::otBuyToCover);
}

bool TLanguageTradeStrategy::SellToCoverLimit(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sLimit,
                                              std::int64_t nQtd, bool bDefault, bool bFakeCover) {
  return ExitLimitOrStop(qidPos, nBarPos, -1.0, sLimit, nQtd, bDefault, bFakeCover, OrderType::otSellToCover);
}

bool TLanguageTradeStrategy::BuyToCoverStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop,
                                            double sLimit, std::int64_t nQtd, bool bDefault, bool bFakeCover) {
  return ExitLimitOrStop(qidPos, nBarPos, sStop, sLimit, nQtd, bDefault, bFakeCover, OrderType::otBuyToCoverStop);
}

bool TLanguageTradeStrategy::SellToCoverStop(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop,
                                             double sLimit, std::int64_t nQtd, bool bDefault, bool bFakeCover) {
  return ExitLimitOrStop(qidPos, nBarPos, sStop, sLimit, nQtd, bDefault, bFakeCover, OrderType::otSellToCoverStop);
}

bool TLanguageTradeStrategy::BuyToCoverAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, std::int64_t nQtd,
                                                bool bDefault, bool bFakeCover) {
  return ExitAtMarket(qidPos, nBarPos, nQtd, bDefault, bFakeCover, TradeSide::Buy);
}

bool TLanguageTradeStrategy::SellToCoverAtMarket(const TQuoteIdentifier& qidPos, std::int32_t nBarPos,
                                                 std::int64_t nQtd, bool bDefault, bool bFakeCover) {
  return ExitAtMarket(qidPos, nBarPos, nQtd, bDefault, bFakeCover, TradeSide::Sell);
}

bool TLanguageTradeStrategy::SendOrder(const TQuoteIdentifier& qidPos, std::int32_t nBarPos, double sStop,
                                       double sLimit, std::int64_t nQtd, std::int64_t nOrderSide,
                                       std::int64_t nOrdertype) {
  if (nOrderSide != c_nSideBuy && nOrderSide != c_nSideSell) return false;
  const bool bBuy = nOrderSide == c_nSideBuy;
  switch (nOrdertype) {
    case c_nKindMarket:
      return bBuy ? BuyAtMarket(qidPos, nBarPos, nQtd, false) : SellShortAtMarket(qidPos, nBarPos, nQtd, false);
    case c_nKindLimit:
      return bBuy ? BuyLimit(qidPos, nBarPos, sLimit, nQtd, false, false)
                  : SellShortLimit(qidPos, nBarPos, sLimit, nQtd, false, false);
    case c_nKindStop:
      return bBuy ? BuyStop(qidPos, nBarPos, sStop, sLimit, nQtd, false, false)
                  : SellShortStop(qidPos, nBarPos, sStop, sLimit, nQtd, false, false);
    default: return false;
  }
}

std::int32_t TLanguageTradeStrategy::AddPendingOrder(OrderType otType, const TQuoteIdentifier& qid, bool bFakeCover,
                                                     bool bDefault, std::int32_t nBarPos, double dStop, double dLimit,
                                                     std::int64_t nQtd) {
  const TradeSide side = OrderSide(otType);
  const bool bExit = IsCoverOrder(otType);
  const std::int32_t found = FindPendingExit(m_nActualLine, bExit, nQtd, otType, side);
  if (found >= 0 && !bExit) {
    m_lstPendingOrders[static_cast<std::size_t>(found)]->osOrderCover.reset();
    return 0;
  }
  if (found >= 0 && m_lstPendingOrders[static_cast<std::size_t>(found)]->qidEnd.IsInvalid()) {
    TradeStgRec& record = *m_lstPendingOrders[static_cast<std::size_t>(found)];
    m_bHasUpdateCovers = true;
    OrderStgRec& exit = *record.osOrderCover;
    exit.qidUpdate = qid;
    exit.nSeriePos = nBarPos;
    exit.otOrder = otType;
    exit.dLimit = dLimit;
    exit.dStop = dStop;
    exit.nQtd = nQtd;
    exit.nValidity = 0;
    exit.bHasChangedOnLoop = true;
    exit.nLine = m_nActualLine;
    record.bDefault = bDefault;
    return found;
  }
  auto record = std::make_unique<TradeStgRec>();
  record->qidStart = qid;
  record->dStartPrice = IsStopOrder(otType) ? dStop : dLimit;
  record->qidEnd = TQuoteIdentifier::Invalid();
  record->dEndPrice = 0;
  record->Side = side;
  record->nQtd = nQtd;
  record->bDefault = bDefault;
  record->otOrderType = otType;
  record->bFromRisk = m_bOrderByRisk;
  m_bOrderByRisk = false;
  if (bExit) {
    if (!record->bFromRisk) m_bHasUpdateCovers = true;
    auto exit = std::make_unique<OrderStgRec>();
    exit->qidCreate = qid;
    exit->qidUpdate = qid;
    exit->nSeriePos = nBarPos;
    exit->otOrder = otType;
    exit->dLimit = dLimit;
    exit->dStop = dStop;
    exit->nQtd = nQtd;
    exit->nValidity = 0;
    exit->bHasChangedOnLoop = true;
    exit->nLine = m_nActualLine;
    exit->bFakeCover = bFakeCover;
    exit->bDefault = bDefault;
    exit->bCover = true;
    record->osOrderCover = std::move(exit);
    if (qid > m_qidLastEvaluateCovers) m_qidTempLastEvaluateCovers = ExecutionQuoteID(nBarPos - 1);
  }
  m_lstPendingOrders.push_back(std::move(record));
  return static_cast<std::int32_t>(m_lstPendingOrders.size()) - 1;
}

std::int32_t TLanguageTradeStrategy::FindPendingExit(std::int32_t nLine, bool bIsCover, std::int64_t nQtd,
                                                     OrderType otType, TradeSide Side) {
  if (m_bOrderByRisk) return -1;
  std::int32_t sameQty = -1;
  std::int32_t sameType = -1;
  for (std::size_t i = 0; i < m_lstPendingOrders.size(); ++i) {
    const TradeStgRec& record = *m_lstPendingOrders[i];
    const OrderStgRec* exit = record.osOrderCover.get();
    if (!exit || exit->bHasChangedOnLoop) continue;
    const bool bSameLine = exit->nLine == nLine;
    if (!bSameLine && IsCoverOrder(exit->otOrder) != bIsCover) continue;
    const auto index = static_cast<std::int32_t>(i);
    if (bSameLine) {
      sameQty = index;
      break;
    }
    if (record.Side != Side || record.otOrderType != otType) continue;
    if (sameQty < 0 && record.nQtd == nQtd) sameQty = index;
    if (sameType < 0) sameType = index;
  }
  const std::int32_t chosen = sameQty >= 0 ? sameQty : sameType;
  if (chosen >= 0) m_lstPendingOrders[static_cast<std::size_t>(chosen)]->osOrderCover->bHasChangedOnLoop = true;
  return chosen;
}

TradeStgRec* TLanguageTradeStrategy::FindPendingExitByLine(std::int32_t nLine) {
  for (const auto& record : m_lstPendingOrders) {
    OrderStgRec* exit = record->osOrderCover.get();
    if (!exit || exit->nLine != nLine || exit->bHasChangedOnLoop) continue;
    exit->bHasChangedOnLoop = true;
    return record.get();
  }
  return nullptr;
}

void TLanguageTradeStrategy::QueueOrderToSend(const TQuoteIdentifier& qid, std::int32_t nBarPos, double dPrice,
                                              std::int64_t nQtd, OrderType otType, bool bDefault, bool bFakeCover,
                                              bool bFromRisk) {
  TQuoteIdentifier qidCreate = qid;
  if (IsCoverOrder(otType)) {
    if (TradeStgRec* record = FindPendingExitByLine(m_nActualLine)) {
      qidCreate = record->osOrderCover->qidCreate;
      record->bDefault = bDefault;
      record->qidEnd = qid;
    }
  }
  if (nQtd == 0) return;
  OrderStgRec order;
  order.qidCreate = qidCreate;
  order.qidUpdate = qid;
  order.nSeriePos = nBarPos;
  order.otOrder = otType;
  order.dLimit = dPrice;
  order.dStop = -1.0;
  order.nQtd = nQtd;
  order.nValidity = 0;
  order.nLine = m_nActualLine;
  order.bDefault = bDefault;
  order.bCover = IsCoverOrder(otType);
  order.bFakeCover = bFakeCover;
  order.bFromRisk = bFromRisk;
  m_lstToSendOrder.push_back(order);
}

bool TLanguageTradeStrategy::ClosePosition(const TQuoteIdentifier&, std::int32_t nBarPos) {
  if (IsLastBar(nBarPos)) return false;
  // The risk rules flatten in any state.
  if (!m_bZeroByRisk && (m_bOnRevaluateCovers || !m_bAbleToSendOrder)) return false;
  m_lstToSendOrder.clear();
  m_bWaitingToClose = true;
  return true;
}

bool TLanguageTradeStrategy::ReversePosition(const TQuoteIdentifier&, std::int32_t nBarPos) {
  if (IsLastBar(nBarPos) || !m_bEnabled || m_bOnRevaluateCovers || !m_bAbleToSendOrder) return false;
  m_lstToSendOrder.clear();
  m_bWaitingToReverse = true;
  return true;
}

bool TLanguageTradeStrategy::CancelPendingOrders(const TQuoteIdentifier&, std::int32_t nBarPos) {
  if (IsLastBar(nBarPos)) return false;
  m_lstToSendOrder.clear();
  m_lstPendingOrders.clear();
  return true;
}

std::int32_t TLanguageTradeStrategy::NumberOfPendingOrders(const TQuoteIdentifier&, std::int32_t) {
  auto count = static_cast<std::int32_t>(m_lstToSendOrder.size());
  for (const auto& record : m_lstPendingOrders) count += record->qidEnd.IsInvalid() ? 1 : 0;
  return count + (m_bWaitingToClose ? 1 : 0) + (m_bWaitingToReverse ? 1 : 0);
}

bool TLanguageTradeStrategy::HasPendingOrders(const TQuoteIdentifier&, std::int32_t) {
  if (!m_lstToSendOrder.empty() || m_bWaitingToClose || m_bWaitingToReverse || m_bHasOCOPendingOnBegin) return true;
  return std::ranges::any_of(m_lstPendingOrders, [](const auto& record) { return record->qidEnd.IsInvalid(); });
}

void TLanguageTradeStrategy::DropPendingOrders(bool bAll) {
  if (bAll) return m_lstPendingOrders.clear();
  std::erase_if(m_lstPendingOrders, [](const auto& record) { return !record->osOrderCover; });
}

void TLanguageTradeStrategy::DropAllExits() {
  std::erase_if(m_lstPendingOrders, [](const auto& record) { return record->osOrderCover != nullptr; });
}

void TLanguageTradeStrategy::DropRiskPendingOrders() {
  std::erase_if(m_lstPendingOrders, [](const auto& record) { return record->bFromRisk; });
}

void TLanguageTradeStrategy::DropStaleExits(const TQuoteIdentifier&, std::int32_t nBarPos) {
  const TQuoteIdentifier Q = ExecutionQuoteID(nBarPos);
  std::erase_if(m_lstPendingOrders, [&](const auto& record) {
    const OrderStgRec* exit = record->osOrderCover.get();
    if (!exit || record->qidEnd.IsValid()) return false;
    return exit->qidUpdate < Q || !exit->bHasChangedOnLoop;
  });
}

void TLanguageTradeStrategy::ReactivatePendingExit(const OrderStgRec* order) {
  if (!order) return;
  for (const auto& record : m_lstPendingOrders) {
    const OrderStgRec* exit = record->osOrderCover.get();
    if (exit && exit->nLine == order->nLine) {
      record->qidEnd = TQuoteIdentifier::Invalid();
      return;
    }
  }
}

}  // namespace velmar
