/*
 * Finds the contracts of a futures or options root and hands them to whoever asked. A query is
 * filed under a key built from its question before that question goes to the security-list
 * manager; the answer carries the question back, so rebuilding the key finds everyone waiting on
 * it. Each waiter then gets a list that is sorted, cut and marked for its own query.
 */
#include "assets/contract_series_search.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/guarded.h"

namespace velmar {
namespace {

void SortByValidity(TSecurityAssetIDList& entries) {
  // Equal validity falls back to the strike, so 30 and 28 of one expiry come out as 28, 30; full
  // ties keep the order received.
  std::ranges::stable_sort(entries, [](const TSecurityAssetID& a, const TSecurityAssetID& b) {
    const int byValidity = CompareDateTimeMS(a.dtValidity, b.dtValidity);
    return byValidity != 0 ? byValidity < 0 : a.dStrikePrice < b.dStrikePrice;
  });
}

}  // namespace

TContractSeriesSearchManager::TContractSeriesSearchManager() {
  if (g_SecurityListManager) g_SecurityListManager->AddNotifiable(this);
}

TContractSeriesSearchManager::~TContractSeriesSearchManager() {
  if (g_SecurityListManager) g_SecurityListManager->RemoveNotifiable(this);
}

TContractSeriesSearchManager::TContractKey TContractSeriesSearchManager::KeyOf(const TSecurityListQuestion& Question) {
  // The exchange is a byte that prints as a number, so 'F' starts the key with "70|".
  return fmt::format("{}|{}|{}", Question.nBolsa, Ord(Question.slType), Question.strTicker);
}

void TContractSeriesSearchManager::OpenSearch(const TContractSeriesQuery& Query, std::uint8_t nBolsa,
                                              IContractSeriesNotifiable* Subscriber) {
  const TSecurityListQuestion question{
      .strTicker = Query.strPrefix,
      .nBolsa = nBolsa,
      .slType = IsOptionsQuery(Query) ? TSecurityListType::slOptionBuyAndSell : c_slFuturesContracts};
  // First, because a stored list is answered at once.
  m_dctPendingRequests[KeyOf(question)].push_back({Query, Subscriber});
  if (g_SecurityListManager) g_SecurityListManager->AddNotifiable(this, question);
}

void TContractSeriesSearchManager::SecurityList(const TSecurityAssetIDList* lstAssets,
                                                const TSecurityListQuestion& Question) {
  // Taken out of the map before any callback, so a subscriber that searches again from its
  // callback starts a new entry instead of growing the vector being walked.
  const auto waiting = m_dctPendingRequests.extract(KeyOf(Question));
  if (!waiting) return;
  AppendLogVelmar(
      "TContractSeriesSearchManager.SecurityList: [Result] | Prefix=\"{}\" Exchange={} Returned={} Subscribers={}",
      Question.strTicker, BolsaToStr(Question.nBolsa), lstAssets ? lstAssets->size() : 0, waiting.mapped().size());
  if (!lstAssets) return;
  for (const auto& [query, subscriber] : waiting.mapped()) {
    if (subscriber) subscriber->ContractSeriesResult(BuildSeriesContracts(*lstAssets, query), query);
  }
}

// Takes the list by value because it reorders, cuts and moves from it, while other waiting queries
// still need the original.
std::vector<TSeriesContract> TContractSeriesSearchManager::BuildSeriesContracts(TSecurityAssetIDList lstAssets,
                                                                                const TContractSeriesQuery& Query) {
  if (IsOptionsQuery(Query)) SortByValidity(lstAssets);
  // Cut after the sort, so a limit of 3 on ten options keeps the three earliest.
  if (Query.nLimit > 0 && Query.nLimit < std::ssize(lstAssets)) lstAssets.resize(Query.nLimit);

  std::vector<TSeriesContract> contracts;
  contracts.reserve(lstAssets.size());
  for (TSecurityAssetID& entry : lstAssets) contracts.push_back({std::move(entry)});
  // The server lists futures by expiry.
  if (IsFuturesQuery(Query)) {
    // Marked by position alone, after the cut: with a limit of 1 there is no next contract.
    if (!contracts.empty()) contracts[0].ContractStatus = TContractStatus::csCurrentContract;
    if (contracts.size() > 1) contracts[1].ContractStatus = TContractStatus::csNextContract;
  }
  return contracts;
}

void CreateContractSeriesSearchManager() {
  if (g_ContractSeriesSearchManager) return;
  GuardedSilent("CreateContractSeriesSearchManager Failed | ",
                [] { g_ContractSeriesSearchManager = std::make_unique<TContractSeriesSearchManager>().release(); });
}

void DestroyContractSeriesSearchManager() {
  // The global is already null while the destructor runs, and a second call deletes nothing.
  const std::unique_ptr<TContractSeriesSearchManager> manager(std::exchange(g_ContractSeriesSearchManager, nullptr));
}

}  // namespace velmar
