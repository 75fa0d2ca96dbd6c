#include "routing/manager/pending_order_signals.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/deferred_release.h"
#include "core/guarded.h"
#include "logging/silent_error.h"
#include "platform/clock.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nUnknownID = -1;

constexpr bool Known(std::int64_t id) { return id != c_nUnknownID; }

bool IsRefusal(TMessageResultCode code) {
  using enum TMessageResultCode;
  return IsOneOf(code, mrcNotConnectedServer, mrcRejectedZephelLegacy, mrcRejectedKrovan, mrcRejectedBroker,
                 mrcRejectedMarket, mrcBlockedByRisk);
}

// Whether two reports of one account are of the same order. Client order ids decide when both have one; otherwise
// either of our two ids does. Known message ids that differ always belong to two requests.
bool IsSameOrder(const KrovanOrderRec& waiting, const KrovanOrderRec& newer) {
  const bool bMatch =
      !waiting.strClOrdID.empty() && !newer.strClOrdID.empty()
          ? waiting.strClOrdID == newer.strClOrdID
          : (Known(waiting.nVelmarID) && Known(newer.nVelmarID) && waiting.nVelmarID == newer.nVelmarID) ||
                (Known(waiting.nMessageID) && Known(newer.nMessageID) && waiting.nMessageID == newer.nMessageID);
  return bMatch && !(Known(waiting.nMessageID) && Known(newer.nMessageID) && waiting.nMessageID != newer.nMessageID);
}

// A report that the server sent before the one that waits, arriving late.
bool IsStale(const KrovanOrderRec& waiting, const KrovanOrderRec& newer) {
  return newer.nEventID < waiting.nEventID && newer.dtLastUpdate < waiting.dtLastUpdate;
}

// Whether two reports are of one account: the index's digests may bring a report of another.
bool IsSameAccount(const KrovanOrderRec& waiting, const KrovanOrderRec& newer) {
  return waiting.nBrokerID == newer.nBrokerID && waiting.strAccountID == newer.strAccountID &&
         waiting.strSubAccountID == newer.strSubAccountID;
}

// A value folded into a digest, its bits spread so that the index's buckets, taken from the low bits, are even.
constexpr std::uint64_t Mix(std::uint64_t seed, std::uint64_t value) {
  std::uint64_t mixed = seed ^ (value + 0x9E3779B97F4A7C15u + (seed << 6) + (seed >> 2));
  mixed ^= mixed >> 33;
  mixed *= 0xFF51AFD7ED558CCDu;
  mixed ^= mixed >> 33;
  return mixed;
}

template <class Word>
Word LoadWord(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A digest of a text. The ids and accounts of reports are short: up to 16 bytes they are read as a first and a last
// word, which may overlap, and folded with their length, so that no byte outside the text is read. Longer texts take
// the standard hash.
std::uint64_t TextDigest(std::string_view text) {
  const std::size_t size = text.size();
  const char* const at = text.data();
  if (size > 16) return std::hash<std::string_view>{}(text);
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (size >= 8) {
    first = LoadWord<std::uint64_t>(at);
    last = LoadWord<std::uint64_t>(at + size - 8);
  } else if (size >= 4) {
    first = LoadWord<std::uint32_t>(at);
    last = LoadWord<std::uint32_t>(at + size - 4);
  } else if (size > 0) {
    first = static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[size / 2]) << 8 |
            static_cast<unsigned char>(at[size - 1]) << 16;
  }
  return Mix(Mix(size, first), last);
}

// What each kind of identifier adds to its account's digest, so that equal numbers of two kinds give two keys.
constexpr std::uint64_t c_nClOrdIDKey = 'c';
constexpr std::uint64_t c_nVelmarIDKey = 'v';
constexpr std::uint64_t c_nMessageIDKey = 'm';

}  // namespace

TPendingOrderSignalList::TReportKeys::TReportKeys(const KrovanOrderRec& order) {
  const std::uint64_t account = Mix(Mix(static_cast<std::uint32_t>(order.nBrokerID), TextDigest(order.strAccountID)),
                                    TextDigest(order.strSubAccountID));
  if (!order.strClOrdID.empty()) arKeys[nCount++] = Mix(Mix(account, c_nClOrdIDKey), TextDigest(order.strClOrdID));
  if (Known(order.nVelmarID)) {
    arKeys[nCount++] = Mix(Mix(account, c_nVelmarIDKey), static_cast<std::uint64_t>(order.nVelmarID));
  }
  if (Known(order.nMessageID)) {
    arKeys[nCount++] = Mix(Mix(account, c_nMessageIDKey), static_cast<std::uint64_t>(order.nMessageID));
  }
}

// The spare places have room for all places, so that a place given back never allocates.
TPendingOrderSignalList::~TPendingOrderSignalList() { ReleaseLater(std::move(m_lstPlaces)); }

auto TPendingOrderSignalList::SparePlace() -> TPlace* {
  if (m_lstSparePlaces.empty()) {
    if (m_lstSparePlaces.capacity() <= m_lstPlaces.size()) {
      m_lstSparePlaces.reserve(std::max<std::size_t>(16, 2 * m_lstSparePlaces.capacity()));
    }
    m_lstSparePlaces.push_back(m_lstPlaces.emplace_back(std::make_unique<TPlace>()).get());
  }
  TPlace* const place = m_lstSparePlaces.back();
  m_lstSparePlaces.pop_back();
  return place;
}

// The record is moved once, into its place.
template <class Record>
PendingOrderSignalRec& TPendingOrderSignalList::EmplaceBack(TPendingOrderSignalType type, Record&& record) {
  TPlace* const place = SparePlace();
  try {
    QueueBack(place);
  } catch (...) {
    m_lstSparePlaces.push_back(place);
    throw;
  }
  try {
    return place->emplace(type, std::forward<Record>(record));
  } catch (...) {
    m_lstPendingOrderSignal.pop_back();
    m_lstSparePlaces.push_back(place);
    throw;
  }
}

template <class Record>
bool TPendingOrderSignalList::Append(TPendingOrderSignalType type, Record&& record) {
  const bool bWasEmpty = m_lstPendingOrderSignal.empty();
  EmplaceBack(type, std::forward<Record>(record));
  return bWasEmpty;
}

// Only the last item: an older result of the same message, behind other items, keeps its turn.
KrovanMessageResultRec* TPendingOrderSignalList::ReplacedResult(const KrovanMessageResultRec& result) {
  if (m_lstPendingOrderSignal.empty()) return nullptr;
  auto* waiting = std::get_if<KrovanMessageResultRec>(&(*m_lstPendingOrderSignal.back())->pData);
  if (!waiting || waiting->nMessageID != result.nMessageID || waiting->nBrokerID != result.nBrokerID) return nullptr;
  return waiting;
}

// A lent result that replaces the last item takes its place in the queue, and the replaced one's place goes back
// after the lock: no record moves. A result that brings no client order id takes that of the one that it replaces.
auto TPendingOrderSignalList::AddLentOrderResult(TPlace& lent) -> TLentAdded {
  KrovanMessageResultRec& result = std::get<KrovanMessageResultRec>(lent->pData);
  TLentAdded added;
  const std::lock_guard lock(m_csPendingOrderSignal);
  if (const KrovanMessageResultRec* const waiting = ReplacedResult(result)) {
    if (!waiting->strClOrdID.empty() && result.strClOrdID.empty()) result.strClOrdID = waiting->strClOrdID;
    added.pReplaced = std::exchange(m_lstPendingOrderSignal.back(), &lent);
    return added;
  }
  QueueBack(&lent);
  added.bWasEmpty = m_lstPendingOrderSignal.size() == 1;
  EnterPendingRequest(result);
  return added;
}

void TPendingOrderSignalList::EnterPendingRequest(const KrovanMessageResultRec& result) {
  const bool bEnters = result.ResultCode == TMessageResultCode::mrcSentToKrovanProxy && result.nVelmarID != 0;
  if (!bEnters && !IsRefusal(result.ResultCode)) return;
  Guarded(
      [&] {
        if (bEnters) {
          m_PendingRequests.EnterOrder(result, GetNanoTickCount());
        } else if (IsRefusal(result.ResultCode)) {
          auto& strategies = m_PendingRequests.m_dctPendingOCOStrategy;
          const auto refused = std::ranges::find_if(strategies, [&](const auto& entry) {
            return entry.second.nMessageID == result.nMessageID || entry.second.nVelmarID == result.nVelmarID;
          });
          if (refused != strategies.end()) strategies.erase(refused);
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TRoteamentoManager.SafeAddOrderResult OCO notify : {} {}", result.nMessageID, error));
      });
}

namespace {

void Fill(PendingOrderRec& request, const KrovanMessageResultRec& result, std::int64_t nNow) {
  request.nBrokerID = result.nBrokerID;
  request.nMessageID = result.nMessageID;
  request.strClOrdID = result.strClOrdID;
  request.nVelmarID = result.nVelmarID;
  request.nLastEditTime = nNow;
  request.bDelay = false;
}

}  // namespace

// A spare node is filled and offered to the map at once, so that the id is looked up once whether a request of it
// waits or not; one that a waiting request turns away stays spare, and the waiting one takes the new fields.
void TPendingRequests::EnterOrder(const KrovanMessageResultRec& result, std::int64_t nNow) {
  if (m_lstSpareOrderNodes.empty()) {
    if (const auto waiting = m_dctPendingOrders.find(result.nVelmarID); waiting != m_dctPendingOrders.end()) {
      Fill(waiting->second, result, nNow);
      return;
    }
    PendingOrderRec request;
    Fill(request, result, nNow);
    m_dctPendingOrders.emplace(result.nVelmarID, std::move(request));
    return;
  }
  TPendingOrders::node_type& spare = m_lstSpareOrderNodes.back();
  spare.key() = result.nVelmarID;
  Fill(spare.mapped(), result, nNow);
  auto entered = m_dctPendingOrders.insert(std::move(spare));
  if (entered.inserted) {
    m_lstSpareOrderNodes.pop_back();
    return;
  }
  spare = std::move(entered.node);
  Fill(entered.position->second, result, nNow);
}

bool TPendingRequests::ReleaseOrder(std::int64_t nVelmarID) {
  const auto waiting = m_dctPendingOrders.find(nVelmarID);
  if (waiting == m_dctPendingOrders.end()) return false;
  if (m_lstSpareOrderNodes.size() < m_lstSpareOrderNodes.capacity()) {
    m_lstSpareOrderNodes.push_back(m_dctPendingOrders.extract(waiting));
  } else {
    m_dctPendingOrders.erase(waiting);
  }
  return true;
}

template <class Queue>
auto TPendingOrderSignalList::PlaceReport(KrovanOrderRec& order, TReplacementWatch* watch, Queue&& queue)
    -> TPlacedReport {
  TPlacedReport placed;
  if (!m_bIndexed && m_lstPendingOrderSignal.size() >= c_nWalkedItems) IndexQueue();
  std::optional<TReportKeys> keys;
  if (m_bIndexed) keys.emplace(order);
  if (const auto found = keys ? FindQueuedReport(order, *keys) : WalkForReport(order)) {
    auto& waiting = std::get<KrovanOrderRec>(At(*found).pData);
    if (!IsStale(waiting, order)) {
      if (watch) watch->Replacing(order);
      if (Known(waiting.nMessageID)) order.nMessageID = waiting.nMessageID;
      if (keys) {
        UnindexReport(waiting, *found);
        IndexReport(TReportKeys(order), *found);  // the message id may be the waiting report's
      }
      placed.pReplaced = &waiting;
      placed.nReplaced = *found;
      return placed;
    }
  }
  const TSequence sequence = m_nFrontSequence + m_lstPendingOrderSignal.size();
  placed.bWasEmpty = m_lstPendingOrderSignal.empty();
  if (!keys) {
    queue();
    return placed;
  }
  // A report that fails to join the index or the queue leaves no key behind, and one that joined the queue stays.
  try {
    IndexReport(*keys, sequence);
    queue();
  } catch (...) {
    DropKeys(*keys, sequence);
    throw;
  }
  return placed;
}

auto TPendingOrderSignalList::AddFullOrder(KrovanOrderRec&& order, TReplacementWatch* watch)
    -> TAddResult<KrovanOrderRec> {
  TAddResult<KrovanOrderRec> added;
  const std::lock_guard lock(m_csPendingOrderSignal);
  const TPlacedReport placed =
      PlaceReport(order, watch, [&] { EmplaceBack(TPendingOrderSignalType::OrderFullType, std::move(order)); });
  added.bWasEmpty = placed.bWasEmpty;
  if (placed.pReplaced) added.Replaced = std::exchange(*placed.pReplaced, std::move(order));
  return added;
}

namespace {

// Copied into a result or a report that ends, which empties its texts and lists and keeps their room.
const KrovanMessageResultRec c_EmptyResult{};
const KrovanOrderRec c_EmptyReport{};

}  // namespace

void TPendingOrderSignalList::Empty(TPlace& place) {
  if (!place) return;
  if (auto* const result = std::get_if<KrovanMessageResultRec>(&place->pData)) {
    *result = c_EmptyResult;
  } else if (auto* const report = std::get_if<KrovanOrderRec>(&place->pData)) {
    *report = c_EmptyReport;
  } else {
    place.reset();
  }
}

// Without the lock while a place is ready; the record is made outside it, unless the place keeps an emptied one of
// its kind.
template <class Record>
auto TPendingOrderSignalList::Lend(TPendingOrderSignalType type) -> TPlace& {
  TPlace* place = TakeReady(std::is_same_v<Record, KrovanMessageResultRec> ? m_arReadyResults : m_arReadyReports);
  if (!place) place = TakeReady(m_arReadyPlaces);
  if (!place) {
    const std::lock_guard lock(m_csPendingOrderSignal);
    place = SparePlace();
  }
  if (*place && std::holds_alternative<Record>((*place)->pData)) {
    (*place)->SignalType = type;
    return *place;
  }
  try {
    place->emplace(type, std::in_place_type<Record>);
  } catch (...) {
    ReturnLent(*place);
    throw;
  }
  return *place;
}

auto TPendingOrderSignalList::LendReport() -> TPlace& {
  return Lend<KrovanOrderRec>(TPendingOrderSignalType::OrderFullType);
}

auto TPendingOrderSignalList::LendResult() -> TPlace& {
  return Lend<KrovanMessageResultRec>(TPendingOrderSignalType::MessageResultType);
}

// A lent report that replaces a waiting one trades places with it, which keeps its number and so its keys, so that
// no record moves and the replaced one ends outside the lock.
auto TPendingOrderSignalList::AddLentFullOrder(TPlace& lent, TReplacementWatch* watch) -> TLentAdded {
  KrovanOrderRec& order = std::get<KrovanOrderRec>(lent->pData);
  const std::lock_guard lock(m_csPendingOrderSignal);
  const TPlacedReport placed = PlaceReport(order, watch, [&] { QueueBack(&lent); });
  TLentAdded added{.bWasEmpty = placed.bWasEmpty};
  if (placed.pReplaced) {
    added.pReplaced = std::exchange(m_lstPendingOrderSignal[placed.nReplaced - m_nFrontSequence], &lent);
  }
  return added;
}

void TPendingOrderSignalList::ReturnLent(TPlace& lent) {
  Empty(lent);
  if (MakeReady(&lent)) return;
  lent.reset();
  const std::lock_guard lock(m_csPendingOrderSignal);
  m_lstSparePlaces.push_back(&lent);
}

std::optional<TPendingOrderSignalList::TSequence> TPendingOrderSignalList::WalkForReport(const KrovanOrderRec& order) {
  for (std::size_t n = m_lstPendingOrderSignal.size(); n-- > 0;) {
    const auto* waiting = std::get_if<KrovanOrderRec>(&(*m_lstPendingOrderSignal[n])->pData);
    if (waiting && IsSameAccount(*waiting, order) && IsSameOrder(*waiting, order)) return m_nFrontSequence + n;
  }
  return std::nullopt;
}

// Indexed from the start, so that a failure part of the way leaves only reports that are not found, never a key twice.
void TPendingOrderSignalList::IndexQueue() {
  m_bIndexed = true;
  for (std::size_t n = 0; n < m_lstPendingOrderSignal.size(); ++n) {
    if (const auto* order = std::get_if<KrovanOrderRec>(&(*m_lstPendingOrderSignal[n])->pData)) {
      IndexReport(TReportKeys(*order), m_nFrontSequence + n);
    }
  }
}

std::optional<TPendingOrderSignalList::TSequence> TPendingOrderSignalList::FindQueuedReport(const KrovanOrderRec& order,
                                                                                            const TReportKeys& keys) {
  // Every report of the same order shares one of its identifiers, so the index holds all candidates. The newest that
  // matches wins, as a walk from the back would find it.
  std::optional<TSequence> newest;
  for (const std::uint64_t key : std::span(keys.arKeys).first(keys.nCount)) {
    const auto [first, last] = m_dctReportIndex.equal_range(key);
    for (auto entry = first; entry != last; ++entry) {
      const TSequence sequence = entry->second;
      if (newest && sequence <= *newest) continue;
      const auto& waiting = std::get<KrovanOrderRec>(At(sequence).pData);
      if (IsSameAccount(waiting, order) && IsSameOrder(waiting, order)) newest = sequence;
    }
  }
  return newest;
}

void TPendingOrderSignalList::IndexReport(const TReportKeys& keys, TSequence sequence) {
  for (const std::uint64_t key : std::span(keys.arKeys).first(keys.nCount)) {
    if (m_lstSpareIndexNodes.empty()) {
      m_dctReportIndex.emplace(key, sequence);
      continue;
    }
    TReportIndex::node_type node = std::move(m_lstSpareIndexNodes.back());
    m_lstSpareIndexNodes.pop_back();
    node.key() = key;
    node.mapped() = sequence;
    m_dctReportIndex.insert(std::move(node));
  }
}

void TPendingOrderSignalList::DropKeys(const TReportKeys& keys, TSequence sequence) noexcept {
  for (const std::uint64_t key : std::span(keys.arKeys).first(keys.nCount)) {
    const auto [first, last] = m_dctReportIndex.equal_range(key);
    const auto entry = std::find_if(first, last, [sequence](const auto& item) { return item.second == sequence; });
    if (entry != last) m_dctReportIndex.erase(entry);
  }
}

// One entry for each key that IndexReport made, also where two keys of the report are one digest.
void TPendingOrderSignalList::UnindexReport(const KrovanOrderRec& order, TSequence sequence) {
  const TReportKeys keys(order);
  for (const std::uint64_t key : std::span(keys.arKeys).first(keys.nCount)) {
    const auto [first, last] = m_dctReportIndex.equal_range(key);
    const auto entry = std::find_if(first, last, [sequence](const auto& item) { return item.second == sequence; });
    if (entry != last) m_lstSpareIndexNodes.push_back(m_dctReportIndex.extract(entry));
  }
}

bool TPendingOrderSignalList::AddOrderHistory(KrovanOrderHistoryListRec&& history) {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return Append(TPendingOrderSignalType::OrderHistoryType, std::move(history));
}

bool TPendingOrderSignalList::AddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum) {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return Append(TPendingOrderSignalType::OrderHistoryChecksum, std::move(checksum));
}

bool TPendingOrderSignalList::AddWalletDefinition(TNewWallet&& wallet) {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return Append(TPendingOrderSignalType::WalletDefinitionType, std::move(wallet));
}

TPendingOrderSignalList::TTaken::~TTaken() {
  if (m_pPlace) m_pList->ReturnLent(*m_pPlace);
}

// The connector takes until the list is empty, so every run ends with a Take that finds it so: that one gives its
// place back among the ready ones and takes no lock.
bool TPendingOrderSignalList::Take(TTaken& taken) {
  taken.reset();
  if (taken.m_pPlace && MakeReady(taken.m_pPlace)) taken.m_pPlace = nullptr;
  if (taken.m_pPlace) taken.m_pPlace->reset();
  if (!taken.m_pPlace && !m_bQueued.load(std::memory_order_relaxed)) return false;
  const std::lock_guard lock(m_csPendingOrderSignal);
  if (taken.m_pPlace) m_lstSparePlaces.push_back(std::exchange(taken.m_pPlace, nullptr));
  if (m_lstPendingOrderSignal.empty()) {
    m_bQueued.store(false, std::memory_order_relaxed);
    return false;
  }
  taken.m_pList = this;
  taken.m_pPlace = m_lstPendingOrderSignal.front();
  taken.m_bHeld = true;
  m_lstPendingOrderSignal.pop_front();
  if (m_lstPendingOrderSignal.empty()) {
    // The index holds the keys of the queued reports, now at most those of the one taken: they all go, unhashed, and
    // keep their nodes for the next reports, which walk the queue again.
    while (!m_dctReportIndex.empty()) {
      m_lstSpareIndexNodes.push_back(m_dctReportIndex.extract(m_dctReportIndex.begin()));
    }
    m_bIndexed = false;
    m_bQueued.store(false, std::memory_order_relaxed);
  } else if (const auto* order = m_bIndexed ? std::get_if<KrovanOrderRec>(&taken->pData) : nullptr) {
    UnindexReport(*order, m_nFrontSequence);
  }
  ++m_nFrontSequence;
  return true;
}

auto TPendingOrderSignalList::Take() -> TTaken {
  TTaken taken;
  Take(taken);
  return taken;
}

std::size_t TPendingOrderSignalList::Count() const {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return m_lstPendingOrderSignal.size();
}

// The records end outside the lock.
void TPendingOrderSignalList::Clear() {
  std::vector<TPlace*> discarded;
  {
    const std::lock_guard lock(m_csPendingOrderSignal);
    m_nFrontSequence += m_lstPendingOrderSignal.size();
    m_lstPendingOrderSignal.move_front_to(discarded, m_lstPendingOrderSignal.size());
    m_dctReportIndex.clear();
    m_bIndexed = false;
    m_bQueued.store(false, std::memory_order_relaxed);
  }
  for (TPlace* const place : discarded) place->reset();
  const std::lock_guard lock(m_csPendingOrderSignal);
  m_lstSparePlaces.insert(m_lstSparePlaces.end(), discarded.begin(), discarded.end());
}

}  // namespace velmar
