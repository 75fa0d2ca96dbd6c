#include "routing/manager/pending_order_signals.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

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

template <class TNumber>
void AppendDecimal(std::string& text, TNumber number) {
  std::array<char, 24> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
  text.append(digits.data(), end);
}

// The index keys of a report: each identifier that it knows, within its account. Lengths keep texts apart.
template <class Visit>
void ForEachReportKey(const KrovanOrderRec& order, Visit&& visit) {
  // One text for all keys: the account's part once, then each identifier in its place.
  std::string key;
  key.reserve(64 + order.strAccountID.size() + order.strSubAccountID.size() + order.strClOrdID.size());
  AppendDecimal(key, order.nBrokerID);
  key += '|';
  AppendDecimal(key, order.strAccountID.size());
  key.append(":").append(order.strAccountID).append("|");
  AppendDecimal(key, order.strSubAccountID.size());
  key.append(":").append(order.strSubAccountID).append("|");
  const std::size_t nAccountSize = key.size();
  if (!order.strClOrdID.empty()) {
    key.append("c").append(order.strClOrdID);
    visit(std::as_const(key));
  }
  if (Known(order.nVelmarID)) {
    key.resize(nAccountSize);
    key += 'v';
    AppendDecimal(key, order.nVelmarID);
    visit(std::as_const(key));
  }
  if (Known(order.nMessageID)) {
    key.resize(nAccountSize);
    key += 'm';
    AppendDecimal(key, order.nMessageID);
    visit(std::as_const(key));
  }
}

}  // namespace

bool TPendingOrderSignalList::Append(PendingOrderSignalRec&& item) {
  const bool bWasEmpty = m_lstPendingOrderSignal.empty();
  m_lstPendingOrderSignal.push_back(std::move(item));
  return bWasEmpty;
}

auto TPendingOrderSignalList::AddOrderResult(KrovanMessageResultRec&& result) -> TAddResult<KrovanMessageResultRec> {
  TAddResult<KrovanMessageResultRec> added;
  const std::lock_guard lock(m_csPendingOrderSignal);
  // Only the last item: an older result of the same message, behind other items, keeps its turn.
  if (!m_lstPendingOrderSignal.empty()) {
    PendingOrderSignalRec& last = m_lstPendingOrderSignal.back();
    auto* waiting = std::get_if<KrovanMessageResultRec>(&last.pData);
    if (waiting && waiting->nMessageID == result.nMessageID && waiting->nBrokerID == result.nBrokerID) {
      if (!waiting->strClOrdID.empty() && result.strClOrdID.empty()) result.strClOrdID = waiting->strClOrdID;
      added.Replaced = std::exchange(*waiting, std::move(result));
      return added;
    }
  }
  const KrovanMessageResultRec& appended = std::get<KrovanMessageResultRec>(
      m_lstPendingOrderSignal.emplace_back(TPendingOrderSignalType::MessageResultType, std::move(result)).pData);
  added.bWasEmpty = m_lstPendingOrderSignal.size() == 1;
  EnterPendingRequest(appended);
  return added;
}

void TPendingOrderSignalList::EnterPendingRequest(const KrovanMessageResultRec& result) {
  Guarded(
      [&] {
        if (result.ResultCode == TMessageResultCode::mrcSentToKrovanProxy && result.nVelmarID != 0) {
          m_PendingRequests.m_dctPendingOrders.insert_or_assign(
              result.nVelmarID, PendingOrderRec{result.nBrokerID, result.nMessageID, result.strClOrdID,
                                                result.nVelmarID, GetNanoTickCount(), false});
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

auto TPendingOrderSignalList::AddFullOrder(KrovanOrderRec&& order) -> TAddResult<KrovanOrderRec> {
  TAddResult<KrovanOrderRec> added;
  const std::lock_guard lock(m_csPendingOrderSignal);
  if (const auto found = FindQueuedReport(order)) {
    auto& waiting = std::get<KrovanOrderRec>(At(*found).pData);
    if (!IsStale(waiting, order)) {
      if (Known(waiting.nMessageID)) order.nMessageID = waiting.nMessageID;
      UnindexReport(waiting, *found);
      IndexReport(order, *found);
      added.Replaced = std::exchange(waiting, std::move(order));
      return added;
    }
  }
  const TSequence sequence = m_nFrontSequence + m_lstPendingOrderSignal.size();
  IndexReport(order, sequence);
  added.bWasEmpty = Append({TPendingOrderSignalType::OrderFullType, std::move(order)});
  return added;
}

std::optional<TPendingOrderSignalList::TSequence> TPendingOrderSignalList::FindQueuedReport(
    const KrovanOrderRec& order) {
  // Every report of the same order shares one of its identifiers, so the index holds all candidates. The newest that
  // matches wins, as a walk from the back would find it.
  std::optional<TSequence> newest;
  ForEachReportKey(order, [&](const std::string& key) {
    const auto entry = m_dctReportIndex.find(key);
    if (entry == m_dctReportIndex.end()) return;
    for (auto sequence = entry->second.rbegin(); sequence != entry->second.rend(); ++sequence) {
      if (newest && *sequence <= *newest) break;
      if (IsSameOrder(std::get<KrovanOrderRec>(At(*sequence).pData), order)) {
        newest = *sequence;
        break;
      }
    }
  });
  return newest;
}

void TPendingOrderSignalList::IndexReport(const KrovanOrderRec& order, TSequence sequence) {
  ForEachReportKey(order, [&](const std::string& key) { m_dctReportIndex[key].insert(sequence); });
}

void TPendingOrderSignalList::UnindexReport(const KrovanOrderRec& order, TSequence sequence) {
  ForEachReportKey(order, [&](const std::string& key) {
    const auto entry = m_dctReportIndex.find(key);
    if (entry == m_dctReportIndex.end()) return;
    entry->second.erase(sequence);
    if (entry->second.empty()) m_dctReportIndex.erase(entry);
  });
}

bool TPendingOrderSignalList::AddOrderHistory(KrovanOrderHistoryListRec&& history) {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return Append({TPendingOrderSignalType::OrderHistoryType, std::move(history)});
}

bool TPendingOrderSignalList::AddOrderChecksum(KrovanOrderHistoryChecksumRec&& checksum) {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return Append({TPendingOrderSignalType::OrderHistoryChecksum, std::move(checksum)});
}

bool TPendingOrderSignalList::AddWalletDefinition(TNewWallet&& wallet) {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return Append({TPendingOrderSignalType::WalletDefinitionType, std::move(wallet)});
}

std::optional<PendingOrderSignalRec> TPendingOrderSignalList::Take() {
  const std::lock_guard lock(m_csPendingOrderSignal);
  if (m_lstPendingOrderSignal.empty()) return std::nullopt;
  std::optional<PendingOrderSignalRec> item(std::move(m_lstPendingOrderSignal.front()));
  m_lstPendingOrderSignal.pop_front();
  if (const auto* order = std::get_if<KrovanOrderRec>(&item->pData)) UnindexReport(*order, m_nFrontSequence);
  ++m_nFrontSequence;
  return item;
}

std::size_t TPendingOrderSignalList::Count() const {
  const std::lock_guard lock(m_csPendingOrderSignal);
  return m_lstPendingOrderSignal.size();
}

void TPendingOrderSignalList::Clear() {
  std::deque<PendingOrderSignalRec> discarded;
  const std::lock_guard lock(m_csPendingOrderSignal);
  m_nFrontSequence += m_lstPendingOrderSignal.size();
  discarded.swap(m_lstPendingOrderSignal);
  m_dctReportIndex.clear();
}

}  // namespace velmar
