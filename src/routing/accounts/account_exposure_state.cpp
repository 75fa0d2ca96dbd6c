/*
 * Copies the back office's reports on an account's exposure into records held here, each update
 * replacing what the last of its kind left. The two limits and the statement lines are replaced
 * whole, while funding rates are kept one per asset. Balance and margin figures share one record
 * but come in separate updates, so neither kind touches the fields of the other.
 */
#include "routing/accounts/account_exposure_state.h"

#include "logging/log.h"
#include "platform/number_text.h"

namespace velmar {

void TAccountExposureState::UpdateAccountCredit(const TAccountExposure* AccExposure) {
  m_AccountCredit = AccExposure ? *AccExposure : TAccountExposure{};
}

void TAccountExposureState::UpdateAccountMargin(const TAccountExposure* AccExposure) {
  m_AccountMargin = AccExposure ? *AccExposure : TAccountExposure{};
}

void TAccountExposureState::UpdateExposureBalance(const TKrovanExposureUpdate* hmbUpdate, bool bBalance) {
  if (!hmbUpdate) return;
  // The server sends the currency in 32 bits; the account keeps its code byte.
  const auto currency = static_cast<TPriceCurrency>(hmbUpdate->pcCurrency & 0xFF);
  auto& exposure = m_AccountMarginBalance;
  if (bBalance) {
    exposure.curBalanceValue = hmbUpdate->curBalanceValue;
    exposure.curOthers = hmbUpdate->curOthers;
    // Balance and margin each have a currency field, so a balance update leaves the currency of
    // the margin figures as it was.
    exposure.pcBalance = currency;
    return;
  }
  exposure.dMarginValue = hmbUpdate->dMarginValue;
  exposure.dMarginLevel = hmbUpdate->dMarginLevel;
  exposure.dMarginExcess = hmbUpdate->dMarginExcess;
  exposure.dUsedMargin = hmbUpdate->dUsedMargin;
  exposure.dBuyingPower = hmbUpdate->dBuyingPower;
  exposure.pcMargin = currency;
}

void TAccountExposureState::UpdateAccountBackOfficeTags(const TAccountBackOfficeTags* pAbTags) {
  if (!pAbTags || pAbTags->gttType != TBackOfficeTagType::gttFundingRate || !pAbTags->accFundingRate) return;
  const auto& rate = *pAbTags->accFundingRate;
  // Looked up before the insert, after which the asset would be found each time; the log line thus
  // tells a first rate from a replaced one.
  const bool found = m_dctAccFundigRate.contains(rate.AssetID);
  m_dctAccFundigRate.insert_or_assign(rate.AssetID, rate);
  AppendLogRoteamento("TRoteamentoBasicAccount.UpdateAccountBackOfficeTags - FundingRate: AseetID={} bFound={}",
                      rate.AssetID.ToString(), BoolToLogText(found));
}

void TAccountExposureState::UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) {
  if (!lstTarnisExtrato) return;
  m_lstTarnisExtrato = *lstTarnisExtrato;
}

}  // namespace velmar
