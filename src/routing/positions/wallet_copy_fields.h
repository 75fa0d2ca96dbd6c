// What a wallet copies, or offers to those who copy it: its copy-trading instance, the signal wallet it follows and
// how that copy runs, and the offer that a signal source shows its followers (cost, followers, financial amounts,
// description, plan, chat). A record of the wallet's definition sets them, and a wallet that stops being a copy
// clears them. Part of the wallet that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/price_currency.h"
#include "model/routing/wallet_enums.h"
#include "model/routing/wallet_records.h"

namespace velmar {

class TWalletCopyFields {
 public:
  TWalletCopyFields() = default;
  TWalletCopyFields(const TWalletCopyFields&) = delete;
  TWalletCopyFields& operator=(const TWalletCopyFields&) = delete;

  void TakeCopyFields(const TNewWallet& PWallet);
  void ResetCopyFields();

  // The copy-trading instance and the signal wallet followed.
  std::int64_t InstanceID() const { return m_nInstanceID; }
  std::int64_t SignalUserID() const { return m_nSignalUserID; }
  std::int64_t SignalWalletID() const { return m_nSignalWalletID; }
  std::int32_t SignalBrokerID() const { return m_nSignalBrokerID; }
  const std::string& SignalAccountID() const { return m_strSignalAccountID; }
  const std::string& SignalSubAccountID() const { return m_strSignalSubAccountID; }
  bool SignalEnabled() const { return m_bSignalEnabled; }
  TWalletRunStatus CopyStatus() const { return m_wssCopyStatus; }
  TPriceCurrency Currency() const { return m_pcCurrency; }

  // The offer.
  bool Visible() const { return m_bVisible; }
  bool Enabled() const { return m_bEnabled; }
  std::int64_t ChatID() const { return m_nChatID; }
  std::int64_t ChatAdminID() const { return m_nChatAdminID; }
  double FollowCost() const { return m_dCostToFollow; }
  std::int32_t MaxFollowers() const { return m_nMaxFollowers; }
  double RecommendedFinancial() const { return m_dRecommendedFinancial; }
  double MinimumFinancial() const { return m_dMinimumFinancial; }
  double TotalFollowersMultp() const { return m_dTotalFollowersMultp; }
  double TotalInvertedFollowersMultp() const { return m_dTotalInvertedFollowersMultp; }
  const std::string& WalletDesc() const { return m_strWalletDescription; }
  std::int64_t PlanID() const { return m_nPlanID; }
  bool DayTradeStrat() const { return m_bDayTradeStrat; }

 private:
  std::int64_t m_nInstanceID = -1;
  std::int64_t m_nSignalUserID = -1;
  std::int64_t m_nSignalWalletID = -1;
  std::int32_t m_nSignalBrokerID = -1;
  std::string m_strSignalAccountID;
  std::string m_strSignalSubAccountID;
  bool m_bSignalEnabled = false;
  TWalletRunStatus m_wssCopyStatus = TWalletRunStatus::wssNone;
  TPriceCurrency m_pcCurrency = 0;
  bool m_bVisible = false;
  bool m_bEnabled = false;
  std::int64_t m_nChatID = 0;
  std::int64_t m_nChatAdminID = 0;
  double m_dCostToFollow = 0;
  std::int32_t m_nMaxFollowers = 0;
  double m_dRecommendedFinancial = 0;
  double m_dMinimumFinancial = 0;
  double m_dTotalFollowersMultp = 0;
  double m_dTotalInvertedFollowersMultp = 0;
  std::string m_strWalletDescription;
  std::int64_t m_nPlanID = -1;
  bool m_bDayTradeStrat = true;
};

}  // namespace velmar
