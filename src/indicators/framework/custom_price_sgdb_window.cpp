// The moving parts of a price view: its visible window and the user's position, the refreshes that its data sends,
// the extremes of the window, changes of level, index source and frequency, and requests for older history.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/translator.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "loaders/asset_data.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/working_days.h"
#include "model/market/exchange_manager.h"
#include "model/ports/data_manager.h"
#include "model/session/result_codes.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "series/serie_rules.h"

namespace velmar {
namespace {

constexpr std::string_view c_strUnit = "CustomPriceSGDBU";
constexpr std::string_view c_strDollar = "DOLPT";
// No desktop here: the extremes are sampled as for a screen of the narrowest width that counts.
constexpr std::int32_t c_nMinSampleWidth = 1'000;
constexpr std::int32_t c_nBookMapMostRange = 5'000;
constexpr std::int32_t c_nBookMapLeastRange = 2;
// A window that ends this close to the series' end follows it.
constexpr std::int32_t c_nEndMargin = 5;
constexpr std::int64_t c_nSlowRefresh = NanosPerSecond;
constexpr std::int64_t c_nSlowScan = 500 * NanosPerMilli;

bool IsDailyToYearly(TSerieLevel level) { return IsDailyOrLongerLevel(level); }

// The asking view as the log names it: its class and series.
std::string SenderText(const TCustomSGDB& Sender) {
  return GetInterfaceClassName(&Sender) + " " + const_cast<TCustomSGDB&>(Sender).GetDataSerieID().ToString();
}

// What comes between the series and the range of a request's log line.
std::string SenderPart(const TCustomSGDB* Sender) {
  return Sender ? " | Sender=" + SenderText(*Sender) + " Start=" : " | Start=";
}

}  // namespace

// Building blocks.

void TCustomPriceSGDB::ShowLastBars() {
  m_nFirst = std::max(GetSize() - m_nRange, 0);
  m_qidUserID = TQuoteIdentifier::Invalid();
}

void TCustomPriceSGDB::FitRangeToCount() {
  if (!m_Dados) return;
  const std::int32_t nCount = GetSize();
  if (nCount < m_nRange) m_nRange = QuotesDef() < nCount ? QuotesDef() : nCount;
}

void TCustomPriceSGDB::SaveUserPosition() {
  const std::int32_t nCount = GetSize();
  const std::int32_t i = m_nFirst < 1 ? 0 : m_nFirst;
  m_qidUserID = m_Dados ? m_Dados->GetQuoteID(i, m_RegID) : TQuoteIdentifier::Invalid();
  if (nCount - m_nRange < 0 || i == nCount - m_nRange) m_qidUserID = TQuoteIdentifier::Invalid();
}

void TCustomPriceSGDB::UpdateUserFirstAndLast(std::int32_t nFirst) {
  if (!m_Dados) return;
  m_qidUserFirst = m_Dados->GetQuoteID(nFirst, m_RegID);
  if (nFirst + m_nRange < GetSize() - 1) {
    m_qidUserLast = m_Dados->GetQuoteID(nFirst + m_nRange, m_RegID);
  } else {
    m_qidUserLast = TQuoteIdentifier::Invalid();
  }
}

void TCustomPriceSGDB::ResetMaxMinIndex() { m_nMaxPriceIndex = m_nMinPriceIndex = 0; }

void TCustomPriceSGDB::NotifyRangeAndDataChange(RangeChangeType a_Type, bool bUserChange) {
  m_bFromRangeChange = true;
  try {
    NotificaRange(a_Type);
    NotificaDataChange(bUserChange);
  } catch (...) {
    m_bFromRangeChange = false;
    throw;
  }
  m_bFromRangeChange = false;
}

// The window.

void TCustomPriceSGDB::SetRange(std::int32_t Value) {
  if (!m_Dados) return;
  const std::int32_t nCount = GetSize();
  const std::int32_t old = m_nRange;
  m_nRangeTemp = Value;
  if (m_nLevel == TSerieLevel::lvBookMap) Value = std::clamp(Value, c_nBookMapLeastRange, c_nBookMapMostRange);
  m_nRange = Value >= nCount ? nCount : Value <= 0 ? 1 : Value;

  const std::int32_t oldFirst = m_nFirst;
  if (old != 0) m_nFirst = m_nFirst + old - m_nRange;
  m_nFirst = std::max(m_nFirst, 0);
  if (m_nFirst + m_nRange < nCount && nCount <= m_nFirst + m_nRange + c_nEndMargin) m_nFirst = nCount - m_nRange;

  SaveUserPosition();
  UpdateUserFirstAndLast(m_nFirst);
  CalcMaxMin(0);
  NotifyRangeAndDataChange(RangeChangeType::rcUserChange, true);
  if (m_nFirst == 0 && oldFirst != 0) RequestSerieFurther(this);
}

void TCustomPriceSGDB::SetFirstIndex(std::int32_t Value) {
  if (Value < 0 && m_nFirst > 0) Value = 0;
  if (Value >= 0 && m_Dados && Value != m_nFirst) {
    const std::int32_t nCount = GetSize();
    // A range wider than the series would put the first bar before bar 0.
    if (nCount < Value + m_nRange) Value = std::max(nCount - m_nRange, 0);
    const std::int32_t oldFirst = m_nFirst;
    m_nFirst = Value;
    SaveUserPosition();
    CalcMaxMin(m_nFirst);
    if (m_nLevel == TSerieLevel::lvBookMap) NotifyRangeAndDataChange(RangeChangeType::rcUserChange, true);
    NotificaDataChange(true);
    if (m_nFirst == 0 && oldFirst != 0) RequestSerieFurther(this);
  }
  UpdateUserFirstAndLast(m_nFirst);
}

void TCustomPriceSGDB::MoveBy(std::int32_t a_nCount) {
  const std::int32_t nCount = GetSize();
  std::int32_t t = m_nFirst + a_nCount;
  if (t < 0) {
    t = 0;
  } else if (nCount < t + m_nRange) {
    t = std::max(nCount - m_nRange, 0);
  }
  m_nFirst = t;
  if (nCount < m_nFirst + m_nRange) {
    m_nRange = nCount - m_nFirst;
    NotificaRange(RangeChangeType::rcUserChange);
  }
  ResetMaxMinIndex();
  CalcMaxMin(0);
  NotificaDataChange(true);
}

// Refreshes from the data.

void TCustomPriceSGDB::RefreshData() {
  const std::int32_t nCount = GetSize();
  if (m_nRange + m_nFirst + c_nEndMargin >= nCount) m_nFirst = std::max(nCount - m_nRange, 0);
  NotifyBeforeRefreshData();
  FitRangeToCount();
  First();
  CalcMaxMin(0);
  NotificaNewData(0, TDataChangeAction::caNothing);
  NotifyRangeAndDataChange(RangeChangeType::rcNone, true);
}

void TCustomPriceSGDB::RefreshData(bool bGoToEnd, std::int32_t a_nStart, TDataChangeAction a_atType) {
  const std::int32_t oldRange = m_nRange;
  const TStopwatch watch;
  const std::int32_t nCount = GetSize();
  if (m_nRange == 0) m_nRange = m_nQuotesDefault < nCount ? m_nQuotesDefault : nCount;

  if (m_nFirst == 0 && nCount == m_nRange + 1 && nCount <= 10) {
    m_nRange = nCount;
  } else if (m_qidBeforeRequest.IsValid()) {
    std::int32_t index = 0;
    m_Dados->IndexOf(m_RegID, m_qidBeforeRequest, index);
    m_nFirst = index;
    m_qidBeforeRequest = TQuoteIdentifier::Invalid();
  } else if (m_qidUserID.IsValid() && m_qidUserID.dtDate != 0) {
    std::int32_t index = 0;
    m_Dados->IndexOf(m_RegID, m_qidUserID, index);
    m_nFirst = index;
  } else if (bGoToEnd || m_nRange + m_nFirst + c_nEndMargin >= a_nStart) {
    m_nFirst = nCount - m_nRange;
  }

  m_nFirst = std::max(m_nFirst, 0);
  FitRangeToCount();
  First();
  CalcMaxMin(a_nStart);
  if (a_nStart >= nCount) a_nStart = nCount - 1;
  NotificaNewData(a_nStart, a_atType);
  if (m_nRange == oldRange) {
    NotificaDataChange(bGoToEnd);
  } else {
    NotifyRangeAndDataChange(RangeChangeType::rcNone, true);
  }

  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowRefresh) {
    AppendLogPerformance(fmt::format("TCustomPriceSGDB.RefreshData: {} | {}/{} | Processed:{} Notifiables:{}",
                                     SerieText(), a_nStart, nCount, nCount - a_nStart, NotifiableCount()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TCustomPriceSGDB::RefreshProgress() {
  NotificaLoadingProgress();
  const std::int32_t nCount = GetSize();
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (GetLoadingProgress() != 100 || !exchanges || !exchanges->IsReplay(m_AssetID) || nCount < 2 ||
      m_nRangeTemp <= m_nRange) {
    return;
  }
  m_nRange = std::min(QuotesDef(), nCount);
  ShowLastBars();
  First();
  ResetMaxMinIndex();
  CalcMaxMin(0);
  NotifyRangeAndDataChange(RangeChangeType::rcIntervalChange, true);
}

std::int32_t TCustomPriceSGDB::GetLoadingProgress() {
  if (!m_Dados) return 0;
  std::int32_t progress = 100;
  Guarded([&] { progress = m_Dados->GetLoadingProgress(m_RegID); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(this, "TCustomPriceSGDB.GetLoadingProgress Error= " + error);
            progress = 100;
          });
  return progress;
}

void TCustomPriceSGDB::RefreshConsistency(bool bConsistent) {
  if (bConsistent == m_bConsistent) return;
  m_bConsistent = bConsistent;
  NotificaDataConsistent();
}

void TCustomPriceSGDB::AddRefreshDataNotifiable(ISGDBBeforeRefreshData* a_Notifiable) {
  if (!m_lstBeforeRefreshData) m_lstBeforeRefreshData.emplace();
  if (std::ranges::any_of(*m_lstBeforeRefreshData, [&](const auto& entry) { return entry.Listener == a_Notifiable; })) {
    return;
  }
  m_lstBeforeRefreshData->push_back({a_Notifiable, GetInterfaceClassName(a_Notifiable)});
}

void TCustomPriceSGDB::RemoveRefreshDataNotifiable(const ISGDBBeforeRefreshData* a_Notifiable) {
  if (m_lstBeforeRefreshData) {
    std::erase_if(*m_lstBeforeRefreshData, [&](const auto& entry) { return entry.Listener == a_Notifiable; });
  }
}

void TCustomPriceSGDB::NotifyBeforeRefreshData() {
  if (!m_lstBeforeRefreshData) return;
  for (std::size_t i = m_lstBeforeRefreshData->size(); i-- > 0;) {
    if (i >= m_lstBeforeRefreshData->size()) continue;
    const TBeforeRefreshEntry entry = (*m_lstBeforeRefreshData)[i];
    const TStopwatch watch;
    Guarded([&] { entry.Listener->BeforeRefreshData(*this); },
            [&](const std::string& error) {
              RemoveRefreshDataNotifiable(entry.Listener);
              TExceptionObject::SilentException(
                  this, "TCustomPriceSGDB.NotifyBeforeRefreshData: " + entry.strName + " | ERROR=" + error);
            });
    if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowScan) {
      AppendLogPerformance("TCustomPriceSGDB.NotifyBeforeRefreshData: " + entry.strName + " |",
                           PerformanceLogType::pltVelmar, elapsed);
    }
  }
}

// Level, index source and frequency.

void TCustomPriceSGDB::SetLevelOffset(TSerieLevel level, std::int32_t offset, std::int32_t factor) {
  std::int32_t nMin = 0;
  std::int32_t nMax = 0;
  GetSerieOffsetLimits(static_cast<std::uint8_t>(level), nMin, nMax);
  offset = std::clamp(offset, nMin, std::max(nMin, nMax));
  if (level == TSerieLevel::lvDay && offset == 1) factor = 1;
  GetSerieFactorLimits(static_cast<std::uint8_t>(level), nMin, nMax);
  factor = std::clamp(factor, nMin, std::max(nMin, nMax));
  Reset();

  const TSerieLevel oldLevel = m_nLevel;
  const std::int32_t oldOffset = m_nOffset;
  const std::int32_t oldFactor = m_nFactor;
  m_nLevel = level;
  m_nFactor = factor < 2 ? 1 : factor;
  m_nOffset = offset;
  if (m_Dados) m_Dados->Reset(m_nLevel, m_nOffset, this, m_RegID, m_nFactor);
  if (m_bIndexed && m_DataSerieIndexer && m_IndexerRegID >= 0) {
    const bool bDaily = m_DataSerieIndexer->AssetID().strTicker == c_strDollar && !IsDailyToYearly(m_nLevel);
    m_DataSerieIndexer->Reset(bDaily ? TSerieLevel::lvDay : m_nLevel, bDaily ? 1 : m_nOffset, this, m_IndexerRegID,
                              bDaily ? 1 : m_nFactor);
    m_nIndexIndex = 0;
  }
  m_qidBeforeRequest = TQuoteIdentifier::Invalid();
  ResetMaxMinIndex();
  RefreshData(oldLevel, oldOffset, oldFactor, 0, 0, level);
  GuardedSilent("TCustomPriceSGDB.SetLevelOffset : ERROR=", [&] { m_dctCachedSessions.clear(); });
}

void TCustomPriceSGDB::ResetRangeAfterLevelChange(TSerieLevel a_nOldLevel, std::int32_t a_nOldOffset,
                                                  std::int32_t a_nOldFactor) {
  const std::int32_t nCount = GetSize();
  if (m_nLevel != TSerieLevel::lvBookMap) {
    SetRange(QuotesDef());
    m_nFirst = std::max(nCount - QuotesDef(), 0);
  } else if (m_nLevel != a_nOldLevel || m_nOffset != a_nOldOffset || m_nFactor != a_nOldFactor) {
    if (nCount - QuotesDef() >= 0) {
      m_nFirst = nCount - QuotesDef();
      m_nRange = QuotesDef();
    } else {
      m_nFirst = 0;
      m_nRange = nCount;
    }
  }
  SaveUserPosition();
}

void TCustomPriceSGDB::RefreshData(TSerieLevel a_nOldLevel, std::int32_t a_nOldOffset, std::int32_t a_nOldFactor,
                                   TDateTime, TDateTime, TSerieLevel a_nNewLevel) {
  m_nLevel = a_nNewLevel;
  ResetRangeAfterLevelChange(a_nOldLevel, a_nOldOffset, a_nOldFactor);
  First();
  CalcMaxMin(0);
  NotificaNewData(0, TDataChangeAction::caNothing);
  NotifyRangeAndDataChange(RangeChangeType::rcIntervalChange, true);
}

void TCustomPriceSGDB::ReleaseIndexSource() {
  if (!m_DataSerieIndexer) return;
  if (m_IndexerRegID >= 0) {
    if (TBaseDataLoader* loader = g_DataLoader) {
      loader->RefreshDataSerieFrequencyDelayed(m_DataSerieIndexer->GetDataSerieID(m_IndexerRegID));
    }
    m_DataSerieIndexer->Unreg(m_IndexerRegID);
  }
  m_IndexerRegID = -1;
  m_DataSerieIndexer = nullptr;
}

void TCustomPriceSGDB::SetIndex(const TAssetIdentifier& AssetID, bool bChangeType, TIndexingType itIndexingType,
                                std::int32_t a_nAssetMultiplier, std::int32_t a_nIndexerMultiplier) {
  if (m_bIndexed) {
    ReleaseIndexSource();
  } else {
    m_bIndexed = true;
  }
  TBaseDataLoader* loader = g_DataLoader;
  // A source that is not loaded is not kept, so that nothing reads a registration of another asset's data.
  TData* source = loader ? loader->GetData(AssetID, true) : nullptr;
  if (!loader || !loader->ExistPaper(AssetID)) return;

  if (source) {
    const TAsset* asset = source->ParentAsset();
    const std::string& segment = asset ? asset->Segmento() : std::string{};
    if (segment == Translate(c_strUnit, "Inflation") || segment == Translate(c_strUnit, "Interest")) {
      m_DataSerieIndexer = nullptr;
    } else {
      m_DataSerieIndexer = source;
      const bool bDaily = AssetID.strTicker == c_strDollar && !IsDailyToYearly(m_nLevel);
      m_IndexerRegID = source->Registrate(bDaily ? TSerieLevel::lvDay : m_nLevel, bDaily ? 1 : m_nOffset,
                                          bDaily ? 1 : m_nFactor, this, 0);
    }
  } else {
    m_bIndexed = false;
  }
  if (bChangeType) m_itIndexingType = itIndexingType;
  m_nAssetMultiplier = a_nAssetMultiplier;
  m_nIndexerMultiplier = a_nIndexerMultiplier;
  m_nIndexIndex = 0;

  NotificaPaperBefore();
  ShowLastBars();
  First();
  ResetMaxMinIndex();
  CalcMaxMin(0);
  NotificaNewData(0, TDataChangeAction::caNothing);
  NotifyRangeAndDataChange(RangeChangeType::rcUserChange, true);
  NotificaPaperAfter();
}

void TCustomPriceSGDB::SetCurrentFrequency(TFrequencySerieUpdate Value) {
  if (Value == m_fsuCurrentFrequency) return;
  AppendLogVelmar("TCustomPriceSGDB.RefreshFrequency: {} | [Change] | OldFrequency={} NewFrequency={}", SerieText(),
                  FrequencySerieUpdateToStr(m_fsuCurrentFrequency), FrequencySerieUpdateToStr(Value));
  m_fsuCurrentFrequency = TFrequencySerieUpdate::fsuRealTime;
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->RefreshDataSerieFrequency(GetDataSerieID());
    if (m_DataSerieIndexer && m_IndexerRegID >= 0) {
      loader->RefreshDataSerieFrequency(m_DataSerieIndexer->GetDataSerieID(m_IndexerRegID));
    }
  }
  NotifyFrequencyChanged();
}

// Extremes of the window.

void TCustomPriceSGDB::CalcMaxMin(std::int32_t start) {
  const TStopwatch watch;
  const std::int32_t step = std::max((m_nRange + c_nMinSampleWidth - 1) / c_nMinSampleWidth, 1);
  if (m_nRange == 0 || !TCustomSGDB::CalcMaxMin()) {
    m_sMaxPrice = m_sMinPrice = 0;
    return;
  }
  const std::int32_t limit = std::min(GetSize(), m_nFirst + m_nRange);
  const std::int32_t nCursor = m_nIndex;

  if (m_bIndexed) {
    m_nIndex = m_nFirst;
    UpdateIndexMultiply();
    AtualizaIndexIndex();
    TMaxMinInfo info;
    GetMaxMinInfo(info);
    m_sMaxPrice = info.Max;
    m_sMinPrice = info.Min;
    for (std::int32_t bar = m_nFirst + 1; bar < limit; bar += step) {
      m_nIndex = bar;
      AtualizaIndexIndex();
      GetMaxMinInfo(info);
      m_sMaxPrice = std::max(m_sMaxPrice, info.Max);
      if (info.Min < m_sMinPrice || std::isnan(m_sMinPrice)) m_sMinPrice = info.Min;
    }
    m_nIndex = nCursor;
    AtualizaIndexIndex();
    if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowScan) {
      AppendLogPerformance(fmt::format("TCustomPriceSGDB.CalcMaxMin: [Indexed] {} First: {} Limit: {} Processed: {}",
                                       SerieText(), m_nFirst, limit, limit - m_nFirst),
                           PerformanceLogType::pltVelmar, elapsed);
    }
    return;
  }

  std::int32_t loggedStart = start;
  std::int64_t nBeforeScan = 0;
  if (start <= limit) {
    m_nIndex = m_nFirst;
    const auto scanned = [&](std::int32_t position) { return position >= m_nFirst && position <= start - 1; };
    if (!scanned(m_nMaxPriceIndex) || !scanned(m_nMinPriceIndex)) {
      TMaxMinInfo info;
      GetMaxMinInfo(info);
      m_sMaxPrice = info.Max;
      m_sMinPrice = info.Min;
      m_nMaxPriceIndex = m_nMinPriceIndex = m_nFirst;
      loggedStart = m_nFirst + 1;
    }
    nBeforeScan = watch.ElapsedNanos();
    const std::int32_t scanStart = m_nFirst - m_nFirst % step;
    TMaxMinCompleteInfo range;
    GetMaxMinInfoOfRange(scanStart, limit, true, range);
    if (!(m_sMaxPrice >= range.Max)) {
      m_sMaxPrice = range.Max;
      m_nMaxPriceIndex = static_cast<std::int32_t>(range.nIndexMax);
    }
    if (m_sMinPrice > range.Min || std::isnan(m_sMinPrice)) {
      m_sMinPrice = range.Min;
      m_nMinPriceIndex = static_cast<std::int32_t>(range.nIndexMin);
    }
    m_nIndex = nCursor;
  }
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed >= c_nSlowScan) {
    AppendLogPerformance(
        fmt::format("TCustomPriceSGDB.CalcMaxMin: {} Start: {} Limit: {} Processed: {} Delay Prev Loop: {}",
                    SerieText(), loggedStart, limit, limit - loggedStart,
                    FormatFloat("#,##0", std::round(static_cast<double>(nBeforeScan) / NanosPerMicro))),
        PerformanceLogType::pltVelmar, elapsed);
  }
}

void TCustomPriceSGDB::GetMaxMinInfo(TMaxMinInfo& info) {
  Guarded(
      [&] {
        info = m_Dados ? m_Dados->GetMaxMinInfo(m_nIndex, m_RegID, Adjusted()) : TMaxMinInfo{};
        info.Volume = ApplyIndex(info.Volume);
        info.Max = ApplyIndex(info.Max);
        info.Min = ApplyIndex(info.Min);
      },
      [&](const std::string& error) {
        info = {};
        TExceptionObject::SilentException(this, "TCustomPriceSGDB.GetMaxMinInfo ERROR=" + error);
      });
}

void TCustomPriceSGDB::GetMaxMinInfoOfRange(std::int32_t nIndexStart, std::int32_t nIndexEnd, bool bAdjusted,
                                            TMaxMinCompleteInfo& info) {
  const bool bEffective = bAdjusted && HasAjuste() && Adjusted();
  Guarded(
      [&] {
        if (!m_Dados) return;
        info = bEffective ? m_Dados->GetMaxMinOfRangeAdjusted(m_RegID, nIndexStart, nIndexEnd)
                          : m_Dados->GetMaxMinOfRange(m_RegID, nIndexStart, nIndexEnd);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomPriceSGDB.GetMaxMinInfoOfRange: Exception={} Adjusted={} IndexStart={} "
                              "IndexEnd={} Asset={}",
                              error, bEffective ? -1 : 0, nIndexStart, nIndexEnd, m_AssetID.ToFileName()));
      });
}

// History.

bool TCustomPriceSGDB::CanRequestFurther() {
  const auto refuse = [&](std::int32_t code) {
    m_nLastAPIResult = code;
    m_bAllowRequestFurther = false;
    return false;
  };
  if (!m_Dados) return refuse(BV_ASSET_NO_DATA);
  const TDataSerieIdentifier id = GetDataSerieID();
  if (id.IsPriceActionSerie()) return refuse(BV_SERIE_NO_MORE_HISTORY);
  if (!m_Dados->HasHistory(id)) return refuse(BV_SERIE_NO_HISTORY);
  const std::int32_t nCount = GetSize();
  if (nCount == 0) return refuse(BV_SERIE_NO_DATA);
  if (m_Dados->GetMaxCandle(m_RegID)) return refuse(-1);

  const TDateTime dtFirstBar = m_Dados->GetDate(0, m_RegID);
  const TAsset* asset = m_Dados->ParentAsset();
  const TDateTime dtFirstAsset = !asset ? 0 : IsDailyToYearly(m_nLevel) ? asset->FirstDaily() : asset->FirstTrade();
  if (std::isnan(dtFirstAsset) || std::isnan(dtFirstBar) || !(dtFirstAsset < dtFirstBar)) {
    return refuse(BV_SERIE_NO_MORE_HISTORY);
  }

  bool bAllowed = false;
  if (IsSingleTradeBase()) {
    TBaseDataLoader* loader = g_DataLoader;
    const TExchangeManager* exchanges = g_ExchangeManager;
    const bool bReplay = exchanges && exchanges->IsReplay(m_AssetID);
    bAllowed = loader && m_Dados->GetStartDate(dtFirstBar) >
                             loader->AfterManager().GetStartDateForTrades(m_AssetID, GetServerDateTime(bReplay), 1.0);
  } else {
    bAllowed = m_nLevel != TSerieLevel::lvBookMap && nCount < m_nMaxCandles;
  }
  if (!bAllowed) return refuse(BV_SERIE_MAX_COUNT);
  m_bAllowRequestFurther = false;
  return true;
}

bool TCustomPriceSGDB::RequestSerieFurther(const TCustomSGDB* Sender) {
  m_isFurtherSeriesRequested = true;
  if (!CanRequestFurther()) return false;
  const TQuoteIdentifier end = m_Dados->GetQuoteID(0, m_RegID);
  m_qidBeforeRequest = end;
  TQuoteIdentifier start{0, 0};
  if (IsSingleTradeBase()) start.dtDate = IncWorkingDays(m_AssetID.nBolsa, -1, true, true, std::floor(end.dtDate));
  return RequestSerieValues(Sender, start, end);
}

bool TCustomPriceSGDB::RequestSerieValues(const TCustomSGDB* Sender, const TQuoteIdentifier& a_qidStart,
                                          const TQuoteIdentifier& a_qidEnd) {
  const TDataSerieIdentifier id = GetDataSerieID();
  if (!m_Dados || !m_Dados->HasHistory(id)) {
    m_nLastAPIResult = BV_SERIE_NO_HISTORY;
    AppendLogError("TCustomPriceSGDB.RequestSerieValues: {} | [NoMoreHistory]{}{} End={}", id.ToString(),
                   SenderPart(Sender), a_qidStart.ToString(), a_qidEnd.ToString());
    return false;
  }
  const TDateTime first = GetSize() > 0 ? m_Dados->GetDate(0, m_RegID) : 0;
  const auto hasNoDate = [](const TQuoteIdentifier& qid) { return IsTimeOnly(qid.dtDate); };
  const char* refusal = nullptr;
  if (a_qidStart.IsInvalid()) {
    refusal = "Start is invalid";
  } else if (a_qidEnd.IsInvalid()) {
    refusal = "End is invalid";
  } else if (hasNoDate(a_qidStart) && hasNoDate(a_qidEnd)) {
    refusal = "Start and End are zero";
  } else if (!hasNoDate(a_qidStart) && first != 0 && CompareDateTimeMS(a_qidStart.dtDate, first) >= 0) {
    refusal = "Start is greater or equal to the first quote of the serie";
  }
  // The exported interface keeps no last market-data error here, so the refusal shows only in its code.
  if (refusal) {
    m_nLastAPIResult = BV_INVALID_ARGS;
    return false;
  }

  m_Dados->ResetProgress(m_RegID);
  m_Dados->AnimateProgress(m_RegID);
  if (IDataManager* data = g_DataManager) {
    data->RequestDataSerie(id, a_qidStart, a_qidEnd, m_nRequestPriority, m_fsuCurrentFrequency);
  }
  AppendLogVelmar("TCustomPriceSGDB.RequestSerieValues: {}{}{} End={}", id.ToString(), SenderPart(Sender),
                  a_qidStart.ToString(), a_qidEnd.ToString());
  return true;
}

}  // namespace velmar
