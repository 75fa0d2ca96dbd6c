// What the routing server lists of a master account's sub-accounts: the sub-accounts themselves, their plans with
// prefixes, asset classes and allowed assets, their groups, loss limits and brokerage. The first list of a kind after
// the account was created or its broker's connection changed replaces the whole set; later ones merge.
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
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// A plan's asset classes sit at fixed places.
constexpr std::size_t c_nAssetClassCount = 3;

// The place of a class in a plan's list, or -1 for a class that has none.
int AssetClassIndex(TAssetClass assetClass) {
  // The places returned here must stay below c_nAssetClassCount, because the asset-class update
  // uses them as an index straight after the list is filled to that size.
  switch (assetClass) {
    case TAssetClass::acSpot: return 0;
    case TAssetClass::acFutures: return 1;
    case TAssetClass::acOptions: return 2;
    default: return -1;
  }
}

// Fills the place of a class that the server has not listed yet: its ids are -1 and its permission
// allows everything, so the missing class brings no restriction of its own.
SubAccountAsset FreshAssetClass() {
  return {.nBrokerID = -1, .nMessageID = -1, .nProfileID = -1, .rpPermission = TAssetClassPermissions::acpAllowAll};
}

void EnsurePlanAssetClasses(SubAccountPlanDesc& plan) {
  // Only an empty list is filled, so settings already held are never reset by this call.
  if (plan.lstAssetClass.empty()) plan.lstAssetClass.assign(c_nAssetClassCount, FreshAssetClass());
}

// The scalar fields of a plan, which decide whether a listed plan differs from the held one.
auto PlanScalars(const SubAccountPlanDesc& p) {
  // The tuple holds references and copies nothing. A new scalar field of the plan has to be added
  // here as well, or a list that changes only that field is passed over as unchanged.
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
  // The references are not const, so assigning one tuple to another writes straight into the held
  // plan. Fields outside the tuple keep their values.
  return std::tie(p.strAccountID, p.strNome, p.curLimitePerdaDiaria, p.nLimitePerdasConsecutivas, p.curLimitePerdaMes,
                  p.curLimiteDrawdownDiario, p.curLimiteDrawdownMensal, p.bBloqueiaPrecoMedio, p.curLimitePerdaTotal,
                  p.curLimiteGanhoTotal, p.nLimiteNumeroOperacoes, p.RiskCurrency);
}

// The eleven settings of an asset class that a listed class compares and copies.
auto AssetClassSettings(SubAccountAsset& a) {
  // The list of asset risks is not among these fields, so copying the settings leaves the held
  // risks in place.
  return std::tie(a.strAccountID, a.strNome, a.curMarginBuy, a.curMarginSell, a.bDelete, a.acAssetClass,
                  a.rcRiskCurrency, a.bAllow, a.bAllowShortSelling, a.rpPermission, a.bZeroAtBlock);
}

auto GroupFields(const SubAccountGroupDesc& g) {
  // The sub-account lists are compared element by element, which is why an incoming list is sorted
  // before this comparison.
  return std::tie(g.strAccountID, g.strName, g.nSubAccountGroupID, g.bValid, g.lstSubAccounts);
}

// Gives the first plan with the profile id, or the end of the list if there is none. It serves
// const and changeable lists alike.
template <class List, class Key>
auto FindByProfile(List& plans, Key nProfileID) {
  return std::ranges::find(plans, nProfileID, &SubAccountPlanDesc::nProfileID);
}

// The part starts with a space so that several of them can be strung together into one log line.
std::string GroupLogPart(const SubAccountGroupDesc& group, std::string_view strAction) {
  return fmt::format(" ({}, {}, {}, {}, {})", group.strAccountID, group.strSubAccountID, group.nSubAccountGroupID,
                     group.strName, strAction);
}

}  // namespace

// Sub-accounts.

bool TRoteamentoAccount::UpdateSubAccountDefinition(const std::vector<SubAccountDesc>& lstSubAccounts) {
  // Brings the held sub-accounts in line with the list, then rebuilds what depends on them:
  // positions, brokerage, and the records that were waiting for a sub-account. The later steps run
  // even when nothing changed, and the result tells only whether the set or one of its members
  // did.
  bool changed = false;
  if (m_bCanEraseSubAccount && m_dctSubAccounts) {
    // The ids are collected first and removed in a second loop, because removing them while
    // walking the dictionary would disturb the walk.
    std::vector<std::string> missing;
    for (const auto& [id, sub] : *m_dctSubAccounts) {
      if (std::ranges::find(lstSubAccounts, id, &SubAccountDesc::strSubAccountID) == lstSubAccounts.end()) {
        missing.push_back(id);
      }
    }
    for (const std::string& id : missing) {
      RemoveSubAccountToDictionary(id);
      AppendLogRoteamento(
          "RoteamentoAccountU.UpdateSubAccountDefinition: Subconta não encontrada removida : AccountID={} "
          "SubAccountID={}",
          m_strAccountID, id);
      changed = true;
    }
  }
  for (const SubAccountDesc& entry : lstSubAccounts) {
    // Unlike a sub-account that is merely absent, one marked invalid is removed on every list, not
    // only the first.
    if (!entry.bValid) {
      if (RemoveSubAccountToDictionary(entry.strSubAccountID)) {
        AppendLogRoteamento(
            "RoteamentoAccountU.UpdateSubAccountDefinition: Subconta inválida removida : AccountID={} SubAccountID={}",
            m_strAccountID, entry.strSubAccountID);
        changed = true;
      }
      continue;
    }
    if (TRoteamentoSubAccount* held = GetSubAccountByID(entry.strSubAccountID)) {
      // The update stands before the or on purpose: the other way round, it would be skipped as
      // soon as an earlier entry had set changed.
      changed = held->UpdateSubAccount(entry) || changed;
      continue;
    }
    // The dictionary exists only while there are sub-accounts; it is dropped again further down if
    // it ends up empty.
    if (!m_dctSubAccounts) m_dctSubAccounts = std::make_unique<TSubAccountMap>();
    auto created =
        std::make_unique<TRoteamentoSubAccount>(m_Roteamento, m_Corretora, this, entry.strSubAccountID,
                                                entry.strNomeTitular, entry.bHabilitado, entry.nSubAccountPlanoID);
    // The reference is taken before ownership moves to the dictionary, since the pointer itself is
    // empty afterwards.
    TRoteamentoSubAccount& sub = *created;
    AddSubAccountToDictionary(std::move(created));
    changed = true;
    // Performance reports can arrive before their sub-account is known. They wait under its id and
    // are handed over once, right after the sub-account is created.
    if (const auto waiting = m_dctSubAccOpPerformance.find(entry.strSubAccountID);
        waiting != m_dctSubAccOpPerformance.end()) {
      for (OperationPerformance& report : waiting->second) sub.Performance().UpdateReportPerformance(std::move(report));
      m_dctSubAccOpPerformance.erase(waiting);
      AppendLogRoteamento("RoteamentoAccountU.UpdateSubAccountDefinition: UpdateReportPerformance SubAccountID={}",
                          entry.strSubAccountID);
    }
  }
  // The sub-accounts' positions follow the day's orders again.
  ForEachSubAccountPosition([](TRoteamentoAccountPosition& position) { position.ClearOrders(false); });
  // Only the day's orders are replayed into the positions, not those of the replay list. Orders
  // without a sub-account, or with one that has no position, are passed over.
  for (const auto& order : m_lstOrdersToday) {
    if (order->SubConta().empty()) continue;
    if (TRoteamentoAccountPosition* position = SubAccountPosition(order->SubConta())) {
      position->UpdateOrder(order.get(), Currency{});
    }
  }
  if (m_dctSubAccounts && m_dctSubAccounts->IsEmpty()) {
    AppendLogRoteamento("RoteamentoAccountU.UpdateSubAccountDefinition: Lista de Subcontas vazia : AccountID={}",
                        m_strAccountID);
    m_dctSubAccounts.reset();
  }
  // From now on a list that leaves a sub-account out no longer removes it.
  m_bCanEraseSubAccount = false;
  m_bValidSubAccounts = true;
  // The orders grouped by asset serve the brokerage refresh that follows. They are freed only if
  // this call built them, so a grouping that was already there is left to whoever made it.
  const bool bBuilt = CreateOrderByAsset();
  RefreshAccountBrokerage(false);
  if (bBuilt) FreeOrdersByAsset();
  // This comes after the sub-accounts are in place, because a record put aside by AddToPendingList
  // may name one that this very list has just created.
  ProcessPendingList();
  // What is still waiting here was not claimed by any sub-account created from this list, and it
  // is dropped rather than kept for the next one.
  if (!m_dctSubAccOpPerformance.empty()) {
    AppendLogRoteamento("RoteamentoAccountU.UpdateSubAccountDefinition: Clear dctSubAccOpPerformance Count={}",
                        m_dctSubAccOpPerformance.size());
    m_dctSubAccOpPerformance.clear();
  }
  return changed;
}

// An unknown sub-account gives an empty text, the same as one whose own text is empty.
std::string TRoteamentoAccount::GetSubTitular(const std::string& strSubAccountID) const {
  const TRoteamentoSubAccount* sub = GetSubAccountByID(strSubAccountID);
  return sub ? sub->SubTitular() : std::string();
}

// Plans.

bool TRoteamentoAccount::UpdateSubAccountPlanDefinition(std::vector<SubAccountPlanDesc>& lstSubAccountPlans) {
  // The list is taken as changeable because an entry that replaces a held plan receives that
  // plan's allowed assets.
  bool changed = false;
  // This clearing and the one in UpdateSubAccountPnlBlock share one flag: whichever list comes
  // first empties the plans and turns the flag off, and the other then merges into the result.
  // Without that, the second list would throw away what the first had just brought. The clearing
  // alone counts as a change, even if the same plans come back.
  if (m_bCanErasePlan && !m_lstSubAccountsPlans.empty()) {
    m_lstSubAccountsPlans.clear();
    changed = true;
  }
  for (SubAccountPlanDesc& entry : lstSubAccountPlans) {
    // An invalid entry deletes the held plan with its number; if there is none, it has no effect.
    if (!entry.bValid) {
      if (const auto held = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
          held != m_lstSubAccountsPlans.end()) {
        m_lstSubAccountsPlans.erase(held);
        changed = true;
      }
      continue;
    }
    // The waiting pieces are sent before the comparison, so they go out even when the plan itself
    // turns out to be unchanged.
    SendPendingPlanPieces(entry);
    const auto held = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
    if (held != m_lstSubAccountsPlans.end()) {
      // Only the scalar fields are compared, so an entry that differs from the held plan in its
      // lists alone is skipped and the held lists stay.
      if (PlanScalars(*held) == PlanScalars(entry)) continue;
      // The server's list brings no allowed assets: the held ones stay with the plan.
      entry.lstAssetsAllowed = std::move(held->lstAssetsAllowed);
      *held = entry;
      changed = true;
      continue;
    }
    m_lstSubAccountsPlans.push_back(entry);
    changed = true;
    GuardedSilent(this, "UpdateSubAccountPlanDefinition: ", [&] {
      LogStructured(TFmtBlock("TRoteamentoAccount.UpdateSubAccountPlanDefinition: AccountID=%s ", {m_strAccountID}) +
                    entry.ToFmtBlock());
    });
  }
  if (m_dctPendingListPrefix && m_dctPendingListPrefix->empty()) m_dctPendingListPrefix.reset();
  m_bCanErasePlan = false;
  return changed;
}

// Prefixes and an allowed-asset list that the user entered for this plan before the server numbered it.
void TRoteamentoAccount::SendPendingPlanPieces(const SubAccountPlanDesc& plan) {
  // Waiting pieces are kept under the plan's name, since its number was not known when they were
  // entered. Each prefix gets the number here before it is sent.
  if (m_dctPendingListPrefix) {
    if (const auto pending = m_dctPendingListPrefix->find(plan.strNome); pending != m_dctPendingListPrefix->end()) {
      for (AssetPrefix& prefix : pending->second) {
        prefix.nPlanoID = plan.nProfileID;
        std::string message;
        if (m_Corretora) m_Corretora->SubAccountPlans().SendSubAccountPlanPrefix(m_strAccountID, prefix, message);
        AppendLogRotOptional("Envio Prefix:{} PlanoID {}", prefix.strPrefix, plan.nProfileID);
      }
      // The whole group is removed once its prefixes have been gone through, so a later list with
      // the same plan does not send them again.
      m_dctPendingListPrefix->erase(pending);
    }
  }
  if (m_dctPendingPlanAssetList) {
    if (const auto pending = m_dctPendingPlanAssetList->find(plan.strNome);
        pending != m_dctPendingPlanAssetList->end()) {
      // The request is moved out before its entry is erased, because erasing destroys what the
      // entry holds.
      SubAccountPlanListRequest request = std::move(pending->second);
      request.nProfileID = plan.nProfileID;
      m_dctPendingPlanAssetList->erase(pending);
      std::string message;
      if (m_Corretora)
        m_Corretora->SubAccountPlans().SendSubAccountPlanAssetList(m_strAccountID, plan, message, std::move(request));
    }
  }
}

// Merges only the limits of a plan. A held plan keeps its other fields and its lists, and the
// valid flag of an entry is not looked at, so no single plan is deleted here.
bool TRoteamentoAccount::UpdateSubAccountPnlBlock(const std::vector<SubAccountPlanDesc>& lstSubAccountPlans) {
  bool changed = false;
  if (m_bCanErasePlan && !m_lstSubAccountsPlans.empty()) {
    m_lstSubAccountsPlans.clear();
    changed = true;
  }
  for (const SubAccountPlanDesc& listed : lstSubAccountPlans) {
    // A copy is needed because the list is const, while PnlBlock wants a changeable plan and a new
    // plan has its lists emptied before it is stored.
    SubAccountPlanDesc entry = listed;
    if (m_dctPendingListAssetClass) {
      if (const auto pending = m_dctPendingListAssetClass->find(entry.strNome);
          pending != m_dctPendingListAssetClass->end()) {
        // Asset classes entered for a plan that had no number yet are sent now, together with the
        // entry that carries the number, and are then forgotten.
        for (const SubAccountAsset& assetClass : pending->second) {
          std::string message;
          if (m_Corretora)
            m_Corretora->SubAccountPlans().ConfigureAndSendAssetClassPacote(m_strAccountID, entry, assetClass, message);
        }
        m_dctPendingListAssetClass->erase(pending);
      }
    }
    const auto held = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
    if (held != m_lstSubAccountsPlans.end()) {
      // If limits of 500 a day are held and the entry brings 500 with all else equal, nothing is
      // written; if it brings 400, the whole block is copied and the change is reported.
      if (PnlBlock(*held) == PnlBlock(entry)) continue;
      PnlBlock(*held) = PnlBlock(entry);
      changed = true;
      continue;
    }
    // A plan first seen through its limits starts with no prefixes and no allowed assets, and with
    // three fresh asset classes. The other updates fill these in when their own lists arrive.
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

bool TRoteamentoAccount::UpdateSubAccountAssetClass(const std::vector<SubAccountAsset>& lstSubAccountPlans) {
  bool changed = false;
  for (const SubAccountAsset& entry : lstSubAccountPlans) {
    // The plan is looked up anew for each entry, because an earlier entry may have removed a plan
    // or added one, and a position in the list found before that could no longer be used.
    const auto plan = FindByProfile(m_lstSubAccountsPlans, entry.nProfileID);
    // A deletion removes the whole plan, not only the class: the server deletes plans this way.
    if (entry.bDelete) {
      if (plan != m_lstSubAccountsPlans.end()) {
        m_lstSubAccountsPlans.erase(plan);
        changed = true;
      }
      continue;
    }
    const int index = AssetClassIndex(entry.acAssetClass);
    // A class without a place is ignored before any plan is created, so it cannot leave an
    // otherwise empty plan behind.
    if (index < 0) continue;
    if (plan != m_lstSubAccountsPlans.end()) {
      // The plan may have no classes at all, for example after UpdateSubAccountPlanPrefix dropped
      // them, and the index below needs the places to exist.
      EnsurePlanAssetClasses(*plan);
      SubAccountAsset& held = plan->lstAssetClass[index];
      // AssetClassSettings needs a changeable object, and the listed entry is const, so it works
      // on a copy.
      SubAccountAsset listed = entry;
      if (AssetClassSettings(held) != AssetClassSettings(listed)) {
        AssetClassSettings(held) = AssetClassSettings(listed);
        changed = true;
      }
      continue;
    }
    // A class can arrive ahead of its plan. The plan is then created from the little that the
    // class knows, its broker, name, number and currency, and the class takes its place among the
    // fresh ones.
    SubAccountPlanDesc created{.nBrokerID = entry.nBrokerID,
                               .strNome = entry.strNome,
                               .nProfileID = entry.nProfileID,
                               .RiskCurrency = entry.rcRiskCurrency};
    EnsurePlanAssetClasses(created);
    created.lstAssetClass[index] = entry;
    // Asset risks come only from UpdateAssetRiskCripto, so any that the entry carries are left
    // out.
    created.lstAssetClass[index].lstAssetRisk.clear();
    m_lstSubAccountsPlans.push_back(std::move(created));
    changed = true;
  }
  return changed;
}

// The list is taken as complete: the risks of each held plan are emptied first, and a plan that
// the list does not name ends up without any.
bool TRoteamentoAccount::UpdateAssetRiskCripto(const std::vector<SubAssetRisk>& lstPrefix) {
  // The groups hold pointers into the caller's list, which is enough because they do not outlive
  // this call. Entries keep their order within a profile.
  std::map<std::int32_t, std::vector<const SubAssetRisk*>> byProfile;
  for (const SubAssetRisk& entry : lstPrefix) byProfile[entry.nProfileID].push_back(&entry);
  bool changed = false;
  for (SubAccountPlanDesc& plan : m_lstSubAccountsPlans) {
    for (SubAccountAsset& assetClass : plan.lstAssetClass) assetClass.lstAssetRisk.clear();
    const auto group = byProfile.find(plan.nProfileID);
    if (group == byProfile.end()) continue;
    for (const SubAssetRisk* entry : group->second) {
      changed = true;
      const int index = AssetClassIndex(entry->acAssetClass);
      // A plan whose classes were dropped or never filled has nowhere to put the risk, so the
      // entry is skipped rather than written past the end.
      if (index < 0 || static_cast<std::size_t>(index) >= plan.lstAssetClass.size()) continue;
      // The broker, account and profile are taken from the plan and not from the entry, so they
      // agree with the plan that holds the risk.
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

bool TRoteamentoAccount::UpdateSubAccountPlanPrefix(const std::vector<ForexPrefixRequest>& lstPrefix) {
  // Only enabled prefixes are grouped. A disabled one is logged and left out, so it disappears
  // from its plan when the plan's prefixes are rebuilt below.
  std::map<std::int32_t, std::vector<const ForexPrefixRequest*>> byPlan;
  for (const ForexPrefixRequest& entry : lstPrefix) {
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
      // The classes go only together with prefixes that were held. A plan without prefixes keeps
      // its classes, even if this list gives it its first ones.
      plan.lstPrefix.clear();
      plan.lstAssetClass.clear();
    }
    const auto group = byPlan.find(plan.nProfileID);
    // A plan that the list does not name has still lost its prefixes above; it only gets no new
    // ones.
    if (group == byPlan.end()) continue;
    for (const ForexPrefixRequest* entry : group->second) {
      // As with the asset risks, broker and account come from the plan. The message id of -1 and
      // the valid flag are fixed values, not taken from the entry.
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

// Replaces the allowed assets of the plan with this number. Nothing is stored if no held plan has
// it, and the result is then false.
bool TRoteamentoAccount::UpdateSubAccountPlanAssetList(std::int32_t nProfileID,
                                                       const std::vector<AssetAllowedRequest>& lstAssetsAllowed) {
  bool changed = false;
  for (SubAccountPlanDesc& plan : m_lstSubAccountsPlans) {
    if (plan.nProfileID != nProfileID) continue;
    // The old and new lists are not compared. Any list that was filled before or is filled
    // afterwards counts as a change, so the same three tickers sent twice report true both times,
    // while an empty list over an empty one reports false.
    if (!plan.lstAssetsAllowed.empty()) changed = true;
    plan.lstAssetsAllowed.clear();
    for (const AssetAllowedRequest& entry : lstAssetsAllowed) {
      // Being listed is what allows an asset, so each entry is stored as enabled, and with the
      // default feed.
      plan.lstAssetsAllowed.push_back(
          {.AssetID = {entry.strTicker, entry.nBolsa, TFeedType::ftDefault}, .bEnabled = true});
    }
    if (!plan.lstAssetsAllowed.empty()) changed = true;
  }
  return changed;
}

// Loss limits, groups, blocking and brokerage.

bool TRoteamentoAccount::UpdateSubAccountLosses(const std::vector<KrovanSubAccountLosses>& lstSubAccountLosses) {
  bool changed = false;
  for (const KrovanSubAccountLosses& entry : lstSubAccountLosses) {
    TRoteamentoSubAccount* sub = GetSubAccountByID(entry.strSubAccountID);
    // Losses for a sub-account that is not held are dropped; they are not put aside for later.
    if (!sub) continue;
    // The date is not part of the comparison: a newer date with the same two limits is not stored
    // and is no change.
    if (sub->MaxMonthlyLoss() == entry.curMaxMonthlyLoss && sub->MaxTotalLoss() == entry.curMaxTotalLoss) continue;
    sub->SetMaxMonthlyLoss(entry.curMaxMonthlyLoss);
    sub->SetMaxTotalLoss(entry.curMaxTotalLoss);
    sub->SetLastUpdateLoss(entry.dtLastUpdate);
    changed = true;
    AppendLogRoteamento(
        "TRoteamentoAccount.UpdateSubAccountLosses : CHANGE : CorretoraID={} AccountID={} SubAccountID={} "
        "MaxMonthlyLoss={} MaxTotalLoss={} dtLastUpdate={}",
        m_nCorretoraID, m_strAccountID, entry.strSubAccountID, FloatToStr(entry.curMaxMonthlyLoss.ToExtended()),
        FloatToStr(entry.curMaxTotalLoss.ToExtended()), DateTimeToStr(entry.dtLastUpdate));
  }
  return changed;
}

bool TRoteamentoAccount::UpdateSubAccountGroupDefinition(const std::vector<SubAccountGroupDesc>& lstSubAccountOffices) {
  bool changed = false;
  // As with sub-accounts and plans, only the first list clears the held groups, and that clearing
  // is reported as a change by itself.
  if (m_bCanEraseOffice && !m_lstSubAccountsGroups.empty()) {
    AppendLogRoteamento("TRoteamentoAccount.UpdateSubAccountGroupDefinition: Clear SubAccountsGroups");
    m_lstSubAccountsGroups.clear();
    changed = true;
  }
  std::string text;
  // Each entry is copied because its sub-account list gets sorted, and the copy can later be moved
  // into the held groups.
  for (SubAccountGroupDesc entry : lstSubAccountOffices) {
    const auto held =
        std::ranges::find(m_lstSubAccountsGroups, entry.nSubAccountGroupID, &SubAccountGroupDesc::nSubAccountGroupID);
    if (!entry.bValid) {
      if (held == m_lstSubAccountsGroups.end()) {
        // Cutting two characters removes the leading space and the bracket, and the bracket is put
        // back, so this part follows the text before it without a space. Nothing was held, so it
        // is logged but is no change.
        text += "(" + GroupLogPart(entry, "Invalid").substr(2);
        continue;
      }
      // The log part is built from the held group before it is erased, so it shows the group that
      // was removed and not the entry that asked for it.
      text += GroupLogPart(*held, "Deleted");
      m_lstSubAccountsGroups.erase(held);
      changed = true;
      continue;
    }
    // Held lists are stored sorted, so that an order of the ids alone is no change.
    std::ranges::sort(entry.lstSubAccounts);
    if (held != m_lstSubAccountsGroups.end()) {
      // Held ids 1, 2, 3 and an entry with 3, 1, 2 are equal after the sort, so with the other
      // fields alike the entry is passed over.
      if (GroupFields(*held) == GroupFields(entry)) continue;
      *held = entry;
      text += GroupLogPart(entry, "Updated");
    } else {
      // The text must be made before the entry is moved into the list on the next line, because
      // its fields cannot be relied on afterwards.
      text += GroupLogPart(entry, "Created");
      m_lstSubAccountsGroups.push_back(std::move(entry));
    }
    changed = true;
  }
  // All the parts go out in one log line, and a list that altered nothing and named no invalid
  // group writes none.
  if (!text.empty()) AppendLogRoteamento("TRoteamentoAccount.UpdateSubAccountGroupDefinition:{}", text);
  m_bCanEraseOffice = false;
  return changed;
}

bool TRoteamentoAccount::UpdateSubAccountDisable(bool Disabled) {
  // Returns true only when the state really flips, so a repeated message causes no further work
  // for a caller that acts on the result.
  if (m_bSubAccountsDisabled == Disabled) return false;
  m_bSubAccountsDisabled = Disabled;
  return true;
}

bool TRoteamentoAccount::UpdateSubAccountBrokerage(
    const std::vector<KrovanSubAccountBrokerageRec>* lstBrokerages,
    const std::vector<KrovanSubAccountBrokeragePrefixRec>* lstBrokeragesPrefix,
    const std::vector<KrovanSubAccountCriptoBrokerageRec>* lstCriptoBrokerages) {
  // All three tables are emptied before any list is read, so a null list leaves its table empty
  // instead of keeping the old rules. There is no merging here.
  m_lstSubAccountBrokerage.clear();
  m_lstSubAccountBrokeragePrefix.clear();
  m_lstSubAccountCriptoBrokerage.clear();
  if (lstBrokerages) {
    for (const auto& rule : *lstBrokerages) {
      m_lstSubAccountBrokerage.push_back({rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart});
    }
  }
  if (lstBrokeragesPrefix) {
    for (const auto& rule : *lstBrokeragesPrefix) {
      m_lstSubAccountBrokeragePrefix.push_back({rule.strPrefix, rule.nBolsa, rule.bValid, rule.bPerOrder,
                                                rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart});
    }
  }
  if (lstCriptoBrokerages) {
    for (const auto& rule : *lstCriptoBrokerages) {
      m_lstSubAccountCriptoBrokerage.push_back(
          {rule.nAssetClass, rule.curBrokerage, rule.sISSTax, rule.sEmoluments, rule.dtStart, rule.CostCurrency});
    }
  }
  // The old rules are gone by now and were not compared with the new ones, so the call reports a
  // change even if the same rules came again.
  return true;
}

}  // namespace velmar
