/*
 * Builds and tears down the state that accounts and sub-accounts have in common, and gives the
 * default answers of a plain account to the virtual calls. Whether an object is a sub-account is
 * decided once, by the optional identity handed to the constructor. Two records outside the object
 * follow its life: the count of office and manager accounts, and the set of challenge accounts,
 * which sub-accounts do not touch. Construction, the setters and destruction must stay in step for
 * both to remain right.
 */
#include "routing/accounts/roteamento_basic_account.h"

#include <utility>

#include "core/globals.h"
#include "logging/log.h"
#include "model/market/currency.h"
#include "model/routing/host_text.h"
#include "model/routing/live_counts.h"
#include "routing/accounts/account_services.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/position_services.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// The one test behind every change of the process-wide count, so that increments and decrements
// agree on which types are counted.
bool IsOfficeOrManager(TUserType type) { return type == TUserType::utPropOffice || type == TUserType::utPropManager; }

}  // namespace

// Passing no sub-account identity is what makes this a plain account.
TRoteamentoBasicAccount::TRoteamentoBasicAccount(IAccountServices& Services, IAccountBroker& Broker,
                                                 AccountDesc Definition)
    : TRoteamentoBasicAccount(Services, Broker, std::move(Definition), std::nullopt) {}

TRoteamentoBasicAccount::TRoteamentoBasicAccount(IAccountServices& Services, IAccountBroker& Broker,
                                                 AccountDesc Definition, std::optional<TSubAccountIdentity> SubAccount)
    : m_strTitular(std::move(Definition.strTitular)),
      m_SubAccountIdentity(std::move(SubAccount)),
      m_Services(Services),
      m_Broker(Broker),
      m_strAccountID(std::move(Definition.strContaID)),
      m_nCorretoraID(Broker.CorretoraID()),
      m_ftFeedID(Broker.FeedID()),
      m_utUserType(Definition.utUserType),
      m_pcCurrency(Definition.pcCurrency),
      m_lstAllowExchanges(std::move(Definition.lstAllowExchange)) {
  if (IsOfficeOrManager(m_utUserType)) ++g_nOfficeOrManagerAccountCount;
  // The strings of Definition have been moved out by now, but its enum values are still intact.
  // The broker id and account id must already be set, as the challenge set is keyed by them.
  SetAccountType(Definition.aotAccountOperationType, Definition.atAccType);
  // The virtual getters called here resolve to this class even while a sub-account is being built,
  // which is why the sub-account's id and holder arrive as data. The holder name is read from the
  // member, since the one in Definition has been moved away.
  m_Position = std::make_unique<TRoteamentoAccountPosition>(
      m_Services.PositionServices(), m_Broker, m_PositionOwner,
      TPositionHolder{m_strAccountID, GetSubAccountID(), m_strTitular, GetSubAccountTitular()}, m_nCorretoraID,
      static_cast<TFeedType>(m_ftFeedID));
  m_Display.LoadPreferencesFromReg();
  m_Leverages.LoadLeveragesFromFile();
  m_Identity.UpdateAccountHashKey();
}

// The count is reduced by the current user type, not the one given at construction, which works
// because SetUserType moves the count with each change.
TRoteamentoBasicAccount::~TRoteamentoBasicAccount() {
  if (m_BrokerFacts.IsCripto()) m_Leverages.SaveLeveragesToFile();
  if (IsOfficeOrManager(m_utUserType)) --g_nOfficeOrManagerAccountCount;
  // Members declared after the position, the trade list among them, would otherwise be destroyed
  // before it. Resetting it here frees it while they still exist.
  m_Position.reset();
  if (!m_SubAccountIdentity) UpdateChallengeAccountSet(m_nCorretoraID, m_strAccountID, false);
}

std::int64_t TRoteamentoBasicAccount::OfficeOrManagerCount() { return g_nOfficeOrManagerAccountCount; }

void TRoteamentoBasicAccount::SetAccountType(TAccountOperationType OperationType, TAccountType AccountType) {
  m_aotAccountOperationType = OperationType;
  m_atAccountType = AccountType;
  // A sub-account leaves the set alone, both here and on destruction, so only the plain account
  // decides the entry for its broker and account id.
  if (!m_SubAccountIdentity) {
    UpdateChallengeAccountSet(m_nCorretoraID, m_strAccountID, OperationType == TAccountOperationType::aotChallenge);
  }
}

void TRoteamentoBasicAccount::SetUserType(TUserType Value) {
  // The old type is taken out before the new one is counted: going from utPropOffice to
  // utPropManager gives -1 and +1, so no net change. Assigning m_utUserType directly would leave
  // the count wrong once the account is destroyed.
  if (IsOfficeOrManager(m_utUserType)) --g_nOfficeOrManagerAccountCount;
  m_utUserType = Value;
  if (IsOfficeOrManager(m_utUserType)) ++g_nOfficeOrManagerAccountCount;
}

void TRoteamentoBasicAccount::SetAllowExchanges(const std::vector<std::uint8_t>& Value) { m_lstAllowExchanges = Value; }

// The slots of a plain account.

std::string TRoteamentoBasicAccount::GetMasterTitular() const { return ""; }
std::uint8_t TRoteamentoBasicAccount::GetMasterCurrency() const { return m_pcCurrency; }
// A plain account has no master, so callers must expect null.
TRoteamentoBasicAccount* TRoteamentoBasicAccount::GetMasterAccount() const { return nullptr; }
void TRoteamentoBasicAccount::DateChanged() {}
bool TRoteamentoBasicAccount::HasOpensOrders(const TAssetIdentifier&, bool, std::uint8_t, std::int64_t) const {
  return false;
}
bool TRoteamentoBasicAccount::HasAnyOpenPosition() const { return m_Position && m_Position->HasAnyOpenPosition(); }
bool TRoteamentoBasicAccount::IsSubAccount() const { return m_SubAccountIdentity.has_value(); }
std::string TRoteamentoBasicAccount::GetSubAccountID() const {
  return m_SubAccountIdentity ? m_SubAccountIdentity->strSubAccountID : "";
}
std::string TRoteamentoBasicAccount::GetSubAccountTitular() const {
  return m_SubAccountIdentity ? m_SubAccountIdentity->strSubTitular : "";
}

void TRoteamentoBasicAccount::ClearRequests() {
  m_Performance.ClearSubscription();
  m_bRestoreOrders = false;
}

TLeverageInfo TRoteamentoBasicAccount::GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  // Exchange ';' keeps a single leverage per asset, whatever the hedge.
  const TAssetHedgeIdentifier key(AssetID, AssetID.nBolsa == ';' ? 0 : nHedgeID);
  const auto& leverages = m_Leverages.AssetLeverages();
  if (const auto stored = leverages.find(key); stored != leverages.end()) return stored->second;
  // With nothing stored the answer is a leverage of 1.0 under hedge 0, whatever hedge was asked
  // for.
  TLeverageInfo fallback{.AssetID = AssetID, .dLeverage = 1.0, .nHedgeID = 0};
  // Clears the ticker in the fallback's own copy; the exchange stays, and a stored entry is
  // returned unchanged.
  if (AssetID.nBolsa == 'S' || AssetID.nBolsa == '-') fallback.AssetID.strTicker.clear();
  return fallback;
}

void TRoteamentoBasicAccount::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  m_Performance.SubscribeResultReportPerformance(History, false);
  // The operations are moved out one by one, so the caller's report comes back with an empty
  // operation list.
  for (OperationPerformance& operation : History.lstOperation)
    m_Performance.UpdateReportPerformance(std::move(operation));
  History.lstOperation.clear();
}

void TRoteamentoBasicAccount::UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) {
  m_Exposure.UpdateTarnisExtrato(lstTarnisExtrato);
}

bool TRoteamentoBasicAccount::PopulateOpenPositionAPI(TOpenPositionRec& /*a_Position*/) const { return false; }

bool TRoteamentoBasicAccount::PopulateDailyPositionAPI(TDailyPositionRec& /*a_Position*/) const { return false; }

void TRoteamentoBasicAccount::FillRequestStatistics(TAccountRec& Account) const {
  // OwnerNameLength is both input and output: a second call with the same record passes on the
  // length left by the first.
  Account.OwnerNameLength = StrToWideArrayChecked(m_strTitular, Account.OwnerName, Account.OwnerNameLength);
  Account.UserType = static_cast<std::uint8_t>(m_utUserType);
  Account.Currency = m_pcCurrency;
  Account.PositionCount = m_Position ? static_cast<std::int32_t>(m_Position->AssetCount()) : 0;
  Account.OrderTodayCount = static_cast<std::int32_t>(m_lstOrdersToday.size());
  Account.OrderHistoryCount = static_cast<std::int32_t>(m_lstOrdersHistory.size());
  Account.OrderReplayCount = static_cast<std::int32_t>(m_lstOrdersReplay.size());
  Account.TradesCount = static_cast<std::int32_t>(m_lstTrades.size());
}

// Identity and description.

std::int32_t TRoteamentoBasicAccount::GetCorretoraID() const {
  // -1 means that no broker id was known at construction. The broker is then asked on each call,
  // and the stored member stays -1.
  if (m_nCorretoraID == -1) return m_Broker.CorretoraID();
  return m_nCorretoraID;
}

std::string TRoteamentoBasicAccount::AccCurrencyStr() const { return CurrencyToStr(m_pcCurrency); }

void TRoteamentoBasicAccount::SetNomeTitular(const std::string& Value) {
  if (m_strTitular == Value) return;
  m_strTitular = Value;
  // The cached description is invalidated before the change is announced, so nothing reached from
  // TitularChanged can take the old text as valid.
  m_Identity.SetAccDescriptionCachedValid(false);
  m_Identity.TitularChanged();
}

void TRoteamentoBasicAccount::SetAccountCurrency(std::uint8_t Value) {
  if (m_pcCurrency == Value) return;
  m_pcCurrency = Value;
  m_Identity.SetAccDescriptionCachedValid(false);
}

void TRoteamentoBasicAccount::ClearAllOrders() {
  // The position lets go of the trades it shares with the account before they are freed.
  if (m_Position) m_Position->ClearOrders(true);
  // Swapping with an empty list also gives back the capacity, which clear() would keep.
  for (TOrderList* list : {&m_lstOrdersToday, &m_lstOrdersHistory, &m_lstOrdersReplay}) TOrderList().swap(*list);
  TPositionTradeList().swap(m_lstTrades);
  AppendLogRoteamento("TRoteamentoBasicAccount.ClearAllOrders: BrokerID={} AccountID={}", m_nCorretoraID,
                      m_strAccountID);
}

}  // namespace velmar
