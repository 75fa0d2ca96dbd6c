// The small questions that other parts ask of the routing manager, and the settings and lists that it keeps for them.
// All on the connector thread.
#include "routing/manager/routing_queries.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "assets/security_list_manager.h"
#include "core/array_utils.h"
#include "core/enum_texts.h"
#include "core/registry_keys.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/exchange_manager.h"
#include "platform/registry.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// The agents and broker ids whose brokers offer the day-trade strategy.
constexpr std::int32_t c_arDayTradeAgents[] = {308, 4090};
constexpr std::int32_t c_arDayTradeBrokers[] = {117, 1171};
// The non-zero answer of GetDefaultStrategyType.
constexpr std::int32_t c_nDayTradeStrategy = 1002;

// The synthetic assets of a crypto exchange, as its security list names them, kept in the loader that the managers
// that subscribe are given; all of them are given the same place.
class TCriptoSecurityListener final : public ISecurityListNotifiable {
 public:
  // Must run before the listener can store anything: until then SecurityList returns without
  // effect.
  void UseLoader(const std::atomic<TBaseDataLoader*>& DataLoader) { m_DataLoader = &DataLoader; }
  // Replaces the synthetic assets of one exchange and leaves those of the others. If the loader
  // holds 3 of exchange A and 2 of exchange B, an answer for A with 4 assets leaves 4 and 2.
  void SecurityList(const TSecurityAssetIDList* lstAssets, const TSecurityListQuestion& Question) override {
    TExchangeManager* exchanges = g_ExchangeManager;
    // Loaded anew for each answer, so a loader published after the subscription is still found.
    TBaseDataLoader* loader = m_DataLoader ? m_DataLoader->load() : nullptr;
    if (!exchanges || !loader || !exchanges->IsCripto(Question.nBolsa)) return;
    if (Question.slType != TSecurityListType::slslSynthetic) return;
    auto& synthetic = loader->SyntheticAssetsList();
    // Done before the null check, so a null list leaves the exchange with no synthetic assets
    // instead of its old ones.
    std::erase_if(synthetic, [&](const TAssetIdentifier& asset) { return asset.nBolsa == Question.nBolsa; });
    if (!lstAssets) return;
    for (const auto& entry : *lstAssets) synthetic.insert(entry.AssetID);
  }

 private:
  // A pointer, because a reference could not be set after construction; null until UseLoader.
  const std::atomic<TBaseDataLoader*>* m_DataLoader = nullptr;
};

// Created at the first call and kept until the program ends, so the address given to the security
// list manager stays good. One object serves several exchanges, since each answer carries its
// question and with it the exchange.
TCriptoSecurityListener& CriptoSecurityListener() {
  static TCriptoSecurityListener listener;
  return listener;
}

}  // namespace

// A value without a name in the enumeration gives "undefined".
std::string PendingSignalKindToString(TPendingOrderSignalType kind) { return BareEnumNameOr(kind, "undefined"); }

bool TRoutingQueries::IsAccountUsed(const TAccountDescription& Desc) const { return m_dctUsedAccDesc.contains(Desc); }

TAccountDescription TRoutingQueries::TryGetAccDescByAccountID(const std::string& a_AccountID) const {
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values()) {
    if (const auto* account = broker->Accounts().AccountItems().Find(a_AccountID))
      return (*account)->GetAccountDescription();
  }
  return TAccountDescription::Empty();
}

// Both ids must be found at the same broker. One that has the account but not the sub-account does
// not end the search; the next broker is tried.
TAccountDescription TRoutingQueries::TryGetAccDescBySubAccountID(const std::string& a_AccountID,
                                                                 const std::string& a_SubAccountID) const {
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values()) {
    const auto* account = broker->Accounts().AccountItems().Find(a_AccountID);
    const TRoteamentoSubAccount* subAccount =
        account ? (*account)->SubAccounts().GetSubAccountByID(a_SubAccountID) : nullptr;
    if (subAccount) return subAccount->GetAccountDescription();
  }
  return TAccountDescription::Empty();
}

// Wallets are kept by their id alone: the description asked names no broker or account.
TAccountDescription TRoutingQueries::TryGetAccDescByWalletID(std::int64_t a_WalletID) const {
  // m_Manager is a reference, so a const method still sees it as mutable; as_const selects the
  // const lookup.
  const TWalletManager* wallets = std::as_const(m_Manager).FindWalletManager();
  if (!wallets) return TAccountDescription::Empty();
  TAccountDescription asked = TAccountDescription::Empty();
  asked.nWalletID = a_WalletID;
  const TWalletPosition* wallet = wallets->GetWalletByDescription(asked);
  return wallet ? wallet->GetAccDesc() : TAccountDescription::Empty();
}

void TRoutingQueries::WriteRegistryBool(const std::string& Name, bool Value, const std::string& Section) {
  try {
    // The registry object is made inside the try, so a failure to open the key is dropped just
    // like a failed write, and nothing is logged.
    TRegIniFile(ProgramRegistryKey()).WriteBool(Section, Name, Value);
  } catch (const std::exception&) {
    // The setting keeps its last stored value.
  }
}

void TRoutingQueries::SubscribeCriptoSecurityList(std::uint8_t nExchange) {
  TExchangeManager* exchanges = g_ExchangeManager;
  TSecurityListManager* lists = g_SecurityListManager;
  // Does nothing for an exchange that is unknown or not a crypto one, or while either global
  // manager is absent; the call is not remembered for later.
  if (!exchanges || !lists || !exchanges->HasExchange(nExchange) || !exchanges->IsCripto(nExchange)) return;
  // Set before the listener is added, so that an answer arriving at once already finds the loader.
  CriptoSecurityListener().UseLoader(m_DataLoader);
  // The exchange and the list type in this question are what SecurityList tests when the answer
  // comes back.
  lists->AddNotifiable(&CriptoSecurityListener(), TSecurityListQuestion{.strTicker = {},
                                                                        .nBolsa = nExchange,
                                                                        .slType = TSecurityListType::slslSynthetic,
                                                                        .btType = TBrivantoType::btUnknown});
}

void TRoutingQueries::ChangeCurrency(const std::string& /*strCurrency*/) {}

// No separator is put between the two parts, so the program's key must end in one. The result ends
// in one too, and a subkey name can be appended directly.
std::string TRoutingQueries::GetRoteamentoPath() { return ProgramRegistryKey() + "Roteamento\\"; }

// Brokers of the day-trade agents mark the default; the asked broker, met before any of them, keeps 0.
std::int32_t TRoutingQueries::GetDefaultStrategyType(std::int32_t nBrokerID) const {
  // Without settings there is no default other than 0, whatever the brokers are.
  if (!m_Manager.Settings()) return 0;
  bool bDayTradeBroker = false;
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values()) {
    // Tested before the id comparison, so an asked broker that itself offers day trade sets the
    // mark instead of ending the search with 0.
    if (TArrayUtils::Contains(broker->AgentID(), c_arDayTradeAgents) ||
        TArrayUtils::Contains(broker->CorretoraID(), c_arDayTradeBrokers)) {
      bDayTradeBroker = true;
    } else if (broker->CorretoraID() == nBrokerID) {
      // An asked broker without day trade gives 0 wherever it stands in the list. With brokers 117
      // and 50, where 50 has no day-trade agent, asking for 50 gives 0 in either order, while
      // asking for 117 or for an id not in the list gives 1002.
      return 0;
    }
  }
  return bDayTradeBroker ? c_nDayTradeStrategy : 0;
}

bool TRoutingQueries::AuctionWarn(const TAssetIdentifier& /*AssetID*/, bool /*bPlural*/) { return true; }

// The account must be of the described broker: the same account id at another broker is another account.
double TRoutingQueries::GetAssetOrderNumber(const TAssetIdentifier& AssetID, const TAccountDescription& AccDesc,
                                            std::uint8_t Side) const {
  const auto* broker = m_Manager.Brokers().CorretoraItems().Find(AccDesc.nCorretoraID);
  const auto* account = broker ? (*broker)->Accounts().AccountItems().Find(AccDesc.strAccountID) : nullptr;
  if (!account) return 0;
  // The wallet id of the description is part of the question too, so the quantity is asked for
  // that wallet and not just for the account.
  return static_cast<double>((*account)->GetQtdOpensOrders(AssetID, Side, AccDesc.nWalletID));
}

bool TRoutingQueries::IsAddOCOWithoutConfirmation() const {
  // The setting says when to confirm, so the answer is its opposite. Without settings it is false,
  // and the confirmation stays.
  return m_Manager.Settings() && !m_Manager.Settings()->Prompts().ConfirmAddOCOPosition();
}

void TRoutingQueries::OrderSentToSender(const IRequestSender* /*Sender*/, const std::string& /*strClOrdID*/,
                                        std::int64_t /*nVelmarID*/) const {}

void TRoutingQueries::ReportBackOfficeAccountMissing(std::string_view strStatistic,
                                                     const std::string& strErrorLine) const {
  // The two counts show how far the account list had been worked through when the answer came,
  // which helps tell an account not loaded yet from one that is really absent.
  SendStatistic(TVelmarStatisticType::stRotAccountNotFound, strStatistic,
                std::to_string(m_Manager.BrokerStates().AccountListProcessed()),
                std::to_string(m_Manager.BrokerStates().AccountListTotal()));
  AppendLogError(strErrorLine);
}

// Questions about the user's brokers.

bool TRoutingQueries::HasAnyChallengeAcc() const { return HasAnyChallengeBrokerOrAccount(); }

// Answers true unless the asset is known to be expired: no loader or an asset that is not found
// counts as not expired, so missing data blocks nothing.
bool TRoutingQueries::IsAssetNotExpired(const TAssetIdentifier& AssetID) const {
  TBaseDataLoader* loader = m_Manager.DataLoader();
  if (!loader) return true;
  const TAsset* asset = loader->GetAsset(AssetID, {.strFromClass = "TRoteamentoManager.IsAssetNotExpired"});
  return !asset || !asset->IsExpired();
}

bool TRoutingQueries::UpdateHasOfficeOrManagerAccount() {
  // The count is static in the account class, so it covers all accounts and not a list of this
  // manager. When it falls back to 0, the session flag is cleared again.
  const bool bHas = TRoteamentoBasicAccount::OfficeOrManagerCount() > 0;
  // Without settings the answer is still returned, but no session remembers it.
  if (m_Manager.Settings()) m_Manager.Settings()->Session().SetHasOfficeOrManagerAccount(bHas);
  return bHas;
}

}  // namespace velmar
