// What changes a wallet asset's holdings: the server's open and daily records, custody lines and the wallet's orders;
// and the zero or reverse request that waits for its cancels.
#include <fmt/format.h>

#include <cstdlib>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_manager_link.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// Any other value, bosUnknown included, counts as no side.
bool IsOpenSide(TOrderSide Side) { return Side == TOrderSide::bosBuy || Side == TOrderSide::bosSell; }

// A record without a side and without open orders or borrowing says that the wallet holds nothing.
bool IsEmptyRecord(const AccountOpenPositionRec& record) {
  // A side in either group is enough to keep the record, and the quantities of the groups are not
  // consulted. A flat wallet with a working buy order of 100 is also kept, because nBuyOpenQtd is
  // not 0.
  return !IsOpenSide(record.apIntraday.Side) && !IsOpenSide(record.apConsolidated.Side) && record.nSellOpenQtd == 0 &&
         record.nBuyOpenQtd == 0 && record.nBorrowQtd == 0;
}

std::string PriceText(double dPrice) { return fmt::format("{:.2f}", dPrice); }

std::string SideGroup(const TAccPosRec& position) {
  return fmt::format("Side={} Qtd={} Price={}", ToString(position.Side), position.nQtd, PriceText(position.dAvgPrice));
}

// Without a manager the answer is null, so callers need to test just the broker they get.
TCorretora* BrokerOf(const TRoteamentoManager* Routing, std::int32_t nBrokerID) {
  return Routing ? Routing->Brokers().FindBroker(nBrokerID) : nullptr;
}

}  // namespace

// Returns true when the stored record was created, replaced or dropped, or when the base class
// reported a change. OpenPositionChanged runs in exactly those cases, so a repeated record stays
// silent.
bool TRoteamentoWalletAsset::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  // The base class goes first because its answer feeds bChanged, and a change it reports forces
  // the record to be copied below even when the stored one looks the same.
  bool bChanged = TRoteamentoBasicAsset::UpdateOpenPosition(PPosition);
  // Stamped for each record that arrives, including one that changes nothing, so it tells when the
  // last record came and not when the holdings last moved.
  m_nLastUpdatePositionTime = GetNanoTickCount();
  bool bQtdChanged = false;
  // Holding nothing is kept as a null m_OpenPosition, not as a record full of zeros. A second
  // empty record in a row finds the pointer already null and changes nothing here.
  if (IsEmptyRecord(PPosition)) {
    if (m_OpenPosition) {
      GuardedLog("TRoteamentoWalletAsset.UpdateOpenPosition : Error=", [&] { m_OpenPosition.reset(); });
      m_OpenPosition.reset();
      bChanged = true;
      bQtdChanged = true;
    }
  } else {
    if (!m_OpenPosition) {
      m_OpenPosition = std::make_unique<AccOpenPositionRec>();
      bChanged = true;
    } else {
      // Has to be compared before the stored record is overwritten. The flag serves the log line
      // and does not decide what is stored; it stays false for a record that was just created.
      bQtdChanged = m_OpenPosition->apConsolidated.nQtd != PPosition.apConsolidated.nQtd ||
                    m_OpenPosition->apConsolidated.Side != PPosition.apConsolidated.Side;
    }
    // bChanged covers the record created just above, whose default fields could happen to equal
    // the incoming ones; without it such a record would skip the steps below.
    if (bChanged || !SameOpenPosition(*m_OpenPosition, PPosition)) {
      AccOpenPositionRec& stored = *m_OpenPosition;
      // These fields are reset before the copy so that values from an earlier record cannot linger
      // in them.
      stored.strAccount.clear();
      stored.strName.clear();
      stored.nCorretora = -1;
      stored.ftFeed = TFeedType::ftDefault;
      TakeOpenPosition(stored, PPosition);
      // The coin in which the wallet's balances are held is worth one of itself.
      if (IsAccountCurrencyCoin()) stored.apConsolidated.dAvgPrice = 1.0;
      bChanged = true;
    }
  }
  // Comes after the record is replaced or dropped, so whatever reacts to the change reads the new
  // state.
  if (bChanged) OpenPositionChanged();
  // Tested here because building the account description and the side texts costs work on each
  // record, even with the log switched off.
  if (AppendLogRotOptional.Enabled()) {
    const TAccountDescription desc = GetAccountDesc();
    AppendLogRotOptional(
        "TRoteamentoWalletAsset.UpdateOpenPosition : AccountID={} WalletID={} Ticker={} Side={} Qtd={} ChangedQtd={}"
        "\r\n  Intraday: {}\r\n  Yesterday: {} PriceStatus={} QtdStatus={}\r\n  Consolidated: {} HasChanged={} "
        "SellOpenQtd={} BuyOpenQtd={} BorrowQtd={} LastTrade={} LastEventID={}",
        desc.strAccountID, desc.nWalletID, m_AssetID.ToString(), velmar::ToString(PPosition.apConsolidated.Side),
        PPosition.apConsolidated.nQtd, BoolToStr(bQtdChanged), SideGroup(PPosition.apIntraday),
        SideGroup(PPosition.apYeasterdayCons), velmar::ToString(PPosition.tpPriceStatus),
        velmar::ToString(PPosition.sqsQtdStatus), SideGroup(PPosition.apConsolidated), BoolToStr(bChanged),
        PPosition.nSellOpenQtd, PPosition.nBuyOpenQtd, PPosition.nBorrowQtd, DateTimeToStr(PPosition.dtPositionDate),
        PPosition.nLastEventID);
  }
  return bChanged;
}

// Returns whether the day totals differed. The log line is written either way, with HasChanged
// telling the two cases apart.
bool TRoteamentoWalletAsset::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  TRoteamentoBasicAsset::UpdateDailyPosition(PPosition);
  // The comparison must precede TakeDayTotals; afterwards the stored totals would match and no
  // change could be noticed.
  const bool bSame = m_DayTotals.SameDayTotals(PPosition);
  if (!bSame) {
    m_DayTotals.TakeDayTotals(PPosition);
    DailyPositionChanged();
  }
  AppendLogRotOptional(
      "TRoteamentoWalletAsset.UpdateDailyPosition : WalletID={} Ticker={}\r\n  Intraday: BuyQtd={} SellQtd={} "
      "AvgPriceBuy={} AvgPriceSell={}\r\n  Consolidated: PriceStatus={} QtdStatus={} BuyQtd={} SellQtd={} "
      "AvgPriceBuy={} AvgPriceSell={}\r\n  HasChanged={} dtLastTrade={}",
      GetAccountDesc().nWalletID, m_AssetID.ToString(), PPosition.nIntradayBuyQtd, PPosition.nIntradaySellQtd,
      PriceText(PPosition.dIntradayBuyAvgPrice), PriceText(PPosition.dIntradaySellAvgPrice),
      velmar::ToString(PPosition.tpPriceStatus), velmar::ToString(PPosition.sqsQtdStatus), PPosition.nConsolBuyQtd,
      PPosition.nConsolSellQtd, PriceText(PPosition.dConsolBuyAvgPrice), PriceText(PPosition.dConsolSellAvgPrice),
      BoolToStr(!bSame), DateTimeToStr(PPosition.dtLastTrade));
  if (!bSame) LogDailyResult();
  return !bSame;
}

// Unlike an account's, a wallet's custody line leaves the portfolio alone.
void TRoteamentoWalletAsset::AddPosition(const KrovanAccountPositionRec& Position) {
  m_Custody.AddCustodyQuantities(Position);
}

// Takes one order update in a fixed sequence: trades, then brokerage, then the requests that wait
// on orders. curOldBrokerage must be the order's brokerage as it stood before this update.
void TRoteamentoWalletAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool bUpdateFull) {
  // An order with no executions leaves the trades alone but still passes through the steps below.
  const auto* executions = OrderObj.Executions().ExecutionList();
  if (executions && !executions->empty()) {
    // An order of a later day: what was today becomes history before its trades come in.
    if (DateOf(OrderObj.Date()) > m_dtRefToday) {
      // The sequence matters: the order is taken out first, the remaining trades are archived, the
      // statistics are recomputed, and then UpdateOrderTrades below brings in the order's trades
      // as the new day's.
      DeleteOrder(OrderObj, false);
      ArchiveTodayTrades();
      m_DayTotals.RecalcStatistics();
    }
    m_Trades.UpdateOrderTrades(OrderObj);
  }
  // When the traded quantity has not moved, the brokerage is left as it is unless the caller asks
  // for a full update.
  if (bUpdateFull || OrderObj.TradedQtd() != OrderObj.PrevTradedQtd()) {
    // Adds the difference, because the old amount is already part of the day's sum. An order going
    // from 3.00 to 4.50 adds 1.50; adding 4.50 would count the first 3.00 twice.
    m_Trades.SetTodayBrokerage(m_Trades.TodayBrokerage() +
                               (OrderObj.Brokerages().Brokerage() - curOldBrokerage).ToDouble());
    m_Trades.UpdateOrderBrokerage(OrderObj, OrderObj.TradedQtd(), OrderObj.PrevTradedQtd());
    // The open operations may have changed in the line above, so their sum is built again.
    CalculateOpenBrokerage();
  }
  // Both calls run for updates without executions too, since an order can close or be cancelled
  // without trading and a request may be waiting for that.
  UpdateZeroOrder(OrderObj);
  UpdateCancelOrders(OrderObj);
}

void TRoteamentoWalletAsset::UpdateZeroOrder(const TRoteamentoOrder& OrderObj) {
  // Acts on the pending zero order alone, and not before it has a close date. While that order is
  // still working, the request stays as it is.
  if (!IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(), m_ZeroRequest.ZeroOrderVelmarID(),
                     OrderObj.VelmarID()) ||
      OrderObj.CloseDate() <= 0) {
    return;
  }
  // The zero order stays pending until the position event that it caused has arrived.
  if (OrderObj.LastEventID() > 0 && OrderObj.LastEventID() > m_nLastPositionEventID) {
    // With the order at event 120 and the position at 118, the request keeps waiting for 120. Had
    // the position already reached 120, or had the order no event id, it would be cleared at once.
    m_ZeroRequest.SetZeroOrderEventID(OrderObj.LastEventID());
  } else {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  AppendLogRoteamento("TRoteamentoWalletAsset.UpdateZeroOrder : {} PendingEventID={} PosEventID={} OrderEventID={}",
                      GetAccountDesc().ToString(), m_ZeroRequest.ZeroOrderEventID(), m_nLastPositionEventID,
                      OrderObj.LastEventID());
}

void TRoteamentoWalletAsset::UpdateCancelOrders(TRoteamentoOrder& OrderObj) {
  TRoteamentoBasicAsset::UpdateCancelOrders(OrderObj);
  // The test of m_Position also protects the use of wallet below, which is not checked again.
  if (m_ZeroRequest.PendingType() == TPendingOrderType::potUnknown || !m_Position) return;
  const TWalletPosition* wallet = Wallet();
  TCorretora* broker = BrokerOf(Roteamento(), wallet->BrokerID());
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(wallet->Account(), false, "TRoteamentoWalletAsset") : nullptr;
  if (!account) return;
  // Asks the account about the remaining cancels instead of relying on the order just reported,
  // since several orders of this asset and wallet may be waiting and this may be the first of them
  // to finish.
  const bool bNotPending = !account->HasPendingCancelOrders(m_AssetID, m_ZeroRequest.PendingWalletID());
  AppendLogRoteamento("TRoteamentoWalletAsset.UpdateCancelOrders : {} AssetID={} CancelResp={} NotPending={}",
                      GetAccountDesc().ToString(), m_AssetID.ToString(),
                      BoolToStr(m_ZeroRequest.PendingCancelResponse() != nullptr), BoolToStr(bNotPending));
  // A registered cancel response holds the deferred order back here. CanExecuteOrWillDefer is
  // asked last, so it is not called while cancels are still outstanding.
  if (!m_ZeroRequest.PendingCancelResponse() && bNotPending && m_DeferredZero.CanExecuteOrWillDefer()) {
    m_DeferredZero.ExecutePendingOrder();
  }
}

// Gives the open quantity of the resolved type, or 0 when that position has no side. It is not a
// plain getter: it also updates m_LastQtdAvailable.
std::int64_t TRoteamentoWalletAsset::GetQtdAvailablePosition(TPositionType ptPositionType) {
  const TPositionType type = ResolvePositionType(ptPositionType);
  const std::int64_t nAvailable = GetSideOpenPosition(type) != TOrderSide::bosUnknown ? GetQtdOpenPosition(type) : 0;
  // Logging on change alone keeps repeated calls with the same quantity from filling the log.
  if (nAvailable != m_LastQtdAvailable) {
    AppendLogRoteamento("TRoteamentoWalletAsset.GetQtdAvailablePosition : NewQtdAvailable={} LastQtdAvailable={}",
                        nAvailable, m_LastQtdAvailable);
    m_LastQtdAvailable = nAvailable;
  }
  return nAvailable;
}

}  // namespace velmar
