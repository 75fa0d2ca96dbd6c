// The pieces of a sub-account plan that the broker sends once the account has its plan: asset classes with their
// per-asset rules, prefixes, and the list of allowed assets. Each takes a message id of its own. The inputs stay the
// caller's; each answers whether it went, with the user's text in strMessage when not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/routing/sub_account_requests.h"

namespace velmar {

class TCorretora;
struct AssetPrefix;
struct SubAccountAsset;
struct SubAccountPlanDesc;
struct SubAssetRisk;

class TBrokerSubAccountPlans {
 public:
  explicit TBrokerSubAccountPlans(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerSubAccountPlans(const TBrokerSubAccountPlans&) = delete;
  TBrokerSubAccountPlans& operator=(const TBrokerSubAccountPlans&) = delete;

  bool ConfigureAndSendAssetClassPacote(const std::string& strAccountID, const SubAccountPlanDesc& Plano,
                                        const SubAccountAsset& pAssetClass, std::string& strMessage);
  bool SendSubAccountAssetRisk(const std::string& strAccountID, const SubAssetRisk& pAssetRisk,
                               std::string& strMessage);
  bool SendSubAccountPlanPrefix(const std::string& strAccountID, const AssetPrefix& Prefix, std::string& strMessage);
  // An allowed-asset list for a plan without a number waits in the account.
  bool SendSubAccountPlanAssetList(const std::string& strAccountID, const SubAccountPlanDesc& Plano,
                                   std::string& strMessage, std::optional<SubAccountPlanListRequest> pRequest = {});

 private:
  // The routing connection is up and the account known; otherwise the refusal's text, logged under the operation.
  bool CanSendPlanPiece(const std::string& strAccountID, std::string_view strOperation, std::string& strMessage);

  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
