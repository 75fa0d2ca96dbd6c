// The operations of performance reports, and the answers about an asset's position mode.
#include "routing/protocol/krovan_decoder_operations.h"

#include "core/log_text.h"
#include "model/routing/account_description.h"
#include "model/routing/leverage_records.h"
#include "platform/compression.h"
#include "platform/text.h"
#include "routing/protocol/decoding_state.h"

namespace velmar {
namespace {

// A sub-account's reports are collected apart from its master's. Empty for an empty account id.
std::string ReportKey(const std::string& strAccountID, const std::string& strSubAccountID) {
  return strAccountID.empty() || strSubAccountID.empty() ? strAccountID : strAccountID + "_" + strSubAccountID;
}

// A trade of a closed operation:
//   trade id           int32
//   client order id    str8, Latin-1
//   ticker             str8, Latin-1
//   quantity           int64
//   price              double
//   price status       byte     TPriceStatus
//   price origin       byte     TPriceOrigem
//   executed           double
//   commission         double
TradesOperation DecodeOperationTrade(TKrovanReader& in) {
  TradesOperation trade;
  in.Fields(As<std::int32_t>(trade.nTradeID), Wide(trade.strClOrdID), Wide(trade.strTicker), trade.nQtd, trade.dPrice,
            trade.psPriceStatus, trade.poPriceOrigem, trade.dtExecDate, trade.dCommissionValue);
  return trade;
}

// A record of a closed operation, which may hold only a part of its trades:
//   last part          byte
//   ticker             str8, Latin-1   as the library knows the asset
//   exchange           byte
//   operation id       int64, unsigned
//   opened             double
//   closed             double
//   side               byte     TOrderSide
//   bought             int64
//   sold               int64
//   buy price          double
//   sell price         double
//   brokerage          double
//   reserved           4 bytes, skipped
//   sub-account        str8, Latin-1   only where the message says the records carry it
//   trades             an int32 count, then that many (DecodeOperationTrade)
// Continues the pending operation when the record has its id, and otherwise replaces it. True when no part of the
// operation is left to come.
bool DecodeOperation(TKrovanReader& in, std::optional<OperationPerformance>& pending, bool bHasSubAccount) {
  const bool bLastPart = in.Boolean();
  TAssetIdentifier AssetID = in.Asset(Str8);
  const std::uint64_t nOperationID = in.UInt64();
  if (!pending || pending->nOperationID != nOperationID)
    pending = {.nOperationID = nOperationID, .AssetID = std::move(AssetID)};

  OperationPerformance& operation = *pending;
  in.Fields(operation.dtOpen, operation.dtClose, operation.Side, operation.nBuyQtd, operation.nSellQtd,
            operation.dBuyPrice, operation.dSellPrice, operation.dBrokerage, Reserved{4});
  operation.dtCloseVis = operation.dtClose;
  operation.strSubAccID = bHasSubAccount ? in.Text(Str8) : std::string();
  const std::size_t nEarlierTrades = operation.lstTrades.size();
  const std::size_t nTrades = in.Count32();
  for (std::size_t i = 0; i < nTrades; ++i) operation.lstTrades.push_back(DecodeOperationTrade(in));

  if (AppendLogRotOptional.Enabled()) {
    AppendLogRotOptional(
        "TKrovanProtocolDecoder.DecodeOperation : OperationID={} SubAcc={} AssetID={} dtOpen={} dtClose={} BuyQtd={} "
        "SellQtd={} BuyPrice={} SellPrice={} AcumTrades={} TotalTrades={} Brokerage={} TimeStamp={}",
        nOperationID, operation.strSubAccID, operation.AssetID.ToString(), DateTimeToLogStr(operation.dtOpen),
        DateTimeToLogStr(operation.dtClose), operation.nBuyQtd, operation.nSellQtd, FloatToStr(operation.dBuyPrice),
        FloatToStr(operation.dSellPrice), nEarlierTrades, nTrades, FloatToStr(operation.dBrokerage),
        GetNanoTickCount());
  }
  return bLastPart;
}

std::uint8_t ExchangeOfFirstOperation(TKrovanReader records) {
  std::string strTicker;
  records.Fields(Reserved{1}, Wide(strTicker));
  return records.Byte();
}

// What the two answers about an asset's configuration start with:
//   reserved           int32, skipped
//   account            str8
//   message id         int64
//   result             byte     TMessageResultCode
//   text               str8
//   exchange           byte
//   ticker             str8
// Reads what the two answers about an asset's configuration start with.
void ReadConfigAnswer(TKrovanReader& in, auto& answer, std::int64_t& nMessageID) {
  in.Fields(Reserved{4}, answer.strAccountID, nMessageID, answer.ResultCode, answer.strMessage, answer.nBolsa,
            answer.strTicker);
}

}  // namespace

// A part of the closed operations of a period:
//   message id         int64
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   records            int32
//   with sub-accounts  byte     whether the records carry theirs
//   block              an int32 size, then that many zlib bytes, inflating to 4,096 at most, that hold the records
//                      (DecodeOperation)
void TKrovanOperationDecoder::ProcessHistoryOperation(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanReportPerformance head{.nBrokerID = broker.nBrokerID, .nMessageID = -1};
  std::int64_t nMessageID = 0;
  std::int32_t nCount = 0;
  bool bHasSubAccount = false;
  in.Fields(nMessageID, Wide(head.strAccountID), Wide(head.strSubAccountID), nCount, bHasSubAccount);
  const TByteSpan compressed = in.Bytes(in.Count32());
  auto* account = TKrovanProtocolDecoder::RequireAccount(broker, ReportKey(head.strAccountID, head.strSubAccountID),
                                                         "ProcessHistoryOperation");
  std::optional<TInflatedBlock> block;
  if (!account || !Guarded("TKrovanProtocolDecoder.ProcessHistoryOperation", [&] { block.emplace(compressed); }))
    return;

  TKrovanReader records = block->Reader();
  const bool bReplay = m_Decoder.IsReplay(nCount < 1 ? ' ' : ExchangeOfFirstOperation(records));
  auto& report = bReplay ? account->ReceivingReplayReport : account->ReceivingHistoryReport;
  if (!report) report = head;
  bool bLastPart = false;
  for (std::size_t nLeft = records.CheckedCount(nCount); nLeft > 0; --nLeft) {
    bLastPart = DecodeOperation(records, report->FullOperation, bHasSubAccount);
    report->FullOperation->bFull = bLastPart;
    LogRecord("ProcessHistoryOperation.Decode: ",
              "TKrovanProtocolDecoder.ProcessHistoryOperation.Decode AccountID=%s MessageID=%d Replay=%d ",
              {head.strAccountID, nMessageID, bReplay}, *report->FullOperation);
    if (!bLastPart) continue;
    OperationPerformance operation = *Detach(report->FullOperation);
    if (operation.AssetID.nBolsa != 0) report->lstOperation.push_back(std::move(operation));
  }
  const TOperationList& operations = report->lstOperation;
  LogStructured(
      "TKrovanProtocolDecoder.ProcessHistoryOperation BrokerID=%d AccountID=%s SubAccountID=%s MessageID=%d Replay=%d "
      "TotalOperations=%d LastTrade=%d",
      {head.nBrokerID, head.strAccountID, head.strSubAccountID, nMessageID, bReplay, nCount, bLastPart});
  AppendLogRotOptional(
      "TKrovanProtocolDecoder.ProcessHistoryOperation : BrokerID={} Conta={} SubConta={} MessageID={} Replay={} "
      "TotalOperations={} LastTrade={} TimeStamp={}",
      head.nBrokerID, head.strAccountID, head.strSubAccountID, nMessageID, BoolToStr(bReplay), nCount,
      BoolToStr(bLastPart), m_Decoder.Processor().ClockReading());

  if (nMessageID == -1) return;
  report->nMessageID = nMessageID;
  if (operations.empty() || !(operations.back().dtOpen > report->dtLastDateRcvd)) return;
  report->dtLastDateRcvd = operations.back().dtOpen;
  m_Decoder.Post(
      WM_PERFORMANCE_HISTORY_PROGRESS,
      KrovanReportPerformanceProgress{nMessageID, report->nWalletID, head.nBrokerID, head.strAccountID,
                                      head.strSubAccountID, operations.front().dtOpen, report->dtLastDateRcvd});
}

void TKrovanOperationDecoder::EndReport(BrokerDecodingRec& broker, const TSeriesEnd& end) {
  const bool bReplay = end.ResultType == TKrovanResultType::hrtReplayReportResult;
  AccountDecodingRec& account = broker.dctAccounts[ReportKey(end.strAccountID, end.strSubAccountID)];
  auto collected = Detach(bReplay ? account.ReceivingReplayReport : account.ReceivingHistoryReport);
  KrovanReportPerformance report{.nInstanceID = -1,
                                 .nBrokerID = end.nBrokerID,
                                 .strAccountID = end.strAccountID,
                                 .strSubAccountID = end.strSubAccountID,
                                 .nMessageID = end.nMessageID};
  std::string strMismatch;
  if (collected) {
    report.lstOperation = std::move(collected->lstOperation);
    if (collected->nMessageID != end.nMessageID) {
      strMismatch =
          (bReplay ? " ReplayReportMessageID=" : " HistoryReportMessageID=") + std::to_string(collected->nMessageID);
    }
  }
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessKrovanResult : ReportResult ResultReport={} Replay={} lstOperation={} BrokerID={} "
      "Conta={} SubConta={} MessageID={}{}",
      ToString(end.ResultType), BoolToStr(bReplay), collected ? std::to_string(report.lstOperation.size()) : "nil",
      end.nBrokerID, end.strAccountID, end.strSubAccountID, end.nMessageID, strMismatch);
  HandOver(&IRoteamentoManager::SafeAddPerformanceHistoryResult, std::move(report));
}

// A change of today's closed operations:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   reserved           1 byte, skipped
//   full               byte
//   one record         (DecodeOperation), without its sub-account
void TKrovanOperationDecoder::ProcessUpdateOperation(BrokerDecodingRec& broker, TKrovanReader& in) {
  KrovanReportPerformance head{.nInstanceID = -1, .nBrokerID = broker.nBrokerID, .nMessageID = -1};
  bool bFull = false;
  in.Fields(Wide(head.strAccountID), Wide(head.strSubAccountID), Reserved{1}, bFull);
  auto* account = TKrovanProtocolDecoder::RequireAccount(broker, ReportKey(head.strAccountID, head.strSubAccountID),
                                                         "ProcessUpdateOperation");
  if (!account) return;
  auto& report = account->ReceivingUpdateReport;
  if (!report) report = head;
  const bool bLastPart = DecodeOperation(in, report->FullOperation, false);
  OperationPerformance& operation = *report->FullOperation;
  operation.bFull = bFull;
  LogRecord("ProcessUpdateOperation: ",
            "TKrovanProtocolDecoder.ProcessUpdateOperation BrokerID=%d AccountID=%s SubAccountID=%s MessageID=%d "
            "Full=%d LastTrade=%d ",
            {head.nBrokerID, head.strAccountID, head.strSubAccountID, head.nMessageID, bFull, bLastPart}, operation);
  AppendLogRotOptional(
      "TKrovanProtocolDecoder.ProcessUpdateOperation : BrokerID={} Conta={} SubConta={} MessageID={} Full={} "
      "LastTrade={} TimeStamp={}",
      head.nBrokerID, head.strAccountID, head.strSubAccountID, head.nMessageID, BoolToStr(bFull), BoolToStr(bLastPart),
      m_Decoder.Processor().ClockReading());
  if (!bLastPart) return;
  if (operation.AssetID.nBolsa != 0) HandOver(&IRoteamentoManager::SafeAddPerformanceUpdateResult, std::move(*report));
  report.reset();
}

// The closed operations of an account are no longer good:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
void TKrovanOperationDecoder::ProcessInvalidateOperation(BrokerDecodingRec& broker, TKrovanReader& in) {
  TAccountDescription account;
  account.nCorretoraID = broker.nBrokerID;
  in.Fields(Wide(account.strAccountID), Wide(account.strSubAccountID));
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessInvalidateOperation : BrokerID={} Conta={} SubConta={} TimeStamp={}",
      broker.nBrokerID, account.strAccountID, account.strSubAccountID, m_Decoder.Processor().ClockReading());
  m_Decoder.Post(WM_PERFORMANCE_HISTORY_CLEAR, std::move(account));
}

// The result of a change of position mode:
//   head               (ReadConfigAnswer)
//   position mode      byte     TPositionMode
void TKrovanOperationDecoder::ProcessPositionModeChange(BrokerDecodingRec& broker, TKrovanReader& in) {
  TPositionModeRequest mode{.nBrokerID = broker.nBrokerID};
  ReadConfigAnswer(in, mode, mode.nMessageID);
  in.Fields(mode.pmPositionMode);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessPositionModeChange : BrokerID={} MessageID={} Account={} Ticker={}_{} Position={} "
      "Result={}",
      mode.nBrokerID, mode.nMessageID, mode.strAccountID, mode.strTicker, BolsaToStr(mode.nBolsa),
      ToString(mode.pmPositionMode), ToString(mode.ResultCode));
  HandOver(&IRoteamentoManager::SafeAddPositionMode, broker.nBrokerID, std::move(mode));
}

// The position and margin configuration of an account for an asset:
//   head               (ReadConfigAnswer), whose message id is the request's
//   margins allowed    byte     TMarginType
//   positions allowed  byte     TPositionMode
//   position mode      byte     TPositionMode
//   margin             byte     TMarginType
//   buy leverage       double
//   sell leverage      double
void TKrovanOperationDecoder::ProcessAccountConfig(BrokerDecodingRec& broker, TKrovanReader& in) {
  TPositionAccoutConfig config{.nBrokerID = broker.nBrokerID};
  ReadConfigAnswer(in, config, config.nRequestID);
  in.Fields(config.mtMarginAllowed, config.pmPositionAllowed, config.pmPositionMode, config.mtMargin, config.dLeverBuy,
            config.dLeverSell);
  AppendLogRoteamento(
      "TKrovanProtocolDecoder.ProcessAccountConfig : BrokerID={} Account={} MessageID={} Ticker={}_{} Position={} "
      "Margem={} LeverBuy={} LeverSell={} MarginAllow={} PosAllow={} Result={}",
      config.nBrokerID, config.strAccountID, config.nRequestID, config.strTicker, BolsaToStr(config.nBolsa),
      ToString(config.pmPositionMode), ToString(config.mtMargin), FloatToStr(config.dLeverBuy),
      FloatToStr(config.dLeverSell), ToString(config.mtMarginAllowed), ToString(config.pmPositionAllowed),
      ToString(config.ResultCode));
  HandOver(&IRoteamentoManager::SafeAddAccountConfig, broker.nBrokerID, std::move(config));
}

}  // namespace velmar
