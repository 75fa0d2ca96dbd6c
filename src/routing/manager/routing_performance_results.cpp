/*
 * Routes the answers to performance report requests to the account they name and then tells the
 * subscribers. FindPerformanceResultHandler maps a message id to a handler; the result handler
 * takes its report from the manager's hand-over queue, while the others take their record out of
 * the message itself. Reports split into updates, which carry one operation, and history answers,
 * which go to the account whole. Each handler looks its broker and account up again, since nothing
 * is kept here between messages.
 */
#include "routing/manager/routing_performance_results.h"

#include <fmt/format.h>

#include <optional>

#include "core/guarded.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/routing/account_description.h"
#include "model/routing/performance_records.h"
#include "platform/numbers.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

TRoutingPerformanceResults::TMessageHandler TRoutingPerformanceResults::FindPerformanceResultHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_PERFORMANCE_HISTORY_RESULT, &TRoutingPerformanceResults::ProcessPerformanceHistoryResult},
      {WM_PERFORMANCE_HISTORY_PROGRESS, &TRoutingPerformanceResults::ProcessPerformanceHistoryProgress},
      {WM_PERFORMANCE_HISTORY_CLEAR, &TRoutingPerformanceResults::ProcessPerformanceHistoryClear},
      {WM_PERFORMANCE_REQUEST_FAILED, &TRoutingPerformanceResults::ProcessPerformanceRequestFailed},
  };
  return FindHandler(c_arHandlers, id);
}

// A run takes one report, so that a long history never holds the connector thread.
void TRoutingPerformanceResults::ProcessPerformanceHistoryResult(TMessage&) {
  // The message carries no report itself; a run that finds the queue empty goes straight to the
  // Resend.
  if (std::optional<PerformanceReportItem> item = m_Manager.HandOver().m_mhPerformanceReport.Get()) {
    if (item->ttType == TPerformanceReportType::prtUpdate) {
      ProcessPerformanceReportUpdate(item->pReport);
    } else {
      ProcessPerformanceReportHistoryResult(item->pReport);
    }
  }
  // Reached after both kinds of report and also when the queue gave none. The two report handlers
  // guard their own work, so that a report that fails does not keep the run from getting here.
  m_Manager.HandOver().m_mhPerformanceReport.Resend(0);
}

// The operation's id is read before the account takes the operation over; an update that names no broker or account
// that exists is dropped. An update that the account cannot take (one whose trades add up beyond 64 bits) is reported
// and dropped here, so that the reports queued after it still get their turn.
void TRoutingPerformanceResults::ProcessPerformanceReportUpdate(KrovanReportPerformance& Report) {
  Guarded(
      [&] {
        TCorretora* broker = m_Manager.Brokers().FindBroker(Report.nBrokerID);
        TRoteamentoBasicAccount* account =
            broker ? broker->Accounts().GetBasicAccountByID(Report.strAccountID, Report.strSubAccountID) : nullptr;
        // The operation is optional in the report, so it is tested before it is dereferenced for
        // its id and then moved out.
        if (!account || !Report.FullOperation) return;
        const std::uint64_t nOperationID = Report.FullOperation->nOperationID;
        if (account->Performance().UpdateReportPerformance(std::move(*Report.FullOperation))) {
          // Subscribers hear of an update only when the account says that it took the operation.
          // The false tells this apart from a clearing, which passes true.
          m_Manager.Subscribers().NotifyReportUpdate(account, false, static_cast<std::int64_t>(nOperationID));
        }
      },
      [&](const std::string& error) {
        // The ids can still be read here: only the report's operation was moved from, not the
        // report.
        TExceptionObject::SilentException(
            &m_Manager, fmt::format("TRoteamentoManager.ProcessPerformanceReportUpdate : AccountID={} SubAccountID={} "
                                    "Error={}",
                                    Report.strAccountID, Report.strSubAccountID, error));
      });
}

void TRoutingPerformanceResults::ProcessPerformanceReportHistoryResult(KrovanReportPerformance& Report) {
  Guarded(
      [&] {
        TCorretora* broker = m_Manager.Brokers().FindBroker(Report.nBrokerID);
        TRoteamentoBasicAccount* account = nullptr;
        if (broker) {
          // An empty sub-account asks for the account itself, looked up without creating it by
          // alFind; otherwise the sub-account is looked up under it. Updates make no such split
          // and pass the empty id on as it is.
          account = Report.strSubAccountID.empty()
                        ? broker->Accounts().GetAccountByID(Report.strAccountID, TAccountLookup::alFind, "")
                        : broker->Accounts().GetBasicAccountByID(Report.strAccountID, Report.strSubAccountID);
        }
        if (account) {
          account->HistoryResultReportPerformance(Report);
          // The id 0 stands for the history as a whole, where an update passes the id of its one
          // operation.
          m_Manager.Subscribers().NotifyReportUpdate(account, false, 0);
        } else if (broker) {
          // The log line tells the two misses apart: here the broker is known and only the account
          // is not, so the broker's agent and the account ids are written; below neither was
          // found.
          AppendLogRotOptional(
              "TRoteamentoManager.ProcessPerformanceReportHistoryResult :  Corretora={} AgentID={} Account=NIL "
              "PReport AccountID={} PReport.SubAccountID={}",
              Report.nBrokerID, broker->AgentID(), Report.strAccountID, Report.strSubAccountID);
        } else {
          AppendLogRotOptional("TRoteamentoManager.ProcessPerformanceReportHistoryResult :  Corretora=NIL Account=NIL");
        }
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            &m_Manager, fmt::format("TRoteamentoManager.ProcessPerformanceReportHistoryResult : AccountID={} "
                                    "SubAccountID={} Error={}",
                                    Report.strAccountID, Report.strSubAccountID, error));
      });
}

// Follows the same rule as the history answer: an empty sub-account means the account itself. Null
// when the broker or the account is not found.
TRoteamentoBasicAccount* TRoutingPerformanceResults::FindReportAccount(std::int32_t nBrokerID,
                                                                       const std::string& strAccountID,
                                                                       const std::string& strSubAccountID) {
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return nullptr;
  if (strSubAccountID.empty()) return broker->Accounts().GetAccountByID(strAccountID, TAccountLookup::alFind, "");
  return broker->Accounts().GetBasicAccountByID(strAccountID, strSubAccountID);
}

// The share of the asked period received so far; it may pass 100 when the server sends beyond the asked end.
void TRoutingPerformanceResults::ProcessPerformanceHistoryProgress(TMessage& Message) {
  const auto progress = Message.Take<KrovanReportPerformanceProgress>();
  TRoteamentoBasicAccount* account =
      FindReportAccount(progress.nBrokerID, progress.strAccountID, progress.strSubAccountID);
  if (!account) return;
  // Stays at 100 when the account has no end of the asked period, as there is then nothing to
  // measure against.
  std::int32_t nProgress = 100;
  if (const TDateTime end = account->Performance().LastEndRequestReport(); end != 0) {
    // With a first date of day 100 and an asked end of day 110, data up to day 105 gives 5 / 10 *
    // 100 = 50, and data up to day 112 gives 120.
    nProgress = static_cast<std::int32_t>(
        Round((progress.dtLastDateRcvd - progress.dtFirstDate) / (end - progress.dtFirstDate) * 100));
  }
  // Progress goes out by the message id of the request, not by the account; the account served
  // only for the asked end.
  m_Manager.Subscribers().NotifyReportProgressUpdate(nProgress, progress.nMessageID);
}

void TRoutingPerformanceResults::ProcessPerformanceHistoryClear(TMessage& Message) {
  const auto desc = Message.Take<TAccountDescription>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(desc.nCorretoraID);
  if (TRoteamentoBasicAccount* account =
          broker ? broker->Accounts().GetBasicAccountByID(desc.strAccountID, desc.strSubAccountID) : nullptr) {
    // The account is cleared before the subscribers are told, so that one who reads it during the
    // notice finds it cleared already.
    account->Performance().ServerClearReportPerformance();
    m_Manager.Subscribers().NotifyReportUpdate(account, true, 0);
  }
}

void TRoutingPerformanceResults::ProcessPerformanceRequestFailed(TMessage& Message) {
  const auto request = Message.Take<RequestPerformance>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(request.nBrokerID);
  if (TRoteamentoBasicAccount* account =
          broker ? broker->Accounts().GetBasicAccountByID(request.strAccount, request.strSubAccount) : nullptr) {
    // Only the account learns of the refusal; no subscriber is notified from here. An unknown
    // broker or account drops the message silently.
    account->Performance().ServerRequestFailedReportPerformance();
  }
}

}  // namespace velmar
