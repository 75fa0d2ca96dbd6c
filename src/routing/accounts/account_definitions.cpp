/*
 * Turns the server's account records into the definitions that the account keeps: its basic data,
 * back-office data, risk rules and risk limits. The free functions convert or compare records
 * without touching the account, and the update methods store the result. UpdateDefinition does the
 * most: it ends the pending state, applies a changed definition, brings the sub-accounts into line
 * with the user type and refreshes what depends on it. It and UpdateBackOfficeDefinition return
 * whether something changed, while the two risk updates replace their record and return true each
 * time.
 */
#include "routing/accounts/account_definitions.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/globals.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "core/text_utils.h"
#include "core/translator.h"
#include "logging/log.h"
#include "model/market/agent_records.h"
#include "model/market/currency.h"
#include "model/market/notifications.h"
#include "model/ports/routing_feed.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_texts.h"

namespace velmar {
namespace {

constexpr TColor c_clAccountNameChanged = 0xFF00000F;
constexpr std::int32_t c_nAccountNameChangedResult = 200;

// Gives a tuple of references, so comparing two records copies no strings; the tuple must not
// outlive its record. Equality rests on the fields listed here alone: a change in a field left out
// makes UpdateBackOfficeDefinition keep the old record.
auto BackOfficeFields(const BackOfficeAccountDesc& desc) {
  return std::tie(desc.strCPF_CNPJ, desc.bPessoaFisica, desc.strEmail, desc.nDDDTel, desc.nTelefone, desc.nDDDCel1,
                  desc.nCelular1, desc.nDDDCel2, desc.nCelular2, desc.nPerfilID, desc.nRoutingInstruction,
                  desc.strCodeAssessor);
}

// The account keeps 32-bit quantities; a server limit beyond them is kept as the nearest one that fits, not wrapped
// into a small or negative limit.
std::int32_t NarrowedQuantity(std::int64_t quantity) {
  // A limit of 3,000,000,000 becomes 2,147,483,647, where a plain cast would give -1,294,967,296.
  // The clamp has to run on the 64-bit value, before the cast.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(quantity, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The three quantities are narrowed to 32 bits; the margin and the other fields are taken as they
// come.
RiskPrefixDesc MakePrefixRisk(const KrovanRiskPrefixRec& server) {
  return {.strPrefix = server.strPrefix,
          .nBolsa = server.nBolsa,
          .bEnabled = server.bEnabled,
          .nQtdPerOrder = NarrowedQuantity(server.nQtdPerOrder),
          .nQtdLongLimit = NarrowedQuantity(server.nQtdLongLimit),
          .nQtdShortLimit = NarrowedQuantity(server.nQtdShortLimit),
          .curMargin = server.curMargin};
}

}  // namespace

bool SameBackOffice(const BackOfficeAccountDesc& a, const BackOfficeAccountDesc& b) {
  return BackOfficeFields(a) == BackOfficeFields(b);
}

// Builds a new definition from the server's record and takes from the previous one just the
// threshold data, which not every update carries. A null previous is allowed and leaves those
// fields at their defaults.
RiskAccountDesc MakeRiskDefinition(const KrovanRiskAccountRec& server, const RiskAccountDesc* previous) {
  RiskAccountDesc risk{.nGroupID = server.nGroupID,
                       .bEnabled = server.bEnabled,
                       .bHabilitadoOperarNegativo = server.bHabilitadoOperarNegativo,
                       .curBovCapitalPerOrder = server.curBovCapitalPerOrder,
                       .curBovLongCapitalMargin = server.curBovLongCapitalMargin,
                       .curBovShortCapitalMargin = server.curBovShortCapitalMargin,
                       .curBovOptionsCapitalPerOrder = server.curBovOptionsCapitalPerOrder,
                       .curBovOptionsLongCapitalMargin = server.curBovOptionsLongCapitalMargin,
                       .curBovOptionsShortCapitalMargin = server.curBovOptionsShortCapitalMargin,
                       .nBalanceLimitRatio = server.nBalanceLimitRatio,
                       .nPositionLimitRatio = server.nPositionLimitRatio,
                       .curMarginBMF = server.curMarginBMF,
                       .nBondsRatio = server.nBondsRatio,
                       .bRendaFixa = server.bRendaFixa};
  // The zero type and its date are set only by a zero-pass or zero-fail update. They are not taken
  // over from the previous definition, so any other update leaves them at their defaults.
  if (server.tmUpdate == TTypeMargem::tmZeroPass || server.tmUpdate == TTypeMargem::tmZeroFail) {
    risk.tmZeroType = server.tmUpdate;
    risk.dtZeroLastUpdate = server.dtLastUpdate;
  }
  // The allocation threshold and the level have no source in the server's record here, so this
  // copy is all that keeps them across updates.
  if (previous) {
    risk.dtLastUpdateThreshold = previous->dtLastUpdateThreshold;
    risk.dThreshold = previous->dThreshold;
    risk.dAllocThreshold = previous->dAllocThreshold;
    risk.zltLevel = previous->zltLevel;
  }
  // Must follow the copy from the previous definition, so that a threshold update wins. With 0.8
  // kept and 0.5 sent, a tmThreshold update gives 0.5 and any other update type leaves 0.8.
  if (server.tmUpdate == TTypeMargem::tmThreshold) {
    risk.dtLastUpdateThreshold = server.dtLastUpdateThreshold;
    risk.dThreshold = server.dThreshold;
  }
  risk.lstPrefixRisk.reserve(server.lstPrefixRisk.size());
  // The prefix rules come from this record alone; a prefix that the server no longer lists
  // disappears.
  for (const auto& prefix : server.lstPrefixRisk) risk.lstPrefixRisk.push_back(MakePrefixRisk(prefix));
  return risk;
}

// Takes nothing from earlier limits, so each update must carry the full set.
RiskAccountLimits MakeRiskLimits(const KrovanRiskLimitsUpdateRec& server) {
  return {.dTotalGuarantee = server.dTotalGuarantee,
          .dFinancialBalance = server.dFinancialBalance,
          .dAssetWallet = server.dAssetWallet,
          .dOperationalLimit = server.dOperationalLimit,
          .dPercentualCustody = server.dPercentualCustody,
          .dLossLimitToZero = server.dLossLimitToZero,
          .dPercentualToZero = server.dPercentualToZero,
          .dBruteResult = server.dBruteResult,
          .dUpdatedBalance = server.dUpdatedBalance,
          .dLossLimit = server.dLossLimit,
          .dtLastUpdate = server.dtUpdatedDate};
}

namespace {

// The user types whose sub-accounts are requested; for the others UpdateDefinition deletes them.
bool IsOfficeOrManager(TUserType type) { return type == TUserType::utPropOffice || type == TUserType::utPropManager; }

}  // namespace

// Tells two windows: the main one gets a popup, the API results one a result code. The name is
// read from the parameter because the account still holds the old one at this point.
void TAccountDefinitions::NotifyAccountNameChanged(const AccountDesc& Account) const {
  GenericPopUp popUp;
  popUp.strTitle = Translate("RoteamentoAccountU", "AccountNameChanged");
  popUp.clColor = c_clAccountNameChanged;
  popUp.ntNotification = TNotificationType::ntInfo;
  popUp.strMessage = m_Account.AccountID() + " - " + Account.strTitular;
  // The popup is moved into the message and must not be used afterwards.
  SafePostMessage(MainWindowHandle, WM_NEW_POPUP, std::move(popUp));
  SafePostMessage(g_ApiResultsWindowHandle, WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN, c_nAccountNameChangedResult);
}

// Describes the account as it stands at the call, so a log line written before the setters shows
// the old values. The holder's name is masked.
std::string TAccountDefinitions::DefinitionLogText() const {
  return fmt::format(
      "CorretoraID={} AccountID={} Titular={} UserType={} Currency={} Allowed={} AccountType={} "
      "AccountOperationType={}",
      m_Account.GetCorretoraID(), m_Account.AccountID(), MaskText(m_Account.NomeTitular()),
      UserTypeToString(static_cast<std::uint8_t>(m_Account.UserType())), CurrencyToStr(m_Account.AccountCurrency()),
      ByteListToStr(m_Account.AllowExchanges()), AccountTypeToString(m_Account.AccountType()),
      AccountOperationTypeToString(m_Account.OperationType()));
}

bool TAccountDefinitions::UpdateDefinition(const AccountDesc& AccountDef) {
  // The cached description is dropped even when nothing turns out to have changed.
  m_Account.Identity().SetAccDescriptionCachedValid(false);
  // The first definition to arrive for a pending account ends that state and lets its files be
  // saved, whether or not the fields below differ.
  if (m_Account.RequestState().IsPending()) {
    m_Account.RequestState().SetIsPending(false);
    m_Account.Files().SetCanSave(true);
    AppendLogRoteamento("TRoteamentoAccount.UpdateDefinition IsPendig: {}", DefinitionLogText());
  }
  // The same exchanges in another order count as a change.
  const bool changed =
      AccountDef.lstAllowExchange != m_Account.AllowExchanges() || AccountDef.strTitular != m_Account.NomeTitular() ||
      AccountDef.utUserType != m_Account.UserType() || AccountDef.pcCurrency != m_Account.AccountCurrency() ||
      AccountDef.atAccType != m_Account.AccountType() ||
      AccountDef.aotAccountOperationType != m_Account.OperationType();
  if (changed) {
    // The popup is raised only for a name change that was asked for, and the comparison has to
    // come before SetNomeTitular, after which the names would be equal.
    if (m_bRequestedNameChange && AccountDef.strTitular != m_Account.NomeTitular())
      NotifyAccountNameChanged(AccountDef);
    m_bRequestedNameChange = false;
    m_Account.SetNomeTitular(AccountDef.strTitular);
    m_Account.SetUserType(AccountDef.utUserType);
    m_Account.SetAccountCurrency(AccountDef.pcCurrency);
    m_Account.SetAccountType(AccountDef.aotAccountOperationType, AccountDef.atAccType);
    m_Account.SetAllowExchanges(AccountDef.lstAllowExchange);
    // Reads the type just set, so it must stay below SetUserType. An account that stops being an
    // office or manager loses its sub-accounts here.
    if (IsOfficeOrManager(m_Account.UserType()))
      m_Account.RequestSubAccounts();
    else
      m_Account.SubAccounts().DeleteAllSubAccounts();
    AppendLogRoteamento("TRoteamentoAccount.UpdateDefinition : {}", DefinitionLogText());
  }
  // Outside the change test: a sub-account asks for its checksums on each definition received,
  // even an identical one.
  if (m_Account.UserType() == TUserType::utSubAccount) RequestChecksums();
  m_Account.Positions().RefreshAccountBrokerage(false);
  return changed;
}

// Does nothing without a routing feed. The order and trade requests each take a message id of
// their own.
void TAccountDefinitions::RequestChecksums() {
  IRoutingFeed* feed = g_RoutingFeed;
  if (!feed) return;
  feed->RoteamentoRequestOrderChecksum(m_Account.GetCorretoraID(), m_Account.AccountID(), m_Account.NewMessageID());
  feed->RoteamentoRequestTradeChecksum(m_Account.GetCorretoraID(), m_Account.AccountID(), m_Account.NewMessageID());
}

bool TAccountDefinitions::UpdateBackOfficeDefinition(const BackOfficeAccountDesc& AccountDef) {
  // The first record is stored whatever it holds, as there is nothing to compare it with.
  if (m_AccountInfo && SameBackOffice(*m_AccountInfo, AccountDef)) return false;
  m_AccountInfo = std::make_unique<BackOfficeAccountDesc>(AccountDef);
  return true;
}

bool TAccountDefinitions::UpdateRiskDefinition(const KrovanRiskAccountRec* PAccountRisk) {
  // Moving the old definition out leaves the member null, so a null record clears the risk
  // definition. The old one stays alive in the local until its threshold data has been copied.
  const auto previous = std::move(m_AccountRisk);
  if (PAccountRisk)
    m_AccountRisk = std::make_unique<RiskAccountDesc>(MakeRiskDefinition(*PAccountRisk, previous.get()));
  return true;
}

bool TAccountDefinitions::UpdateRiskLimits(const KrovanRiskLimitsUpdateRec* PAccountRiskLimits) {
  // The old limits go first, so a null record leaves the account without any.
  m_AccountRiskLimits.reset();
  if (PAccountRiskLimits)
    m_AccountRiskLimits = std::make_unique<RiskAccountLimits>(MakeRiskLimits(*PAccountRiskLimits));
  return true;
}

}  // namespace velmar
