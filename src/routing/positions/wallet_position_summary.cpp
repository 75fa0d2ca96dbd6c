// The position summary of a wallet, ticker by ticker.
#include "routing/positions/wallet_position_summary.h"

#include "routing/positions/wallet_position.h"

namespace velmar {

void TWalletPositionSummary::UpdatePositionResume(const TPositionResumeRec& PResumePos) {
  if (PResumePos.nWalletID != m_Wallet.WalletID() || PResumePos.nUserID != m_Wallet.UserID() ||
      PResumePos.nBrokerID != m_Wallet.BrokerID())
    return;
  for (const auto& [ticker, resume] : PResumePos.dctPositionResume) m_dctPositionResume[ticker] = resume;
}

}  // namespace velmar
