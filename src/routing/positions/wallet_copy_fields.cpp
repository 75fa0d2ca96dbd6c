// A wallet's copy link and offer, as its definition brings them.
#include "routing/positions/wallet_copy_fields.h"

namespace velmar {

// Replaces the whole copy link and offer with the values of the record, without merging or
// checking them. It sets the same fields as ResetCopyFields, so a field added to one belongs in
// the other too.
void TWalletCopyFields::TakeCopyFields(const TNewWallet& PWallet) {
  m_nInstanceID = PWallet.nInstanceID;
  m_nSignalUserID = PWallet.nSignalUserID;
  m_nSignalWalletID = PWallet.nSignalWalletID;
  m_nSignalBrokerID = PWallet.nSignalBrokerID;
  m_strSignalAccountID = PWallet.strSignalAccountID;
  m_strSignalSubAccountID = PWallet.strSignalSubAccountID;
  m_bSignalEnabled = PWallet.bSignalEnabled;
  m_wssCopyStatus = PWallet.wssStatus;
  m_bVisible = PWallet.bVisible;
  m_bEnabled = PWallet.bEnabled;
  m_nChatID = PWallet.nChatID;
  m_nChatAdminID = PWallet.nChatAdminID;
  m_dCostToFollow = PWallet.dCostToFollow;
  m_nMaxFollowers = PWallet.nMaxFollowers;
  m_dRecommendedFinancial = PWallet.dRecommendedFinancial;
  m_dMinimumFinancial = PWallet.dMinimumFinancial;
  m_dTotalFollowersMultp = PWallet.dTotalFollowersMultp;
  m_dTotalInvertedFollowersMultp = PWallet.dTotalInvertedFollowersMultp;
  m_strWalletDescription = PWallet.strWalletDescription;
  m_pcCurrency = PWallet.pcCurrency;
  m_nPlanID = PWallet.nPlanID;
  m_bDayTradeStrat = PWallet.bDayTradeStrat;
}

// Returns the fields to the state of a wallet without a copy link. The defaults are not uniform:
// instance, signal and plan identifiers become -1, so that 0 stays distinct from unset, while the
// chat identifiers and the currency become 0.
void TWalletCopyFields::ResetCopyFields() {
  m_nInstanceID = m_nSignalUserID = m_nSignalWalletID = -1;
  m_nSignalBrokerID = -1;
  m_strSignalAccountID.clear();
  m_strSignalSubAccountID.clear();
  m_bSignalEnabled = false;
  m_wssCopyStatus = TWalletRunStatus::wssNone;
  m_bVisible = m_bEnabled = false;
  m_nChatID = m_nChatAdminID = 0;
  m_dCostToFollow = 0;
  m_nMaxFollowers = 0;
  m_dRecommendedFinancial = m_dMinimumFinancial = 0;
  m_dTotalFollowersMultp = m_dTotalInvertedFollowersMultp = 0;
  m_strWalletDescription.clear();
  m_pcCurrency = 0;
  m_nPlanID = -1;
  // The one flag that resets to true; the other flags here reset to false.
  m_bDayTradeStrat = true;
}

}  // namespace velmar
