/*
 * Keeps the result holders of one asset in two lists, active and pending, and hands each delivered
 * batch to the holder with the ID of its first record. A request first looks for a holder that
 * already serves it, among the active and then the pending ones, before it makes a new one and
 * asks the data manager for values. When the last listener leaves, the holder moves to the pending
 * list; creating that list also subscribes at the data loader, and ReleaseObjects frees holders as
 * their delay runs out. Lookups by ID cover both lists, so late results still arrive.
 */
#include "indicators/framework/asset_indicator_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "assets/adjustment_data.h"
#include "assets/custom_asset.h"
#include "calc/data_manager.h"
#include "core/guarded.h"
#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/indicator_catalogue.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "platform/clock.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowDeliveryNs = 500 * NanosPerMilli;
constexpr std::uint32_t c_nIndicatorRequestPriority = 10;

// One counter for the managers of all assets, so two assets do not hand out the same ID. The
// increment comes before the read, so the first ID is 1.
std::atomic<std::int32_t> g_nLastMainIndicatorID = 0;

std::string DisplayName(IndicatorType type) {
  const TIndicatorCatalogueRow* row = FindIndicator(type);
  return row ? row->strName : IndicatorTypeToStr(type);
}

}  // namespace

// Past c_nLastMainIndicatorID the answer is -1. GetIndicatorDataSerie then still makes a holder,
// but sends no request for it.
std::int32_t TAssetIndicatorManager::NewMainIndicatorID() {
  const std::int32_t nID = ++g_nLastMainIndicatorID;
  return nID <= c_nLastMainIndicatorID ? nID : -1;
}

TAssetIndicatorManager::TAssetIndicatorManager(TCustomAsset& Asset) : m_Asset(Asset) {
  // Decided once, at construction: if the exchange has no preview at this moment, AdjustmentData()
  // stays null for the manager's whole life.
  if (Asset.ExchangeManager().HasAdjustPreview(Asset.AssetID())) {
    m_AdjustmentData = std::make_unique<TAdjustmentData>(Asset);
  }
}

TAssetIndicatorManager::~TAssetIndicatorManager() {
  // The order is written out because members would otherwise die in reverse order of declaration,
  // the settlement preview first. Here the holders go while the rest of the manager still stands,
  // and the unsubscription leaves the loader no pointer to a dead object.
  m_lstIndicators.clear();
  m_lstPendingRelease.reset();
  StopReleaseSubscription();
  m_AdjustmentData.reset();
}

void TAssetIndicatorManager::StopReleaseSubscription() {
  if (TBaseDataLoader* loader = g_DataLoader) loader->RemoveReleaseSubscriber(this);
}

// Finding.

TIndicatorData* TAssetIndicatorManager::FindIndicator(std::int32_t a_nID) const {
  // Entries of both lists are dereferenced without a null test, so no code may leave a moved-from
  // holder in either of them.
  for (const auto& indicator : m_lstIndicators) {
    if (indicator->ID() == a_nID) return indicator.get();
  }
  if (!m_lstPendingRelease) return nullptr;
  for (const PendingReleaseRec& pending : *m_lstPendingRelease) {
    if (pending.Indicator->ID() == a_nID) return pending.Indicator.get();
  }
  return nullptr;
}

bool TAssetIndicatorManager::HasIndicator(IndicatorType itpIndicator) const {
  const auto ofType = [&](const TIndicatorData& indicator) { return indicator.GetIndicatorType() == itpIndicator; };
  if (std::ranges::any_of(m_lstIndicators, [&](const auto& indicator) { return ofType(*indicator); })) return true;
  return m_lstPendingRelease && std::ranges::any_of(*m_lstPendingRelease, [&](const PendingReleaseRec& pending) {
           return ofType(*pending.Indicator);
         });
}

// Progress.

bool TAssetIndicatorManager::ResetsOnExtendedHourChange(const TIndicatorData& Indicator) const {
  using enum TSerieLevel;
  const TSerieLevel level = Indicator.Level();
  if (IsOneOf(level, lvMinute, lvAggressor, lvLot, lvTick, lvInversion, lvQtd, lvVarInv)) return true;
  // An offset of 1 falls through to the profile test below; 2 or more resets.
  if (level == lvTrade && Indicator.Offset() > 1) return true;
  // At the remaining levels the two profile types still reset, but only on an exchange of the CME
  // group.
  return IsOneOf(Indicator.GetIndicatorType(), IndicatorType::itVolumeProfile, IndicatorType::itTPOProfile) &&
         m_Asset.ExchangeManager().IsCMEGroup(m_Asset.AssetID().nBolsa);
}

void TAssetIndicatorManager::ResetIndicatorsProgress(bool a_bExtendedHourChange) {
  for (const auto& indicator : m_lstIndicators) {
    if (!a_bExtendedHourChange || ResetsOnExtendedHourChange(*indicator)) indicator->SetLoadingProgress(0);
  }
}

// Releasing.

void TAssetIndicatorManager::ReleasePending() {
  // The optional itself has to go, not just its records: ReleaseIndicatorDataSerie subscribes anew
  // only when there is no list.
  m_lstPendingRelease.reset();
  StopReleaseSubscription();
}

// Reports through its result that nothing waits, where ReleasePending unsubscribes. A list that
// exists but is empty, as when GetIndicatorDataSerie took its last holder back, is dropped here
// too.
bool TAssetIndicatorManager::ReleaseObjects() {
  if (m_lstPendingRelease) {
    const TDateTime now = Now();
    std::vector<PendingReleaseRec>& pending = *m_lstPendingRelease;
    // Runs from the back, so that an erase shifts only records already visited. With three records
    // and the middle one due, i goes 2, 1, 0, and the erase at 1 moves just the record that was at
    // 2.
    for (std::size_t i = pending.size(); i-- > 0;) {
      // A holder released at 12:00:00.000 is kept at 12:00:29.999 and goes at the first call from
      // 12:00:30.000 on.
      if (MilliSecondsBetween(now, pending[i].dtRelease) < c_nReleaseDelayMs) continue;
      // The record leaves the list before the holder is destroyed. Code run by the destructor then
      // cannot find the dying holder through FindIndicator, and an exception leaves no record with
      // an empty pointer.
      std::unique_ptr<TIndicatorData> indicator = std::move(pending[i].Indicator);
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      Guarded([&] { indicator.reset(); },
              [this](const std::string& error) {
                TExceptionObject::SilentException(this, fmt::format("TAssetIndicatorManager.ReleaseObjects : {} {}",
                                                                    m_Asset.AssetID().ToString(), error));
              });
    }
  }
  if (m_lstPendingRelease && !m_lstPendingRelease->empty()) return false;
  m_lstPendingRelease.reset();
  return true;
}

// Attaching.

TIndicatorData* TAssetIndicatorManager::GetIndicatorDataSerie(TIndicatorDataRequest a_Request,
                                                              IIndicatorDataListener* Subscriber) {
  const auto serves = [&](const TIndicatorData& indicator) {
    return indicator.Equals(a_Request.Level, a_Request.nOffset, a_Request.nFactor, a_Request.itpIndicator,
                            a_Request.lstParam, a_Request.AssetIndexer ? &*a_Request.AssetIndexer : nullptr, false);
  };
  for (const auto& indicator : m_lstIndicators) {
    if (!serves(*indicator)) continue;
    indicator->AddSubscriber(Subscriber);
    return indicator.get();
  }
  // A holder that waits to go comes back with its values.
  if (m_lstPendingRelease) {
    const auto found = std::ranges::find_if(
        *m_lstPendingRelease, [&](const PendingReleaseRec& pending) { return serves(*pending.Indicator); });
    if (found != m_lstPendingRelease->end()) {
      // The reference is to the holder itself, not to a place in a vector, so the erase below does
      // not touch it. The release time goes with the record, and a later release starts the full
      // delay again.
      TIndicatorData& indicator = *m_lstIndicators.emplace_back(std::move(found->Indicator));
      m_lstPendingRelease->erase(found);
      indicator.AddSubscriber(Subscriber);
      return &indicator;
    }
  }

  a_Request.nID = NewMainIndicatorID();
  // Built before the parameters and the indexer are moved into the request below; in the other
  // order the holder would see moved-from ones.
  auto holder = std::make_unique<TIndicatorData>(m_Asset, this, a_Request);
  if (TDataManager* data = DataManager(); data && a_Request.nID >= 0) {
    data->RequestIndicatorDataSerie(a_Request.nID, holder->DataSerieID(), a_Request.itpIndicator,
                                    std::move(a_Request.lstParam), std::move(a_Request.AssetIndexer),
                                    c_nIndicatorRequestPriority);
  }
  holder->AddSubscriber(Subscriber);
  return m_lstIndicators.emplace_back(std::move(holder)).get();
}

TIndicatorData* TAssetIndicatorManager::GetIndicatorDataSerie(std::int32_t a_nID, IIndicatorDataListener* Subscriber) {
  TIndicatorData* indicator = FindIndicator(a_nID);
  if (indicator) indicator->AddSubscriber(Subscriber);
  return indicator;
}

bool TAssetIndicatorManager::ReleaseIndicatorDataSerie(TIndicatorData* Indicator, IIndicatorDataListener* Subscriber,
                                                       bool bImmediate) {
  // Compares addresses before it uses Indicator, so a null pointer, a holder of another asset or
  // one already pending gives false without being touched.
  const auto found = std::ranges::find_if(m_lstIndicators, [&](const auto& held) { return held.get() == Indicator; });
  if (found == m_lstIndicators.end()) return false;
  Indicator->RemoveSubscriber(Subscriber);
  // The listener has left, but others keep the holder active. The caller gets the same false as
  // for a holder that was not found.
  if (Indicator->SubscriberCount() > 0) return false;
  std::unique_ptr<TIndicatorData> holder = std::move(*found);
  m_lstIndicators.erase(found);
  // The local unique_ptr destroys the holder on return, so the caller's pointer is dead from here
  // on.
  if (bImmediate) return true;
  // The first waiting holder creates the list and subscribes; later ones only join it, so one
  // subscription covers them all.
  if (!m_lstPendingRelease) {
    m_lstPendingRelease.emplace();
    if (TBaseDataLoader* loader = g_DataLoader) loader->AddReleaseSubscriber(this, m_Asset.AssetID());
  }
  m_lstPendingRelease->push_back({std::move(holder), Now()});
  return true;
}

// Deliveries.

template <class Record>
TIndicatorData* TAssetIndicatorManager::HolderOf(const std::vector<Record>& lstIndicator) const {
  // The first record speaks for the whole batch; the IDs of the later ones are not compared.
  return lstIndicator.empty() ? nullptr : FindIndicator(lstIndicator.front().nID);
}

void TAssetIndicatorManager::LogSlowDelivery(std::string_view strOperation, const TIndicatorData* Indicator,
                                             std::size_t nRecords, std::int64_t ns) const {
  // A delivery of 499 ms leaves no entry, one of exactly 500 ms does.
  if (ns < c_nSlowDeliveryNs) return;
  const std::string text =
      Indicator ? fmt::format("TAssetIndicatorManager.{}: {} | {} : {}", strOperation,
                              Indicator->DataSerieID().ToString(), DisplayName(Indicator->GetIndicatorType()), nRecords)
                : fmt::format("TAssetIndicatorManager.{}: Indicator not found", strOperation);
  AppendLogPerformance(text, PerformanceLogType::pltVelmar, ns);
}

void TAssetIndicatorManager::AddIndicatorSerie(std::vector<IndicatorResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  const TStopwatch watch;
  TIndicatorData* holder = HolderOf(lstIndicator);
  // Counted before the records are moved away, because the log entry is written after the
  // delivery.
  const std::size_t nRecords = lstIndicator.size();
  if (holder) {
    // Only a whole result says where the lines start; changes of single bars leave that as it was.
    std::optional<std::vector<std::int32_t>> offsets;
    // A negative index in the first record marks a whole result. Its offsets are taken out before
    // the vector is handed over; with a first index of 12 the holder gets an empty optional
    // instead.
    if (lstIndicator.front().nValueIndex < 0) offsets = std::move(lstIndicator.front().lstValidOffset);
    holder->AddSerie(std::move(lstIndicator), std::move(offsets));
  }
  LogSlowDelivery("AddIndicatorSerie", holder, nRecords, watch.ElapsedNanos());
}

void TAssetIndicatorManager::AddIndicadorStudyLines(std::vector<IndicatorResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  const TStopwatch watch;
  TIndicatorData* holder = HolderOf(lstIndicator);
  const std::size_t nRecords = lstIndicator.size();
  if (holder) holder->AddStudyLines(std::move(lstIndicator));
  LogSlowDelivery("AddIndicadorStudyLines", holder, nRecords, watch.ElapsedNanos());
}

void TAssetIndicatorManager::AddIndicatorColor(std::vector<IndicatorColorResultRec> lstIndicator) {
  // Color, width, type, style and text share this path: HolderOf gives null for an empty batch or
  // an unknown ID, and the records are dropped. These deliveries are not timed.
  if (TIndicatorData* holder = HolderOf(lstIndicator)) holder->AddColor(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddIndicatorWidth(std::vector<IndicatorWidthResultRec> lstIndicator) {
  if (TIndicatorData* holder = HolderOf(lstIndicator)) holder->AddWidth(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddIndicatorType(std::vector<IndicatorTypeResultRec> lstIndicator) {
  if (TIndicatorData* holder = HolderOf(lstIndicator)) holder->AddType(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddIndicatorStyle(std::vector<IndicatorStyleResultRec> lstIndicator) {
  if (TIndicatorData* holder = HolderOf(lstIndicator)) holder->AddStyle(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddIndicatorText(std::vector<IndicatorTextResultRec> lstIndicator) {
  if (TIndicatorData* holder = HolderOf(lstIndicator)) holder->AddText(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddIndicatorProgress(std::int32_t nID, std::int32_t nProgress) {
  if (TIndicatorData* holder = FindIndicator(nID)) holder->AddProgress(nProgress);
}

}  // namespace velmar
