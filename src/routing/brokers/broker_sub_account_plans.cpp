// The pieces of a sub-account plan that the broker sends once the account has its plan: asset classes with their
// per-asset rules, prefixes, and the list of allowed assets. Each takes a message id of its own.
#include "routing/brokers/broker_sub_account_plans.h"
#include "core/globals.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/common/corretora_texts.h"

namespace velmar {
namespace {

// The exchange and feed of the crypto assets that plans name by ticker.
constexpr std::uint8_t c_nCriptoPlanBolsa = 'U';

// A perpetual future may trade under acpFutOnlyPerp. An asset unknown to the loader is judged by its name.
bool IsPerpetualFuture(TBaseDataLoader* loader, const std::string& strAssetName) {
  // The exchange is fixed because the rule carries only a ticker.
  const TAssetIdentifier id{strAssetName, c_nCriptoPlanBolsa, TFeedType::ftDefault};
  // With bCreateAsset the loader is asked to make an asset it does not have yet. Without a loader
  // the pointer stays null and the name alone decides.
  const TAsset* asset =
      loader
          ? loader->GetAsset(id, {.bCreateAsset = true, .strFromClass = "TCorretora.ConfigureAndSendAssetClassPacote"})
          : nullptr;
  if (asset && asset->IsCriptoPerpetualFuture()) return true;
  // Also reached for an asset that the loader knows but does not mark as perpetual: "BTC-PERP"
  // counts as perpetual either way, by the text in its name.
  return strAssetName.find("-PERP") != std::string::npos;
}

// Whether a per-asset rule lifts the class's permission for its asset.
bool AssetRiskEnabled(TBaseDataLoader* loader, const SubAccountAsset& assetClass, const SubAssetRisk& risk) {
  // Under acpFutOnlyPerp the rule is enabled just for futures that are not perpetual, as the class
  // already lets the perpetual ones trade: "BTC-PERP" gives false.
  if (assetClass.acAssetClass == TAssetClass::acFutures &&
      assetClass.rpPermission == TAssetClassPermissions::acpFutOnlyPerp) {
    return !IsPerpetualFuture(loader, risk.strAssetName);
  }
  // For the other permissions a rule is enabled only when the class allows nothing, where there is
  // something to lift for the single asset.
  return assetClass.rpPermission == TAssetClassPermissions::acpAllowNone;
}

}  // namespace

// Common gate of the sends below. It runs before a message id is taken, so a refused piece uses
// none up. The account is looked up only once the connection test has passed.
bool TBrokerSubAccountPlans::CanSendPlanPiece(const std::string& strAccountID, std::string_view strOperation,
                                              std::string& strMessage) {
  if (m_Corretora.ServiceState().ConnectionState() != TBrokerConnectionState::hcsBrokerConnected ||
      strAccountID.empty()) {
    // Separates a server that was reached without its broker from a server that was not reached,
    // by the enum's order.
    strMessage = m_Corretora.ServiceState().ConnectionState() >= TBrokerConnectionState::hcsConnected
                     ? CorretoraTexts().strErrorBrokerOffline
                     : CorretoraTexts().strErrorServerOffline;
  } else if (!m_Corretora.Accounts().GetAccountByID(strAccountID, TAccountLookup::alFind, "")) {
    strMessage = CorretoraTexts().strErrorCantFindAccount;
  } else {
    return true;
  }
  // Both refusals meet here, so the log and the user get the same text.
  AppendLogRoteamento("TCorretora.{} : Corretora={} BrokerID={} Conta={} ERROR={}", strOperation, m_Corretora.Nome(),
                      m_Corretora.CorretoraID(), strAccountID, strMessage);
  return false;
}

// The class goes whatever the state of the connection; its per-asset rules are checked one by one.
bool TBrokerSubAccountPlans::ConfigureAndSendAssetClassPacote(const std::string& strAccountID,
                                                              const SubAccountPlanDesc& Plano,
                                                              const SubAccountAsset& pAssetClass,
                                                              std::string& strMessage) {
  // Refused without a text: strMessage keeps what the caller had in it.
  if (pAssetClass.acAssetClass == TAssetClass::acUnknown) return false;
  // The plan gives the name, the profile number and the risk currency, and the class gives the
  // margins and permissions. Broker and account come from this call, not from the class's own
  // fields.
  SubAccountAsset request{.nBrokerID = m_Corretora.CorretoraID(),
                          .strAccountID = strAccountID,
                          .strNome = Plano.strNome,
                          .nMessageID = m_Corretora.OrderSupport().GetNewMessageID(strAccountID, 0),
                          .nProfileID = Plano.nProfileID,
                          .curMarginBuy = pAssetClass.curMarginBuy,
                          .curMarginSell = pAssetClass.curMarginSell,
                          .bDelete = pAssetClass.bDelete,
                          .acAssetClass = pAssetClass.acAssetClass,
                          .rcRiskCurrency = Plano.RiskCurrency,
                          .bAllow = pAssetClass.bAllow,
                          .bAllowShortSelling = pAssetClass.bAllowShortSelling,
                          .rpPermission = pAssetClass.rpPermission,
                          .bZeroAtBlock = pAssetClass.bZeroAtBlock};
  // Without a routing feed nothing goes out, yet the method carries on and still answers true; the
  // sends below treat a missing feed in the same way.
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendSubAccountAssetClass(std::move(request));
  // Takes each rule by value, because the profile number and the enabled flag are filled in for
  // sending and the plan's own rules must stay as they are.
  for (SubAssetRisk risk : pAssetClass.lstAssetRisk) {
    risk.nProfileID = Plano.nProfileID;
    // Overwrites whatever bEnabled the rule came with; the class's permission decides it.
    risk.bEnabled = AssetRiskEnabled(m_Corretora.DataLoader(), pAssetClass, risk);
    // The answer is not used: a refused rule neither stops the rest nor turns the result to false.
    // It shows only in strMessage, where a later refusal replaces an earlier one.
    SendSubAccountAssetRisk(strAccountID, risk, strMessage);
  }
  return true;
}

bool TBrokerSubAccountPlans::SendSubAccountAssetRisk(const std::string& strAccountID, const SubAssetRisk& pAssetRisk,
                                                     std::string& strMessage) {
  if (!CanSendPlanPiece(strAccountID, "SendSubAccountAssetRisk", strMessage)) return false;
  // Copied field by field, so that broker, account and message id are those of this send while the
  // rest, including the delete flag and the last update, comes from the caller's rule.
  SubAssetRisk request{.nBrokerID = m_Corretora.CorretoraID(),
                       .nMessageID = m_Corretora.OrderSupport().GetNewMessageID(strAccountID, 0),
                       .strAccountID = strAccountID,
                       .nProfileID = pAssetRisk.nProfileID,
                       .acAssetClass = pAssetRisk.acAssetClass,
                       .strAssetName = pAssetRisk.strAssetName,
                       .bEnabled = pAssetRisk.bEnabled,
                       .bDelete = pAssetRisk.bDelete,
                       .rpRiskPermission = pAssetRisk.rpRiskPermission,
                       .dtLastUpdate = pAssetRisk.dtLastUpdate};
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendSubAccountAssetRisk(std::move(request));
  return true;
}

// The gate and the message id use strAccountID, but the request carries the broker and account
// written in Prefix. The caller must have filled Prefix for the same account, or the request names
// another one than was checked.
bool TBrokerSubAccountPlans::SendSubAccountPlanPrefix(const std::string& strAccountID, const AssetPrefix& Prefix,
                                                      std::string& strMessage) {
  if (!CanSendPlanPiece(strAccountID, "SendSubAccountPlanPrefix", strMessage)) return false;
  ForexPrefixRequest request{.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(strAccountID, 0),
                             .nBrokerID = Prefix.nBrokerID,
                             .strAccountID = Prefix.strAccountID,
                             .nPlanoID = Prefix.nPlanoID,
                             .strPrefix = Prefix.strPrefix,
                             .nBolsa = Prefix.nBolsa,
                             .nQtd = Prefix.nQtd,
                             .bHabilitado = Prefix.bHabilitado,
                             .bValid = Prefix.bValid};
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendSubAccountPlanPrefix(std::move(request));
  return true;
}

// A request handed in is sent as it is, with its own message id and profile number; Plano then
// serves only for its name, should the list have to wait. Without one, the request is built from
// the plan. True means accepted, which covers sent, nothing to send and left waiting.
bool TBrokerSubAccountPlans::SendSubAccountPlanAssetList(const std::string& strAccountID,
                                                         const SubAccountPlanDesc& Plano, std::string& strMessage,
                                                         std::optional<SubAccountPlanListRequest> pRequest) {
  if (!CanSendPlanPiece(strAccountID, "SendSubAccountPlanAssetList", strMessage)) return false;
  if (!pRequest) {
    // The reference points into pRequest, so the entries added below land in the request that is
    // sent or stored.
    SubAccountPlanListRequest& built = pRequest.emplace(
        SubAccountPlanListRequest{.nBrokerID = m_Corretora.CorretoraID(),
                                  .nMessageID = m_Corretora.OrderSupport().GetNewMessageID(strAccountID, 0),
                                  .strAccountID = strAccountID,
                                  .nProfileID = Plano.nProfileID});
    for (const AssetAllowed& asset : Plano.lstAssetsAllowed) {
      // Only ticker, exchange and the enabled flag travel; the rest of the asset's identifier is
      // left behind.
      built.lstAssetsAllowed.push_back({asset.AssetID.strTicker, asset.AssetID.nBolsa, asset.bEnabled});
    }
  }
  // Comes before the test for an unnumbered plan, so an empty list is neither sent nor kept
  // waiting.
  if (pRequest->lstAssetsAllowed.empty()) {
    AppendLogRoteamento(
        "TCorretora.SendSubAccountPlanAssetList: Lista Vazia Corretora={} BrokerID={} Conta={} nProfileID={}",
        m_Corretora.Nome(), m_Corretora.CorretoraID(), strAccountID, pRequest->nProfileID);
    return true;
  }
  // A plan that the server has not numbered yet gets its list once it has.
  if (pRequest->nProfileID == -1) {
    if (TRoteamentoAccount* account = m_Corretora.Accounts().GetAccountByID(strAccountID, TAccountLookup::alFind, "")) {
      // Stored under the plan's name, the one handle it has while its number is -1. A copy is
      // kept, together with the message id already taken.
      account->SubAccountPlans().SetPendingPlanAssetList(Plano.strNome, *pRequest);
    }
    return true;
  }
  // Moving is fine here: pRequest is this method's own copy and is not read afterwards.
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendSubAccountPlanAssetList(std::move(*pRequest));
  return true;
}

}  // namespace velmar
