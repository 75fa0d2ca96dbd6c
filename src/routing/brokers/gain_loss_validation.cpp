/*
 * Turns the gain and loss legs of a strategy into distances in ticks, and for crypto assets also
 * into order values, and refuses the first that is too small. ValidateGainLoss collects the units
 * in use and one copy of the asset's figures, then gives both to a check object that walks the
 * gain legs, the loss legs and last the pairs. A refusal writes its text straight into the
 * caller's strMsg and returns false, so the order of the checks decides what the user reads. The
 * check object keeps references to locals of ValidateGainLoss and must not outlive that call.
 */
#include "routing/brokers/gain_loss_validation.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "assets/asset_quote.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/routing/strategy_definition.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "routing/common/routing_texts.h"
#include "routing/common/routing_utils.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// The units that the first gain and the first loss leg give their distances in.
struct TLegUnits {
  bool bValue = false;
  bool bPercent = false;
  bool bFixedPrice = false;
  bool bIncremental = false;

  bool Any() const { return bValue || bPercent || bFixedPrice || bIncremental; }

  // Reads the first leg only; the later legs of a list are measured in that leg's unit. Flags add
  // up over calls, so a gain list in percent and a loss list in money set both, and Leg then
  // follows the percent path for both sides.
  void Take(const std::vector<StrategyOrderRule>& legs) {
    if (legs.empty()) return;
    switch (legs.front().PriceAdjust) {
      case PriceAdjustType::paValue: bValue = true; break;
      case PriceAdjustType::paPercent: bPercent = true; break;
      case PriceAdjustType::paFixedPrice: bFixedPrice = true; break;
      case PriceAdjustType::paIncrementalPrice: bIncremental = true; break;
      default: break;
    }
  }
};

const std::string& Text(std::string_view key) { return RotText(std::string("SpecialOrderManagerU.").append(key)); }

// What the check reads of the asset.
struct TAssetFacts {
  double dIncrement;     // price increment
  double dMultiplier;    // contract multiplier
  double dQtdIncrement;  // routing quantity increment
  std::int64_t nLote;    // routing lot
  int nDisplayDigits;
  double dMinNotional;
  bool bCripto;
  double dReference;  // the close, or the last close before the first trade
};

// Read once per validation, so that all legs are measured against the same reference price even if
// the quote moves meanwhile.
TAssetFacts FactsOf(TAsset& asset) {
  TAssetQuote& quote = asset.Quote();
  const double close = quote.GetClose();
  return {asset.MinOrderIncrement(), asset.ContractMultiplier(),
          asset.QtdRotIncrement(),   asset.RotLote(),
          asset.DisplayDigits(),     asset.MinNotional(),
          asset.IsCripto(),          close != 0 ? close : quote.LastClose()};
}

// Tick counts are single precision, so that a distance a hair below a whole tick counts as that tick.
float PercentTicks(const TAssetFacts& facts, const StrategyOrderRule& leg) {
  // With a reference of 20, a delta of 0.5 and an increment of 0.01, the target is 20.1 and the
  // distance 10 ticks. The sign of the delta drops out. The increment must not be 0 here.
  const double r = facts.dReference;
  return static_cast<float>(std::abs(r - r * (1 + leg.dPriceDelta / 100)) / facts.dIncrement);
}

// Spreads the leg's money over its quantity to get a price distance. An amount of 50 with
// multiplier 10, quantity 5, increment 0.5 and quantity increment 1 gives 50 / 10 / 5 / 0.5 = 2
// ticks. Every divisor, the quantity included, must be nonzero.
float ValueTicks(const TAssetFacts& facts, const StrategyOrderRule& leg, std::int64_t nLegQtd) {
  return static_cast<float>(
      std::abs(leg.dPriceDelta / facts.dMultiplier / static_cast<double>(nLegQtd) / facts.dIncrement) /
      facts.dQtdIncrement);
}

// A small order can leave a leg with nothing: quantity 1 at ratio 0.25 rounds to 0, and the money
// checks skip such a leg.
std::int64_t LegQtd(std::int64_t nQtd, const StrategyOrderRule& leg) {
  return Round(static_cast<double>(nQtd) * leg.dQtdRatio);
}

std::string Amount(const TAssetFacts& facts, double value) {
  return FloatToStrF(value, TFloatFormat::ffNumber, 18, facts.nDisplayDigits);
}

// The checks of one side's legs, with the word and the log tags of that side.
struct TSide {
  std::string_view strWord;
  std::string_view strPercentTag;
  std::string_view strValueTag;
};

class TGainLossCheck {
 public:
  TGainLossCheck(const TRotConfigManager* Settings, std::int64_t nQtd, const TLegUnits& units, const TAssetFacts& facts,
                 double dPrice, std::string& strMsg)
      : m_Settings(Settings), m_nQtd(nQtd), m_Units(units), m_Facts(facts), m_dPrice(dPrice), m_strMsg(strMsg) {}

  bool Legs(const std::vector<StrategyOrderRule>& legs, const TSide& side) {
    for (const StrategyOrderRule& leg : legs) {
      if (!Leg(leg, side)) return false;
    }
    return true;
  }

  // Gain leg k with loss leg k, for the indexes that both lists have.
  bool Pairs(const std::vector<StrategyOrderRule>& gains, const std::vector<StrategyOrderRule>& losses) {
    // Must run after Legs, which has refused a zero increment for percent legs; the tick counts
    // here divide by it untested. Legs beyond the shorter list have no partner and are not
    // compared.
    for (std::size_t k = 0; k < gains.size() && k < losses.size(); ++k) {
      // The gain leg's quantity serves for both legs of the pair.
      const std::int64_t q = LegQtd(m_nQtd, gains[k]);
      if (m_Units.bValue && q == 0) continue;
      const float sum = m_Units.bPercent ? PercentTicks(m_Facts, gains[k]) + PercentTicks(m_Facts, losses[k])
                                         : ValueTicks(m_Facts, gains[k], q) + ValueTicks(m_Facts, losses[k], q);
      // Two legs that each pass alone can still fail together: 2 ticks and 1 tick make 3. Exactly
      // 4 passes.
      if (sum >= 4) continue;
      if (m_Units.bValue) {
        // The amount shown is four ticks in money: quantity increment 1, multiplier 10, increment
        // 0.5 and quantity 5 give 25 a tick, so 100.
        m_strMsg = Format(Text("SumGainLoss"), GetCurrencyViewText(m_Settings),
                          Amount(m_Facts, m_Facts.dQtdIncrement * m_Facts.dMultiplier * m_Facts.dIncrement *
                                              static_cast<double>(q) * 4));
      } else {
        m_strMsg = Format(Text("SumGainLossP"), Amount(m_Facts, m_Facts.dIncrement * 100 / m_Facts.dReference * 4));
      }
      return false;
    }
    return true;
  }

 private:
  bool Leg(const StrategyOrderRule& leg, const TSide& side) {
    std::int64_t q = LegQtd(m_nQtd, leg);
    // Notional takes q by reference and cuts it to whole lots, so the distance check below sees
    // the reduced quantity. Legs in fixed or incremental prices have no check but this one.
    if (m_Facts.bCripto && m_dPrice != -1 && !Notional(leg, q)) return false;
    if (m_Units.bPercent) return PercentLeg(leg, q, side);
    if (m_Units.bValue && q > 0) return ValueLeg(leg, q, side);
    return true;
  }

  // A crypto leg goes out in whole lots, and its value must pass the minimum notional.
  bool Notional(const StrategyOrderRule& leg, std::int64_t& q) {
    if (m_Facts.nLote == 0) return Fail(Text("WrongInput"));
    // Integer division drops the remainder: 17 with a lot of 5 becomes 15, and less than one lot
    // becomes 0.
    q = q / m_Facts.nLote * m_Facts.nLote;
    const double i = m_Facts.dQtdIncrement;
    const double m = m_Facts.dMultiplier;
    const double dq = static_cast<double>(q);
    double value;
    // The unit decides how the leg's price arises: percent moves the entry price, a fixed price
    // replaces it, an incremental leg uses the entry as it is. A money leg adds its delta once to
    // the whole value, so 50 with a delta of 5 gives 55.
    if (m_Units.bPercent) {
      value = i * dq * (m_dPrice * (1 + leg.dPriceDelta / 100)) * m;
    } else if (m_Units.bFixedPrice) {
      value = i * dq * m * leg.dPriceDelta;
    } else if (m_Units.bIncremental) {
      value = i * dq * m_dPrice * m;
    } else {
      value = i * dq * m_dPrice * m + leg.dPriceDelta;
    }
    // The comparison is strict, so a value equal to the minimum is refused.
    return m_Facts.dMinNotional < value || Fail(Text("LowOrderPrice"));
  }

  bool PercentLeg(const StrategyOrderRule& leg, std::int64_t q, const TSide& side) {
    if (m_Facts.dIncrement == 0) {
      AppendLogError("TSpecialOrderManager.ValidateGainLoss{}{} {} {}", side.strPercentTag,
                     FloatToStr(m_Facts.dIncrement), q, FloatToStr(m_Facts.dMultiplier));
      return Fail(Text("WrongInput"));
    }
    // A reference price of 0 gives no distance to measure.
    if (m_Facts.dReference == 0) return Fail(Text("WrongInput"));
    if (PercentTicks(m_Facts, leg) >= 1) return true;
    // Names the smallest percentage that makes one tick: an increment of 0.01 on a reference of 20
    // gives 0.05.
    return Fail(
        Format(Text("GainLossMinimoP"), side.strWord, Amount(m_Facts, m_Facts.dIncrement * 100 / m_Facts.dReference)));
  }

  bool ValueLeg(const StrategyOrderRule& leg, std::int64_t q, const TSide& side) {
    // All three are divisors in ValueTicks. The log line keeps the figures, while the user gets
    // only the general text.
    if (m_Facts.dIncrement == 0 || m_Facts.dMultiplier == 0 || m_Facts.dQtdIncrement == 0) {
      AppendLogError("TSpecialOrderManager.ValidateGainLoss{}{} {} {} {}", side.strValueTag,
                     FloatToStr(m_Facts.dIncrement), q, FloatToStr(m_Facts.dMultiplier),
                     FloatToStr(m_Facts.dQtdIncrement));
      return Fail(Text("WrongInput"));
    }
    if (ValueTicks(m_Facts, leg, q) >= 1) return true;
    return Fail(Format(
        Text("GainLossMinimo"), side.strWord, GetCurrencyViewText(m_Settings),
        Amount(m_Facts, m_Facts.dQtdIncrement * m_Facts.dIncrement * m_Facts.dMultiplier * static_cast<double>(q))));
  }

  // Returns false so that a check can set its text and leave in one statement.
  bool Fail(const std::string& text) {
    m_strMsg = text;
    return false;
  }

  const TRotConfigManager* m_Settings;  // the currency of the view names amounts of money
  std::int64_t m_nQtd;
  const TLegUnits& m_Units;
  const TAssetFacts& m_Facts;
  double m_dPrice;
  std::string& m_strMsg;
};

// The numbers in the tags tell in the log which side and which unit met the zero figure.
constexpr TSide c_Gain{"Gain", " 1 : ", " 2 : "};
constexpr TSide c_Loss{"Loss", " 4 : ", " 5 : "};

}  // namespace

bool ValidateGainLoss(TBaseDataLoader* Loader, const TRotConfigManager* Settings, std::int64_t nQtd,
                      const TAssetIdentifier& AssetID, const StrategyDefinitionRec* Definition, std::string& strMsg,
                      double dPrice) {
  strMsg.clear();
  if (!Definition) {
    strMsg = Text("CantFindStrategy");
    return false;
  }
  TLegUnits units;
  units.Take(Definition->lstProfitRules);
  units.Take(Definition->lstLossRules);
  // Comes before the asset lookup, so a strategy with no leg to measure passes even when the asset
  // is not found.
  if (!units.Any()) return true;
  TAsset* asset = Loader ? Loader->GetAsset(AssetID) : nullptr;
  if (!asset) {
    strMsg = Text("CantFindAsset");
    return false;
  }
  const TAssetFacts facts = FactsOf(*asset);
  TGainLossCheck check(Settings, nQtd, units, facts, dPrice, strMsg);
  // A disabled side is not walked, though its first leg has already counted towards the units.
  if (Definition->bEnabledGain && !check.Legs(Definition->lstProfitRules, c_Gain)) return false;
  if (Definition->bEnabledLoss && !check.Legs(Definition->lstLossRules, c_Loss)) return false;
  // Distances add up only in percent or money; a fixed or incremental price in either list rules
  // out the pair check.
  if (Definition->bEnabledGain && Definition->bEnabledLoss && !units.bFixedPrice && !units.bIncremental) {
    return check.Pairs(Definition->lstProfitRules, Definition->lstLossRules);
  }
  return true;
}

}  // namespace velmar
