/*
 * Registers the routing manager's listeners and carries each routing event to the list that is
 * concerned with it. Events of connections, brokers, accounts and orders go through the main list,
 * whose entries may offer several interfaces; the other kinds have a list or collection of their
 * own. A notification picks a walk from routing_subscriber_walk.h: the strict one demands the
 * interface of every entry, the offered one passes over entries without it, and a collection is
 * walked by its own iterator. Some notifications do more around the walk: they drop the broker's
 * account cache before it, or call the host or a hook after it.
 */
#include "routing/manager/routing_subscribers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "core/guarded.h"
#include "core/log_name.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/order_records.h"
#include "platform/clock.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_subscriber_walk.h"

namespace velmar {
namespace {

using namespace subscriber_walk;

// One counter for the whole process, shared by all instances. It counts notifications and not
// listener calls: one change told to three listeners adds 1, and so does one told to an empty
// list.
std::atomic<std::int64_t> g_nFinancialResultNotifyCount{0};

}  // namespace

std::int64_t FinancialResultNotifyCount() { return g_nFinancialResultNotifyCount; }
// NotifyFinancialResultChange prints this count in its performance line, so a reset restarts that
// numbering too.
void ResetFinancialResultNotifyCount() { g_nFinancialResultNotifyCount = 0; }

// The names in braces are the listener methods called by the walks of that collection, so a new
// notification over one of them needs its name added here. The OCO collection is not built here
// but at its first registration.
TRoutingSubscribers::TRoutingSubscribers()
    : m_lstExposureSubscribers("TRoteamentoManager.m_lstExposureSubscribers", MainSubscriberCollectionLogger(),
                               {"OnAccountMarginChange", "OnAccountBalanceChange"}),
      m_lstTarnisExposureSubscribers("TRoteamentoManager.m_lstTarnisExposureSubscribers",
                                     MainSubscriberCollectionLogger(), {"OnTarnisExposureChange"}) {}

TRoutingSubscribers::~TRoutingSubscribers() = default;

// Adding a listener that is already in the main list changes nothing and logs nothing, so it
// cannot be called twice for one event.
void TRoutingSubscribers::AddRoteamentoSubscriber(IRoutingListener* a_Notifiable) {
  if (std::ranges::find(m_lstSubscribers, a_Notifiable, &TEntry::pListener) != m_lstSubscribers.end()) return;
  // The address is padded to at least eight hexadecimal digits, so 0x1A2B3C is logged as 001A2B3C.
  // A null listener is logged as <nil> and still added: offered walks skip it, and the first
  // strict walk removes and reports it.
  AppendLogRoteamento(
      "RoteamentoManager.AddRoteamentoSubscriber: {} Object={}", NameOf(a_Notifiable),
      a_Notifiable ? fmt::format("{:08X}", reinterpret_cast<std::uintptr_t>(a_Notifiable)) : std::string("<nil>"));
  // Only the pointer is filled in. The first walk to reach the entry looks up whether it offers
  // the routing and alarm interfaces and keeps both answers in the list, which spares order
  // reports a cast per listener.
  m_lstSubscribers.push_back({.pListener = a_Notifiable});
}

// The list holds a plain pointer that the walks cast and call through, so a listener must be
// removed before it is destroyed.
void TRoutingSubscribers::RemoveRoteamentoSubscriber(IRoutingListener* a_Notifiable) {
  AppendLogRoteamento("RoteamentoManager.RemoveRoteamentoSubscriber: {}", NameOf(a_Notifiable));
  // The entry goes at once, even when a listener asks for this in the middle of a walk. The walks
  // allow for it by reading the list's size again at each step and by checking that a slot still
  // holds the failed listener before erasing it.
  if (const auto found = std::ranges::find(m_lstSubscribers, a_Notifiable, &TEntry::pListener);
      found != m_lstSubscribers.end())
    m_lstSubscribers.erase(found);
}

// The account is not used: a listener is registered for the risk limits of all accounts and must
// itself compare the account that NotifyRiskLimitsUpdate hands it.
void TRoutingSubscribers::AddRiskLimitsSubscriber(const TAccountDescription&, IRiskLimitsNotifiable* a_Notifiable) {
  Add(m_lstRiskLimitsSubscribers, a_Notifiable);
}

// The account is ignored here as well, so a removal cannot be limited to one account.
void TRoutingSubscribers::RemoveRiskLimitsSubscriber(const TAccountDescription&, IRiskLimitsNotifiable* a_Notifiable) {
  Remove(m_lstRiskLimitsSubscribers, a_Notifiable);
}

// This one registration serves both the margin and the balance notifications, which walk the same
// collection.
void TRoutingSubscribers::AddAccountExposureNotifiable(IRoteamentoAccountExposureNotifiable* a_Notifiable) {
  m_lstExposureSubscribers.Add(a_Notifiable);
}

void TRoutingSubscribers::RemoveAccountExposureNotifiable(IRoteamentoAccountExposureNotifiable* a_Notifiable) {
  m_lstExposureSubscribers.Remove(a_Notifiable);
}

void TRoutingSubscribers::AddTarnisExposureNotifiable(IRoteamentoTarnisExposureNotifiable* a_Notifiable) {
  m_lstTarnisExposureSubscribers.Add(a_Notifiable);
}

void TRoutingSubscribers::RemoveTarnisExposureNotifiable(IRoteamentoTarnisExposureNotifiable* a_Notifiable) {
  m_lstTarnisExposureSubscribers.Remove(a_Notifiable);
}

// The collection is created by the first registration. Until then the pointer is null, and
// NotifyOCOStrategyResult ends without calling anyone.
void TRoutingSubscribers::AddOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable) {
  if (!m_lstOcoStrategySubscribers) {
    m_lstOcoStrategySubscribers = std::make_unique<TSubscriberCollection<IRoteamentoStrategyNotibiable>>(
        "TRoteamentoManager.m_lstOcoStrategySubscribers", MainSubscriberCollectionLogger(),
        std::vector<std::string>{"OnOCOStrategyResult"});
  }
  m_lstOcoStrategySubscribers->Add(a_Notifiable);
}

// A removal before the first registration finds no collection and does nothing.
void TRoutingSubscribers::RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* a_Notifiable) {
  if (m_lstOcoStrategySubscribers) m_lstOcoStrategySubscribers->Remove(a_Notifiable);
}

// Tells the host application of a connection state. Neither the broker nor the service is passed
// on, and both connection notifications report under cstRouting, so the host cannot tell from this
// call whose state changed.
void TRoutingSubscribers::InvokeHostStateCallback(TBrokerConnectionState State) const {
  // The pointer is read once into a local, so the null check and the call use the same one.
  IConnectorCallbacks* callbacks = g_ConnectorCallbacks;
  if (!callbacks) return;
  GuardedLog("TConnectorCallbackManager.InvokeStateCallback: ",
             [&] { callbacks->InvokeStateCallback(TConnectorStateType::cstRouting, Ord(State)); });
}

// Entries without the routing interface are passed over and stay in the list. The host hears last,
// and a listener that fails with a standard exception is removed by the walk without keeping the
// host from being told.
void TRoutingSubscribers::NotifyBrokerConnectionStateChange(TCorretora* Corretora, TBrokerConnectionService Service,
                                                            TBrokerConnectionState State) {
  WalkOffered<IRoteamentoNotifiable>(
      m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyBrokerConnectionStateChange : nIndex=", Untimed(),
      [&](IRoteamentoNotifiable& l) { l.OnConnectionStateChange(Corretora, State, Service); });
  InvokeHostStateCallback(State);
}

// This interface is not among those remembered in the entry, so the walk looks it up anew for each
// listener on every change.
void TRoutingSubscribers::NotifySarvellConnectionStateChange(TBrokerConnectionState State) {
  WalkOffered<ISarvellStateNotifiable>(m_lstSubscribers, c_bForward,
                                       "TRoteamentoManager.NotifySarvellConnectionStateChange : nIndex=", Untimed(),
                                       [&](ISarvellStateNotifiable& l) { l.OnSarvellStateChange(State); });
  InvokeHostStateCallback(State);
}

// The walk is strict: an entry of the main list that lacks the routing interface is removed and
// reported here, although the offered walks would pass over it. A listener meant to stay in this
// list must therefore offer that interface, whatever else it offers.
void TRoutingSubscribers::NotifyAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  // The cache must go before the walk, since a listener may read the broker's accounts during its
  // call and would otherwise get the entries from before the change. A null broker is skipped.
  InvalidateAccountCache(Corretora);
  WalkStrict<IRoteamentoNotifiable>(m_lstSubscribers, c_bForward,
                                    "TRoteamentoManager.NotifyAccountChange : nIndex=", Untimed(),
                                    [&](IRoteamentoNotifiable& l) { l.OnAccountChange(Corretora, Account); });
}

// The broker is still used here, first for its cache and then by the listeners, so it must not be
// destroyed until this returns.
void TRoutingSubscribers::NotifyBrokerDeleted(TCorretora* Corretora) {
  InvalidateAccountCache(Corretora);
  WalkOffered<IBrokerManagerNotifiable>(
      m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyBrokerDeleted : nIndex=", Untimed(),
      [&](IBrokerManagerNotifiable& l) { l.OnBrokerDeleted(Corretora); }, AccountChangeFallback(Corretora));
}

// The flag bChanged reaches only listeners with the broker interface. Those served by the fallback
// get OnAccountChange with a null account even when bChanged is false.
void TRoutingSubscribers::NotifyBrokerAccountListChanged(TCorretora* Corretora, bool bChanged) {
  InvalidateAccountCache(Corretora);
  WalkOffered<IBrokerManagerNotifiable>(
      m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyBrokerAccountListChanged : nIndex=", Untimed(),
      [&](IBrokerManagerNotifiable& l) { l.OnBrokerAccountListChanged(Corretora, bChanged); },
      AccountChangeFallback(Corretora));
}

// The broker interface takes precedence. Of three listeners, one offering both interfaces hears
// only OnBrokerChanged, one offering just the routing interface hears OnAccountChange with a null
// account, and one offering neither hears nothing and stays registered.
void TRoutingSubscribers::NotifyBrokerChanged(TCorretora* Corretora) {
  InvalidateAccountCache(Corretora);
  WalkOffered<IBrokerManagerNotifiable>(
      m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyBrokerChanged : nIndex=", Untimed(),
      [&](IBrokerManagerNotifiable& l) { l.OnBrokerChanged(Corretora); }, AccountChangeFallback(Corretora));
}

// Listeners without the account interface hear of the trade history as a change of the order list.
// The timing is a local because the walk applies it only to its own calls, and the fallback has to
// time its call itself.
void TRoutingSubscribers::NotifyAccountTradeHistory(TCorretora* Corretora, TRoteamentoAccount* Account) {
  const TCallTiming timing = Timed("IRoteamentoNotifiable.NotifyAccountTradeHistory : Form=");
  WalkOffered<IAccountManagerNotifiable>(
      m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyAccountTradeHistory : nIndex=", timing,
      [&](IAccountManagerNotifiable& l) { l.OnAccountTradeHistory(Corretora, Account); },
      [&](IRoutingListener& entry, TListenerName& name) {
        if (auto* listener = dynamic_cast<IRoteamentoNotifiable*>(&entry)) {
          // The name is set before the call, so that a failure is reported under the listener's
          // class and not as nil.
          name = TListenerName(listener);
          // This form of TimeCall reads a clock of its own, as the walk gave up its held reading
          // before entering the fallback. A call of exactly 30 ms is already logged.
          TimeCall(timing, name, [&] { listener->OnOrderListChange(Corretora, Account); });
        }
      });
}

// Tells the main list of an order change and then runs the hook. The call takes the entry as a
// second argument, which makes the walk pass it along with the interface and gives access to the
// remembered alarm answer.
void TRoutingSubscribers::NotifyOrderChange(TCorretora* Corretora, bool bIncludeAlarm, TOrderUpdateType UpdateType,
                                            TRoteamentoOrder* Order, TRoteamentoAccount* Account) {
  WalkStrict<IRoteamentoNotifiable>(m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyOrderChange : nIndex=",
                                    Timed("IRoteamentoNotifiable.NotifyOrderChange : Form="),
                                    [&](IRoteamentoNotifiable& l, const TEntry& entry) {
                                      // Returning here skips an alarm listener for this change
                                      // only; to the walk it is an ordinary finished call, so the
                                      // listener stays in the list.
                                      if (!bIncludeAlarm && entry.bAlarm) return;
                                      l.OnOrderChange(Corretora, Account, UpdateType, Order);
                                    });
  // The hook runs after the walk, when the listeners have already heard of the order, and does so
  // whatever bIncludeAlarm says.
  if (!m_OnOrderChangeWalked) return;
  GuardedLog("TRoteamentoManager.NotifyOrderChange : ERROR at CheckPengingOCOs: ERROR=",
             [&] { m_OnOrderChangeWalked(Account, Order); });
}

// Only the message text goes to the host, and no listener is told. The callback is called
// directly, so an exception it throws goes on to the caller.
void TRoutingSubscribers::SimulatorRequestRejected(const KrovanMessageResultRec& Result) {
  if (IConnectorCallbacks* callbacks = g_ConnectorCallbacks) callbacks->InvokeKrovanResultCallback(Result.strMessage);
}

// Unlike a simulator rejection, the host gets the whole record here.
void TRoutingSubscribers::MessageResult(const KrovanMessageResultRec& Result) {
  if (IConnectorCallbacks* callbacks = g_ConnectorCallbacks) callbacks->InvokeTradingMessageResultCallback(Result);
}

// What the accounts tell of their orders.

void TRoutingSubscribers::RefreshOrderStatus(TCorretora* Corretora, TRoteamentoAccount* Account,
                                             TRoteamentoOrder* Order) {
  // A refresh is told as an ordinary update, alarm listeners included.
  NotifyAccountOrderChange(Corretora, Account, Order, TOrderUpdateType::outUpdate);
}

void TRoutingSubscribers::NotifyAccountOrderChange(TCorretora* a_Corretora, TRoteamentoAccount* a_Account,
                                                   TRoteamentoOrder* a_Order, TOrderUpdateType a_OutType) {
  // The arguments change their order on the way, with the type before the order and the account
  // last. The true lets alarm listeners hear of every change that comes from an account.
  NotifyOrderChange(a_Corretora, true, a_OutType, a_Order, a_Account);
}

void TRoutingSubscribers::NotifyOrderListChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<IRoteamentoNotifiable>(m_lstSubscribers, c_bForward, "TRoteamentoManager.NotifyOrderListChange : nIndex=",
                                    Timed("IRoteamentoNotifiable.NotifyOrderListChange : Form="),
                                    [&](IRoteamentoNotifiable& l) { l.OnOrderListChange(Corretora, Account); });
}

void TRoutingSubscribers::NotifyEventList(TCorretora* Corretora, const std::vector<KrovanOrderEventRec>& Events,
                                          TRoteamentoOrder* Order, TRoteamentoAccount* Account) {
  WalkStrict<IRoteamentoNotifiable>(
      m_lstSubscribers, c_bForward,
      "TRoteamentoManager.NotifyEventList : nIndex=", Timed("IRoteamentoNotifiable.NotifyEventList : Form="),
      [&](IRoteamentoNotifiable& l) { l.OnOrderEventListChange(Corretora, Account, Events, Order); });
}

void TRoutingSubscribers::NotifyPasswordChange(TAuthResult LoginResult, const std::string& Text, bool bSave) {
  WalkStrict<IRoteamentoNotifiable>(m_lstSubscribers, c_bForward,
                                    "TRoteamentoManager.NotifyPasswordChange : nIndex=", Untimed(),
                                    [&](IRoteamentoNotifiable& l) { l.OnPasswordChange(LoginResult, bSave, Text); });
  // Written after the walk, so lines logged by the listeners come first. Text is left out of the
  // line.
  AppendLogRoteamento("RoteamentoManager.NotifyPasswordChange LoginResult={} SavePass={}",
                      TLogName(LoginResult, ToString), BoolToLogText(bSave));
}

// Uses the authentication list, so listeners of the main list hear nothing of this result unless
// they are registered there too.
void TRoutingSubscribers::NotifyAuthResult(std::uint8_t Result, const std::string& Password) {
  WalkStrict<IRotAuthNotifiable>(m_lstAuthSubscribers, c_bForward,
                                 "TRoteamentoManager.NotifyAuthResult : nIndex=", Untimed(),
                                 [&](IRotAuthNotifiable& l) { l.AuthResult(Result, Password); });
}

void TRoutingSubscribers::NotifyGHPInfoChange(TCorretora* Corretora) {
  WalkStrict<IRoteamentoNotifiable>(m_lstSubscribers, c_bForward,
                                    "TRoteamentoManager.NotifyGHPInfoChange : nIndex=", Untimed(),
                                    [&](IRoteamentoNotifiable& l) { l.OnGHPInfoChange(Corretora); });
}

// The list, plan, group and brokerage notifications share one list of listeners. One that throws
// in any of them is removed from it and hears none of the four until it is added again.
void TRoutingSubscribers::NotifySubAccountList(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<ISubAccountNotifiable>(m_lstSubAccountSubscribers, c_bForward,
                                    "TTRoteamentoManager.NotifySubAccountList : nIndex=", Untimed(),
                                    [&](ISubAccountNotifiable& l) { l.SubAccountList(Corretora, Account); });
}

void TRoutingSubscribers::NotifySubAccountPlan(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<ISubAccountNotifiable>(m_lstSubAccountSubscribers, c_bForward,
                                    "TRoteamentoManager.NotifySubAccountPlan : nIndex=", Untimed(),
                                    [&](ISubAccountNotifiable& l) { l.SubAccountPlan(Corretora, Account); });
}

void TRoutingSubscribers::NotifySubAccountGroup(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<ISubAccountNotifiable>(m_lstSubAccountSubscribers, c_bForward,
                                    "TRoteamentoManager.NotifySubAccountGroup : nIndex=", Untimed(),
                                    [&](ISubAccountNotifiable& l) { l.SubAccountGroup(Corretora, Account); });
}

void TRoutingSubscribers::NotifySubAccountBrokerage(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<ISubAccountNotifiable>(m_lstSubAccountSubscribers, c_bForward,
                                    "TRoteamentoManager.NotifySubAccountBrokerage : nIndex=", Untimed(),
                                    [&](ISubAccountNotifiable& l) { l.SubAccountBrokerage(Corretora, Account); });
}

// The margin, account, group and zeroing notifications share the risk list, so a listener removed
// for a failure in one is lost to the others as well.
void TRoutingSubscribers::NotifyRiskInfoMargemChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<IRiskNotifiable>(m_lstRiskSubscribers, c_bForward,
                              "TRoteamentoManager.NotifyRiskInfoMargemChange : nIndex=", Untimed(),
                              [&](IRiskNotifiable& l) { l.OnRiskInfoMargemChange(Corretora, Account); });
}

void TRoutingSubscribers::NotifyRiskAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<IRiskNotifiable>(m_lstRiskSubscribers, c_bForward,
                              "TRoteamentoManager.NotifyRiskAccountChange : nIndex=", Untimed(),
                              [&](IRiskNotifiable& l) { l.OnRiskAccountChange(Corretora, Account); });
}

// Only the broker is given, so a listener has to treat this as concerning all of its risk groups.
void TRoutingSubscribers::NotifyRiskGroupChange(TCorretora* Corretora) {
  WalkStrict<IRiskNotifiable>(m_lstRiskSubscribers, c_bForward,
                              "TRoteamentoManager.NotifyRiskGroupChange : nIndex=", Untimed(),
                              [&](IRiskNotifiable& l) { l.OnRiskGroupChange(Corretora); });
}

void TRoutingSubscribers::NotifyRiskZeroingMonitorChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<IRiskNotifiable>(m_lstRiskSubscribers, c_bForward,
                              "TRoteamentoManager.NotifyRiskZeroingMonitorChange : nIndex=", Untimed(),
                              [&](IRiskNotifiable& l) { l.OnRiskZeroingMonitorChange(Corretora, Account); });
}

// Times each listener and also the whole round, because many short calls can add up: with two
// listeners taking 20 ms and 15 ms, neither is logged alone, but the total of 35 ms is.
void TRoutingSubscribers::NotifyFinancialResultChange(TCorretora* Corretora, TFinancialResultChangeType frcType,
                                                      bool bUpdateBrokerage, const TAssetIdentifier* Asset,
                                                      TRoteamentoBasicAccount* Account) {
  // The number is kept in a local, so the line below names this notification even if others are
  // counted while the listeners run.
  const std::int64_t count = ++g_nFinancialResultNotifyCount;
  const std::int64_t start = GetNanoTickCount();
  TCallTiming timing = Timed("IRoteamentoNotifiable.NotifyFinancialResultChange : Form=");
  // Here a call must take longer than 30 ms to be logged, where the other walks timed at 30 ms
  // also log one of exactly that length. The total below follows the same rule.
  timing.bInclusive = false;
  WalkStrict<IFinancialNotifiable>(
      m_lstFinancialSubscribers, c_bForward, "TRoteamentoManager.NotifyFinancialResultChange : nIndex=", timing,
      [&](IFinancialNotifiable& l) { l.FinancialResultChange(Corretora, Account, frcType, bUpdateBrokerage, Asset); });
  const std::int64_t elapsed = GetNanoTickCount() - start;
  if (elapsed > c_nSlowCallNs) {
    // Count is the size of the list after the walk, so listeners removed for failing in this round
    // are not in it.
    AppendLogPerformance("IRoteamentoNotifiable.NotifyFinancialResultChange : Count=" +
                             std::to_string(m_lstFinancialSubscribers.size()) +
                             " NotifyCount=" + std::to_string(count) + " Total",
                         PerformanceLogType::pltRoteamento, elapsed);
  }
}

void TRoutingSubscribers::NotifyGroupChange(TRoteamentoGroupAccount* Group) {
  WalkStrict<IGroupNotifiable>(m_lstGroupSubscribers, c_bForward,
                               "TRoteamentoManager.NotifyGroupChange   : nIndex=", Untimed(),
                               [&](IGroupNotifiable& l) { l.OnGroupChange(Group); });
}

// Nothing tells what changed, so a listener has to read the group list again.
void TRoutingSubscribers::NotifyGroupListChanged() {
  WalkStrict<IGroupNotifiable>(m_lstGroupSubscribers, c_bForward,
                               "TRoteamentoManager.NotifyGroupListChanged   : nIndex=", Untimed(),
                               [&](IGroupNotifiable& l) { l.OnGroupListChanged(); });
}

void TRoutingSubscribers::NotifyGroupRenamed(TRoteamentoGroupAccount* Group, const std::string& OldName) {
  WalkStrict<IGroupNotifiable>(m_lstGroupSubscribers, c_bForward,
                               "TRoteamentoManager.NotifyGroupRenamed  : nIndex=", Untimed(),
                               [&](IGroupNotifiable& l) { l.OnGroupRenamed(Group, OldName); });
}

void TRoutingSubscribers::NotifyUpdateFull() {
  WalkStrict<IOptionsPositionNotifiable>(m_lstOptionsPositionSubscribers, c_bForward,
                                         "TRoteamentoManager.NotifyUpdateFull  : nIndex=", Untimed(),
                                         [&](IOptionsPositionNotifiable& l) { l.OnUpdateFull(); });
}

// Walks from the last entry to the first, so a listener that removes itself during its call does
// not shift those still to be called. With A, B and C, if C removes both itself and B, the index 1
// lies past the end of the list and is set back to 0, and A is still called.
void TRoutingSubscribers::NotifyReportUpdate(TRoteamentoBasicAccount* Account, bool bCleared,
                                             std::int64_t OperationID) {
  WalkStrict<IReportNotifiable>(m_lstReportSubscribers, c_bBackward,
                                "TRoteamentoManager.NotifyReportUpdate : nIndex=", Untimed(),
                                [&](IReportNotifiable& l) { l.OnReportUpdate(Account, bCleared, OperationID); });
}

void TRoutingSubscribers::NotifyReportProgressUpdate(std::int32_t Progress, std::int64_t MessageID) {
  WalkStrict<IReportNotifiable>(m_lstReportSubscribers, c_bBackward,
                                "TRoteamentoManager.NotifyReportProgressUpdate : nIndex=", Untimed(),
                                [&](IReportNotifiable& l) { l.OnReportProgressUpdate(Progress, MessageID); });
}

// The list belongs to the caller, and a listener that fails is erased from that very list. Calls
// are logged only above 200 ms, not at exactly 200, and in the general area instead of the routing
// one.
void TRoutingSubscribers::NotifyWalletReportUpdate(TList<IReportNotifiable>& Listeners, TWalletPosition* Position,
                                                   const KrovanReportPerformance& Report, std::int64_t Value) {
  WalkStrict<IReportNotifiable>(Listeners, c_bBackward, "TWalletManager.NotifyWalletReportUpdate : nIndex=",
                                TimedAbove200("RoteamentoManager.NotifyWalletReportUpdate Class="),
                                [&](IReportNotifiable& l) { l.OnWalletReportUpdate(Position, Report, Value); });
}

// Shares its list with the summary notification below, so a failure in either ends both for that
// listener.
void TRoutingSubscribers::NotifyVelmarRiskInnerInfoChange(TCorretora* Corretora, const TVelmarRiskInner& Info) {
  WalkStrict<IVelmarRiskInnerNotifiable>(
      m_lstRiskInnerSubscriber, c_bBackward, "TWalletManager.NotifyVelmarRiskInnerInfoChange : nIndex=",
      TimedAbove200("RoteamentoManager.NotifyVelmarRiskInnerInfoChange Class="),
      [&](IVelmarRiskInnerNotifiable& l) { l.OnVelmarRiskInnerInfoChange(Corretora, Info); });
}

void TRoutingSubscribers::NotifyVelmarRiskInnerSummaryChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkStrict<IVelmarRiskInnerNotifiable>(
      m_lstRiskInnerSubscriber, c_bBackward, "TWalletManager.NotifyVelmarRiskInnerSummaryChange : nIndex=",
      TimedAbove200("RoteamentoManager.NotifyVelmarRiskInnerSummaryChange Class="),
      [&](IVelmarRiskInnerNotifiable& l) { l.OnVelmarRiskInnerSummaryChange(Corretora, Account); });
}

// Every registered listener is called for every account, since registration keeps no account to
// choose by.
void TRoutingSubscribers::NotifyRiskLimitsUpdate(TRoteamentoAccount* Account) {
  WalkStrict<IRiskLimitsNotifiable>(m_lstRiskLimitsSubscribers, c_bBackward,
                                    "TRoteamentoManager.NotifyReportUpdate : nIndex=", Untimed(),
                                    [&](IRiskLimitsNotifiable& l) { l.OnRiskLimitsUpdate(Account); });
}

// The walk runs over a collection, so a listener that throws is handed to the collection's own
// removal and not erased from under the iterator. It then hears no balance changes either. These
// calls are not timed.
void TRoutingSubscribers::NotifyAccountMarginChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkCollection(&m_lstExposureSubscribers, "TRoteamentoManager.NotifyAccountMarginChange Class=",
                 [&](IRoteamentoAccountExposureNotifiable& l) { l.OnAccountMarginChange(Corretora, Account); });
}

void TRoutingSubscribers::NotifyAccountBalanceChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkCollection(&m_lstExposureSubscribers, "TRoteamentoManager.NotifyAccountBalanceChange Class=",
                 [&](IRoteamentoAccountExposureNotifiable& l) { l.OnAccountBalanceChange(Corretora, Account); });
}

void TRoutingSubscribers::NotifyTarnisExposureChange(TCorretora* Corretora, TRoteamentoAccount* Account) {
  WalkCollection(&m_lstTarnisExposureSubscribers, "TRoteamentoManager.NotifyTarnisExposureChange Class=",
                 [&](IRoteamentoTarnisExposureNotifiable& l) { l.OnTarnisExposureChange(Corretora, Account); });
}

void TRoutingSubscribers::NotifyOCOStrategyResult(const StrategyResultRec& Result) {
  // The get() yields null until the first OCO listener is registered, and the walk then returns at
  // once.
  WalkCollection(m_lstOcoStrategySubscribers.get(), "TRoteamentoManager.NotifyOCOStrategyResult Class=",
                 [&](IRoteamentoStrategyNotibiable& l) { l.OnOCOStrategyResult(Result); });
}

}  // namespace velmar
