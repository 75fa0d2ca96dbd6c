// What the broker's order requests share: the two identifier sources, the prices put on the asset's tick grid, and
// the questions of OCO support and zero-order pacing.
#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/exchange_manager.h"
#include "model/routing/krovan_order_requests.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/order_validation.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

constexpr auto c_stChangePriceOrder = TVelmarStatisticType::stWarnToDeveloper;
// Ten seconds after the routing connection came up, zero orders may go whatever the wallets know.
constexpr std::int64_t c_nZeroOrderWaitNs = 10 * NanosPerSecond;
// Assets of this exchange number are refused before the broker's definition or the service state
// is asked.
constexpr std::uint8_t c_nNoOCOExchange = 99;

TAsset* LoadedAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID) : nullptr;
}

}  // namespace

// Identifiers.

std::int64_t TCorretora::GetNewMessageID(const std::string& strAccountID, std::int64_t nWalletID) {
  // The ID is drawn first because the account and the wallet are both filed under it. An empty
  // account or a wallet of 0 files nothing, so a lookup by this ID has nothing from here to find.
  const std::int64_t nMessageID = GetNextUniqueID();
  if (!strAccountID.empty()) m_Accounts.RememberMessageAccount(nMessageID, strAccountID);
  if (nWalletID != 0) m_Accounts.RememberMessageWallet(nMessageID, static_cast<std::int32_t>(nWalletID));
  return nMessageID;
}

std::int64_t TCorretora::GetNewVelmarID() { return ++m_nLastVelmarID; }

// Prices.

void TCorretora::CheckAndChangeOrderPrices(KrovanNewOrderRec& Order) const {
  const TAsset* asset = LoadedAsset(DataLoader(), Order.AssetID);
  // The list holds pointers so that each price is corrected inside the order itself; one asset
  // lookup serves all of them.
  for (double* price : {&Order.dPrice, &Order.dStopPrice, &Order.dStopLossPrice, &Order.dLossPrice,
                        &Order.dStopGainPrice, &Order.dGainPrice}) {
    CheckAndChangePriceOrder(*price, asset);
  }
}

void TCorretora::CheckAndChangePriceOrder(double& dPrice, const TAsset* Asset) const {
  // A price that the validity test refuses stays exactly as it came, and so does every price when
  // the asset is not found.
  if (!Asset || !IsValidOrderPrice(DataLoader(), Asset->AssetID(), false, dPrice)) return;
  const double rounded = PriceToSendOrder(Asset->FloatDigits(), dPrice, Asset->MinOrderIncrement());
  if (rounded == dPrice) return;
  const std::string oldText = FloatToStr(dPrice);
  const std::string newText = FloatToStr(rounded);
  SendStatistic(c_stChangePriceOrder, "Change Price Order", oldText + " to " + newText, Asset->AssetID().ToString());
  AppendLogRoteamento(
      "TCorretora.CheckAndChangePriceOrder : ERRO : Change Price Order : AssetID={} Price={} NewPrice={} "
      "MinOrderIncrement={}",
      Asset->AssetID().ToString(), oldText, newText, FloatToStr(Asset->MinOrderIncrement()));
  dPrice = rounded;
}

// Capabilities that order entry asks.

bool TCorretora::GetAssetHasOCOSupport(const TAssetIdentifier& AssetID) const {
  if (AssetID.nBolsa == c_nNoOCOExchange) return false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  // A replay asset needs only the broker's own support; elsewhere the second service must be
  // connected as well.
  if (exchanges && exchanges->IsReplay(AssetID)) return m_Definition.OCOSupport();
  return m_Definition.OCOSupport() && m_ServiceState.BrenicState() == hcsBrokerConnected;
}

bool TCorretora::CanSendZeroOrderNow(std::int64_t nLastWalletUpdateTime) const {
  if (m_ServiceState.ConnectionState() != hcsBrokerConnected || m_ServiceState.LastConnectionStateTime() == 0)
    return false;
  // With a connection at second 100, a wallet update from second 99 blocks at second 105 and one
  // from second 101 allows. From second 110 on, the update time no longer matters. The zero test
  // above keeps an unset connection time from passing as a long wait.
  if (GetNanoTickCount() - m_ServiceState.LastConnectionStateTime() >= c_nZeroOrderWaitNs) return true;
  return nLastWalletUpdateTime >= m_ServiceState.LastConnectionStateTime();
}

}  // namespace velmar
