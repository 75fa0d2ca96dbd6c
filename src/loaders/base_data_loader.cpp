// The data loader's life and its register of assets.
#include "loaders/base_data_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "assets/ticker_info_manager.h"
#include "core/guarded.h"
#include "core/registry_config.h"
#include "core/safe_post.h"
#include "core/text_utils.h"
#include "core/user_folder.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "loaders/asset_data.h"
#include "loaders/loader_files.h"
#include "logging/silent_error.h"
#include "logging/system_info.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/indicator_results.h"
#include "model/ports/data_manager.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_services.h"
#include "platform/files.h"
#include "platform/text.h"
#include "series/adjust_manager.h"

namespace velmar {
namespace {

// This blank, character code 32, marks an asset whose exchange is not known yet. It differs from
// exchange 0: GetAsset passes over both without an error line, but looks for a waiting asset under
// the blank alone.
constexpr std::uint8_t c_nBlankBolsa = ' ';
// Beyond this many assets, one that no caller claims is not worth a log line.
constexpr std::int32_t c_nMostUnmappedLogged = 500;
constexpr std::int32_t c_nMostFloatDigits = 16;

// Copies the published pointer once, so the pointer that is tested is the one returned even if
// another thread changes the global in between. The loader's constructor calls this from its
// initialiser list, so a missing table ends the construction with an exception before a reference
// is bound to null.
template <class Manager>
Manager& Required(const std::atomic<Manager*>& published, std::string_view name) {
  Manager* manager = published;
  if (!manager) throw Exception(fmt::format("The {} does not exist", name));
  return *manager;
}

// The dollar assets that a PTAX indicator reads while it is on any chart.
constexpr std::array<std::string_view, 4> c_arPTAXTickers{"PTXUSDV", "PTXUSDVF", "FRP0", "DOLFUT"};

bool HasActiveReplay(const TAssetIdentifier& AssetID) {
  IReplayManager* replay = g_ReplayManager;
  return replay && replay->HasActiveReplay(AssetID, /*bFromRef=*/false);
}

// Picks the detail by how unusual the creation is: a replay asset is logged with the call stack, a
// named caller with its name, and an unnamed one while the register is small. The count includes
// the new asset, so with the limit of 500 the 499th is still logged and the 500th is not.
void LogNewAsset(const TAsset& asset, std::string_view strFromClass, std::int32_t count) {
  const std::string name = asset.AssetID().ToString();
  if (asset.Replay()) {
    AppendLogVelmar("TBaseDataLoader.AddNewAsset: {} FromClass={} Stack={}", name, strFromClass, CaptureStackText(0));
  } else if (!strFromClass.empty()) {
    AppendLogVelmar("TBaseDataLoader.AddNewAsset: {} FromClass={}", name, strFromClass);
  } else if (count < c_nMostUnmappedLogged) {
    AppendLogVelmar("TBaseDataLoader.AddNewAsset: {} FromClass=NotMapped", name);
  }
}

TIconIdentifier IconOfTicker(TNewTickerInfo& info, bool bIsCripto) {
  // The two enumerations number companies, currencies and coins alike.
  const auto type = static_cast<TIconType>(Ord(info.GetIconType(bIsCripto)));
  auto icon = TIconIdentifier::Create(info.GetIconString(bIsCripto), type, TIconDimension::id16x16,
                                      TIconTheme::ithColor, TIconFormat::ifPNG);
  icon.strResource = info.GetIconResourceString(bIsCripto);
  return icon;
}

}  // namespace

// Members are initialised in the order of their declaration, not of this list: the window precedes
// the stores, which take its handle as they are built. Moving m_Window below them in the class
// would hand them the handle of a window that does not exist yet.
TBaseDataLoader::TBaseDataLoader(std::optional<std::vector<TNewTickerInfo>> InfoList)
    : m_ExchangeManager(Required(g_ExchangeManager, "exchange table")),
      m_lstPendingAlarm(Handle(), WM_NEW_ALARM),
      m_TickerInfoManager(std::make_unique<TTickerInfoManager>(std::move(InfoList))),
      m_AfterDateManager(m_ExchangeManager, Required(g_HolidayManager, "holiday table")) {
  SetSafeMessageMainHandle(Handle());
  AddHandleToDropBlacklist(Handle());
  AppendLogMessages("TBaseDataLoader            Handle:{}", Handle());
  m_TickerInfoManager->AddTickerInfoSubscriber(this);

  // The loads fill the loader in sequence. LoadDescriptionFile describes just the assets that are
  // in the register when it runs; one that enters later gets its description in CreateAsset.
  LoadMarketHours();
  LoadPaperList();
  LoadDescriptionFile();
  LoadSyntheticAssetsFromFile();
  AppendLogMessages("TBaseDataLoader            Creation Completed");
}

// Notifications are cut off first, then the state worth keeping is saved, and the assets go last.
// The local map dies at the end of this body, while the members are still alive, among them the
// date manager that each asset was built with. An asset that looks another one up meanwhile finds
// an empty register.
TBaseDataLoader::~TBaseDataLoader() {
  RemoveHandleFromDropBlacklist(Handle());
  m_TickerInfoManager->RemoveTickerInfoSubscriber(this);
  SaveSyntheticAssetsToFile();
  m_FPSControl.SaveSessionMax();
  // Taken out first: an asset that asks for another while it goes must find a consistent register.
  const TAssetList assets = std::exchange(m_dctAssets, {});
}

ITickerInfoManager* TBaseDataLoader::GetTickerInfoManager() { return m_TickerInfoManager.get(); }

// A plain lookup that neither creates nor rekeys. The pointer stays good when the map grows, since
// the map holds owners and the asset itself does not move.
TAsset* TBaseDataLoader::FindHeldAsset(const TAssetIdentifier& AssetID) const {
  const auto found = m_dctAssets.find(AssetID);
  return found != m_dctAssets.end() ? found->second.get() : nullptr;
}

TAsset* TBaseDataLoader::GetAsset(const TAssetIdentifier& AssetID, const TGetAssetParams& params) {
  if (!IsValidAssetID(AssetID.strTicker, AssetID.nBolsa)) {
    // Callers may ask with an empty identifier or before the exchange is known, so a clear
    // identifier and the exchanges 0 and blank give null without a log line. Another malformed
    // identifier is logged as an error.
    if (!AssetID.IsClear() && !IsOneOf(AssetID.nBolsa, std::uint8_t{0}, c_nBlankBolsa)) {
      AppendLogError("TBaseDataLoader.GetAsset: Invalid AssetID: {}", AssetID.ToString());
    }
    return nullptr;
  }

  TAsset* result = nullptr;
  // The result is assigned last, so when the creation throws the caller gets null, even if the
  // asset itself is held and just its data could not be made.
  GuardedSilent("TBaseDataLoader.GetAsset - Error= ", [&] {
    TAsset* asset = FindHeldAsset(AssetID);
    // The exact key has priority. With a ticker held under the blank exchange, a request for it on
    // exchange 66 misses at first, then moves that asset to 66 and finds it. This happens even for
    // a caller that asked for no creation.
    if (!asset && AssetID.nBolsa != c_nBlankBolsa) asset = RekeyBlankAsset(AssetID);
    // Asking for data implies asking for the asset: bCreateData is unmet by a missing asset as
    // well as by one without data, while bCreateAsset is met by a held asset in either state. With
    // both false, a missing asset stays null.
    const bool lacking = (params.bCreateData && (!asset || !asset->Data())) || (!asset && params.bCreateAsset);
    result = lacking ? AddNewAsset(AssetID, params) : asset;
  });
  return result;
}

// An asset that was created before its exchange was known moves to the first exchange that it is asked for with.
TAsset* TBaseDataLoader::RekeyBlankAsset(const TAssetIdentifier& AssetID) {
  // The identifier is the key of the register and also stands in the ticker index, so the asset is
  // taken out of both before it changes.
  auto asset = TakeAssetFromDictionary({AssetID.strTicker, c_nBlankBolsa});
  if (!asset) return nullptr;
  // This must precede the insertion, which reads the key from the asset itself.
  asset->SetBolsaFeed(AssetID.nBolsa, AssetID.ftFeed);
  return &AddAssetToDictionary(std::move(asset));
}

TAsset* TBaseDataLoader::AddNewAsset(const TAssetIdentifier& a_AssetID, const TGetAssetParams& params) {
  // A replay asset has no source of data unless its replay is running, so it is refused before
  // anything is registered.
  if (m_ExchangeManager.IsReplay(a_AssetID) && !HasActiveReplay(a_AssetID)) {
    AppendLogError("TBaseDataLoader.AddNewAsset: {} (not added) FromClass={}", a_AssetID.ToString(),
                   params.strFromClass);
    return nullptr;
  }
  TAsset* asset = FindHeldAsset(a_AssetID);
  if (!asset) {
    // The data is made before the asset: when it refuses, nothing has been added.
    asset =
        &CreateAsset(a_AssetID, params, params.bCreateData ? CreateData(a_AssetID, params.bCreateStudies) : nullptr);
  } else if (params.bCreateData && !asset->Data()) {
    // An asset that was first created without data gains it here and keeps its address, so
    // pointers to the asset stay valid.
    asset->SetData(CreateData(a_AssetID, params.bCreateStudies));
  }
  // A synthetic asset is not announced to the data manager, nor is a creation request queued for
  // it.
  if (IsSyntheticAsset(a_AssetID)) return asset;

  // The pointer is read once and then used. Without a data manager the request goes to the
  // loader's own window as WM_CREATE_ASSET, to be handled later. Both routes pass bCreateData as
  // false, whatever the caller asked for on this side.
  if (IDataManager* data = g_DataManager) {
    data->AddAsset(a_AssetID, asset->GetDesiredFrequency(), /*bCreateData=*/false, asset->ManualTinyBookSubs());
  } else {
    m_mhCreateAsset.Send({.AssetID = a_AssetID, .bCreateData = false});
  }
  return asset;
}

std::unique_ptr<TData> TBaseDataLoader::CreateData(const TAssetIdentifier& AssetID, bool bCreateStudies) {
  return std::make_unique<TData>(JoinPath(GetUserDirPath(), "database/"), AssetID, m_AfterDateManager, nullptr,
                                 bCreateStudies);
}

// The two ways differ in more than creation: GetAsset may also move a blank-exchange asset and
// turns a failure into null, whereas the plain lookup changes nothing.
TData* TBaseDataLoader::GetData(const TAssetIdentifier& AssetID, bool bCreateData) {
  const TAsset* asset =
      bCreateData ? GetAsset(AssetID, {.bCreateAsset = true, .bCreateData = true}) : FindHeldAsset(AssetID);
  return asset ? asset->Data() : nullptr;
}

// Works on an upper-case copy, so the caller may pass a ticker in either case. An asset counts as
// existing only with data that is not on its way out.
bool TBaseDataLoader::ExistPaper(const TAssetIdentifier& AssetID) const {
  TAssetIdentifier upper = AssetID;
  upper.strTicker = UpperCase(upper.strTicker);
  const TAsset* asset = FindHeldAsset(upper);
  return asset && asset->Data() && !asset->Data()->IsRemoving();
}

void TBaseDataLoader::RefreshDataSerieFrequency(const TDataSerieIdentifier& a_DataSerieID) {
  if (const TAsset* asset = FindHeldAsset(a_DataSerieID.AssetID); asset && asset->Data()) {
    asset->Data()->RefreshDataSerieFrequency(a_DataSerieID);
  }
}

// The data and the subscription flag are set before the asset enters the register, because from
// then on others can find it.
TAsset& TBaseDataLoader::CreateAsset(const TAssetIdentifier& AssetID, const TGetAssetParams& params,
                                     std::unique_ptr<TData> Data) {
  auto created = std::make_unique<TAsset>(m_ExchangeManager, AssetID, m_AfterDateManager);
  created->SetData(std::move(Data));
  created->SetManualTinyBookSubs(params.bManualTinyBookSubs);
  TAsset& asset = AddAssetToDictionary(std::move(created));

  // The record found here belongs to the ticker manager, so setting bImport marks it in place;
  // DoRemoveAsset clears the mark again. The asset is given a separate description derived from
  // it.
  if (TNewTickerInfo* stored = m_TickerInfoManager->GetTicker(AssetID)) {
    stored->bImport = true;
    TNewTickerInfo description = DescriptionFrom(m_ExchangeManager, *stored);
    asset.AddDescription(description);
  }
  // The asset is now asked for in this run, so it no longer counts among the imported ones that
  // nobody wanted.
  m_lstNilAssets.erase(AssetID);
  LogNewAsset(asset, params.strFromClass, Count());
  return asset;
}

TAsset& TBaseDataLoader::AddAssetToDictionary(std::unique_ptr<TAsset> Asset) {
  // The key is copied first, since the next line may move the asset away.
  const TAssetIdentifier AssetID = Asset->AssetID();
  const auto [place, added] = m_dctAssets.try_emplace(AssetID, std::move(Asset));
  TAsset& asset = *place->second;
  // When the key is taken, the held asset wins: the newcomer is destroyed on return and the caller
  // gets the one already there. The ticker index is left alone, so an identifier does not appear
  // in it twice.
  if (!added) {
    AppendLogError("TBaseDataLoader.AddAssetToDictionary: Asset already exists | {}", AssetID.ToString());
    return asset;
  }
  {
    // The lock covers the index alone, which GetAssetIDsOfTicker reads from other threads. The
    // register itself relies on the engine lock.
    const std::lock_guard lock(m_csTickerToAsset);
    m_dctTickerToAsset[AssetID.strTicker].push_back(AssetID);
  }
  // The calculation thread asks for the information of all others, when it creates its own asset.
  if (IsSyntheticAsset(AssetID)) asset.RequestInfoTicker();
  return asset;
}

// Hands the ownership to the caller and keeps register and index in step; null when the asset is
// not held.
std::unique_ptr<TAsset> TBaseDataLoader::TakeAssetFromDictionary(const TAssetIdentifier& AssetID) {
  auto entry = m_dctAssets.extract(AssetID);
  // Leaving here matters, because the index lookup below would otherwise create an empty entry for
  // an unknown ticker.
  if (!entry) return nullptr;
  const std::lock_guard lock(m_csTickerToAsset);
  auto& ofTicker = m_dctTickerToAsset[AssetID.strTicker];
  std::erase(ofTicker, AssetID);
  // The ticker's entry goes with its last asset. If a ticker is held on two exchanges, removing
  // one leaves a list of one. The reference ofTicker is dead after this line.
  if (ofTicker.empty()) m_dctTickerToAsset.erase(AssetID.strTicker);
  return std::move(entry.mapped());
}

// Returns a copy made under the lock, so the caller can walk it while assets come and go.
std::vector<TAssetIdentifier> TBaseDataLoader::GetAssetIDsOfTicker(const std::string& strTicker) {
  const std::lock_guard lock(m_csTickerToAsset);
  const auto found = m_dctTickerToAsset.find(strTicker);
  return found != m_dctTickerToAsset.end() ? found->second : std::vector<TAssetIdentifier>{};
}

void TBaseDataLoader::RemoveAsset(const TAssetIdentifier& RemovedAssetID, const TAssetIdentifier& a_SurvivorAssetID,
                                  bool a_bFromReplay) {
  const TAssetIdentifier removed = RemovedAssetID;  // the argument may be the asset's own
  // An asset that a PTAX indicator reads is kept, and the request is dropped without a log line. A
  // removal that comes from a replay goes ahead regardless.
  if (!a_bFromReplay && IsReadByPTAX(removed)) return;
  AppendLogVelmar("TBaseDataLoader.RemoveAsset: Removed={} Survivor={} FromReplay={}", removed.ToString(),
                  a_SurvivorAssetID.ToString(), BoolToLogText(a_bFromReplay));
  // Routing hears of the removal while the asset is still held. It has a guard of its own, so a
  // failure there does not stop the removal that follows. The survivor is named in the log and
  // used for nothing else here.
  GuardedSilent("TBaseDataLoader.RemoveAsset [Roteamento.AssetRemoved] : ", [&] {
    if (IAssetRemovalNotifiable* routing = g_RoutingAssetRemoval) routing->AssetRemoved(removed);
  });
  GuardedSilent("TBaseDataLoader.RemoveAsset [DoRemoveAsset] : ", [&] { DoRemoveAsset(removed); });
  AppendLogVelmar("TBaseDataLoader.RemoveAsset: Finished={}", removed.ToString());
}

// The short list of tickers is tested first, which spares most removals the walk over all assets.
// The ticker alone is compared, so the exchange plays no part.
bool TBaseDataLoader::IsReadByPTAX(const TAssetIdentifier& AssetID) const {
  if (std::ranges::find(c_arPTAXTickers, AssetID.strTicker) == c_arPTAXTickers.end()) return false;
  return std::ranges::any_of(m_dctAssets, [](const auto& entry) {
    const TAssetIndicatorManager& indicators = entry.second->IndicatorManager();
    return indicators.HasIndicator(IndicatorType::itPTAX) || indicators.HasIndicator(IndicatorType::itPTAXFuturo);
  });
}

void TBaseDataLoader::DoRemoveAsset(const TAssetIdentifier& AssetID) {
  DeleteRegValue(RegistryKeys().strConsistency, AssetID.strTicker);
  DeleteRegValue(RegistryKeys().strConsistency, AssetID.ToString());
  if (IDataManager* data = g_DataManager) data->RemoveAsset(AssetID);
  // Without the import mark, the next LoadDescriptionFile does not list the asset among those
  // imported but not held.
  if (TNewTickerInfo* info = m_TickerInfoManager->GetTicker(AssetID)) info->bImport = false;

  // The asset lives until the end of this block, so the pending notifications that point into its
  // quote are dropped before the quote is freed. Otherwise the notification timer would follow a
  // dangling pointer.
  if (const auto asset = TakeAssetFromDictionary(AssetID)) {
    AppendLogPerformance(fmt::format("TBaseDataLoader.DeleteAsset : {} Pointer:{}", AssetID.ToString(),
                                     reinterpret_cast<std::uintptr_t>(asset.get())),
                         PerformanceLogType::pltVelmar, 0);
    std::erase_if(m_dctQuotesToNotify, [&](const auto& entry) { return entry.second.Quote == &asset->Quote(); });
  }
  if (g_AdjustManager) g_AdjustManager->RemoveAsset(AssetID);
}

void TBaseDataLoader::LoadDescriptionFile() {
  for (const TNewTickerInfo& stored : m_TickerInfoManager->CloneInfoList()) {
    TAsset* asset = FindHeldAsset(stored.AssetID);
    if (!asset) {
      // Remembers an imported asset that nothing has created yet; CreateAsset takes it off the
      // list.
      if (stored.bImport) m_lstNilAssets.insert(stored.AssetID);
      continue;
    }
    TNewTickerInfo description = DescriptionFrom(m_ExchangeManager, stored);
    if (!InRange(description.nTickSizeDenominator, -c_nMostFloatDigits, c_nMostFloatDigits)) {
      TExceptionObject::SilentException(this,
                                        fmt::format("TBaseDataLoader.LoadDescriptionFile FloatDigits = {} Asset: {}",
                                                    description.nTickSizeDenominator, stored.AssetID.ToString()));
      // A value out of range is reported and replaced by 2 in the description alone: 40 becomes 2,
      // while the stored record keeps 40.
      description.nTickSizeDenominator = 2;
    }
    asset->AddDescription(description);
  }
}

// Looks the asset up without asking for its creation, so news about an unknown asset is dropped.
void TBaseDataLoader::UpdateInfo(TNewTickerInfo& Info) {
  GuardedSilent("TBaseDataLoader.UpdateInfo : ", [&] {
    if (TAsset* asset = GetAsset(Info.AssetID)) asset->AddDescription(Info);
  });
}

void TBaseDataLoader::SubscribeTinyBook(const TAssetIdentifier& a_AssetID) {
  TAsset* asset = FindHeldAsset(a_AssetID);
  // The flag makes this a one-time step: the first call clears it and subscribes, and a repeated
  // call ends here.
  if (!asset || !asset->ManualTinyBookSubs()) return;
  asset->SetManualTinyBookSubs(false);
  if (IDataManager* data = g_DataManager) data->SubscribeTinyBook(a_AssetID);
}

void TBaseDataLoader::RequestIVRankSubscription(const TAssetIdentifier& AssetID, bool bSubscribe,
                                                TIVRankSubscribeType stType, TDateTime dtMaturity) {
  if (!FindHeldAsset(AssetID)) {
    return AppendLogError("TBaseDataLoader.RequestIVRankSubscription: {} NOT FOUND", AssetID.ToString());
  }
  if (IDataManager* data = g_DataManager) data->RequestIVRankSubscription(AssetID, bSubscribe, stType, dtMaturity);
}

// A listener may create assets, so the walk is over a copy of the keys.
void TBaseDataLoader::RefreshCotations() {
  std::vector<TAssetIdentifier> held;
  for (const auto& [AssetID, asset] : m_dctAssets) held.push_back(AssetID);
  for (const TAssetIdentifier& AssetID : held) {
    // Each key is looked up again because a listener may have removed the asset since the copy was
    // made. Assets created during the walk are not visited.
    if (TAsset* asset = FindHeldAsset(AssetID)) asset->RefreshCotations();
  }
}

// The indicator holders first, since a holder may still hold a registration in its asset's data.
void TBaseDataLoader::ReleasePending() {
  GuardedLog("TBaseDataLoader.ReleasePending ", [&] {
    for (const auto& [AssetID, asset] : m_dctAssets) asset->IndicatorManager().ReleasePending();
    for (const auto& [AssetID, asset] : m_dctAssets) {
      if (TData* data = asset->Data()) data->ReleasePending();
    }
  });
}

void TBaseDataLoader::RefreshStudyList() {
  for (const auto& [AssetID, asset] : m_dctAssets) {
    if (TData* data = asset->Data()) data->RefreshStudyList();
  }
}

void TBaseDataLoader::SetExtendedHours(TExtendedHoursType Value) {
  // The exchange stores the new value and yields the old one in a single step. The value is thus
  // in place before the indicators start over, and setting the same value again resets nothing.
  if (g_ExtendedHours.exchange(Value) != Value) ResetIndicatorsProgressAllAssets();
}

void TBaseDataLoader::SetExtendedDailyHours(TExtendedDailyHoursType Value) {
  if (g_ExtendedDailyHours.exchange(Value) != Value) ResetIndicatorsProgressAllAssets();
}

void TBaseDataLoader::SetElectronicHours(TElectronicHoursType Value) {
  if (g_ElectronicHours.exchange(Value) != Value) ResetIndicatorsProgressAllAssets();
}

// The main side keeps its indicator holders on the asset itself, so every asset is reset.
void TBaseDataLoader::ResetIndicatorsProgressAllAssets() {
  GuardedLog("TBaseDataLoader.ResetIndicatorsProgressAllAssets ", [&] {
    for (const auto& [AssetID, asset] : m_dctAssets) asset->IndicatorManager().ResetIndicatorsProgress(true);
  });
}

bool TBaseDataLoader::ShouldResetExchange(std::uint8_t nBolsa) const {
  return !m_ExchangeManager.IsReplay(nBolsa) && !TExchangeManager::MustNotify(nBolsa);
}

// A replay asset is looked up under the asset it replays, so both share one cache entry. The icon
// is worked out at the first request and then reused.
bool TBaseDataLoader::TryGetAssetIconIdentifier(const TAssetIdentifier& a_AssetID, TIconIdentifier& a_ID,
                                                bool* a_bDelay) {
  const TAssetIdentifier live = m_ExchangeManager.GetReplayOrigAssetID(a_AssetID);
  // The delay is asked for on each call and not cached with the icon. It is set even when the
  // function then returns false.
  if (a_bDelay) *a_bDelay = m_ExchangeManager.IsDeferred(live, /*a_bOrig=*/false);
  if (const auto cached = m_dctIconIDByAssetID.find(live); cached != m_dctIconIDByAssetID.end()) {
    a_ID = cached->second;
    return true;
  }
  // A clear identifier has no icon; a_ID is left as the caller passed it, and no ticker record is
  // created.
  if (live.IsClear()) return false;

  a_ID = IconOfTicker(m_TickerInfoManager->GetOrCreateTicker(live), m_ExchangeManager.IsCripto(live.nBolsa));
  m_dctIconIDByAssetID.emplace(live, a_ID);
  AppendLogError("TBaseDataLoader.TryGetAssetIconIdentifier: [Cached] AssetID={} IconID={}", live.ToString(),
                 a_ID.ToString());
  return true;
}

bool TBaseDataLoader::TryGetExchangeIconIdentifier(std::uint8_t a_nExchange, TIconIdentifier& a_ID, bool* a_bDelay) {
  const std::uint8_t live = m_ExchangeManager.GetReplayOrigExchange(a_nExchange);
  if (a_bDelay) *a_bDelay = m_ExchangeManager.IsDeferred(live, /*a_bOrig=*/false);
  // An exchange shares the assets' cache under an empty ticker. The insertion keeps an existing
  // entry, so the name of the icon resource is looked up just once for each exchange.
  const auto [cached, added] = m_dctIconIDByAssetID.try_emplace({"", live}, TIconIdentifier::CreateExchange(live));
  if (added) cached->second.strResource = m_ExchangeManager.ExchangeIconName(live);
  a_ID = cached->second;
  return true;
}

// The published pointer is the owner, so that nothing is freed under our threads when a host exits without finalising.
void CreateDataLoader(std::optional<std::vector<TNewTickerInfo>> InfoList) {
  if (g_DataLoader) return;
  GuardedSilent("CreateDataLoader Failed | ", [&] {
    // The pointer is published after the constructor has finished, so other threads do not see a
    // half-built loader. If the constructor throws, both globals stay null and a later call can
    // try again.
    g_DataLoader = std::make_unique<TBaseDataLoader>(std::move(InfoList)).release();
    g_DataLoaderDS = g_DataLoader.load();
  });
}

void DestroyDataLoader() {
  // Both pointers are cleared before the destructor runs, so code that it calls finds no loader
  // instead of a dying one. With no loader there is nothing to delete, and a second call does
  // nothing.
  g_DataLoaderDS = nullptr;
  const std::unique_ptr<TBaseDataLoader> loader(g_DataLoader.exchange(nullptr));
}

}  // namespace velmar
