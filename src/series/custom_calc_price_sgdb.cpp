#include "series/custom_calc_price_sgdb.h"

#include <fmt/format.h>

#include <algorithm>

#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "logging/silent_error.h"
#include "model/calendar/working_days.h"
#include "platform/clock.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowRefreshNs = 200 * NanosPerMilli;
// A book map is shown over at most this many slots.
constexpr std::int32_t c_nBookMapMaxRange = 5'000;
constexpr std::int32_t c_nMaxDelta = 90'000'000;

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
  return std::max(low, std::min(value, high));
}

}  // namespace

TCustomCalcPriceSGDB::TCustomCalcPriceSGDB(TCalcData& a_Data, bool a_bMain, TFrequencySerieUpdate a_fsuFrequency,
                                           TDateTime a_dtEnd, TDateTime a_dtStart, const TAssetIndexer* a_Indexer,
                                           std::int32_t a_nFactor, std::int32_t a_nOffset, TSerieLevel a_nLevel)
    : m_Dados(&a_Data) {
  m_AssetID = a_Data.AssetID();
  m_Ticker = m_AssetID.strTicker;
  m_bIsDI1Contract = IsDI1Ticker(m_Ticker);
  m_nLevel = a_nLevel;
  m_nOffset = a_nOffset < 2 ? 1 : a_nOffset;
  m_nFactor = a_nFactor < 2 ? 1 : a_nFactor;
  m_DataSerie = a_Data.Registrate(m_nLevel, m_nOffset, m_nFactor, this, a_dtStart, a_dtEnd, a_fsuFrequency, a_bMain);
  const TDataSerieIdentifier& id = m_DataSerie->DataSerieID();
  m_nOffset = id.Offset;
  m_nFactor = id.Factor;
  m_bConsistent = m_DataSerie->Consistent();
  m_nLoadingProgress = m_DataSerie->LoadingProgress();
  m_nRange = std::min(m_nQuotesDefault, GetSize());
  if (a_Indexer) {
    m_AssetIndexer = *a_Indexer;
    SetIndex(a_Indexer->IndexedAsset, true, a_Indexer->itIndexingType, a_Indexer->nAssetMultiplier,
             a_Indexer->nIndexerMultiplier);
  }
  m_nFirst = std::max(GetSize() - m_nRange, 0);
  First();
  // Once registered: a new frequency makes the series recompute its own.
  SetCurrentFrequency(a_fsuFrequency);
}

TCustomCalcPriceSGDB::~TCustomCalcPriceSGDB() {
  Guarded(
      [&] {
        m_AssetIndexer.reset();
        ReleaseIndex();
        if (m_Dados) m_Dados->Unreg(m_DataSerie, this);
        m_DataSerie = nullptr;
        m_dctStrategyCalcs.Release();
        m_dctCachedSessions.clear();
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, "TCustomCalcPriceSGDB.Destroy Error=" + error);
      });
}

TDataSerieIdentifier TCustomCalcPriceSGDB::GetDataSerieID() {
  return m_DataSerie ? m_DataSerie->DataSerieID() : TCustomCalcSGDB::GetDataSerieID();
}

// Reading the item at the cursor.

TDateTime TCustomCalcPriceSGDB::GetDate() { return m_DataSerie ? m_DataSerie->GetDate(m_nIndex) : 0; }

TQuoteIdentifier TCustomCalcPriceSGDB::GetQuoteID() {
  return m_DataSerie ? m_DataSerie->GetQuoteID(m_nIndex) : TQuoteIdentifier{};
}

std::int32_t TCustomCalcPriceSGDB::GetSize() { return m_DataSerie ? m_DataSerie->GetSize() : 0; }

TQuoteIdentifier TCustomCalcPriceSGDB::GetLastTrade() {
  return m_DataSerie ? m_DataSerie->LastTrade() : TQuoteIdentifier{0, 0};
}

// Cursor.

void TCustomCalcPriceSGDB::SetnIndice(std::int32_t Value) {
  m_nIndex = Value;
  AtualizaIndexIndex();
}

void TCustomCalcPriceSGDB::First() {
  m_nIndex = m_nFirst;
  AtualizaIndexIndex();
}

void TCustomCalcPriceSGDB::NextAll() {
  m_nIndex = std::max(GetSize() - 1, 0);
  AtualizaIndexIndex();
}

void TCustomCalcPriceSGDB::PriorAll() {
  m_nIndex = 0;
  AtualizaIndexIndex();
}

bool TCustomCalcPriceSGDB::HasNext() { return m_nIndex < GetSize() - 1; }

bool TCustomCalcPriceSGDB::Next() {
  if (m_nIndex >= GetSize() - 1) return false;
  ++m_nIndex;
  AtualizaIndexIndex();
  return true;
}

bool TCustomCalcPriceSGDB::Prior() {
  if (m_nIndex <= 0) return false;
  --m_nIndex;
  AtualizaIndexIndex();
  return true;
}

std::int32_t TCustomCalcPriceSGDB::NextN(std::int32_t a_nOffset) {
  if (a_nOffset <= 0) return 0;
  const std::int32_t nFrom = m_nIndex;
  m_nIndex = std::max(std::min<std::int64_t>(std::int64_t{m_nIndex} + a_nOffset, GetSize() - 1), std::int64_t{0});
  AtualizaIndexIndex();
  return m_nIndex - nFrom;
}

std::int32_t TCustomCalcPriceSGDB::PriorN(std::int32_t a_nOffset) {
  if (a_nOffset <= 0) return 0;
  const std::int32_t nFrom = m_nIndex;
  m_nIndex = std::max(m_nIndex - std::min(a_nOffset, m_nIndex), 0);
  AtualizaIndexIndex();
  return nFrom - m_nIndex;
}

bool TCustomCalcPriceSGDB::GoToIndex(std::int32_t nIndex) {
  if (nIndex < 0 || nIndex >= GetSize()) return false;
  m_nIndex = nIndex;
  AtualizaIndexIndex();
  return true;
}

bool TCustomCalcPriceSGDB::GoToQuoteID(const TQuoteIdentifier& a_QuoteID) {
  if (!m_DataSerie) return false;
  std::int32_t nPos = 0;
  const bool bFound = m_DataSerie->IndexOf(a_QuoteID, nPos);
  m_nIndex = std::max(nPos, 0);
  AtualizaIndexIndex();
  return bFound;
}

bool TCustomCalcPriceSGDB::DeltaBetweenFirstData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& nDelta) {
  std::int32_t nPos = 0;
  const bool bFound = m_DataSerie && m_DataSerie->IndexOf(Data, nTradeNumber, nPos);
  if (!bFound) nPos = std::max(nPos, 0);
  nDelta = nPos - m_nFirst;
  return bFound;
}

bool TCustomCalcPriceSGDB::DeltaBetweenActualData(TDateTime Data, std::uint32_t nTradeNumber, std::int32_t& nDelta) {
  std::int32_t nPos = 0;
  const bool bFound = m_DataSerie && m_DataSerie->IndexOf(Data, nTradeNumber, nPos);
  if (!bFound) nPos = std::max(nPos, 0);
  nDelta = Clamp(nPos - m_nIndex, -c_nMaxDelta, c_nMaxDelta);
  return bFound;
}

// Window.

// A change at most this far past the window's end still moves the window to the end.
std::int32_t TCustomCalcPriceSGDB::EndMargin() const { return m_nLevel == TSerieLevel::lvBookMap ? 40 : 5; }

void TCustomCalcPriceSGDB::SetRange(std::int32_t Value) {
  if (m_nLevel == TSerieLevel::lvBookMap)
    Value = Value > c_nBookMapMaxRange - 1 ? c_nBookMapMaxRange : std::max(Value, 2);
  const std::int32_t nSize = GetSize();
  if (Value >= nSize) {
    Value = nSize;
  } else if (Value <= 0) {
    Value = 1;
  }
  m_nFirst = std::max(m_nFirst + m_nRange - Value, 0);
  m_nRange = Value;
  if (m_nFirst + m_nRange < nSize && nSize <= m_nFirst + m_nRange + 5) m_nFirst = nSize - m_nRange;
  RefreshIndexMultiply();
}

void TCustomCalcPriceSGDB::SetFirstIndex(std::int32_t Value) {
  if (Value < 0 || Value + m_nRange > GetSize()) return;
  m_nFirst = Value;
  RefreshIndexMultiply();
}

void TCustomCalcPriceSGDB::SetViewInterval(const TQuoteIdentifier& a_qidFirst, const TQuoteIdentifier& a_qidLast,
                                           bool bCalcAll) {
  if (!m_DataSerie) return;
  std::int32_t nFirst = 0;
  std::int32_t nLast = 0;
  if (!m_DataSerie->IndexOf(a_qidFirst, nFirst)) ++nFirst;
  m_DataSerie->IndexOf(a_qidLast, nLast);
  nLast = std::max(nLast, nFirst);
  nFirst = std::max(nFirst, 0);
  nLast = std::min(nLast, GetSize() - 1);
  nFirst = std::min(nFirst, nLast);
  m_nFirst = nFirst;
  m_nRange = nLast - nFirst + 1;
  if (!bCalcAll) return;
  m_nMaxPriceIndex = m_nMinPriceIndex = m_nMaxVolumeIndex = m_nMaxQuantidadeIndex = 0;
  RefreshIndexMultiply();
  AtualizaIndexIndex();
}

void TCustomCalcPriceSGDB::AlignToEnd(std::int32_t nMargin) {
  const std::int32_t nSize = GetSize();
  if (m_nFirst + m_nRange < nSize && nSize <= m_nFirst + m_nRange + nMargin) m_nFirst = nSize - m_nRange;
}

// The window never starts before the series or holds more than the series.
void TCustomCalcPriceSGDB::ShrinkWindow() {
  const std::int32_t nSize = GetSize();
  m_nFirst = std::max(m_nFirst, 0);
  if (m_nRange > nSize) {
    m_nRange = std::min(m_nQuotesDefault, nSize);
    m_nFirst = std::max(std::min(m_nFirst, nSize - m_nRange), 0);
  }
}

void TCustomCalcPriceSGDB::ReleaseMemory() {
  if (!m_DataSerie) return;
  if (TPageDataSerie* serie = m_DataSerie->Serie()) serie->ReleaseMemory();
}

// Refreshes.

void TCustomCalcPriceSGDB::RefreshData(bool bForce, std::int32_t nStart, TDataChangeAction a_atType,
                                       std::int32_t a_nExtra) {
  const TStopwatch stopwatch;
  const std::int32_t nSize = GetSize();
  if (m_nRange == 0) m_nRange = std::min(m_nQuotesDefault, nSize);
  const std::int32_t nTest = m_bIndexed ? nSize : nStart;
  if (bForce || nTest <= m_nFirst + m_nRange + EndMargin()) m_nFirst = nSize - m_nRange;
  ShrinkWindow();
  First();
  RefreshIndexMultiply();
  Reset();
  nStart = std::min(nStart, nSize - 1);
  TCustomCalcSGDB::NotificaNewData(nStart, 0, a_atType, a_nExtra);
  m_bHistoric = false;
  if (const std::int64_t ns = stopwatch.ElapsedNanos(); ns >= c_nSlowRefreshNs) {
    LogCalcPerformance(fmt::format("TCustomCalcPriceSGDB.RefreshData: {} | {} | {}/{} Processed:{} Notifiables:{}",
                                   GetDataSerieID().ToString(), ChangeActionToStr(a_atType), nStart, nSize,
                                   nSize - nStart, GetNotifiableCount()),
                       ns);
  }
}

void TCustomCalcPriceSGDB::RefreshData(bool bForce, const TQuoteIdentifier& a_qidStart, TDataChangeAction a_atType,
                                       std::int32_t a_nExtra) {
  const TStopwatch stopwatch;
  std::int32_t nPos = 0;
  if (m_DataSerie) m_DataSerie->IndexOf(a_qidStart, nPos);
  nPos = std::max(nPos, 0);
  RefreshData(bForce, nPos, a_atType, a_nExtra);
  if (const std::int64_t ns = stopwatch.ElapsedNanos(); ns >= c_nSlowRefreshNs) {
    const std::int32_t nSize = GetSize();
    LogCalcPerformance(fmt::format("TCustomCalcPriceSGDB.RefreshData: {} | {} | {} | {}/{} Processed:{} Notifiables:{}",
                                   GetDataSerieID().ToString(), a_qidStart.ToString(), ChangeActionToStr(a_atType),
                                   nPos, nSize, nSize - nPos, GetNotifiableCount()),
                       ns);
  }
}

void TCustomCalcPriceSGDB::RefreshData() {
  AlignToEnd(EndMargin());
  ShrinkWindow();
  First();
  RefreshIndexMultiply();
  Reset();
  TCustomCalcSGDB::NotificaNewData(0, 0, TDataChangeAction::caNothing, 0);
}

void TCustomCalcPriceSGDB::RefreshData(TSerieLevel a_nLevel, std::int32_t a_nOffset, std::int32_t a_nFactor) {
  const bool bChanged = a_nLevel != m_nLevel || a_nOffset != m_nOffset || a_nFactor != m_nFactor;
  m_nLevel = a_nLevel;
  if (bChanged) {
    const std::int32_t nSize = GetSize();
    m_nRange = std::min(m_nQuotesDefault, nSize);
    m_nFirst = nSize - m_nRange;
  }
  First();
  RefreshIndexMultiply();
  Reset();
  TCustomCalcSGDB::NotificaNewData(0, 0, TDataChangeAction::caNothing, 0);
}

void TCustomCalcPriceSGDB::RefreshConsistency(bool bConsistent) {
  TCustomCalcSGDB::RefreshConsistency(bConsistent);
  RequestCandlesNeeded();
}

// Bar closes: the series reports them only to views that asked.

void TCustomCalcPriceSGDB::AddCandleCloseNotifiable(ICandleCloseNotifiable* a_Notifiable) {
  if (m_DataSerie && !HasCandleCloseNotifiables()) m_DataSerie->AddCandleCloseSGDB(this);
  TCustomCalcSGDB::AddCandleCloseNotifiable(a_Notifiable);
}

void TCustomCalcPriceSGDB::RemoveCandleCloseNotifiable(const ICandleCloseNotifiable* a_Notifiable) {
  TCustomCalcSGDB::RemoveCandleCloseNotifiable(a_Notifiable);
  if (m_DataSerie && !HasCandleCloseNotifiables()) m_DataSerie->RemoveCandleCloseSGDB(this);
}

}  // namespace velmar
