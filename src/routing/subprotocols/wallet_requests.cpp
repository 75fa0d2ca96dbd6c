// The wallet requests to a broker: new wallets, status changes, transfers, actions and operation reports.
#include "core/enum_texts.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/protocol/order_encoders.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanWalletRequest = 18;
constexpr std::uint8_t MsgToKrovanReplayWalletRequest = 22;

// The head of a wallet request:
//    0  byte     STX
//    1  byte     outer id 18, or 22 for a replay wallet
//    2  uint16   length of the whole frame
//    4  uint16   broker id, its low 16 bits
//    6  int64    message id
//   14  byte     inner type, TKrovanWalletRequest
//   15  int64    the message id again
//   23           the body, and the ETX
class TWalletRequest : public TKrovanWriter {
 public:
  TWalletRequest(TFrameBuffer buffer, bool bReplay, TKrovanWalletRequest innerType, std::int64_t nBrokerID,
                 std::int64_t nMessageID)
      : TKrovanWriter(buffer, bReplay ? MsgToKrovanReplayWalletRequest : MsgToKrovanWalletRequest) {
    Fields(As<std::uint16_t>(nBrokerID), nMessageID, innerType, nMessageID);
  }
};

bool IsReplayWallet(const RequestPerformance& request) { return request.wmModel == TWalletModel::wmReplay; }

// The chart of a wallet's strategy, behind the number of bytes that it takes:
//   block length       int32    the bytes that follow, up to the strategy name's end
//   exchange           byte     the asset's own, not the server's
//   ticker             str8
//   interval kind      byte
//   interval length    int32
//   strategy name      str16
void WriteStrategyBlock(TKrovanWriter& out, const TAssetIdentifier& AssetID, std::uint8_t itInterval,
                        std::int32_t nOffset, const std::string& strStrategyName) {
  std::array<std::uint8_t, c_nMaxRequestSize> block;
  TByteWriter body(block);
  try {
    body.Write(AssetID.nBolsa);
    body.Text(AssetID.strTicker, AnsiStr8);
    body.Write(itInterval);
    body.Write(nOffset);
    body.Text(strStrategyName, AnsiStr16);
  } catch (const EWriteError&) {
    ThrowEncodeOverflow();
  }
  out.Fields(static_cast<std::int32_t>(body.Position()), TByteSpan(block).first(body.Position()));
}

// A request that its frame cannot hold is logged and not built.
std::size_t Encode(std::string_view operation, auto build) {
  try {
    return build();
  } catch (const EEncodeOverflow& error) {
    AppendLogError("TWalletProtocolDecoder.{} : ERROR={}", operation, error.what());
    return 0;
  }
}

}  // namespace

// A new wallet, after the wallet header:
//   wallet name        str8
//   broker id          int32
//   wallet id          int64
//   account            str8
//   sub-account        str16
//   wallet type        byte     TWalletType
//   delete             byte
//   strategy chart     (WriteStrategyBlock)
std::size_t TWalletProtocolDecoder::BuildBrokerNewWalletPacket(TFrameBuffer buffer, const TNewWallet& wallet) {
  return Encode("BuildBrokerNewWalletPacket", [&] {
    TWalletRequest out(buffer, false, TKrovanWalletRequest::NewWallet, wallet.nBrokerID, wallet.nMessageID);
    out.Fields(wallet.strWalletName, wallet.nBrokerID, wallet.nWalletID, wallet.strAccountID,
               Ansi16(wallet.strSubAccountID), wallet.wtWallet, wallet.bDelete);
    WriteStrategyBlock(out, wallet.AssetID, wallet.itInterval, wallet.nOffset, wallet.strStrategyName);
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildBrokerNewWalletPacket : nMessageID={} strWalletName={} nWalletID={} "
        "WalletType={} strAccountID={} nBrokerID={} strSubAccountID={} Bolsa={} Ticker={} Interval={} Offset={} "
        "StrategyName{}",
        wallet.nMessageID, wallet.strWalletName, wallet.nWalletID, ToString(wallet.wtWallet), wallet.strAccountID,
        wallet.nBrokerID, wallet.strSubAccountID, wallet.AssetID.nBolsa, wallet.AssetID.strTicker, wallet.itInterval,
        wallet.nOffset, wallet.strStrategyName);
    return out.Finish();
  });
}

// A wallet's new status, after the wallet header:
//   broker id          int32
//   wallet id          int64
//   account            str8
//   sub-account        str16
//   status             byte     TStrategyRunState
//   wallet type        byte     TWalletType
//   strategy chart     (WriteStrategyBlock)
std::size_t TWalletProtocolDecoder::BuildBrokerChangeWalletStatus(TFrameBuffer buffer,
                                                                  const TWalletStatusChange& change) {
  return Encode("BuildBrokerChangeWalletStatus", [&] {
    TWalletRequest out(buffer, false, TKrovanWalletRequest::ChangeWalletStatus, change.nBrokerID, change.nMessageID);
    out.Fields(change.nBrokerID, change.nWalletID, change.strAccountID, Ansi16(change.strSubAccountID), change.wsStatus,
               change.wtWallet);
    WriteStrategyBlock(out, change.AssetID, change.itInterval, change.nOffset, change.strStrategyName);
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildBrokerChangeWalletStatus : nMessageID={} nWalletID={} nBrokerID={} "
        "strAccountID={} strSubAccountID={} WalletStatus={} Bolsa={} Ticker={} Interval={} Offset={} StrategyName={}",
        change.nMessageID, change.nWalletID, change.nBrokerID, change.strAccountID, change.strSubAccountID,
        ToString(change.wsStatus), change.AssetID.nBolsa, change.AssetID.strTicker, change.itInterval, change.nOffset,
        change.strStrategyName);
    return out.Finish();
  });
}

// A wallet's past operations, after the wallet header (outer id 22 for a replay wallet):
//   user id            str8     in decimal digits
//   wallet id          int32    its low 32 bits
//   start              double   a date-time
//   end                double   a date-time
std::size_t TWalletProtocolDecoder::BuildBrokerRequestHistoryOperationsPacket(TFrameBuffer buffer,
                                                                              const RequestPerformance& request) {
  return Encode("BuildBrokerRequestHistoryOperationsPacket", [&] {
    TWalletRequest out(buffer, IsReplayWallet(request), TKrovanWalletRequest::RequestHistoryOperations,
                       request.nBrokerID, request.nMessageID);
    out.Fields(std::to_string(request.nUserID), As<std::int32_t>(request.nWalletID), request.dtStart, request.dtEnd);
    AppendLogRoteamento("TWalletProtocolDecoder.BuildBrokerRequestHistoryOperationsPacket : BrokerID={} WalletID={}",
                        request.nBrokerID, request.nWalletID);
    return out.Finish();
  });
}

// A wallet's operations of today, after the wallet header (outer id 22 for a replay wallet):
//   user id            str8     in decimal digits
//   wallet id          int32    its low 32 bits
//   subscribe          byte     also the updates as they come
//   last operation id  uint64   the last one the requester holds
//   trailer            byte     always 1
std::size_t TWalletProtocolDecoder::BuildBrokerSubscribeTodayOperationsPacket(TFrameBuffer buffer,
                                                                              const RequestPerformance& request) {
  return Encode("BuildBrokerSubscribeTodayOperationsPacket", [&] {
    constexpr std::uint8_t c_nTrailer = 1;
    TWalletRequest out(buffer, IsReplayWallet(request), TKrovanWalletRequest::SubscribeTodayOperations,
                       request.nBrokerID, request.nMessageID);
    out.Fields(std::to_string(request.nUserID), As<std::int32_t>(request.nWalletID), request.bSubscribe,
               request.nIDLast, c_nTrailer);
    AppendLogRoteamento("TWalletProtocolDecoder.BuildBrokerSubscribeTodayOperationsPacket : BrokerID={} WalletID={}",
                        request.nBrokerID, request.nWalletID);
    return out.Finish();
  });
}

// A transfer of an asset between two wallets, after the broker header (TBrokerRequest):
//   account            str8
//   routing password   str8
//   ticker             str8     as the server knows the asset (ServerAssetID)
//   exchange           byte     a blank for none
//   price              double
//   quantity           int64
//   side               byte     TOrderSide
//   sub-account        str16
//   local order id     int64
//   sender wallet      int32    its low 32 bits
//   receiver wallet    int32    its low 32 bits
std::size_t TWalletProtocolDecoder::BuildWalletTransferPacket(TFrameBuffer buffer,
                                                              const TransferWalletAssetRec& transfer) {
  return Encode("BuildWalletTransferPacket", [&] {
    TBrokerRequest out(buffer, TKrovanBrokerRequest::WalletTransfer, transfer);
    out.Fields(transfer.strAccountID, transfer.strSenha);
    out.Asset(transfer.AssetID)
        .Fields(transfer.dPrice, transfer.nQtd, transfer.Side, Ansi16(transfer.strSubAccountID), transfer.nVelmarID,
                As<std::int32_t>(transfer.nWalletSenderID), As<std::int32_t>(transfer.nWalletReceiverID));
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildWalletTransferPacket : nWalletSenderID={} nWalletReceiverID={} Asset={} nQtd={} "
        "dPrice={} MessageID={} VelmarId={}",
        transfer.nWalletSenderID, transfer.nWalletReceiverID, ServerAssetID(transfer.AssetID).ToString(), transfer.nQtd,
        transfer.dPrice, transfer.nMessageID, transfer.nVelmarID);
    return out.Finish();
  });
}

// The layout of an order action (BuildOrderActionPacket), after the wallet header (outer id 22 for a replay); the
// strategy goes only where a processor is there to write it.
std::size_t TWalletProtocolDecoder::BuildWalletActionPacket(TFrameBuffer buffer, const KrovanActionRec& action) {
  return Encode("BuildWalletActionPacket", [&] {
    using enum TActionRequestType;
    constexpr std::uint8_t c_nLayoutVersion = 2;
    const TBasicAccDesc& account = action.AccDesc;
    TWalletRequest out(buffer, action.bReplay, TKrovanWalletRequest::WalletAction, account.nBrokerID,
                       action.nMessageID);
    out.Fields(c_nLayoutVersion, account.strAccountID, account.strSubAccID, action.strOperatorID, account.nWalletID,
               action.strDeskID, action.strMemoID, action.strSenha, action.ostOrderSource, action.artAction);
    out.Asset(action.AssetID).Fields(account.nHedge);
    if (InRange(action.artAction, artCancelThenZero, artCancelThenInvert)) {
      out.Fields(action.nVelmarID, action.octClosingType, action.nQtd, action.aemMode,
                 As<std::uint32_t>(action.bstDayTrade));
    }
    // The strategy goes with an inversion only, and only a processor can write it.
    const bool bHasDecoder = m_Parent != nullptr;
    const bool bHasOCO =
        action.pStrategy && bHasDecoder && IsOneOf(action.artAction, artInvertPosition, artCancelThenInvert);
    out.Fields(bHasOCO);
    if (bHasOCO) EncodeOCOStrategy(out, *action.pStrategy);
    AppendLogRoteamento(
        "TWalletProtocolDecoder.BuildWalletActionPacket : BrokerID={} Conta={} WalletID={} MessageID={} VelmarID={} "
        "AssetID={} artAction={} HasOCO={} HasStrategy={} HasDecoder={} TimeStamp={}",
        account.nBrokerID, account.strAccountID, account.nWalletID, action.nMessageID, action.nVelmarID,
        ServerAssetID(action.AssetID).ToString(), EnumNameOr(action.artAction, "artUnknown"), BoolToStr(bHasOCO),
        BoolToStr(action.pStrategy.has_value()), BoolToStr(bHasDecoder), GetNanoTickCount());
    return out.Finish();
  });
}

}  // namespace velmar
