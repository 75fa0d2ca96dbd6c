// The plans and groups of a master account's sub-accounts, for the account that owns this concern, as the routing
// server lists them, with the prefixes, asset classes and allowed-asset lists that wait for a plan's number. The
// updates answer whether anything changed; the lists stay the caller's, and what is kept of them is copied.
// Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"

namespace velmar {

class TRoteamentoAccount;

class TAccountSubAccountPlans {
 public:
  explicit TAccountSubAccountPlans(TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountSubAccountPlans(const TAccountSubAccountPlans&) = delete;
  TAccountSubAccountPlans& operator=(const TAccountSubAccountPlans&) = delete;

  bool UpdateSubAccountPlanDefinition(std::vector<SubAccountPlanDesc>& lstSubAccountPlans);
  bool UpdateSubAccountPnlBlock(const std::vector<SubAccountPlanDesc>& lstSubAccountPlans);
  bool UpdateSubAccountAssetClass(const std::vector<SubAccountAsset>& lstSubAccountPlans);
  bool UpdateAssetRiskCripto(const std::vector<SubAssetRisk>& lstPrefix);
  bool UpdateSubAccountPlanPrefix(const std::vector<ForexPrefixRequest>& lstPrefix);
  bool UpdateSubAccountPlanAssetList(std::int32_t nProfileID, const std::vector<AssetAllowedRequest>& lstAssetsAllowed);
  bool UpdateSubAccountGroupDefinition(const std::vector<SubAccountGroupDesc>& lstSubAccountOffices);
  const std::vector<SubAccountPlanDesc>& SubAccountsPlans() const { return m_lstSubAccountsPlans; }
  const std::vector<SubAccountGroupDesc>& SubAccountsGroups() const { return m_lstSubAccountsGroups; }
  std::int32_t PlansCount() const { return static_cast<std::int32_t>(m_lstSubAccountsPlans.size()); }
  std::int32_t GroupsCount() const { return static_cast<std::int32_t>(m_lstSubAccountsGroups.size()); }
  // No copy plan is ever listed to an account here.
  static constexpr std::int32_t SubAccountCopyCount() { return 0; }

  // Whether the next list of plans, or of groups, replaces the whole set; the broker sets them when its connection
  // changes.
  bool CanErasePlan() const { return m_bCanErasePlan; }
  void SetCanErasePlan(bool Value) { m_bCanErasePlan = Value; }
  bool CanEraseOffice() const { return m_bCanEraseOffice; }
  void SetCanEraseOffice(bool Value) { m_bCanEraseOffice = Value; }

  // Pieces of a plan that wait for the number that the server gives it, by plan name.
  void SetPendingPlanAssetList(const std::string& a_PlanName, const SubAccountPlanListRequest& a_pRequest);
  bool VerifyPendingListPrefix(const std::string& a_PlanName) const;
  bool VerifyPendingListAssetRisk(const std::string& a_PlanName) const;
  bool VerifyPendingPlanAssetList(const std::string& a_PlanName) const;

 private:
  // The pieces that waited for the plan's number go out with it.
  void SendPendingPlanPieces(const SubAccountPlanDesc& plan);

  TRoteamentoAccount& m_Account;
  std::vector<SubAccountPlanDesc> m_lstSubAccountsPlans;
  std::vector<SubAccountGroupDesc> m_lstSubAccountsGroups;
  bool m_bCanErasePlan = true;
  bool m_bCanEraseOffice = true;
  // Absent when empty.
  std::unique_ptr<std::unordered_map<std::string, std::vector<AssetPrefix>>> m_dctPendingListPrefix;
  std::unique_ptr<std::unordered_map<std::string, std::vector<SubAccountAsset>>> m_dctPendingListAssetClass;
  std::unique_ptr<std::unordered_map<std::string, SubAccountPlanListRequest>> m_dctPendingPlanAssetList;
};

}  // namespace velmar
