// The loader's life, its assets, and what reaches them from connections and reference files.
#include "loaders/calc_data_loader.h"

#include <fmt/format.h>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/registry_config.h"
#include "core/text_utils.h"
#include "core/user_folder.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/calc_ticker_info_manager.h"
#include "loaders/loader_files.h"
#include "logging/silent_error.h"
#include "model/market/server_files.h"
#include "model/ports/market_data_feed.h"
#include "platform/files.h"

namespace velmar {
namespace {

// Bounded by a count, up to 100 subscribers a pass, with no time limit of its own; the walk over
// the subscribe timeouts below is bounded by time instead, however many wait.
constexpr TPolledList::TRules c_ReleaseRules{.strTimer = "TCalcDataLoader.m_tmrRelease",
                                             .strMethod = "OnReleaseTimer",
                                             .nInterval = 50'000,
                                             .Limits = {.nItems = 100},
                                             .nSlowWalk = 500 * NanosPerMilli,
                                             .bLogCount = true};

constexpr TPolledList::TRules c_SubscribeTimeoutRules{.strTimer = "TCalcDataLoader.m_tmrSubscribeTimeout",
                                                      .strMethod = "OnSubscribeTimeoutTimer",
                                                      .nInterval = 30'000,
                                                      .Limits = {.nNanos = 500 * NanosPerMilli},
                                                      .nSlowWalk = 200 * NanosPerMilli};

}  // namespace

// The window, and the stores that post to its handle, are built by the initialisers in the header,
// in the order of declaration: m_Daemon, then m_Window, then the stores. Moving m_Window below a
// store would make that store read a handle that doesn't exist yet.
TCalcDataLoader::TCalcDataLoader(TCalcDaemon& a_Daemon)
    : m_Daemon(a_Daemon),
      m_lstReleaseSubscribers(c_ReleaseRules),
      m_lstSubscribeTimeout(c_SubscribeTimeoutRules),
      m_strBaseDir(JoinPath(GetUserDirPath(), "database/")) {
  AppendLogVelmar("TCalcDataLoader.Create:{}", m_strBaseDir);
}

// Runs while m_Window still lives, since members are destroyed after this body, so the handle can
// still be read. It undoes the AddHandleToDropBlacklist of Initialize.
TCalcDataLoader::~TCalcDataLoader() { RemoveHandleFromDropBlacklist(Handle()); }

// Called from a member initialiser, before the constructor's body, so it may use m_Daemon but no
// member declared later. `loop` lives until the window has been built, which ties the window to
// the daemon's thread although another thread may be running this.
std::unique_ptr<TMessageWindow> TCalcDataLoader::CreateWindow() {
  const TBorrowedLoop loop(m_Daemon.ThreadID());
  return std::make_unique<TMessageWindow>([this](TMessage& message) { ProcessMessage(message); });
}

// The order matters: LoadDescriptionFile reads m_TickerInfoManager without a null check, so
// OpenTickerInfoManager has to come first.
void TCalcDataLoader::Initialize() {
  SetSafeMessageCalcHandle(Handle());
  AddHandleToDropBlacklist(Handle());
  AppendLogMessages("TCalcDataLoader        Handle:{}", Handle());
  LoadMarketHoursFiles(m_AfterDateManager, "TCalcDataLoader");
  OpenTickerInfoManager();
  CleanConsistencyKeys();
  LoadDescriptionFile();
  AppendLogMessages("TCalcDataLoader        Creation Completed");
}

// Pending history goes first, then the ticker store, the assets and last the polled lists, which
// therefore still exist while the assets are being destroyed.
void TCalcDataLoader::Finalize() {
  m_UnfinishedHistory.reset();
  m_lstPendingHistory.Clear();
  std::unique_lock lock(m_csTickerInfo);
  // The pointer is taken out under the lock, but the store is destroyed after it is released, so a
  // producer in AddTickerInfoListSafe doesn't wait for the destructor. From here on new batches go
  // to m_lstNewInfoBackup again.
  auto store = std::move(m_TickerInfoManager);
  lock.unlock();
  store.reset();
  // The member is already an empty map while the old assets are destroyed, so a lookup made from a
  // destructor finds nothing rather than a half-destroyed entry.
  std::exchange(m_lstAssets, {}).clear();
  m_lstReleaseSubscribers.Clear();
  m_lstSubscribeTimeout.Clear();
}

// The store is built before the lock is taken, which keeps producers from waiting for its
// construction. Publishing it and handing over the backlog share one lock: a batch that arrives
// meanwhile waits at the mutex and goes in behind the older ones.
void TCalcDataLoader::OpenTickerInfoManager() {
  auto store = std::make_unique<TCalcTickerInfoManager>(m_Daemon);
  const std::lock_guard lock(m_csTickerInfo);
  m_TickerInfoManager = std::move(store);
  if (m_lstNewInfoBackup.empty()) return;
  LogCalcPerformance(fmt::format("TCalcDataLoader.Initialize : lstNewInfoBackup.Count= {}", m_lstNewInfoBackup.size()));
  // Batches go in by order of arrival, and the exchange leaves the backup empty, so none is handed
  // over twice.
  for (auto& batch : std::exchange(m_lstNewInfoBackup, {})) m_TickerInfoManager->AddTickerInfoList(std::move(batch));
}

// Before Initialize has opened the store, and after Finalize has taken it away, batches pile up in
// the backup. Both the test and the use of the pointer need the lock, because the calculation
// thread may be swapping it.
void TCalcDataLoader::AddTickerInfoListSafe(std::vector<TInfoHistoryItem> lstNewInfo) {
  const std::lock_guard lock(m_csTickerInfo);
  if (m_TickerInfoManager) return m_TickerInfoManager->AddTickerInfoList(std::move(lstNewInfo));
  m_lstNewInfoBackup.push_back(std::move(lstNewInfo));
}

TCalcAsset* TCalcDataLoader::FindHeldAsset(const TAssetIdentifier& AssetID) const {
  const auto found = m_lstAssets.find(AssetID);
  return found != m_lstAssets.end() ? found->second.get() : nullptr;
}

// With default params this creates nothing, but it can still change the register: an asset filed
// as {XYZ, ' '} moves to {XYZ, 'B'} when the latter is asked for. The TCalcAsset object stays the
// same, so pointers to it remain valid.
TCalcAsset* TCalcDataLoader::GetAsset(const TAssetIdentifier& AssetID, const TCalcAssetParams& params) {
  TCalcAsset* asset = FindOrAdoptBlank(m_lstAssets, AssetID,
                                       [&](TCalcAsset& blank) { blank.SetBolsaFeed(AssetID.nBolsa, AssetID.ftFeed); });
  // For a held asset only missing data is a reason to add. For one not held, bCreateAsset decides
  // and bCreateData alone yields null. The replay test applies to creation, not to assets that are
  // already there.
  const bool add = asset ? params.bCreateData && !asset->Data()
                         : params.bCreateAsset && !m_Daemon.ExchangeManager().IsReplay(AssetID);
  return add ? AddNewAsset(AssetID, params) : asset;
}

// Looks for the exact key, without adopting a blank one, and reads neither bCreateAsset nor the
// replay state; GetAsset has settled those before it comes here. A direct caller has to settle
// them itself.
TCalcAsset* TCalcDataLoader::AddNewAsset(const TAssetIdentifier& AssetID, const TCalcAssetParams& params) {
  TCalcAsset* asset = FindHeldAsset(AssetID);
  if (asset) {
    // Works one way: a request without the flag ends the manual mode of a held asset, while a
    // request with it doesn't put a held asset back into that mode.
    if (!params.bManualTinyBookSubs) asset->EndManualTinyBookSubs();
    if (params.bCreateData && !asset->Data()) CreateData(*asset, params.dtReplay);
  } else if (IsValidAssetID(AssetID.strTicker, AssetID.nBolsa)) {
    asset = &CreateAsset(AssetID, params);
  }
  if (asset) asset->Quote().RefreshLastQuote();
  return asset;
}

// The caller must have found that the key is free: emplace keeps an existing entry, and the new
// asset would then be dropped.
TCalcAsset& TCalcDataLoader::CreateAsset(const TAssetIdentifier& AssetID, const TCalcAssetParams& params) {
  // The data is made before the asset, so a refusal leaves no asset behind.
  if (params.bCreateData && CalcDataRefused()) throw Exception("AssetData is not supposed to be created");
  auto created = std::make_unique<TCalcAsset>(m_Daemon, AssetID, m_AfterDateManager, params.bManualTinyBookSubs);
  TCalcAsset& asset = *m_lstAssets.emplace(AssetID, std::move(created)).first->second;
  LoadDescriptionAsset(asset);
  // The asset has now been asked for in this run, so it leaves the set of those that were merely
  // imported earlier.
  m_lstNilAssets.erase(AssetID);
  // Data comes last, when the asset is in the register and its stored description, if there is
  // one, has been applied.
  if (params.bCreateData) CreateData(asset, params.dtReplay);
  return asset;
}

// The asset takes ownership before the series are created, so code that runs during
// CreateDataSeries can reach the data through the asset. `created` stays valid because moving the
// unique_ptr doesn't move the object.
void TCalcDataLoader::CreateData(TCalcAsset& Asset, TDateTime dtReplay) {
  auto data = std::make_unique<TCalcData>(m_strBaseDir, Asset, *this, dtReplay);
  TCalcData& created = *data;
  Asset.AdoptData(std::move(data));
  created.CreateDataSeries();
}

void TCalcDataLoader::RemovePaper(const TAssetIdentifier& AssetID) {
  const TAssetIdentifier removed = AssetID;  // the argument may be the asset's own
  // Values may be filed under the bare ticker or under the full identifier text, so both names are
  // deleted.
  for (const std::string& name : {removed.strTicker, removed.ToString()}) {
    DeleteRegValue(RegistryKeys().strConsistency, name);
  }
  DeleteAsset(removed);
  if (TCalcAdjustManager* adjusts = m_Daemon.AdjustManager()) adjusts->RemoveAsset(removed);
  // The ticker's entry stays in the store and merely loses its import mark. With bImport false,
  // LoadDescriptionFile no longer adds it to m_lstNilAssets. DataHasChanged tells the store about
  // the edit made through the pointer.
  if (TNewTickerInfo* info = m_TickerInfoManager ? m_TickerInfoManager->GetTicker(removed) : nullptr) {
    info->bImport = false;
    m_TickerInfoManager->DataHasChanged();
  }
}

// The extracted node keeps the asset alive until this returns, so the log can still read its
// address. The asset is destroyed when the register no longer lists it. An asset that isn't held
// leaves no log line.
void TCalcDataLoader::DeleteAsset(const TAssetIdentifier& AssetID) {
  const auto entry = m_lstAssets.extract(AssetID);
  if (!entry) return;
  LogCalcPerformance(fmt::format("TCalcDataLoader.DeleteAsset : {} Pointer:{}", AssetID.ToString(),
                                 reinterpret_cast<std::uintptr_t>(entry.mapped().get())));
}

// Sorts the stored tickers: a held asset with data gets its description, and of the rest those
// marked as imported are noted as nil assets. A held asset without data counts among the rest.
void TCalcDataLoader::LoadDescriptionFile() {
  for (const auto& [id, info] : m_TickerInfoManager->HashTickerInfo()) {
    if (TCalcAsset* asset = FindHeldAsset(id); asset && asset->Data()) {
      LoadDescriptionAsset(*asset);
    } else if (info.bImport) {
      m_lstNilAssets.insert(id);
    }
  }
}

// The work is guarded, so a bad description is logged and CreateAsset carries on with an asset
// that lacks it. `stored` is read again after MarkImported, which therefore must leave the entry
// where it is.
void TCalcDataLoader::LoadDescriptionAsset(TCalcAsset& Asset) {
  const TNewTickerInfo* stored = m_TickerInfoManager ? m_TickerInfoManager->GetTicker(Asset.AssetID()) : nullptr;
  if (!stored) return;
  GuardedSilent(fmt::format("TCalcDataLoader.LoadDescriptionAsset : {}  Error=", Asset.AssetID().ToString()), [&] {
    m_TickerInfoManager->MarkImported(Asset.AssetID());
    TNewTickerInfo description = DescriptionFrom(m_Daemon.ExchangeManager(), *stored);
    Asset.AddDescription(description);
  });
}

// Info for an asset that isn't held is ignored; nothing is created for it.
void TCalcDataLoader::UpdateInfo(TNewTickerInfo& Info) {
  if (TCalcAsset* asset = FindHeldAsset(Info.AssetID)) asset->AddDescription(Info);
}

// The connector thread stores the file.
void TCalcDataLoader::ReloadAfterFile(const TMarketHoursData& File) {
  // Zero names no exchange, so there is nothing to file the hours under.
  if (File.nExchange == 0) return;
  AppendLogVelmar("CalcDataLoader.ReloadAfterFile: Exchange={} version={}", BolsaToStr(File.nExchange), File.nVersion);
  // Versions 1 and 2 share one parser. Any other number, 0 and 3 alike, goes to
  // ParseMarketHoursFile below.
  if (File.nVersion == 1 || File.nVersion == 2)
    return m_AfterDateManager.ParseMarketHoursFileV2(File.nExchange, File.strData);
  m_AfterDateManager.ParseMarketHoursFile(File.nExchange, File.strData);
}

void TCalcDataLoader::RefreshExtendedHours() {
  for (const auto& [id, asset] : m_lstAssets) {
    if (TCalcData* data = asset->CalcData()) data->RefreshExtendedHours();
  }
}

// The indicators of an asset read its intraday series, which the new setting rebuilt.
void TCalcDataLoader::RefreshElectronicHours() {
  for (const auto& [id, asset] : m_lstAssets) {
    TCalcData* data = asset->CalcData();
    // The key's exchange decides, and an asset without data is passed over before that question is
    // asked.
    if (!data || !m_Daemon.ExchangeManager().IsCMEGroup(id.nBolsa)) continue;
    data->RefreshElectronicHours();
    if (TCalcIndicatorManager* indicators = asset->IndicatorManager()) indicators->RefreshAllIndicators();
  }
}

// The quote's last values hold the daily bar, whose parts the setting chooses.
void TCalcDataLoader::RefreshExtendedDailyHours() {
  for (const auto& [id, asset] : m_lstAssets) {
    // Data() and CalcData() are tested apart: an asset may have the first and not the second, and
    // its quote is refreshed all the same. The refresh follows the data's change, so that it reads
    // the new daily bar.
    if (!asset->Data()) continue;
    if (TCalcData* data = asset->CalcData()) data->RefreshExtendedDailyHours();
    asset->Quote().RefreshLastQuote();
  }
}

void TCalcDataLoader::StartDataRequest(const TDataRequest& Request) {
  AppendLogCalc("TCalcDataLoader.StartDataRequest: FromDaily={} Exchanges={} AssetCount={}",
                BoolToLogText(Request.bFromDaily), ServerExchangeNamesToString(Request.arExchanges), Count());
  // Replay and live assets are kept apart: a replay request skips live assets and a live request
  // skips replay ones, even on an exchange that the request lists.
  const bool isReplay = Request.nstService == BrivantoServiceType::nstZephelReplay;
  for (const auto& [id, asset] : m_lstAssets) {
    if (m_Daemon.ExchangeManager().IsReplay(id) != isReplay || !m_Daemon.IsServedBy(Request.arExchanges, id.nBolsa)) {
      continue;
    }
    if (TCalcData* data = asset->CalcData()) {
      data->StartDataRequest(static_cast<std::int32_t>(Request.nstService), Request.bFromDaily);
    }
  }
}

void TCalcDataLoader::RefreshAssetsAfterData() {
  // The clock is read once, so all assets are measured against the same moment.
  const TDateTime now = m_Daemon.ServerClock(false);
  for (const auto& [id, asset] : m_lstAssets) {
    TCalcData* data = asset->CalcData();
    if (data && data->MarketSession().IsInSession(now)) data->RefreshMarketTime(now);
  }
}

// `notify` may be null, which leaves the quotes out; `service` must not be, as it is called for
// each matching asset with data. Assets without data are still named in the text. For two assets A
// and B it returns "A B ", with the last blank.
std::string TCalcDataLoader::ForEachAssetOf(const ConnectionStateRec& Connection, void (TCalcAssetQuote::*notify)(),
                                            void (TCalcData::*service)(std::int32_t)) {
  const bool isReplay = Connection.nstClient == BrivantoServiceType::nstZephelReplay;
  std::string texts;
  for (const auto& [id, asset] : m_lstAssets) {
    if (asset->Replay() != isReplay || !m_Daemon.IsServedBy(Connection.arExchanges, id.nBolsa)) continue;
    if (notify) (asset->Quote().*notify)();
    texts += id.ToString() + " ";
    if (TCalcData* data = asset->CalcData()) (data->*service)(static_cast<std::int32_t>(Connection.nstClient));
  }
  return texts;
}

// The assets are told while the log's argument is evaluated: ForEachAssetOf does the work and its
// text is a by-product. Taking out one of these log lines would also stop the notification.
void TCalcDataLoader::UpdateConnectionStateZephel(const ConnectionStateRec& a_State) {
  const bool isLive = a_State.nstClient == BrivantoServiceType::nstZephel;
  switch (a_State.csState) {
    case TConnectionState::csConnectedLogged:
      return AppendLogCalc("TCalcDataLoader.Connected: {}",
                           ForEachAssetOf(a_State, &TCalcAssetQuote::Connected, &TCalcData::ClientConnection));
    case TConnectionState::csDisconnected:
      if (isLive) {
        // The exchanges lose their initialized mark before any asset hears of the disconnection. A
        // replay connection leaves the marks alone.
        for (const TServerExchangeRec& exchange : a_State.arExchanges) m_Daemon.SetInitialized(false, exchange);
      }
      AppendLogCalc("TCalcDataLoader.Disconnected: {}",
                    ForEachAssetOf(a_State, &TCalcAssetQuote::Disconnected, &TCalcData::ClientDisconnection));
      return m_Daemon.SetSameLicenseReLogin(false);
    case TConnectionState::csConnectedWaiting:
      // Matters only for a live connection that logs in again under the same licence. The flag is
      // cleared below, so a second waiting state does nothing until it is set again.
      if (!isLive || !m_Daemon.SameLicenseReLogin()) return;
      if (IMarketDataFeed* feed = g_MarketDataFeed) feed->UnsubscribeAllZephel(a_State.nClientIndex);
      // Null in place of a quote method: the data is told of a disconnection, but the quotes are
      // not, as the connection itself stands.
      AppendLogCalc("TCalcDataLoader.ConnectedWaiting: reSubscribe marcado (mesma licença): {}",
                    ForEachAssetOf(a_State, nullptr, &TCalcData::ClientDisconnection));
      return m_Daemon.SetSameLicenseReLogin(false);
    default: return;
  }
}

// A request for an asset that isn't held is dropped; it doesn't create one.
void TCalcDataLoader::RequestIVRankSubscription(const TIVRankRequest& Request) {
  if (const TCalcAsset* asset = FindHeldAsset(Request.AssetID)) asset->RequestIVRankSubscription(Request);
}

void TCalcDataLoader::RequestTunnelSubscription(const TAssetIdentifier& a_AssetID, bool a_bSubscribe) {
  if (const TCalcAsset* asset = FindHeldAsset(a_AssetID)) asset->RequestTunnelSubscription(a_bSubscribe);
}

// The list keeps the bare pointer, so a subscriber that dies before it has reported that it is
// done must be removed first.
void TCalcDataLoader::AddReleaseSubscriber(IAssetReleasable* a_Subscriber, const TAssetIdentifier& a_AssetID) {
  m_lstReleaseSubscribers.Add(a_Subscriber, &IAssetReleasable::ReleaseObjects, " [" + a_AssetID.ToString() + "]");
}

void TCalcDataLoader::AddSubscribeTimeoutNotifiable(ISubscribeTimeoutNotifiable* a_Subscriber) {
  m_lstSubscribeTimeout.Add(a_Subscriber, &ISubscribeTimeoutNotifiable::SubscribeTimeout);
}

}  // namespace velmar
