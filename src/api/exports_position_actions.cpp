// The exports that cancel the open orders of an asset or of an account, and that close a position. Each holds the
// engine lock while it looks up brokers and accounts, and the order-entry lock around its call into the routing
// manager. The routing password goes on only as the lower-case MD5 digest of its text.
#include <fmt/format.h>

#include <mutex>

#include "api/connector_thread.h"
#include "api/export_support.h"
#include "api/marshalling.h"
#include "api/order_entry_support.h"
#include "api/routing_lookups.h"
#include "core/engine_lock.h"
#include "platform/encodings.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_position_lookups.h"
#include "routing/orders/order_price_rules.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"

using namespace velmar;

namespace {

constexpr auto c_ostExports = TOrderOrigin::ostDLL;
constexpr std::uint8_t c_nZeroVersion = 2;
constexpr std::uint8_t c_nZeroPositionTypeVersion = 1;
constexpr std::uint8_t c_nZeroMessageIDVersion = 2;

bool IsEmptyText(const char16_t* text) { return !text || *text == 0; }

// An exchange given as empty, "0" or " " names none.
bool NamesNoExchange(const TAssetIdentifier& AssetID) { return AssetID.nBolsa == ' ' || AssetID.nBolsa == '0'; }

bool CancelOrdersOf(const TAccountDescription& AccDesc, const char16_t* password, const TAssetIdentifier& AssetID) {
  const std::scoped_lock lock(g_csOrderEntry);
  return RoutingManager()->CancelOrders(AccDesc, PasswordDigest(password), AssetID, 0, c_ostExports, nullptr,
                                        TOrderSide::bosUnknown, true);
}

bool CancelAllOf(const TAccountDescription& AccDesc, const char16_t* password) {
  const std::scoped_lock lock(g_csOrderEntry);
  return RoutingManager()->CancelAllOrders(AccDesc, PasswordDigest(password), nullptr, c_ostExports);
}

// The zeroing order, or null.
TRoteamentoOrder* ZeroOf(const TAccountDescription& AccDesc, const char16_t* password, const TAssetIdentifier& AssetID,
                         double dPrice, bool bConfirm, TPositionType ptPositionType) {
  TRoteamentoManager& routing = *RoutingManager();
  TConnectorThread* connector = g_ConnectorThread;
  const TCorretora* broker = GetCorretoraOfAccount(routing, AccDesc);
  const bool dayTrade =
      connector && connector->Options().bUseDayTrade && broker && broker->Capabilities().HasDayTrade(AssetID.nBolsa);
  ZeroOrderRec request;
  request.AccDesc = AccDesc;
  request.nHedgeID = 0;
  request.AssetID = AssetID;
  request.strPassword = PasswordDigest(password);
  request.ostOrderSource = c_ostExports;
  request.Strategy = dayTrade ? TBrokerStrategyType::stDayTrade : TBrokerStrategyType::stNormal;
  request.nParcQtd = -1;
  request.bConfirmOperation = bConfirm;
  request.dPrice = dPrice;
  request.btfValidity =
      static_cast<TOrderValidity>(GetSupportedValidity(routing, AssetID.nBolsa, AccDesc.nCorretoraID, 200));
  request.dtValidityDate = 0;
  request.ptPositionType = ptPositionType;
  TRoteamentoOrder* order = nullptr;
  const std::scoped_lock lock(g_csOrderEntry);
  routing.ZeroPosition(std::move(request), order);
  return order;
}

std::int64_t SendLegacyZero(std::string_view name, const char16_t* account, const char16_t* broker,
                            const char16_t* ticker, const char16_t* exchange, const char16_t* password, double dPrice,
                            bool bConfirm) {
  return ReportedExport(
      fmt::format("ConnectorLibraryU.{}", name),
      [&] {
        if (IsEmptyText(ticker)) return OrderResult(BV_INVALID_ARGS);
        const TAssetIdentifier AssetID = TextsToAssetIdentifier(ticker, exchange);
        if (NamesNoExchange(AssetID)) return OrderResult(BV_INVALID_ARGS);
        if (IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(exchange) || IsEmptyText(password))
          return OrderResult(BV_INVALID_ARGS);
        const TExportScope scope;
        if (!RoutingManager()) return OrderResult(BV_INVALID_ARGS);
        const TRoteamentoAccount* found = BrokerOfText(broker) ? AccountOfTexts(account, broker) : nullptr;
        if (!found) return OrderResult(BV_INVALID_ARGS);
        const TRoteamentoOrder* order =
            ZeroOf(found->GetAccountDescription(), password, AssetID, dPrice, bConfirm, TPositionType::ptUndefined);
        return order ? order->VelmarID() : OrderResult(BV_INVALID_ARGS);
      },
      OrderResult(BV_INTERNAL_ERROR));
}

}  // namespace

int32_t SendCancelOrders(const char16_t* account, const char16_t* broker, const char16_t* password,
                         const char16_t* ticker, const char16_t* exchange) {
  return ReportedExport("ConnectorLibraryU.SendCancelOrders", [&] {
    if (IsEmptyText(ticker)) return BV_INVALID_ARGS;
    const TAssetIdentifier AssetID = TextsToAssetIdentifier(ticker, exchange);
    if (NamesNoExchange(AssetID)) return BV_INVALID_ARGS;
    if (IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(password)) return BV_INVALID_ARGS;
    const TExportScope scope;
    if (!RoutingManager()) return BV_INVALID_ARGS;
    const TRoteamentoAccount* found = BrokerOfText(broker) ? AccountOfTexts(account, broker) : nullptr;
    if (!found) return BV_INVALID_ARGS;
    return CancelOrdersOf(found->GetAccountDescription(), password, AssetID) ? BV_OK : BV_INVALID_ARGS;
  });
}

int32_t SendCancelOrdersV2(TConnectorCancelOrders* cancel) {
  return ReportedExport("ConnectorTradingLibraryU.SendCancelOrdersV2", [&] {
    const TExportScope scope;
    TRoteamentoBasicAccount* account = nullptr;
    if (const auto code = CheckRoutingRecord(cancel, 0, account); code != BV_OK) return code;
    const TAssetIdentifier AssetID = ConnectorAssetIdentifierToAssetIdentifier(cancel->AssetID);
    return CancelOrdersOf(account->GetAccountDescription(), cancel->Password, AssetID) ? BV_OK : BV_INVALID_ARGS;
  });
}

int32_t SendCancelAllOrders(const char16_t* account, const char16_t* broker, const char16_t* password) {
  return ReportedExport("ConnectorLibraryU.SendCancelAllOrders", [&] {
    if (IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(password)) return BV_INVALID_ARGS;
    const TExportScope scope;
    if (!RoutingManager()) return BV_NOT_INITIALIZED;
    const TRoteamentoAccount* found = BrokerOfText(broker) ? AccountOfTexts(account, broker) : nullptr;
    if (!found) return BV_NOT_INITIALIZED;
    return CancelAllOf(found->GetAccountDescription(), password) ? BV_OK : BV_INVALID_ARGS;
  });
}

int32_t SendCancelAllOrdersV2(TConnectorCancelAllOrders* cancel) {
  return ReportedExport("ConnectorTradingLibraryU.SendCancelAllOrdersV2", [&] {
    const TExportScope scope;
    TRoteamentoBasicAccount* account = nullptr;
    if (const auto code = CheckRoutingRecord(cancel, 0, account); code != BV_OK) return code;
    return CancelAllOf(account->GetAccountDescription(), cancel->Password) ? BV_OK : BV_INVALID_ARGS;
  });
}

int64_t SendZeroPosition(const char16_t* account, const char16_t* broker, const char16_t* ticker,
                         const char16_t* exchange, const char16_t* password, double price) {
  return SendLegacyZero(__func__, account, broker, ticker, exchange, password, price, false);
}

int64_t SendZeroPositionAtMarket(const char16_t* account, const char16_t* broker, const char16_t* ticker,
                                 const char16_t* exchange, const char16_t* password) {
  return SendLegacyZero(__func__, account, broker, ticker, exchange, password, -1.0, true);
}

int64_t SendZeroPositionV2(TConnectorZeroPosition* zero) {
  return ReportedExport(
      "ConnectorTradingLibraryU.SendZeroPositionV2",
      [&] {
        const TExportScope scope;
        TRoteamentoBasicAccount* account = nullptr;
        if (const auto code = CheckRoutingRecord(zero, c_nZeroVersion, account); code != BV_OK)
          return OrderResult(code);
        TPositionType type = TPositionType::ptUndefined;
        if (zero->Version >= c_nZeroPositionTypeVersion) {
          if (zero->PositionType != 1 && zero->PositionType != 2) return OrderResult(BV_OUT_OF_RANGE);
          type = static_cast<TPositionType>(zero->PositionType);
        }
        const TAssetIdentifier AssetID = ConnectorAssetIdentifierToAssetIdentifier(zero->AssetID);
        const TAccountDescription desc = account->GetAccountDescription();
        const TRoteamentoOrder* order = ZeroOf(desc, zero->Password, AssetID, zero->Price, false, type);
        if (!order) {
          // A price that cannot go out is refused as such, as by the other order exports, whether or not a position
          // is held.
          if (!IsSendablePrice(zero->Price)) return OrderResult(BV_INVALID_ARGS);
          TRoteamentoManager* routing = RoutingManager();
          const TRoteamentoBasicAsset* position =
              routing ? GetPositionAssetByDesc(*routing, desc, AssetID, 0) : nullptr;
          const bool held = position && position->HasOpenPosition(type);
          return OrderResult(held ? BV_INVALID_ARGS : BV_NO_POSITION);
        }
        if (zero->Version >= c_nZeroMessageIDVersion) zero->MessageID = order->MessageID();
        return order->VelmarID();
      },
      OrderResult(BV_INTERNAL_ERROR));
}
