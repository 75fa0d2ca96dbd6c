/*
 * Gives a holder of assets its neutral answers, which derived holders override, and the shared
 * sums, refusal texts and daily maximum they build on. Assets sit in one map under a mapped
 * identifier and a hedge id; an order reaches its asset through that key, while the sums walk the
 * whole map. The daily maximum is fed by the overridable risk result, can be brought up to date
 * later through a callback, and starts again from 0 when the date changes.
 */
#include "routing/positions/roteamento_basic_position.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "logging/log.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/position_result_sums.h"
#include "routing/positions/position_services.h"
#include "routing/positions/risk_texts.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

const IResultDisplaySettings* TRoteamentoBasicPosition::ResultDisplay() const { return m_Services.ResultDisplay(); }

// The data loader is kept as a reference to its slot, so one published or withdrawn later is seen
// at the next DataLoader call. The settings pointer is taken once and stays fixed.
TRoteamentoBasicPosition::TRoteamentoBasicPosition(IPositionServices& Services)
    : m_Services(Services), m_DataLoader(Services.DataLoaderSlot()), m_Settings(Services.Settings()) {}

// Members die in reverse order of declaration, so without this call the assets would outlive the
// risk rules, the server risk and the admission. Here they go while those still exist.
TRoteamentoBasicPosition::~TRoteamentoBasicPosition() { ClearData(); }

void TRoteamentoBasicPosition::ClearData() { m_dctAssets.Clear(); }

// Two mappings in sequence: the second works on the position identifier that the first one
// produced, so they cannot be swapped.
TAssetIdentifier TRoteamentoBasicPosition::MapBasicAssetID(const TAssetIdentifier& AssetID) const {
  TAssetIdentifier positionID;
  GetPositionAssetID(DataLoader(), AssetID, positionID);
  TAssetIdentifier saldoID;
  GetAssetIDSaldo(DataLoader(), ResultDisplay(), positionID, false, saldoID);
  return saldoID;
}

// The slots as a holder without a broker answers them.

bool TRoteamentoBasicPosition::GetBrokerIsTest() const { return false; }

TAccountDescription TRoteamentoBasicPosition::GetAccDesc() const {
  TAccountDescription desc;
  desc.nCorretoraID = -1;
  return desc;
}

bool TRoteamentoBasicPosition::HasDayTrade(std::uint8_t /*a_Exchange*/) const { return false; }

bool TRoteamentoBasicPosition::IsDayTrade() const { return false; }

TDateTime TRoteamentoBasicPosition::GetLastOrderTraded() const { return 0; }

bool TRoteamentoBasicPosition::CanZeroPosition(const TAssetIdentifier& /*AssetID*/, std::int32_t /*nHedgeID*/,
                                               std::string& /*strMessage*/, TPositionType /*ptPositionType*/) {
  // Zeroing is allowed by default and strMessage is left as the caller passed it.
  return true;
}

void TRoteamentoBasicPosition::AddZeroPositionOrder(TRoteamentoOrder* /*Order*/) {}

// The identifier is mapped before the search, so callers pass the asset as they know it. The hedge
// id belongs to the key: the same asset under hedge ids 0 and 7 is two entries.
TRoteamentoBasicAsset* TRoteamentoBasicPosition::GetBasicAsset(const TAssetIdentifier& AssetID,
                                                               std::int32_t nHedgeID) const {
  const auto* found = m_dctAssets.Find(TAssetHedgeIdentifier(MapBasicAssetID(AssetID), nHedgeID));
  return found ? found->get() : nullptr;
}

bool TRoteamentoBasicPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  dResult = dResultRS = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt,
                                                double& dResultPerc, double& dResultPip) {
  dResult = dResultRS = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetCustodyResult(const TAssetIdentifier& /*AssetID*/, double& /*dResult*/,
                                                double& /*dResultRS*/, double& /*dResultPt*/) {
  // This overload does not write its outputs, unlike the one for the whole position, so after
  // false they hold whatever the caller had put there.
  return false;
}

bool TRoteamentoBasicPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                             double& dResultPt, double& dResultPerc, double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetOpenResult(const TAssetIdentifier& /*AssetID*/, double& /*dResult*/,
                                             double& /*dResultRS*/, double& /*dResultRSGross*/, double& /*dResultPt*/) {
  // The outputs stay unwritten here, whereas the longer overload for one asset sets them to 0.
  return false;
}

bool TRoteamentoBasicPosition::GetOpenResult(const TAssetIdentifier& /*a_AssetID*/, double& dResult, double& dResultRS,
                                             double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                             double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                              double& dResultPt, double& dResultPerc, double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetDailyResult(const TAssetIdentifier& /*AssetID*/, double& /*dResult*/,
                                              double& /*dResultRS*/, double& /*dResultRSGross*/,
                                              double& /*dResultPt*/) {
  // As with the open result, the short overload for one asset leaves the outputs unwritten.
  return false;
}

bool TRoteamentoBasicPosition::GetDailyResult(const TAssetIdentifier& /*a_AssetID*/, double& dResult, double& dResultRS,
                                              double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                              double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

// The waiting event is dropped, not stored, so it is never called from here. The false answer
// makes UpdateMaxPositionValue mark the maximum as not valid.
bool TRoteamentoBasicPosition::GetDailyRiskResult(const TWaitingPositionEvent& /*a_WaitingPosition*/, double& dResult,
                                                  double& dResultRS, double& dResultPt, double& dResultPerc,
                                                  double& dResultPip, TPositionType /*ptPositionType*/) {
  dResult = dResultRS = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

TRotResultType TRoteamentoBasicPosition::UpdateDailyPosition(const AccountTotalPositionRec& /*PPosition*/) {
  // Without an override a reported position is refused and nothing is stored.
  return TRotResultType::rrFail;
}

TRotResultType TRoteamentoBasicPosition::UpdateOpenPosition(const AccountOpenPositionRec& /*PPosition*/) {
  return TRotResultType::rrFail;
}

void TRoteamentoBasicPosition::RefreshRiskConfig() {}

void TRoteamentoBasicPosition::CalculateTickerPosition() {}

std::string TRoteamentoBasicPosition::GetPathControlRisk(bool /*a_bFromLoad*/) const { return {}; }

TDateTime TRoteamentoBasicPosition::GetLimitMarketTime() const { return 0; }

// Assets.

void TRoteamentoBasicPosition::DeleteOrder(TRoteamentoOrder* Order, bool bRemoveZeroOrder) {
  if (!Order) return;
  // The asset is looked up under hedge id 0, and an order whose asset is not in the map there
  // changes nothing.
  if (TRoteamentoBasicAsset* asset = GetBasicAsset(Order->AssetID(), 0)) asset->DeleteOrder(*Order, bRemoveZeroOrder);
}

void TRoteamentoBasicPosition::VerifyHasAnyOpenPosition() {
  m_bHasAnyOpenPosition = false;
  for (const auto& asset : m_dctAssets.Values()) {
    if (!asset) continue;
    // An asset counts as open when the day's bought and sold quantities differ: 300 against 200 is
    // open, 300 against 300 is not. The first such asset settles the answer.
    if (asset->DayTotals().GetBuyQtdDaily(TPositionType::ptUndefined) !=
        asset->DayTotals().GetSellQtdDaily(TPositionType::ptUndefined)) {
      m_bHasAnyOpenPosition = true;
      return;
    }
  }
}

void TRoteamentoBasicPosition::DateChanged() {
  const TAccountDescription desc = GetAccDesc();
  AppendLogRotOptional("TRoteamentoBasicPosition.DateChanged: BrokerID={} AccountID={} SubAccountID={} WalletID={}",
                       desc.nCorretoraID, desc.strAccountID, desc.strSubAccountID, desc.nWalletID);
  // Starting from 0 means that a day with losses alone keeps a maximum of 0. Whether the maximum
  // is valid is not touched here; the next UpdateMaxPositionValue decides that.
  m_dMaxTotal = 0;
  m_nCurrentConsecutiveGain = 0;
  m_nCurrentConsecutiveLoss = 0;
  m_nTotalNumberTrades = 0;
  m_RiskRules.DateChanged();
  VerifyHasAnyOpenPosition();
}

// The sums of the assets' results and values.

bool TRoteamentoBasicPosition::SumAssetResults(TResultKind Kind, bool bVisibleOnly, double& dResult, double& dResultRS,
                                               double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                               double& dResultPip) const {
  // The loop adds onto the outputs, so they must start from 0, whatever the caller passed in.
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  // Custody has no call of its own: it is asked through GetOpenResult, with the custody type
  // telling it from the open result.
  const TPositionType type = Kind == TResultKind::rkCustody ? TPositionType::ptCustody : TPositionType::ptUndefined;
  bool counted = false;
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    TRoteamentoBasicAsset* asset = m_dctAssets.At(index).second.get();
    if (!asset || (bVisibleOnly && !asset->Kind().GetIsVisible())) continue;
    TPositionResult result;
    const bool answered = Kind == TResultKind::rkDaily
                              ? asset->Results().GetDailyResult(result, nullptr, type, TResultMode::rmAuto)
                              : asset->Results().GetOpenResult(result, nullptr, type, TResultMode::rmAuto);
    // An asset that does not answer is left out without failing the sum: if two of three answer,
    // the total covers those two and the method returns true.
    if (!answered) continue;
    AddAssetResult(*asset, result, dResult, dResultRS, dResultPt, dResultPerc, dResultPip);
    // AddAssetResult is not given the gross output, so the gross is added here.
    dResultRSGross += result.dResultRSGross;
    counted = true;
  }
  return counted;
}

bool TRoteamentoBasicPosition::SumCustodyValues(double& dResult, double& dResultRS) const {
  dResult = dResultRS = 0;
  bool counted = false;
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    TRoteamentoBasicAsset* asset = m_dctAssets.At(index).second.get();
    // Results in points are not money, so adding them would distort the total.
    if (!asset || IsPointsResultAssetID(DataLoader(), ResultDisplay(), asset->AssetID())) continue;
    double value = 0;
    double valueRS = 0;
    if (!asset->GetActualValuePosition(value, valueRS, TPositionType::ptCustody,
                                       TRoteamentoBasicAsset::c_nWholePosition, {})) {
      continue;
    }
    dResult += value;
    dResultRS += valueRS;
    counted = true;
  }
  return counted;
}

// The texts of a refusal, and whether any rule is on.

void TRoteamentoBasicPosition::GetStringBlockedBy(std::int32_t nIndex, std::string& strText) const {
  // A code without a key leaves the caller's text alone, which is why GetFormattedStringBlockedBy
  // can start from an empty string.
  if (const std::optional<std::string_view> key = BlockedByKey(nIndex)) strText = RiskText(*key);
}

bool TRoteamentoBasicPosition::IsValidIndexBlockedBy(std::int32_t nIndex) {
  // Accepts 0 to 9, so both None at -1 and the proximity warnings from 10 to 15 fall outside.
  return nIndex >= risk_reason::Default && nIndex <= risk_reason::Pos;
}

std::string TRoteamentoBasicPosition::GetRiskCurrencyViewString(const std::string& a_strRiskCurrency) {
  return RiskCurrencyDisplay(a_strRiskCurrency);
}

std::string TRoteamentoBasicPosition::GetFormattedStringBlockedBy(std::int32_t nBlockedBy, double dBlockedValue) const {
  const TControlRisk& r = ControlRisk();
  std::string text;
  GetStringBlockedBy(nBlockedBy, text);
  // Rules without a currency of their own are shown in the view currency.
  const std::string currency = r.strRiskCurrency.empty() ? ViewCurrencySymbol(Settings()) : r.strRiskCurrency;
  // The text shows a size without its sign: a result of -250 appears as 250.
  const double blocked = std::fabs(dBlockedValue);
  const auto money = [&](double limit) {
    // A language without the text gives the default one, which takes no arguments.
    if (text == RiskText("ErrorBlockedByDefaultMsg")) return text;
    // The order matters to the text: currency and limit first, then currency and the value that
    // was reached.
    return Format(text, currency, RiskMoneyText(limit), currency, RiskMoneyText(blocked));
  };
  switch (nBlockedBy) {
    case risk_reason::Loss: return money(r.dLossPosition);
    case risk_reason::Gain: return money(r.dGainPosition);
    case risk_reason::DrawDown: return money(r.dDrawDown);
    case risk_reason::ConsecutiveLosses:
      return Format(text, RiskCountText(r.nConsecutiveLosses), RiskCountText(blocked));
    case risk_reason::OperationLimit: return Format(text, RiskCountText(r.nOperationLimit), RiskCountText(blocked));
    case risk_reason::Time:
      // The blocked value is not used for time: the text sets the time of day of the limit against
      // that of the risk clock at this moment.
      return Format(text, RiskTimeText(TimeOf(r.dtTimeLimit)), RiskTimeText(TimeOf(RiskServerClock())));
    // Price, quantity and position refusals end here too, as do the warnings, and get the default
    // text without figures.
    default: return RiskText("ErrorBlockedByDefaultMsg");
  }
}

bool TRoteamentoBasicPosition::HasSomethingEnableInRisk() const {
  const TControlRisk& r = ControlRisk();
  return r.bBlockMarketBelow || r.bBlockLossPosition || r.bBlockGainPosition || r.bBlockDrawDown ||
         r.bBlockConsecutiveLosses || r.bBlockOperationLimit || r.bBlockTimeLimit;
}

void TRoteamentoBasicPosition::UpdateMaxPositionValue() {
  double result = 0, resultRS = 0, points = 0, percent = 0, pips = 0;
  // The event captures this position, so the position must still exist when the event is called.
  const TWaitingPositionEvent waiting = [this](TRoteamentoBasicAsset* Sender) {
    UpdateMaxPositionValueCallBack(Sender);
  };
  // The rules are checked first, so with none switched on the result is not even requested.
  if (HasSomethingEnableInRisk() &&
      GetDailyRiskResult(waiting, result, resultRS, points, percent, pips, TPositionType::ptUndefined)) {
    m_bMaxTotalIsValid = true;
    // The maximum only rises within the day: results of 100, 250 and 180 leave it at 250, the
    // point from which a drawdown is measured.
    m_dMaxTotal = std::max(m_dMaxTotal, resultRS);
  } else {
    // Only the mark changes. The maximum reached so far is kept, and a later result that is
    // available goes on from it.
    m_bMaxTotalIsValid = false;
  }
}

void TRoteamentoBasicPosition::UpdateMaxPositionValueCallBack(TRoteamentoBasicAsset* Sender) {
  // The update comes before the check of Sender, which serves only the log, so a null sender still
  // refreshes the maximum. If the result is still waiting, this call hands over a new event.
  UpdateMaxPositionValue();
  if (!Sender) {
    AppendLogVelmar("TRoteamentoBasicPosition.UpdateMaxPositionValueCallBack : Sender Is Not RoteamentoBasicAssetU");
    return;
  }
  AppendLogVelmar("TRoteamentoBasicPosition.UpdateMaxPositionValueCallBack : AssetID={} AccountDesc={}",
                  Sender->AssetID().ToFileName(), GetAccDesc().ToString());
}

}  // namespace velmar
