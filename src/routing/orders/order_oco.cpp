// An order's OCO strategy: the exit rules attached to it, the copy that undoes an unconfirmed change, and the quantity
// that each leg carries as the order executes.
#include "routing/orders/order_oco.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/strategy_definition.h"
#include "model/routing/strategy_records.h"
#include "platform/numbers.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

bool HasEnabledLeg(const StrategyDefinitionRec& Strategy) { return Strategy.bEnabledGain || Strategy.bEnabledLoss; }

// Whole units of a ratio sum, with a margin for ratios such as 0.1 that binary doubles miss by a hair.
std::int64_t UnitsOfSum(std::int64_t nUnits, double dSum) { return Trunc(static_cast<double>(nUnits) * dSum + 0.001); }

}  // namespace

TOrderOCO::TOrderOCO(TRoteamentoOrder& Order) : m_Order(Order) {}

// Defined here because the header only forward-declares the records, and unique_ptr needs their
// complete types to delete them.
TOrderOCO::~TOrderOCO() = default;

// Leaves m_PStrategy null and its old value in the copy. There is one level of undo: the earlier
// copy is dropped first, so with no current strategy the copy ends up empty and a rejection
// restores nothing.
void TOrderOCO::TakeStrategyCopy() {
  m_PStrategyCopy.reset();
  if (!m_PStrategy) return;
  m_PStrategyCopy = std::make_unique<StrategyDefinitionRec>(*m_PStrategy);
  m_PStrategy.reset();
  m_PPreviewOrdersOCO.reset();
}

void TOrderOCO::SetOCOStrategy(const StrategyDefinitionRec* Value) {
  // Runs before Value is stored, as it empties m_PStrategy. Value must therefore not point at the
  // strategy held here.
  TakeStrategyCopy();
  if (Value) {
    m_PStrategy = std::make_unique<StrategyDefinitionRec>(*Value);
    UpdatePreviewOrdersOCO(true);
  }
  // An exit order keeps its role whatever strategy is attached or removed; otherwise the role
  // follows the presence of a strategy.
  if (m_otOCOType != TOCOType::ocoExit) m_otOCOType = m_PStrategy ? TOCOType::ocoStart : TOCOType::ocoNone;
}

void TOrderOCO::SetManualOCOStrategy(const StrategyDefinitionRec* Value) {
  // Also clears m_PStrategy, which would otherwise take precedence over the manual strategy when
  // the legs are computed.
  TakeStrategyCopy();
  m_PStrategyManualOco.reset();
  m_PPreviewOrdersOCO.reset();
  if (Value) {
    m_PStrategyManualOco = std::make_unique<StrategyDefinitionRec>(*Value);
    UpdatePreviewOrdersOCO(true);
  }
  if (m_otOCOType != TOCOType::ocoExit) {
    m_otOCOType = m_PStrategyManualOco ? TOCOType::ocoStart : TOCOType::ocoNone;
  }
}

void TOrderOCO::NewOCOStrategyResult(const StrategyResultRec& StrategyResult) {
  switch (StrategyResult.srStatus) {
    case StrategyRequestStatus::srExecuted:
      // A confirmed strategy with neither side enabled amounts to a removal, so it is dropped
      // together with its legs.
      if (m_PStrategy && !HasEnabledLeg(*m_PStrategy)) {
        m_PStrategy.reset();
        m_PPreviewOrdersOCO.reset();
      }
      if (m_PStrategy) m_PStrategy->nStrategyID = StrategyResult.nStrategyID;
      m_PStrategyCopy.reset();
      break;
    case StrategyRequestStatus::srRejected:
      m_PStrategy.reset();
      m_PPreviewOrdersOCO.reset();
      // Without a copy the order is left with no strategy. With one, the rebuild starts from the
      // full quantity, so executions that arrived while the change was pending are counted too.
      if (m_PStrategyCopy) {
        m_PStrategy = std::make_unique<StrategyDefinitionRec>(*m_PStrategyCopy);
        UpdatePreviewOrdersOCO(true);
        m_PStrategyCopy.reset();
      }
      break;
    case StrategyRequestStatus::srWarning:
      // The strategy stays in force without its closing hour, and the copy is kept, so a later
      // rejection can still undo the change.
      if (m_PStrategy) {
        m_PStrategy->bEnableHour = false;
        m_PStrategy->dtHourClose = 0;
      }
      break;
    default: break;
  }
}

void TOrderOCO::UpdatePreviewOrdersOCO(bool Rebuild) {
  const StrategyDefinitionRec* strategy = m_PStrategy ? m_PStrategy.get() : m_PStrategyManualOco.get();
  // Most orders carry no strategy: their reports look up no asset.
  const TAsset* asset = strategy ? FindAsset(m_Order.DataLoader(), m_Order.AssetID()) : nullptr;
  if (!asset || !strategy || !HasEnabledLeg(*strategy) || m_Order.LeavesQtd() <= 0) {
    m_PPreviewOrdersOCO.reset();
    return;
  }
  const std::int64_t unit = asset->Lote();
  // The lot divides every quantity below, so zero or less must stop here.
  if (unit <= 0) {
    ReportSilentError(
        this, fmt::format("TRoteamentoOrder.UpdatePreviewOrdersOCO : Lote={} ClOrdID={}", unit, m_Order.ClOrdID()));
    m_PPreviewOrdersOCO.reset();
    return;
  }
  std::int64_t remaining = 0;
  if (Rebuild) {
    const std::int64_t units = m_Order.Qtd() / unit;
    m_PPreviewOrdersOCO = std::make_unique<PreviewOrders>();
    // One list sizes the legs: the loss rules when loss is enabled, even if gain is enabled too.
    const auto& rules = strategy->bEnabledLoss ? strategy->lstLossRules : strategy->lstProfitRules;
    double sum = 0;
    std::int64_t previous = 0;
    std::string text;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      sum += rules[i].dQtdRatio;
      // Rounding the running sum rather than each ratio keeps the legs in step with the total. Ten
      // units at 0.33, 0.33 and 0.34 give 3, 7 and 10, so legs of 3, 4 and 3; rounded singly they
      // would add up to 9.
      const std::int64_t cumulative = Trunc(std::round(static_cast<double>(units) * sum));
      const std::int64_t qtd = (cumulative - previous) * unit;
      previous = cumulative;
      m_PPreviewOrdersOCO->lstRuleQtdTotal.push_back(qtd);
      m_PPreviewOrdersOCO->lstRuleQtdPreview.push_back(qtd);
      text += fmt::format(" Rule{}={}", i, qtd);
    }
    m_PPreviewOrdersOCO->sRulesPercentageSum = sum;
    AppendLogRotOptional(
        "TRoteamentoOrder.UpdatePreviewOrdersOCO Create : Corretora={} Conta={} SubConta={} "
        "nWalletID={} ClOrdID={}{}",
        m_Order.Corretora(), m_Order.Conta(), m_Order.SubConta(), m_Order.WalletID(), m_Order.ClOrdID(), text);
    // The legs were rounded up once too often: the last leg that can spare a unit gives it back.
    if (Round(static_cast<double>(units) * sum) != UnitsOfSum(units, sum)) {
      // Four units at 0.4 and 0.25 make legs of 2 and 1, but the whole units of 2.6 are 2, so the
      // last leg drops to 0. Only a leg holding a full unit may give, which keeps it from going
      // negative.
      auto& preview = m_PPreviewOrdersOCO->lstRuleQtdPreview;
      const auto donor = std::find_if(preview.rbegin(), preview.rend(), [&](std::int64_t q) { return q >= unit; });
      if (donor != preview.rend()) *donor -= unit;
    }
    remaining = UnitsOfSum(m_Order.TradedQtd() / unit, sum) * unit;
  } else {
    if (!m_PPreviewOrdersOCO) return;
    const double sum = m_PPreviewOrdersOCO->sRulesPercentageSum;
    // Subtracting two truncated totals carries fractions from one report to the next. At a sum of
    // 0.5, two executions of one unit take off 0 and then 1; truncating each alone would take off
    // nothing.
    remaining = (UnitsOfSum(m_Order.TradedQtd() / unit, sum) - UnitsOfSum(m_Order.PrevTradedQtd() / unit, sum)) * unit;
  }
  ReduceLegs(remaining, unit);
}

// What executed comes off the largest legs first: down to the next smaller leg while that is cheaper than what is
// left, then spread evenly over the legs that share the largest value, the first ones taking the odd units.
void TOrderOCO::ReduceLegs(std::int64_t nRemaining, std::int64_t nUnit) {
  auto& preview = m_PPreviewOrdersOCO->lstRuleQtdPreview;
  std::int32_t rounds = 0;
  std::int64_t diff = 0;
  std::size_t count = 0;
  bool bZeroAux = false;
  // With a lot of 1, legs of 5, 3, 1 and 4 to take: the first round lowers 5 to 3 and leaves 2,
  // the second takes one from each 3, ending at 2, 2, 1.
  while (nRemaining > 0) {
    ++rounds;
    const auto above = std::max_element(preview.begin(), preview.end());
    const std::int64_t max = above == preview.end() ? 0 : std::max<std::int64_t>(*above, 0);
    std::vector<std::size_t> largest;
    std::int64_t second = 0;
    for (std::size_t i = 0; i < preview.size(); ++i) {
      if (preview[i] == max) {
        largest.push_back(i);
      } else if (preview[i] < max) {
        second = std::max(second, preview[i]);
      }
    }
    count = largest.size();
    diff = max > 0 ? max - second : 0;
    // With no leg at the maximum, nothing below could lower nRemaining and the loop would not end.
    if (largest.empty()) break;
    if (static_cast<std::int64_t>(largest.size()) * diff < nRemaining && diff >= nUnit) {
      // Cut to whole lots: a difference of 250 with a lot of 100 lowers the legs by 200.
      const std::int64_t step = diff / nUnit * nUnit;
      for (std::size_t i : largest) {
        preview[i] -= step;
        nRemaining -= step;
      }
      continue;
    }
    for (std::size_t k = 0; k < largest.size() && nRemaining > 0; ++k) {
      const std::int64_t wholeUnits = nRemaining / nUnit;
      const auto share = static_cast<double>(wholeUnits) / static_cast<double>(largest.size() - k);
      // Dividing what is left by the legs still to serve, rounded up, puts the odd units first: 5
      // units over three legs go 2, 2, 1.
      const std::int64_t step = Ceil(share) * nUnit;
      // Less than one lot remains, which no leg can take; without this exit the outer loop would
      // repeat forever.
      if (step == 0) {
        bZeroAux = true;
        break;
      }
      preview[largest[k]] -= step;
      nRemaining -= step;
    }
    if (bZeroAux) break;
  }
  std::string text = fmt::format(
      "TRoteamentoOrder.UpdatePreviewOrdersOCO: Repeats Count = {} | Diff to Second = {} | Qtd Remaining = {} | Max "
      "Value Index Count = {} | Asset Lote = {}",
      rounds, diff, nRemaining, count, nUnit);
  if (bZeroAux && nRemaining > 0) {
    ReportSilentError(this, text + " | Has Zero Aux = True");
  } else if (nRemaining > 0) {
    // No leg was left to take the rest.
    ReportSilentError(this, text + " | No Leg Left = True");
  } else {
    AppendLogRoteamento(text);
  }
}

}  // namespace velmar
