// The wallet manager's position intake: open and daily positions and full position lists from the Krovan client
// thread, applied on the connector thread once the order reports before them are in, and kept while their wallet is
// missing.
#include "routing/manager/wallets/wallet_intake.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/number_text.h"
#include "routing/manager/pending_order_signals.h"
#include "routing/manager/routing_clock.h"
#include "routing/manager/routing_order_results.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/manager/wallets/wallet_notifications.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// A wake-up takes the queue's count, capped at this, plus one.
constexpr std::size_t c_nMaxBatch = 50;
// Least number of seconds between two detailed logs in UpdateWalletPositionResume, measured on the
// server clock.
constexpr double c_nLogPositionResumeSeconds = 29;

// Used for log text only; the price in the record keeps its full precision.
std::string PriceText(double price) { return FloatToStrF(price, TFloatFormat::ffNumber, 18, 2); }

// Account "A1", broker 3, no sub-account and wallet 12 give "A1|3||12|" followed by the asset. The
// bars keep neighbouring numbers apart: without them, broker 1 with sub-account 23 would read like
// broker 12 with sub-account 3.
template <class Record>
std::string PendingKey(const Record& Position) {
  return fmt::format("{}|{}|{}|{}|{}", Position.strAccountID, Position.nBrokerID, Position.strSubAccountID,
                     Position.nWalletID, Position.AssetID.ToString());
}

// The batch sets and the set of cleared wallets all take their keys from here, so that they agree
// on what counts as the same wallet. Ids up to 2147483647 keep their value.
std::int32_t BatchKey(std::int64_t nWalletID) { return static_cast<std::int32_t>(nWalletID); }

}  // namespace

// Each queue gets a window message of its own, so the owner's window procedure can tell which of
// the Process methods to call.
TWalletIntake::TWalletIntake(TWalletManager& Manager, TRoutingOrderResults& OrderResults,
                             const TPendingOrderSignalList& OrderSignals, const TRoutingClock& Clock)
    : m_Manager(Manager),
      m_OrderResults(OrderResults),
      m_OrderSignals(OrderSignals),
      m_Clock(Clock),
      m_mhOpenPosition(Manager.Handle(), WM_WALLET_OPEN_POSITION_RETURN),
      m_mhDailyPosition(Manager.Handle(), WM_WALLET_DAILY_POSITION_RETURN),
      m_mhAddFullPosition(Manager.Handle(), WM_WALLET_POSITION_FULL) {}

// Producers, on the Krovan client thread.

void TWalletIntake::SafeAddWalletOpenPosition(AccountOpenPositionRec&& Position) {
  // The test spares the text conversions of the arguments, which would otherwise be made for every
  // position even with this log off.
  if (AppendLogRotOptional.Enabled()) {
    AppendLogRotOptional(
        "TWalletManager.SafeAddWalletOpenPosition : BrokerID={} Conta={} nWalletID={} SubConta={} Ticker={} Side={} "
        "Qtd={} Price={} SideIntraday={} QtdIntraday={} PriceIntraday={}",
        Position.nBrokerID, Position.strAccountID, Position.nWalletID, Position.strSubAccountID,
        Position.AssetID.ToString(), ToString(Position.apConsolidated.Side), Position.apConsolidated.nQtd,
        PriceText(Position.apConsolidated.dAvgPrice), ToString(Position.apIntraday.Side), Position.apIntraday.nQtd,
        PriceText(Position.apIntraday.dAvgPrice));
  }
  // The record is given away here, so the logging has to come first. The same order holds in the
  // other two producers.
  m_mhOpenPosition.Send(std::move(Position));
}

void TWalletIntake::SafeAddWalletDailyPosition(AccountTotalPositionRec&& Position) {
  AppendLogRotOptional(
      "TWalletManager.SafeAddWalletDailyPosition : BrokerID={} Conta={} nWalletID={} SubConta={} Ticker={} BuyQtd={} "
      "SellQtd={}",
      Position.nBrokerID, Position.strAccountID, Position.nWalletID, Position.strSubAccountID,
      Position.AssetID.ToString(), Position.nConsolBuyQtd, Position.nConsolSellQtd);
  m_mhDailyPosition.Send(std::move(Position));
}

void TWalletIntake::SafeAddWalletPositionFull(WalletHistoryListRec&& PositionFull) {
  AppendLogRotOptional("TWalletManager.SafeAddWalletPositionFull : BrokerID={} Conta={} nWalletID={} SubConta={}",
                       PositionFull.nBrokerID, PositionFull.strAccountID, PositionFull.nWalletID,
                       PositionFull.strSubAccountID);
  m_mhAddFullPosition.Send(std::move(PositionFull));
}

// Handlers. Single positions wait for the full lists queued before them and for the order reports that came first.
// Each handler asks for its next wake-up on the way out, also after an exception, so that no queue stalls.

namespace {

template <class Queue>
struct TResendOnExit {
  Queue& Items;
  // As a destructor it runs on each way out of a handler: the early return, the normal end and an
  // exception.
  ~TResendOnExit() { Items.Resend(0); }
};

}  // namespace

// Common body of the open and daily handlers. It takes records from the queue, lets update apply
// each one, hands those without a result yet to keep, and then notifies once for the whole batch.
// bCountFirst only decides whether the batch size is logged before or after the notification.
template <class Record, class Update, class Keep>
void TWalletIntake::ProcessSinglePositions(TMessageQueueHandler<Record>& Queue, std::string_view strName,
                                           bool bCountFirst, Update&& update, Keep&& keep) {
  // Declared first and so destroyed last: the next wake-up is requested after the batch has been
  // notified.
  const TResendOnExit<TMessageQueueHandler<Record>> resend{Queue};
  // Nothing has been taken from the queue yet, so on a retry the records stay there in their
  // order. Applying a full list clears positions of its wallets, so a single position applied
  // ahead of a waiting list could be wiped by it.
  if (m_mhAddFullPosition.Count() > 0 || !m_OrderResults.HasProcessAllPendingOrders()) {
    AppendLogRotOptional("TWalletManager.{} : Retry", strName);
    return;
  }
  AppendLogRotOptional("TWalletManager.{} : Processing", strName);
  TBatchNotifySet batch;
  // With 0 queued one Get is tried, with 7 up to 8, and with 200 up to 51. The cap returns the
  // thread to its other messages, and what is left waits for the next wake-up.
  const std::size_t nLimit = std::min(Queue.Count(), c_nMaxBatch) + 1;
  for (std::size_t nTaken = 0; nTaken < nLimit; ++nTaken) {
    // The first record is exempt, so a wake-up that got this far makes progress even while signals
    // are listed. From the second record on, a waiting signal ends the batch and the rest stays
    // queued.
    if (nTaken > 0 && m_OrderSignals.Count() > 0) break;
    std::optional<Record> position = Queue.Get();
    if (!position) break;
    // update only reads the record, so it is still whole when it is moved into the pending map.
    if (update(*position, batch) == TRotResultType::rrPending) keep(std::move(*position));
  }
  const auto logCount = [&] {
    if (!batch.empty()) AppendLogRotOptional("TWalletManager.{} : dctToNotify.Count={}", strName, batch.size());
  };
  if (bCountFirst) logCount();
  NotifyBatch(batch);
  if (!bCountFirst) logCount();
}

void TWalletIntake::ProcessWalletOpenPosition() {
  ProcessSinglePositions(
      m_mhOpenPosition, "ProcessWalletOpenPosition", false,
      [this](const AccountOpenPositionRec& p, TBatchNotifySet& batch) { return UpdateOpenPosition(p, batch); },
      [this](AccountOpenPositionRec&& p) { AddPendingOpenPosition(std::move(p)); });
}

void TWalletIntake::ProcessWalletDailyPosition() {
  ProcessSinglePositions(
      m_mhDailyPosition, "ProcessWalletDailyPosition", true,
      [this](const AccountTotalPositionRec& p, TBatchNotifySet& batch) { return UpdateDailyPosition(p, batch); },
      [this](AccountTotalPositionRec&& p) { AddPendingDailyPosition(std::move(p)); });
}

void TWalletIntake::NotifyBatch(const TBatchNotifySet& Batch) {
  // The group takes in the whole batch before the first subscriber hears of it. Without a group
  // only the subscribers are told. The entries hold plain pointers, so no wallet or asset may be
  // removed between the filling of the batch and this call.
  if (TWalletGroup* group = m_Manager.WalletGroup()) {
    for (const auto& [key, entry] : Batch) {
      group->WalletPositionChange(entry.Wallet->GetAccDesc(), entry.Wallet, entry.Asset);
    }
  }
  for (const auto& [key, entry] : Batch) {
    TWalletNotifications::NotifyWalletPositionChange(m_Manager.WalletSubscribers(), entry.Wallet->GetAccDesc(),
                                                     entry.Wallet, entry.Asset);
  }
}

void TWalletIntake::ProcessWalletPositionFull() {
  const TResendOnExit<TMessageQueueHandler<WalletHistoryListRec>> resend{m_mhAddFullPosition};
  // Full lists wait for the order reports only, not for queued single positions; those wait for
  // the lists instead.
  if (!m_OrderResults.HasProcessAllPendingOrders()) {
    AppendLogRotOptional("TWalletManager.ProcessWalletPositionFull : Retry");
    return;
  }
  AppendLogRotOptional("TWalletManager.ProcessWalletPositionFull : Processing");
  // Collects wallets across all lists of this wake-up, so a wallet named by several lists is
  // notified once.
  std::map<std::int32_t, TWalletPosition*> touchedWallets;
  std::string strError;
  const std::size_t nLimit = std::min(m_mhAddFullPosition.Count(), c_nMaxBatch) + 1;
  for (std::size_t nTaken = 0; nTaken < nLimit; ++nTaken) {
    std::optional<WalletHistoryListRec> list = m_mhAddFullPosition.Get();
    if (!list) break;
    // The try stands inside the loop, so a list that fails does not hold up those behind it. The
    // error texts are joined and reported together at the end.
    try {
      AppendLogRoteamento("TWalletManager.ProcessWalletPositionFull : BrokerID={} Conta={} SubConta={} ResultType={}",
                          list->nBrokerID, list->strAccountID, list->strSubAccountID, ToString(list->ResultType));
      std::vector<TWalletPosition*> touched;
      UpdateFullPosition(touched, std::move(*list));
      // touched holds one entry per applied record; emplace keeps the first of each key and drops
      // the repeats.
      for (TWalletPosition* wallet : touched) touchedWallets.emplace(BatchKey(wallet->WalletID()), wallet);
    } catch (const std::exception& error) {
      strError += std::string(" ") + error.what();
    }
  }
  if (TWalletGroup* group = m_Manager.WalletGroup()) {
    for (const auto& [key, wallet] : touchedWallets) {
      // A list can change many assets of a wallet, so no single asset is passed, unlike in
      // NotifyBatch.
      group->WalletPositionChange(wallet->GetAccDesc(), wallet, nullptr);
    }
  }
  for (const auto& [key, wallet] : touchedWallets) {
    TWalletNotifications::NotifyWalletPositionChange(m_Manager.WalletSubscribers(), wallet->GetAccDesc(), wallet,
                                                     nullptr);
  }
  // Reported last, so the wallets that were updated have been notified by then.
  if (!strError.empty()) {
    TExceptionObject::SilentException(&m_Manager, "TWalletManager.ProcessWalletPositionFull : Error=" + strError);
  }
}

// Applying positions.

template <class Record>
TRotResultType TWalletIntake::UpdateSinglePosition(const Record& Position, TBatchNotifySet& Batch,
                                                   std::string_view strName) {
  // Finds the wallet, applies the record, and notes the wallet in the batch for the caller to
  // notify. A missing wallet leaves the batch untouched and gives rrPending, on which the callers
  // keep the record for ProcessPendingPosition.
  const auto found = m_Manager.Wallets().find(Position.nWalletID);
  if (found == m_Manager.Wallets().end()) {
    AppendLogError("TWalletManager.{} : WALLET NOT FOUND : WalletID={} AssetID={}", strName, Position.nWalletID,
                   Position.AssetID.ToString());
    return TRotResultType::rrPending;
  }
  TWalletPosition& wallet = *found->second;
  TRotResultType result;
  // The record type picks the wallet's method at compile time; the other branch is not
  // instantiated.
  if constexpr (std::is_same_v<Record, AccountOpenPositionRec>) {
    result = wallet.UpdateOpenPosition(Position);
  } else {
    result = wallet.UpdateDailyPosition(Position);
  }
  // Runs after the update, so that the check sees the position just applied.
  wallet.VerifyHasAnyOpenPosition();
  // Assets A and then B of wallet 7 in one batch leave a single entry, wallet 7 with A. If the
  // wallet has no position for the asset, no entry is made and a later record of the same wallet
  // can still make it.
  if (!Batch.contains(BatchKey(wallet.WalletID()))) {
    if (TRoteamentoWalletAsset* asset = wallet.GetPositionAsset(Position.AssetID)) {
      Batch.emplace(BatchKey(wallet.WalletID()), TBatchEntry{&wallet, asset});
    }
  }
  AppendLogRotOptional("TWalletManager.{} : WalletID={} WalletName={} PositionAsset={}", strName, wallet.WalletID(),
                       wallet.WalletName(), Position.AssetID.ToString());
  return result;
}

TRotResultType TWalletIntake::UpdateOpenPosition(const AccountOpenPositionRec& Position, TBatchNotifySet& Batch) {
  return UpdateSinglePosition(Position, Batch, "UpdateOpenPosition");
}

TRotResultType TWalletIntake::UpdateDailyPosition(const AccountTotalPositionRec& Position, TBatchNotifySet& Batch) {
  return UpdateSinglePosition(Position, Batch, "UpdateDailyPosition");
}

// Applies either the open or the daily records of a full list. Each wallet is cleared just before
// its first record, so the list replaces what the wallet held instead of adding to it.
template <class Record, class Apply, class Keep>
TWalletIntake::TFullPartCount TWalletIntake::UpdateFullPart(std::vector<Record>& Records,
                                                            const WalletHistoryListRec& List,
                                                            std::vector<TWalletPosition*>& Touched,
                                                            std::set<std::int32_t>& Cleared, Apply&& apply,
                                                            Keep&& keep) {
  TFullPartCount count;
  for (Record& position : Records) {
    const auto found = m_Manager.Wallets().find(position.nWalletID);
    if (found == m_Manager.Wallets().end()) {
      // A record without a wallet is neither counted nor a reason to clear. It is moved out but
      // its slot stays in the vector, so the size the caller logs is still the number received.
      keep(std::move(position));
      continue;
    }
    TWalletPosition& wallet = *found->second;
    Touched.push_back(&wallet);
    // insert reports true only the first time. Two open records and one daily record of wallet 4
    // clear it once, at the first open record; the open part then counts one cleaned wallet and
    // the daily part none.
    if (Cleared.insert(BatchKey(wallet.WalletID())).second) {
      wallet.ClearAccountPositions(List.ResultType);
      ++count.nCleaned;
    }
    apply(wallet, position);
    ++count.nUpdated;
  }
  return count;
}

void TWalletIntake::UpdateFullPosition(std::vector<TWalletPosition*>& Touched, WalletHistoryListRec&& List) {
  // Shared by both parts of one list, so the daily part does not wipe the open positions just
  // applied. It is new for each list, so the next list clears its wallets again.
  std::set<std::int32_t> cleared;
  if (!List.lstOpen.empty()) {
    const TFullPartCount count = UpdateFullPart(
        List.lstOpen, List, Touched, cleared,
        [](TWalletPosition& wallet, const AccountOpenPositionRec& p) {
          wallet.UpdateOpenPosition(p);
          wallet.VerifyHasAnyOpenPosition();
        },
        [this](AccountOpenPositionRec&& p) { AddPendingOpenPosition(std::move(p)); });
    AppendLogRotOptional(
        "TWalletManager.UpdateFullPosition (Open) : BrokerID={} Conta={} SubConta={} OpenPositions={} "
        "UpdatedWallets= {} CleanedWallets= {}",
        List.nBrokerID, List.strAccountID, List.strSubAccountID, List.lstOpen.size(), count.nUpdated, count.nCleaned);
  }
  if (!List.lstDaily.empty()) {
    // The daily part puts off the open position check until all its records are applied, while the
    // open part checks after each one.
    std::vector<TWalletPosition*> daily;
    const TFullPartCount count = UpdateFullPart(
        List.lstDaily, List, Touched, cleared,
        [&daily](TWalletPosition& wallet, const AccountTotalPositionRec& p) {
          wallet.UpdateDailyPosition(p);
          daily.push_back(&wallet);
        },
        [this](AccountTotalPositionRec&& p) { AddPendingDailyPosition(std::move(p)); });
    for (TWalletPosition* wallet : daily) wallet->VerifyHasAnyOpenPosition();
    AppendLogRotOptional(
        "TWalletManager.UpdateFullPosition (Daily) : BrokerID={} Conta={} SubConta={} DailyPositions={} "
        "UpdatedWallets= {} CleanedWallets= {}",
        List.nBrokerID, List.strAccountID, List.strSubAccountID, List.lstDaily.size(), count.nUpdated, count.nCleaned);
  }
  // A list with wallet id -1 marks no wallet. Any other id marks its wallet, if it exists, even
  // when both parts of the list are empty.
  if (List.nWalletID != -1) {
    if (const auto found = m_Manager.Wallets().find(List.nWalletID); found != m_Manager.Wallets().end()) {
      found->second->Flags().SetUpdatedFullPosition(true);
    }
  }
}

// Positions that wait for their wallet. A later record of the same key replaces the one kept.

void TWalletIntake::AddPendingOpenPosition(AccountOpenPositionRec&& Position) {
  // std::move is only a cast here, so PendingKey still reads a whole record; the content moves
  // inside insert_or_assign.
  m_dctPendingOpenPosition.insert_or_assign(PendingKey(Position), std::move(Position));
}

void TWalletIntake::AddPendingDailyPosition(AccountTotalPositionRec&& Position) {
  // Kept in a map of its own, since an open and a daily position of the same wallet and asset have
  // the same key and must not replace each other.
  m_dctPendingDailyPosition.insert_or_assign(PendingKey(Position), std::move(Position));
}

// Tries the kept positions again, first the open and then the daily ones, through the same update
// methods as the queue handlers.
void TWalletIntake::ProcessPendingPosition() {
  if (m_dctPendingOpenPosition.empty() && m_dctPendingDailyPosition.empty()) return;
  AppendLogRoteamento("TWalletManager.ProcessPendingPosition : Begin");
  TBatchNotifySet batch;
  // The map is emptied before the loop, so a record that is still pending can be put back without
  // disturbing the iteration. With three kept and a wallet now present for one of them, two return
  // to the map.
  for (auto& [key, position] : std::exchange(m_dctPendingOpenPosition, {})) {
    if (UpdateOpenPosition(position, batch) == TRotResultType::rrPending) AddPendingOpenPosition(std::move(position));
  }
  for (auto& [key, position] : std::exchange(m_dctPendingDailyPosition, {})) {
    if (UpdateDailyPosition(position, batch) == TRotResultType::rrPending) {
      AddPendingDailyPosition(std::move(position));
    }
  }
  AppendLogRoteamento("TWalletManager.ProcessPendingPosition : End");
  // Both loops fill the same batch, so a wallet with open and daily positions kept is notified
  // once.
  NotifyBatch(batch);
}

// Announces every wallet, changed or not, without naming an asset: first to the group, if there is
// one, then to the subscribers.
void TWalletIntake::PositionChange() {
  if (TWalletGroup* group = m_Manager.WalletGroup()) {
    for (const auto& [id, wallet] : m_Manager.Wallets()) {
      group->WalletPositionChange(wallet->GetAccDesc(), wallet.get(), nullptr);
    }
  }
  for (const auto& [id, wallet] : m_Manager.Wallets()) {
    // Checked before the notification, so that subscribers find the state up to date.
    wallet->VerifyHasAnyOpenPosition();
    TWalletNotifications::NotifyWalletPositionChange(m_Manager.WalletSubscribers(), wallet->GetAccDesc(), wallet.get(),
                                                     nullptr);
  }
}

// Empties the two queues of single positions and leaves the full lists queued. The pending maps
// are left alone as well, because they are worked on by the connector thread while this runs on
// the client thread.
void TWalletIntake::OnDisconnectProxy() {
  try {
    m_mhOpenPosition.Clear();
    m_mhDailyPosition.Clear();
  } catch (const std::exception&) {
    // The decoder that calls has nothing to do with a failure here.
  }
}

// Drops the positions that wait for their wallet; records still in the queues stay.
void TWalletIntake::ClearPending() {
  GuardedSilent(&m_Manager, "TWalletManager.ClearPending : ", [this] {
    m_dctPendingOpenPosition.clear();
    m_dctPendingDailyPosition.clear();
  });
}

void TWalletIntake::ClearQueues() {
  m_mhDailyPosition.Clear();
  m_mhOpenPosition.Clear();
  // Each Get removes one list, which is destroyed at once; the loop ends when the queue gives
  // none.
  while (m_mhAddFullPosition.Get()) {
  }
}

// Position summaries of followed wallets (message 2000).

void TWalletIntake::ProcessWalletPositionResume(TPositionResumeRec& Record) {
  // The key joins wallet and user, so only subscribers to this pair are told. It must be built in
  // the same way as the keys of the subscriber map.
  const std::string key = TWalletCopyQueries::MakePositionResumeKey(Record.nWalletID, Record.nUserID);
  TWalletPosition* wallet = nullptr;
  // The wallet pointer is set only when the result is true, so it must not be used otherwise.
  if (UpdateWalletPositionResume(Record, wallet)) {
    if (const auto found = m_dctPositionResumeSubscribers.find(key); found != m_dctPositionResumeSubscribers.end()) {
      TWalletNotifications::NotifyWalletPositionResumeChange(found->second, wallet, Record.nUserID, Record.nWalletID);
    }
  }
}

bool TWalletIntake::UpdateWalletPositionResume(const TPositionResumeRec& Record, TWalletPosition*& Wallet) {
  const auto found = m_Manager.Wallets().find(Record.nWalletID);
  if (found == m_Manager.Wallets().end()) {
    AppendLogRotOptional("TWalletManager.UpdateWalletPositionResume : NOT LISTED : WalletID={} nUserID={}",
                         Record.nWalletID, Record.nUserID);
    // A summary for an unlisted wallet is dropped, not kept for later as positions are.
    return false;
  }
  Wallet = found->second.get();
  // Each record updates the summary; the time limit below applies to the log alone.
  Wallet->PositionSummary().UpdatePositionResume(Record);
  const TDateTime dtNow = m_Clock.ServerClock();
  // The clock counts in days, so the difference is scaled to seconds: 0.0003 days are 25.92
  // seconds and log nothing, 0.0005 days are 43.2 seconds and do. The stored time starts at 0,
  // which lets the first summary through, and is shared by all wallets, so a log for one wallet
  // also holds back the next for another.
  if ((dtNow - m_dtLastLogPosResume) * SecsPerDay >= c_nLogPositionResumeSeconds) {
    std::string text = fmt::format("TWalletManager.UpdateWalletPositionResume : UPDATE : WalletID={} nUserID={}",
                                   Record.nWalletID, Record.nUserID);
    // The wallet's own open quantities are listed first, then the entries of the received record.
    for (const auto& asset : Wallet->AssetValues()) {
      text += fmt::format("\n  {} Qtd={}", asset->AssetID().ToString(),
                          asset->GetQtdOpenPosition(TPositionType::ptUndefined));
    }
    for (const auto& [ticker, resume] : Record.dctPositionResume)
      text += fmt::format("\n  {} {}", ticker, resume.ToString());
    // The text is passed as an argument and not as the format, so braces inside it are not taken
    // for placeholders.
    AppendLogRotOptional("{}", text);
    m_dtLastLogPosResume = dtNow;
  }
  return true;
}

}  // namespace velmar
