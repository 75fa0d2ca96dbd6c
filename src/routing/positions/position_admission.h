// Whether the user's risk rules let an order of a holder leave: first the limits of the order itself (average price,
// order value, position value), then the rules of the whole account, measured against the day's result. Runs on the
// order-entry thread under the order-entry lock, and on the connector thread for the edit lock; the position owns it.
#pragma once

#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/position_enums.h"
#include "model/routing/risk_rules.h"

namespace velmar {

class TAsset;
class TRoteamentoBasicAsset;
class TRoteamentoBasicPosition;

// The facts of the order being admitted. Side is an order side byte, 200 when there is no order; Qtd and Price are 0
// when only the rules matter. A view for the time of the call: the asset stays the caller's.
struct TOrderToAdmit {
  const TAssetIdentifier& AssetID;
  std::uint8_t Side = 0;
  std::int64_t Qtd = 0;
  double Price = 0;
  TPositionType PositionType = TPositionType::ptUndefined;
};

class TPositionAdmission {
 public:
  explicit TPositionAdmission(TRoteamentoBasicPosition& Position) : m_Position(Position) {}
  TPositionAdmission(const TPositionAdmission&) = delete;
  TPositionAdmission& operator=(const TPositionAdmission&) = delete;

  // The first form admits every order of a wallet and applies the local rules to the others; the second drops reason
  // and value.
  bool CanSendOrderControlRisk(const TOrderToAdmit& Order, std::string& Message);
  bool CanSendOrderControlRisk(const TOrderToAdmit& Order, const TControlRisk& Rules, std::string& Message);
  bool CanSendOrderControlRisk(const TOrderToAdmit& Order, double& BlockedValue, std::int32_t& IndexBlockedBy,
                               const TControlRisk& Rules, std::string& Message);

  // What the routing line of the account rules tells of each rule that they measured, for the log's writer to format.
  struct TRuleMeasures;

 private:
  // The local order limits, then the account-wide rules.
  struct TAdmission;
  bool CheckLocalOrderLimits(TAdmission& a) const;
  // The local order limits, in their order.
  struct TOrderMeasure;
  static bool CheckAveragePriceBlock(TAdmission& a, const TAsset& asset, TRoteamentoBasicAsset& positionAsset,
                                     double lastPrice, const std::string& viewCurrency);
  static bool CheckOrderValueLimit(TAdmission& a, const TOrderMeasure& order);
  bool CheckPositionValueLimit(TAdmission& a, const TOrderMeasure& order) const;
  bool CheckControlRiskRules(TAdmission& a);
  // The account rules, in their order. log, when not null, takes what each rule measured.
  // True as well without an open position of the asset: only an order against it reduces it.
  bool IsSameSideAsPosition(const TAdmission& a, TRuleMeasures* log) const;
  bool RefuseWithLockReason(TAdmission& a) const;  // the reason stored when the running edit lock began
  // Loss, gain and drawdown, measured on the day's result in the risk currency.
  bool CheckResultRules(TAdmission& a, double total, const std::string& currency, TRuleMeasures* log) const;
  // Consecutive losses and the number of trades.
  bool CheckCountRules(TAdmission& a, TRuleMeasures* log) const;
  static bool CheckTimeRule(TAdmission& a);
  static bool OrderIncreasesExposure(std::uint8_t Side, std::uint8_t PositionSide, double U, double P);
  static double ProjectedBuyPositionValue(std::uint8_t PositionSide, double E, double U, double P, double CMR);
  static double ProjectedSellPositionValue(std::uint8_t PositionSide, double E, double U, double P, double CMR);
  // The total that the rules measure: the money daily risk result when a money rule is on and the result is there.
  double RiskTotal(const TControlRisk& Rules, TPositionType PositionType, bool& bFromDaily);

  TRoteamentoBasicPosition& m_Position;  // the owner
};

}  // namespace velmar
