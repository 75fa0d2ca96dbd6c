/*
 * Runs the life of one calculator: it picks the series to read from its parameters, subscribes to
 * it, keeps the computed lines and reads them back by the cursor of the series. m_pdbData feeds
 * the calculation, while m_pdbBase is the series the calculator is recognised by; a custom series
 * makes the two differ. Initialize must follow construction, as it loads the parameters,
 * subscribes and starts the first calculation. Unregister undoes this once, giving back
 * sub-calculators and series to their managers. Lines may be shorter than the series, so values
 * are aligned at the newest end.
 */
#include "indicators/framework/calc_indicator_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <ranges>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/framework/language_function_interface.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "series/calc_adjust_asset.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// Raised in the constructor and lowered in the destructor, so it counts calculators however they
// are owned.
std::atomic<std::int64_t> g_nLiveCalculators = 0;

// Lines grow with the series: room for 5 % more bars than it holds now.
std::size_t RoomFor(TCustomCalcSGDB* Serie) {
  // 1000 bars give room for 1050, and 10 bars for 11, as 10.5 rounds up. A null series gives 0. A
  // negative size is raised to 0 before the cast, which would otherwise turn it into a huge
  // unsigned number.
  return Serie ? static_cast<std::size_t>(std::max(std::lround(Serie->GetValidSize() * 1.05), 0L)) : 0;
}

// These four fields decide alone; the asset indexer is not compared.
bool SameCustomSerie(TCustomCalcSGDB& Serie, const TAssetIdentifier& AssetID, std::int32_t nOffset,
                     std::int32_t nFactor, TSerieLevel Level) {
  return Serie.AssetID() == AssetID && Serie.GetOffset() == nOffset && Serie.GetFactor() == nFactor &&
         Serie.GetLevel() == Level;
}

}  // namespace

// Unregister has to run before the deletion. Once destruction starts, the derived part goes first,
// and a series or listener that still knew the calculator could call into a partly destroyed
// object. The Unregister in the destructor then does nothing.
void TCalcIndicatorDeleter::operator()(TCalcIndicatorData* Indicator) const noexcept {
  if (!Indicator) return;
  Indicator->Unregister();
  std::default_delete<TCalcIndicatorData>{}(Indicator);
}

// Null is no price series, and neither is a calculator that serves as a series for another one.
bool IsPriceSerie(const TCustomCalcSGDB* Serie) { return Serie && !dynamic_cast<const TCalcIndicatorSGDB*>(Serie); }

const TAssetIndexer* AssetIndexerOf(const TCustomCalcSGDB* Serie) {
  const auto* price = dynamic_cast<const TCustomCalcPriceSGDB*>(Serie);
  return price ? price->AssetIndexer() : nullptr;
}

// Life.

TCalcIndicatorData::TCalcIndicatorData(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* pdbData,
                                       ParamArray lstParams, std::int32_t nArrayValuesQtd, std::int32_t Priority,
                                       bool a_bWaitForNewData)
    : TCalcIndicatorSGDB(pdbData),
      m_nID(nID),
      m_lstParams(std::move(lstParams)),
      m_itType(a_itType),
      m_arValues(static_cast<std::size_t>(std::max(nArrayValuesQtd, 0))),
      m_nPriority(Priority),
      m_arInterpolation(m_arValues.size()),
      m_bWaitForNewData(a_bWaitForNewData) {
  // The identity of the given series is the default for a custom one, so a parameter list that
  // sets only some of the Custom keys inherits the rest from here. In the initializers above,
  // m_arInterpolation takes its size from m_arValues, which therefore has to be declared before
  // it.
  if (pdbData) {
    m_CustomAssetID = pdbData->AssetID();
    m_nCustomOffset = pdbData->GetOffset();
    m_nCustomFactor = pdbData->GetFactor();
    m_CustomInterval = pdbData->GetLevel();
  }
  ++g_nLiveCalculators;
}

// The deleter has unregistered it while it was whole; a calculator owned otherwise at least leaves its series.
TCalcIndicatorData::~TCalcIndicatorData() {
  Unregister();
  --g_nLiveCalculators;
}

std::int64_t TCalcIndicatorData::LiveCount() { return g_nLiveCalculators; }

void TCalcIndicatorData::Initialize() {
  try {
    // Comes first because the parameters may replace m_pdbData; the reservation, the subscription
    // and the first calculation below must all see the final series.
    LoadParams();
  } catch (const std::exception&) {
    TExceptionObject::SilentException(
        this, fmt::format("TCalcIndicatorData.LoadParams : {} Name={} ParamsCount={}",
                          m_pdbData ? m_pdbData->AssetID().ToString() : "", Name(), m_lstParams.size()));
    // Passed on after logging, so a calculator whose parameters fail to load does not go on to the
    // subscription below.
    throw;
  }
  for (auto& line : m_arValues) line.reserve(RoomFor(m_pdbData));

  m_bWaitingForNewData = false;
  if (m_pdbData) {
    m_pdbData->AddNotifiable(this, m_nPriority);
    // The first calculation waits when that was asked for, or when the series is empty and still
    // loading. Size 0 at progress 40 waits, size 0 at progress 100 calculates at once, and 200
    // bars at progress 40 calculate with what is there.
    if (m_bWaitForNewData || (m_pdbData->GetSize() == 0 && m_pdbData->GetLoadingProgress() != 100)) {
      m_bWaitingForNewData = true;
    } else {
      // The first calculation is a full change from position 0, as in AdjustListChange.
      // m_bFirstCalc turns false only after it.
      Guarded([this] { OnNewData(static_cast<TCustomCalcSGDB*>(this), 0, TDataChangeAction::caFull, 0); },
              [this](const std::string& error) {
                TExceptionObject::SilentException(this, fmt::format("TCalcIndicatorData.Create : OnNewData:{} Name={} "
                                                                    "Error={}",
                                                                    AssetID().ToString(), Name(), error));
              });
      m_bFirstCalc = false;
    }
  }
  m_nActualCalcDelay = 0;
  AppendLogCalc("TCalcIndicatorData.Create : {} CalcID={} MainID={} bCustom={} \"{}\"", GetDataSerieID().ToString(),
                m_nID, m_nMainID, BoolToLogText(m_bCustomSGDB), Name());
}

void TCalcIndicatorData::Unregister() noexcept {
  // Set before any work, so a second call returns at once, whether it comes from the destructor
  // after the deleter or from a step below that leads back here.
  if (std::exchange(m_bUnregistered, true)) return;
  Guarded(
      [this] {
        // The steps share one guard, so an exception ends the sequence where it happens.
        // Sub-calculators go back before the custom and base series, because they may read the
        // same series.
        ReleaseVMs();
        FreeParams();
        m_arValues.clear();
        m_arBaseValues.clear();
        // Has to come before ReleaseCustomSerie: an AdjustListChange arriving later would request
        // a new custom series for a calculator that is going.
        if (m_AdjustAsset) std::exchange(m_AdjustAsset, nullptr)->RemoveAdjustListSubscriber(this);
        ReleaseSubCalculators();
        FreeOwnCalculators();
        ReleaseCustomSerie();
        ReleaseBaseSerie();
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TCalcIndicatorData.Destroy : {} Error={}", Name(), error));
      });
}

// The strategy runtime hears first, from its last listener, while the calculator is whole.
void TCalcIndicatorData::ReleaseVMs() {
  Guarded(
      [this] {
        while (!m_lstVMs.IsEmpty()) {
          IVMNotifiable* listener = m_lstVMs[m_lstVMs.Count() - 1].pValue;
          // The entry goes before its listener is called, so a listener that changes the list
          // during ReleaseVM does not find itself there, and the loop does not depend on it to get
          // shorter.
          m_lstVMs.Delete(m_lstVMs.Count() - 1);
          listener->ReleaseVM(*this);
        }
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCalcIndicatorData.Destroy : ReleaseVM Name={} Error={}", Name(), error));
      });
  // Clears what is left when a listener throws; after a normal run the list is already empty.
  m_lstVMs.Clear();
}

void TCalcIndicatorData::FreeParams() {
  for (ParamRec& param : m_lstParams) {
    if (param.Name != "StrategyDescription") continue;
    LogCalcPerformance(fmt::format("TCalcIndicatorData.Destroy {}", param.Value));
    param.Description.reset();
  }
  m_lstParams.clear();
}

void TCalcIndicatorData::ReleaseCustomSerie() {
  if (!m_bCustomSGDB || !m_CustomSerie) return;
  // The order matters, since the series may be gone once the manager has it back: stop listening,
  // forget both pointers, and only then return it.
  TCustomCalcSGDB* serie = std::exchange(m_CustomSerie, nullptr);
  serie->RemoveNotifiable(this, true);
  if (m_pdbData == serie) m_pdbData = nullptr;
  if (TCalcIndicatorManager* manager = FindCalcIndicatorManager(m_CustomAssetID)) manager->UnrequestPriceSGDB(serie);
}

// Empties every line, not only added ones: going from 2 lines to 3 leaves three empty lines. Base
// values are kept only beside a custom series.
void TCalcIndicatorData::SetLineCount(std::size_t nCount) {
  m_arValues.assign(nCount, {});
  if (m_bCustomSGDB) m_arBaseValues.assign(nCount, {});
  m_arInterpolation.assign(nCount, {});
}

// Sub-calculators.

TCalcIndicatorData* TCalcIndicatorData::RequestSubCalculator(IndicatorType a_itType, ParamArray a_lstParams) {
  if (!m_pdbData) return nullptr;
  const TAssetIdentifier AssetID = m_pdbData->AssetID();
  TCalcIndicatorManager* manager = SubCalculatorManager();
  if (!manager) return nullptr;
  // Over the data series itself: the manager shares a calculator only among requests over one series, so one over
  // its own price series reads the cursor of that series, and one over any other series is made over it.
  TCalcIndicatorData* calculator =
      manager->RequestIndicatorDataSerie(-1, *m_pdbData, a_itType, std::move(a_lstParams), AssetIndexerOf(m_pdbData));
  // The ID and the asset are kept beside the pointer because the release goes by them. By then the
  // calculator may be gone, and the pointer serves only to find this record.
  if (calculator) m_lstSubCalculators.push_back({calculator, calculator->ID(), AssetID});
  return calculator;
}

TCalcIndicatorData* TCalcIndicatorData::RequestSubCalculator(IndicatorType a_itType, ParamArray a_lstParams,
                                                             TSerieLevel a_Level, std::int32_t a_nOffset,
                                                             std::int32_t a_nFactor,
                                                             const TAssetIndexer* a_AssetIndexer) {
  if (!m_pdbData) return nullptr;
  const TAssetIdentifier AssetID = m_pdbData->AssetID();
  TCalcIndicatorManager* manager = SubCalculatorManager();
  if (!manager) return nullptr;
  // Names its series by level, offset and factor, so the result need not line up bar for bar with
  // this calculator's data. The manager is chosen as in the other overload.
  TCalcIndicatorData* calculator = manager->RequestIndicatorDataSerie(-1, a_Level, a_nOffset, a_nFactor, a_itType,
                                                                      std::move(a_lstParams), a_AssetIndexer);
  if (calculator) m_lstSubCalculators.push_back({calculator, calculator->ID(), AssetID});
  return calculator;
}

void TCalcIndicatorData::ReleaseSubCalculator(const TCalcIndicatorData* a_Calculator) {
  const auto found = std::ranges::find(m_lstSubCalculators, a_Calculator, &TSubCalculator::Calculator);
  if (!a_Calculator || found == m_lstSubCalculators.end()) return;
  // Copied because the erase destroys the record, and erased first so that each call made by
  // ReleaseSubCalculators shortens the list. A calculator requested twice has two records, and one
  // call takes one of them.
  const TSubCalculator sub = *found;
  m_lstSubCalculators.erase(found);
  if (TCalcIndicatorManager* manager = ManagerOf(sub.AssetID)) {
    // A calculator that listens to its sub-calculator stops before giving it back, which may leave it alive.
    if (TCalcIndicatorData* live = manager->FindIndicator(sub.nID)) live->RemoveNotifiable(this, true);
    manager->UnrequestIndicatorDataSerie(sub.nID);
  }
}

TCalcIndicatorManager* TCalcIndicatorData::SubCalculatorManager() const {
  // A calculator made by a program uses m_Maker as it stands. For others the manager comes from
  // the asset of the data series; an asset without calculation data gives null, and no
  // sub-calculator is made.
  if (MadeByProgram()) return m_Maker;
  if (!m_pdbData) return nullptr;
  TCalcAsset* asset = FindCalcAsset(m_pdbData->AssetID(), true);
  return asset && asset->CalcData() ? asset->IndicatorManager() : nullptr;
}

// The asset and its manager may have gone first; then there is nothing to give back.
void TCalcIndicatorData::ReleaseSubCalculators() {
  while (!m_lstSubCalculators.empty()) ReleaseSubCalculator(m_lstSubCalculators.back().Calculator);
}

// Parameters.

const ParamRec* TCalcIndicatorData::FindParam(std::string_view a_Name) const {
  // Searches from the back, so the last of several equal names wins, just as a later entry
  // overwrites an earlier one in LoadParams. With Period=9 followed by Period=21, the entry with
  // 21 is returned. The pointer leads into m_lstParams and ends with any change of that list.
  const auto found = std::ranges::find(m_lstParams | std::views::reverse, a_Name, &ParamRec::Name);
  return found == (m_lstParams | std::views::reverse).end() ? nullptr : &*found;
}

void TCalcIndicatorData::LoadParams() {
  if (m_lstParams.empty()) return;
  m_nBaseIndicatorID = -1;
  bool bCustom = false;
  for (const ParamRec& param : m_lstParams) {
    const std::string& key = param.Name;
    if (key == "IndicatorMode") {
      m_imMode = static_cast<TIndicatorMode>(static_cast<std::uint8_t>(param.AsInteger()));
      m_bLastValue = IsOneOf(m_imMode, TIndicatorMode::imGrid, TIndicatorMode::imDDE, TIndicatorMode::imDOM,
                             TIndicatorMode::imTreeMap);
    } else if (key == "BaseIndicatorID") {
      m_nBaseIndicatorID = param.AsInteger();
    } else if (key == "MainIndicatorID") {
      m_nMainID = param.AsInteger();
    } else if (key == "CustomAssetID") {
      // A single key of this group is enough to ask for a custom series, and the absent ones keep
      // what the constructor copied. With CustomOffset alone, the asset, factor and level stay
      // those of the given series. CustomInterpolate does not count as such a key.
      m_CustomAssetID = TAssetIdentifier::FromString(param.ValueStr);
      bCustom = true;
    } else if (key == "CustomOffset") {
      m_nCustomOffset = param.AsInteger();
      bCustom = true;
    } else if (key == "CustomFactor") {
      m_nCustomFactor = param.AsInteger();
      bCustom = true;
    } else if (key == "CustomInterval") {
      m_CustomInterval = static_cast<TSerieLevel>(static_cast<std::uint8_t>(param.AsInteger()));
      bCustom = true;
    } else if (key == "CustomInterpolate") {
      m_bInterpolate = param.AsBoolean();
    }
  }
  // Later requests do not carry the main-side ID yet, and must still compare equal.
  std::erase_if(m_lstParams, [](const ParamRec& param) { return param.Name == "MainIndicatorID"; });

  // A base indicator wins over a custom series, and 0 counts as an ID: with BaseIndicatorID=0 and
  // CustomOffset=5 the offset is stored, but no custom series is requested.
  if (m_nBaseIndicatorID >= 0) return UseBaseIndicator();
  if (bCustom) UseCustomSerie();
}

void TCalcIndicatorData::UseBaseIndicator() {
  m_bCustomSGDB = false;
  if (!m_pdbData) return;
  TCalcIndicatorManager* manager = ManagerOf(m_pdbData->AssetID());
  // Tested before the present series is given up, so that without a manager the calculator keeps
  // what it has.
  if (!manager) return;
  m_pdbData->RemoveNotifiable(this, true);
  // Only a series held by request is given back, and only after the calculator has stopped
  // listening to it.
  if (m_BaseReference == TBaseSerieReference::bsrPriceSerie) manager->UnrequestPriceSGDB(m_pdbData);
  TCalcIndicatorData* base = manager->RequestIndicatorDataSerie(m_nBaseIndicatorID);
  // A calculator shown as bars is read through its price view, which goes with its last subscriber.
  if (std::unique_ptr<TCustomCalcSGDB> view = base ? MakePriceView(*base) : nullptr) {
    m_BaseReference = TBaseSerieReference::bsrNone;
    // release() gives up ownership without deleting. From here the life of the view hangs on its
    // subscribers, and Initialize adds this calculator as one.
    m_pdbData = view.release();
    m_pdbBase = m_pdbData;
    SetAssetID(m_pdbData->AssetID());
    return;
  }
  // A base named by its main-side ID is freed with the manager, so only a calculator ID is given back.
  m_BaseReference =
      base && IsCalculatorID(m_nBaseIndicatorID) ? TBaseSerieReference::bsrCalculator : TBaseSerieReference::bsrNone;
  // When no base is found both pointers become null, and Initialize then neither subscribes nor
  // calculates.
  m_pdbData = base;
  m_pdbBase = m_pdbData;
  if (base) SetAssetID(base->AssetID());
}

void TCalcIndicatorData::UseCustomSerie() {
  // The series already read is the one asked for, so no second series is requested and no separate
  // base values are kept.
  if (m_pdbData && SameCustomSerie(*m_pdbData, m_CustomAssetID, m_nCustomOffset, m_nCustomFactor, m_CustomInterval)) {
    return;
  }
  m_bCustomSGDB = true;
  m_arBaseValues.assign(m_arValues.size(), {});
  for (auto& line : m_arBaseValues) line.reserve(RoomFor(m_pdbBase));
  // Listens to the base series here; Initialize later subscribes to m_pdbData, so with a custom
  // series in place both report their changes.
  if (m_pdbBase) m_pdbBase->AddNotifiable(this, m_nPriority);

  TCalcAsset* asset = FindCalcAsset(m_CustomAssetID, true);
  if (!asset) return;
  if (asset->CalcData()) m_pdbData = RequestCustomSerie(*asset);
  if (!m_CustomAssetID.IsCripto()) {
    if (TCalcAdjustManager* adjusts = asset->Daemon().AdjustManager()) {
      m_AdjustAsset = adjusts->GetAdjustAsset(m_CustomAssetID);
      // Adjustments can change the factor that RequestCustomSerie works out, so the calculator has
      // to hear of them. Crypto assets skip this.
      if (m_AdjustAsset) m_AdjustAsset->AddAdjustListSubscriber(this);
    }
  }
}

TCustomCalcSGDB* TCalcIndicatorData::RequestCustomSerie(TCalcAsset& Asset) {
  std::int32_t nFactor = m_nCustomFactor;
  if (const TCalcAdjustManager* adjusts = Asset.Daemon().AdjustManager()) {
    // The adjusted factor goes into the request only. m_nCustomFactor keeps the value asked for,
    // so the next AdjustListChange starts from it again and does not adjust an adjusted factor.
    nFactor = adjusts->GetAdjustFactor(
        TDataSerieIdentifier(m_CustomAssetID, m_CustomInterval, m_nCustomOffset, m_nCustomFactor));
  }
  TCalcIndicatorManager* manager = Asset.IndicatorManager();
  // m_CustomSerie records what has to be given back, by ReleaseCustomSerie or by the next
  // AdjustListChange. It is null when the asset has no manager.
  m_CustomSerie =
      manager ? manager->RequestPriceSGDB(m_CustomInterval, m_nCustomOffset, nFactor, AssetIndexerOf(m_pdbBase), false)
              : nullptr;
  return m_CustomSerie;
}

// Swaps the custom series for one with the factor now in force: stop listening, give the old one
// back, request the new one, listen again and recalculate everything from position 0.
void TCalcIndicatorData::AdjustListChange(TCustomAdjustAsset&) {
  if (!m_bCustomSGDB) return;
  if (m_pdbData) m_pdbData->RemoveNotifiable(this, true);
  TCalcAsset* asset = FindCalcAsset(m_CustomAssetID, false);
  if (!asset || !asset->CalcData()) return;
  if (TCustomCalcSGDB* old = std::exchange(m_CustomSerie, nullptr)) {
    // Cleared before the manager takes the series back, so that m_pdbData does not point at a
    // series that may be gone.
    if (m_pdbData == old) m_pdbData = nullptr;
    if (TCalcIndicatorManager* manager = asset->IndicatorManager()) manager->UnrequestPriceSGDB(old);
  }
  m_pdbData = RequestCustomSerie(*asset);
  if (m_pdbData) m_pdbData->AddNotifiable(this, 0);
  OnNewData(nullptr, 0, TDataChangeAction::caFull, 0);
}

// Identity.

std::string TCalcIndicatorData::Name() const {
  if (const TIndicatorCatalogueRow* row = FindIndicator(m_itType)) return row->strName;
  return IndicatorTypeToStr(m_itType);
}

std::string TCalcIndicatorData::ToString() {
  const std::string serie = GetDataSerieID().ToString();
  if (!FindIndicator(m_itType)) return "[ ERROR - notsupported ]" + serie;
  return fmt::format("[{} {}]{}", Name(), StrategyName(), serie);
}

bool TCalcIndicatorData::Equals(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor,
                                IndicatorType a_itType, const ParamArray& a_lstParams,
                                const TAssetIndexer* a_AssetIndexer) {
  // Compares with m_pdbBase and not with m_pdbData, so a calculator that reads a custom series
  // still matches a repeat of the request that made it. One whose base is another calculator is
  // never matched here.
  if (a_itType != m_itType || !IsPriceSerie(m_pdbBase)) return false;
  if (m_pdbBase->GetLevel() != a_Level || m_pdbBase->GetOffset() != a_nOffset || m_pdbBase->GetFactor() != a_nFactor) {
    return false;
  }
  return a_lstParams.size() == m_lstParams.size() && SameAssetIndexer(a_AssetIndexer, AssetIndexerOf(m_pdbBase)) &&
         EqualParams(m_lstParams, a_lstParams, false);
}

bool TCalcIndicatorData::EqualSerie(TCalcIndicatorData& Indicator) {
  bool bEqual = false;
  // An exception leaves bEqual false, so series that cannot be compared count as different.
  Guarded(
      [&] {
        bEqual =
            m_pdbBase && Indicator.m_pdbBase && m_pdbBase->GetDataSerieID() == Indicator.m_pdbBase->GetDataSerieID();
      },
      [this](const std::string& error) {
        TExceptionObject::SilentException(this, "TCalcIndicatorData.Create : EqualSerie:" + error);
      });
  return bEqual;
}

std::int32_t TCalcIndicatorData::Count() { return m_pdbBase ? m_pdbBase->GetSize() : 0; }

TCustomAsset* TCalcIndicatorData::GetAsset() { return m_pdbBase ? m_pdbBase->GetAsset() : nullptr; }

// Values.

std::int32_t TCalcIndicatorData::GetValidSize() {
  const TDoubleListArray& lines = GetCurrentValues();
  // The first line stands for all of them. The data series is asked only when there are no lines,
  // so a first line that is still empty gives 0.
  if (!lines.empty()) return static_cast<std::int32_t>(lines[0].size());
  return m_pdbData ? m_pdbData->GetValidSize() : 0;
}

bool TCalcIndicatorData::MoveReferenceTo(std::int32_t nPos) {
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie || nPos < 0 || nPos >= serie->GetValidSize()) return false;
  // The series has one cursor, so this moves it for its other readers too. Position 3 means back
  // to the start and three steps on; a refused position leaves the cursor where it was.
  serie->PriorAll();
  serie->NextN(nPos);
  return true;
}

std::int32_t TCalcIndicatorData::GetActualValueIndex(std::int32_t a_nLine) {
  const TDoubleListArray& lines = GetCurrentValues();
  TCustomCalcSGDB* serie = ReferenceSerie();
  // The 0 returned here is also a valid index, so the callers check the line and the series
  // beforehand.
  if (a_nLine < 0 || a_nLine >= std::ssize(lines) || !serie) return 0;
  const auto count = static_cast<std::int32_t>(lines[a_nLine].size());
  // Aligns the line with the newest end of the series. With 100 bars and 91 values, the cursor at
  // 99 gives 91 + 99 - 100 = 90, the last value, and the cursor at 50 gives 41. At 5 it gives -4,
  // which ValueAt refuses. The cap holds a cursor past the end at the last value.
  return std::min(count + serie->GetActualIndex() - serie->GetSize(), count - 1);
}

namespace {

// The value of a line at an index, or nothing when the index is outside it or holds no value.
std::optional<double> ValueAt(const std::vector<double>& line, std::int64_t index) {
  if (index < 0 || index >= std::ssize(line) || line[index] == NoValue) return std::nullopt;
  return line[index];
}

}  // namespace

bool TCalcIndicatorData::GetValue(const TCustomCalcSGDB*, double& a_dValue) {
  a_dValue = 0;
  const TDoubleListArray& lines = GetCurrentValues();
  if (lines.empty() || lines[0].empty() || !ReferenceSerie()) return false;
  // m_nOffSet reads that many values further back: index 90 with an offset of 2 returns value 88.
  // An index outside the line, or an empty value, gives false and leaves a_dValue at 0.
  const auto value = ValueAt(lines[0], GetActualValueIndex(0) - m_nOffSet);
  if (value) a_dValue = *value;
  return value.has_value();
}

bool TCalcIndicatorData::GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_dValue1, double& a_dValue2) {
  const bool bValid = GetValue(Sender, a_dValue1);
  // The first value stands in for the second when there is no second line or it has no value here,
  // so a true result comes with both outputs filled.
  a_dValue2 = a_dValue1;
  const TDoubleListArray& lines = GetCurrentValues();
  if (bValid && lines.size() >= 2) {
    if (const auto second = ValueAt(lines[1], GetActualValueIndex(1) - m_nOffSet)) a_dValue2 = *second;
  }
  return bValid;
}

bool TCalcIndicatorData::GetIndicatorValues(const TCustomCalcSGDB*, std::vector<double>& a_arValues) {
  const TDoubleListArray& lines = GetCurrentValues();
  a_arValues.clear();
  if (lines.empty() || lines[0].empty() || !ReferenceSerie()) return false;
  bool bAny = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto value = ValueAt(lines[i], GetActualValueIndex(static_cast<std::int32_t>(i)) - m_nOffSet);
    // A line without a value keeps its place as NoValue, so entry i belongs to line i. Values 10,
    // none and 12 give three entries; if no line has a value, the vector is emptied.
    a_arValues.push_back(value.value_or(NoValue));
    bAny = bAny || value;
  }
  if (!bAny) a_arValues.clear();
  return bAny;
}

bool TCalcIndicatorData::GetAvgIndicatorValues(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  const TDoubleListArray& lines = GetCurrentValues();
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (lines.empty() || !serie) return false;
  double sum = 0;
  for (const auto& line : lines) {
    // The alignment of GetActualValueIndex without its cap: with an offset of 0, a cursor past the
    // end finds no value instead of the last one.
    const std::int64_t index = serie->GetActualIndex() + std::ssize(line) - serie->GetSize() - m_nOffSet;
    const auto value = ValueAt(line, index);
    // One missing value spoils the mean. Lines at 10 and 20 give 15; a line at 10 beside an empty
    // one gives false, and a_sValue stays 0.
    if (!value) return false;
    sum += *value;
  }
  a_sValue = sum / static_cast<double>(lines.size());
  return true;
}

// An empty value is handed out as it stands.
bool TCalcIndicatorData::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  const TDoubleListArray& lines = GetCurrentValues();
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (nItemIndex < 0 || nItemIndex >= std::ssize(lines) || nPos < 0 || !serie) return false;
  const auto& line = lines[nItemIndex];
  if (line.empty()) return false;
  const std::int64_t j = std::ssize(line) + nPos - serie->GetSize();
  // Works from nPos and not from the cursor. The index is tested before the shift as well as after
  // it: with 100 bars, 91 values and an offset of 2, position 100 gives j = 91 and is refused,
  // although the shifted 89 would lie inside the line.
  if (j >= std::ssize(line) || j - m_nOffSet < 0 || j - m_nOffSet >= std::ssize(line)) return false;
  dValue = line[j - m_nOffSet];
  return true;
}

// The self-test.

bool TCalcIndicatorData::CompareCalcHistRT() {
  CreateIndicatorValues();
  // Has to be a copy, because the second calculation writes the calculator's lines again. The
  // calculator is left with the values of that second pass.
  const TDoubleListArray hist = GetCurrentValues();
  CreateIndicatorValuesRT(65);
  const TDoubleListArray& rt = GetCurrentValues();
  const std::string name = Name();

  const auto difference = [&]() -> std::string {
    if (hist.empty() || rt.empty()) return "Failed to calculate either HIST Series or RT Series of Indicator " + name;
    if (hist.size() != rt.size()) {
      return fmt::format("Number of list on Indicator - {} differs - Hist= {} / RT= {}", name, hist.size(), rt.size());
    }
    // The lengths of all lines are compared before any value, so the loops below can index rt by
    // the bounds of hist.
    for (std::size_t line = 0; line < hist.size(); ++line) {
      if (hist[line].size() != rt[line].size()) {
        return fmt::format("Counters from lists differ of Indicator - {} - Hist= {} / RT= {}", name, hist[line].size(),
                           rt[line].size());
      }
    }
    for (std::size_t line = 0; line < hist.size(); ++line) {
      for (std::size_t i = 0; i < hist[line].size(); ++i) {
        // Rounding to five decimals hides small floating-point differences: 1.234561 and 1.234564
        // both become 1.23456 and count as equal, while 1.23456 and 1.23457 differ.
        const double h = RoundTo(hist[line][i], -5);
        const double r = RoundTo(rt[line][i], -5);
        if (h != r) {
          return fmt::format("Difference in list {} of indicator {} at position {} -- Hist= {} RT= {}", line, name, i,
                             FloatToStr(h), FloatToStr(r));
        }
        // Each equal value writes an entry, so two lines of 500 values can write 1000 of them. The
        // first difference ends the comparison.
        AppendLogTest(
            "TCalcIndicatorData.CompareCalcHistRT - Values of indicator {} in list {} at position {} -- "
            "Hist= {} RT= {}",
            name, line, i, FloatToStr(h), FloatToStr(r));
      }
    }
    return {};
  }();

  if (!difference.empty()) {
    AppendLogTest("TCalcIndicatorData.CompareCalcHistRT: Test FAILED - {}", difference);
    return false;
  }
  AppendLogTest("TCalcIndicatorData.CompareCalcHistRT: Test APPROVED - {}", name);
  return true;
}

}  // namespace velmar
