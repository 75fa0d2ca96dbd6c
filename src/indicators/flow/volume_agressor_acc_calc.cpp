/*
 * Builds one line of accumulated aggressor balance from the bars of a price series.
 * CreateIndicatorValues fills the whole line through FirstValue and Accumulate, and
 * CreateIndicatorValuesRT then updates it from a given bar on and returns the first bar to
 * refresh, or -1. The balance and date helpers read whichever bar the shared base cursor stands
 * on, so callers must position it first. The restart counter is also shared state and has to be
 * reset before a range is summed again.
 */
#include "indicators/flow/volume_agressor_acc_calc.h"

#include <algorithm>
#include <cmath>

#include "assets/custom_asset.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

double IncrementOf(TCustomCalcSGDB* pdbData) {
  TCustomAsset* asset = pdbData ? pdbData->GetAsset() : nullptr;
  if (!asset) return 1;
  if (asset->QtdIncrement() == 0) {
    // The increment multiplies every quantity balance, so a 0 would flatten the line; 1 leaves the
    // raw quantities as they are.
    AppendLogError(fmt::format("TVolumeAgressorAccCalc.Create: {}.QtdIncrement = 0", pdbData->AssetID().strTicker));
    return 1;
  }
  return asset->QtdIncrement();
}

}  // namespace

TVolumeAgressorAccCalc::TVolumeAgressorAccCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itVolAccAgressSaldo, a_pdbData, std::move(lstParams), 1, 0, false),
      m_dQtdIncrement(IncrementOf(a_pdbData)),
      m_PriceSGDB(dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData)) {}

void TVolumeAgressorAccCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    const auto nByte = static_cast<std::uint8_t>(param.Value);
    if (param.Name == "avtVolType") {
      m_avtVolType = static_cast<TAgressAccVolType>(nByte);
    } else if (param.Name == "bFixedDate") {
      m_bFixedDate = nByte != 0;
    } else if (param.Name == "dtDate") {
      m_dtDate = param.AsDouble();
    } else if (param.Name == "bTrevaneAlarm") {
      m_bTrevaneAlarm = nByte != 0;
    } else if (param.Name == "itType") {
      SetIndType(static_cast<IndicatorType>(static_cast<std::uint16_t>(param.Value)));
    } else if (param.Name == "bLastValue") {
      m_bLastValueDaily = nByte != 0;
    } else if (param.Name == "brakePeriod") {
      m_nBrakePeriod = static_cast<std::int32_t>(param.Value);
    }
  }
}

bool TVolumeAgressorAccCalc::CheckBrake(bool bActive) {
  if (m_nBrakePeriod == 0 || !bActive) return false;
  // Only active bars advance the count. With a period of 3, two active bars return false, the
  // third returns true and sets the count back to 0. A period of 0 turns restarts off.
  if (++m_nBrakeCount < m_nBrakePeriod) return false;
  m_nBrakeCount = 0;
  return true;
}

bool TVolumeAgressorAccCalc::IsDailyType() { return IsDailyOrLongerLevel(m_pdbData->GetLevel()); }

bool TVolumeAgressorAccCalc::BeforeFixedDate() { return CompareDateTimeMS(m_pdbData->GetDate(), m_dtDate) < 0; }

double TVolumeAgressorAccCalc::QtdBalance() {
  return static_cast<double>(m_PriceSGDB->QtdBuy() - m_PriceSGDB->QtdSell()) * m_dQtdIncrement;
}

double TVolumeAgressorAccCalc::Balance(bool& bActive) {
  TCustomCalcPriceSGDB& bar = *m_PriceSGDB;
  switch (m_avtVolType) {
    case TAgressAccVolType::accFinanc:
      // Activity is tested on each side, not on the difference: a bar with 5 bought and 5 sold has
      // balance 0 but still counts towards the restart period.
      bActive = bar.VolBuy() != 0 || bar.VolSell() != 0;
      return bar.VolBuy() - bar.VolSell();
    case TAgressAccVolType::accNegocios:
      bActive = bar.NegBuy() != 0 || bar.NegSell() != 0;
      return static_cast<double>(bar.NegBuy() - bar.NegSell());
    case TAgressAccVolType::accQtd:
    default: bActive = bar.QtdBuy() != 0 || bar.QtdSell() != 0; return QtdBalance();
  }
}

double TVolumeAgressorAccCalc::FirstValue() {
  if (m_bFixedDate && BeforeFixedDate()) return 0;
  bool bActive = false;
  return Balance(bActive);
}

std::int32_t TVolumeAgressorAccCalc::GetRangeStart(std::int32_t nIndex) {
  if (nIndex < 1) return 0;
  if (IsDailyType()) return nIndex;
  // Walks back while the previous bar belongs to the same range: if a session holds bars 10 to 14,
  // index 13 gives 10. The walk moves the base cursor, so the caller must set it again.
  m_pdbData->GoToIndex(nIndex);
  const TMarketSession session = m_pdbData->GetMarketSession();
  std::int32_t i = nIndex;
  while (i > 0) {
    m_pdbData->GoToIndex(i - 1);
    const bool bSame = m_bFixedDate ? !BeforeFixedDate() : m_pdbData->GetMarketSession() == session;
    if (!bSame) break;
    --i;
  }
  return i;
}

void TVolumeAgressorAccCalc::Accumulate(std::int32_t nFirst) {
  std::vector<double>& line = Lines()[0];
  const auto nLength = static_cast<std::int32_t>(line.size());
  // Bar 0 has no predecessor, so its value must already be in the line. The cursor is put one bar
  // before nFirst because the loop steps before it reads.
  nFirst = std::max(nFirst, 1);
  if (nFirst >= nLength) return;
  const bool bDaily = IsDailyType();
  m_pdbData->GoToIndex(nFirst - 1);
  TMarketSession current;
  if (!bDaily) current = m_pdbData->GetMarketSession();
  std::int32_t nProgress = -1;
  for (std::int32_t i = nFirst; i < nLength; ++i) {
    m_pdbData->Next();
    bool bActive = false;
    const double b = Balance(bActive);
    const bool bFired = CheckBrake(bActive);
    const double dPrevious = line[static_cast<std::size_t>(i - 1)];
    double dValue = 0;
    if (m_bFixedDate) {
      dValue = BeforeFixedDate() ? 0 : bFired ? b : dPrevious + b;
    } else {
      const TMarketSession session = bDaily ? TMarketSession{} : m_pdbData->GetMarketSession();
      const bool bSame = !bDaily && session == current;
      // Runs after CheckBrake on purpose, so that the first bar of a session is not counted. With
      // a period of 3 and all bars active, the sums cover bars 0 to 2, then 3 to 5.
      if (!bSame) ResetBrake();
      dValue = bSame && !bFired ? dPrevious + b : b;
      if (!bDaily) current = session;
    }
    line[static_cast<std::size_t>(i)] = dValue;
    const auto nNew = static_cast<std::int32_t>(std::lround(static_cast<double>(i) / nLength * 100));
    // Reports only when the rounded percentage rises, so a long series does not notify on every
    // bar.
    if (nNew > nProgress) {
      nProgress = nNew;
      NotificaProgress(nNew);
    }
  }
}

void TVolumeAgressorAccCalc::CreateIndicatorValues() {
  ResetBrake();
  std::vector<double>& line = Lines()[0];
  const std::int32_t nSize = m_PriceSGDB ? m_pdbData->GetSize() : 0;
  // Alarm mode keeps a single slot, filled from the last bar; Accumulate(1) then returns at once.
  // Without a price series the line stays empty.
  line.assign(static_cast<std::size_t>(m_bTrevaneAlarm ? std::min(nSize, 1) : nSize), 0);
  if (!line.empty()) {
    std::int32_t d = 0;
    if (m_bTrevaneAlarm) {
      m_pdbData->GoToIndex(nSize - 1);
    } else {
      m_pdbData->GoToIndex(0);
      if (m_bFixedDate) {
        m_pdbData->GoToDate(m_dtDate);
        // The search may stop on a bar before the fixed date, so one step forward is taken. Bars
        // before d keep the 0 they were assigned.
        if (BeforeFixedDate() && m_pdbData->HasNext()) m_pdbData->Next();
        d = m_pdbData->GetActualIndex();
      }
    }
    line[static_cast<std::size_t>(d)] = FirstValue();
    Accumulate(d + 1);
  }
  NotificaProgress(100);
}

std::int32_t TVolumeAgressorAccCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  if (!m_PriceSGDB) return -1;
  std::vector<double>& line = Lines()[0];
  const std::int32_t nSize = m_pdbData->GetSize();
  if (!m_bTrevaneAlarm) line.resize(static_cast<std::size_t>(nSize), 0);
  if (line.empty()) return -1;
  if (m_nBrakePeriod != 0 && !m_bTrevaneAlarm) {
    // The line does not store the restart count, so it can only be rebuilt by summing again from
    // the start of the range. That start is returned whether or not a value changed.
    const std::int32_t r = GetRangeStart(a_nStart);
    ResetBrake();
    m_pdbData->GoToIndex(r);
    line[static_cast<std::size_t>(r)] = FirstValue();
    Accumulate(r + 1);
    return r;
  }
  if (m_bTrevaneAlarm) {
    m_pdbData->GoToIndex(nSize - 1);
    line[0] =
        m_avtVolType != TAgressAccVolType::accFinanc ? QtdBalance() : m_PriceSGDB->VolBuy() - m_PriceSGDB->VolSell();
    // The slot does not stand for a bar index, so alarm mode reports no changed bar.
    return -1;
  }
  const auto nLength = static_cast<std::int32_t>(line.size());
  const std::int32_t nStart = std::clamp(a_nStart, 0, nLength);
  const bool bDaily = IsDailyType();
  std::int32_t nResult = -1;
  TMarketSession current;
  if (nStart > 0) {
    m_pdbData->GoToIndex(nStart - 1);
    if (!bDaily) current = m_pdbData->GetMarketSession();
  }
  for (std::int32_t i = nStart; i < nLength; ++i) {
    if (i == 0) {
      m_pdbData->GoToIndex(0);
    } else {
      m_pdbData->Next();
    }
    bool bActive = false;
    const double b = Balance(bActive);
    // Reads the value just rewritten, so a correction runs on through later bars. With balances 5,
    // 3, -2 in one session the line is 5, 8, 6; if the second becomes 4, it turns into 5, 9, 7 and
    // 1 is returned.
    const double dPrevious = i > 0 ? line[static_cast<std::size_t>(i - 1)] : 0;
    double dValue = 0;
    if (m_bFixedDate) {
      dValue = !BeforeFixedDate() && i != 0 ? dPrevious + b : 0;
    } else {
      const TMarketSession session = bDaily ? TMarketSession{} : m_pdbData->GetMarketSession();
      dValue = !bDaily && session == current && i != 0 ? dPrevious + b : b;
      if (!bDaily) current = session;
    }
    double& dStored = line[static_cast<std::size_t>(i)];
    if (dStored == dValue) continue;
    dStored = dValue;
    if (nResult < 0) nResult = i;
  }
  return nResult;
}

}  // namespace velmar
