// The alarm rules that evaluate on the base series: the aggressor balances of a requested calculator, the running
// position of one agent over today's trades, and the ladder of the volume at each price of the current auxiliary bar.
#include <cmath>
#include <cstdlib>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/flow/flow_trades.h"
#include "indicators/flow/trevane_alarm_calc.h"
#include "indicators/flow/volume_agressor_acc_calc.h"
#include "indicators/flow/volume_agressor_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "logging/silent_error.h"
#include "platform/number_text.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The ladder of one auxiliary bar grows by at most this much per real-time trade at either end.
constexpr std::int32_t c_nUpdateGrowth = 1'000;
// A price that needs more new levels than this adds none, however it arrived.
constexpr std::int64_t c_nMaxGrowth = 100'000;

static_assert(static_cast<int>(IndicatorType::itVolAgressSaldo) == 100);

ParamRec Param(std::string Name, std::int64_t Value) {
  return {.Name = std::move(Name), .ParamType = TLanguageDataType::dtInteger, .Value = Value};
}

TCalcAsset* CalcAssetOf(const TAssetIdentifier& AssetID) {
  TCalcDaemon* daemon = g_CalcDaemon;
  return daemon ? daemon->AssetManager().GetAsset(AssetID) : nullptr;
}

}  // namespace

// Set-up.

void TTrevaneAlarmCalc::RequestBalance(TCalcAsset& Asset) {
  TCalcIndicatorManager* manager = Asset.IndicatorManager();
  if (!manager || !m_pdbData || m_AcumAgress || m_VolAgress) return;
  const TSerieLevel level = m_pdbData->GetLevel();
  const std::int32_t nOffset = m_pdbData->GetOffset();
  const std::int32_t nFactor = m_pdbData->GetFactor();
  if (m_satAlarmType == satBarBalance) {
    ParamArray params{Param("avtVolType", 1), Param("bBalanceMaxMin", 0), Param("dtStartDate", 0),
                      Param("bTrevaneAlarm", 1),
                      Param("itType", static_cast<std::int64_t>(IndicatorType::itVolAgressSaldo))};
    m_VolAgress = dynamic_cast<TVolumeAgressorCalc*>(manager->RequestIndicatorDataSerie(
        -1, level, nOffset, nFactor, IndicatorType::itVolAgressSaldo, std::move(params), nullptr));
    if (m_VolAgress) m_nLastVolSize = m_VolAgress->Count();
    return;
  }
  ParamArray params{Param("avtVolType", 1), Param("bFixedDate", 0), Param("dtDate", 0), Param("bTrevaneAlarm", 1),
                    Param("bLastValue", 0)};
  m_AcumAgress = dynamic_cast<TVolumeAgressorAccCalc*>(manager->RequestIndicatorDataSerie(
      -1, level, nOffset, nFactor, IndicatorType::itVolAccAgressSaldo, std::move(params), nullptr));
  if (!m_AcumAgress || m_satAlarmType != satAccBalanceTurn) return;
  TCustomCalcSGDB* serie = m_AcumAgress->DataSource();
  double v = 0;
  if (serie && serie->GetSize() > 0 && serie->GoToIndex(serie->GetSize() - 1) && m_AcumAgress->GetValue(serie, v)) {
    m_nLastAcc = static_cast<std::int64_t>(std::trunc(v));
  }
}

void TTrevaneAlarmCalc::ReleaseBalance(TCalcAsset* Asset) {
  TCalcIndicatorManager* manager = Asset ? Asset->IndicatorManager() : nullptr;
  for (TCalcIndicatorData* calc :
       {static_cast<TCalcIndicatorData*>(m_AcumAgress), static_cast<TCalcIndicatorData*>(m_VolAgress)}) {
    if (calc && manager) manager->UnrequestIndicatorDataSerie(calc);
  }
  m_AcumAgress = nullptr;
  m_VolAgress = nullptr;
}

// Dispatch of the base series.

void TTrevaneAlarmCalc::OnBaseData(std::int32_t a_nStart, TDataChangeAction a_atType) {
  if (a_nStart <= 0) {
    if (IsOneOf(m_satAlarmType, satStackedImbalance, satEdgeImbalance)) RebuildLadder();
    if (m_satAlarmType == satPlayerBalance) RebuildPosition();
    return;
  }
  const std::int64_t nBefore = m_nSaldoPlayer;
  switch (m_satAlarmType) {
    case satAccBalance:
      if (m_AcumAgress) EvaluateThreshold(*m_AcumAgress, a_nStart);
      break;
    case satAccBalanceTurn: EvaluateTurn(a_nStart); break;
    case satBarBalance:
      if (!m_VolAgress) break;
      // A new bar arms the threshold again.
      if (m_VolAgress->Count() > m_nLastVolSize) m_bNotified = false;
      EvaluateThreshold(*m_VolAgress, a_nStart);
      m_nLastVolSize = m_VolAgress->Count();
      break;
    case satStackedImbalance:
    case satEdgeImbalance: {
      UpdateLadder(a_nStart, a_atType);
      bool bSell = false;
      bool bBuy = false;
      if (m_satAlarmType == satStackedImbalance) {
        EvaluateStacked(bSell, bBuy);
      } else {
        EvaluateEdges(bSell, bBuy);
      }
      RaiseLadder(bSell, bBuy);
      break;
    }
    case satPlayerBalance:
      UpdatePosition(a_nStart, a_atType);
      EvaluatePosition(nBefore);
      break;
    default: break;
  }
}

// Balances.

// The calculator reads the cursor of its own base series; its alarm-mode line is shorter and ends with the series.
template <class TEvaluate>
void TTrevaneAlarmCalc::WalkBalance(TCalcIndicatorData& Calc, std::int32_t nStart, TEvaluate&& Evaluate) {
  TCustomCalcSGDB* serie = Calc.DataSource();
  if (!serie || Calc.Values().empty()) return;
  const std::int32_t nSize = serie->GetSize();
  const auto nLength = static_cast<std::int32_t>(Calc.Values()[0].size());
  for (std::int32_t i = std::max(nStart, 0); i < nSize; ++i) {
    if (!serie->GoToIndex(i)) break;
    double v = 0;
    if (i >= nSize - nLength && Calc.GetValue(serie, v)) Evaluate(v);
  }
}

void TTrevaneAlarmCalc::EvaluateThreshold(TCalcIndicatorData& Calc, std::int32_t nStart) {
  double dPrev = 0;
  WalkBalance(Calc, nStart, [&](double v) {
    const auto t = static_cast<std::int64_t>(std::trunc(v));
    if (std::abs(t) < m_nQtdXParam) {
      m_bNotified = false;
    } else if (!m_bNotified) {
      m_bIsBuyAlarm = v > dPrev;
      m_nAlarmValue = t;
      RaiseAlarm(-1);
      m_bNotified = true;
    }
    dPrev = v;
  });
}

// A zero balance keeps the last sign.
void TTrevaneAlarmCalc::EvaluateTurn(std::int32_t nStart) {
  if (!m_AcumAgress) return;
  WalkBalance(*m_AcumAgress, nStart, [&](double v) {
    const auto t = static_cast<std::int64_t>(std::trunc(v));
    if ((t > 0 && m_nLastAcc < 0) || (t < 0 && m_nLastAcc > 0)) {
      m_bIsBuyAlarm = t > 0;
      m_nAlarmValue = t;
      m_strPrice = std::to_string(m_nLastAcc);
      RaiseAlarm(-1);
      m_bNotified = true;
    }
    if (t != 0) m_nLastAcc = t;
  });
}

// The agent's position.

namespace {

std::int64_t PositionChange(const IntraSignal& Trade, std::int32_t nPlayerID) {
  std::int64_t n = 0;
  if (Trade.nBuyAgent == nPlayerID) n += Trade.nQtd;
  if (Trade.nSellAgent == nPlayerID) n -= Trade.nQtd;
  return n;
}

}  // namespace

void TTrevaneAlarmCalc::RebuildPosition() {
  m_nSaldoPlayer = 0;
  if (!m_PriceSGDB) return;
  const std::int32_t nSize = m_PriceSGDB->GetSize();
  for (std::int32_t i = 0; i < nSize && m_PriceSGDB->GoToIndex(i); ++i) {
    if (const std::optional<IntraSignal> trade = CursorTrade(*m_PriceSGDB)) {
      m_nSaldoPlayer += PositionChange(*trade, m_nPlayerID);
    }
  }
}

// An edited or deleted trade is taken back in its earlier version and an edited one adds only itself, since the
// trades after it were counted already. A delivery that inserted or corrected trades tells only where its changes
// begin, so the position is counted afresh.
void TTrevaneAlarmCalc::UpdatePosition(std::int32_t nStart, TDataChangeAction a_atType) {
  if (!m_PriceSGDB) return;
  if (a_atType == TDataChangeAction::caInserted) return RebuildPosition();
  if (IsOneOf(a_atType, TDataChangeAction::caEdited, TDataChangeAction::caDeleted)) {
    if (const std::optional<IntraSignal> old = NotifiedOldTrade(*m_PriceSGDB)) {
      m_nSaldoPlayer -= PositionChange(*old, m_nPlayerID);
    }
  }
  if (a_atType == TDataChangeAction::caDeleted) return;
  const std::int32_t nSize = m_PriceSGDB->GetSize();
  const std::int32_t nEnd = a_atType == TDataChangeAction::caEdited ? std::min(nStart + 1, nSize) : nSize;
  for (std::int32_t i = nStart; i < nEnd && m_PriceSGDB->GoToIndex(i); ++i) {
    if (const std::optional<IntraSignal> trade = CursorTrade(*m_PriceSGDB)) {
      m_nSaldoPlayer += PositionChange(*trade, m_nPlayerID);
    }
  }
}

// Once when the position crosses the threshold either way, again only after it fell back below.
void TTrevaneAlarmCalc::EvaluatePosition(std::int64_t nBefore) {
  const std::int64_t x = std::abs(m_nQtdXParam);
  if (std::abs(m_nSaldoPlayer) < x || std::abs(nBefore) >= x) return;
  m_bIsBuyAlarm = nBefore < m_nSaldoPlayer;
  m_nAlarmValue = m_nSaldoPlayer;
  RaiseAlarm(-1);
}

// The ladder.

void TTrevaneAlarmCalc::AddLadderTrade(const IntraSignal& Trade, std::int32_t nLimit, std::int64_t nSign) {
  const double tick = m_PriceSGDB ? m_PriceSGDB->PriceIncrement() : 0;
  const double p = Trade.dPrice;
  if (!(tick > 0) || !std::isfinite(p)) return;
  if (m_lstPrices.empty()) m_lstPrices.push_back({.dPrice = p});
  const double c = std::rint((m_lstPrices.front().dPrice - p) / tick);
  const double n = std::rint((p - m_lstPrices.back().dPrice) / tick);
  if (c > c_nMaxGrowth || n > c_nMaxGrowth) {
    TExceptionObject::SilentException(
        this, fmt::format("TTrevaneAlarmCalc.AddLadderTrade: far prices AssetID={} Price={} Min={} Max={}",
                          AssetID().ToString(), FloatToStr(p), FloatToStr(m_lstPrices.front().dPrice),
                          FloatToStr(m_lstPrices.back().dPrice)));
    return;
  }
  const auto limited = [&](double d) {
    const auto nSteps = static_cast<std::int64_t>(std::max(d, 0.0));
    return nLimit < 0 ? nSteps : std::min<std::int64_t>(nSteps, nLimit);
  };
  const double dLowest = m_lstPrices.front().dPrice;
  for (std::int64_t i = 1, nBelow = limited(c); i <= nBelow; ++i) {
    m_lstPrices.push_front({.dPrice = dLowest - tick * static_cast<double>(i)});
  }
  const double dHighest = m_lstPrices.back().dPrice;
  for (std::int64_t j = 1, nAbove = limited(n); j <= nAbove; ++j) {
    m_lstPrices.push_back({.dPrice = dHighest + tick * static_cast<double>(j)});
  }
  // A level that the limited growth did not reach takes nothing.
  const double dIndex = std::rint((p - m_lstPrices.front().dPrice) / tick);
  if (dIndex < 0 || dIndex >= static_cast<double>(m_lstPrices.size())) return;
  TPriceLevel& level = m_lstPrices[static_cast<std::size_t>(dIndex)];
  const std::int64_t nQtd = nSign * Trade.nQtd;
  if (Trade.TradeType == TTradeType::ttBuyer) {
    level.nBuy = std::max<std::int64_t>(level.nBuy + nQtd, 0);
  } else if (Trade.TradeType == TTradeType::ttSeller) {
    level.nSell = std::max<std::int64_t>(level.nSell + nQtd, 0);
  }
}

void TTrevaneAlarmCalc::RebuildLadder() {
  m_bSellTriggered = false;
  m_bBuyTriggered = false;
  m_lstPrices.clear();
  if (!m_PriceSGDBAux || !m_PriceSGDB) return;
  const std::int32_t nBars = m_PriceSGDBAux->GetSize();
  if (nBars == 0 || !m_PriceSGDBAux->GoToIndex(nBars - 1)) return;
  m_qidLastCandle = m_PriceSGDBAux->QuoteID();
  if (m_PriceSGDB->GetSize() == 0) return;
  m_PriceSGDB->GoToQuoteID(m_qidLastCandle);
  if (m_PriceSGDB->QuoteID() < m_qidLastCandle && !m_PriceSGDB->Next()) return;
  TCalcAsset* asset = CalcAssetOf(AssetID());
  if (!asset || !asset->CalcData()) return;
  for (bool bMore = true; bMore; bMore = m_PriceSGDB->Next()) {
    if (const std::optional<IntraSignal> trade = CursorTrade(*m_PriceSGDB)) AddLadderTrade(*trade, -1);
  }
}

// A new auxiliary bar, a trade before the bar's start or a delivery that inserted or corrected trades (which tells
// only where its changes begin) builds the ladder afresh; an edited or deleted trade is taken back in its earlier
// version, and an edited one adds only itself.
void TTrevaneAlarmCalc::UpdateLadder(std::int32_t nStart, TDataChangeAction a_atType) {
  if (!m_PriceSGDBAux || !m_PriceSGDB) return;
  const std::int32_t nBars = m_PriceSGDBAux->GetSize();
  if (nBars == 0 || !m_PriceSGDBAux->GoToIndex(nBars - 1) || m_PriceSGDBAux->QuoteID() != m_qidLastCandle) {
    return RebuildLadder();
  }
  const std::int32_t nSize = m_PriceSGDB->GetSize();
  const std::int32_t nAt = std::min(nStart, nSize - 1);
  if (nAt < 0 || !m_PriceSGDB->GoToIndex(nAt)) return;
  if (m_PriceSGDB->QuoteID() < m_qidLastCandle || a_atType == TDataChangeAction::caInserted) return RebuildLadder();
  TCalcAsset* asset = CalcAssetOf(AssetID());
  if (!asset || !asset->CalcData()) return;
  if (IsOneOf(a_atType, TDataChangeAction::caEdited, TDataChangeAction::caDeleted)) {
    if (const std::optional<IntraSignal> old = NotifiedOldTrade(*m_PriceSGDB)) {
      if (!(old->QuoteID() < m_qidLastCandle)) AddLadderTrade(*old, c_nUpdateGrowth, -1);
    }
    if (a_atType == TDataChangeAction::caDeleted) return;
  }
  const std::int32_t nEnd = a_atType == TDataChangeAction::caEdited ? nStart + 1 : nSize;
  for (std::int32_t i = nStart; i < nEnd && i < nSize && m_PriceSGDB->GoToIndex(i); ++i) {
    if (const std::optional<IntraSignal> trade = CursorTrade(*m_PriceSGDB)) AddLadderTrade(*trade, c_nUpdateGrowth);
  }
}

// Pairs of a lower level L and the upper level U, from the bottom: sell imbalance L.sell against U.buy times the
// factor, buy imbalance U.buy against L.sell times the factor. A side already triggered is not tested.
void TTrevaneAlarmCalc::EvaluateStacked(bool& bSell, bool& bBuy) const {
  std::int64_t nSellRun = 0;
  std::int64_t nBuyRun = 0;
  for (std::size_t i = 0; i + 1 < m_lstPrices.size(); ++i) {
    const TPriceLevel& L = m_lstPrices[i];
    const TPriceLevel& U = m_lstPrices[i + 1];
    const std::int64_t nSellEdge = L.nSell - U.nBuy * m_nFator;
    const std::int64_t nBuyEdge = U.nBuy - L.nSell * m_nFator;
    if (L.nSell > U.nBuy * m_nFator && nSellEdge >= m_nDif && !m_bSellTriggered) {
      ++nSellRun;
      nBuyRun = 0;
      if (nSellRun >= m_nQtdXParam) bSell = true;
    } else if (U.nBuy > L.nSell * m_nFator && nBuyEdge >= m_nDif && !m_bBuyTriggered) {
      ++nBuyRun;
      nSellRun = 0;
      if (nBuyRun >= m_nQtdXParam) bBuy = true;
    } else {
      nSellRun = 0;
      nBuyRun = 0;
    }
  }
}

// Sell volume rising upward over the lowest pairs, buy volume rising downward over the highest.
void TTrevaneAlarmCalc::EvaluateEdges(bool& bSell, bool& bBuy) const {
  const auto nLevels = static_cast<std::int64_t>(m_lstPrices.size());
  if (m_nFator >= nLevels) return;
  bSell = true;
  bBuy = true;
  for (std::int64_t k = 0; k < m_nFator; ++k) {
    const TPriceLevel& L = m_lstPrices[static_cast<std::size_t>(k)];
    const TPriceLevel& U = m_lstPrices[static_cast<std::size_t>(k + 1)];
    if (!(U.nSell > L.nSell && U.nSell - L.nSell >= m_nDif)) bSell = false;
    const TPriceLevel& H = m_lstPrices[static_cast<std::size_t>(nLevels - 1 - k)];
    const TPriceLevel& B = m_lstPrices[static_cast<std::size_t>(nLevels - 2 - k)];
    if (!(B.nBuy > H.nBuy && B.nBuy - H.nBuy >= m_nDif)) bBuy = false;
  }
}

void TTrevaneAlarmCalc::RaiseLadder(bool bSell, bool bBuy) {
  if (bSell && !m_bSellTriggered) {
    m_bIsBuyAlarm = false;
    RaiseAlarm(-1);
  }
  if (bBuy && !m_bBuyTriggered) {
    m_bIsBuyAlarm = true;
    RaiseAlarm(-1);
  }
  m_bSellTriggered = bSell;
  m_bBuyTriggered = bBuy;
}

}  // namespace velmar
