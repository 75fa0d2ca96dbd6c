// The multipliers, and the prices, quantities and volumes that they adjust.
#include <fmt/format.h>

#include <bit>
#include <cmath>

#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "logging/silent_error.h"
#include "platform/number_text.h"
#include "series/calc_adjust_asset.h"
#include "series/daily_history.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nNotCalcLogInterval = 10 * NanosPerSecond;

// Works out each event's own multiplier, in the order of the events.
class TOwnMultipliers {
 public:
  TOwnMultipliers(std::span<const TAdjustmentRec> events, IDailyHistory& bars) : m_Events(events), m_Bars(bars) {}

  std::vector<TAdjustMultiplier> Compute() && {
    m_lstResult.reserve(m_Events.size());
    for (std::size_t i = 0; i < m_Events.size(); ++i) m_lstResult.push_back(MultiplierOf(i));
    return std::move(m_lstResult);
  }

 private:
  TAdjustMultiplier MultiplierOf(std::size_t index) {
    const TAdjustmentRec& event = m_Events[index];
    if (event.dValue == (event.bSoma ? 0 : 1)) return {};
    if (!event.bAfetaPreco) {
      return event.dValue <= 0 ? TAdjustMultiplier{} : TAdjustMultiplier::FromQtdMultiplier(event.dValue);
    }
    const double factor = event.bSoma ? FactorOfAmount(index) : event.dValue;
    return event.IsSplit() ? TAdjustMultiplier::FromSplitMultiplier(factor)
                           : TAdjustMultiplier::FromDividendMultiplier(factor);
  }

  // An amount per unit becomes a factor against the previous close.
  double FactorOfAmount(std::size_t index) {
    const TAdjustmentRec& event = m_Events[index];
    const std::int32_t previous =
        m_Bars.FindLastBar([&](TDateTime date) { return CompareDateTimeMS(date, event.dtAjuste) < 0; });
    if (previous < 0) return 1;
    const bool isRedemption = IsOneOf(event.atTipo, AdjustType::ajtResgateTotalRF, AdjustType::ajtResgateTotalRV);
    if (isRedemption && previous == m_Bars.GetAbsoluteDailyCount() - 1) return 1;

    const DailyQuoteRec bar = m_Bars.GetDailyBar(previous, TBarPrices::Raw);
    if (bar.dClose == 0) ThrowDivByZero();
    return GatherAmountsSince(bar.dtDate, index) / bar.dClose + 1;
  }

  // The events since one close are folded into the last, and the earlier amounts of its class give up their own factor.
  double GatherAmountsSince(TDateTime dtClose, std::size_t index) {
    double amount = m_Events[index].dValue;
    for (std::size_t i = index; i-- > 0 && CompareDateTimeMS(m_Events[i].dtAjuste, dtClose) > 0;) {
      const TAdjustmentRec& earlier = m_Events[i];
      if (!earlier.bAfetaPreco) continue;
      amount = earlier.bSoma ? amount + earlier.dValue : amount * earlier.dValue;
      if (earlier.bSoma && earlier.IsSplit() == m_Events[index].IsSplit()) m_lstResult[i] = {};
    }
    return amount;
  }

  std::span<const TAdjustmentRec> m_Events;
  IDailyHistory& m_Bars;
  std::vector<TAdjustMultiplier> m_lstResult;
};

double XorBits(double a, double b) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) ^ std::bit_cast<std::uint64_t>(b));
}

TAdjustMultiplier FingerprintOf(std::span<const TAdjustMultiplier> multipliers) {
  TAdjustMultiplier print{0, 0, 0};
  for (const TAdjustMultiplier& each : multipliers) {
    print = {XorBits(print.dSplitMult, each.dSplitMult), XorBits(print.dDividendMult, each.dDividendMult),
             XorBits(print.dQtdMult, each.dQtdMult)};
  }
  return print;
}

double Unadjust(double value, double factor) { return factor == 0 ? 0 : value / factor; }

}  // namespace

void TCalcAdjustAsset::CalcValues() {
  if (!m_Data) return;
  m_lstAdjustMultipliers.clear();
  if (m_lstAdjusts.empty() || m_Data->GetAbsoluteDailyCount() < 1) {
    if (m_SinceCalcValuesLog && m_SinceCalcValuesLog->ElapsedNanos() <= c_nNotCalcLogInterval) return;
    m_SinceCalcValuesLog.emplace();
    return LogCalcValues("NOT CALC ", "");
  }
  Guarded([this] { StoreMultipliers(TOwnMultipliers(m_lstAdjusts, *m_Data).Compute()); },
          [this](const std::string& error) {
            TExceptionObject::SilentException(
                this, fmt::format("TCalcAdjustAsset.CalcValues: [{}] Error=\"{}\"", m_AssetID.ToString(), error));
          });
}

void TCalcAdjustAsset::StoreMultipliers(std::vector<TAdjustMultiplier> lstOwn) {
  for (std::size_t i = lstOwn.size() - 1; i-- > 0;) lstOwn[i] = lstOwn[i].CombineWith(lstOwn[i + 1]);
  m_lstAdjustMultipliers = std::move(lstOwn);
  m_bRecalculate = false;

  const TAdjustMultiplier print = FingerprintOf(m_lstAdjustMultipliers);
  if (m_amcAdjustMultipliersChecksum != print) {
    m_amcAdjustMultipliersChecksum = {print.dSplitMult, print.dDividendMult, print.dQtdMult};
    m_bNeedSendAdjusts = true;
    // Through the queue, because this may be running inside a listener's own read.
    if (const TThreadID thread = g_CalcDaemonThreadID; thread && !m_lstSubscribers.IsEmpty()) {
      SafePostThreadMessage(thread, WM_ADJUST_READY_RECALC, m_AssetID);
    }
  }
  const TAdjustMultiplier& all = m_lstAdjustMultipliers.front();
  LogCalcValues("", Format(" Checksum=(%.5f %.5f %.5f)", all.dSplitMult, all.dDividendMult, all.dQtdMult));
}

void TCalcAdjustAsset::LogCalcValues(std::string_view strState, std::string_view strTail) const {
  AppendLogCalc("TCalcAdjustAsset.CalcValues: {}[{}] | Recalculate={} Adjusts={} Multipliers={} DailyCount={}{}",
                strState, m_AssetID.ToString(), BoolToLogText(m_bRecalculate), m_lstAdjusts.size(),
                m_lstAdjustMultipliers.size(), m_Data->GetAbsoluteDailyCount(), strTail);
}

bool TCalcAdjustAsset::Prepare() {
  if (m_bRecalculate) CalcValues();
  return !m_bRecalculate;
}

TShownAdjustments TCalcAdjustAsset::ShownOrAll(bool bForce) const {
  return bForce ? TShownAdjustments{.bShowSplits = true, .bShowDividends = true} : m_Shown;
}

double TCalcAdjustAsset::AjustaPreco(bool bForce, TDateTime dtDate, double dPrice) {
  if (!(std::fabs(dPrice) >= c_dAdjustZeroPrice)) return 0;
  const TShownAdjustments shown = ShownOrAll(bForce);
  if (m_lstAdjusts.empty() || shown == TShownAdjustments{} || !Prepare()) return dPrice;
  return FindAdjustMultiplierForDate(dtDate).ApplyTo(dPrice, shown);
}

double TCalcAdjustAsset::DesajustaPreco(bool bForce, TDateTime dtDate, double dPrice) {
  return Unadjust(dPrice, AjustaPreco(bForce, dtDate, 1));
}

double TCalcAdjustAsset::AjustaQuantidadeDouble(bool bForce, TDateTime dtDate, double dQtd) {
  if (m_lstAdjusts.empty() || !ShownOrAll(bForce).bShowSplits || !Prepare()) return dQtd;
  return dQtd * FindAdjustMultiplierForDate(dtDate).dQtdMult;
}

double TCalcAdjustAsset::DesajustaQuantidadeDouble(bool bForce, TDateTime dtDate, double dQtd) {
  return Unadjust(dQtd, AjustaQuantidadeDouble(bForce, dtDate, 1));
}

std::int64_t TCalcAdjustAsset::AjustaQuantidade(bool bForce, TDateTime dtDate, std::int64_t nQtd) {
  return Round(AjustaQuantidadeDouble(bForce, dtDate, static_cast<double>(nQtd)));
}

std::int64_t TCalcAdjustAsset::DesajustaQuantidade(bool bForce, TDateTime dtDate, std::int64_t nQtd) {
  return Round(DesajustaQuantidadeDouble(bForce, dtDate, static_cast<double>(nQtd)));
}

Extended TCalcAdjustAsset::AjustaQuantidadeExtended(TDateTime dtDate, Extended dQtd) {
  return AjustaQuantidadeDouble(false, dtDate, static_cast<double>(dQtd));
}

double TCalcAdjustAsset::AjustaVolume(bool bForce, TDateTime dtDate, double dVolume) {
  const TShownAdjustments shown = ShownOrAll(bForce);
  if (m_lstAdjusts.empty() || shown == TShownAdjustments{} || !Prepare()) return dVolume;
  return FindAdjustMultiplierForDate(dtDate).ApplyToVolume(dVolume, shown);
}

double TCalcAdjustAsset::AddAdjustPrice(TDataserieAdjustType type, TDateTime dtDate, double dPrice) {
  using enum TDataserieAdjustType;
  if (dPrice <= 0 || type == datNone || !Prepare()) return dPrice;
  return FindAdjustMultiplierForDate(dtDate).ApplyTo(
      dPrice, {.bShowSplits = type != datAdjust, .bShowDividends = type != datSplit});
}

std::int64_t TCalcAdjustAsset::AddAdjustQtd(TDataserieAdjustType type, TDateTime dtDate, std::int64_t nQtd) const {
  if (!IsOneOf(type, TDataserieAdjustType::datBoth, TDataserieAdjustType::datSplit)) return nQtd;
  return Round(static_cast<Extended>(nQtd) * FindAdjustMultiplierForDate(dtDate).dQtdMult);
}

}  // namespace velmar
