#include "indicators/framework/indicator_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "assets/custom_asset.h"
#include "calc/data_manager.h"
#include "core/guarded.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/framework/language_function_interface.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/session/result_codes.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowListenerNs = 30 * NanosPerMilli;

// Where an item of another line goes when line 0 took it at nIndex: the lines are aligned at their ends, and line 0
// has already taken its value, so when it grew the others count one place more.
std::int64_t PlaceInLine(std::int64_t nIndex, std::size_t nLineCount, std::size_t nFirstCount, bool bLineZeroGrew) {
  return nIndex + static_cast<std::int64_t>(nLineCount) - static_cast<std::int64_t>(nFirstCount) +
         (bLineZeroGrew ? 1 : 0);
}

template <class T>
void SetOrAppend(std::vector<T>& line, std::int64_t nPos, const T& value) {
  if (nPos >= 0 && nPos < std::ssize(line)) {
    line[static_cast<std::size_t>(nPos)] = value;
  } else {
    line.push_back(value);
  }
}

// Applies the records of one kind: a whole Serie replaces everything, a partial record sets one item of every line
// from nValueIndex on. The result is the smallest index that changed, -1 for none.
template <class Lines, class Record>
std::int32_t MergeItems(Lines& lines, std::vector<Record>& records) {
  std::int32_t nChanged = -1;
  const auto lower = [&](std::int32_t nIndex) { nChanged = nChanged < 0 ? nIndex : std::min(nChanged, nIndex); };
  for (Record& record : records) {
    if (!record.Serie.empty()) {
      lines = std::move(record.Serie);
      lower(0);
      continue;
    }
    if (record.arCotacao.empty()) continue;
    const auto& items = record.arCotacao.front();
    if (lines.size() < items.size()) lines.resize(items.size());
    const bool bGrew = record.nValueIndex >= std::ssize(lines[0]);
    SetOrAppend(lines[0], record.nValueIndex, items[0]);
    for (std::size_t j = 1; j < items.size(); ++j) {
      SetOrAppend(lines[j], PlaceInLine(record.nValueIndex, lines[j].size(), lines[0].size(), bGrew), items[j]);
    }
    lower(record.nValueIndex);
  }
  return nChanged;
}

}  // namespace

TIndicatorData::TIndicatorData(TCustomAsset& a_Asset, TAssetIndicatorManager* a_IndicatorManager,
                               TIndicatorDataRequest a_Request)
    : m_Asset(a_Asset),
      m_IndicatorManager(a_IndicatorManager),
      m_nID(a_Request.nID),
      m_Level(a_Request.Level),
      m_nOffset(a_Request.nOffset),
      m_nFactor(a_Request.nFactor),
      m_itpIndicator(a_Request.itpIndicator),
      m_lstParam(std::move(a_Request.lstParam)),
      m_AssetIndexer(std::move(a_Request.AssetIndexer)) {}

TIndicatorData::~TIndicatorData() {
  Guarded(
      [this] {
        if (m_nID >= 0) {
          if (TDataManager* manager = DataManager()) {
            manager->UnrequestIndicatorDataSerie(m_nID, DataSerieID(), m_itpIndicator);
          }
        }
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(this, "TIndicatorData.Destroy : " + error);
      });
  for (ParamRec& param : m_lstParam) {
    if (param.Name != "StrategyDescription") continue;
    AppendLogVelmar("TIndicatorData.Destroy {}", param.Value);
    param.Description.reset();
  }
}

TDataSerieIdentifier TIndicatorData::DataSerieID() const {
  return TDataSerieIdentifier(m_Asset.AssetID(), m_Level, m_nOffset, m_nFactor);
}

std::int32_t TIndicatorData::Count() const {
  return m_arData.empty() ? 0 : static_cast<std::int32_t>(m_arData[0].size());
}

bool TIndicatorData::Equals(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor, IndicatorType a_itType,
                            const ParamArray& a_lstParams, const TAssetIndexer* a_AssetIndexer, bool a_bLenient) const {
  return a_itType == m_itpIndicator && a_Level == m_Level && a_nOffset == m_nOffset && a_nFactor == m_nFactor &&
         a_lstParams.size() == m_lstParam.size() && SameAssetIndexer(a_AssetIndexer, AssetIndexer()) &&
         EqualParams(m_lstParam, a_lstParams, a_bLenient);
}

// Values.

void TIndicatorData::AddSerie(std::vector<IndicatorResultRec> lstIndicator,
                              std::optional<std::vector<std::int32_t>> lstIndicatorOffset) {
  if (lstIndicatorOffset) m_lstIndicatorOffset = std::move(*lstIndicatorOffset);
  std::int32_t nChanged = -1;
  const auto lower = [&](std::int32_t nIndex) { nChanged = nChanged < 0 ? nIndex : std::min(nChanged, nIndex); };
  for (IndicatorResultRec& record : lstIndicator) {
    if (!record.Serie.empty()) {
      m_arData = std::move(record.Serie);
      lower(0);
      continue;
    }
    Guarded([&] { PlaceValues(record); },
            [](const std::string& error) { AppendLogError("TIndicatorData.AddSerie: Exception=\"{}\"", error); });
    lower(record.nValueIndex);
  }
  if (nChanged >= 0) RecalculateMaxMin(nChanged);
  m_nLoadingProgress = 100;
  if (nChanged >= 0) NotifyNewData(nChanged);
}

// A value that is not a number leaves its item as it was.
void TIndicatorData::PlaceValues(const IndicatorResultRec& record) {
  for (std::size_t i = 0; i < record.arCotacao.size(); ++i) {
    const std::vector<double>& items = record.arCotacao[i];
    if (m_arData.size() < items.size()) m_arData.resize(items.size());
    const std::int64_t nIndex = std::int64_t{record.nValueIndex} + static_cast<std::int64_t>(i);
    bool bGrew = false;
    for (std::size_t j = 0; j < items.size(); ++j) {
      if (std::isnan(items[j])) continue;
      std::vector<double>& line = m_arData[j];
      if (j == 0) {
        bGrew = nIndex >= std::ssize(line);
        SetOrAppend(line, nIndex, items[j]);
      } else {
        SetOrAppend(line, PlaceInLine(nIndex, line.size(), m_arData[0].size(), bGrew), items[j]);
      }
    }
  }
}

void TIndicatorData::AddColor(std::vector<IndicatorColorResultRec> lstIndicator) {
  if (const std::int32_t nChanged = MergeItems(m_arColor, lstIndicator); nChanged >= 0) NotifyNewColor(nChanged);
}

void TIndicatorData::AddWidth(std::vector<IndicatorWidthResultRec> lstIndicator) {
  if (const std::int32_t nChanged = MergeItems(m_arWidth, lstIndicator); nChanged >= 0) NotifyNewWidth(nChanged);
}

void TIndicatorData::AddText(std::vector<IndicatorTextResultRec> lstIndicator) {
  if (const std::int32_t nChanged = MergeItems(m_arText, lstIndicator); nChanged >= 0) NotifyNewData(nChanged);
}

void TIndicatorData::AddType(std::vector<IndicatorTypeResultRec> lstIndicator) {
  for (IndicatorTypeResultRec& record : lstIndicator) {
    if (!record.Serie.empty()) m_arType = std::move(record.Serie);
  }
}

void TIndicatorData::AddStyle(std::vector<IndicatorStyleResultRec> lstIndicator) {
  for (IndicatorStyleResultRec& record : lstIndicator) {
    if (!record.Serie.empty()) m_arStyle = std::move(record.Serie);
  }
}

void TIndicatorData::AddStudyLines(std::vector<IndicatorResultRec> lstIndicator) {
  for (IndicatorResultRec& record : lstIndicator) {
    if (!record.Serie.empty()) m_arStudyLines = std::move(record.Serie);
  }
}

// Extremes.

void TIndicatorData::RecalculateMaxMin(std::int32_t nFrom) {
  std::size_t nLongest = 0;
  for (const auto& line : m_arData) nLongest = std::max(nLongest, line.size());
  m_arDataMax.resize(nLongest);
  m_arDataMin.resize(nLongest);
  for (std::size_t i = static_cast<std::size_t>(std::max(nFrom, 0)); i < nLongest; ++i) {
    CalculateMaxMin(static_cast<std::int32_t>(i), m_arDataMax[i], m_arDataMin[i], true);
  }
}

void TIndicatorData::CalculateMaxMin(std::int32_t nIndexCandle, double& dMaxPrice, double& dMinPrice,
                                     bool bResetToZero) {
  if (bResetToZero) dMaxPrice = dMinPrice = NoValue;
  if (m_itpIndicator == IndicatorType::itLanguageIndicator && nIndexCandle >= 0) {
    for (const auto& line : m_arData) {
      if (nIndexCandle >= std::ssize(line) || line[nIndexCandle] == NoValue) continue;
      const double value = line[nIndexCandle];
      if (dMaxPrice == NoValue || value > dMaxPrice) dMaxPrice = value;
      if (dMinPrice == NoValue || value < dMinPrice) dMinPrice = value;
    }
  }
  if (!bResetToZero) return;
  if (dMaxPrice == NoValue) dMaxPrice = 0;
  if (dMinPrice == NoValue) dMinPrice = 0;
}

double TIndicatorData::DataMax(std::int32_t nIndex) const {
  return nIndex >= 0 && nIndex < std::ssize(m_arDataMax) ? m_arDataMax[nIndex] : 0;
}

double TIndicatorData::DataMin(std::int32_t nIndex) const {
  return nIndex >= 0 && nIndex < std::ssize(m_arDataMin) ? m_arDataMin[nIndex] : 0;
}

// Progress. Real progress shows between 10 and 100.

void TIndicatorData::AddProgress(std::int32_t nProgress) {
  m_nAnimationID = -1;
  const auto nValue = static_cast<std::int32_t>(Round(0.9 * nProgress + 10));
  if (nValue > 100) return;
  m_nLoadingProgress = nValue;
  NotifyLoadingProgress();
}

void TIndicatorData::Animate(std::int32_t nAnimationID, std::int32_t nValue, bool bLast, std::int32_t) {
  if (nAnimationID != m_nAnimationID || m_nAnimationID < 0) return;
  const bool bBehind = nValue < m_nLoadingProgress;
  if (!bBehind) m_nLoadingProgress = nValue;
  NotifyLoadingProgress();
  if (bLast || bBehind) m_nAnimationID = -1;
}

// Listeners.

template <class Interface, class Call>
void TIndicatorData::ForEachListener(std::string_view strContext, Call&& call) {
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    auto* listener = dynamic_cast<Interface*>(item.pValue);
    if (!listener) return;
    Guarded([&] { call(*listener, item.strName); },
            [&](const std::string& error) {
              AppendLogError("{}: Class={} Exception=\"{}\"", strContext, item.strName, error);
              m_lstSubscribers.Remove(item);
            });
  });
}

void TIndicatorData::NotifyNewData(std::int32_t nIndex) {
  nIndex = std::max(nIndex, 0);
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    const TStopwatch watch;
    Guarded(
        [&] {
          if (auto* data = dynamic_cast<IIndicatorDataNotifiable*>(item.pValue)) {
            data->OnNewData(*this, nIndex);
          } else if (auto* library = dynamic_cast<ILibraryIndicatorNotifiable*>(item.pValue)) {
            library->OnNewData(*this, nIndex);
          }
        },
        [&](const std::string& error) {
          AppendLogError("TIndicatorData.NotifyNewData: Class={} Exception=\"{}\"", item.strName, error);
          m_lstSubscribers.Remove(item);
        });
    if (const std::int64_t ns = watch.ElapsedNanos(); ns > c_nSlowListenerNs) {
      AppendLogPerformance(fmt::format("TIndicatorData.NotifyNewData: {} | {} | {} | {}/{}", DataSerieID().ToString(),
                                       IndicatorTypeToStr(m_itpIndicator), item.strName, nIndex, Count()),
                           PerformanceLogType::pltVelmar, ns);
    }
  });
}

void TIndicatorData::NotifyNewColor(std::int32_t nIndex) {
  nIndex = std::max(nIndex, 0);
  ForEachListener<IIndicatorDataNotifiable>(
      "TIndicatorData.NotifyNewColor",
      [&](IIndicatorDataNotifiable& listener, const std::string&) { listener.OnNewColor(*this, nIndex); });
}

void TIndicatorData::NotifyNewWidth(std::int32_t nIndex) {
  nIndex = std::max(nIndex, 0);
  ForEachListener<IIndicatorDataNotifiable>(
      "TIndicatorData.NotifyNewWidth",
      [&](IIndicatorDataNotifiable& listener, const std::string&) { listener.OnNewWidth(*this, nIndex); });
}

void TIndicatorData::NotifyLoadingProgress() {
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const auto& item) {
    Guarded(
        [&] {
          if (auto* data = dynamic_cast<IIndicatorDataNotifiable*>(item.pValue)) {
            data->OnLoadingProgress(*this);
          } else if (auto* library = dynamic_cast<ILibraryIndicatorNotifiable*>(item.pValue)) {
            library->OnLoadingProgress(*this);
          }
        },
        [&](const std::string& error) {
          AppendLogError("TIndicatorData.NotifyLoadingProgress: Class={} Exception=\"{}\"", item.strName, error);
          m_lstSubscribers.Remove(item);
        });
  });
}

// The library interface. Nothing leaves it as an exception.

template <class Body>
std::int32_t TIndicatorData::Answer(std::string_view strContext, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    TExceptionObject::SilentException(this, fmt::format("{} | Error={}", strContext, error.what()));
  } catch (...) {
    TExceptionObject::SilentException(this, fmt::format("{} | Error=unknown", strContext));
  }
  return BV_INTERNAL_ERROR;
}

std::int32_t TIndicatorData::LibraryAddNotifiable(ILibraryIndicatorNotifiable* a_Notifiable) {
  return Answer("TIndicatorData.LibraryAddNotifiable", [&] {
    m_lstSubscribers.Add(a_Notifiable);
    return BV_OK;
  });
}

std::int32_t TIndicatorData::LibraryGetDataSerieID(TDataSerieIdentifierInRec& a_DataSerieID) {
  return Answer("TIndicatorData.LibraryGetDataSerieID", [&] {
    const TAssetIdentifier& asset = m_Asset.AssetID();
    a_DataSerieID.AssetID.Ticker = Utf8ToUtf16(asset.strTicker);
    a_DataSerieID.AssetID.nTickerLength = static_cast<std::int32_t>(a_DataSerieID.AssetID.Ticker.size());
    a_DataSerieID.AssetID.nBolsa = asset.nBolsa;
    a_DataSerieID.AssetID.nFeedType = static_cast<std::uint8_t>(asset.ftFeed);
    a_DataSerieID.IntervalID = {static_cast<std::uint8_t>(m_Level), m_nOffset,
                                m_Level == TSerieLevel::lvPointFigure ? m_nFactor : 1};
    const bool bAdjustable = IsIntradayLevel(m_Level) || (m_Level == TSerieLevel::lvDay && m_nOffset == 1);
    a_DataSerieID.AdjustType = bAdjustable ? static_cast<std::uint8_t>(m_nFactor) : 1;
    return BV_OK;
  });
}

std::int32_t TIndicatorData::LibraryGetIndicatorType(std::uint16_t& a_nIndicatorType) {
  return Answer("TIndicatorData.LibraryGetIndicatorType", [&] {
    a_nIndicatorType = Ord(m_itpIndicator);
    return BV_OK;
  });
}

std::int32_t TIndicatorData::LibraryGetLoadingProgress(std::int32_t& a_nProgress) {
  return Answer("TIndicatorData.LibraryGetLoadingProgress", [&] {
    a_nProgress = m_nLoadingProgress;
    return BV_OK;
  });
}

std::int32_t TIndicatorData::LibraryGetIndicatorSize(std::int32_t& a_nValuesSize, std::int32_t& a_nItemsSize) {
  return Answer("TIndicatorData.LibraryGetIndicatorSize", [&] {
    a_nValuesSize = static_cast<std::int32_t>(m_arData.size());
    a_nItemsSize = Count();
    return BV_OK;
  });
}

std::int32_t TIndicatorData::LibraryGetIndicatorValue(std::int32_t a_nValueIndex, std::int32_t a_nItemIndex,
                                                      double& a_dValue) {
  return Answer("TIndicatorData.LibraryGetIndicatorValue", [&] {
    if (a_nValueIndex < 0 || a_nValueIndex >= std::ssize(m_arData)) return BV_OUT_OF_RANGE;
    const std::vector<double>& line = m_arData[a_nValueIndex];
    if (a_nItemIndex < 0 || a_nItemIndex >= std::ssize(line)) return BV_OUT_OF_RANGE;
    a_dValue = line[a_nItemIndex];
    return BV_OK;
  });
}

}  // namespace velmar
