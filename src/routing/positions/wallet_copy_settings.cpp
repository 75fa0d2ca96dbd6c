// The copy settings of a wallet, as its definition brings them.
#include "routing/positions/wallet_copy_settings.h"

namespace velmar {

// Overwrites the settings from the record in one pass, including what a setter changed since the
// last one. Nothing is checked or merged: a zero in the record becomes the wallet's value.
void TWalletCopySettings::TakeCopyFields(const TNewWallet& PWallet) {
  // The one name that differs: the record's operational limit is what FinancialTotal() returns.
  m_dFinancialTotal = PWallet.dOperationalLimit;
  m_dMarginFutures = PWallet.dMarginFutures;
  m_dMarginSpot = PWallet.dMarginSpot;
  m_dMarginOptions = PWallet.dMarginOptions;
  m_dtStartOperation = PWallet.dtStartOperation;
  m_dtEndOperation = PWallet.dtEndOperation;
  m_dTotalLossLimit = PWallet.dTotalLossLimit;
  m_dDailyLossLimit = PWallet.dDailyLossLimit;
  m_dMonthlyLossLimit = PWallet.dMonthlyLossLimit;
  m_dDailyGainLimit = PWallet.dDailyGainLimit;
  m_dDailyDrawdown = PWallet.dDailyDrawdown;
  m_dMonthlyDrawdown = PWallet.dMonthlyDrawdown;
  m_dMultiplier = PWallet.dMultiplier;
  m_cosEntryStrategy = PWallet.cosEntryStrategy;
  m_dEntrySpread = PWallet.dEntrySpread;
  m_nEntrySpreadTimer = PWallet.nEntrySpreadTimer;
  // Exits are copied at market whatever the record asks.
  m_cosOutStrategy = TCopyOrderStrategy::cosMarket;
  m_dOutSpread = PWallet.dOutSpread;
  m_nOutSpreadTimer = PWallet.nOutSpreadTimer;
  m_bCopyWhenFollow = PWallet.bCopyWhenFollow;
  m_bFollowInverted = PWallet.bFollowInverted;
  m_bMaxSpreadEnabled = PWallet.bMaxSpreadEnabled;
  m_nMaxSpreadValue = PWallet.nMaxSpreadValue;
  m_tstTickSpreadType = PWallet.tstTickSpreadType;
}

// Puts back the values of the member initializers, so a cleared wallet reads like a new one. The
// three maximum-spread members are left out and keep what the last record or setter gave them.
void TWalletCopySettings::ResetCopyFields() {
  m_dFinancialTotal = m_dMarginFutures = m_dMarginSpot = m_dMarginOptions = 0;
  m_dtStartOperation = m_dtEndOperation = 0;
  // Here -1 means not set, while the other limits go back to 0.
  m_dTotalLossLimit = -1;
  m_dDailyLossLimit = m_dMonthlyLossLimit = m_dDailyGainLimit = m_dDailyDrawdown = m_dMonthlyDrawdown = 0;
  m_dMultiplier = 0;
  m_cosEntryStrategy = m_cosOutStrategy = TCopyOrderStrategy::cosMarket;
  m_dEntrySpread = m_dOutSpread = 0;
  m_nEntrySpreadTimer = m_nOutSpreadTimer = 0;
  m_bCopyWhenFollow = false;
  m_bFollowInverted = false;
}

}  // namespace velmar
