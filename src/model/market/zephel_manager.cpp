/*
 * Keeps which assets are invalid or synthetic, and maps original asset identifiers to translated
 * ones and back. Validity and the ticker store are guarded by m_csTickerList, the translations by
 * m_csTranslation, and no method here takes both. An atomic flag tells the translating methods
 * whether the list has entries, so that they can skip its lock while it is empty.
 * CreateZephelManager must run before anything uses the global pointer, and DestroyZephelManager
 * takes the manager down.
 */
#include "model/market/zephel_manager.h"

#include <algorithm>
#include <ranges>

#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/ports/ticker_info_manager.h"
#include "platform/text.h"

namespace velmar {
namespace {

template <class... Args>
void LogFor(const ICustomClient* client, fmt::format_string<const Args&...> format, const Args&... args) {
  // Formatted once, before the choice of log: a client's lines go to its connection's log, and a
  // null client's to the general one.
  const std::string text = fmt::format(format, args...);
  if (client) return AppendLogConnection(text, client->GetServiceType(), client->GetClientIndex());
  AppendLogVelmar(text);
}

std::string Describe(const TAssetIDTranslation& translation) {
  const std::string translated = translation.TranslatedAssetID.ToFileName();
  // When both sides are the same asset, the replay's number is the useful part, so it takes the
  // place of the original.
  if (translation.OriginalAssetID == translation.TranslatedAssetID) {
    return fmt::format("Translated={} ReplayID={}", translated, translation.nReplayID);
  }
  return fmt::format("Original={} Translated={}", translation.OriginalAssetID.ToFileName(), translated);
}

// The newest translation with that value in that field, or null.
template <class List, class Field>
auto* FindNewest(List& translations, Field TAssetIDTranslation::*field, const Field& value) {
  // New entries are appended, so searching from the back meets the newest first. The pointer
  // returned is into the vector: it holds only under m_csTranslation and until the list grows or
  // shrinks.
  const auto found = std::ranges::find(translations.rbegin(), translations.rend(), value, field);
  return found != translations.rend() ? &*found : nullptr;
}

void Erase(std::vector<TAssetIDTranslation>& translations, const TAssetIDTranslation* entry) {
  // The entry must point into this very vector, since its position comes from pointer arithmetic.
  // The pointer must not be used afterwards.
  translations.erase(translations.begin() + (entry - translations.data()));
}

}  // namespace

TZephelManager::TZephelManager(std::unique_ptr<ITickerInfoManager> a_TickerInfoManager)
    : m_TickerInfoManager(std::move(a_TickerInfoManager)) {}

TZephelManager::~TZephelManager() = default;

void TZephelManager::AddSyntheticAsset(const TAssetIdentifier& AssetID) {
  const std::lock_guard lock(m_csTickerList);
  if (!m_lstSyntheticAsset.Contains(AssetID)) m_lstSyntheticAsset.push_back(AssetID);
}

void TZephelManager::SetValidAsset(const TAssetIdentifier& AssetID, const ICustomClient* client) {
  const std::lock_guard lock(m_csTickerList);
  // The set and the store's flag change under one lock, because IsAssetValid reads both and must
  // not see one without the other.
  const bool wasInvalid = m_dctInvalidAssets.erase(AssetID) > 0;
  LogFor(client, "TZephelManager.SetValidAsset: {}{}", wasInvalid ? "[InvalidFound] | " : "", AssetID.ToFileName());
  m_TickerInfoManager->SetIsInvalid(false, AssetID, true);
}

void TZephelManager::SetInvalidAsset(const TAssetIdentifier& AssetID, const ICustomClient* client) {
  const std::lock_guard lock(m_csTickerList);
  // insert reports whether the asset was new to the set, so "[Found]" marks a change from valid to
  // invalid and "[NotFound]" a repeated call.
  const bool wasValid = m_dctInvalidAssets.insert(AssetID).second;
  LogFor(client, "TZephelManager.SetInvalidAsset: {} | {}", wasValid ? "[Found]" : "[NotFound]", AssetID.ToFileName());
  m_TickerInfoManager->SetIsInvalid(true, AssetID, true);
}

// Either source can make an asset invalid. One that the store does not know counts as valid unless
// it is in the set.
bool TZephelManager::IsAssetValid(const TAssetIdentifier& AssetID) const {
  const std::lock_guard lock(m_csTickerList);
  if (m_dctInvalidAssets.contains(AssetID)) return false;
  const TNewTickerInfo* info = m_TickerInfoManager->GetTicker(AssetID);
  return !info || !info->bIsInvalid;
}

// The text of the reasons is also the verdict: empty means allowed. A reference asset is refused
// only with the subtype csInfo, and one in the synthetic list is refused even when the store has
// no record of it.
bool TZephelManager::CanSubscribeByRules(const TAssetIdentifier& AssetID, const ICustomClient* client) const {
  const std::lock_guard lock(m_csTickerList);
  std::string reasons;
  if (const TNewTickerInfo* info = m_TickerInfoManager->GetTicker(AssetID)) {
    const bool synthetic = info->ctCryptoType == TCryptoType::ctSyntetic;
    const bool informative =
        info->ctCryptoType == TCryptoType::ctReference && info->cstCryptoSubType == TCryptoSubType::csInfo;
    if (synthetic || informative) {
      reasons =
          fmt::format(" CryptoTypeSyntetic={} CryptoTypeReference={}", BoolToStr(synthetic), BoolToStr(informative));
    }
  }
  if (m_lstSyntheticAsset.Contains(AssetID)) reasons += " SynteticAsset=True";
  if (!reasons.empty()) LogFor(client, "TZephelManager.CanSubscribeByRules:{}", reasons);
  return reasons.empty();
}

void TZephelManager::AddTickerInfo(TNewTickerInfo Info) {
  const std::lock_guard lock(m_csTickerList);
  m_TickerInfoManager->AddTickerInfo(std::move(Info));
}

// Entries are keyed by the translated asset: adding A to X with replay 1 and then B to X with
// replay 2 leaves one entry, B to X with replay 2. Two translated assets may share an original,
// and lookups by original then take the one appended last.
void TZephelManager::AddAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated,
                                           const ICustomClient* sender, std::int32_t nReplayID) {
  const std::lock_guard lock(m_csTranslation);
  const auto log = [&](std::string_view outcome, const TAssetIDTranslation& entry, std::string_view detail) {
    LogFor(sender, "TZephelManager.AddAssetIDTranslation: {} | {}{} AssetTranslationCount={}", outcome, Describe(entry),
           detail, m_lstAssetTranslation.size());
  };
  const TAssetIDTranslation translation{Original, Translated, nReplayID};
  const std::string newOriginal = " New=" + Original.ToFileName();

  TAssetIDTranslation* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::TranslatedAssetID, Translated);
  if (!entry) {
    // The entry is appended while the arguments are evaluated, so the count in the log line
    // already includes it.
    log("[New]", m_lstAssetTranslation.emplace_back(translation), newOriginal);
    return NoteTranslationCount();
  }
  // Both outcomes are logged before the overwrite, so the line describes the old entry. The
  // overwrite follows even for "[Same]", because the replay number may have changed.
  if (entry->OriginalAssetID == Original) {
    log("[Same]", *entry, "");
  } else {
    log("[Replace]", *entry, newOriginal);
  }
  *entry = translation;
}

void TZephelManager::RemoveAssetIDTranslation(const TAssetIdentifier& Original, const TAssetIdentifier& Translated,
                                              const ICustomClient* sender) {
  const std::lock_guard lock(m_csTranslation);
  const auto* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::TranslatedAssetID, Translated);
  if (!entry) return;
  // A late removal for an original that has since been replaced must not take away the newer
  // entry. After A to X became B to X, removing A to X only logs a failure.
  if (entry->OriginalAssetID != Original) {
    LogFor(sender, "TZephelManager.RemoveAssetIDTranslation: [Failed] | {} Old={} AssetTranslationCount={}",
           Describe(*entry), Original.ToFileName(), m_lstAssetTranslation.size());
    return;
  }
  // Logged before the erasure, which leaves the pointer invalid; hence the count is the one
  // before.
  LogFor(sender, "TZephelManager.RemoveAssetIDTranslation: [Removed] | {} AssetTranslationCountBefore={}",
         Describe(*entry), m_lstAssetTranslation.size());
  Erase(m_lstAssetTranslation, entry);
  NoteTranslationCount();
}

// Takes away one entry a call, the newest with that number.
void TZephelManager::RemoveAssetIDTranslation(std::int32_t nReplayID, const ICustomClient* sender) {
  const std::lock_guard lock(m_csTranslation);
  const auto* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::nReplayID, nReplayID);
  if (!entry) return;
  LogFor(sender, "TZephelManager.RemoveAssetIDTranslation: [RemovedByID] | {} AssetTranslationCountBefore={}",
         Describe(*entry), m_lstAssetTranslation.size());
  Erase(m_lstAssetTranslation, entry);
  NoteTranslationCount();
}

void TZephelManager::NoteTranslationCount() {
  // Call with m_csTranslation held, after the list has grown or shrunk; overwriting an entry
  // cannot change whether it is empty. The release store pairs with the acquire loads in the
  // translating methods.
  m_bHasTranslations.store(!m_lstAssetTranslation.empty(), std::memory_order_release);
}

namespace {

// A replay's asset that has no translation is worth an error line.
bool LogsMissingTranslation(const TAssetIdentifier& Original) {
  // Read once into a local, so the null test and the call use the same pointer.
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(Original) && AppendLogError.Enabled();
}

}  // namespace

// Orders, positions and trades name their assets all the time, mostly while there is no translation at all: then
// the list's lock is not taken.
TAssetIdentifier TZephelManager::TranslateAssetID(const TAssetIdentifier& Original) const {
  // With no translations the asset comes back as it is, unless it is a replay's and error logging
  // is on: then the slow path runs just to log the miss.
  if (!m_bHasTranslations.load(std::memory_order_acquire) && !LogsMissingTranslation(Original)) return Original;
  std::unique_lock lock(m_csTranslation);
  if (const auto* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::OriginalAssetID, Original)) {
    return entry->TranslatedAssetID;
  }

  if (LogsMissingTranslation(Original)) {
    // The list is copied so that the lock can be released before the names are formatted and the
    // line is logged; other threads need not wait for that.
    const std::vector<TAssetIDTranslation> known = m_lstAssetTranslation;
    lock.unlock();
    std::string trace;
    for (const auto& entry : known | std::views::reverse) trace += '(' + entry.OriginalAssetID.ToFileName() + ") ";
    AppendLogError(
        "TZephelManager.TranslateAssetID : Translation Not Found : OriginalAssetID={} TranslatedAssetsID={} "
        "AssetTranslationCount={}",
        Original.ToFileName(), trace, known.size());
  }
  return Original;
}

void TZephelManager::TranslateInPlace(TAssetIdentifier& AssetID) const {
  // Repeats the quick test so that, in the usual case, the asset is not copied out and assigned
  // back to itself.
  if (!m_bHasTranslations.load(std::memory_order_acquire) && !LogsMissingTranslation(AssetID)) return;
  AssetID = TranslateAssetID(AssetID);
}

// The way back is silent: an asset without a translation is returned unchanged, and no error line
// is written.
TAssetIdentifier TZephelManager::DeTranslateAssetID(const TAssetIdentifier& Translated) const {
  if (!m_bHasTranslations.load(std::memory_order_acquire)) return Translated;
  const std::lock_guard lock(m_csTranslation);
  const auto* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::TranslatedAssetID, Translated);
  return entry ? entry->OriginalAssetID : Translated;
}

bool TZephelManager::HasTranslation(std::int32_t nReplayID) const {
  const std::lock_guard lock(m_csTranslation);
  const auto* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::nReplayID, nReplayID);
  // An entry that maps an asset to itself, or whose original is the cleared identifier, exists in
  // the list but does not count as a translation.
  return entry && entry->OriginalAssetID != entry->TranslatedAssetID &&
         entry->OriginalAssetID != TAssetIdentifier::Clear();
}

std::int32_t TZephelManager::GetReplayID(const TAssetIdentifier& Original) const {
  const std::lock_guard lock(m_csTranslation);
  const auto* entry = FindNewest(m_lstAssetTranslation, &TAssetIDTranslation::OriginalAssetID, Original);
  // -1 means that no translation starts from this asset.
  return entry ? entry->nReplayID : -1;
}

// The published pointer is the owner, so that nothing is freed under our threads when a host exits without finalising.
std::optional<std::vector<TNewTickerInfo>> CreateZephelManager(std::unique_ptr<ITickerInfoManager> store) {
  // A second call changes nothing and yields nullopt; the store handed in is destroyed with the
  // parameter.
  if (g_ZephelManager) return std::nullopt;
  // Has to come before the move below, after which the store pointer is null.
  std::vector<TNewTickerInfo> known = Deref(store).CloneInfoList();
  g_ZephelManager = std::make_unique<TZephelManager>(std::move(store)).release();
  return known;
}

// The pointer is cleared before the manager is deleted, so later readers see null and a second
// call does nothing. A thread that read it earlier still holds the old address, so users must have
// finished by then.
void DestroyZephelManager() { const std::unique_ptr<TZephelManager> manager(g_ZephelManager.exchange(nullptr)); }

}  // namespace velmar
