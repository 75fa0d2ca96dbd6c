// The wallet messages of a broker (outer id 16): login, command results, wallet definitions, positions, list ends and
// the operations of the performance reports.
#include <utility>

#include "core/enum_texts.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "model/market/zephel_manager.h"
#include "model/ports/roteamento_manager.h"
#include "model/routing/account_enums.h"
#include "platform/clock.h"
#include "platform/compression.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar {
namespace {

// Result codes of wallet actions, which have no name of their own.
constexpr auto c_WalletActionRejected = static_cast<TMessageResultCode>(82);
constexpr auto c_WalletActionAccepted = static_cast<TMessageResultCode>(83);

// The kinds of wallet whose definition carries the chart of a strategy.
bool HasStrategy(TWalletType type) {
  using enum TWalletType;
  return type == wtSignalAdmin || type == wtAutomatedStrategies || type == wtRobot || type == wtSignalMAM;
}

std::string PriceText(double price) { return Format("%.2n", price); }

// Absent, it is no position at all.
// A wallet id that travels in 32 bits, sign and all.
std::int64_t WalletID32(TKrovanReader& in) { return in.Int32(); }

// An optional text with a one-byte length, read when that byte lies before the end byte.
std::string OptionalText8(TKrovanReader& in) { return in.Holds(1) ? in.Text(Str8) : std::string(); }

std::string OperationCount(const TOperationList* operations) {
  return operations ? std::to_string(operations->size()) : "nil";
}

}  // namespace

// The result of the login to the wallet service:
//   result             byte     TAuthResult
void TWalletProtocolDecoder::ProcessWalletLoginResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  const auto result = in.Read<TAuthResult>();
  using enum TAuthResult;
  if (result == arPasswordInvalid || result == arPasswordBlocked || result == arPasswordExpired) {
    SafePostMessage(RoutingManagerHandle(), WM_KROVAN_AUTH_RESULT, rec.nBrokerID, TLoginKind::lkWalletLogin, result);
  }
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessWalletLoginResult : LoginResult={}",
                      BareEnumNameOr(result, "Unknown"));
}

// The result of a wallet request or action:
//   message id         int64
//   result code        byte     TMessageResultCode; 82 and 83 for an action rejected or accepted
//   wallet id          int32    with its sign
//   wallet name        str8, Latin-1
//   message            str8, Latin-1
void TWalletProtocolDecoder::ProcessWalletMessageResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  WalletResultRec result{.nBrokerID = rec.nBrokerID};
  in.Fields(result.nMessageID, result.ResultCode);
  result.nWalletID = WalletID32(in);
  in.Fields(Wide(result.strWalletName), Wide(result.strMessage));
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletMessageResult : MessageID={} ResultCode={} nWalletID={} strWalletName={} "
      "Message={}",
      result.nMessageID, EnumName(result.ResultCode), result.nWalletID, result.strWalletName, result.strMessage);

  const bool bAction = result.ResultCode == c_WalletActionRejected || result.ResultCode == c_WalletActionAccepted;
  if ((bAction || result.ResultCode == TMessageResultCode::mrcRejectedKrovan) && m_Parent) {
    m_Parent->Pending().PendingMsgIDReceived(rec.nBrokerID, "", TAnswerKind::akRouting, result.nMessageID);
  }
  if (bAction) return SafePostMessage(RoutingManagerHandle(), WM_ACTION_MESSAGE_RESULT, std::move(result), 1);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_MESSAGE_RETURN, std::move(result));
}

// A wallet's definition:
//   user id            int64
//   broker id          int32
//   account            str8
//   sub-account        str16
//   wallet id          int64
//   wallet type        byte     TWalletType
//   wallet name        str8
//   status             byte     TStrategyRunState
//   deleted            byte
//   full list          byte     it belongs to a list that a result message ends
//   strategy size      int32    the bytes of the chart that follow
//   for the kinds that have a strategy (HasStrategy), when that many bytes are there:
//     exchange         byte
//     ticker           str8
//     interval kind    byte
//     interval length  int32
//     strategy name    str16, where the message goes on
void TWalletProtocolDecoder::ProcessWalletList(BrokerDecodingRec& rec, TKrovanReader& in) {
  TNewWallet wallet;
  wallet.nMessageID = -1;
  bool bFull = false;
  std::int32_t nStrategySize = 0;
  in.Fields(wallet.nUserID, wallet.nBrokerID, wallet.strAccountID, Ansi16(wallet.strSubAccountID), wallet.nWalletID,
            wallet.wtWallet, wallet.strWalletName, wallet.wsStatus, wallet.bDelete, bFull, nStrategySize);
  // The block is there for every kind of wallet, but only some have a strategy to read from it.
  if (nStrategySize >= 0 && in.Has(static_cast<std::size_t>(nStrategySize)) && HasStrategy(wallet.wtWallet)) {
    // Here the exchange comes before the ticker.
    in.Fields(wallet.AssetID.nBolsa, wallet.AssetID.strTicker, wallet.itInterval, wallet.nOffset);
    if (const TZephelManager* manager = g_ZephelManager) wallet.AssetID = manager->TranslateAssetID(wallet.AssetID);
    if (in.Holds(1)) in.Fields(Ansi16(wallet.strStrategyName));
    wallet.wmModel = IsReplayExchange(wallet.AssetID.nBolsa) ? TWalletModel::wmReplay : TWalletModel::wmNormal;
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletList : nWalletID={} nUserID={} nBrokerID={} strAccountID={} "
      "strSubAccountID={} strWalletName={} WalletType={} WalletStatus={} bDelete={} bFull={}",
      wallet.nWalletID, wallet.nUserID, wallet.nBrokerID, wallet.strAccountID, wallet.strSubAccountID,
      wallet.strWalletName, ToString(wallet.wtWallet), ToString(wallet.wsStatus), BoolToLogText(wallet.bDelete),
      BoolToLogText(bFull));
  if (bFull) return rec.lstWallets.push_back(std::move(wallet));
  // In the routing manager's list with the order reports, which a post to the wallet manager could be overtaken by.
  HandOver(&IRoteamentoManager::SafeAddWalletDefinition, std::move(wallet));
}

// A wallet's open position:
//   the head           (ReadOpenPositionHead)
//   then each where the message goes on:
//   position date      double   a date-time; 0 for yesterday
//   sell, buy in open orders         int64 each
//   collateral         byte
//   wallet id          int32    with its sign
//   last event id      int64    -1 where absent
void TWalletProtocolDecoder::ProcessWalletOpenPosition(BrokerDecodingRec& rec, TKrovanReader& in) {
  AccountOpenPositionRec position{.nBrokerID = rec.nBrokerID};
  const bool bFull = ReadOpenPositionHead(in, position);
  position.nLastEventID = -1;
  if (in.Holds(sizeof(double))) {
    in.Fields(position.dtPositionDate);
    if (position.dtPositionDate == 0) position.dtPositionDate = Today() - 1;
  }
  in.OptionalFields(position.nSellOpenQtd, position.nBuyOpenQtd, position.bIsCollateral);
  if (in.Holds(sizeof(std::int32_t))) position.nWalletID = WalletID32(in);
  in.OptionalFields(position.nLastEventID);
  AppendLogRotOptional(
      "TWalletProtocolDecoder.ProcessWalletOpenPosition : BrokerID={} Conta={} SubConta={} nWalletID={} "
      "LastEventID={} Ticker={} Side={} Qtd={} Price={} SideIntraday={} QtdIntraday={} PriceIntraday={}",
      position.nBrokerID, position.strAccountID, position.strSubAccountID, position.nWalletID, position.nLastEventID,
      position.AssetID.ToString(), Ord(position.apConsolidated.Side), position.apConsolidated.nQtd,
      PriceText(position.apConsolidated.dAvgPrice), Ord(position.apIntraday.Side), position.apIntraday.nQtd,
      PriceText(position.apIntraday.dAvgPrice));

  if (!bFull) return HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletOpenPosition, std::move(position));
  AccountDecodingRec& account = GetAccountDecodingRec(rec, position.strAccountID, position.nWalletID);
  auto& list = IsReplayExchange(position.AssetID.nBolsa) ? account.lstOpenPositionReplay : account.lstOpenPosition;
  list.push_back(std::move(position));
}

// A wallet's position of the day:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   full list          byte     it belongs to a list that a result message ends
//   ticker, exchange   str8 Latin-1, byte   as the library knows the asset
//   intraday bought, sold            int64 each
//   intraday buy, sell average       double each
//   price status       byte     TPriceStatus
//   quantity status    byte     TSwingQtdStatus
//   consolidated bought, sold        int64 each
//   consolidated buy, sell average   double each
//   then each where the message goes on:
//   wallet id          int32    with its sign
//   last trade         double   a date-time
void TWalletProtocolDecoder::ProcessWalletDailyPosition(BrokerDecodingRec& rec, TKrovanReader& in) {
  AccountTotalPositionRec position{.nBrokerID = rec.nBrokerID};
  bool bFull = false;
  in.Fields(Wide(position.strAccountID), Wide(position.strSubAccountID), bFull);
  position.AssetID = in.Asset(Str8);
  in.Fields(position.nIntradayBuyQtd, position.nIntradaySellQtd, position.dIntradayBuyAvgPrice,
            position.dIntradaySellAvgPrice, position.tpPriceStatus, position.sqsQtdStatus, position.nConsolBuyQtd,
            position.nConsolSellQtd, position.dConsolBuyAvgPrice, position.dConsolSellAvgPrice);
  if (in.Holds(sizeof(std::int32_t))) position.nWalletID = WalletID32(in);
  in.OptionalFields(position.dtLastTrade);
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletDailyPosition : BrokerID={} AccountID={} SubAccountID={} WalletID={} "
      "AssetID={}",
      position.nBrokerID, position.strAccountID, position.strSubAccountID, position.nWalletID,
      position.AssetID.ToString());

  if (!bFull) return HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletDailyPosition, std::move(position));
  AccountDecodingRec& account = GetAccountDecodingRec(rec, position.strAccountID, position.nWalletID);
  auto& list = IsReplayExchange(position.AssetID.nBolsa) ? account.lstDailyPositionReplay : account.lstDailyPosition;
  list.push_back(std::move(position));
}

// The end of a list or of a report:
//   account            str8, Latin-1
//   result type        byte     TKrovanResultType
//   then each where the message goes on:
//   sub-account        str8, Latin-1
//   message id         int64    -1 where absent
//   user id            str8, Latin-1, in decimal digits
//   wallet id          int32    with its sign; 0 where absent
void TWalletProtocolDecoder::ProcessWalletResult(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::string strAccountID = in.Text(Str8);
  const auto type = in.Read<TKrovanResultType>();
  const std::string strSubAccountID = OptionalText8(in);
  const std::int64_t nMessageID = in.ReadOr<std::int64_t>(-1);
  const std::string strUserID = OptionalText8(in);
  const std::int64_t nWalletID = in.Holds(sizeof(std::int32_t)) ? WalletID32(in) : 0;
  AccountDecodingRec& account = GetAccountDecodingRec(rec, strAccountID, nWalletID);
  const auto nInstanceID = static_cast<std::int32_t>(rec.nInstanceID);

  using enum TKrovanResultType;
  switch (type) {
    case hrtPositionEnd:
    case hrtPositionReplayEnd: {
      const bool bReplay = type == hrtPositionReplayEnd;
      HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletPositionFull,
               WalletHistoryListRec{
                   .nBrokerID = rec.nBrokerID,
                   .nInstanceID = nInstanceID,
                   .strAccountID = strAccountID,
                   .strSubAccountID = strSubAccountID,
                   .nWalletID = nWalletID,
                   .lstOpen = Detach(bReplay ? account.lstOpenPositionReplay : account.lstOpenPosition),
                   .lstDaily = Detach(bReplay ? account.lstDailyPositionReplay : account.lstDailyPosition),
                   .ResultType = type,
               });
      break;
    }
    case hrtHistoryReportResult:
    case hrtReplayReportResult:
      DeliverReport(rec, account, type, strSubAccountID, nMessageID, StrToInt64(strUserID));
      break;
    case hrtWalletHistoryEnd:
      HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletHistoryFull,
               WalletHistoryListRec{.nBrokerID = rec.nBrokerID,
                                    .nInstanceID = nInstanceID,
                                    .strAccountID = strAccountID,
                                    .strSubAccountID = strSubAccountID,
                                    .lstWallets = Detach(rec.lstWallets),
                                    .ResultType = type});
      break;
    default: break;
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletResult : BrokerID={} Account={} SubAccount={} WalletID={} UserID={} "
      "MessageID={} HistoryResult={}",
      rec.nBrokerID, strAccountID, strSubAccountID, nWalletID, strUserID, nMessageID, BareEnumName(type));
}

void TWalletProtocolDecoder::DeliverReport(BrokerDecodingRec& rec, AccountDecodingRec& account, TKrovanResultType type,
                                           const std::string& strSubAccountID, std::int64_t nMessageID,
                                           std::int64_t nUserID) {
  const bool bReplay = type == TKrovanResultType::hrtReplayReportResult;
  std::optional<KrovanReportPerformance> receiving =
      Detach(bReplay ? account.ReceivingReplayReport : account.ReceivingHistoryReport);
  KrovanReportPerformance report{.nInstanceID = static_cast<std::int32_t>(rec.nInstanceID),
                                 .nWalletID = account.nWalletID,
                                 .nBrokerID = rec.nBrokerID,
                                 .strAccountID = account.strAccountID,
                                 .strSubAccountID = strSubAccountID,
                                 .nMessageID = nMessageID,
                                 .nUserID = nUserID};
  std::string strOtherID;
  if (receiving) {
    report.lstOperation = std::move(receiving->lstOperation);
    if (receiving->nMessageID != nMessageID) {
      strOtherID =
          fmt::format(" {}={}", bReplay ? "ReplayReportMessageID" : "HistoryReportMessageID", receiving->nMessageID);
    }
  }
  AppendLogRoteamento(
      "TWalletProtocolDecoder.ProcessWalletResult : ReportResult ResultReport={} Replay={} lstOperation={} "
      "BrokerID={} AccountID={} SubAccountID={} UserID={} WalletID={} MessageID={}{}",
      BareEnumName(type), BoolToLogText(bReplay), OperationCount(receiving ? &report.lstOperation : nullptr),
      report.nBrokerID, report.strAccountID, report.strSubAccountID, report.nUserID, report.nWalletID,
      report.nMessageID, strOtherID);
  SafePostMessage(WalletManagerHandle(), WM_WALLET_PERFORMANCE_HISTORY_RESULT, std::move(report));
}

// The operations.

// One operation of a performance report:
//   last trade         byte     the operation's last part
//   ticker, exchange   str8 Latin-1, byte   as the library knows the asset
//   operation id       uint64
//   open, close        double each   date-times; close 0 while open
//   side               byte     TOrderSide, of the opening trade
//   bought, sold       int64 each
//   buy, sell average  double each
//   brokerage          double
//   sub-account        str8, Latin-1, only in a history that has them
//   trades             int32 count, then each:
//     trade id         int32    with its sign
//     client order id  str8, Latin-1
//     ticker           str8, Latin-1
//     quantity         int64
//     price            double
//     price status     byte     TPriceStatus
//     price origin     byte     TPriceOrigem
//     executed         double   a date-time
//     commission       double
std::size_t TWalletProtocolDecoder::DecodeOperation(TKrovanReader& in, bool bHasSubAccount,
                                                    std::optional<OperationPerformance>& held, bool& bLastTrade) {
  const std::size_t nStart = in.Position();
  // The whole operation is read before anything of it is kept, so that one cut short leaves the held one as it was.
  OperationPerformance read;
  in.Fields(bLastTrade);
  read.AssetID = in.Asset(Str8);
  in.Fields(read.nOperationID, read.dtOpen, read.dtClose, read.Side, read.nBuyQtd, read.nSellQtd, read.dBuyPrice,
            read.dSellPrice, read.dBrokerage);
  if (bHasSubAccount) in.Fields(Wide(read.strSubAccID));
  const std::size_t nTrades = in.Count32(1);
  for (std::size_t i = 0; i < nTrades; ++i) {
    TradesOperation& trade = read.lstTrades.emplace_back();
    trade.nTradeID = in.Int32();
    in.Fields(Wide(trade.strClOrdID), Wide(trade.strTicker), trade.nQtd, trade.dPrice, trade.psPriceStatus,
              trade.poPriceOrigem, trade.dtExecDate, trade.dCommissionValue);
  }

  if (!held || held->nOperationID != read.nOperationID) {
    held = OperationPerformance{.nOperationID = read.nOperationID, .AssetID = read.AssetID, .nMaxExposure = 0};
  }
  OperationPerformance& operation = *held;
  const std::size_t nHeldTrades = operation.lstTrades.size();
  operation.dtOpen = read.dtOpen;
  operation.dtClose = operation.dtCloseVis = read.dtClose;
  operation.Side = read.Side;
  operation.nBuyQtd = read.nBuyQtd;
  operation.nSellQtd = read.nSellQtd;
  operation.dBuyPrice = read.dBuyPrice;
  operation.dSellPrice = read.dSellPrice;
  operation.dBrokerage = read.dBrokerage;
  operation.strSubAccID = read.strSubAccID;
  operation.nHedgeID = 0;
  MoveToEnd(operation.lstTrades, read.lstTrades);
  AppendLogRotOptional(
      "TWalletProtocolDecoder.DecodeOperation : OperationID={} SubAcc={} AssetID={} dtOpen={} dtClose={} BuyQtd={} "
      "SellQtd={} BuyPrice={} SellPrice={} AcumTrades={} TotalTrades={} Brokerage={} TimeStamp={}",
      operation.nOperationID, operation.strSubAccID, operation.AssetID.ToString(), DateTimeToLogStr(operation.dtOpen),
      DateTimeToLogStr(operation.dtClose), operation.nBuyQtd, operation.nSellQtd, operation.dBuyPrice,
      operation.dSellPrice, nHeldTrades, nTrades, operation.dBrokerage, GetNanoTickCount());
  return in.Position() - nStart;
}

// An operation of today as it happens:
//   user id            str8, Latin-1, in decimal digits
//   wallet id          int32    with its sign
//   skipped            byte
//   full               byte
//   the operation      (DecodeOperation), without a sub-account
void TWalletProtocolDecoder::ProcessRealtimeOperation(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::string strUserID = in.Text(Str8);
  const std::int64_t nWalletID = WalletID32(in);
  bool bFull = false;
  in.Fields(Reserved{1}, bFull);
  AccountDecodingRec& account = GetAccountDecodingRec(rec, "", nWalletID);
  if (!account.ReceivingUpdateReport) {
    account.ReceivingUpdateReport = KrovanReportPerformance{
        .nWalletID = nWalletID, .nBrokerID = rec.nBrokerID, .nMessageID = -1, .nUserID = StrToInt64(strUserID)};
  }
  KrovanReportPerformance& report = *account.ReceivingUpdateReport;
  bool bLastTrade = false;
  DecodeOperation(in, false, report.FullOperation, bLastTrade);
  report.FullOperation->bFull = bFull;
  AppendLogRotOptional(
      "TWalletProtocolDecoder.ProcessRealtimeOperation : WalletID={} UserID={} MessageID={} Full={} LastTrade={} "
      "TimeStamp={}",
      nWalletID, strUserID, report.nMessageID, BoolToLogText(bFull), BoolToLogText(bLastTrade), GetNanoTickCount());
  if (!bLastTrade) return;
  KrovanReportPerformance finished = *Detach(account.ReceivingUpdateReport);
  // Exchange 0 marks an operation that is no real one.
  if (finished.FullOperation->AssetID.nBolsa != 0) {
    SafePostMessage(WalletManagerHandle(), WM_WALLET_PERFORMANCE_UPDATE_RESULT, std::move(finished));
  }
}

// A block of a wallet's past operations:
//   message id         int64    -1 keeps the report's
//   user id            str8, Latin-1, in decimal digits
//   wallet id          int32    with its sign
//   operations         int32
//   has sub-accounts   byte
//   compressed bytes   int32 count, and that many bytes of a zlib stream that inflates to the operations, each
//                      (DecodeOperation)
void TWalletProtocolDecoder::ProcessHistoryOperation(BrokerDecodingRec& rec, TKrovanReader& in) {
  const std::int64_t nMessageID = in.Int64();
  const std::string strUserID = in.Text(Str8);
  const std::int64_t nWalletID = WalletID32(in);
  const std::int32_t nCount = in.Int32();
  const bool bHasSubAccount = in.Boolean();
  const std::int32_t nCompressed = in.Int32();
  const TByteSpan compressed = in.Bytes(in.CheckedCount(nCompressed));

  // A history block may inflate to more than a frame's buffer holds; all of it is decoded.
  std::optional<TBytes> block;
  GuardedLog("TWalletProtocolDecoder.ProcessHistoryOperation : Inflate ERROR=",
             [&] { block = compressed.empty() ? TBytes() : Inflate(compressed); });
  AccountDecodingRec& account = GetAccountDecodingRec(rec, "", nWalletID);
  if (!account.ReceivingHistoryReport) {
    account.ReceivingHistoryReport = KrovanReportPerformance{
        .nWalletID = nWalletID, .nBrokerID = rec.nBrokerID, .nMessageID = -1, .nUserID = StrToInt64(strUserID)};
  }
  KrovanReportPerformance& report = *account.ReceivingHistoryReport;
  std::optional<OperationPerformance> held = Detach(report.FullOperation);

  std::uint8_t nFirstBolsa = ' ';
  bool bLastTrade = false;
  if (block) {
    TKrovanReader operations{TByteSpan(*block)};
    for (std::int32_t i = 0; i < nCount; ++i) {
      // Inflated bytes that end before the operations do end the decoding; the rest is not delivered.
      if (!GuardedLog("TWalletProtocolDecoder.ProcessHistoryOperation : ERROR=",
                      [&] { DecodeOperation(operations, bHasSubAccount, held, bLastTrade); })) {
        break;
      }
      if (i == 0) nFirstBolsa = held->AssetID.nBolsa;
      if (!bLastTrade) continue;
      OperationPerformance operation = *Detach(held);
      operation.bFull = true;
      if (operation.AssetID.nBolsa != 0) report.lstOperation.push_back(std::move(operation));
    }
  }
  report.FullOperation = std::move(held);
  if (nMessageID != -1) report.nMessageID = nMessageID;
  AppendLogRotOptional(
      "TWalletProtocolDecoder.ProcessHistoryOperation : WalletID={} UserID={} MessageID={} Replay={} "
      "TotalOperations={} LastTrade={} TimeStamp={}",
      nWalletID, strUserID, nMessageID, BoolToLogText(IsReplayExchange(nFirstBolsa)), nCount, BoolToLogText(bLastTrade),
      GetNanoTickCount());
}

}  // namespace velmar
