#include "indicators/partner/zorvik_calc_sgdb.h"

#include <algorithm>
#include <cstdlib>

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/progress_steps.h"
#include "indicators/partner/partner_support.h"
#include "model/market/serie_items.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

TDateTime MinuteStart(TDateTime dtDate) { return RecodeTime(dtDate, HourOf(dtDate), MinuteOf(dtDate), 0, 0); }

// A trade opens a record of its own once the side's newest record lies in an earlier minute, hour or day.
bool OpensRecord(TDateTime dtNewest, TDateTime dtTrade) {
  return MinuteOf(dtNewest) < MinuteOf(dtTrade) || HourOf(dtNewest) < HourOf(dtTrade) ||
         DayOf(dtNewest) < DayOf(dtTrade);
}

}  // namespace

TZorvikCalcSGDB::TZorvikCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itZorvik, a_pdbData, std::move(lstParams), 1, 0, false) {
  if (a_pdbData) m_AssetID = a_pdbData->AssetID();
  TCalcIndicatorManager* manager = a_pdbData ? FindCalcIndicatorManager(m_AssetID) : nullptr;
  if (manager) m_pdbPrice = manager->RequestPriceSGDB(TSerieLevel::lvTrade, 1, 1, nullptr, false);
  if (!m_pdbPrice) return;
  m_pdbPrice->SetCalcMaxMin(false);
  m_pdbPrice->AddNotifiable(this, 0);
  m_dtLast = m_pdbPrice->GetDate();
}

// The asset and its manager may have gone first; then there is nothing to give back.
TZorvikCalcSGDB::~TZorvikCalcSGDB() {
  if (!m_pdbPrice) return;
  m_pdbPrice->RemoveNotifiable(this, true);
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_AssetID)) manager->UnrequestPriceSGDB(m_pdbPrice);
}

void TZorvikCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_nOffset = 0;
  if (const ParamRec* p = FindParam("nOffset")) m_nOffset = p->AsInteger();
}

// Only the trade series' news counts, and the first calculation that the calculator asks of itself; a new trade after
// those counted is added, anything else counts all again.
void TZorvikCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction, std::int32_t) {
  if (!Sender || (Sender != m_pdbPrice && Sender != this)) return NotificaProgress(100);
  if (a_nStart != 0 && a_nStart >= m_nLastSize && m_nLastSize != 0) {
    CreateIndicatorValuesRT(a_nStart);
  } else {
    CreateIndicatorValues();
  }
}

// The window starts nOffset minutes before the minute of the last trade. Its first trade is the first one at or after
// that moment: the cursor stands on the trade before it, or on the first trade when none comes before.
std::int32_t TZorvikCalcSGDB::GoToWindowStart() {
  m_pdbPrice->NextAll();
  m_dtDate = IncSecond(MinuteStart(m_pdbPrice->GetDate()), -60 * static_cast<std::int64_t>(m_nOffset));
  std::int32_t nDelta = 0;
  m_pdbPrice->DeltaBetweenActualData(m_dtDate, nDelta);
  m_pdbPrice->PriorN(std::abs(nDelta));
  if (m_pdbPrice->GetDate() < m_dtDate) m_pdbPrice->Next();
  return m_pdbPrice->GetActualIndex();
}

// A trade counts into the side's newest record, or the one before when the newest is of a later minute.
void TZorvikCalcSGDB::AddToSide(std::vector<AgressorInfoRec>& Records, std::int64_t& nTotal, TDateTime dtTrade,
                                std::int64_t nQtd) {
  nTotal += nQtd;
  if (Records.empty() || OpensRecord(Records.back().dtDate, dtTrade)) Records.push_back({0, MinuteStart(dtTrade)});
  const bool bBefore = Records.size() >= 2 && Records.back().dtDate > dtTrade;
  Records[Records.size() - (bBefore ? 2 : 1)].nSum += nQtd;
}

void TZorvikCalcSGDB::AddTrade() {
  const TTradeType type = m_pdbPrice->GetTradeType();
  if (IsOffExchangeTradeType(type)) return;
  if (type == TTradeType::ttBuyer) {
    AddToSide(m_arInfoBuy, m_nAgressorBuy, m_pdbPrice->GetDate(), m_pdbPrice->Quantidade());
  } else if (type == TTradeType::ttSeller) {
    AddToSide(m_arInfoSell, m_nAgressorSell, m_pdbPrice->GetDate(), m_pdbPrice->Quantidade());
  }
}

void TZorvikCalcSGDB::DropOldMinutes(std::vector<AgressorInfoRec>& Records, std::int64_t& nTotal, TDateTime dtFirst) {
  for (std::size_t k = Records.size(); k-- > 0;) {
    const TDateTime dtRecord = Records[k].dtDate;
    if (MinuteOf(dtRecord) < MinuteOf(dtFirst) || HourOf(dtRecord) < HourOf(dtFirst)) {
      nTotal -= Records[k].nSum;
      Records.erase(Records.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
}

void TZorvikCalcSGDB::DropOldMinutes(TDateTime dtFirst) {
  DropOldMinutes(m_arInfoBuy, m_nAgressorBuy, dtFirst);
  DropOldMinutes(m_arInfoSell, m_nAgressorSell, dtFirst);
}

void TZorvikCalcSGDB::CreateIndicatorValues() {
  m_nAgressorBuy = m_nAgressorSell = 0;
  m_arInfoBuy.clear();
  m_arInfoSell.clear();
  const std::int32_t nSize = m_pdbPrice ? m_pdbPrice->GetSize() : 0;
  if (nSize > 0) {
    const TCursorGuard guard(m_pdbPrice);
    const std::int32_t nFirst = GoToWindowStart();
    const AgressorInfoRec first{0, MinuteStart(m_pdbPrice->GetDate())};
    m_arInfoBuy.assign(1, first);
    m_arInfoSell.assign(1, first);
    const std::int32_t nCount = nSize - nFirst;
    TProgressSteps progress(this, 0, 100);
    for (std::int32_t k = 0; k < nCount; ++k) {
      AddTrade();
      progress.Report(k, nCount + 1);
      if (!m_pdbPrice->Next()) break;
    }
    m_dtLast = m_dtDate;
  }
  m_nLastSize = nSize;
  NotificaProgress(100);
}

// The new trades are walked from the last one back; the minutes that left the window are then taken off, or, when the
// window moved into another day, everything is counted again.
std::int32_t TZorvikCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  const std::int32_t nSize = m_pdbPrice ? m_pdbPrice->GetSize() : 0;
  if (nSize <= 0) return 0;
  bool bFull = false;
  {
    const TCursorGuard guard(m_pdbPrice);
    const std::int32_t nFirst = GoToWindowStart();
    const TDateTime dtFirst = m_pdbPrice->GetDate();
    const std::int32_t nStart = std::max(a_nStart, nFirst);
    m_pdbPrice->NextAll();
    const AgressorInfoRec last{0, MinuteStart(m_pdbPrice->GetDate())};
    if (m_arInfoBuy.empty()) m_arInfoBuy.push_back(last);
    if (m_arInfoSell.empty()) m_arInfoSell.push_back(last);
    for (std::int32_t i = nSize - 1; i >= nStart; --i) {
      AddTrade();
      if (!m_pdbPrice->Prior()) break;
    }
    m_nLastSize = nSize;
    if (m_dtDate > m_dtLast) {
      bFull = DateOf(m_dtDate) > DateOf(m_dtLast);
      if (!bFull) {
        DropOldMinutes(dtFirst);
        m_dtLast = m_dtDate;
      }
    }
  }
  if (bFull) CreateIndicatorValues();
  return 0;
}

}  // namespace velmar
