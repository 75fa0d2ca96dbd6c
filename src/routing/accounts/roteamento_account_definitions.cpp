/*
 * Takes in what the server says about an account: its definition, back-office data, risk data and
 * limits. UpdateDefinition compares the incoming record with the stored fields, applies it when
 * something differs, and then asks for or drops sub-accounts according to the new user type. The
 * back-office and risk parts are held as separately owned objects that each update replaces whole.
 * Requests sent from here take their id from NewMessageID, so that the answer can be led back to
 * this account.
 */
#include "core/globals.h"
#include "core/text_utils.h"
#include "logging/log.h"
#include "model/market/agent_records.h"
#include "model/market/currency.h"
#include "model/ports/routing_feed.h"
#include "routing/accounts/account_definitions.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_texts.h"

namespace velmar {
namespace {

bool IsOfficeOrManager(TUserType type) { return type == TUserType::utPropOffice || type == TUserType::utPropManager; }

}  // namespace

std::string TRoteamentoAccount::DefinitionLogText() const {
  return fmt::format(
      "CorretoraID={} AccountID={} Titular={} UserType={} Currency={} Allowed={} AccountType={} "
      "AccountOperationType={}",
      m_nCorretoraID, m_strAccountID, MaskText(m_strTitular), UserTypeToString(static_cast<std::uint8_t>(m_utUserType)),
      CurrencyToStr(m_pcCurrency), ByteListToStr(m_lstAllowExchanges), AccountTypeToString(m_atAccountType),
      AccountOperationTypeToString(m_aotAccountOperationType));
}

bool TRoteamentoAccount::UpdateDefinition(const AccountDesc& AccountDef) {
  m_bAccDescriptionCachedValid = false;
  // The first definition ends the pending state and lets the account be saved, even if no field
  // differs. The log line here still shows the old values, since the setters run further down.
  if (m_bIsPending) {
    m_bIsPending = false;
    m_bCanSave = true;
    AppendLogRoteamento("TRoteamentoAccount.UpdateDefinition IsPendig: {}", DefinitionLogText());
  }
  // The same exchanges in another order count as a change.
  const bool changed = AccountDef.lstAllowExchange != m_lstAllowExchanges || AccountDef.strTitular != m_strTitular ||
                       AccountDef.utUserType != m_utUserType || AccountDef.pcCurrency != m_pcCurrency ||
                       AccountDef.atAccType != m_atAccountType ||
                       AccountDef.aotAccountOperationType != m_aotAccountOperationType;
  if (changed) {
    // Must run before SetNomeTitular: afterwards both names would be equal and the change could
    // not be detected.
    if (m_bRequestedNameChange && AccountDef.strTitular != m_strTitular) NotifyAccountNameChanged(AccountDef);
    m_bRequestedNameChange = false;
    SetNomeTitular(AccountDef.strTitular);
    SetUserType(AccountDef.utUserType);
    SetAccountCurrency(AccountDef.pcCurrency);
    SetAccountType(AccountDef.aotAccountOperationType, AccountDef.atAccType);
    SetAllowExchanges(AccountDef.lstAllowExchange);
    // Reads the type just set above; RequestSubAccounts checks the same field and would send
    // nothing if it still held the old type.
    if (IsOfficeOrManager(m_utUserType))
      RequestSubAccounts();
    else
      DeleteAllSubAccounts();
    AppendLogRoteamento("TRoteamentoAccount.UpdateDefinition : {}", DefinitionLogText());
  }
  // Outside the change test, so a sub-account asks for its checksums on every definition, even an
  // identical one.
  if (m_utUserType == TUserType::utSubAccount) RequestChecksums();
  RefreshAccountBrokerage(false);
  return changed;
}

void TRoteamentoAccount::RequestChecksums() {
  IRoutingFeed* feed = g_RoutingFeed;
  if (!feed) return;
  feed->RoteamentoRequestOrderChecksum(m_nCorretoraID, m_strAccountID, NewMessageID());
  feed->RoteamentoRequestTradeChecksum(m_nCorretoraID, m_strAccountID, NewMessageID());
}

std::int64_t TRoteamentoAccount::NewMessageID() {
  // The id is registered before it is returned, hence before the request that carries it is sent.
  const auto messageID = GetNextUniqueID();
  // The broker finds the account of an answer by its message id.
  if (m_Corretora) m_Corretora->RememberMessageAccount(messageID, m_strAccountID);
  return messageID;
}

bool TRoteamentoAccount::UpdateBackOfficeDefinition(const BackOfficeAccountDesc& AccountDef) {
  if (m_AccountInfo && SameBackOffice(*m_AccountInfo, AccountDef)) return false;
  m_AccountInfo = std::make_unique<BackOfficeAccountDesc>(AccountDef);
  return true;
}

bool TRoteamentoAccount::UpdateRiskDefinition(const KrovanRiskAccountRec* PAccountRisk) {
  // Moving the old definition out leaves the member empty, so a null record clears it. The old one
  // lives until the return because the new one is built with it at hand.
  const auto previous = std::move(m_AccountRisk);
  if (PAccountRisk)
    m_AccountRisk = std::make_unique<RiskAccountDesc>(MakeRiskDefinition(*PAccountRisk, previous.get()));
  return true;
}

bool TRoteamentoAccount::UpdateRiskLimits(const KrovanRiskLimitsUpdateRec* PAccountRiskLimits) {
  // Unlike the risk definition, new limits take nothing from the old ones; null leaves the account
  // without limits.
  m_AccountRiskLimits.reset();
  if (PAccountRiskLimits)
    m_AccountRiskLimits = std::make_unique<RiskAccountLimits>(MakeRiskLimits(*PAccountRiskLimits));
  return true;
}

void TRoteamentoAccount::AddTesouroUserOrder(TesouroUserOrderRec&& POrder) {
  m_lstTesouroOrders.push_back(std::move(POrder));
}

}  // namespace velmar
