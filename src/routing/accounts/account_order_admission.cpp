/*
 * Decides whether an order may go out, by a chain of checks that stops at the first refusal and
 * leaves a translated text for the user in strMessage. The risk rules of the account's position
 * therefore see only a request that passed the broker, price and exchange checks. The questions on
 * market orders, stops and office sub-accounts stand apart: CanSendOrder does not call them, so a
 * caller that needs them asks them itself. Nothing is stored here; each call reads the account,
 * its broker and the loaded assets afresh.
 */
#include "routing/accounts/account_order_admission.h"

#include <fmt/format.h>

#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/asset_identifier.h"
#include "model/market/exchange_manager.h"
#include "model/routing/order_requests.h"
#include "platform/number_text.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_price_rules.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

const std::string& Text(std::string_view key) { return Translate("RoteamentoBasicAccountU", key); }

// "a", "a and b", "a, b and c".
template <class Item>
std::string DisplayList(const std::vector<std::pair<std::string, Item>>& items) {
  std::string text;
  for (std::size_t index = 0; index < items.size(); ++index) {
    // The first item takes no separator, so a list of one never reaches the translated "and".
    if (index > 0) text += index + 1 == items.size() ? " " + Text("And") + " " : ", ";
    text += items[index].first;
  }
  return text;
}

TAsset* LoadedAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  // A missing loader and an asset that is not loaded both come out as null, so callers handle one
  // case.
  return loader ? loader->GetAsset(AssetID) : nullptr;
}

}  // namespace

bool TAccountOrderAdmission::CanSendOrder(const SendOrderRec& Request, std::string& strMessage,
                                          std::optional<bool>* pAllowsNegativePrice) const {
  const TAssetIdentifier& AssetID = Request.AssetID;
  const auto Side = static_cast<std::uint8_t>(Request.Side);
  const auto OrderType = static_cast<std::uint8_t>(Request.TipoOrdem);
  const double dPrice = Request.dPrice;
  const double dStopPrice = Request.dStopPrice;
  const std::int64_t nQtd = Request.nQtd;
  const IAccountBroker& broker = m_Account.Broker();
  const std::uint8_t exchange = AssetID.nBolsa;
  // Asked first, so that an unsupported type is answered with the order types and validities that
  // the broker does offer on this exchange.
  if (!broker.CanSendOrder(exchange, static_cast<TOrderType>(OrderType))) {
    const TExchangeManager* exchanges = g_ExchangeManager;
    const auto exchangeName = exchanges ? exchanges->GetExchangeDisplayName(exchange) : BolsaToStr(exchange);
    const auto orderTypes = DisplayList(broker.OrderTypes(exchange));
    const auto validities = DisplayList(broker.Validities(exchange));
    strMessage = Format(Text("CanSendOrderError"), exchangeName, orderTypes, validities);
    AppendLogError("TRoteamentoBasicAccount.CanSendOrder : Bolsa= {} Validade= {} Tipo= {}", exchangeName, validities,
                   orderTypes);
    return false;
  }
  std::optional<bool> bAllowsNegativePrice;
  // bKnown is the caller's own optional when one is given, so the answer outlives this call;
  // otherwise a local takes it and is dropped. It stays as it was when the order is refused
  // earlier or is a market order.
  std::optional<bool>& bKnown = pAllowsNegativePrice ? *pAllowsNegativePrice : bAllowsNegativePrice;
  // Both prices must be sendable for every order type, but a market order skips the asset's own
  // price rule.
  if (!AreSendablePrices({dPrice, dStopPrice}) ||
      (OrderType != static_cast<std::uint8_t>(TOrderType::botMarket) &&
       !IsValidOrderPrice(m_Account.Services().DataLoader(), AssetID, false, dPrice, bKnown))) {
    strMessage = Text("ErrorOrderPriceInvalid");
    return false;
  }
  // Exchanges 'B' and 'F' pass without a look at the replay rule or the account's list of
  // exchanges.
  if (exchange != 'B' && exchange != 'F') {
    const std::vector<std::uint8_t>& allowedExchanges = m_Account.AllowExchanges();
    const TExchangeManager* exchanges = g_ExchangeManager;
    if (exchanges && exchanges->IsReplay(exchange)) {
      // A replay exchange asks only for a test broker; the account's list is not consulted for it.
      if (!broker.IsTest()) {
        strMessage = Text("ErrorOrderReplayInvalid");
        // An empty list means no restriction, not that every exchange is refused.
        return false;
      }
    } else if (!allowedExchanges.empty() &&
               std::find(allowedExchanges.begin(), allowedExchanges.end(), exchange) == allowedExchanges.end()) {
      std::string allowed;
      for (const auto item : allowedExchanges) allowed += "," + BolsaToStr(item);
      AppendLogError("TRoteamentoBasicAccount.CanSendOrder SendingTo={} AllowedExchanges={}", BolsaToStr(exchange),
                     allowed);
      strMessage = Text("ErrorOrderStockInvalid");
      return false;
    }
  }
  // Last, the user's risk rules; a stop order is valued at its stop price.
  TRoteamentoAccountPosition* position = m_Account.Position();
  // Without a position there are no risk rules to ask, and the order is admitted.
  if (!position) return true;
  // A negative stop price means that there is none: stop 10.50 with price 10.60 is valued at
  // 10.50, while stop -1 falls back to 10.60.
  return position->Admission().CanSendOrderControlRisk(
      {.AssetID = AssetID, .Side = Side, .Qtd = nQtd, .Price = dStopPrice >= 0 ? dStopPrice : dPrice}, strMessage);
}

// The sub-account is demanded of utPropOffice users only; for other user types an empty one
// passes.
bool TAccountOrderAdmission::CheckOfficeSubAccount(const std::string& strSubAccountID, std::string& strMessage) const {
  if (m_Account.UserType() == TUserType::utPropOffice && strSubAccountID.empty()) {
    strMessage = Text("ErrorOfficeWithoutSubAccount");
    return false;
  }
  return true;
}

bool TAccountOrderAdmission::CanSendMarketOrder(const TAssetIdentifier& AssetID) const {
  const IAccountBroker& broker = m_Account.Broker();
  if (!broker.HasMarketOrder(AssetID.nBolsa)) return false;
  // The session matters on these three exchanges only; elsewhere the broker's support and the
  // auction state decide.
  if ((AssetID.nBolsa == 'N' || AssetID.nBolsa == 'Y' || AssetID.nBolsa == 't') &&
      !IsAssetInSession(m_Account.Services().DataLoader(), AssetID)) {
    return false;
  }
  const TAsset* asset = LoadedAsset(m_Account.Services().DataLoader(), AssetID);
  // An asset that is not loaded does not block the order, since its auction state is unknown.
  return !asset || !asset->IsAuctioned();
}

double TAccountOrderAdmission::GetMarketOrderPrice(const TAssetIdentifier& AssetID, std::uint8_t Side) const {
  TAsset* asset = LoadedAsset(m_Account.Services().DataLoader(), AssetID);
  // 0 is the answer for an asset that is not loaded.
  return asset ? asset->PriceForMarketOrder(static_cast<TOrderSide>(Side)) : 0;
}

bool TAccountOrderAdmission::CanEditStopPrice(std::uint8_t nBolsa) const {
  const IAccountBroker& broker = m_Account.Broker();
  return broker.CanEditStop(nBolsa);
}

// The same broker question that opens CanSendOrder, without its price, exchange and risk checks,
// so true here does not yet admit an order.
bool TAccountOrderAdmission::CanSendStopType(std::uint8_t nBolsa, std::uint8_t OrderType) const {
  const IAccountBroker& broker = m_Account.Broker();
  return broker.CanSendOrder(nBolsa, static_cast<TOrderType>(OrderType));
}

std::uint8_t TAccountOrderAdmission::GetProtocolVersion() const { return m_Account.Broker().ProtocolVersion(); }

}  // namespace velmar
