// Whether the user's risk rules let an order leave: first the limits of the order itself (average price, order
// value, position value), then the rules of the whole account, measured against the day's result.
#include "routing/positions/position_admission.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/globals.h"
#include "core/log_name.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "platform/number_text.h"
#include "platform/number_text_buffer.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "routing/positions/position_services.h"
#include "routing/positions/risk_texts.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// The library-wide epsilon of comparisons.
constexpr double c_dEpsilon = 1e-12;

bool IsBuySide(std::uint8_t Side) {
  return Side == static_cast<std::uint8_t>(TOrderSide::bosBuy) ||
         Side == static_cast<std::uint8_t>(TOrderSide::bosBuyMinus);
}

bool IsSellSide(std::uint8_t Side) {
  return Side == static_cast<std::uint8_t>(TOrderSide::bosSell) ||
         Side == static_cast<std::uint8_t>(TOrderSide::bosSellPlus);
}

constexpr std::uint8_t c_nLong = static_cast<std::uint8_t>(TOrderSide::bosBuy);
constexpr std::uint8_t c_nShort = static_cast<std::uint8_t>(TOrderSide::bosSell);

// Whether the order stands against the open position: a buy against a short one, a sell against a long one.
bool AgainstPosition(std::uint8_t Side, std::uint8_t PositionSide) {
  return (IsBuySide(Side) && PositionSide == c_nShort) || (IsSellSide(Side) && PositionSide == c_nLong);
}

// How far apart two quantities may be and still count as equal.
double Tolerance(double U, double P) { return std::max(std::min(std::fabs(U), P) * c_dEpsilon, c_dEpsilon); }

bool ExceedsBeyondTolerance(double U, double P) { return U > P && std::fabs(P - U) > Tolerance(U, P); }

// An order for an asset whose market data the host never asked for finds no asset yet; its account creates the asset
// right after the admission, so bCreate only does that a step earlier, and the order value limit is not skipped.
TAsset* LoadedAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID, bool bCreate) {
  if (!loader || AssetID.strTicker.empty()) return nullptr;
  return loader->GetAsset(AssetID,
                          {.bCreateAsset = bCreate, .strFromClass = "TRoteamentoBasicPosition.CheckLocalOrderLimits"});
}

// Turns an amount of the asset's currency into the risk currency; 1 without a converter.
double RiskRate(const TAsset& Asset, const std::string& strRiskCurrency) {
  TCurrencyConverter* converter = g_CurrencyConverter;
  if (!converter) return 1;
  return converter
      ->GetConversionRate({.strSource = Asset.CurrencyCode(), .strDest = strRiskCurrency, .nExchange = Asset.Bolsa()})
      .dRate;
}

bool UseRiskLocalValidation(const TRotConfigManager* settings) {
  return !settings || settings->OrderEntry().UseRiskLocalValidation();
}

bool ClockSynchronizedWithServer() { return GetServerTimeMarker().IsSynchronized(); }

}  // namespace

struct TPositionAdmission::TRuleMeasures {
  using TLogByValue = void;
  using TLogPlainText = void;  // appended to the line by AppendTo

  double dTotal = 0;
  bool bFromDaily = false;
  double dMaxTotal = 0;
  bool bSameSide = true;
  std::optional<TOrderSide> PositionSide;  // none without an open position of the asset
  // The rules that were measured before one refused, in their order.
  std::optional<double> dLossPosition;
  std::optional<double> dGainPosition;
  std::optional<double> dDrawDown;
  std::optional<std::int32_t> nConsecutiveLoss;
  std::optional<std::int32_t> nTrades;
  const TFormatSettings* pSettings = &FormatSettings();  // those of the moment the rules were measured

  // " Total=... MaxTotal=... SameSide=... PositionSide=..." and the rules measured, each written straight into the
  // line.
  void AppendTo(fmt::memory_buffer& line) const;
};

void TPositionAdmission::TRuleMeasures::AppendTo(fmt::memory_buffer& line) const {
  using log_detail::AppendPlainText;
  const TFormatSettings& settings = *pSettings;
  const auto number = [&](std::string_view label, double value) {
    AppendPlainText(line, label);
    AppendFloatToStr(line, value, settings);
  };
  const auto count = [&](std::string_view label, const std::int32_t& value) {
    AppendPlainText(line, label);
    log_detail::WriteDecimal<std::int32_t>(line, &value);
  };
  number(" Total=", dTotal);
  if (bFromDaily) AppendPlainText(line, "(FromGetDaily)");
  number(" MaxTotal=", dMaxTotal);
  // Without an open position, the commonest case, the side and its "nil" are one text.
  using namespace std::string_view_literals;
  if (!PositionSide) {
    AppendPlainText(line, bSameSide ? " SameSide=True PositionSide=nil"sv : " SameSide=False PositionSide=nil"sv);
  } else {
    AppendPlainText(line, bSameSide ? " SameSide=True PositionSide="sv : " SameSide=False PositionSide="sv);
    AppendPlainText(line, TLogName(*PositionSide, ToString).View());
  }
  if (dLossPosition) number(" LossPosition=", *dLossPosition);
  if (dGainPosition) number(" GainPosition=", *dGainPosition);
  if (dDrawDown) number(" DrawDown=", *dDrawDown);
  if (nConsecutiveLoss) count(" ConsecutiveLoss=", *nConsecutiveLoss);
  if (nTrades) count(" LimiteOperacoes=", *nTrades);
}

}  // namespace velmar

template <>
struct fmt::formatter<velmar::TPositionAdmission::TRuleMeasures> : fmt::formatter<std::string_view> {
  auto format(const velmar::TPositionAdmission::TRuleMeasures& measures, fmt::format_context& context) const {
    fmt::memory_buffer text;
    measures.AppendTo(text);
    return std::copy(text.begin(), text.end(), context.out());
  }
};

namespace velmar {

// What one decision works on.
struct TPositionAdmission::TAdmission {
  const TAssetIdentifier& AssetID;
  std::uint8_t Side;
  std::int64_t Qtd;
  double Price;
  TPositionType PositionType;
  const TControlRisk& Rules;
  double& BlockedValue;
  std::int32_t& IndexBlockedBy;
  std::string& Message;

  // Tells the caller why the order may not go; false, for the caller to return.
  bool Refuse(std::int32_t nReason, double dValue, std::string strText) {
    IndexBlockedBy = nReason;
    BlockedValue = dValue;
    Message = std::move(strText);
    return false;
  }
};

bool TPositionAdmission::CanSendOrderControlRisk(const TOrderToAdmit& Order, std::string& Message) {
  // A wallet's orders are its account's, and the account's own position decides on them.
  if (m_Position.WalletID() > 0) return true;
  const TControlRisk rules = m_Position.ControlRisk();
  return CanSendOrderControlRisk(Order, rules, Message);
}

bool TPositionAdmission::CanSendOrderControlRisk(const TOrderToAdmit& Order, const TControlRisk& Rules,
                                                 std::string& Message) {
  double value = -1.0;
  std::int32_t reason = risk_reason::None;
  return CanSendOrderControlRisk(Order, value, reason, Rules, Message);
}

bool TPositionAdmission::CanSendOrderControlRisk(const TOrderToAdmit& Order, double& BlockedValue,
                                                 std::int32_t& IndexBlockedBy, const TControlRisk& Rules,
                                                 std::string& Message) {
  const TAssetIdentifier& AssetID = Order.AssetID;
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (exchanges && !AssetID.strTicker.empty() && exchanges->IsReplay(AssetID)) return true;
  TAdmission a{AssetID, Order.Side,   Order.Qtd,      Order.Price, Order.PositionType,
               Rules,   BlockedValue, IndexBlockedBy, Message};
  if (!CheckLocalOrderLimits(a)) return false;
  if (ClockSynchronizedWithServer() && !m_Position.ServerRisk().ServerRiskActive()) return CheckControlRiskRules(a);
  return true;
}

bool TPositionAdmission::OrderIncreasesExposure(std::uint8_t Side, std::uint8_t PositionSide, double U, double P) {
  if (AgainstPosition(Side, PositionSide)) return ExceedsBeyondTolerance(U, P);
  return true;
}

double TPositionAdmission::ProjectedBuyPositionValue(std::uint8_t PositionSide, double E, double U, double P,
                                                     double CMR) {
  if (PositionSide != c_nShort || ExceedsBeyondTolerance(E + U, P)) return (P + E + U) * CMR;
  return (E + U - P) * CMR;
}

double TPositionAdmission::ProjectedSellPositionValue(std::uint8_t PositionSide, double E, double U, double P,
                                                      double CMR) {
  if (PositionSide != c_nLong || ExceedsBeyondTolerance(E + U, P)) return (P + E + U) * CMR;
  return (P - E - U) * CMR;
}

// What the order value and position value limits measure an order by. U is the order's quantity, times the quantity
// step for an international asset; P is the open quantity times the step, whatever its side.
struct TPositionAdmission::TOrderMeasure {
  TAsset& Asset;
  TRoteamentoBasicAsset* PositionAsset;
  double dLastPrice;
  const std::string& strRiskCurrency;
  const std::string& strViewCurrency;
  bool bInternational;
  double dIncrement;
  double dMultiplier;
  double U;
  std::uint8_t PositionSide;
  double P;
  bool bAddsExposure;

  // The value that an order reached, as a refusal tells it: an estimate in the risk currency when it was converted.
  std::string ReachedText(double value) const {
    return bInternational ? "≈ " + strRiskCurrency + " " + RiskMoneyText(value)
                          : strViewCurrency + " " + RiskMoneyText(value);
  }
};

bool TPositionAdmission::CheckLocalOrderLimits(TAdmission& a) const {
  if (!UseRiskLocalValidation(m_Position.Settings())) return true;
  const TControlRisk& r = a.Rules;
  if (!r.bBlockMarketBelow && !r.bEnableBatchQty && !r.bEnableBatchPos) return true;

  TAsset* asset = LoadedAsset(m_Position.DataLoader(), a.AssetID, r.bEnableBatchQty);
  TRoteamentoBasicAsset* positionAsset = a.AssetID.strTicker.empty() ? nullptr : m_Position.GetBasicAsset(a.AssetID, 0);
  const double lastPrice = asset ? asset->Quote().GetClose() : 0;
  const std::string riskCurrency = TRoteamentoBasicPosition::GetRiskCurrencyViewString(r.strRiskCurrency);
  const std::string viewCurrency = ViewCurrencySymbol(m_Position.Settings());

  if (r.bBlockMarketBelow && asset && positionAsset &&
      !CheckAveragePriceBlock(a, *asset, *positionAsset, lastPrice, viewCurrency)) {
    return false;
  }
  if (!asset) return true;

  const bool international = asset->IsInternational();
  const double increment = asset->QtdRotIncrement();
  const double U = international ? static_cast<double>(a.Qtd) * increment : static_cast<double>(a.Qtd);
  const std::uint8_t positionSide =
      positionAsset ? static_cast<std::uint8_t>(positionAsset->GetSideOpenPosition(TPositionType::ptUndefined))
                    : static_cast<std::uint8_t>(TOrderSide::bosUnknown);
  const double P =
      positionAsset
          ? std::fabs(static_cast<double>(positionAsset->GetQtdOpenPosition(TPositionType::ptUndefined)) * increment)
          : 0;
  const TOrderMeasure order{.Asset = *asset,
                            .PositionAsset = positionAsset,
                            .dLastPrice = lastPrice,
                            .strRiskCurrency = riskCurrency,
                            .strViewCurrency = viewCurrency,
                            .bInternational = international,
                            .dIncrement = increment,
                            .dMultiplier = asset->ContractMultiplier(),
                            .U = U,
                            .PositionSide = positionSide,
                            .P = P,
                            .bAddsExposure = !positionAsset || OrderIncreasesExposure(a.Side, positionSide, U, P)};
  return CheckOrderValueLimit(a, order) && CheckPositionValueLimit(a, order);
}

// No adding to a position whose average price is losing.
bool TPositionAdmission::CheckAveragePriceBlock(TAdmission& a, const TAsset& asset,
                                                TRoteamentoBasicAsset& positionAsset, double lastPrice,
                                                const std::string& viewCurrency) {
  if (!positionAsset.HasOpenPosition(a.PositionType)) return true;
  const auto positionSide = static_cast<std::uint8_t>(positionAsset.GetSideOpenPosition(a.PositionType));
  if (positionSide != a.Side) return true;
  const double average = positionAsset.AvgPrices().GetAvgPriceOpenPosition("", a.PositionType);
  const bool losing = positionSide == c_nLong ? lastPrice < average : lastPrice > average;
  if (!losing) return true;
  const std::int32_t digits = asset.DisplayPriceDigits();
  return a.Refuse(
      risk_reason::Price, lastPrice,
      Format(RiskText("ErrorBlockedByPrice"), viewCurrency, FloatToStrF(lastPrice, TFloatFormat::ffNumber, 18, digits),
             viewCurrency, FloatToStrF(average, TFloatFormat::ffNumber, 18, digits)));
}

// What one order may be worth, when it adds exposure.
bool TPositionAdmission::CheckOrderValueLimit(TAdmission& a, const TOrderMeasure& order) {
  const TControlRisk& r = a.Rules;
  // A market order comes with the price -1 and is valued at the last price.
  const std::optional<double> orderPrice = a.Price != -1           ? std::optional<double>(a.Price)
                                           : order.dLastPrice != 0 ? std::optional<double>(order.dLastPrice)
                                                                   : std::nullopt;
  if (!r.bEnableBatchQty || !orderPrice) return true;
  const double value = order.bInternational
                           ? *orderPrice * order.dMultiplier * order.U * RiskRate(order.Asset, r.strRiskCurrency)
                           : std::fabs(*orderPrice * order.dIncrement * order.dMultiplier * order.U);
  if (!(order.bAddsExposure && std::fabs(value) >= r.dBatchQty)) return true;
  return a.Refuse(risk_reason::Qty, r.dBatchQty,
                  Format(RiskText("ErrorBlockedByQty"), order.ReachedText(value),
                         order.strRiskCurrency + " " + RiskMoneyText(r.dBatchQty)));
}

// What the position may be worth once the order and the orders of its side still open are done.
bool TPositionAdmission::CheckPositionValueLimit(TAdmission& a, const TOrderMeasure& order) const {
  const TControlRisk& r = a.Rules;
  double current = 0, currentRS = 0;
  if (!r.bEnableBatchPos || !order.PositionAsset ||
      !order.PositionAsset->GetActualValuePosition(current, currentRS, TPositionType::ptUndefined,
                                                   TRoteamentoBasicAsset::c_nWholePosition, "")) {
    return true;
  }
  const double E =
      order.dIncrement * m_Position.Services().OpenOrdersQuantity(a.AssetID, m_Position.GetAccDesc(), a.Side);
  const double CMR = order.dLastPrice * order.dMultiplier * RiskRate(order.Asset, r.strRiskCurrency);
  const double U = order.U;
  const double P = order.P;
  bool refused = false;
  double V = 0;
  if (IsBuySide(a.Side)) {
    V = ProjectedBuyPositionValue(order.PositionSide, E, U, P, CMR);
    refused = V >= r.dBatchPos;
  } else {
    const double H = E;
    const double Q =
        order.dIncrement * static_cast<double>(order.PositionAsset->GetQtdOpenPosition(TPositionType::ptUndefined));
    V = ProjectedSellPositionValue(order.PositionSide, E, U, P, CMR);
    if (H >= Q || order.PositionSide != c_nLong) {
      refused = V >= r.dBatchPos;
    } else if (ExceedsBeyondTolerance(E + U, P)) {
      // A sell past zero is measured by the short position that it leaves.
      V = (E + U - P) * CMR;
      refused = V >= r.dBatchPos;
    }
  }
  if (!refused) return true;
  return a.Refuse(risk_reason::Pos, r.dBatchPos,
                  Format(RiskText("ErrorBlockedByPos"), order.ReachedText(V),
                         order.strRiskCurrency + " " + RiskMoneyText(r.dBatchPos)));
}

double TPositionAdmission::RiskTotal(const TControlRisk& Rules, TPositionType PositionType, bool& bFromDaily) {
  bFromDaily = false;
  if (!Rules.bBlockLossPosition && !Rules.bBlockGainPosition && !Rules.bBlockDrawDown) return 0;
  double result = 0, resultRS = 0, points = 0, percent = 0, pips = 0;
  const TWaitingPositionEvent waiting = [this](TRoteamentoBasicAsset* Sender) {
    m_Position.RiskRules().UpdateControlRiskCallBack(Sender);
  };
  if (!m_Position.GetDailyRiskResult(waiting, result, resultRS, points, percent, pips, PositionType)) return 0;
  bFromDaily = true;
  return resultRS;
}

bool TPositionAdmission::CheckControlRiskRules(TAdmission& a) {
  // The line tells what each rule measured; its writer formats it, and nothing is kept when it will not be written.
  TRuleMeasures log;
  TRuleMeasures* const logText = !a.AssetID.strTicker.empty() && AppendLogRoteamento.Enabled() ? &log : nullptr;
  const std::string currency = TRoteamentoBasicPosition::GetRiskCurrencyViewString(a.Rules.strRiskCurrency);
  a.IndexBlockedBy = risk_reason::None;
  a.BlockedValue = -1.0;

  bool fromDaily = false;
  const double total = RiskTotal(a.Rules, a.PositionType, fromDaily);
  if (logText) {
    log.dTotal = total;
    log.bFromDaily = fromDaily;
    log.dMaxTotal = m_Position.MaxTotal();
  }
  a.BlockedValue = total;

  // An order that reduces the open position passes every rule. A running edit lock repeats the reason it began
  // with; otherwise each rule is tried only while none has refused.
  bool admitted = true;
  if (IsSameSideAsPosition(a, logText)) {
    admitted = m_Position.RiskRules().IsBlockedCountdown(false)
                   ? RefuseWithLockReason(a)
                   : CheckResultRules(a, total, currency, logText) && CheckCountRules(a, logText) && CheckTimeRule(a);
  }
  if (logText) {
    AppendLogRoteamento("TRoteamentoBasicPosition.CanSendOrderControlRisk: Asset={}{} Result={}", a.AssetID.strTicker,
                        log, BoolToStr(admitted));
  }
  return admitted;
}

bool TPositionAdmission::IsSameSideAsPosition(const TAdmission& a, TRuleMeasures* log) const {
  TRoteamentoBasicAsset* positionAsset = a.AssetID.strTicker.empty() ? nullptr : m_Position.GetBasicAsset(a.AssetID, 0);
  if (!positionAsset || !positionAsset->HasOpenPosition(a.PositionType)) {
    if (log) log->bSameSide = true;
    return true;
  }
  const TOrderSide positionSide = positionAsset->GetSideOpenPosition(a.PositionType);
  const bool sameSide = static_cast<std::uint8_t>(positionSide) == a.Side;
  if (log) {
    log->bSameSide = sameSide;
    log->PositionSide = positionSide;
  }
  return sameSide;
}

bool TPositionAdmission::RefuseWithLockReason(TAdmission& a) const {
  std::int32_t code = risk_reason::None;
  double value = -1.0;
  std::string stored;
  const std::string path = m_Position.GetPathControlRisk(false);
  if (!path.empty()) {
    // Each value that cannot be read keeps its default.
    const TRegistryKey key(path);
    try {
      if (const auto text = key.ReadString("IndexBlockedBy")) code = TryStrToInt(*text).value_or(code);
    } catch (const ERegistryException&) {
    }
    try {
      value = key.ReadDouble("BlockedValue").value_or(-1.0);
    } catch (const ERegistryException&) {
    }
    if (!std::isfinite(value)) value = -1.0;
    try {
      stored = key.ReadString("BlockedBy").value_or("");
    } catch (const ERegistryException&) {
    }
  }
  return a.Refuse(code, value,
                  TRoteamentoBasicPosition::IsValidIndexBlockedBy(code)
                      ? m_Position.GetFormattedStringBlockedBy(code, value)
                      : stored);
}

bool TPositionAdmission::CheckResultRules(TAdmission& a, double total, const std::string& currency,
                                          TRuleMeasures* log) const {
  const TControlRisk& r = a.Rules;
  if (r.bBlockLossPosition) {
    if (log) log->dLossPosition = r.dLossPosition;
    if (total < 0 && r.dLossPosition <= std::fabs(total)) {
      return a.Refuse(risk_reason::Loss, total,
                      Format(RiskText("ErrorBlockedByLoss"), currency, RiskMoneyText(r.dLossPosition), currency,
                             RiskMoneyText(std::fabs(total))));
    }
  }
  if (r.bBlockGainPosition) {
    if (log) log->dGainPosition = r.dGainPosition;
    if (total > 0 && total >= r.dGainPosition) {
      return a.Refuse(risk_reason::Gain, total,
                      Format(RiskText("ErrorBlockedByGain"), currency, RiskMoneyText(r.dGainPosition), currency,
                             RiskMoneyText(total)));
    }
  }
  if (r.bBlockDrawDown) {
    if (log) log->dDrawDown = r.dDrawDown;
    const double fall = std::fabs(m_Position.MaxTotal() - total);
    if (m_Position.MaxTotalIsValid() && m_Position.MaxTotal() > total && r.dDrawDown <= fall) {
      return a.Refuse(risk_reason::DrawDown, fall,
                      Format(RiskText("ErrorBlockedByDrawDown"), currency, RiskMoneyText(r.dDrawDown), currency,
                             RiskMoneyText(fall)));
    }
  }
  return true;
}

bool TPositionAdmission::CheckCountRules(TAdmission& a, TRuleMeasures* log) const {
  const TControlRisk& r = a.Rules;
  if (r.bBlockConsecutiveLosses) {
    if (log) log->nConsecutiveLoss = m_Position.ConsecutiveLoss();
    if (m_Position.ConsecutiveLoss() >= r.nConsecutiveLosses) {
      return a.Refuse(risk_reason::ConsecutiveLosses, m_Position.ConsecutiveLoss(),
                      Format(RiskText("ErrorBlockedByConsecutiveLosses"), RiskCountText(r.nConsecutiveLosses),
                             RiskMoneyText(m_Position.ConsecutiveLoss())));
    }
  }
  if (r.bBlockOperationLimit) {
    if (log) log->nTrades = m_Position.TotalNumberTrades();
    if (m_Position.TotalNumberTrades() >= r.nOperationLimit) {
      return a.Refuse(risk_reason::OperationLimit, m_Position.TotalNumberTrades(),
                      Format(RiskText("ErrorBlockedByOperationLimit"), RiskCountText(r.nOperationLimit),
                             RiskCountText(m_Position.TotalNumberTrades())));
    }
  }
  return true;
}

bool TPositionAdmission::CheckTimeRule(TAdmission& a) {
  const TControlRisk& r = a.Rules;
  if (!r.bBlockTimeLimit) return true;
  const TDateTime clock = RiskServerClock();
  if (MilliSecondOfTheDay(clock) < MilliSecondOfTheDay(r.dtTimeLimit)) return true;
  return a.Refuse(risk_reason::Time, r.dtTimeLimit,
                  Format(RiskText("ErrorBlockedByTime"), RiskTimeText(r.dtTimeLimit), RiskTimeText(clock)));
}

}  // namespace velmar
