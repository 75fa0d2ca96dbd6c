// The recomputation of position assets' financial results and brokerage changes, queued from any thread and
// coalesced.
#include "routing/manager/routing_financial_updates.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/message_handlers.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_position_lookups.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/wallet_asset_position.h"

namespace velmar {
namespace {

// The first item waits this long for others; every run re-arms the queue with it.
constexpr std::uint32_t c_nFinancialDelayMs = 100;
// Items beyond this number stay queued for the next run, which keeps the connector thread free for
// other messages in between.
constexpr std::size_t c_nFinancialBatch = 100;
// The limit is tested between items, so a single slow item can still carry a run past it.
constexpr std::int64_t c_nFinancialRunNs = 100 * NanosPerMilli;
// This lies below the run limit, so a run can be logged as slow without having been cut short.
constexpr std::int64_t c_nSlowFinancialRunNs = 30 * NanosPerMilli;

// The highest threshold is tested first. The caller comes here only above one second, so 1.5 s
// gives "1sec", 7 s gives "5sec" and 12 s gives "10sec".
std::string_view SlowRunBand(std::int64_t ns) {
  if (ns >= 10 * NanosPerSecond) return "10sec";
  if (ns >= 5 * NanosPerSecond) return "5sec";
  return "1sec";
}

}  // namespace

TRoutingFinancialUpdates::TRoutingFinancialUpdates(TRoteamentoManager& Manager)
    : m_Manager(Manager),
      m_mhUpdateFinancial(Manager.GetHandle(), WM_ROT_UPDATE_FINANCIAL),
      m_mhBrokerageChanged(Manager.GetHandle(), WM_ROT_BROKERAGE_CHANGED) {}

TRoutingFinancialUpdates::TMessageHandler TRoutingFinancialUpdates::FindFinancialUpdateHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_ROT_UPDATE_FINANCIAL, &TRoutingFinancialUpdates::ProcessUpdateFinancialResult},
      {WM_ROT_BROKERAGE_CHANGED, &TRoutingFinancialUpdates::ProcessBrokerageChanged},
  };
  return FindHandler(c_arHandlers, id);
}

void TRoutingFinancialUpdates::SafeAddUpdateFinancialResult(const RotBasicAssetInfo& Info) {
  m_mhUpdateFinancial.SendOnTimer(Info, c_nFinancialDelayMs);
}

// The hedge id is left out of the key but stays in the record, so the entry that survives decides
// which hedge id is looked up later.
void TRoutingFinancialUpdates::SafeAddBrokerageChanged(const RotBasicAssetInfo& Info) {
  m_mhBrokerageChanged.Send(Info.AccDesc.ToKey() + "_" + Info.AssetID.ToString(), Info);
}

void TRoutingFinancialUpdates::UpdateFinancialResult(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                                                     TRoteamentoAccountAsset* AccountAsset,
                                                     TFinancialResultChangeType frcType, bool bUpdateBrokerage) {
  // Listeners get the address of the asset's own id, not a copy, so it must not be kept beyond the
  // asset's life.
  m_Manager.Subscribers().NotifyFinancialResultChange(Corretora, frcType, bUpdateBrokerage,
                                                      AccountAsset ? &AccountAsset->AssetID() : nullptr, Account);
}

// At most 100 items or 100 ms a run. A description with a wallet id names a wallet asset.
void TRoutingFinancialUpdates::ProcessUpdateFinancialResult(TMessage& Message) {
  const std::size_t nQueued = m_mhUpdateFinancial.Count();
  // An empty queue ends here without re-arming, which stops the timer cycle once everything has
  // been handled.
  if (nQueued == 0) return;
  const std::int64_t nStart = GetNanoTickCount();
  std::size_t nHandled = 0;
  // The target is fixed at the start, so items added during the run wait for the next one. With
  // 250 queued and time to spare, three runs take 100, 100 and 50.
  for (const std::size_t nMax = std::min(nQueued, c_nFinancialBatch);
       nHandled < nMax && GetNanoTickCount() - nStart <= c_nFinancialRunNs; ++nHandled) {
    const std::optional<RotBasicAssetInfo> item = m_mhUpdateFinancial.Get();
    if (!item) break;
    if (item->AccDesc.nWalletID != 0) {
      if (TRoteamentoWalletAsset* wallet = m_Manager.GetWalletManager()->GetPositionAsset(item->AccDesc, item->AssetID))
        wallet->UpdateFinancialResult();
      // The loop header still counts this item, whether or not the wallet asset was found.
      continue;
    }
    // The lookup returns a more general position type. The cast gives null both for a missing
    // position and for one of another kind, and either is skipped.
    auto* asset = dynamic_cast<TRoteamentoAccountAsset*>(
        GetPositionAssetByDesc(m_Manager, item->AccDesc, item->AssetID, item->nHedgeID));
    if (asset) asset->UpdateFinancialResult();
  }
  if (const std::int64_t ns = GetNanoTickCount() - nStart; ns > c_nSlowFinancialRunNs) {
    const std::string name = GetWindowMessageName(Message.ID());
    AppendLogPerformance(fmt::format("TRoteamentoManager.ProcessUpdateFinancialResult : TotalProcess={} Message={} "
                                     "TimeInsideModal={}",
                                     nHandled, name, m_Manager.OrderEntry().TimeInConfirmOrder() / 1000),
                         PerformanceLogType::pltRoteamento, ns);
    // Statistics go out only above one second, while the log line above starts at 30 ms. A run of
    // 2.5 s is sent as "2.50" in the "1sec" band.
    if (ns > NanosPerSecond) {
      SendStatistic(TVelmarStatisticType::stDelayRoteamento, name,
                    fmt::format("{:.2f}", static_cast<double>(ns) / NanosPerSecond), SlowRunBand(ns));
    }
  }
  // Without this, items left behind by the count or time limit would wait until someone queued
  // another.
  m_mhUpdateFinancial.Resend(c_nFinancialDelayMs);
}

// The financial listeners hear of each asset whose brokerage changed, with the brokerage recomputed for both results.
void TRoutingFinancialUpdates::ProcessBrokerageChanged(TMessage&) {
  // This run has no item or time limit; it goes on until the queue is empty. Repeated changes to
  // one asset share a key, which keeps the number of entries down.
  while (std::optional<std::pair<std::string, RotBasicAssetInfo>> item = m_mhBrokerageChanged.Get()) {
    const RotBasicAssetInfo& info = item->second;
    auto* asset = dynamic_cast<TRoteamentoAccountAsset*>(
        GetPositionAssetByDesc(m_Manager, info.AccDesc, info.AssetID, info.nHedgeID));
    // An asset that has gone since the change was queued is dropped without a log line.
    if (!asset) continue;
    TCorretora* broker = m_Manager.Brokers().FindBroker(info.AccDesc.nCorretoraID);
    TRoteamentoBasicAccount* account =
        broker ? broker->Accounts().GetBasicAccountByID(info.AccDesc.strAccountID, info.AccDesc.strSubAccountID)
               : nullptr;
    // The broker and account may both be null here; the listeners are told all the same, since the
    // asset was found.
    UpdateFinancialResult(broker, account, asset, TFinancialResultChangeType::frcBoth, true);
  }
  m_mhBrokerageChanged.Resend(c_nFinancialDelayMs);
}

}  // namespace velmar
