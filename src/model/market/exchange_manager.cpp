// The exchange table's records, replay links and listeners.

#include "model/market/exchange_manager.h"

#include <ranges>

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/subscriber_collection.h"
#include "logging/log.h"
#include "logging/silent_error.h"

namespace velmar {
namespace {

using TListeners = TSubscriberCollection<IExchangeInfoNotifiable>;

// Lets go of a held lock for a scope.
class TUnlocked {
 public:
  explicit TUnlocked(std::mutex& lock) : m_Lock(lock) { m_Lock.unlock(); }
  ~TUnlocked() { m_Lock.lock(); }
  TUnlocked(const TUnlocked&) = delete;
  TUnlocked& operator=(const TUnlocked&) = delete;

 private:
  std::mutex& m_Lock;
};

std::vector<ExchangeInfoRec> CopyRecords(const auto& records) {
  const auto values = std::views::values(records);
  return {values.begin(), values.end()};
}

struct TProcessTable {
  TSubscriberCollectionLogger sclLogger{"g_ExchangeManager.m_sclLogger", PerformanceLogType::pltVelmar};
  TExchangeManager Manager{sclLogger};
};

std::unique_ptr<TProcessTable>& ProcessTable() {
  // Never destroyed: our threads may still read the table while a host that did not finalise is exiting.
  static auto& table = *new std::unique_ptr<TProcessTable>;
  return table;
}

}  // namespace

struct TExchangeManager::TSubscriberLists {
  TSubscriberLists(std::uint8_t nExchange, TSubscriberCollectionLogger& logger)
      : lstHighPriority(fmt::format("TExchangeManager High [{}]", nExchange), logger, {"UpdateExchangeInfo"}),
        lstLowPriority(fmt::format("TExchangeManager Low [{}]", nExchange), logger, {"UpdateExchangeInfo"}) {}

  void Remove(const IExchangeInfoNotifiable* listener) {
    if (!lstLowPriority.Remove(listener)) lstHighPriority.Remove(listener);
  }
  // Never during a notification, so no thread has the lists taken from under it.
  bool IsEmpty() const { return lstHighPriority.Count() == 0 && lstLowPriority.Count() == 0; }

  TListeners lstHighPriority;
  TListeners lstLowPriority;
};

TExchangeManager::TExchangeManager() : TExchangeManager(MainSubscriberCollectionLogger()) {}

TExchangeManager::TExchangeManager(TSubscriberCollectionLogger& a_sclLogger) : m_sclLogger(a_sclLogger) {}

TExchangeManager::~TExchangeManager() = default;

bool TExchangeManager::AddExchangeInfo(const ExchangeInfoRec& Info) {
  if (Info.nExchange == 0) return false;
  TStoreResult result = TStoreResult::srUnchanged;
  GuardedLog("TExchangeManager.AddExchangeInfo : Error=", [&] {
    {
      const std::lock_guard lock(m_csRecords);
      result = Store(Info.bReplay ? m_dicReplayExchange : m_dicExchange, Info);
      if (Info.bReplay) PublishReplayLinks();
    }
    LogStored(Info, result);
    if (result != TStoreResult::srUnchanged) NotifyInfoSubscribers(Info);
  });
  return result == TStoreResult::srAdded;
}

TExchangeManager::TStoreResult TExchangeManager::Store(TRecords& records, const ExchangeInfoRec& info) {
  const auto [entry, added] = records.try_emplace(info.nExchange, info);
  if (added) return TStoreResult::srAdded;

  ExchangeInfoRec& stored = entry->second;
  stored.bNew = info.bNew;  // taken over, but no change to tell of
  if (stored == info) return TStoreResult::srUnchanged;
  stored = info;
  return TStoreResult::srChanged;
}

void TExchangeManager::LogStored(const ExchangeInfoRec& info, TStoreResult result) {
  const std::string_view deferred = BoolToLogText(info.bIsDeferred);
  const std::string_view replay = BoolToLogText(info.bReplay);
  if (result != TStoreResult::srAdded) {
    AppendLogVelmar("TExchangeManager.AddExchangeInfo: Replace Deferred={} IsReplay={} Changed={} Bolsa={} {}",
                    deferred, replay, BoolToLogText(result == TStoreResult::srChanged), info.strName,
                    BolsaToStr(info.nExchange));
  } else if (!info.bReplay) {
    AppendLogVelmar("TExchangeManager.AddExchangeInfo: Add     Deferred={} IsReplay={} Bolsa={} {}", deferred, replay,
                    info.strName, BolsaToStr(info.nExchange));
  }
}

// Built aside and swapped in, so that no reader sees a half-loaded table.
void TExchangeManager::ReplaceAll(const std::vector<ExchangeInfoRec>& records) {
  TRecords real;
  TRecords replays;
  std::vector<const ExchangeInfoRec*> changes;
  for (const ExchangeInfoRec& info : records) {
    if (info.nExchange == 0) continue;
    const TStoreResult result = Store(info.bReplay ? replays : real, info);
    LogStored(info, result);
    if (result != TStoreResult::srUnchanged) changes.push_back(&info);
  }
  {
    const std::lock_guard lock(m_csRecords);
    m_dicExchange.swap(real);
    m_dicReplayExchange.swap(replays);
    PublishReplayLinks();
  }
  for (const ExchangeInfoRec* info : changes) NotifyInfoSubscribers(*info);
}

void TExchangeManager::Remove(std::uint8_t nExchange) {
  const std::lock_guard lock(m_csRecords);
  if (m_dicReplayExchange.erase(nExchange) == 0) m_dicExchange.erase(nExchange);
  PublishReplayLinks();
}

void TExchangeManager::Clear() { ReplaceAll({}); }

// With m_csRecords held.
void TExchangeManager::PublishReplayLinks() {
  std::array<std::uint16_t, 256> links{};
  for (const auto& [exchange, info] : m_dicReplayExchange)
    links[exchange] = c_nReplayBit | info.nReplayOriginalExchange;
  for (std::size_t exchange = 0; exchange < links.size(); ++exchange) {
    m_arReplayLinks[exchange].store(links[exchange], std::memory_order_relaxed);
  }
}

bool TExchangeManager::HasExchange(std::uint8_t nExchange) const {
  const std::lock_guard lock(m_csRecords);
  return m_dicExchange.contains(nExchange);
}

std::optional<ExchangeInfoRec> TExchangeManager::FindExchange(std::uint8_t nExchange) const {
  const std::lock_guard lock(m_csRecords);
  const auto found = m_dicExchange.find(nExchange);
  return found == m_dicExchange.end() ? std::nullopt : std::optional(found->second);
}

bool TExchangeManager::GetExchangeName(std::uint8_t nExchange, std::string& strName) const {
  const auto info = FindExchange(nExchange);
  strName = info ? info->strName : "";
  return info.has_value();
}

std::optional<std::string> TExchangeManager::RecordedName(std::uint8_t nExchange) const {
  const std::lock_guard lock(m_csRecords);
  if (const auto replay = m_dicReplayExchange.find(nExchange); replay != m_dicReplayExchange.end()) {
    return replay->second.strName.empty() ? "Replay" : replay->second.strName;
  }
  const auto real = m_dicExchange.find(nExchange);
  return real == m_dicExchange.end() ? std::nullopt : std::optional(real->second.strName);
}

std::vector<ExchangeInfoRec> TExchangeManager::Exchanges() const {
  const std::lock_guard lock(m_csRecords);
  return CopyRecords(m_dicExchange);
}

std::vector<ExchangeInfoRec> TExchangeManager::ReplayExchanges() const {
  const std::lock_guard lock(m_csRecords);
  return CopyRecords(m_dicReplayExchange);
}

TAssetIdentifier TExchangeManager::GetReplayOrigAssetID(TAssetIdentifier a_AssetID) const {
  a_AssetID.nBolsa = GetReplayOrigExchange(a_AssetID.nBolsa);
  return a_AssetID;
}

// A record that a server sent in this run wins over those from the file.
std::uint8_t TExchangeManager::GetReplayExchange(std::uint8_t nExchange) const {
  const std::lock_guard lock(m_csRecords);
  std::uint8_t candidate = nExchange;
  for (const auto& [exchange, info] : m_dicReplayExchange) {
    if (info.nReplayOriginalExchange != nExchange) continue;
    if (info.bNew) return exchange;
    candidate = exchange;
  }
  return candidate;
}

bool TExchangeManager::IsDeferred(std::uint8_t nExchange, std::int32_t& nDeferringSeconds) const {
  const std::lock_guard lock(m_csRecords);
  const auto found = m_dicExchange.find(nExchange);
  const bool known = found != m_dicExchange.end();
  nDeferringSeconds = known ? found->second.nDeferringSeconds : 0;
  return known && found->second.bIsDeferred;
}

bool TExchangeManager::IsDeferred(std::uint8_t nExchange, bool a_bOrig) const {
  std::int32_t seconds = 0;
  return IsDeferred(a_bOrig ? GetReplayOrigExchange(nExchange) : nExchange, seconds);
}

void TExchangeManager::AddInfoSubscriber(std::uint8_t a_nExchange, IExchangeInfoNotifiable* Notifiable,
                                         bool a_bPriority) {
  GuardedSilent("TExchangeManager.AddInfoSubscriber: ", [&] {
    const std::lock_guard lock(m_csSubscribers);
    if (!m_dicSubscribers.contains(a_nExchange)) {
      m_dicSubscribers.emplace(a_nExchange, std::make_unique<TSubscriberLists>(a_nExchange, m_sclLogger));
    }
    TSubscriberLists& lists = *m_dicSubscribers.at(a_nExchange);
    (a_bPriority ? lists.lstHighPriority : lists.lstLowPriority).Add(Notifiable);
  });
}

void TExchangeManager::RemoveInfoSubscriber(std::uint8_t a_nExchange, const IExchangeInfoNotifiable* a_Notifiable) {
  const std::lock_guard lock(m_csSubscribers);
  const auto found = m_dicSubscribers.find(a_nExchange);
  if (found == m_dicSubscribers.end()) return;
  found->second->Remove(a_Notifiable);
  DropEmptySubscriberLists();
}

void TExchangeManager::RemoveInfoSubscriberAll(const IExchangeInfoNotifiable* a_Notifiable) {
  GuardedSilent("TExchangeManager.RemoveInfoSubscriberAll: ", [&] {
    const std::lock_guard lock(m_csSubscribers);
    for (const auto& lists : std::views::values(m_dicSubscribers)) {
      lists->lstLowPriority.Remove(a_Notifiable);
      lists->lstHighPriority.Remove(a_Notifiable);
    }
    DropEmptySubscriberLists();
  });
}

// The lock is let go for each call. To the collections, what other threads do meanwhile looks like a change made by
// the listener itself, which they allow.
void TExchangeManager::NotifyInfoSubscribers(const ExchangeInfoRec& info) {
  const auto call = [&](IExchangeInfoNotifiable& listener) {
    const TUnlocked unlocked(m_csSubscribers);
    listener.UpdateExchangeInfo(info);
  };
  const auto report = [&](const TListeners::TItem& item, const std::string& error) {
    TExceptionObject::SilentException(
        this, fmt::format(R"(TExchangeManager.NotifyInfoSubscribers: Class={} Exchange={} Exception="{}")", item.Name(),
                          info.nExchange, error));
  };

  const std::lock_guard lock(m_csSubscribers);
  const auto found = m_dicSubscribers.find(info.nExchange);
  if (found == m_dicSubscribers.end()) return;
  found->second->lstHighPriority.Notify(0, call, report);
  found->second->lstLowPriority.Notify(0, call, report);
  DropEmptySubscriberLists();
}

// With m_csSubscribers held.
void TExchangeManager::DropEmptySubscriberLists() {
  std::erase_if(m_dicSubscribers, [](const auto& entry) { return entry.second->IsEmpty(); });
}

void CreateExchangeManager() {
  auto& table = ProcessTable();
  if (!table && !GuardedSilent("CreateExchangeManager Failed | ", [&] { table = std::make_unique<TProcessTable>(); })) {
    return;
  }
  g_ExchangeManager = &table->Manager;
  GuardedSilent("CreateExchangeManager LoadFromFile Failed | ", [&] { table->Manager.LoadFromFile(); });
}

void DestroyExchangeManager() {
  g_ExchangeManager = nullptr;
  ProcessTable().reset();
}

bool IsReferencePriorityExchange(std::uint8_t nExchange) {
  const TExchangeManager* manager = g_ExchangeManager;
  return !manager || manager->IsReferencePriorityExchange(nExchange);
}

}  // namespace velmar
