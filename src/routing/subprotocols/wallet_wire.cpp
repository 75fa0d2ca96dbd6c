#include "routing/subprotocols/wallet_wire.h"

#include "logging/log.h"

namespace velmar {

// After the frame's length:
//    4  byte     skipped
//    5  int64    broker or instance id
//   13  byte     state, TBrokerConnectionState
//   14  byte     protocol version
TServiceState ReadServiceState(TByteSpan frame) {
  TServiceState state;
  TKrovanReader::OfFrame(frame).Fields(Reserved{1}, state.nID, state.State, state.nVersion);
  return state;
}

// The assets that a wallet may trade:
//   count              int32
//   and that many assets:
//     ticker           str8     ANSI
//     exchange         byte
//     asset class      byte     TAssetClassType; with bKnownClassesOnly, an entry of another class is dropped
void ReadAllowedAssets(TKrovanReader& in, TAssetClassLists& assets, bool bKnownClassesOnly) {
  // Each entry takes a ticker's length byte, its exchange and its class.
  for (std::size_t nAssets = in.Count32(3); nAssets > 0; --nAssets) {
    TradedAssetRec asset;
    in.Fields(asset.strTicker, asset.nBolsa, asset.actType);
    if (bKnownClassesOnly && !IsKnownEnum(asset.actType)) continue;
    assets[asset.actType].push_back(std::move(asset));
  }
}

// The brokers that a wallet allows:
//   count              int32
//   broker ids         int32 each
std::vector<std::int32_t> ReadAllowedBrokers(TKrovanReader& in) {
  std::vector<std::int32_t> brokers(in.Count32(sizeof(std::int32_t)));
  for (std::int32_t& broker : brokers) broker = in.Int32();
  return brokers;
}

// The asset groups that a wallet trades:
//   count              uint16
//   groups             byte each, TBrivantoType
std::vector<TBrivantoType> ReadAssetGroups(TKrovanReader& in) {
  std::vector<TBrivantoType> groups(in.CheckedCount(in.Word()));
  for (TBrivantoType& group : groups) group = in.Read<TBrivantoType>();
  return groups;
}

void ClearReceivingWallets(std::vector<TNewWallet>& wallets) {
  for (const TNewWallet& wallet : wallets) {
    AppendLogRoteamento("TWalletProtocolDecoder.ClearReceivingWallets : nWalletID={} strUserID={}", wallet.nWalletID,
                        wallet.nUserID);
  }
  wallets.clear();
}

}  // namespace velmar
