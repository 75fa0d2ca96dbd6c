/*
 * Keeps running sums of quantity and volume over a window of minute bars and derives the preview
 * from them. The constructor registers with its own bar view and sends a first value; from then on
 * OnNewData drives the updates. It takes the server's settlement if there is one, and otherwise
 * has CreateValue rebuild the window or UpdateValue shift it. UpdateValue works from differences,
 * so it relies on the sums and the remembered first and last bars that the previous computation
 * left.
 */
#include "calc/calc_adjustment_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/globals.h"
#include "core/number_utils.h"
#include "loaders/base_data_loader.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowCreateNs = 500'000'000;

// Dates count in days, so 10 minutes are 10 / 1440, about 0.0069.
TDateTime Minutes(std::int32_t nMinutes) { return nMinutes / 1'440.0; }

}  // namespace

std::unique_ptr<TCalcAdjustmentData> TCalcAdjustmentData::Create(TCalcAsset& Asset) {
  if (!Asset.CalcData()) return nullptr;
  return std::make_unique<TCalcAdjustmentData>(Asset);
}

TCalcAdjustmentData::TCalcAdjustmentData(TCalcAsset& Asset)
    : m_Asset(Asset),
      m_pdbData(std::make_unique<TCustomCalcPriceSGDB>(*Asset.CalcData(), false, TFrequencySerieUpdate::fsuRealTime,
                                                       nullptr, 1, 1, TSerieLevel::lvMinute)) {
  m_pdbData->SetCalcMaxMin(false);
  m_pdbData->AddNotifiable(this, 0);
  const TMarketSession session = m_Asset.GetMarketSession(GetServerDateTime(m_Asset.Replay()), true);
  const TDateTime dtEnd = session.GetCloseTime();
  m_nHour = HourOf(dtEnd);
  m_nMinute = MinuteOf(dtEnd);
  const std::string& ticker = m_Asset.Ticker();
  m_nInterval = ticker.starts_with("WIN") || ticker.starts_with("IND") ? 15 : 10;
  if (const double dAjuste = m_Asset.Quote().GetAjuste(); dAjuste > 0) {
    m_dAdjustPrice = dAjuste;
    m_bPreview = false;
  } else {
    CreateValue();
  }
  SendValue();
}

void TCalcAdjustmentData::SendValue() const {
  if (TBaseDataLoader* main = g_DataLoader) main->AddAdjustmentDataSafe(m_Asset.AssetID(), m_bPreview, m_dAdjustPrice);
}

TCalcAdjustmentData::~TCalcAdjustmentData() { m_pdbData->RemoveNotifiable(this, true); }

TDateTime TCalcAdjustmentData::WindowEnd(TDateTime dtDate) const {
  return std::floor(dtDate) + EncodeTime(m_nHour, m_nMinute, 0, 0);
}

// Volume by quantity by contract size: a volume of 1,000,000 in 50 contracts with a multiplier of
// 10 gives 2000. Without quantity or multiplier the result is 0, which avoids a division by zero.
double TCalcAdjustmentData::Preview() const {
  const double dMultiplier = m_pdbData->ContractMult();
  if (m_nQtySum == 0 || dMultiplier == 0) return 0;
  return m_nVolSum / static_cast<double>(m_nQtySum) / dMultiplier;
}

bool TCalcAdjustmentData::TakePreview() {
  const double dPreview = Preview();
  if (dPreview == m_dAdjustPrice) return false;
  m_dAdjustPrice = dPreview;
  m_bPreview = true;
  return true;
}

void TCalcAdjustmentData::AddBar(std::int64_t nSign) {
  m_nQtySum += nSign * m_pdbData->Quantidade();
  m_nVolSum += static_cast<double>(nSign) * m_pdbData->Volume();
}

// The whole window again: from the last bar before the close back by the window's length.
bool TCalcAdjustmentData::CreateValue() {
  const TStopwatch stopwatch;
  TCustomCalcPriceSGDB& bars = *m_pdbData;
  bars.NextAll();
  const TQuoteIdentifier qidEnd{WindowEnd(bars.GetDate()), 0};
  // A bar stamped at the close is already outside the window, so the cursor goes back to before
  // it.
  if (CompareQuoteID(bars.GetQuoteID(), qidEnd) >= 0) bars.GoToQuoteID(qidEnd.Prior());
  const TDateTime dtStart = bars.GetDate() - Minutes(m_nInterval);
  m_nVolSum = 0;
  m_nQtySum = 0;
  m_dtAdjustment = std::floor(bars.GetDate());
  // The first bar at or after the start; a start before the series begins at its first bar.
  std::int32_t nFirst = 0;
  if (!bars.GetIndex(dtStart, nFirst) && nFirst >= 0) ++nFirst;
  const std::int32_t nDelta = std::max(nFirst, 0) - bars.CurrIndex();
  // Remembers how much of the last bar is in the sums, because that bar can still grow.
  m_qidLast = bars.GetQuoteID();
  m_nQtyLast = bars.Quantidade();
  m_nVolLast = bars.Volume();
  if (nDelta != std::numeric_limits<std::int32_t>::min()) {
    bool bReachedFirst = false;
    // Both ends count, hence the + 1: with a bar each minute, the last at 17:54 and an interval of
    // 10, the start is 17:44, nDelta is -10 and 11 bars are added.
    for (std::int64_t n = std::abs(std::int64_t{nDelta}) + 1; n > 0; --n) {
      AddBar(1);
      if (!bars.Prior()) {
        bReachedFirst = true;
        break;
      }
    }
    // The loop ends one bar before the window, unless the series ran out. Stepping forward again
    // puts the cursor on the first bar that was counted.
    if (!bReachedFirst) bars.Next();
  }
  m_qidFirst = bars.GetQuoteID();
  const bool bChanged = TakePreview();
  if (const std::int64_t ns = stopwatch.ElapsedNanos(); ns > c_nSlowCreateNs) {
    LogCalcPerformance(fmt::format("TCalcAdjustmentData.CreateValue : Delta:{} Start:{} First:{}", nDelta,
                                   DateTimeToStr(dtStart), m_qidFirst.ToString()),
                       ns);
  }
  return bChanged;
}

// New bars join the window and the oldest leave it.
bool TCalcAdjustmentData::UpdateValue() {
  TCustomCalcPriceSGDB& bars = *m_pdbData;
  bars.GoToQuoteID(m_qidLast);
  const TDateTime dtEnd = WindowEnd(bars.GetDate());
  // Adds just the growth since the last count: with 300 contracts counted and 340 now, 40 join the
  // sum.
  m_nQtySum += bars.Quantidade() - m_nQtyLast;
  m_nVolSum += bars.Volume() - m_nVolLast;
  bool bMoved = false;
  while (bars.Next() && CompareDateTimeMS(bars.GetDate(), dtEnd) < 0 && std::floor(bars.GetDate()) == m_dtAdjustment) {
    AddBar(1);
    m_qidLast = bars.GetQuoteID();
    m_nQtyLast = 0;
    m_nVolLast = 0;
    bMoved = true;
  }
  m_nQtyLast = bars.Quantidade();
  m_nVolLast = bars.Volume();
  if (bMoved) {
    // The window's start moves with its last bar. When that goes from 17:50 to 17:51 with an
    // interval of 10, the start goes from 17:40 to 17:41, and the 17:40 bar is subtracted.
    bars.GoToQuoteID(m_qidFirst);
    const TDateTime dtStart = m_qidLast.dtDate - Minutes(m_nInterval);
    while (CompareDateTimeMS(bars.GetDate(), dtStart) < 0) {
      AddBar(-1);
      if (!bars.Next()) break;
    }
    m_qidFirst = bars.GetQuoteID();
  }
  if (Preview() == m_dAdjustPrice || CompareDateTimeMS(bars.GetDate(), dtEnd) >= 0) return false;
  return TakePreview();
}

void TCalcAdjustmentData::OnNewData(TCustomCalcSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t) {
  const double dAjuste = m_Asset.Quote().GetAjuste();
  if (dAjuste > 0) {
    // The log entry needs a difference at the asset's price digits, while the value below follows
    // any difference.
    if (!SameValueDigits(-m_Asset.FloatDigits(), dAjuste, m_dAdjustPrice)) {
      LogCalcPerformance(
          fmt::format("#Log#AdjustBMF TCalcAdjustmentData.OnNewData: Ajuste recebido do servidor - "
                      "AssetID={} Ajuste={}",
                      m_Asset.AssetID().ToString(), dAjuste));
    }
    if (dAjuste != m_dAdjustPrice) {
      m_dAdjustPrice = dAjuste;
      m_bPreview = false;
      SendValue();
    }
    return;
  }
  using enum TDataChangeAction;
  // The newest bar tells the day: the cursor still stands where the last computation left it.
  m_pdbData->NextAll();
  // Shifting is right only while the bars already counted stay as they are, so another day, a
  // deletion, an insertion, a full reload or a change from the first bar on rebuilds the window.
  if (std::floor(m_pdbData->GetDate()) != m_dtAdjustment || IsOneOf(a_atType, caDeleted, caInserted, caFull) ||
      a_nStart == 0) {
    if (CreateValue()) SendValue();
  } else if (UpdateValue()) {
    SendValue();
  }
}

}  // namespace velmar
