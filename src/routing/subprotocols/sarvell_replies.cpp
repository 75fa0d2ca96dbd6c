// The Sarvell messages (outer id 20): the strategies found by a search, and the live positions of followed ones.
#include "logging/log.h"
#include "model/ports/roteamento_manager.h"
#include "routing/protocol/decoder_support.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "routing/subprotocols/wallet_wire.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nLastSarvellVersion = 5;
constexpr std::int32_t c_nNoSearch = -1;

// The strategy of a search result, from the user id on; each format version adds its fields:
//   user id            int64
//   wallet id          int64
//   wallet type        byte     TWalletType
//   strategy name      str16
//   trader             str16
//   instance id        int64
//   broker id          int32
//   account            str8
//   sub-account        str8
//   spot, futures, options allowed   byte each
//   plan type          byte     TCopyPlanType; in version 0 a flag, set for cptNeedSigning
//   enabled, visible, removed        byte each
//   followers          int32
//   weekly, monthly, yearly result   double each, percent
//   the same in points               double each
//   store id           int64
//   copy kind          byte     TCopyKind
//   allowed assets     (ReadAllowedAssets), of any class
//   allowed brokers    (ReadAllowedBrokers)
//   from version 1:    cost to follow double, price currency byte
//   from version 2:    stars int32, ratings int32, each at least 0
//   most followers     int32    -1 where the message has ended
//   from version 4:    weekly, monthly, yearly result in pips, double each
//   from version 5:    asset groups (ReadAssetGroups)
WalletStrategyRec ReadStrategy(TKrovanReader& in, std::uint8_t nVersion) {
  WalletStrategyRec strategy;
  strategy.bFromSearch = true;
  std::uint8_t nPlanType = 0;
  in.Fields(strategy.nUserID, strategy.nWalletID, strategy.wtWallet, Ansi16(strategy.strStrategyName),
            Ansi16(strategy.strTrader), strategy.nInstanceID, strategy.nBrokerID, strategy.strAccount,
            strategy.strSubAccount, strategy.bAllowSpot, strategy.bAllowFuture, strategy.bAllowOptions, nPlanType,
            strategy.bEnabled, strategy.bVisible, strategy.bRemove, strategy.nFollowers, strategy.dWeeklyPerct,
            strategy.dMonthlyPerct, strategy.dYearlyPerct, strategy.dWeeklyPts, strategy.dMonthlyPts,
            strategy.dYearlyPts, strategy.nStoreID, strategy.apType);
  // The first format had only a flag for a plan that needs signing.
  strategy.ptPlanType = nVersion == 0 ? static_cast<TCopyPlanType>(nPlanType != 0) : TCopyPlanType{nPlanType};

  ReadAllowedAssets(in, strategy.dctAssets, false);
  strategy.lstAllowedBrokers = ReadAllowedBrokers(in);
  if (nVersion >= 1) in.Fields(strategy.dFollowCost, strategy.pcCurrency);
  if (nVersion >= 2) {
    in.Fields(strategy.nStars, strategy.nRatingAmount);
    strategy.nStars = std::max(strategy.nStars, 0);
    strategy.nRatingAmount = std::max(strategy.nRatingAmount, 0);
  }
  // Absent from older servers.
  strategy.nMaxFollowers = in.ReadOr<std::int32_t>(-1);
  if (nVersion >= 4) in.Fields(strategy.dWeeklyPips, strategy.dMonthlyPips, strategy.dYearlyPips);
  if (nVersion >= 5) strategy.lstAssetGroups = ReadAssetGroups(in);
  return strategy;
}

}  // namespace

// A strategy found by a search, after the inner type:
//   last               byte     the search's last message
//   version            byte     at most 5, else the message is dropped
//   request id         int32    -1 for a strategy that no search asked for
//   empty              byte     no strategy follows
//   the strategy       (ReadStrategy), when not empty
void TWalletProtocolDecoder::ProcessSearchResult(TKrovanReader& in) {
  const bool bLast = in.Boolean();
  const std::uint8_t nVersion = in.Byte();
  if (nVersion > c_nLastSarvellVersion) {
    return AppendLogError("TWalletProtocolDecoder.ProcessSearchResult : ERROR : Protocolo incorreto = {}", nVersion);
  }
  const std::int32_t nRequestID = in.Int32();
  const bool bEmpty = in.Boolean();
  std::optional<WalletStrategyRec> strategy;
  if (!bEmpty) strategy = ReadStrategy(in, nVersion);
  AppendLogRoteamento("TWalletProtocolDecoder.ProcessSearchResult : nRequestID={} bEmpty={} bLast={} {}", nRequestID,
                      BoolToLogText(bEmpty), BoolToLogText(bLast), strategy ? strategy->ToString() : std::string());

  if (nRequestID == c_nNoSearch) {
    if (strategy) HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletStrategySingle, std::move(*strategy));
    return;
  }
  WalletStrategyListRec& search = GetSearchDecodingRec(nRequestID);
  if (strategy) search.lstWallets.push_back(std::move(*strategy));
  if (!bLast) return;
  WalletStrategyListRec found{.nRequestID = nRequestID, .lstWallets = Detach(search.lstWallets)};
  RemoveSearchDecodingRec(nRequestID);
  HandOver(&IRoteamentoManager::WalletManagerSafeAddWalletStrategyFull, std::move(found));
}

// The live position of a followed strategy, after the inner type:
//   version            byte     at most 5, else the message is dropped
//   message id         int32
//   user id            int64
//   wallet id          int64
//   broker id          int32
//   account            str8
//   sub-account        str8
//   ticker, exchange   str8, byte   as the library knows the asset (TKrovanReader::Asset)
//   open side          byte     TOrderSide
//   open quantity      int64
//   open average price double
//   day's bought, sold quantity     int64 each
//   day's buy, sell average price   double each
void TWalletProtocolDecoder::ProcessRealTimeData(TKrovanReader& in) {
  const std::uint8_t nVersion = in.Byte();
  if (nVersion > c_nLastSarvellVersion) {
    return AppendLogError("TWalletProtocolDecoder.ProcessRealTimeData : ERROR : Protocolo incorreto = {}", nVersion);
  }
  RealTimePacket packet;
  in.Fields(packet.nMsgID, packet.nUserID, packet.nWalletID, packet.nBrokerID, packet.strAccount, packet.strSubAccount);
  packet.AssetID = in.Asset(AnsiStr8);
  in.Fields(packet.bosOpenSide, packet.nOpenQtd, packet.dOpenAvgPrice, packet.nDailyBuyQtd, packet.nDailySellQtd,
            packet.dDailyBuyAvgPrice, packet.dDailySellAvgPrice);
  HandOver(&IRoteamentoManager::WalletManagerSafeAddRealTimeData, std::move(packet));
}

}  // namespace velmar
