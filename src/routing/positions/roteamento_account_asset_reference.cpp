/*
 * Chooses the market asset whose quotes price a position asset, and turns changes of quotes, best
 * offers, asset state and currency rate into updates of the financial results. CreateAssets finds
 * the asset and its reference and subscribes this object to them; later handlers may drop a
 * reference that became invalid and choose again through TryGetAssetReference. Apart from the
 * first quote, the handlers do not have results computed at once: they queue a request at the
 * routing manager, guarded by m_bHasSendUpdate, and UpdateFinancialResult clears that flag when
 * the request is handled.
 */
#include <algorithm>

#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/market/security_types.h"
#include "model/market/ticker_info.h"
#include "model/ports/ticker_info_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {
namespace {

// Subscription lines stop once so many accounts exist that they would flood the log.
bool SubscriptionLogging() { return TRoteamentoAccount::DetailedOrderLogging(); }

TAsset* HubAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, std::string_view strFromClass) {
  return loader ? loader->GetAsset(AssetID, {.bCreateAsset = true, .strFromClass = strFromClass}) : nullptr;
}

std::uint8_t ReplayOrigin(std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges ? exchanges->GetReplayOrigExchange(nBolsa) : nBolsa;
}

// The exchanges whose prices vary in decimals keep moving their best offers outside the session.
bool IsDecimalPriceExchange(std::uint8_t nBolsa) { return IsOneOf(nBolsa, 'N', 'Y', 't'); }

}  // namespace

void TRoteamentoAccountAsset::CreateAssets() {
  m_Fracionary.SetReference(nullptr);
  m_Asset = HubAsset(DataLoaderOf(m_Roteamento), m_AssetID, "TRoteamentoAccountAsset.CreateAssets1");
  m_AssetBase = m_Asset;
  if (m_Asset && m_Asset->IsCriptoSpot()) {
    // The base asset of a spot pair is looked up on the exchange that ReplayOrigin gives, which
    // can differ from the exchange of the position itself.
    m_AssetBase =
        HubAsset(DataLoaderOf(m_Roteamento), {m_Asset->BaseAsset(), ReplayOrigin(m_AssetID.nBolsa), m_AssetID.ftFeed},
                 "TRoteamentoAccountAsset.CreateAssets2");
  }
  if (!m_Asset) {
    AppendLogError("TRoteamentoAccountAsset.CreateAssets: Invalid AssetID: {}", m_AssetID.ToString());
  } else {
    std::string source;
    // No subscription is made here (false), because ReferenceCommonForward may still replace the
    // reference. The quote subscription below must land on the final one, or this object would go
    // on listening to an asset that it no longer uses.
    TryGetAssetReference(source, nullptr, 0, false);
    if (!m_AssetReference && !IsAssetInvalid(m_Asset)) m_AssetReference = m_Asset;
    m_Asset->AddInfoSubscriber(this);
    ReferenceCommonForward();
    if (m_AssetReference) {
      m_AssetReference->Quote().AddCotationSubscriber(this, {.strName = "TRoteamentoAccountAsset"});
      if (SubscriptionLogging()) {
        AppendLogVelmar(
            "TRoteamentoAccountAsset.CreateAssets: AddCotationSubs Account={} Corretora={} Asset={} AssetRef={} "
            "Source={}",
            m_strAccount, m_nCorretoraID, m_AssetID.ToString(), m_AssetReference->AssetID().ToString(), source);
      }
    }
  }
  OnAssetInfoChange(nullptr);
}

// A common forward is priced by its underlying.
void TRoteamentoAccountAsset::ReferenceCommonForward() {
  if (m_Asset->SecurityType() != TSecurityType::stForward ||
      m_Asset->SecuritySubType() != TSecuritySubType::ssCommonForward) {
    return;
  }
  TBaseDataLoader* loader = DataLoaderOf(m_Roteamento);
  ITickerInfoManager* store = loader ? loader->GetTickerInfoManager() : nullptr;
  const TNewTickerInfo* info = store ? store->GetTicker(m_AssetID) : nullptr;
  // Without ticker information or an underlying, the reference chosen before stays in place.
  if (!info || info->arInfoUnderlying.empty()) return;
  const std::uint8_t exchange = ReplayOrigin(m_AssetID.nBolsa);
  if (exchange == ' ') return;
  TAsset* underlying = HubAsset(loader, {info->arInfoUnderlying.front().strTicker, exchange, m_AssetID.ftFeed},
                                "TRoteamentoAccountAsset.CreateAssets3");
  m_AssetReference = underlying ? underlying : m_Asset;
}

// Makes the position's own asset the reference when the present one is missing, has no server
// data, is on exchange '4' or is marked for a new search. With bSubscribe false only the pointer
// changes, and the caller has to subscribe.
void TRoteamentoAccountAsset::TryGetAssetReference(std::string& strSource, const TAssetIdentifier* /*pAssetID*/,
                                                   std::uint8_t /*nExchange*/, bool bSubscribe) {
  strSource.clear();
  if (GetIsCripto() && !m_bFindAssetRef && m_AssetReference && m_AssetReference->HasValidDataFromServer() &&
      m_AssetReference->AssetID() == m_AssetID && (GetIsCriptoSpot() || GetIsCollateral()) && m_Roteamento) {
    m_Roteamento->PositionActions().AddAssetReference(m_AssetID, m_AssetReference->AssetID());
  }
  const bool bChoose = !m_AssetReference || !m_AssetReference->HasValidDataFromServer() ||
                       m_AssetReference->Bolsa() == '4' || m_bFindAssetRef;
  // A reference that already is the own asset ends the call here, so repeated calls do not
  // subscribe twice.
  if (!bChoose || !m_Asset || m_AssetReference == m_Asset) return;
  if (m_AssetReference) {
    AppendLogVelmar(
        "TRoteamentoAccountAsset.TryGetAssetReference: RemoveCotationSubs Account={} Corretora={} OldAsset={} "
        "NewAsset={} NewAsset.HasValidDataFromServer={}",
        m_strAccount, m_nCorretoraID, m_AssetReference->AssetID().ToString(), m_AssetID.ToString(),
        m_Asset->HasValidDataFromServer() ? "-1" : "0");
    // The old reference is unsubscribed while the pointer still names it; after the assignment
    // below it could not be reached from here.
    m_AssetReference->Quote().RemoveCotationSubscriber(this);
    m_AssetReference->RemoveInfoSubscriber(this);
  }
  m_AssetReference = m_Asset;
  if (!bSubscribe) return;
  m_AssetReference->Quote().AddCotationSubscriber(this, {.strName = "TRoteamentoAccountAsset"});
  m_AssetReference->AddInfoSubscriber(this);
  AppendLogVelmar(
      "TRoteamentoAccountAsset.TryGetAssetReference: AddCotationSubs Account={} Corretora={} Asset={} AssetRef={} "
      "Source={}",
      m_strAccount, m_nCorretoraID, m_AssetID.ToString(), m_AssetReference->AssetID().ToString(), strSource);
}

TAsset* TRoteamentoAccountAsset::GetAssetRef(const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType) {
  if (pAssetIDRef && GetIsCriptoSpot()) {
    if (TAsset* asset = HubAsset(DataLoaderOf(m_Roteamento), *pAssetIDRef, "TRoteamentoAccountAsset.GetAssetRef"))
      return asset;
  }
  const bool bInvalid = m_AssetReference && IsAssetInvalid(m_AssetReference);
  if (!m_AssetReference || !m_AssetReference->HasValidDataFromServer() || bInvalid) {
    // This goes before TryGetAssetReference, since it sets m_bFindAssetRef. An invalid reference
    // that still has server data would otherwise pass as usable there and be kept.
    if (bInvalid) ForgetInvalidReference();
    std::string source;
    TryGetAssetReference(source, nullptr, 0, true);
  }
  if (m_Asset && m_Fracionary.UpdateUseFracionary(ptPositionType)) return m_Fracionary.Reference();
  return m_AssetReference;
}

// Needs a non-null m_AssetReference and leaves that pointer as it is. It notes the identifier once
// in the list of invalid assets, has the manager drop its stored reference, and sets the flag that
// makes the next TryGetAssetReference choose again.
void TRoteamentoAccountAsset::ForgetInvalidReference() {
  if (!m_lstInvalidAsset) m_lstInvalidAsset = std::make_unique<std::vector<std::string>>();
  const std::string text = m_AssetReference->AssetID().ToString();
  if (std::ranges::find(*m_lstInvalidAsset, text) == m_lstInvalidAsset->end()) m_lstInvalidAsset->push_back(text);
  if (m_Roteamento) m_Roteamento->PositionActions().RemoveAssetReference(m_AssetID);
  m_bFindAssetRef = true;
}

// Only a crypto position chooses anew here, and only when it has no reference or when the sender
// is the reference itself, now closed or invalid. News about another asset leaves the reference
// alone.
void TRoteamentoAccountAsset::OnAssetInfoChange(TCustomAsset* Sender) {
  if (m_Asset && Sender && m_Asset->IsCripto()) {
    const bool bInvalid =
        !m_AssetReference ||
        (Sender->AssetID() == m_AssetReference->AssetID() &&
         (m_AssetReference->Quote().TickerState() == TTickerState::tsClosed || !m_AssetReference->IsValid()));
    if (bInvalid) {
      if (m_AssetReference) ForgetInvalidReference();
      std::string source;
      TryGetAssetReference(source, nullptr, 0, true);
    }
  }
  if (Sender) OnAssetCotationChange(nullptr, false);
}

// The three quantities are tested one by one and not as a sum: a custody of 100 with an intraday
// of -100 counts as a position, though together they give 0.
bool TRoteamentoAccountAsset::HasAnyPosition() const {
  using enum TPositionType;
  return GetQtdOpenPosition(ptCustody) != 0 || GetQtdOpenPosition(ptConsolidated) != 0 ||
         GetQtdOpenPosition(ptIntraday) != 0;
}

void TRoteamentoAccountAsset::OnAssetTinyBookChange(TAssetQuote* Sender) {
  TRoteamentoBasicAsset::OnAssetTinyBookChange(Sender);
  const TRotConfigManager* settings = Settings();
  // With opposite values in use, a change of the best offers always goes on to the position check.
  // Otherwise it counts only for a decimal-price exchange outside its session and with a broker
  // set; within the session OnAssetCotationChange does the work.
  if (!(settings && settings->Results().UseOppositeValues())) {
    if (!IsDecimalPriceExchange(m_AssetID.nBolsa) || IsAssetInSession(DataLoaderOf(m_Roteamento), m_AssetID) ||
        !m_Corretora)
      return;
  }
  if (!HasAnyPosition()) return;
  // While opposite values are in use, this flag makes OnAssetCotationChange return before it
  // queues anything, so the best offers alone drive the updates from then on.
  m_bRefreshedWithTiny = true;
  if (m_Position) m_Position->RiskRules().EvaluateControlRiskProximit();
  QueueFinancialResultUpdate();
}

void TRoteamentoAccountAsset::OnAssetCotationChange(TAssetQuote* Sender, bool bForce) {
  TRoteamentoBasicAsset::OnAssetCotationChange(Sender, bForce);
  // The first real quote marks the open and daily results for calculation and updates them
  // directly, past the queue. Calls with a null Sender do not use up this first time.
  if (Sender && m_bFirstAssetCotation) {
    m_bFirstAssetCotation = false;
    m_Results.NeedOpenCalculation();
    m_Results.NeedDailyCalculation();
    if (m_Roteamento) {
      m_Roteamento->FinancialUpdates().UpdateFinancialResult(m_Corretora, ResultAccount(), this,
                                                             TFinancialResultChangeType::frcBoth, false);
    }
  }
  // Fills the total average buy price once, while it is still 0, from the last close in the view
  // currency: a close of 50 at a rate of 5 gives 250.
  if (m_DayTotals.BuyAvgPriceTotal() == 0 && (GetBrokerIsVirtual() || GetIsCollateral())) {
    if (TAsset* reference = GetAssetRef(nullptr, TPositionType::ptUndefined)) {
      m_DayTotals.SetBuyAvgPriceTotal(ResultRules().Rate(reference->CurrencyAsset(), ResultRules().ViewCurrencyCode(),
                                                         AdjustDateToExchange(m_AssetID, 0), m_AssetID.nBolsa) *
                                      reference->Quote().LastClose());
    }
  }
  const TRotConfigManager* settings = Settings();
  const bool bOpposite = settings && settings->Results().UseOppositeValues();
  if ((m_Roteamento && m_Roteamento->BrokerStates().HeavyLoading()) || !m_Corretora ||
      (bOpposite && m_bRefreshedWithTiny))
    return;
  const bool bOnlyPositions = settings && settings->Results().ShowOnlyPositonAsset();
  // Open orders alone keep the asset active only if it is not crypto and the settings do not
  // restrict the results to assets with a position.
  const bool bActive =
      HasAnyPosition() || (!bOnlyPositions && !GetIsCripto() && m_Account && m_Account->GetHasOpensOrders(m_AssetID));
  if (bActive) {
    if (m_Position) m_Position->RiskRules().EvaluateControlRiskProximit();
    QueueFinancialResultUpdate();
    return;
  }
  if (!GetIsCripto() || !m_AssetReference || GetDateLastTrade() == 0) return;
  const double rate =
      ResultRules().Rate(m_Asset ? m_Asset->CurrencyAsset() : std::string(), ResultRules().ViewCurrencyCode(),
                         GetDateLastTrade(), m_AssetReference->Bolsa());
  // A crypto asset without a position matters only through its conversion rate: a rate that stays
  // at 5.10 queues nothing, a change to 5.12 does. bForce queues even at an equal rate.
  if (bForce || rate != m_dLastConversion) {
    m_dLastConversion = rate;
    QueueFinancialResultUpdate();
  }
}

void TRoteamentoAccountAsset::OnAssetCurrencyConverterChange(TAsset* /*Sender*/, TDateTime dtDate) {
  OnAssetCotationChange(nullptr, dtDate != 0);
  if (m_WaitingPosition) {
    // The callback is taken out of the field before it runs, so it fires once, and a new one that
    // it may register is not wiped afterwards.
    const auto waiting = std::exchange(m_WaitingPosition, nullptr);
    waiting(this);
  }
}

void TRoteamentoAccountAsset::QueueFinancialResultUpdate() {
  if (m_bHasSendUpdate) return;
  // At most one update per asset waits in the routing manager's queue; the manager clears the flag when it
  // handles it.
  m_bHasSendUpdate = true;
  if (TRoteamentoManager* manager = m_Roteamento) {
    manager->FinancialUpdates().SafeAddUpdateFinancialResult(
        {.AssetID = AssetID(), .AccDesc = GetAccountDesc(), .nHedgeID = HedgeID()});
  }
}

// The change is of the results where the asset holds a position, consolidated first; both when it holds none.
void TRoteamentoAccountAsset::UpdateFinancialResult() {
  using enum TPositionType;
  // Cleared before the calculation, so that a change arriving from here on can queue the next
  // update.
  m_bHasSendUpdate = false;
  TFinancialResultChangeType kind = TFinancialResultChangeType::frcBoth;
  // With consolidated 0, intraday 5 and custody 100 the kind is intraday, as the first non-zero
  // quantity decides. A consolidated quantity keeps frcBoth.
  if (GetQtdOpenPosition(ptConsolidated) == 0) {
    if (GetQtdOpenPosition(ptIntraday) != 0) {
      kind = TFinancialResultChangeType::frcIntraday;
    } else if (GetQtdOpenPosition(ptCustody) != 0) {
      kind = TFinancialResultChangeType::frcCustody;
    }
  }
  if (m_Roteamento)
    m_Roteamento->FinancialUpdates().UpdateFinancialResult(m_Corretora, ResultAccount(), this, kind, false);
}

TRoteamentoBasicAccount* TRoteamentoAccountAsset::ResultAccount() const {
  if (m_SubAccount) return m_SubAccount;
  return m_Account;
}

}  // namespace velmar
