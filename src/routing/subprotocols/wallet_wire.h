// What several wallet, copy-trade and Sarvell messages share: the state of a service and the lists. For the wallet
// decoder's and the copy-trade protocol's source files, on the client thread.
#pragma once

#include <vector>

#include "model/routing/wallet_records.h"
#include "routing/protocol/krovan_wire.h"

namespace velmar {

// What a MsgFromKrovanBrokerConnectionState says of one service.
struct TServiceState {
  std::int64_t nID = 0;
  TBrokerConnectionState State{};
  std::uint8_t nVersion = 0;
};

TServiceState ReadServiceState(TByteSpan frame);

// A 32-bit count of tickers, each with its exchange and asset class, into one list per class; a class gets a list only
// when it has an asset. With `bKnownClassesOnly` an asset of another class is skipped.
void ReadAllowedAssets(TKrovanReader& in, TAssetClassLists& assets, bool bKnownClassesOnly);
// A 32-bit count of broker ids.
std::vector<std::int32_t> ReadAllowedBrokers(TKrovanReader& in);
// A 16-bit count of one-byte asset groups.
std::vector<TBrivantoType> ReadAssetGroups(TKrovanReader& in);

// Logs each wallet of a list that was half received, and empties it.
void ClearReceivingWallets(std::vector<TNewWallet>& wallets);

}  // namespace velmar
