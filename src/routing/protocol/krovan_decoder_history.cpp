// The result message that closes a series, and the messages of positions, trades and margins.
#include "routing/protocol/krovan_decoder_history.h"

#include "routing/protocol/decoding_state.h"
#include "routing/protocol/krovan_decoder_operations.h"

namespace velmar {
namespace {

using enum TKrovanResultType;

// Closed orders first, then by last update in whole milliseconds.
void SortHistory(std::vector<KrovanOrderRec>& orders) {
  std::ranges::stable_sort(orders, {}, [](const KrovanOrderRec& order) {
    const double milliseconds = std::isnan(order.dtLastUpdate) ? 0 : std::rint(order.dtLastUpdate * MSecsPerDay);
    return std::pair(!(order.dtCloseDate > 0), milliseconds);
  });
}

// A trade of a trade history, one after another in the inflated block:
//   client order id    str8, Latin-1
//   ticker             str8, Latin-1   as the library knows the asset
//   exchange           byte
//   side               byte     TOrderSide
//   date               double
//   quantity           int64
//   price              double
//   wallet id          int64
PositionTradeRec DecodePositionTrade(TKrovanReader& in) {
  PositionTradeRec trade;
  in.Fields(Wide(trade.strClOrdID));
  in.AssetInto(trade.AssetID, Str8);
  in.Fields(trade.Side, trade.dtDate, trade.nQtd, trade.dPrice, trade.nWalletID);
  return trade;
}

}  // namespace

// The end of a series, or the result of a request:
//   account            str8
//   what has ended     byte     TKrovanResultType
//   sub-account        str8     when the message holds it
//   message id         int64    the request's, when the message holds it; -1 otherwise
TKrovanResultType TKrovanHistoryDecoder::ProcessKrovanResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  const TStopwatch watch;
  TSeriesEnd end{.nBrokerID = broker.nBrokerID};
  in.Fields(end.strAccountID, end.ResultType);
  in.OptionalFields(end.strSubAccountID, end.nMessageID);
  m_Decoder.Processor().Pending().ResetMessageEventTimer();
  const std::size_t nOrders = EndSeries(broker, end);

  const std::string strResult = ToString(end.ResultType);
  LogStructured(
      "TKrovanProtocolDecoder.ProcessKrovanResult BrokerID=%d AccountID=%s SubAccountID=%s MessageID=%d "
      "OrderHistoryResultType=%s",
      {end.nBrokerID, end.strAccountID, end.strSubAccountID, end.nMessageID, strResult});
  if (AppendLog.Enabled()) {
    AppendLogPerformance(
        fmt::format("TKrovanProtocolDecoder.ProcessKrovanResult: BrokerID={} Conta={} SubConta={} MessageID={} "
                    "HistoryResult={} CountOrders={}",
                    end.nBrokerID, end.strAccountID, end.strSubAccountID, end.nMessageID, strResult, nOrders),
        PerformanceLogType::pltKrovan, watch.ElapsedNanos());
  }
  return end.ResultType;
}

// Gives the number of orders that it handed over.
std::size_t TKrovanHistoryDecoder::EndSeries(BrokerDecodingRec& broker, const TSeriesEnd& end) {
  AccountDecodingRec* account = TKrovanProtocolDecoder::GetAccountDecodingRec(broker, end.strAccountID);
  if (!account && IsOneOf(end.ResultType, hrtFinal, hrtPartial, hrtReplayFinal, hrtPositionEnd, hrtPositionReplayEnd,
                          hrtHistoryReportResult, hrtReplayReportResult)) {
    AppendLogError(
        "TKrovanProtocolDecoder.ProcessKrovanResult: [EmptyAccount] | Result={} BrokerID={} Account={} MessageID={}",
        ToString(end.ResultType), end.nBrokerID, end.strAccountID, end.nMessageID);
    return 0;
  }
  const auto postList = [&](TMessageID id, auto& list) {
    if (!list.empty()) m_Decoder.Post(id, broker.nBrokerID, Detach(list));
  };
  const TSeriesEnd endOfAll{.nBrokerID = end.nBrokerID, .ResultType = end.ResultType, .nMessageID = end.nMessageID};
  switch (end.ResultType) {
    case hrtFinal:
    case hrtPartial:
    case hrtReplayFinal: return EndOrderHistory(*account, end);
    case hrtOrderHistoryEndAll: EndAllOrderHistories(endOfAll); break;
    case hrtPositionEnd:
    case hrtPositionReplayEnd: EndPositions(account, end); break;
    case hrtPositionEndAll: EndPositions(nullptr, endOfAll); break;
    case hrtHistoryReportResult:
    case hrtReplayReportResult: TKrovanOperationDecoder::EndReport(broker, end); break;
    case hrtSubAccountPrefixRiskEnd:
      if (account) postList(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX_RETURN, account->lstReceivingPrefixes);
      break;
    case hrtSubAccAssetRiskEnd:
      if (account) postList(WM_KROVAN_SUBACCOUNT_ASSETRISK, account->lstReceivingAssetRisks);
      break;
    case hrtBrokerPermissionEnd:
      if (broker.Description) m_Decoder.Post(WM_KROVAN_BROKER_DESC, broker.nBrokerID, *Detach(broker.Description));
      break;
    default: break;
  }
  return 0;
}

std::size_t TKrovanHistoryDecoder::EndOrderHistory(AccountDecodingRec& account, const TSeriesEnd& end) {
  KrovanOrderHistoryListRec history = end.EmptyLists();
  history.lstOrderToday = Detach(account.lstOrderToday);
  history.lstOrderHistory = Detach(account.lstOrderHistory);
  history.lstOrderReplay = Detach(account.lstOrderReplay);
  account.dtStartOrderHistory = account.dtEndOrderHistory = 0;
  history.bHistory = m_Decoder.Processor()
                         .HistoryDownloads()
                         .OrderHistoryReceived(end.nBrokerID, end.strAccountID, end.nMessageID)
                         .value_or(false);
  std::size_t nOrders = 0;
  for (auto* orders : {&history.lstOrderToday, &history.lstOrderHistory, &history.lstOrderReplay}) {
    SortHistory(*orders);
    nOrders += orders->size();
  }
  HandOver(&IRoteamentoManager::SafeAddOrderHistory, std::move(history));
  return nOrders;
}

void TKrovanHistoryDecoder::EndAllOrderHistories(const TSeriesEnd& end) {
  const std::optional<bool> bHistory =
      m_Decoder.Processor().HistoryDownloads().OrderHistoryReceived(end.nBrokerID, {}, end.nMessageID);
  if (!bHistory) {
    return AppendLogError(
        "TKrovanProtocolDecoder.ProcessKrovanResult ohrOrderHistoryEndAll not found nBrokerID={} nMessageID={}",
        end.nBrokerID, end.nMessageID);
  }
  KrovanOrderHistoryListRec history = end.EmptyLists();
  history.bHistory = *bHistory;
  HandOver(&IRoteamentoManager::SafeAddOrderHistory, std::move(history));
}

void TKrovanHistoryDecoder::EndPositions(AccountDecodingRec* account, const TSeriesEnd& end) {
  KrovanOrderHistoryListRec positions = end.EmptyLists();
  if (account) {
    const bool bReplay = end.ResultType == hrtPositionReplayEnd;
    positions.lstOpen = Detach(bReplay ? account->lstOpenPositionReplay : account->lstOpenPosition);
    positions.lstDaily = Detach(bReplay ? account->lstDailyPositionReplay : account->lstDailyPosition);
  }
  HandOver(&IRoteamentoManager::SafeAddPositionFull, std::move(positions), end.ResultType);
}

// An open position:
//   head               (ReadOpenPositionHead)
//   position date      double   0 for yesterday
//   open to sell       int64
//   open to buy        int64
//   collateral         byte
//   reserved           4 bytes, skipped
//   last event id      int64
//   hedge id           int32    from here on each only while the message holds it; 0
//   last event date    double   0
//   average price      double   0
//   brokerage          double   -1
//   borrowed           int64    0
void TKrovanHistoryDecoder::ProcessOpenPosition(BrokerDecodingRec& broker, TKrovanReader& in) {
  // Made where the routing manager queues it, unless it belongs to a full load.
  TLentOpenPosition lent;
  AccountOpenPositionRec& position = *lent;
  position.nBrokerID = broker.nBrokerID;
  position.dOpenServerBrokerage = -1;
  const bool bFull = ReadOpenPositionHead(in, position);
  in.Fields(position.dtPositionDate, position.nSellOpenQtd, position.nBuyOpenQtd, position.bIsCollateral, Reserved{4},
            position.nLastEventID);
  in.OptionalFields(position.nHedgeID, position.dtLastEventDate, position.dAvgPrice, position.dOpenServerBrokerage,
                    position.nBorrowQtd);
  if (position.dtPositionDate == 0) position.dtPositionDate = Today() - 1;
  LogRecord("ProcessOpenPosition: ", "TKrovanProtocolDecoder.ProcessOpenPosition: Full=%d ", {bFull}, position);

  if (!bFull) return lent.HandOver();
  if (auto* account = TKrovanProtocolDecoder::RequireAccount(broker, position.strAccountID, "ProcessOpenPosition")) {
    auto& list =
        m_Decoder.IsReplay(position.AssetID.nBolsa) ? account->lstOpenPositionReplay : account->lstOpenPosition;
    list.push_back(std::move(position));
  }
}

// The day's totals of a position:
//   head               (ReadDailyPositionHead)
//   last trade         double   from here on each only while the message holds it; 0
//   hedge id           int32    0
//   bought, sold       int64, int64   0
//   their averages     double, double 0
//   brokerage          double   -1
//   total averages     double, double   only as a pair; the consolidated averages otherwise
void TKrovanHistoryDecoder::ProcessDailyPosition(BrokerDecodingRec& broker, TKrovanReader& in) {
  TLentDailyPosition lent;
  AccountTotalPositionRec& position = *lent;
  position.nBrokerID = broker.nBrokerID;
  position.curTodayServerBrokerage = -1;
  const bool bFull = ReadDailyPositionHead(in, position);
  in.OptionalFields(position.dtLastTrade, position.nHedgeID, position.nBuyToday, position.nSellToday, position.dAvgBuy,
                    position.dAvgSell, position.curTodayServerBrokerage);
  position.dAvgTotalBuyPrice = position.dConsolBuyAvgPrice;
  position.dAvgTotalSellPrice = position.dConsolSellAvgPrice;
  if (in.Holds(2 * sizeof(double))) in.Fields(position.dAvgTotalBuyPrice, position.dAvgTotalSellPrice);
  LogRecord("ProcessDailyPosition: ", "TKrovanProtocolDecoder.ProcessDailyPosition: Full=%d ", {bFull}, position);

  if (!bFull) return lent.HandOver();
  if (auto* account = TKrovanProtocolDecoder::RequireAccount(broker, position.strAccountID, "ProcessDailyPosition")) {
    auto& list =
        m_Decoder.IsReplay(position.AssetID.nBolsa) ? account->lstDailyPositionReplay : account->lstDailyPosition;
    list.push_back(std::move(position));
  }
}

// A part of the trades of an account:
//   account            str8, Latin-1
//   trades             (TInflatedBlock): inflated size, int32; count, int32; compressed size, uint16; the zlib
//                      bytes, holding the trades (DecodePositionTrade)
//   last               byte
void TKrovanHistoryDecoder::ProcessTradeHistory(BrokerDecodingRec& broker, TKrovanReader& in) {
  const std::string strAccountID = in.Text(Str8);
  std::size_t nCount = 0;
  const TInflatedBlock block(in, nCount);
  const bool bLast = in.Boolean();
  AccountDecodingRec* account = TKrovanProtocolDecoder::RequireAccount(broker, strAccountID, "ProcessTradeHistory");
  if (!account) return;

  AppendLogRoteamento("TKrovanClientProcessor.ProcessTradeHistory packet : nBrokerID={} Conta={} nCount={}",
                      broker.nBrokerID, strAccountID, nCount);
  for (TKrovanReader trades = block.Reader(); nCount > 0; --nCount) {
    PositionTradeRec& trade = account->lstTrades.emplace_back(DecodePositionTrade(trades));
    trade.strAccID = strAccountID;
    LogRecord("ProcessTradeHistory: ", "TKrovanProtocolDecoder.ProcessTradeHistory: AccountID=%s WalletID=%d ",
              {strAccountID, trade.nWalletID}, trade);
  }
  if (!bLast) return;
  AppendLogRoteamento("TKrovanClientProcessor.ProcessTradeHistory SendMain : nBrokerID={} Conta={} nCount={}",
                      broker.nBrokerID, strAccountID, account->lstTrades.size());
  m_Decoder.Post(WM_KROVAN_TRADE_HISTORY_RETURN, KrovanTradeHistoryListRec{.nBrokerID = broker.nBrokerID,
                                                                           .strAccount = strAccountID,
                                                                           .lstTrades = Detach(account->lstTrades)});
  m_Decoder.Processor().HistoryDownloads().TradeHistoryReceived(broker.nBrokerID, strAccountID);
}

// The checksum of the trades of an account:
//   account            str8, Latin-1
//   reserved           4 bytes, skipped
//   count              int32
//   checksum           int32
void TKrovanHistoryDecoder::ProcessTradeChecksum(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanTradeHistoryChecksumRec checksum{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(checksum.strAccount), Reserved{4}, checksum.nCount, checksum.nChecksum);
  LogStructured("TKrovanProtocolDecoder.ProcessTradeChecksum BrokerID=%d AccountID=%s Checksum=%x Count=%d",
                {checksum.nBrokerID, checksum.strAccount, checksum.nChecksum, checksum.nCount});
  m_Decoder.Post(WM_KROVAN_TRADE_CHECKSUM_RETURN, std::move(checksum));
}

// The margin of an account as it stands:
//   account            str8
//   margin value       double
//   margin level       double
//   margin excess      double
//   currency           byte     a TPriceCurrency
//   used margin        double
//   buying power       double   when the message holds it
void TKrovanHistoryDecoder::ProcessRealTimeMargin(BrokerDecodingRec& broker, TKrovanReader& in) {
  TKrovanExposureUpdate update{.nBrokerId = broker.nBrokerID};
  in.Fields(update.strAccountId, update.dMarginValue, update.dMarginLevel, update.dMarginExcess,
            As<std::uint8_t>(update.pcCurrency), update.dUsedMargin);
  in.OptionalFields(update.dBuyingPower);
  HandOver(&IRoteamentoManager::SafeAddRealTimeMargin, std::move(update));
}

}  // namespace velmar
