/*
 * Brings real-time balances and margins, and the risk, rule and group updates of simulator
 * brokers, from the connector's messages into the accounts and brokers they concern. Balances and
 * margins wait in locked queues that a message merely announces, and both run through one routine
 * that a flag steers. An update whose account is not found is held in a pending list until
 * CheckPendingExposure is called with that account. Simulator updates travel inside their message
 * and are dropped with an error line when their target is missing.
 */
#include "routing/manager/routing_real_time.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "model/routing/simulator_records.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {
namespace {

// A wake-up handles at most this many updates, so that a burst never holds the connector thread.
constexpr int c_nRealTimeBatch = 50;

// What differs between the balance and the margin: texts, the details of the line and the listener.
struct TExposureKind {
  // Opens the log lines of the queue run and is also given to the account lookup as the caller's
  // name.
  std::string_view strHandler;
  // Names the kind of update in the log line of a held one.
  std::string_view strPendingText;
  // A pointer to member, so the shared code calls the right notification without testing the kind
  // again.
  void (TRoutingSubscribers::*Notify)(TCorretora*, TRoteamentoAccount*);
};

constexpr TExposureKind c_BalanceKind{"TRoteamentoManager.ProcessRealTimeBalance", "Balance Update",
                                      &TRoutingSubscribers::NotifyAccountBalanceChange};
constexpr TExposureKind c_MarginKind{"TRoteamentoManager.ProcessRealTimeMargin", "Margin Update",
                                     &TRoutingSubscribers::NotifyAccountMarginChange};

// The reference is to a constant of this file, so it can be kept for any length of time.
const TExposureKind& KindOf(bool bBalance) { return bBalance ? c_BalanceKind : c_MarginKind; }

// Starts with a space because it is appended directly to the account id in both log lines. Only
// the fields of the asked kind are written, although the record has room for both.
std::string ExposureDetails(const TKrovanExposureUpdate& update, bool bBalance) {
  if (bBalance) {
    return fmt::format(" Currency={} Balance={}", update.pcCurrency, CurrToStr(update.curBalanceValue));
  }
  return fmt::format(" MarginValue={} MarginLevel={} UsedMarging={} MarginExcess={} BuyingPower={}",
                     FloatToStr(update.dMarginValue), FloatToStr(update.dMarginLevel), FloatToStr(update.dUsedMargin),
                     FloatToStr(update.dMarginExcess), FloatToStr(update.dBuyingPower));
}

}  // namespace

// Maps a message id to the method that handles it; a new real-time message needs a row in this
// table besides its method.
TRoutingRealTime::TMessageHandler TRoutingRealTime::FindRealTimeHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_REALTIME_BALANCE, &TRoutingRealTime::ProcessRealTimeBalance},
      {WM_KROVAN_REALTIME_MARGIN, &TRoutingRealTime::ProcessRealTimeMargin},
      {WM_KROVAN_RISK_SIM_UPDATE_RETURN, &TRoutingRealTime::ProcessSimRiskUpdate},
      {WM_KROVAN_ASSET_RULE_UPDATE_RETURN, &TRoutingRealTime::ProcessSimAssetRuleUpdate},
      {WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN, &TRoutingRealTime::ProcessSimAssetGroupsUpdate},
  };
  return FindHandler(c_arHandlers, id);
}

// The message is only a wake-up and its content is not read; the updates are in the queue. One
// message may therefore serve many updates, or find none left.
void TRoutingRealTime::ProcessRealTimeBalance(TMessage&) { ProcessRealTimeExposure(true); }

void TRoutingRealTime::ProcessRealTimeMargin(TMessage&) { ProcessRealTimeExposure(false); }

void TRoutingRealTime::ProcessRealTimeExposure(bool bBalance) {
  const TExposureKind& kind = KindOf(bBalance);
  // The queue is locked because the client thread fills it, while the pending list is a plain
  // vector that must stay on the connector thread.
  TLockedQueue<TKrovanExposureUpdate>& queue =
      bBalance ? m_Manager.HandOver().m_lstRealTimeBalance : m_Manager.HandOver().m_lstRealTimeMargin;
  std::vector<TKrovanExposureUpdate>& pending = bBalance ? m_lstPendingBalances : m_lstPendingMargins;
  std::optional<TKrovanExposureUpdate> update;
  Guarded(
      [&] {
        // The limit is tested before Get, so the update after the last permitted one stays in the
        // queue instead of being taken and lost. With 120 updates waiting and no new ones, three
        // runs handle 50, 50 and 20. Held updates count towards the limit too.
        for (int n = 0; n < c_nRealTimeBatch && (update = queue.Get()); ++n) {
          TCorretora* broker = m_Manager.Brokers().FindBroker(update->nBrokerId);
          TRoteamentoAccount* account =
              broker ? broker->Accounts().GetAccountByID(update->strAccountId, TAccountLookup::alFind, kind.strHandler)
                     : nullptr;
          // A missing broker and a missing account are treated alike: the update may have come
          // before either was loaded, so it is kept.
          if (!account) {
            // Logged before the move below, which takes the account id out of the update.
            AppendLogError("{} : AccountNotFound: BrokerID={} Conta={}", kind.strHandler, update->nBrokerId,
                           update->strAccountId);
            pending.push_back(std::move(*update));
            update.reset();
            continue;
          }
          // Moved to a local, so that the optional is free for the next Get while this update is
          // applied, logged and announced.
          const TKrovanExposureUpdate applied = std::move(*update);
          update.reset();
          // The account has the new values before the listeners are told, so they can read them
          // from it.
          account->Exposure().UpdateExposureBalance(&applied, bBalance);
          // The line of a real-time balance also names its other amounts; that of a held one does not.
          AppendLogRoteamento("{}: Broker={} AccountId={}{}{}", kind.strHandler, applied.nBrokerId,
                              applied.strAccountId, ExposureDetails(applied, bBalance),
                              bBalance ? " Others=" + CurrToStr(applied.curOthers) : std::string());
          (m_Manager.Subscribers().*kind.Notify)(broker, account);
        }
      },
      [&](const std::string& error) {
        // An exception ends the run, not just the step. The update in hand has already left the
        // queue and is not put back; the ones behind it stay there for the next message.
        AppendLogError("{} : ERROR={} : {}", kind.strHandler, CurrentExceptionClassName(), error);
      });
  // Posted again whatever ended the run: the client thread wakes the window only for an empty queue.
  if (queue.Count() > 0) SafePostMessage(m_Manager.GetHandle(), queue.MessageID());
}

// To be called once the account can be found at its broker. All held balances go in before the
// held margins, so the order of arrival is kept within each kind but not between them.
void TRoutingRealTime::CheckPendingExposure(TRoteamentoAccount& Account) {
  DoPendingExposure(Account, true);
  DoPendingExposure(Account, false);
}

// Every held update of the account is applied, oldest first, so that the account ends with the latest money.
void TRoutingRealTime::DoPendingExposure(TRoteamentoAccount& Account, bool bBalance) {
  std::vector<TKrovanExposureUpdate>& pending = bBalance ? m_lstPendingBalances : m_lstPendingMargins;
  const std::int32_t nBrokerID = Account.GetCorretoraID();
  // The matching updates are first moved out and only then applied, so a listener that leads back
  // here does not meet the pending list in the middle of its erasure, nor the same updates again.
  std::vector<TKrovanExposureUpdate> taken;
  std::erase_if(pending, [&](TKrovanExposureUpdate& update) {
    // Both ids must match, since the same account id can exist at another broker.
    if (update.nBrokerId != nBrokerID || update.strAccountId != Account.AccountID()) return false;
    // While the manager does not know the broker, the update stays held for a later call.
    if (!m_Manager.Brokers().FindBroker(update.nBrokerId)) return false;
    taken.push_back(std::move(update));
    // True must follow the move above, so that the emptied entry leaves the list.
    return true;
  });
  const TExposureKind& kind = KindOf(bBalance);
  for (const TKrovanExposureUpdate& update : taken) {
    // Each update is applied, logged and announced in turn, so three held balances give the
    // listeners three notifications and not just one for the last.
    Account.Exposure().UpdateExposureBalance(&update, bBalance);
    AppendLogRoteamento("TRoteamentoManager.DoPendingExposure : {} : Broker={} AccountID={}{}", kind.strPendingText,
                        update.nBrokerId, update.strAccountId, ExposureDetails(update, bBalance));
    (m_Manager.Subscribers().*kind.Notify)(&Account.Corretora(), &Account);
  }
}

// Simulator brokers.

void TRoutingRealTime::ProcessSimRiskUpdate(TMessage& Message) {
  const auto risk = Message.Take<TKrovanSimRiskUpdateRec>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(risk.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->Accounts().GetAccountByID(risk.strAccountID, TAccountLookup::alFind,
                                                                           "TRoteamentoManager.ProcessSimRiskUpdate")
                                       : nullptr;
  // Unlike a balance or a margin, a risk update without its account is not held; it is logged and
  // dropped.
  if (!account) {
    AppendLogError("{}: nBroker={}strAccount={}",
                   broker ? "TRoteamentoManager.ProcessSimRiskUpdate AccountNotFound"
                          : "TRoteamentoManager.ProcessSimRiskUpdate CorretoraNotFound",
                   risk.nBrokerID, risk.strAccountID);
    return;
  }
  // Written before the update is applied, so the received values are in the log even if applying
  // them fails.
  AppendLogRoteamento(
      "TRoteamentoManager.ProcessSimRiskUpdate: nBroker={} strAccount={} dMaxGainRule={} dMaxLossRule={} "
      "dStopOutRule={} dGainDrawDown={} dLossDrawDown={} nLeverage={} nProfileID={} dMaxFinancialExposure={} "
      "bCheckGain={} bCheckLoss={} bCheckQtyExposure={} bCheckFinancialExposure={} bTrailing={} bIsBlocked={} "
      "bChargeCommission={} bChargeSwap={} pcTradedCurrency={} bRiskEnabled={}",
      risk.nBrokerID, risk.strAccountID, FloatToStr(risk.dMaxGainRule), FloatToStr(risk.dMaxLossRule),
      FloatToStr(risk.dStopOutRule), FloatToStr(risk.dGainDrawDown), FloatToStr(risk.dLossDrawDown), risk.nLeverage,
      risk.nProfileID, FloatToStr(risk.dMaxFinancialExposure), BoolToLogText(risk.bCheckGain),
      BoolToLogText(risk.bCheckLoss), BoolToLogText(risk.bCheckQtyExposure),
      BoolToLogText(risk.bCheckFinancialExposure), BoolToLogText(risk.bTrailing), BoolToLogText(risk.bIsBlocked),
      BoolToLogText(risk.bChargeCommission), BoolToLogText(risk.bChargeSwap), risk.pcTradedCurrency,
      BoolToLogText(risk.bRiskEnabled));
  account->RiskState().UpdateSimRisk(risk);
}

namespace {

// Describes one rule; the leading space lets the caller append the texts of several rules one
// after another.
std::string AssetRuleText(const TKrovanSimAssetRuleConfig& rule) {
  std::string text = fmt::format(
      " bActive={} nExposureQty={} dBaseCommission={} dBuySwap={} dSellSwap={} nGroupID={} ctCommissionType={} "
      "stSwapType={}",
      BoolToLogText(rule.bActive), rule.nExposureQty, FloatToStr(rule.dBaseCommission), FloatToStr(rule.dBuySwap),
      FloatToStr(rule.dSellSwap), rule.nGroupID, CommissionTypeToCaption(rule.ctCommissionType),
      SwapTypeToCaption(rule.stSwapType));
  // The decoder keeps an absent list as an empty one.
  if (rule.lstMultipliers.empty()) return text + " lstMultipliers=nil";
  // Each value brings its own space, so multipliers a and b give " lstMultipliers=[ a b]".
  text += " lstMultipliers=[";
  for (const double multiplier : rule.lstMultipliers) text += " " + FloatToStr(multiplier);
  return text + "]";
}

}  // namespace

void TRoutingRealTime::ProcessSimAssetRuleUpdate(TMessage& Message) {
  const auto rules = Message.Take<TKrovanSimAssetRuleResponse>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(rules.nBrokerId);
  TRoteamentoAccount* account = broker
                                    ? broker->Accounts().GetAccountByID(rules.strAccountID, TAccountLookup::alFind,
                                                                        "TRoteamentoManager.ProcessSimAssetRuleUpdate")
                                    : nullptr;
  // Rules for an unknown broker or account are dropped after the error line and not kept for
  // later.
  if (!account) {
    AppendLogError("{}: nBroker={}strAccount={}",
                   broker ? "TRoteamentoManager.ProcessSimAssetRuleUpdate AccountNotFound"
                          : "TRoteamentoManager.ProcessSimAssetRuleUpdate CorretoraNotFound",
                   rules.nBrokerId, rules.strAccountID);
    return;
  }
  std::string text = fmt::format("TRoteamentoManager.ProcessSimAssetRuleUpdate: nBroker={} strAccountId={} bFull={}",
                                 rules.nBrokerId, rules.strAccountID, BoolToLogText(rules.bFull));
  // All rules go into a single log line. An empty list leaves just the opening with bFull, which
  // still shows that an answer came.
  for (const TKrovanSimAssetRuleConfig& rule : rules.lstRulesConfig) text += AssetRuleText(rule);
  // The account gets the address of a local record, which is good only until this method returns.
  account->BrokerageRules().UpdateAssetRules(&rules);
  // Written after the update, so this line means that the account took the rules without an
  // exception.
  AppendLogRoteamento(text);
}

// Asset groups belong to the broker, so no account is looked up and all its accounts share them.
void TRoutingRealTime::ProcessSimAssetGroupsUpdate(TMessage& Message) {
  const auto groups = Message.Take<TKrovanSimAssetGroupsResponse>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(groups.nBrokerId);
  if (!broker) {
    AppendLogError("TRoteamentoManager.ProcessSimAssetGroupsUpdate CorretoraNotFound: nBroker={}", groups.nBrokerId);
    return;
  }
  std::string text = fmt::format("TRoteamentoManager.ProcessSimAssetGroupsUpdate: nBroker={} bFull={} dctAssetGroups=[",
                                 groups.nBrokerId, BoolToLogText(groups.bFull));
  // Written as name=id, the reverse of the map's key and value. No groups at all gives
  // "dctAssetGroups=[]", with the bracket closed in the log call.
  for (const auto& [id, name] : groups.dctAssetGroups) text += fmt::format(" {}={}", name, id);
  broker->Definition().UpdateAssetGroups(groups);
  AppendLogRoteamento(text + "]");
}

}  // namespace velmar
