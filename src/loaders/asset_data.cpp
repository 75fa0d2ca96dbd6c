// Creation, registrations, release and frequency of an asset's data.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "core/build_profile.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "indicators/framework/custom_price_sgdb.h"
#include "loaders/asset.h"
#include "loaders/asset_data.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/page_data_serie.h"
#include "model/ports/data_manager.h"
#include "platform/clock.h"
#include "series/adjust_manager.h"

namespace velmar {
namespace {

// A count rather than a flag, so lifts can overlap: with two guards alive it is 2, and the refusal
// returns only once both are gone.
std::atomic<int> g_nRefusalLifted = 0;

// A series nobody uses is kept this long, so that a returning view finds it.
constexpr std::int64_t c_nReleaseDelayMs = 10'000;

// Stands in for a registration that has no view to ask, as does the priority below.
constexpr TFrequencySerieUpdate c_fsuDefault = TFrequencySerieUpdate::fsuRealTime;
constexpr std::uint32_t c_nDefaultPriority = 5;

// A zero release time means the series is in use and is never old enough. The limit is inclusive:
// at 9,999 ms the series stays, at 10,000 ms it may go.
bool IsReleasedLongEnough(TDateTime dtRelease) {
  return dtRelease != 0 && DateTimeToMilliseconds(Now()) - DateTimeToMilliseconds(dtRelease) >= c_nReleaseDelayMs;
}

constinit std::atomic<std::int64_t> g_nDataCount{0};

}  // namespace

// Both conditions are needed: without the build profile's answer nothing is refused, and with it a
// single live guard is enough to allow creation.
bool AssetDataRefused() { return ZaDideverOZO() && g_nRefusalLifted.load() == 0; }
TAssetDataRefusalLifted::TAssetDataRefusalLifted() { ++g_nRefusalLifted; }
TAssetDataRefusalLifted::~TAssetDataRefusalLifted() { --g_nRefusalLifted; }

// The refusal is tested inside the initializer of the first member, so a refused object throws
// before its other members are built. No destructor runs for it then, so the live count and the
// subscriptions stay untouched. The unnamed last argument is ignored.
TData::TData(const std::string& strPathToFile, const TAssetIdentifier& AssetID,
             TCustomAfterDateManager& aAfterDateManager, TAsset* a_ParentAsset, bool)
    : m_ParentAsset(
          (AssetDataRefused() ? throw Exception("AssetData is not supposed to be created") : 0, a_ParentAsset)),
      m_AssetID(AssetID),
      m_strPathToFile(strPathToFile + "assets/" + AssetID.ToFileName() + "/"),
      m_AfterDateManager(aAfterDateManager) {
  // This comes before the adjustment lookup, which depends on the crypto flag. Without an exchange
  // manager both flags stay false and the asset is treated as a non-crypto one.
  if (const TExchangeManager* exchanges = g_ExchangeManager) {
    m_bIsCripto = exchanges->IsCripto(AssetID.nBolsa);
    m_bIsDeferred = exchanges->IsDeferred(AssetID.nBolsa, m_nDeferredTime);
  }
  if (!m_bIsCripto && g_AdjustManager) {
    m_AdjustAsset = g_AdjustManager->GetAdjustAsset(AssetID);
    if (m_AdjustAsset) m_AdjustAsset->AddAdjustListSubscriber(this);
  }
  // Counted last: a constructor that throws has no matching destructor call, so an earlier
  // increment would never be undone.
  ++g_nDataCount;
}

std::int64_t TData::LiveCount() { return g_nDataCount; }

TData::~TData() {
  --g_nDataCount;
  m_bIsRemoving = true;
  // The loader may hold this object since ReleasePriceList subscribed it; leaving here keeps it
  // from calling ReleaseObjects on a destroyed object.
  if (TBaseDataLoader* loader = g_DataLoader) loader->RemoveReleaseSubscriber(this);
  // Registrations point into the shared series without owning them, so they go before the series
  // do. The same holds for the study dictionary, which holds plain pointers, and the study list
  // below.
  m_lstCompositeLists.clear();
  m_lstCompositeBasicLists.clear();
  m_StudyDict.clear();
  m_StudyList.clear();
  if (m_AdjustAsset) m_AdjustAsset->RemoveAdjustListSubscriber(this);
}

// The record sits on the heap behind a unique_ptr, so the returned pointer survives growth of the
// list and ends only when FreeComposite erases that record.
TData::CompositeSerieRec* TData::FindComposite(const TDataSerieIdentifier& DataSerieID) const {
  const auto found = std::ranges::find_if(m_lstCompositeBasicLists,
                                          [&](const auto& composite) { return composite->DataSerieID == DataSerieID; });
  return found != m_lstCompositeBasicLists.end() ? found->get() : nullptr;
}

// Serves a view that joins a series already loaded: BuildCustomPriceList has copied the shared
// progress into the entry, and 100 means there is no loading left to wait for.
void TData::MarkConsistentWhenLoaded(const ListMGR& entry) {
  if (entry.nProgress == 100 && entry.PriceSGDB) entry.PriceSGDB->RefreshConsistency(true);
}

// Registrations.

std::int32_t TData::Registrate(TSerieLevel level, std::int32_t offset, std::int32_t factor, TCustomPriceSGDB* view,
                               TDateTime dtStart) {
  // A registration ID is an index into this table, so entries are never erased, only blanked and
  // reused. With IDs 0, 1 and 2 given out, Unreg(1) makes the next registration 1 again, and the
  // one after that 3.
  auto unused = std::ranges::find_if(m_lstCompositeLists, [](const ListMGR& entry) { return !entry.bInUse; });
  if (unused == m_lstCompositeLists.end()) unused = m_lstCompositeLists.insert(m_lstCompositeLists.end(), ListMGR{});
  const auto nRegID = static_cast<std::int32_t>(unused - m_lstCompositeLists.begin());
  *unused = ListMGR{.bInUse = true,
                    .DataSerieID = TDataSerieIdentifier{m_AssetID, level, offset, factor},
                    .PriceSGDB = view,
                    .dtFirstRef = dtStart};
  BuildCustomPriceList(nRegID, dtStart);
  MarkConsistentWhenLoaded(m_lstCompositeLists[nRegID]);
  return nRegID;
}

// Attaches the entry to the shared series of its identifier, creating the series at need, and asks
// the data manager only for what the series lacks. The entry must hold no series beforehand, since
// each call adds one to the reference count.
void TData::BuildCustomPriceList(std::int32_t nRegId, TDateTime dtStart) {
  ListMGR& entry = m_lstCompositeLists[nRegId];
  const std::uint32_t nPriority = entry.PriceSGDB ? entry.PriceSGDB->RequestPriority() : c_nDefaultPriority;
  TFrequencySerieUpdate fsuView = entry.PriceSGDB ? entry.PriceSGDB->CurrentFrequency() : c_fsuDefault;

  bool bRequest = false;
  bool bFrequencyChanged = false;
  CompositeSerieRec* composite = FindComposite(entry.DataSerieID);
  if (composite) {
    const bool bReleased = composite->dtRelease != 0;
    if (bReleased) {
      AppendLogVelmar("TData.BuildCustomPriceList: {} | [RedoRequest] | RegID={} HasData={}",
                      entry.DataSerieID.ToString(), nRegId, BoolToLogText(composite->Serie->Count() > 0));
    }
    // Clearing the release time along with the count takes the series out of reach of
    // ReleaseObjects and ReleasePending.
    ++composite->nRefCount;
    composite->dtRelease = 0;
    // Smaller values are faster. A joining view can speed the shared series up but not slow it
    // down; otherwise it takes over the series' pace. Slowing down is left to
    // RefreshDataSerieFrequency, which looks at all the views.
    if (fsuView < composite->fsuFrequency) {
      composite->fsuFrequency = fsuView;
      bFrequencyChanged = true;
    } else {
      fsuView = composite->fsuFrequency;
    }
    // A start of 0 asks for no particular date. If the first bar is at day 45000, a start of 44990
    // needs a request and 45010 does not; an empty series needs one for any nonzero start.
    const bool bEarlier = dtStart != 0 && (composite->Serie->Count() == 0 ||
                                           dtStart < composite->Serie->QuoteIDOf(composite->Serie->GetItem(0)).dtDate);
    // A series back from release is requested again even when it still has its bars, because
    // ReleasePriceList cleared its requests.
    bRequest = bReleased || bEarlier;
  } else {
    auto created = std::make_unique<CompositeSerieRec>();
    created->DataSerieID = entry.DataSerieID;
    created->Serie =
        std::make_shared<TPageDataSerie>(std::string{}, entry.DataSerieID, nullptr,
                                         TPageDataSerieOptions{.bPreventInitialize = true, .bTemporarySerie = true});
    created->nRefCount = 1;
    created->fsuFrequency = fsuView;
    composite = m_lstCompositeBasicLists.emplace_back(std::move(created)).get();
    AppendLogVelmar("TData.BuildCustomPriceList: {} | [NewSerieCreated] | RegID={}", entry.DataSerieID.ToString(),
                    nRegId);
    bRequest = true;
  }
  // A borrowed pointer; the shared record owns the series. A non-null value also tells
  // ReleasePriceList that this entry holds a reference.
  entry.PriceSerie = composite->Serie.get();
  entry.nProgress = composite->nProgress;

  IDataManager* data = g_DataManager;
  // Without a data manager the registration still stands, with whatever the series already holds.
  if (!data) return;
  // The request carries the frequency itself, so a separate frequency change is sent only when
  // nothing is requested.
  if (bRequest) {
    data->RequestDataSerie(entry.DataSerieID, {dtStart, 0}, {}, nPriority, fsuView);
  } else if (bFrequencyChanged) {
    data->RefreshDataSerieFrequency(entry.DataSerieID, composite->fsuFrequency);
  }
}

// Gives back the entry's reference. The last user to leave only starts the delay: the bars stay,
// the requests are cleared, and the loader is asked to call back for the actual freeing.
void TData::ReleasePriceList(std::int32_t nRegId) {
  ListMGR& entry = m_lstCompositeLists[nRegId];
  CompositeSerieRec* composite = entry.PriceSerie ? FindComposite(entry.DataSerieID) : nullptr;
  // Nulled so that a second release of the same entry finds no series and cannot lower the count
  // twice.
  entry.PriceSerie = nullptr;
  if (!composite || --composite->nRefCount > 0) return;
  composite->nRefCount = 0;
  AppendLogVelmar("TData.ReleasePriceList: {} | [Unreleased] | RegID={}", entry.DataSerieID.ToString(), nRegId);
  composite->dtRelease = Now();
  if (IDataManager* data = g_DataManager) data->ClearRequestsDataSerie(entry.DataSerieID);
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddReleaseSubscriber(this, m_AssetID);
}

void TData::Reset(TSerieLevel level, std::int32_t offset, TCustomPriceSGDB* view, std::int32_t nRegID,
                  std::int32_t factor) {
  if (!IsValidRegID(nRegID) || !m_lstCompositeLists[nRegID].bInUse) {
    TExceptionObject::SilentException(this, "Unused ID Registrate first...");
    return;
  }
  const TDataSerieIdentifier newID{m_AssetID, level, offset, factor};
  ListMGR& entry = m_lstCompositeLists[nRegID];
  if (entry.DataSerieID == newID) return;
  // Must precede the new identifier, because the old series is looked up by the one still in the
  // entry.
  ReleasePriceList(nRegID);
  entry.DataSerieID = newID;
  entry.PriceSGDB = view;
  entry.nProgress = 0;
  // The first date asked for at registration goes along to the new series.
  BuildCustomPriceList(nRegID, entry.dtFirstRef);
  MarkConsistentWhenLoaded(m_lstCompositeLists[nRegID]);
}

void TData::Unreg(std::int32_t RegId) {
  if (!IsValidRegID(RegId)) {
    AppendLogError("TData.Unreg Asset: {} RegID: {} Length: {}", m_AssetID.ToString(), RegId,
                   m_lstCompositeLists.size());
    return;
  }
  // Leaving twice is harmless: the first call blanked the slot.
  if (!m_lstCompositeLists[RegId].bInUse) return;
  ReleasePriceList(RegId);
  m_lstCompositeLists[RegId] = ListMGR{};
}

std::int32_t TData::GetCount(std::int32_t RegId) {
  // Goes through the readers' lookup of bar 0, so a bad registration is reported there, and an
  // empty series gives no item and counts 0.
  const TItemRef item = Locate("GetCount", 0, RegId);
  return item.Serie ? item.Serie->Count() : 0;
}

TDataSerieIdentifier TData::GetDataSerieID(std::int32_t RegId) const {
  return IsValidRegID(RegId) ? m_lstCompositeLists[RegId].DataSerieID : TDataSerieIdentifier{};
}

// A free slot counts as unknown too, so it reads as finished rather than as loading.
std::int32_t TData::GetLoadingProgress(std::int32_t nRegId) const {
  return IsValidRegID(nRegId) && m_lstCompositeLists[nRegId].bInUse ? m_lstCompositeLists[nRegId].nProgress : 100;
}

bool TData::GetMaxCandle(std::int32_t nRegId) const {
  if (!IsValidRegID(nRegId)) return false;
  const CompositeSerieRec* composite = FindComposite(m_lstCompositeLists[nRegId].DataSerieID);
  return composite && composite->bMaxCandle;
}

// Resets the shared record as well, from which later registrations copy their progress. Other
// registrations already on the series keep their own value.
void TData::ResetProgress(std::int32_t nRegId) {
  if (!IsValidRegID(nRegId) || !m_lstCompositeLists[nRegId].bInUse) return;
  ListMGR& entry = m_lstCompositeLists[nRegId];
  entry.nProgress = 0;
  if (CompositeSerieRec* composite = FindComposite(entry.DataSerieID)) composite->nProgress = 0;
  if (entry.PriceSGDB) entry.PriceSGDB->RefreshProgress();
}

// No loading animation is drawn here: the view only hears that its progress may have moved.
void TData::AnimateProgress(std::int32_t nRegId) {
  if (!IsValidRegID(nRegId) || !m_lstCompositeLists[nRegId].bInUse) return;
  if (TCustomPriceSGDB* view = m_lstCompositeLists[nRegId].PriceSGDB) view->RefreshProgress();
}

void TData::RefreshAll() {
  for (std::size_t index = 0; index < m_lstCompositeLists.size(); ++index) {
    const ListMGR& entry = m_lstCompositeLists[index];
    if (entry.bInUse && entry.PriceSGDB) entry.PriceSGDB->RefreshData();
  }
}

// Release.

void TData::FreeComposite(std::size_t nPosition, std::string_view strWhere) {
  // A copy, because the erase below destroys the record that holds the identifier, while the
  // loader and the data manager are told first.
  const TDataSerieIdentifier id = m_lstCompositeBasicLists[nPosition]->DataSerieID;
  AppendLogVelmar("{}: {} | Serie released", strWhere, id.ToString());
  if (TBaseDataLoader* loader = g_DataLoader) loader->UnloadSerieQuotes(id);
  if (IDataManager* data = g_DataManager) data->UnrequestDataSerie(id);
  m_lstCompositeBasicLists.erase(m_lstCompositeBasicLists.begin() + static_cast<std::ptrdiff_t>(nPosition));
}

// Returns true when no released series is left waiting out its delay, false when another call is
// needed later.
bool TData::ReleaseObjects() {
  bool bWaiting = false;
  // Walked from the back because FreeComposite shifts the later positions down: freeing 1 out of
  // 0, 1, 2 moves only 2, which has been visited.
  for (std::size_t index = m_lstCompositeBasicLists.size(); index-- > 0;) {
    const CompositeSerieRec& composite = *m_lstCompositeBasicLists[index];
    if (composite.nRefCount > 0 || composite.dtRelease == 0) continue;
    if (IsReleasedLongEnough(composite.dtRelease)) {
      FreeComposite(index, "TData.ReleaseObjects");
    } else {
      bWaiting = true;
    }
  }
  return !bWaiting;
}

// Same walk as ReleaseObjects but without the delay; series in use are still left alone.
void TData::ReleasePending() {
  for (std::size_t index = m_lstCompositeBasicLists.size(); index-- > 0;) {
    const CompositeSerieRec& composite = *m_lstCompositeBasicLists[index];
    if (composite.nRefCount <= 0 && composite.dtRelease != 0) FreeComposite(index, "TData.ReleasePending");
  }
}

// Frequency.

TFrequencySerieUpdate TData::GetDesiredFrequency(const TDataSerieIdentifier& a_DataSerieID) const {
  // Without any view the series is not shown, and the slowest frequency serves.
  TFrequencySerieUpdate desired = TFrequencySerieUpdate::fsuUnknown;
  // The start value fsuUnknown ranks slowest, so the minimum ends at the fastest view.
  // Registrations without a view have no say.
  for (const ListMGR& entry : m_lstCompositeLists) {
    if (entry.bInUse && entry.PriceSGDB && entry.DataSerieID == a_DataSerieID) {
      desired = std::min(desired, entry.PriceSGDB->CurrentFrequency());
    }
  }
  return desired;
}

void TData::RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID) {
  CompositeSerieRec* composite = FindComposite(a_DataSerieID);
  if (!composite) return;
  // The asset's daily series goes as fast as the asset's quote or any view of it wants.
  const bool bAssetSerie = a_DataSerieID == TDataSerieIdentifier::CreateDailySerie(m_AssetID) && m_ParentAsset;
  const TFrequencySerieUpdate desired =
      bAssetSerie ? m_ParentAsset->GetDesiredFrequency() : GetDesiredFrequency(a_DataSerieID);
  if (desired == composite->fsuFrequency) return;
  AppendLogVelmar("TData.RefreshDataSerieFrequency: {} | [Change] | OldFrequency={} NewFrequency={}",
                  a_DataSerieID.ToString(), FrequencySerieUpdateToStr(composite->fsuFrequency),
                  FrequencySerieUpdateToStr(desired));
  // Stored before the others are told, so that a call coming back here for the same frequency
  // finds nothing to change.
  composite->fsuFrequency = desired;
  if (bAssetSerie) m_ParentAsset->SetFrequency(desired);
  if (IDataManager* data = g_DataManager) data->RefreshDataSerieFrequency(a_DataSerieID, desired);
}

void TData::RefreshFrequencies() {
  for (std::size_t index = 0; index < m_lstCompositeBasicLists.size(); ++index) {
    const CompositeSerieRec& composite = *m_lstCompositeBasicLists[index];
    // Released series are skipped: their requests are already cleared, and a returning view sends
    // a new one.
    if (composite.nRefCount > 0) RefreshDataSerieFrequency(composite.DataSerieID);
  }
}

// The flag covers exactly the refresh. It is cleared on an exception too, which is then passed on,
// so a failing view cannot leave it set.
void TData::AdjustListChange(TCustomAdjustAsset&) {
  m_bAdjustRefresh = true;
  try {
    RefreshAll();
  } catch (...) {
    m_bAdjustRefresh = false;
    throw;
  }
  m_bAdjustRefresh = false;
}

TMarketSession TData::GetMarketSession(TDateTime dtDate) {
  // The last session is kept and the manager is asked only when there is none yet or the date
  // falls outside it. Two dates in one session cost one lookup; dates alternating between sessions
  // cost one each.
  if (m_MarketSession.dtMarket == 0 || !m_MarketSession.IsInSession(dtDate)) {
    m_AfterDateManager.GetSession(m_AssetID.nBolsa, m_MarketSession, m_AssetID.strTicker, dtDate);
  }
  return m_MarketSession;
}

TDateTime TData::GetStartDate(TDateTime dtDate) { return GetMarketSession(dtDate).GetOpenTime(); }

}  // namespace velmar
