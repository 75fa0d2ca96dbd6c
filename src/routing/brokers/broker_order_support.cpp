// What the broker's order requests share: the two identifier sources, the prices put on the asset's tick grid, and
// the questions of OCO support and zero-order pacing.
#include "routing/brokers/broker_order_support.h"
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
#include "routing/orders/order_price_rules.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

constexpr auto c_stChangePriceOrder = TVelmarStatisticType::stWarnToDeveloper;
// Ten seconds after the routing connection came up, zero orders may go whatever the wallets know.
constexpr std::int64_t c_nZeroOrderWaitNs = 10 * NanosPerSecond;
constexpr std::uint8_t c_nNoOCOExchange = 99;

TAsset* LoadedAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID) : nullptr;
}

// A price that the tick grid moved, as a warning to the developers and a line. Out of the way of the prices that stay:
// most do, and the order's price is checked among five others that it mostly has not.
[[gnu::cold, gnu::noinline]] void ReportChangedPrice(const TAsset& Asset, double dPrice, double dRounded) {
  const std::string oldText = FloatToStr(dPrice);
  const std::string newText = FloatToStr(dRounded);
  SendStatistic(c_stChangePriceOrder, "Change Price Order", oldText + " to " + newText, Asset.AssetID().ToString());
  AppendLogRoteamento(
      "TCorretora.CheckAndChangePriceOrder : ERRO : Change Price Order : AssetID={} Price={} NewPrice={} "
      "MinOrderIncrement={}",
      Asset.AssetID().ToString(), oldText, newText, FloatToStr(Asset.MinOrderIncrement()));
}

}  // namespace

// Identifiers.

std::int64_t TBrokerOrderSupport::GetNewMessageID(const std::string& strAccountID, std::int64_t nWalletID) {
  const std::int64_t nMessageID = GetNextUniqueID();
  if (!strAccountID.empty()) m_Corretora.Accounts().RememberMessageAccount(nMessageID, strAccountID);
  if (nWalletID != 0) m_Corretora.Accounts().RememberMessageWallet(nMessageID, static_cast<std::int32_t>(nWalletID));
  return nMessageID;
}

std::int64_t TBrokerOrderSupport::GetNewVelmarID() { return ++m_nLastVelmarID; }

// Prices.

void TBrokerOrderSupport::CheckAndChangeOrderPrices(KrovanNewOrderRec& Order) const {
  CheckAndChangeOrderPrices(Order, nullptr, std::nullopt);
}

void TBrokerOrderSupport::CheckAndChangeOrderPrices(KrovanNewOrderRec& Order, const TAsset* Found,
                                                    std::optional<bool> bAllowsNegativePrice) const {
  const TAsset* asset = Found ? Found : LoadedAsset(m_Corretora.DataLoader(), Order.AssetID);
  // The prices' question is asked of the asset's own identifier.
  if (bAllowsNegativePrice && !(asset && asset->AssetID() == Order.AssetID)) bAllowsNegativePrice.reset();
  for (double* price : {&Order.dPrice, &Order.dStopPrice, &Order.dStopLossPrice, &Order.dLossPrice,
                        &Order.dStopGainPrice, &Order.dGainPrice}) {
    CheckAndChangePriceOrder(*price, asset, bAllowsNegativePrice);
  }
}

void TBrokerOrderSupport::CheckAndChangePriceOrder(double& dPrice, const TAsset* Asset,
                                                   std::optional<bool>& bAllowsNegativePrice) const {
  if (!Asset || !IsSendablePrice(dPrice)) return;
  if (!bAllowsNegativePrice) bAllowsNegativePrice = AllowsNegativePrice(m_Corretora.DataLoader(), Asset->AssetID());
  if (!IsValidOrderPrice(*bAllowsNegativePrice, false, dPrice)) return;
  const double rounded = PriceToSendOrder(Asset->FloatDigits(), dPrice, Asset->MinOrderIncrement());
  if (rounded == dPrice) return;
  ReportChangedPrice(*Asset, dPrice, rounded);
  dPrice = rounded;
}

// Capabilities that order entry asks.

bool TBrokerOrderSupport::GetAssetHasOCOSupport(const TAssetIdentifier& AssetID) const {
  if (AssetID.nBolsa == c_nNoOCOExchange) return false;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && exchanges->IsReplay(AssetID)) return m_Corretora.Definition().OCOSupport();
  return m_Corretora.Definition().OCOSupport() && m_Corretora.ServiceState().BrenicState() == hcsBrokerConnected;
}

bool TBrokerOrderSupport::CanSendZeroOrderNow(std::int64_t nLastWalletUpdateTime) const {
  const TBrokerServiceState& state = m_Corretora.ServiceState();
  if (state.ConnectionState() != hcsBrokerConnected || state.LastConnectionStateTime() == 0) return false;
  if (GetNanoTickCount() - state.LastConnectionStateTime() >= c_nZeroOrderWaitNs) return true;
  return nLastWalletUpdateTime >= state.LastConnectionStateTime();
}

}  // namespace velmar
