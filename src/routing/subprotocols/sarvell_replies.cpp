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

// The strategy of a search result, from the user id on; each format version adds its fields.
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
