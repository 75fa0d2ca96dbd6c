/*
 * Turns back-office messages into updates of broker and account objects and into listener calls.
 * FindBackOfficeHandler maps a message id to a private handler, and the handlers get their data in
 * one of two ways. Some take a single record out of the message itself; the others ignore the
 * message and empty a locked queue of the manager's HandOver, so there the message is only a
 * wake-up. Updates that report whether something changed decide whether the listeners hear of it,
 * while notes, statements and earnings are passed on without being stored here. Failures inside a
 * queue run are collected as text and reported after the run.
 */
#include "routing/manager/routing_back_office.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/leverage_records.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// The least number of balances that one run handles.
constexpr std::size_t c_nMinBalanceBatch = 500;

// The global host pointer is read once into a local, so the test and the call use the same value.
// With no host registered the text is dropped without a trace.
void ReportToHost(const std::string& text) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(text);
}

// The errors and missing accounts of one queue run, reported once at its end.
struct TQueueRunReport {
  // Both texts grow by appending, and the entries bring their own leading space as separator, so
  // an empty string means that nothing happened.
  std::string strErrors;
  std::string strMissing;

  // Stays silent after a clean run. The prefix is expected to end in "Error=": with no errors and
  // account 77 missing, the text ends in "Error= Missing= AccountID77".
  void Report(const TRoteamentoManager* sender, std::string_view prefix) const {
    if (strErrors.empty() && strMissing.empty()) return;
    TExceptionObject::SilentException(sender, fmt::format("{}{} Missing={}", prefix, strErrors, strMissing));
  }
};

// Drains a queue whole; an item that fails adds its text to the errors and the next one follows.
template <class T, class Handle>
void DrainQueue(TLockedQueue<T>& queue, TQueueRunReport& run, Handle&& handle) {
  // The loop ends only when Get finds the queue empty, so records added during the run are handled
  // as well, and a later message for them may find nothing left. The item lives for one pass; a
  // handler must not keep pointers into it.
  while (std::optional<T> item = queue.Get()) {
    Guarded([&] { handle(*item); }, [&](const std::string& error) { run.strErrors += " " + error; });
  }
}

// A one-way position keeps its leverage under hedge id 0; a hedged one its buy side under 1 and its sell side under 2.
bool StoreRequestedLeverages(TRoteamentoAccount& account, const TLeverageChangeRequest& request) {
  // The default value of TPositionMode stands for the one-way position here. Such a request
  // carries its leverage in dLeverBuy, and dLeverSell is not read.
  if (request.pmPosition == TPositionMode{})
    return account.Leverages().AddLeverage(request.AssetID, request.dLeverBuy, 0);
  // For a hedged position -1 marks a side the request leaves alone. With dLeverBuy = 5 and
  // dLeverSell = -1, only hedge id 1 is written and the stored sell leverage stays. In the sell
  // line AddLeverage stands before "|| changed", because the other order would skip storing the
  // sell side whenever the buy side had changed.
  bool changed = false;
  if (request.dLeverBuy != -1) changed = account.Leverages().AddLeverage(request.AssetID, request.dLeverBuy, 1);
  if (request.dLeverSell != -1)
    changed = account.Leverages().AddLeverage(request.AssetID, request.dLeverSell, 2) || changed;
  // True if at least one side differed from what was stored, which is what the caller needs to
  // decide on a notification.
  return changed;
}

// Only these two codes make ProcessBackOfficeMsgResult show the result's text to the host. Another
// failure code has to be added here to be shown there.
bool IsRejection(TMessageResultCode code) {
  return IsOneOf(code, TMessageResultCode::mrcRejectedBroker, TMessageResultCode::mrcMarginTypeChangeRejected);
}

}  // namespace

// The result is a pointer to a member function, so the caller needs a TRoutingBackOffice instance
// to call it. The handlers are private and are reached through this table; a new handler has no
// effect until it has a row here.
TRoutingBackOffice::TMessageHandler TRoutingBackOffice::FindBackOfficeHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_KROVAN_BACKOFFICE_MESSAGE_RESULT, &TRoutingBackOffice::ProcessBackOfficeMsgResult},
      {WM_KROVAN_BACKOFFICE_DESC, &TRoutingBackOffice::ProcessBackOfficeDesc},
      {WM_KROVAN_BACKOFFICE_ACCCOUNT_DESC, &TRoutingBackOffice::ProcessBackOfficeAccountDesc},
      {WM_KROVAN_BACKOFFICE_NOTAS_LIST_RETURN, &TRoutingBackOffice::ProcessBackOfficeNotasListReturn},
      {WM_KROVAN_BACKOFFICE_NOTAS_RETURN, &TRoutingBackOffice::ProcessBackOfficeNotasReturn},
      {WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN, &TRoutingBackOffice::ProcessBackOfficeExtratoCCReturn},
      {WM_KROVAN_BACKOFFICE_ACCCOUNT_LEVERAGE, &TRoutingBackOffice::ProcessBackOfficeAccountLeverages},
      {WM_KROVAN_BACKOFFICE_POSITION_MODE_RETURN, &TRoutingBackOffice::ProcessAddPositionMode},
      {WM_KROVAN_BACKOFFICE_ACCOUNT_CONFIG_RETURN, &TRoutingBackOffice::ProcessAddAccountConfig},
      {WM_KROVAN_EXCHANGE_LIMIT_RETURN, &TRoutingBackOffice::ProcessExchangeLimitReturn},
      {WM_KROVAN_GET_EXCHANGE_LIMIT_RETURN, &TRoutingBackOffice::ProcessGetExchangeLimitReturn},
      {WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_SUMMARY, &TRoutingBackOffice::ProcessExchangeLimitSummary},
      {WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN, &TRoutingBackOffice::ProcessExchangeLimitTerms},
      {WM_KROVAN_BACKOFFICE_BALANCE_RETURN, &TRoutingBackOffice::ProcessBackOfficeBalanceReturn},
      {WM_KROVAN_BACKOFFICE_PROVENTOS_RETURN, &TRoutingBackOffice::ProcessBackOfficeProventosReturn},
      {WM_KROVAN_BACKOFFICE_CORRETAGEM_RETURN, &TRoutingBackOffice::ProcessBackOfficeCorretagemReturn},
      {WM_KROVAN_BACKOFFICE_BROKER_INFO_RETURN, &TRoutingBackOffice::ProcessBackOfficeBrokerInfoReturn},
      {WM_KROVAN_BACKOFFICE_ACCOUNT_EXPOSURE, &TRoutingBackOffice::ProcessBackOfficeAccountExposure},
      {WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO, &TRoutingBackOffice::ProcessBackOfficeTarnisExtrato},
      {WM_KROVAN_BACKOFFICE_TAGS, &TRoutingBackOffice::ProcessBackOfficeTags},
  };
  return FindHandler(c_arHandlers, id);
}

// Queued answers about accounts.

void TRoutingBackOffice::ProcessBackOfficeAccountDesc(TMessage&) {
  // The message is not read: the descriptions wait in the queue, and one message may serve a whole
  // burst of them.
  TQueueRunReport run;
  DrainQueue(m_Manager.HandOver().m_lstBackOfficeAccDesc, run, [&](TBackOfficeAccountDescCell& cell) {
    // An unknown broker is created on the way, but an account is only looked up, so a description
    // never brings an account into being. The broker can still be null, hence the test before its
    // accounts are used.
    TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(cell.nBrokerID);
    const std::string& id = cell.Account.strAccountID;
    TRoteamentoAccount* account = broker ? broker->Accounts().GetAccountByID(id, TAccountLookup::alFind, "") : nullptr;
    // The return in this branch leaves only the lambda; the drain goes on with the next
    // description. The id is kept for the summary of the run in addition to the report made at
    // once.
    if (!account) {
      m_Manager.Queries().ReportBackOfficeAccountMissing(
          "ProcessBackOfficeAccountDesc",
          fmt::format("TRoteamentoManager.ProcessBackOfficeAccountDesc : AccountNotFound : BrokerID={} Conta={}",
                      cell.nBrokerID, id));
      run.strMissing += " AccountID" + id;
      return;
    }
    // Listeners are told only when the update reports a change, so a repeated identical
    // description causes no notification.
    if (account->Definitions().UpdateBackOfficeDefinition(cell.Account))
      m_Manager.Subscribers().BackOffice().NotifyAccountInfoChange(broker, account);
  });
  run.Report(&m_Manager, "TRoteamentoManager.ProcessBackOfficeAccountDesc : Error=");
}

void TRoutingBackOffice::ProcessBackOfficeAccountLeverages(TMessage&) {
  TQueueRunReport run;
  // The cell wraps the record, and the broker id used for the lookup is the one inside the record
  // itself.
  DrainQueue(m_Manager.HandOver().m_lstBackOfficeAccLeverage, run, [&](TBrokerCell<BackOfficeAccountLeverage>& cell) {
    const BackOfficeAccountLeverage& leverage = cell.Record;
    TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(leverage.nBrokerID);
    TRoteamentoAccount* account =
        broker ? broker->Accounts().GetAccountByID(leverage.strAccountID, TAccountLookup::alFind, "") : nullptr;
    if (!account) {
      m_Manager.Queries().ReportBackOfficeAccountMissing(
          "ProcessBackOfficeAccountLeverages",
          fmt::format("TRoteamentoManager.ProcessBackOfficeAccountLeverages : AccountNotFound : BrokerID={} Conta={}",
                      leverage.nBrokerID, leverage.strAccountID));
      run.strMissing += fmt::format(" AccountID={} BrokerID={}", leverage.strAccountID, leverage.nBrokerID);
      return;
    }
    // The null asset means that the change is not tied to one asset; it reaches the listeners as a
    // null pointer in PositionChange.
    if (account->Leverages().UpdateBackOfficeLeverages(&leverage))
      m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, nullptr, account);
  });
  run.Report(&m_Manager, "TRoteamentoManager.ProcessBackOfficeAccountLeverages : Error=");
}

void TRoutingBackOffice::ProcessBackOfficeAccountExposure(TMessage&) {
  TQueueRunReport run;
  // Runs like the other queue handlers, but the record's UtilizationType picks which part of the
  // account's exposure is replaced.
  DrainQueue(m_Manager.HandOver().m_lstBackOfficeAccExposure, run, [&](TBrokerCell<TAccountExposure>& cell) {
    const TAccountExposure& exposure = cell.Record;
    TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(exposure.nBrokerID);
    TRoteamentoAccount* account =
        broker ? broker->Accounts().GetAccountByID(exposure.strAccountID, TAccountLookup::alFind, "") : nullptr;
    if (!account) {
      m_Manager.Queries().ReportBackOfficeAccountMissing(
          "ProcessBackOfficeAccountExposure",
          fmt::format("TRoteamentoManager.ProcessBackOfficeAccountExposure : AccountNotFound : BrokerID={} Account={}",
                      exposure.nBrokerID, exposure.strAccountID));
      run.strMissing += " AccountID" + exposure.strAccountID;
      return;
    }
    // Type 0 is a credit figure and type 1 a margin figure. Another value updates neither and
    // leaves a text in the run's errors, while the notification below is sent in all three cases.
    if (exposure.UtilizationType == 0) {
      account->Exposure().UpdateAccountCredit(&exposure);
    } else if (exposure.UtilizationType == 1) {
      account->Exposure().UpdateAccountMargin(&exposure);
    } else {
      run.strErrors += fmt::format("Account Utilization Unknown:  BrokerID={} Account={}", exposure.nBrokerID,
                                   exposure.strAccountID);
    }
    // This goes through the general subscriber object and not through BackOffice(), so back-office
    // listeners do not get it by way of their own list.
    m_Manager.Subscribers().NotifyTarnisExposureChange(broker, account);
  });
  run.Report(&m_Manager, "TRoteamentoManager.ProcessBackOfficeAccountExposure : Error=");
}

// The broker and account of an outside statement are those of its first item.
void TRoutingBackOffice::ProcessBackOfficeTarnisExtrato(TMessage&) {
  TQueueRunReport run;
  DrainQueue(m_Manager.HandOver().m_lstTarnisExtrato, run, [&](TBrokerCell<std::vector<KrovanTarnisExtrato>>& cell) {
    const std::vector<KrovanTarnisExtrato>& items = cell.Record;
    // front() may not be called on an empty vector, so the emptiness test comes first here and in
    // the two uses below. An empty statement gives a null broker, therefore a null account, and
    // ends in the missing-account report with BrokerID=0 and an empty account.
    TCorretora* broker = items.empty() ? nullptr : m_Manager.Brokers().FindOrCreateBroker(items.front().nBrokerID);
    const std::string accountID = items.empty() ? std::string() : items.front().strAccount;
    TRoteamentoAccount* account =
        broker ? broker->Accounts().GetAccountByID(accountID, TAccountLookup::alFind, "") : nullptr;
    // A missing account is reported at once and is not added to run.strMissing, so the closing
    // report of this run can only hold errors.
    if (!account) {
      m_Manager.Queries().ReportBackOfficeAccountMissing(
          "ProcessBackOfficeTarnisExtrato",
          fmt::format("TRoteamentoManager.ProcessBackOfficeTarnisExtrato : AccountNotFound : BrokerID={} Conta={} "
                      "CorretoraIsNil={}",
                      items.empty() ? 0 : items.front().nBrokerID, accountID, BoolToLogText(broker == nullptr)));
      return;
    }
    // The account gets a pointer to the vector inside the queue cell, which is destroyed after
    // this pass. No change flag comes into play, so the listeners are told for each statement that
    // finds its account.
    account->UpdateTarnisExtrato(&items);
    m_Manager.Subscribers().BackOffice().NotifyAccountInfoChange(broker, account);
  });
  run.Report(&m_Manager, "TRoteamentoManager.ProcessBackOfficeTarnisExtrato : Error=");
}

void TRoutingBackOffice::ProcessBackOfficeTags(TMessage&) {
  TQueueRunReport run;
  // The queue has a generic name, but the cells taken from it here hold account tags.
  DrainQueue(m_Manager.HandOver().m_lstBackOfficeGeneric, run, [&](TBrokerCell<TAccountBackOfficeTags>& cell) {
    const TAccountBackOfficeTags& tags = cell.Record;
    TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(tags.nBrokerID);
    TRoteamentoAccount* account =
        broker ? broker->Accounts().GetAccountByID(tags.strAccountID, TAccountLookup::alFind, "") : nullptr;
    if (!account) {
      m_Manager.Queries().ReportBackOfficeAccountMissing(
          "ProcessBackOfficeTags",
          fmt::format("TRoteamentoManager.ProcessBackOfficeTags : AccountNotFound : BrokerID={} Account={}",
                      tags.nBrokerID, tags.strAccountID));
      run.strMissing += " AccountID" + tags.strAccountID;
      return;
    }
    // Tags are applied without a change test, so the listeners are told even when the same tags
    // arrive again.
    account->Exposure().UpdateAccountBackOfficeTags(&tags);
    m_Manager.Subscribers().BackOffice().NotifyAccountInfoChange(broker, account);
  });
  run.Report(&m_Manager, "TRoteamentoManager.ProcessBackOfficeTags : Error=");
}

// Position configuration and mode.

void TRoutingBackOffice::ProcessAddAccountConfig(TMessage& Message) {
  // Take moves on to a local record, and its result code splits the work: a refusal only touches
  // the pending question about the asset, while an acceptance stores the configuration and may
  // notify.
  const auto config = Message.Take<TPositionAccoutConfig>();
  if (config.ResultCode != TMessageResultCode::mrcAccepted) {
    // The asset is asked again when the broker next asks the account's data, where it would wait for the next
    // connection.
    TCorretora* broker = m_Manager.Brokers().FindBroker(config.nBrokerID);
    TRoteamentoAccount* account =
        broker ? broker->Accounts().GetAccountByID(config.strAccountID, TAccountLookup::alFind, "") : nullptr;
    if (account) account->Leverages().AccountConfigRefused(config);
    return;
  }
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(config.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(config.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    AppendLogError("TRoteamentoManager.ProcessAddAccountConfig : AccountNotFound : BrokerID={} Conta={}",
                   config.nBrokerID, config.strAccountID);
    return;
  }
  // Position listeners hear of an accepted configuration only if it differs from the stored one;
  // the asset is passed as null even though the answer concerns a particular one.
  if (account->Leverages().UpdateBackOfficeAccountConfig(config))
    m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, nullptr, account);
}

void TRoutingBackOffice::ProcessAddPositionMode(TMessage& Message) {
  const auto mode = Message.Take<TPositionModeRequest>();
  // A mode that was not accepted changes nothing in the account; its text goes to the host for any
  // code other than mrcAccepted, which is wider than IsRejection.
  if (mode.ResultCode != TMessageResultCode::mrcAccepted) return ReportToHost(mode.strMessage);
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(mode.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(mode.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    AppendLogError("TRoteamentoManager.ProcessAddPositionMode : AccountNotFound : BrokerID={} Conta={}", mode.nBrokerID,
                   mode.strAccountID);
    return;
  }
  // The stored mode changes before the listeners are called, so a listener that reads the account
  // back sees the new mode.
  if (account->Leverages().UpdateBackOfficePositionMode(mode))
    m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, nullptr, account);
}

// Answers handed over one by one: notes, statements and earnings go to the listeners as they came.

void TRoutingBackOffice::ProcessBackOfficeNotasListReturn(TMessage& Message) {
  // The list is not stored in the account. The account is looked up only to be handed to the
  // listeners, and without it the list goes no further than the report.
  const auto list = Message.Take<KrovanNotasListReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(list.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(list.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessBackOfficeNotasListReturn",
        fmt::format(
            "TRoteamentoManager.ProcessBackOfficeNotasListReturn : Error : AccountNotFound BrokerID={} Conta={}",
            list.nBrokerID, list.strAccountID));
  }
  m_Manager.Subscribers().BackOffice().NotifyNotasList(broker, list, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeNotasListReturn : BrokerID={} Conta={} MessageID={}",
                      list.nBrokerID, list.strAccountID, list.nMessageID);
}

// The account statement follows the same path as the note list: find the account, notify, then
// log. The start date appears only in the log line; the listeners get the full record.
void TRoutingBackOffice::ProcessBackOfficeExtratoCCReturn(TMessage& Message) {
  const auto statement = Message.Take<TKrovanExtratoCCReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(statement.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(statement.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessBackOfficeExtratoCCReturn",
        fmt::format(
            "TRoteamentoManager.ProcessBackOfficeExtratoCCReturn : Error : AccountNotFound BrokerID={} Conta={}",
            statement.nBrokerID, statement.strAccountID));
  }
  m_Manager.Subscribers().BackOffice().NotifyExtratoCC(broker, statement, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeExtratoCCReturn : BrokerID={} Conta={} Data={} MessageID={}",
                      statement.nBrokerID, statement.strAccountID, DateToStr(statement.dtDateStart),
                      statement.nMessageID);
}

// Earnings are passed on unchanged, and the listeners receive them through PrevisaoProventos. The
// record is const and local, so a listener that needs it after the call has to copy it.
void TRoutingBackOffice::ProcessBackOfficeProventosReturn(TMessage& Message) {
  const auto earnings = Message.Take<KrovanProventosReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(earnings.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(earnings.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessBackOfficeProventosReturn",
        fmt::format(
            "TRoteamentoManager.ProcessBackOfficeProventosReturn : Error : AccountNotFound BrokerID={} Conta={}",
            earnings.nBrokerID, earnings.strAccountID));
  }
  m_Manager.Subscribers().BackOffice().NotifyProventos(broker, earnings, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeProventosReturn : BrokerID={} Conta={} MessageID={}",
                      earnings.nBrokerID, earnings.strAccountID, earnings.nMessageID);
}

// A note answer tells the listeners once per exchange list, futures first, each dated by its first note.
void TRoutingBackOffice::ProcessBackOfficeNotasReturn(TMessage& Message) {
  // Not const, because the tell lambda below writes the date and exchange into this one record
  // before each notification.
  auto notes = Message.Take<KrovanNotasReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(notes.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(notes.strAccountID, TAccountLookup::alFind, "") : nullptr;
  if (!account) {
    return m_Manager.Queries().ReportBackOfficeAccountMissing(
        "ProcessBackOfficeNotasReturn",
        fmt::format("TRoteamentoManager.ProcessBackOfficeNotasReturn : Error : AccountNotFound BrokerID={} Conta={}",
                    notes.nBrokerID, notes.strAccountID));
  }
  // Both notifications hand over the same record with both note lists in it; nBolsa tells the
  // listener which list is meant. Two futures notes and one Bovespa note give two calls: first 'F'
  // with the date of the first futures note, then 'B' with that of the Bovespa note.
  const auto tell = [&](std::uint8_t nBolsa, TDateTime dtFirst) {
    notes.dtDate = dtFirst;
    notes.nBolsa = nBolsa;
    m_Manager.Subscribers().BackOffice().NotifyNotaCorretagem(broker, notes, account);
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessBackOfficeNotasReturn : BrokerID={} Conta={} Bolsa={} Data={} "
        "MessageID={}",
        notes.nBrokerID, notes.strAccountID, BolsaToStr(nBolsa), DateToStr(dtFirst), notes.nMessageID);
  };
  // The emptiness test guards front(), which needs at least one element.
  if (!notes.lstBMFNotas.empty()) tell('F', notes.lstBMFNotas.front().dtDate);
  if (!notes.lstBovespaNotas.empty()) tell('B', notes.lstBovespaNotas.front().dtDate);
  // With no notes at all the listeners still get one call, so that a waiting one learns the answer
  // has come. It carries a default record, so the broker and account must be read from the
  // arguments and not from the record.
  if (notes.lstBMFNotas.empty() && notes.lstBovespaNotas.empty()) {
    m_Manager.Subscribers().BackOffice().NotifyNotaCorretagem(broker, KrovanNotasReturnRec{}, account);
    AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeNotasReturn : BrokerID={} Conta={} ERROR", notes.nBrokerID,
                        notes.strAccountID);
  }
}

// Balances: a burst is handled in batches, and a balance whose account is missing waits for it.
void TRoutingBackOffice::ProcessBackOfficeBalanceReturn(TMessage&) {
  TLockedQueue<KrovanBalanceReturnMsgRec>& queue = m_Manager.HandOver().m_lstBackOfficeReturn;
  // Half of the queue, an odd count's half going to the even neighbour, but at least the batch minimum.
  const std::size_t half = queue.Count() / 2;
  // A queue of 300 gives half 150 and a budget of 500; one of 1203 gives half 601, made even to
  // 602. The value is signed because the check at the end of the loop lets it fall below zero; an
  // unsigned one would wrap round and never stop the run.
  std::int64_t budget = static_cast<std::int64_t>(std::max(c_nMinBalanceBatch, half + (half % 2)));
  std::string errors;
  while (std::optional<KrovanBalanceReturnMsgRec> item = queue.Get()) {
    Guarded(
        [&] {
          // A reference into the queue item, not a copy, so it must not be used once the item has
          // been moved away.
          KrovanBalanceReturnRec& balance = item->Balance;
          TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(item->nBrokerID);
          TRoteamentoAccount* account =
              broker ? broker->Accounts().GetAccountByID(balance.strClientCode, TAccountLookup::alFind, "") : nullptr;
          if (!account) {
            LogStructured(
                "TRoteamentoManager.ProcessBackOfficeBalanceReturn: [AccountNotFound] | BrokerID=%d "
                "AccountID=%s",
                {item->nBrokerID, balance.strClientCode}, {}, TLogLevel::llError);
            // The key is built before the item is moved, since the move may empty strClientCode.
            // Whoever collects the parked balance has to compute the key from the same broker,
            // client code and 0.
            const std::uint64_t key = CalcAccountHashKey(item->nBrokerID, balance.strClientCode, 0);
            m_Manager.ParkedResults().m_dctPendingFinancialBalance.AddOrSetValue(key, std::move(*item));
            return;
          }
          // An account may have no position object yet; the balance is then not stored there, but
          // the listeners below still get it.
          if (TRoteamentoAccountPosition* position = account->Position()) position->UpdateAccountBalance(balance);
          // Turning the amounts into text costs time for each balance of a burst, so it is done
          // only while the optional log is on. They are written with two decimals.
          if (AppendLogRotOptional.Enabled()) {
            const auto amount = [](double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 15, 2); };
            AppendLogRoteamento(
                "TRoteamentoManager.ProcessBackOfficeBalanceReturn : BrokerID={} Conta={} Available={} Total={} "
                "ProjD1={} ProjD2={} ProjD3={} MessageID={} OverwriteRendaFixa={} RendaFixaTotalBruto={} "
                "RendaFixaTotalLiquido={} RendaFixaDiariaBruto={} RendaFixaDiariaLiquida={}",
                item->nBrokerID, balance.strClientCode, amount(balance.curAvailable), amount(balance.curTotal),
                amount(balance.curProj_D1), amount(balance.curProj_D2), amount(balance.curProj_D3), balance.nMessageID,
                BoolToLogText(balance.bOverwriteRendaFixa), amount(balance.curRendaFixaTotalBruto),
                amount(balance.curRendaFixaTotalLiquido), amount(balance.curRendaFixaDiariaBruto),
                amount(balance.curRendaFixaDiariaLiquido));
          }
          m_Manager.Subscribers().BackOffice().NotifyFinancialBalance(broker, balance, account);
        },
        [&](const std::string& error) { errors += " " + error; });
    // Counts failed and parked balances too. The run stops after the item that takes the budget
    // below zero, so a budget of 500 ends with the 501st item. Posting the queue's message id
    // again brings the rest back in a later run and lets other messages in between. If the queue
    // was just emptied, that run finds nothing and ends.
    if (--budget < 0) {
      SafePostMessage(m_Manager.GetHandle(), queue.MessageID());
      break;
    }
  }
  // Missing accounts are not part of this text, as they were logged one by one when they were
  // parked.
  if (!errors.empty()) {
    TExceptionObject::SilentException(&m_Manager,
                                      "TRoteamentoManager.ProcessBackOfficeBalanceReturn : Error=" + errors);
  }
}

// The result of a back-office request: a leverage change that waits for it, the last transfer, or anything else.
void TRoutingBackOffice::ProcessBackOfficeMsgResult(TMessage& Message) {
  const auto result = Message.Take<KrovanBackOfficeMsgResultRec>();
  // Unlike the other handlers, this one creates an account it does not know. Broker and account
  // can both still be null from here on.
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(result.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(result.strAccountID, TAccountLookup::alFindOrCreate,
                                                 "TRoteamentoManager.ProcessBackOfficeMsgResult")
             : nullptr;
  // Requests are matched by message id within the broker, so without a broker there is nothing to
  // match. The pointer refers to the entry the broker keeps and must not be used after
  // RemoveLeverageRequest.
  const TLeverageChangeRequest* request =
      broker ? broker->BackOfficeResults().FindLeverageRequest(result.nMessageID) : nullptr;
  if (request) {
    if (result.ResultCode == TMessageResultCode::mrcAccepted) {
      // A result may come without a usable account; the request remembers the one it was made for.
      if (!account)
        account = broker->Accounts().GetAccountByID(request->strAccountID, TAccountLookup::alFindOrCreate,
                                                    "TRoteamentoManager.ProcessBackOfficeMsgResult");
      if (account) {
        bool changed = StoreRequestedLeverages(*account, *request);
        // The accepted request brings a new margin type, but the ticker configuration also holds
        // the position mode. The current mode is read first and written back, so that only the
        // margin type changes.
        const TTModeConfigInfo current = account->Leverages().GetModeTickerConfig(request->AssetID, 0);
        // The call stands left of "|| changed" so that it runs even when a leverage has already
        // changed. One notification then covers both leverage and margin.
        changed = account->Leverages().AddPositionTickerConfig(request->AssetID, request->mtMargin, true,
                                                               current.pmPositionMode) ||
                  changed;
        if (changed) m_Manager.Subscribers().BackOffice().NotifyPositionChange(broker, nullptr, account);
      }
      // Done last in this branch, because the lines above still read the request, and done even if
      // no account was found.
      broker->BackOfficeResults().RemoveLeverageRequest(result.nMessageID);
    } else if (result.ResultCode == TMessageResultCode::mrcNeedUpdateFromServer) {
      // The broker's server holds newer settings than the request assumed, so nothing is stored
      // from it; the configuration of just this asset is asked for again.
      broker->RiskRequests().SendAccountPositionConfigRequest(request->strAccountID, request->AssetID.nBolsa,
                                                              request->AssetID.strTicker);
    } else if (IsRejection(result.ResultCode)) {
      ReportToHost(result.strMessage);
    }
  } else if (broker && result.nMessageID == broker->LastTransferMessage()) {
    if (IsRejection(result.ResultCode)) ReportToHost(result.strMessage);
  } else {
    // Results that match neither a leverage request nor the last transfer end here. This is also
    // the way of a result with no broker, so listeners have to accept a null broker and a null
    // account.
    m_Manager.Subscribers().BackOffice().NotifyBackOfficeMsgResult(broker, result, account);
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessBackOfficeMsgResult : BrokerID={} Conta={} Code={} MessageID={}",
                       result.nBrokerID, result.strAccountID, ToString(result.ResultCode), result.nMessageID);
}

// Broker-level answers.

void TRoutingBackOffice::ProcessBackOfficeDesc(TMessage& Message) {
  // The message carries two values, and the types must be named in the order in which they were
  // posted.
  const auto [nBrokerID, desc] = Message.Take<std::int32_t, BackOfficeDesc>();
  // The update is attempted only if there is a broker, and the broker listeners are told only if
  // it changed something.
  if (TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(nBrokerID);
      broker && broker->Definition().UpdateBackOfficeDefinition(desc)) {
    m_Manager.Subscribers().NotifyBrokerChanged(broker);
  }
  // Runs whether or not the definition changed.
  m_Manager.BrokerStates().UpdateShowBackoffice();
}

// A brokerage report belongs to a broker as a whole, so no account is looked up and the
// missing-account report does not apply.
void TRoutingBackOffice::ProcessBackOfficeCorretagemReturn(TMessage& Message) {
  const auto report = Message.Take<KrovanCorretagemReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(report.nBrokerID);
  m_Manager.Subscribers().BackOffice().NotifyRelCorretagem(broker, report);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeCorretagemReturn : BrokerID={} MessageID={}",
                      report.nBrokerID, report.nMessageID);
}

// Goes to the separate list of broker-info listeners; an object registered only as a back-office
// subscriber does not receive it.
void TRoutingBackOffice::ProcessBackOfficeBrokerInfoReturn(TMessage& Message) {
  const auto info = Message.Take<TKrovanBrokerInfoReturnRec>();
  TCorretora* broker = m_Manager.Brokers().FindOrCreateBroker(info.nBrokerID);
  m_Manager.Subscribers().BackOffice().NotifyBrokerInfo(broker, info);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeBrokerInfoReturn : BrokerID={} MessageID={}", info.nBrokerID,
                      info.nMessageID);
}

// Exchange limits: without the optional API layer the results and values only reach the host as texts.

void TRoutingBackOffice::ProcessExchangeLimitReturn(TMessage& Message) {
  // The record taken is a temporary that lives until the end of this statement, long enough for
  // the host call that reads its text.
  ReportToHost(Message.Take<KrovanAccountExchangeLimitResultRec>().strMessage);
}

void TRoutingBackOffice::ProcessGetExchangeLimitReturn(TMessage& Message) {
  ReportToHost(Message.Take<TKrovanAccountExchangeLimitValueResult>().strMessage);
}

void TRoutingBackOffice::ProcessExchangeLimitSummary(TMessage& Message) {
  // The summary is taken out of the message and dropped at the end of the scope; neither the host
  // nor a listener is told.
  [[maybe_unused]] const auto released = Message.Take<TKrovanAccountExchangeLimitSummary>();
}

void TRoutingBackOffice::ProcessExchangeLimitTerms(TMessage& Message) {
  [[maybe_unused]] const auto released = Message.Take<TKrovanAccountExchangeLimitTermsResultRec>();
}

}  // namespace velmar
