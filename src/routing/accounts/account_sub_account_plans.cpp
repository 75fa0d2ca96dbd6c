// The plans and groups of a master account's sub-accounts as the routing server lists them: each plan with its
// prefixes, asset classes, asset risks and allowed assets, and the pieces that the user entered for a plan before the
// server numbered it. The first list of a kind after the account was created or its broker's connection changed
// replaces the whole set; later ones merge.
#include "routing/accounts/account_sub_account_plans.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "routing/accounts/roteamento_account.h"

namespace velmar {
namespace {

// A plan's asset classes sit at fixed places.
constexpr std::size_t c_nAssetClassCount = 3;

// The place of a class in a plan's list, or -1 for a class that has none.
int AssetClassIndex(TAssetClass assetClass) {
  // These places index lstAssetClass directly, so they must stay below c_nAssetClassCount and
  // agree with the order in lists already held.
  switch (assetClass) {
    case TAssetClass::acSpot: return 0;
    case TAssetClass::acFutures: return 1;
    case TAssetClass::acOptions: return 2;
    default: return -1;
  }
}

// The ids of -1 mark a class that no list has filled yet; until then it allows everything.
SubAccountAsset FreshAssetClass() {
  return {.nBrokerID = -1, .nMessageID = -1, .nProfileID = -1, .rpPermission = TAssetClassPermissions::acpAllowAll};
}

void EnsurePlanAssetClasses(SubAccountPlanDesc& plan) {
  // Only an empty list is filled, so classes already held are never reset. A caller that wants
  // fresh ones must clear the list first.
  if (plan.lstAssetClass.empty()) plan.lstAssetClass.assign(c_nAssetClassCount, FreshAssetClass());
}

// The scalar fields of a plan, which decide whether a listed plan differs from the held one.
auto PlanScalars(const SubAccountPlanDesc& p) {
  // The tuple holds references, so nothing is copied and the plan must outlive it. The lists of
  // prefixes, classes and allowed assets are not among the fields: a plan that differs only in
  // those counts as unchanged.
  return std::tie(p.strAccountID, p.strNome, p.nProfileID, p.nPosicaoMaximaMiniBMF, p.nPosicaoMaximaDIBMF,
                  p.curLimitePerdaDiaria, p.curLimitePerdaMes, p.curLimiteDrawdownDiario, p.curLimiteDrawdownMensal,
                  p.bHabilitadoBovespa, p.bHabilitadoBMF, p.bVendaDescoberto, p.bHabilitadoFracionario,
                  p.bHabilitadoOpcoes, p.bVendaDescobertoOpcoes, p.nLongCapitalPosition, p.nShortCapitalPosition,
                  p.nLongCapitalPositionOpcoes, p.nShortCapitalPositionOpcoes, p.bZeragemEnabled, p.bZeragemBMF,
                  p.bZeragemBovespa, p.nZeragemMinutos, p.bBloqueiaPrecoMedio, p.curLimitePerdaTotal,
                  p.curLimiteGanhoTotal, p.nLimitePerdasConsecutivas, p.nLimiteNumeroOperacoes, p.dtHorarioBloqueio,
                  p.RiskCurrency, p.dOperationalLimit, p.bAllowedAllAssets);
}

// The limits block of a plan: all that a block update compares and copies.
auto PnlBlock(SubAccountPlanDesc& p) {
  // Takes a plan that is not const so that the references can be written: assigning one block to
  // another copies the fields through them into the plan.
  return std::tie(p.strAccountID, p.strNome, p.curLimitePerdaDiaria, p.nLimitePerdasConsecutivas, p.curLimitePerdaMes,
                  p.curLimiteDrawdownDiario, p.curLimiteDrawdownMensal, p.bBloqueiaPrecoMedio, p.curLimitePerdaTotal,
                  p.curLimiteGanhoTotal, p.nLimiteNumeroOperacoes, p.RiskCurrency);
}

// The eleven settings of an asset class that a listed class compares and copies.
auto AssetClassSettings(SubAccountAsset& a) {
  // Writable references, as in PnlBlock. The asset risks are left out, so an update of the
  // settings keeps the risks that the held class has.
  return std::tie(a.strAccountID, a.strNome, a.curMarginBuy, a.curMarginSell, a.bDelete, a.acAssetClass,
                  a.rcRiskCurrency, a.bAllow, a.bAllowShortSelling, a.rpPermission, a.bZeroAtBlock);
}

auto GroupFields(const SubAccountGroupDesc& g) {
  // The sub-account lists are compared element by element, which is why both sides must be sorted
  // before.
  return std::tie(g.strAccountID, g.strName, g.nSubAccountGroupID, g.bValid, g.lstSubAccounts);
}

template <class List, class Key>
auto FindByProfile(List& plans, Key nProfileID) {
  // Gives the end of the list when no plan has the profile, and the first match otherwise.
  return std::ranges::find(plans, nProfileID, &SubAccountPlanDesc::nProfileID);
}

std::string GroupLogPart(const SubAccountGroupDesc& group, std::string_view strAction) {
  return fmt::format(" ({}, {}, {}, {}, {})", group.strAccountID, group.strSubAccountID, group.nSubAccountGroupID,
                     group.strName, strAction);
}

}  // namespace

// Plans.

bool TAccountSubAccountPlans::UpdateSubAccountPlanDefinition(std::vector<SubAccountPlanDesc>& lstSubAccountPlans) {
  bool changed = false;
  // UpdateSubAccountPnlBlock shares this flag, so whichever of the two runs first empties the set
  // and the other then merges into it. An empty first list still clears the held plans and reports
  // a change.
  if (m_bCanErasePlan && !m_lstSubAccountsPlans.empty()) {
    m_lstSubAccountsPlans.clear();
    changed = true;
  }
  for (SubAccountPlanDesc& entry : lstSubAccountPlans) {
    // An entry that is not valid is the server's way to remove a plan; for a plan that is not held
    // it changes nothing.
    if (!entry.bValid) {
      if (const auto held = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
          held != m_lstSubAccountsPlans.end()) {
        m_lstSubAccountsPlans.erase(held);
        changed = true;
      }
      continue;
    }
    // Must run before the comparison below, whose early continue would otherwise leave the waiting
    // pieces of an unchanged plan unsent. The entry carries the number that those pieces lack.
    SendPendingPlanPieces(entry);
    const auto held = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
    if (held != m_lstSubAccountsPlans.end()) {
      // With equal scalars the held plan stays as it is, and the lists that the entry brings are
      // ignored.
      if (PlanScalars(*held) == PlanScalars(entry)) continue;
      // The server's list brings no allowed assets: the held ones stay with the plan.
      entry.lstAssetsAllowed = std::move(held->lstAssetsAllowed);
      *held = entry;
      changed = true;
      continue;
    }
    m_lstSubAccountsPlans.push_back(entry);
    changed = true;
    // The log runs under a guard and after the plan is stored, so building its text has no part in
    // the result.
    GuardedSilent(this, "UpdateSubAccountPlanDefinition: ", [&] {
      LogStructured(
          TFmtBlock("TRoteamentoAccount.UpdateSubAccountPlanDefinition: AccountID=%s ", {m_Account.AccountID()}) +
          entry.ToFmtBlock());
    });
  }
  // An empty map and an absent one mean the same to VerifyPendingListPrefix; this lets go of the
  // map once the last waiting plan was served.
  if (m_dctPendingListPrefix && m_dctPendingListPrefix->empty()) m_dctPendingListPrefix.reset();
  m_bCanErasePlan = false;
  return changed;
}

// Prefixes and an allowed-asset list that the user entered for this plan before the server numbered it.
void TAccountSubAccountPlans::SendPendingPlanPieces(const SubAccountPlanDesc& plan) {
  if (m_dctPendingListPrefix) {
    // The plan's name is the only key that the pieces have before the number exists, so the listed
    // name must equal the entered one exactly.
    if (const auto pending = m_dctPendingListPrefix->find(plan.strNome); pending != m_dctPendingListPrefix->end()) {
      for (AssetPrefix& prefix : pending->second) {
        prefix.nPlanoID = plan.nProfileID;
        std::string message;
        m_Account.Broker().SendSubAccountPlanPrefix(m_Account.AccountID(), prefix, message);
        AppendLogRotOptional("Envio Prefix:{} PlanoID {}", prefix.strPrefix, plan.nProfileID);
      }
      m_dctPendingListPrefix->erase(pending);
    }
  }
  if (m_dctPendingPlanAssetList) {
    if (const auto pending = m_dctPendingPlanAssetList->find(plan.strNome);
        pending != m_dctPendingPlanAssetList->end()) {
      // Taken out of the map before the broker is called, so VerifyPendingPlanAssetList already
      // answers false for this name during the send. The erase needs only the key, which the move
      // leaves intact.
      SubAccountPlanListRequest request = std::move(pending->second);
      request.nProfileID = plan.nProfileID;
      m_dctPendingPlanAssetList->erase(pending);
      std::string message;
      m_Account.Broker().SendSubAccountPlanAssetList(m_Account.AccountID(), plan, message, std::move(request));
    }
  }
}

bool TAccountSubAccountPlans::UpdateSubAccountPnlBlock(const std::vector<SubAccountPlanDesc>& lstSubAccountPlans) {
  bool changed = false;
  if (m_bCanErasePlan && !m_lstSubAccountsPlans.empty()) {
    m_lstSubAccountsPlans.clear();
    changed = true;
  }
  for (const SubAccountPlanDesc& listed : lstSubAccountPlans) {
    // A copy, because PnlBlock needs a plan that it could write to and the caller's list is const.
    SubAccountPlanDesc entry = listed;
    if (m_dctPendingListAssetClass) {
      // Asset classes entered for a plan go out as soon as a limits block names it, whether the
      // plan is already held or new. They come before the comparison for the same reason as the
      // pieces in UpdateSubAccountPlanDefinition.
      if (const auto pending = m_dctPendingListAssetClass->find(entry.strNome);
          pending != m_dctPendingListAssetClass->end()) {
        for (const SubAccountAsset& assetClass : pending->second) {
          std::string message;
          m_Account.Broker().ConfigureAndSendAssetClassPacote(m_Account.AccountID(), entry, assetClass, message);
        }
        m_dctPendingListAssetClass->erase(pending);
      }
    }
    const auto held = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
    if (held != m_lstSubAccountsPlans.end()) {
      if (PnlBlock(*held) == PnlBlock(entry)) continue;
      // Writes through the references into the held plan, so its prefixes, classes, allowed assets
      // and other scalars are kept.
      PnlBlock(*held) = PnlBlock(entry);
      changed = true;
      continue;
    }
    // A plan first seen here starts with no prefixes or allowed assets and with three fresh
    // classes. The class list must be cleared first, since EnsurePlanAssetClasses fills only an
    // empty one.
    entry.lstPrefix.clear();
    entry.lstAssetClass.clear();
    entry.lstAssetsAllowed.clear();
    EnsurePlanAssetClasses(entry);
    m_lstSubAccountsPlans.push_back(std::move(entry));
    changed = true;
  }
  if (m_dctPendingListAssetClass && m_dctPendingListAssetClass->empty()) m_dctPendingListAssetClass.reset();
  m_bCanErasePlan = false;
  return changed;
}

// Merges without looking at m_bCanErasePlan or resetting it, so a class list that comes first does
// not use up the replacement that the next plan list is due.
bool TAccountSubAccountPlans::UpdateSubAccountAssetClass(const std::vector<SubAccountAsset>& lstSubAccountPlans) {
  bool changed = false;
  for (const SubAccountAsset& entry : lstSubAccountPlans) {
    const auto plan = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
    // A deletion removes the whole plan, not only the class: the server deletes plans this way.
    if (entry.bDelete) {
      // When several classes of one plan are listed as deleted, the first removes the plan and the
      // rest find nothing.
      if (plan != m_lstSubAccountsPlans.end()) {
        m_lstSubAccountsPlans.erase(plan);
        changed = true;
      }
      continue;
    }
    const int index = AssetClassIndex(entry.acAssetClass);
    // A class with no place in the list is skipped before a plan could be created for it.
    if (index < 0) continue;
    if (plan != m_lstSubAccountsPlans.end()) {
      EnsurePlanAssetClasses(*plan);
      SubAccountAsset& held = plan->lstAssetClass[index];
      // Copied for the same reason as the entry in UpdateSubAccountPnlBlock: the tuple needs
      // writable references.
      SubAccountAsset listed = entry;
      if (AssetClassSettings(held) != AssetClassSettings(listed)) {
        AssetClassSettings(held) = AssetClassSettings(listed);
        changed = true;
      }
      continue;
    }
    // A class may arrive before its plan. The plan is then made with the little that the class
    // knows, and a later plan list with other scalars replaces it. For an options class, place 2
    // takes the entry and places 0 and 1 stay fresh.
    SubAccountPlanDesc created{.nBrokerID = entry.nBrokerID,
                               .strNome = entry.strNome,
                               .nProfileID = entry.nProfileID,
                               .RiskCurrency = entry.rcRiskCurrency};
    EnsurePlanAssetClasses(created);
    created.lstAssetClass[index] = entry;
    // Asset risks come only through UpdateAssetRiskCripto, so those that the entry brings are
    // dropped.
    created.lstAssetClass[index].lstAssetRisk.clear();
    m_lstSubAccountsPlans.push_back(std::move(created));
    changed = true;
  }
  return changed;
}

bool TAccountSubAccountPlans::UpdateAssetRiskCripto(const std::vector<SubAssetRisk>& lstPrefix) {
  // The groups point into lstPrefix, which must stay unchanged during the call. Within a profile
  // the entries keep the order of the list.
  std::map<std::int32_t, std::vector<const SubAssetRisk*>> byProfile;
  for (const SubAssetRisk& entry : lstPrefix) byProfile[entry.nProfileID].push_back(&entry);
  bool changed = false;
  for (SubAccountPlanDesc& plan : m_lstSubAccountsPlans) {
    // The list replaces the risks of every held plan: they are cleared before the lookup, so a
    // plan that the list does not name ends with none.
    for (SubAccountAsset& assetClass : plan.lstAssetClass) assetClass.lstAssetRisk.clear();
    const auto group = byProfile.find(plan.nProfileID);
    if (group == byProfile.end()) continue;
    for (const SubAssetRisk* entry : group->second) {
      // Each entry of a held plan counts as a change, with no comparison with the risks held
      // before.
      changed = true;
      const int index = AssetClassIndex(entry->acAssetClass);
      // The size is checked too because a plan can have no classes at all, for example after a new
      // prefix list dropped them; place 2 of an empty list would lie outside it.
      if (index < 0 || static_cast<std::size_t>(index) >= plan.lstAssetClass.size()) continue;
      // The broker, account and profile are taken from the plan, the rest from the entry.
      plan.lstAssetClass[index].lstAssetRisk.push_back({.nBrokerID = plan.nBrokerID,
                                                        .strAccountID = plan.strAccountID,
                                                        .nProfileID = plan.nProfileID,
                                                        .acAssetClass = entry->acAssetClass,
                                                        .strAssetName = entry->strAssetName,
                                                        .bEnabled = entry->bEnabled,
                                                        .bDelete = entry->bDelete,
                                                        .rpRiskPermission = entry->rpRiskPermission,
                                                        .dtLastUpdate = entry->dtLastUpdate});
    }
  }
  return changed;
}

bool TAccountSubAccountPlans::UpdateSubAccountPlanPrefix(const std::vector<ForexPrefixRequest>& lstPrefix) {
  std::map<std::int32_t, std::vector<const ForexPrefixRequest*>> byPlan;
  for (const ForexPrefixRequest& entry : lstPrefix) {
    // Only enabled prefixes are grouped by plan; a disabled one is logged and goes no further.
    if (entry.bHabilitado) {
      byPlan[entry.nPlanoID].push_back(&entry);
      continue;
    }
    AppendLogError(
        "TRoteamentoAccount.UpdateSubAccountPlanPrefix : Prefixo Desabilitado - Corretora={} Conta={} PlanoID={} "
        "Prefixo={} Qtd={}",
        entry.nBrokerID, entry.strAccountID, entry.nPlanoID, entry.strPrefix, entry.nQtd);
  }
  bool changed = false;
  for (SubAccountPlanDesc& plan : m_lstSubAccountsPlans) {
    // A new prefix list also drops the plan's asset classes, until the next asset-class list brings them back.
    if (!plan.lstPrefix.empty()) {
      plan.lstPrefix.clear();
      plan.lstAssetClass.clear();
    }
    const auto group = byPlan.find(plan.nProfileID);
    // The old prefixes are already gone at this point, so a plan without enabled prefixes in the
    // list is left with none.
    if (group == byPlan.end()) continue;
    for (const ForexPrefixRequest* entry : group->second) {
      plan.lstPrefix.push_back({.nBrokerID = plan.nBrokerID,
                                .strAccountID = plan.strAccountID,
                                .nPlanoID = entry->nPlanoID,
                                .bHabilitado = entry->bHabilitado,
                                .nMessageID = -1,
                                .strPrefix = entry->strPrefix,
                                .nBolsa = entry->nBolsa,
                                .nQtd = entry->nQtd,
                                .bValid = true});
    }
    changed = true;
  }
  return changed;
}

bool TAccountSubAccountPlans::UpdateSubAccountPlanAssetList(std::int32_t nProfileID,
                                                            const std::vector<AssetAllowedRequest>& lstAssetsAllowed) {
  bool changed = false;
  for (SubAccountPlanDesc& plan : m_lstSubAccountsPlans) {
    // Replaces the allowed assets of the matching plan and leaves the others alone; an unknown
    // profile answers false.
    if (plan.nProfileID != nProfileID) continue;
    // Checked before the clear and again after the refill, so the answer is false only when the
    // list was empty and stays empty. Going from two assets to none is a change, and so is
    // receiving the same two again.
    if (!plan.lstAssetsAllowed.empty()) changed = true;
    plan.lstAssetsAllowed.clear();
    for (const AssetAllowedRequest& entry : lstAssetsAllowed) {
      plan.lstAssetsAllowed.push_back(
          {.AssetID = {entry.strTicker, entry.nBolsa, TFeedType::ftDefault}, .bEnabled = true});
    }
    if (!plan.lstAssetsAllowed.empty()) changed = true;
  }
  return changed;
}

bool TAccountSubAccountPlans::UpdateSubAccountGroupDefinition(
    const std::vector<SubAccountGroupDesc>& lstSubAccountOffices) {
  bool changed = false;
  // Groups have a flag of their own, so a plan list does not use up their replacement.
  if (m_bCanEraseOffice && !m_lstSubAccountsGroups.empty()) {
    AppendLogRoteamento("TRoteamentoAccount.UpdateSubAccountGroupDefinition: Clear SubAccountsGroups");
    m_lstSubAccountsGroups.clear();
    changed = true;
  }
  std::string text;
  // Taken by value because the ids are sorted in place below.
  for (SubAccountGroupDesc entry : lstSubAccountOffices) {
    const auto held =
        std::ranges::find(m_lstSubAccountsGroups, entry.nSubAccountGroupID, &SubAccountGroupDesc::nSubAccountGroupID);
    if (!entry.bValid) {
      if (held == m_lstSubAccountsGroups.end()) {
        // The part starts with a space and a bracket; cutting both and putting the bracket back
        // leaves this text without its leading space.
        text += "(" + GroupLogPart(entry, "Invalid").substr(2);
        continue;
      }
      // Logged from the held group, and before the erase, which ends its life.
      text += GroupLogPart(*held, "Deleted");
      m_lstSubAccountsGroups.erase(held);
      changed = true;
      continue;
    }
    // Held lists are stored sorted, so that an order of the ids alone is no change.
    std::ranges::sort(entry.lstSubAccounts);
    if (held != m_lstSubAccountsGroups.end()) {
      // With the ids sorted on both sides, a list of 3, 1, 2 against a held 1, 2, 3 is equal and
      // neither logs nor reports a change.
      if (GroupFields(*held) == GroupFields(entry)) continue;
      *held = entry;
      text += GroupLogPart(entry, "Updated");
    } else {
      // The text is built first because the next line moves the group away.
      text += GroupLogPart(entry, "Created");
      m_lstSubAccountsGroups.push_back(std::move(entry));
    }
    changed = true;
  }
  // One log line covers the whole list, and a list that brought nothing new writes none.
  if (!text.empty()) AppendLogRoteamento("TRoteamentoAccount.UpdateSubAccountGroupDefinition:{}", text);
  m_bCanEraseOffice = false;
  return changed;
}

// Plans that wait for their id.

void TAccountSubAccountPlans::SetPendingPlanAssetList(const std::string& a_PlanName,
                                                      const SubAccountPlanListRequest& a_pRequest) {
  if (!m_dctPendingPlanAssetList) {
    m_dctPendingPlanAssetList = std::make_unique<std::unordered_map<std::string, SubAccountPlanListRequest>>();
  }
  // One request waits per plan name: a second one for the same name replaces the first. It stays
  // until SendPendingPlanPieces meets a listed plan of that name.
  m_dctPendingPlanAssetList->insert_or_assign(a_PlanName, a_pRequest);
}

bool TAccountSubAccountPlans::VerifyPendingListPrefix(const std::string& a_PlanName) const {
  return m_dctPendingListPrefix && m_dctPendingListPrefix->contains(a_PlanName);
}

bool TAccountSubAccountPlans::VerifyPendingListAssetRisk(const std::string& a_PlanName) const {
  // Despite the name, this looks in the waiting asset classes, which UpdateSubAccountPnlBlock
  // sends and removes.
  return m_dctPendingListAssetClass && m_dctPendingListAssetClass->contains(a_PlanName);
}

bool TAccountSubAccountPlans::VerifyPendingPlanAssetList(const std::string& a_PlanName) const {
  // The map may be absent, which counts as nothing waiting; the null check must therefore come
  // first.
  return m_dctPendingPlanAssetList && m_dctPendingPlanAssetList->contains(a_PlanName);
}

}  // namespace velmar
