// The credit and margin limits of an account or sub-account as the back office reports them, its real-time balance
// and margin, the funding rates of its assets and its Tarnis statement lines, for the account that owns this concern.
// Null updates clear the limits and leave the rest as it was. Connector thread.
#pragma once

#include <unordered_map>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/exposure_records.h"

namespace velmar {

class TAccountExposureState {
 public:
  TAccountExposureState() = default;
  TAccountExposureState(const TAccountExposureState&) = delete;
  TAccountExposureState& operator=(const TAccountExposureState&) = delete;

  void UpdateAccountCredit(const TAccountExposure* AccExposure);
  void UpdateAccountMargin(const TAccountExposure* AccExposure);
  void UpdateExposureBalance(const TKrovanExposureUpdate* hmbUpdate, bool bBalance);
  void UpdateAccountBackOfficeTags(const TAccountBackOfficeTags* pAbTags);
  void UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato);
  const TAccountExposure& AccountCredit() const { return m_AccountCredit; }
  const TAccountExposure& AccountMargin() const { return m_AccountMargin; }
  const TAccountRealTimeExposure& AccountMarginBalance() const { return m_AccountMarginBalance; }
  const std::vector<KrovanTarnisExtrato>& lstTarnisExtrato() const { return m_lstTarnisExtrato; }

 private:
  TAccountExposure m_AccountCredit;
  TAccountExposure m_AccountMargin;
  std::unordered_map<TAssetIdentifier, TAccountFundingRate> m_dctAccFundigRate;
  TAccountRealTimeExposure m_AccountMarginBalance;
  std::vector<KrovanTarnisExtrato> m_lstTarnisExtrato;
};

}  // namespace velmar
