// The wallet manager's notification loops. A listener that throws is removed from its list for good and reported,
// and the others are still called; slow calls are logged.
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "routing/manager/wallets/wallet_notifications.h"

namespace velmar {
namespace {

// Nanoseconds in a millisecond: the tick counts are in nanoseconds, so a limit of 50 * c_nMs is
// 50,000,000.
constexpr std::int64_t c_nMs = 1'000'000;

// The calls since the library was loaded, reported by slow loops.
std::atomic<std::int64_t> g_nDefinitionNotifyCount{0};
// Counted up at the start of a notification, so the number in a slow line includes the call being
// reported.
std::atomic<std::int64_t> g_nFinancialNotifyCount{0};

// The direction decides who hears first and how a removal is handled. Forward calls the earliest
// entry first and must hold its index after a removal; Backward starts at the last entry, and
// erasing the current one only shifts entries that were already visited.
enum class TWalk : std::uint8_t { Forward, Backward };

// The settings of one walk. The prefixes are views, so the text behind them must outlive the walk;
// the callers below pass string literals. A caller that names no direction gets Backward.
struct TLoop {
  std::string_view strFailurePrefix;  // of the report of a listener that throws
  std::string_view strSlowPrefix;     // of the line about a slow listener; empty: untimed
  std::int64_t nSlowNs = 0;           // strictly above this a call is slow
  TWalk Walk = TWalk::Backward;
};

// Calls each listener through notifyOne, which isolates its failure and times it. Entries are
// dereferenced without a check, so the list must hold no null pointers. Only exceptions derived
// from std::exception are caught; anything else leaves the loop and the remaining listeners are
// not called.
template <class Listener, class Call>
void Walk(std::vector<Listener*>& List, const TLoop& Loop, Call&& call) {
  auto notifyOne = [&](std::size_t i) {
    Listener* listener = List[i];
    try {
      const std::int64_t nStart = GetNanoTickCount();
      call(*listener);
      const std::int64_t elapsed = GetNanoTickCount() - nStart;
      // The limit itself is not slow: with 50 ms, a call of exactly 50,000,000 ns is not logged. A
      // call that throws never gets here, so it is reported as an error and not as slow.
      if (!Loop.strSlowPrefix.empty() && elapsed > Loop.nSlowNs) {
        AppendLogPerformance(std::string(Loop.strSlowPrefix) + GetInterfaceClassName(listener),
                             PerformanceLogType::pltRoteamento, elapsed);
      }
      return true;
    } catch (const std::exception& error) {
      // The call may have changed the list before it threw, so the entry is erased only if it is
      // still the same listener. With {A, B, C}, if B at index 1 removes A and then throws, index
      // 1 now holds C, and the comparison keeps C from being erased in B's place.
      if (i < List.size() && List[i] == listener) List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
      TExceptionObject::SilentException(nullptr, std::string(Loop.strFailurePrefix) + "nIndex=" + std::to_string(i) +
                                                     " Class=" + GetInterfaceClassName(listener) +
                                                     " ERROR=" + error.what());
      return false;
    }
  };
  if (Loop.Walk == TWalk::Forward) {
    // The count is read again at every step; after a removal the listener that moved up is called next.
    for (std::size_t i = 0; i < List.size();) {
      if (notifyOne(i)) ++i;
    }
    return;
  }
  // The index is tested before it is lowered, so the unsigned value does not wrap inside the loop:
  // three entries give 2, 1, 0 and an empty list gives no pass. The result of notifyOne is not
  // needed here, because the index goes down whether or not an entry was erased.
  for (std::size_t i = List.size(); i-- > 0;) {
    // If the call at index 4 leaves only two entries, indexes 3 and 2 are passed over and the walk
    // goes on at 1.
    if (i >= List.size()) continue;  // a listener removed others
    notifyOne(i);
  }
}

}  // namespace

void TWalletNotifications::NotifyWalletListChange(std::vector<IWalletNotifiable*>& List) {
  Walk(List, {"TWalletManager.NotifyWalletListChange : ", "NotifyWalletListChange : ", 50 * c_nMs},
       [](IWalletNotifiable& l) { l.WalletListChange(); });
}

// The one loop here that walks forward, so listeners hear of the change in list order. It is timed
// twice, per listener and as a whole: ten listeners of 25 ms each stay under the 30 ms limit, yet
// their 250 ms total is logged.
void TWalletNotifications::NotifyWalletDefinitionChange(std::vector<IWalletNotifiable*>& List,
                                                        const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                                                        TWalletUpdateType wutType) {
  const std::int64_t nCount = ++g_nDefinitionNotifyCount;
  const std::int64_t nStart = GetNanoTickCount();
  Walk(List,
       {"TWalletManager.NotifyWalletDefinitionChange : ", "IWalletNotifiable.WalletDefinitionChange : Form=",
        30 * c_nMs, TWalk::Forward},
       [&](IWalletNotifiable& l) { l.WalletDefinitionChange(AccDesc, Wallet, wutType, nullptr); });
  if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed > 200 * c_nMs) {
    // The size is read after the walk, so listeners removed because they threw are no longer in
    // Count.
    AppendLogPerformance("TWalletManager.NotifyWalletDefinitionChange : Count=" + std::to_string(List.size()) +
                             " NotifyCount=" + std::to_string(nCount) + " Total",
                         PerformanceLogType::pltRoteamento, elapsed);
  }
}

void TWalletNotifications::NotifyWalletPositionChange(std::vector<IWalletNotifiable*>& List,
                                                      const TAccountDescription& AccDesc, TWalletPosition* Wallet,
                                                      TRoteamentoWalletAsset* WalletAsset) {
  Walk(List, {"TWalletManager.NotifyWalletPositionChange : ", "NotifyWalletPositionChange : ", 50 * c_nMs},
       [&](IWalletNotifiable& l) { l.WalletPositionChange(AccDesc, Wallet, WalletAsset); });
}

void TWalletNotifications::NotifyWalletFinancialResultChange(std::vector<IWalletFinancialNotifiable*>& List,
                                                             TWalletPosition* Wallet,
                                                             TRoteamentoWalletAsset* WalletAsset,
                                                             TFinancialResultChangeType frcType) {
  // The number is taken before the walk, so a notification that a listener triggers from inside
  // its call gets a higher one.
  const std::int64_t nCount = ++g_nFinancialNotifyCount;
  const std::int64_t nStart = GetNanoTickCount();
  Walk(List,
       {"TWalletManager.NotifyWalletFinancialResultChange : ",
        "IWalletFinancialNotifiable.NotifyWalletFinancialResultChange : Form=", 30 * c_nMs},
       [&](IWalletFinancialNotifiable& l) { l.NotifyWalletFinancialResultChange(Wallet, WalletAsset, frcType); });
  // The total has the same limit as a single call. Three listeners of 12 ms each give only the
  // total line, with 36 ms, while one listener of 40 ms gives both lines.
  if (const std::int64_t elapsed = GetNanoTickCount() - nStart; elapsed > 30 * c_nMs) {
    AppendLogPerformance("IWalletFinancialNotifiable.NotifyWalletFinancialResultChange : Count=" +
                             std::to_string(List.size()) + " NotifyCount=" + std::to_string(nCount) + " Total",
                         PerformanceLogType::pltRoteamento, elapsed);
  }
}

void TWalletNotifications::NotifyWalletStrategyFinancialResultChange(std::vector<IWalletFinancialNotifiable*>& List,
                                                                     TWalletStrategy* Strategy,
                                                                     TWalletStrategyAsset* StrategyAsset,
                                                                     TFinancialResultChangeType frcType) {
  // Strategy results are timed per listener only; they neither raise the financial counter nor log
  // a total.
  Walk(List,
       {"TWalletManager.NotifyWalletStrategyFinancialResultChange : ",
        "IWalletFinancialNotifiable.NotifyWalletStrategyFinancialResultChange : Form=", 30 * c_nMs},
       [&](IWalletFinancialNotifiable& l) {
         l.NotifyWalletStrategyFinancialResultChange(Strategy, StrategyAsset, frcType);
       });
}

void TWalletNotifications::NotifyWalletPositionResumeChange(std::vector<IWalletSignalPositionResumeNotifiable*>& List,
                                                            TWalletPosition* Wallet, std::int64_t nUserID,
                                                            std::int64_t nWalletID) {
  // An empty entry is dropped without a call, where the walk meets it.
  for (std::size_t i = List.size(); i-- > 0;) {
    // This loop is written out instead of using Walk because its list may hold null entries, which
    // Walk would dereference. It keeps the same backward order and the same handling of
    // exceptions, but does not time the calls.
    if (i >= List.size()) continue;  // a listener removed others
    if (!List[i]) {
      AppendLogError("TWalletManager.NotifyWalletPositionResumeChange: NIL");
      List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // The pointer is copied before the call because List[i] may be another entry, or out of range,
    // afterwards. The handler needs it to recognise the entry and to name its class.
    IWalletSignalPositionResumeNotifiable* listener = List[i];
    try {
      listener->WalletPositionResumeChange(Wallet, nUserID, nWalletID);
    } catch (const std::exception& error) {
      if (i < List.size() && List[i] == listener) List.erase(List.begin() + static_cast<std::ptrdiff_t>(i));
      TExceptionObject::SilentException(
          nullptr, "TWalletManager.NotifyWalletPositionResumeChange : nIndex=" + std::to_string(i) +
                       " Class=" + GetInterfaceClassName(listener) + " ERROR=" + error.what());
    }
  }
}

// The call carries no data about what changed. NotifyInstanceInfoChange walks the same kind of
// list in the same way, but calls the listeners' other method.
void TWalletNotifications::NotifyAllowedInstancesChange(std::vector<IWalletInstancesNotifiable*>& List) {
  Walk(List,
       {"IWalletInstancesNotifiable.NotifyAllowedInstancesChange : ",
        "IWalletInstancesNotifiable.NotifyAllowedInstancesChange : Form=", 30 * c_nMs},
       [](IWalletInstancesNotifiable& l) { l.NotifyAllowedInstancesChange(); });
}

void TWalletNotifications::NotifyInstanceInfoChange(std::vector<IWalletInstancesNotifiable*>& List) {
  Walk(List,
       {"IWalletInstancesNotifiable.NotifyInstanceInfoChange : ",
        "IWalletInstancesNotifiable.NotifyInstanceInfoChange : Form=", 30 * c_nMs},
       [](IWalletInstancesNotifiable& l) { l.NotifyInstanceInfoChange(); });
}

}  // namespace velmar
