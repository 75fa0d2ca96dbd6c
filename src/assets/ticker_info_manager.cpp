/*
 * Keeps ticker information in memory by asset, with a second index from a ticker to its assets,
 * and answers lookups from both. The constructor fills the store from a given list or from the
 * cache file. Later changes come in batches: AddTickerInfoList puts them in a mailbox, the
 * window's message makes ProcessMessage take them out, and ApplyUpdate stores the information and
 * passes it to the data loader and the subscribers. Store and RemoveTickerInfo change the two maps
 * together, and the lookups rely on their agreement.
 */
#include "assets/ticker_info_manager.h"

#include <algorithm>
#include <cmath>

#include "assets/record_frames.h"
#include "assets/ticker_info_file.h"
#include "core/constant_texts.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "logging/silent_error.h"
#include "model/market/asset_listeners.h"
#include "model/market/exchange_manager.h"
#include "model/market/test_tickers.h"
#include "model/ports/data_loader.h"
#include "model/ports/market_data_feed.h"
#include "model/ports/replay_manager.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/registry.h"

namespace velmar {
namespace {

// Bounds the work done for one window message, so that a long queue does not hold up the thread's
// other messages.
constexpr int c_nBatchesPerMessage = 100;
constexpr std::int32_t c_nMaxRecordLength = 4096;
constexpr std::int64_t c_nSlowNanos = 500 * NanosPerMilli;

// Without an exchange manager no asset counts as a crypto future, so FirstBolsa then skips none.
bool IsCriptoFuture(const TAssetIdentifier& asset) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsCriptoFuture(asset.nBolsa);
}

// The order of the list decides. With bForceNotFuture, a list holding nothing but crypto futures
// gives c_nUnknownBolsa, just as an empty one does.
std::uint8_t FirstBolsa(const std::vector<TAssetIdentifier>& assets, bool bForceNotFuture) {
  const auto found = bForceNotFuture ? std::ranges::find_if_not(assets, IsCriptoFuture) : assets.begin();
  return found != assets.end() ? found->nBolsa : c_nUnknownBolsa;
}

std::string ItemLogText(const TInfoHistoryItem& item) {
  const TNewTickerInfo& info = item.TickerInfo;
  std::string option;
  if (info.stSecurityType == TSecurityType::stOption) {
    option = fmt::format("Strike={} Validity={} Call={} ", FloatToStr(info.sStrikePrice),
                         DateTimeToLogStr(info.dtValidity), BoolToLogText(info.bBuyOption));
  }
  const char* action = item.nStatus == TInfoHistoryStatus::ihsUpdate   ? "Add"
                       : item.nStatus == TInfoHistoryStatus::ihsRemove ? "Remove"
                                                                       : "";
  return fmt::format("({} {}{}|{})", info.AssetID.ToString(), option, SecurityTypeToStr(info.stSecurityType), action);
}

// Once a week, forgets when ticker information was last downloaded, so that all of it comes afresh.
void RenewInfoHistory() {
  const TRegistryKey key(RegistryKeys().strImport);
  const TDateTime today = DateOf(GetServerDateTime());
  const TDateTime lastRenewal = key.ReadDouble("InfoLastRenew").value_or(0);
  // Both dates are whole days: after a renewal on the 1st, the 8th gives 7 and returns, and the
  // 9th gives 8 and renews. A missing value counts as day 0 and so renews at once. The absolute
  // difference also renews when the stored date lies 8 or more days ahead.
  if (std::fabs(today - lastRenewal) < 8) return;
  key.WriteDouble("InfoLastRenew", today);
  key.DeleteValue("InfoHistory");
}

}  // namespace

// The mailbox is built from the window's handle, so m_Window must be declared before
// m_mhTickerInfoList in the class; members are initialized in the order of declaration.
TTickerInfoManager::TTickerInfoManager(std::optional<std::vector<TNewTickerInfo>> InfoList)
    : m_Window([this](TMessage& message) { ProcessMessage(message); }),
      m_mhTickerInfoList(m_Window.Handle(), WM_NEW_TICKER_INFO) {
  AddHandleToDropBlacklist(GetHandle());
  AppendLogMessages("TTickerInfoManager     Handle:{}", format_as(GetHandle()));
  AppendLogVelmar("TTickerInfoManager.Create: FromFile={}", BoolToLogText(!InfoList));
  // This tests whether a list was given, not whether it has entries: an empty list leaves the
  // store empty and the file unread.
  if (InfoList) {
    m_HashTickerInfo.reserve(InfoList->size());
    for (TNewTickerInfo& info : *InfoList) Store(std::move(info));
  } else {
    LoadFromFile();
  }
  Guarded("TTickerInfoManager.RenewInfoHistory", RenewInfoHistory);
  AppendLogMessages("TTickerInfoManager     Creation Completed");
}

// Undoes the constructor's registration while the handle still exists, since m_Window is destroyed
// after this body.
TTickerInfoManager::~TTickerInfoManager() { RemoveHandleFromDropBlacklist(GetHandle()); }

// Lookups

TNewTickerInfo* TTickerInfoManager::GetTicker(const TAssetIdentifier& AssetID) {
  const auto found = m_HashTickerInfo.find(AssetID);
  return found != m_HashTickerInfo.end() ? &found->second : nullptr;
}

// An unknown asset gives 0, which a caller cannot tell from a stored strike of 0.
double TTickerInfoManager::GetInfoStrike(const TAssetIdentifier& AssetID) const {
  const auto found = m_HashTickerInfo.find(AssetID);
  return found != m_HashTickerInfo.end() ? found->second.sStrikePrice : 0;
}

std::vector<TNewTickerInfo> TTickerInfoManager::CloneInfoList() const {
  std::vector<TNewTickerInfo> copies;
  copies.reserve(m_HashTickerInfo.size());
  // By ticker, so that a store made from the list prefers the same exchange for each.
  for (const auto& [ticker, assets] : m_dctTickerAsset) {
    // at() throws if the index names an asset that the main map lacks, so the two must agree here.
    for (const TAssetIdentifier& asset : assets) copies.push_back(m_HashTickerInfo.at(asset).Clone());
  }
  return copies;
}

// Tries the sources in a fixed order: test tickers, this store, the data loader, and last the
// repository, which is consulted only with bDoRequest. A test ticker therefore wins over stored
// information of the same name.
std::uint8_t TTickerInfoManager::GetBolsa(const std::string& strTicker, TBolsaSearch search) {
  if (const int index = BolsaIndexByName(strTicker); index >= 0) return TestTickers()[index].nBolsa;

  std::uint8_t exchange = StoredBolsa(strTicker, search.bForceNotFuture);
  if (IDataLoader* loader = g_DataLoaderDS; loader && exchange == c_nUnknownBolsa) {
    exchange = FirstBolsa(loader->GetAssetIDsOfTicker(strTicker), search.bForceNotFuture);
  }
  if (exchange != c_nUnknownBolsa || !search.bDoRequest) return exchange;
  ITickerInfoRepoManager* repository = g_TickerInfoRepo;
  return repository ? repository->GetBolsa(strTicker) : c_nUnknownBolsa;
}

std::uint8_t TTickerInfoManager::StoredBolsa(const std::string& strTicker, bool bForceNotFuture) const {
  const auto found = m_dctTickerAsset.find(strTicker);
  if (found == m_dctTickerAsset.end()) return c_nUnknownBolsa;
  if (!bForceNotFuture) {
    // '0' and the blank stand for no exchange in particular.
    for (const TAssetIdentifier& asset : found->second) {
      if (!IsOneOf(asset.nBolsa, '0', ' ')) return asset.nBolsa;
    }
  }
  // Reached with bForceNotFuture, or when the ticker has no entries except on '0' and the blank.
  // Assets on '0' and then 'B' give 'B' above; a single asset on '0' gives '0' here.
  return FirstBolsa(found->second, bForceNotFuture);
}

TAssetIdentifier TTickerInfoManager::GetAssetIDFromTicker(const std::string& a_strTicker, TBolsaSearch search) {
  if (a_strTicker.empty()) return TAssetIdentifier::Clear();
  // Overrides the caller's choice, so this lookup does not reach the repository and the exchange
  // may come back as c_nUnknownBolsa.
  search.bDoRequest = false;
  return {a_strTicker, GetBolsa(a_strTicker, search), GetFeed()};
}

// Changes

TNewTickerInfo& TTickerInfoManager::Store(TNewTickerInfo info) {
  // Derived anew at every store, because decoded records come without it. With no exchange manager
  // the value passed in stays.
  if (const TExchangeManager* exchanges = g_ExchangeManager)
    info.atAtivoType = AtivoTypeFromTickerInfo(info, *exchanges);
  // Copied first, because the information, its AssetID included, is moved away in the next step.
  const TAssetIdentifier asset = info.AssetID;
  const auto [stored, isNew] = m_HashTickerInfo.insert_or_assign(asset, std::move(info));
  // An update of a known asset must not list it twice. It also keeps its place, and StoredBolsa
  // prefers earlier entries.
  if (isNew) m_dctTickerAsset[asset.strTicker].push_back(asset);
  return stored->second;
}

TNewTickerInfo& TTickerInfoManager::StoreDefault(const TAssetIdentifier& AssetID) {
  TNewTickerInfo info;
  info.AssetID = AssetID;
  return Store(std::move(info));
}

// Unlike GetOrCreateTicker, this asks no server and copies nothing from a replayed asset.
TNewTickerInfo& TTickerInfoManager::StoredOrDefault(const TAssetIdentifier& AssetID) {
  TNewTickerInfo* info = GetTicker(AssetID);
  return info ? *info : StoreDefault(AssetID);
}

void TTickerInfoManager::RemoveTickerInfo(const TAssetIdentifier& AssetID) {
  // The argument may be the stored information's own field, which the extracted node keeps alive.
  const auto removed = m_HashTickerInfo.extract(AssetID);
  if (!removed) return;
  auto& assets = m_dctTickerAsset.at(AssetID.strTicker);
  std::erase(assets, AssetID);
  // Dropping the empty entry lets StoredBolsa treat the ticker as unknown.
  if (assets.empty()) m_dctTickerAsset.erase(AssetID.strTicker);
}

void TTickerInfoManager::SetIsInvalid(bool a_bIsInvalid, const TAssetIdentifier& a_AssetID, bool a_bFromServer) {
  TNewTickerInfo& info = StoredOrDefault(a_AssetID);
  info.bIsInvalid = a_bIsInvalid;
  // False leaves the flag as it was; it does not clear it.
  if (a_bFromServer) info.bFromServer = true;
}

void TTickerInfoManager::SetSSRInfo(const TAssetIdentifier& a_AssetID, TRegSHOAction a_rsaSSR) {
  StoredOrDefault(a_AssetID).rsaSSR = a_rsaSSR;
}

TNewTickerInfo& TTickerInfoManager::GetOrCreateTicker(const TAssetIdentifier& a_AssetID) {
  if (TNewTickerInfo* info = GetTicker(a_AssetID)) return *info;
  if (TNewTickerInfo* copy = CopyFromReplayedAsset(a_AssetID)) return *copy;
  // The default is stored before the request goes out, so later calls find it and do not ask
  // again.
  TNewTickerInfo& info = StoreDefault(a_AssetID);
  if (IMarketDataFeed* feed = g_MarketDataFeed) feed->RequestInfoTicker(a_AssetID);
  return info;
}

// While its replay is not running there is no server to ask about a replay asset.
TNewTickerInfo* TTickerInfoManager::CopyFromReplayedAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  if (!exchanges || !exchanges->IsReplay(AssetID)) return nullptr;
  // A running replay gives null, so GetOrCreateTicker stores a default and asks the feed instead.
  // The same happens when the original asset is not stored.
  if (IReplayManager* replay = g_ReplayManager; replay && replay->HasActiveReplay(AssetID, false)) return nullptr;
  const TNewTickerInfo* source = GetTicker(exchanges->GetReplayOrigAssetID(AssetID));
  if (!source) return nullptr;
  TNewTickerInfo copy = source->Clone();
  // Must precede Store, which takes its key from this field; otherwise the original's entry would
  // be overwritten.
  copy.AssetID = AssetID;
  return &Store(std::move(copy));
}

// Batches from the server

void TTickerInfoManager::AddTickerInfoList(std::vector<TInfoHistoryItem> lstNewInfo) {
  m_mhTickerInfoList.Send(std::move(lstNewInfo));
}

void TTickerInfoManager::ProcessMessage(TMessage& message) {
  if (message.ID() != WM_NEW_TICKER_INFO) return;
  const TStopwatch watch;
  Guarded("TTickerInfoManager.ProcessMessage", [this] { ProcessNewTickerInfo(); });
  // After a failure too: senders wake the store only when they find the queue empty.
  m_mhTickerInfoList.Resend(0);
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > c_nSlowNanos) {
    AppendLogPerformance("TTickerInfoManager.ProcessMessage : " + GetWindowMessageName(message.ID()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
}

void TTickerInfoManager::ProcessNewTickerInfo() {
  const bool logged = AppendLogVelmar.Enabled();
  std::string text = "TTickerInfoManager.ProcessNewTickerInfo : ";
  for (int taken = 0; taken < c_nBatchesPerMessage; ++taken) {
    auto batch = m_mhTickerInfoList.Get();
    if (!batch) break;
    for (TInfoHistoryItem& item : *batch) {
      // Has to come before the update, which moves the information out of the item.
      if (logged) text += ItemLogText(item);
      if (item.nStatus == TInfoHistoryStatus::ihsUpdate) {
        ApplyUpdate(std::move(item.TickerInfo));
      } else if (item.nStatus == TInfoHistoryStatus::ihsRemove) {
        // A removal is not passed on to the data loader or the subscribers.
        RemoveTickerInfo(item.TickerInfo.AssetID);
      }
    }
  }
  AppendLogVelmar(text);
}

void TTickerInfoManager::ApplyUpdate(TNewTickerInfo info) {
  info.bImport = false;
  info.bIsInvalid = false;
  for (std::string* sector : {&info.strSetor, &info.strSubSetor, &info.strSegmento}) {
    *sector = TranslateSectorName(*sector, false);
  }
  // Historic information without a nice name shows its description instead.
  if (info.bHistoric && info.strNiceName.empty()) info.strNiceName = info.strDescription;

  // From here on the stored object is used, as info has been moved from. The loader and the
  // subscribers get a reference into the map, so the entry must not be removed during these calls.
  TNewTickerInfo& stored = Store(std::move(info));
  if (IDataLoader* loader = g_DataLoaderDS) loader->UpdateInfo(stored);
  NotifyInfoTickerUpdate(stored);
}

void TTickerInfoManager::AddTickerInfoSubscriber(ITickerInfoNotifiable* a_Subscriber) {
  m_lstTickerInfoSubscribers.Add(a_Subscriber);
}

void TTickerInfoManager::RemoveTickerInfoSubscriber(const ITickerInfoNotifiable* a_Subscriber) {
  m_lstTickerInfoSubscribers.Remove(a_Subscriber);
}

void TTickerInfoManager::NotifyInfoTickerUpdate(const TNewTickerInfo& a_Info) {
  m_lstTickerInfoSubscribers.ForEachItem(TWalkOrder::Reverse, [&](const auto& item) {
    // A function rather than a string, so the text is built only for a failed or slow subscriber.
    const auto head = [&] { return "TTickerInfoManager.NotifyInfoTickerUpdate: " + item.strName + " | "; };
    // A subscriber that throws is removed and hears no later updates.
    const auto drop = [&](const std::string& error) {
      m_lstTickerInfoSubscribers.Remove(item);
      TExceptionObject::SilentException(this, head() + "ERROR=" + error);
    };
    const TStopwatch watch;
    // A failed call is not timed, since drop has already reported it.
    if (!Guarded([&] { item.pValue->UpdateTickerInfoChange(a_Info); }, drop)) return;
    const std::int64_t elapsed = watch.ElapsedNanos();
    if (elapsed >= c_nSlowNanos) AppendLogPerformance(head(), PerformanceLogType::pltVelmar, elapsed);
  });
}

// The cache file

void TTickerInfoManager::LoadFromFile() {
  const auto load = [this] {
    const auto path = ChooseTickerInfoFile();
    // A missing file is logged and leaves the store empty, as on a first run.
    if (!path) return AppendLogError("TTickerInfoManager.LoadFromFile: File not Found");
    ScanFramedRecords(ReadFileBytes(*path), {.nMax = c_nMaxRecordLength}, [this](TByteSpan payload) {
      auto info = FromStream(payload);
      // A record that cannot be decoded ends the scan, but those stored before it stay. When an
      // asset occurs twice, the later record wins.
      if (!info) return TRecordVerdict::Stop;
      Store(std::move(*info));
      return TRecordVerdict::Taken;
    });
  };
  // Also covers ChooseTickerInfoFile, which throws when an older generation cannot be deleted;
  // nothing is loaded then, but construction goes on.
  if (!GuardedSilent("TTickerInfoManager.LoadFromFile Failed ", load)) {
    AppendLogError("TTickerInfoManager.LoadFromFile Failed");
  }
}

std::optional<TNewTickerInfo> TTickerInfoManager::FromStream(TByteSpan payload) const {
  // Read separately for the log texts, as a failed decode returns nothing to take it from. An
  // empty payload is reported as version 0.
  const int version = payload.empty() ? 0 : payload.front();
  std::optional<TNewTickerInfo> info;
  Guarded([&] { info = DecodeTickerInfo(payload, TStoredFromServer::Ignore); },
          [&](const std::string& error) {
            const auto text = fmt::format("TTickerInfoManager.FromStream Failed Versão: {} Erro: {}", version, error);
            AppendLogError(text);
            TExceptionObject::SilentException(this, text);
          });
  // A value out of range does not cost the record: 40, for example, is logged as read and then
  // replaced with 2.
  if (info && !InRange(info->nTickSizeDenominator, -16, 16)) {
    TExceptionObject::SilentException(this,
                                      fmt::format("TTickerInfoManager.FromStrea FloatDigits = {} Asset: {} Version: {}",
                                                  info->nTickSizeDenominator, info->AssetID.ToString(), version));
    info->nTickSizeDenominator = 2;
  }
  return info;
}

}  // namespace velmar
