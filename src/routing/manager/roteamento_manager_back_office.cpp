// The back office's answers about accounts that are not orders: each finds its broker and account, hands the record
// on and tells the back-office listeners. An answer whose account is missing is dropped, except balances, which wait
// for their account.
#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/guarded.h"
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

void ReportToHost(const std::string& text) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(text);
}

// The errors and missing accounts of one queue run, reported once at its end.
struct TQueueRunReport {
  std::string strErrors;
  std::string strMissing;

  void Report(const TRoteamentoManager* sender, std::string_view prefix) const {
    if (strErrors.empty() && strMissing.empty()) return;
    TExceptionObject::SilentException(sender, fmt::format("{}{} Missing={}", prefix, strErrors, strMissing));
  }
};

// Drains a queue whole; an item that fails adds its text to the errors and the next one follows.
template <class T, class Handle>
void DrainQueue(TLockedQueue<T>& queue, TQueueRunReport& run, Handle&& handle) {
  while (std::optional<T> item = queue.Get()) {
    Guarded([&] { handle(*item); }, [&](const std::string& error) { run.strErrors += " " + error; });
  }
}

// A one-way position keeps its leverage under hedge id 0; a hedged one its buy side under 1 and its sell side under 2.
bool StoreRequestedLeverages(TRoteamentoAccount& account, const TLeverageChangeRequest& request) {
  if (request.pmPosition == TPositionMode{}) return account.AddLeverage(request.AssetID, request.dLeverBuy, 0);
  bool changed = false;
  if (request.dLeverBuy != -1) changed = account.AddLeverage(request.AssetID, request.dLeverBuy, 1);
  if (request.dLeverSell != -1) changed = account.AddLeverage(request.AssetID, request.dLeverSell, 2) || changed;
  return changed;
}

bool IsRejection(TMessageResultCode code) {
  return IsOneOf(code, TMessageResultCode::mrcRejectedBroker, TMessageResultCode::mrcMarginTypeChangeRejected);
}

}  // namespace

TRoteamentoManager::TMessageHandler TRoteamentoManager::FindBackOfficeHandler(TMessageID id) {
  struct TEntry {
    TMessageID nID;
    TMessageHandler Handler;
  };
  static constexpr TEntry c_arHandlers[] = {
      {WM_KROVAN_BACKOFFICE_MESSAGE_RESULT, &TRoteamentoManager::ProcessBackOfficeMsgResult},
      {WM_KROVAN_BACKOFFICE_DESC, &TRoteamentoManager::ProcessBackOfficeDesc},
      {WM_KROVAN_BACKOFFICE_ACCCOUNT_DESC, &TRoteamentoManager::ProcessBackOfficeAccountDesc},
      {WM_KROVAN_BACKOFFICE_NOTAS_LIST_RETURN, &TRoteamentoManager::ProcessBackOfficeNotasListReturn},
      {WM_KROVAN_BACKOFFICE_NOTAS_RETURN, &TRoteamentoManager::ProcessBackOfficeNotasReturn},
      {WM_KROVAN_BACKOFFICE_EXTRATO_CC_RETURN, &TRoteamentoManager::ProcessBackOfficeExtratoCCReturn},
      {WM_KROVAN_BACKOFFICE_ACCCOUNT_LEVERAGE, &TRoteamentoManager::ProcessBackOfficeAccountLeverages},
      {WM_KROVAN_BACKOFFICE_POSITION_MODE_RETURN, &TRoteamentoManager::ProcessAddPositionMode},
      {WM_KROVAN_BACKOFFICE_ACCOUNT_CONFIG_RETURN, &TRoteamentoManager::ProcessAddAccountConfig},
      {WM_KROVAN_EXCHANGE_LIMIT_RETURN, &TRoteamentoManager::ProcessExchangeLimitReturn},
      {WM_KROVAN_GET_EXCHANGE_LIMIT_RETURN, &TRoteamentoManager::ProcessGetExchangeLimitReturn},
      {WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_SUMMARY, &TRoteamentoManager::ProcessExchangeLimitSummary},
      {WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN, &TRoteamentoManager::ProcessExchangeLimitTerms},
      {WM_KROVAN_BACKOFFICE_BALANCE_RETURN, &TRoteamentoManager::ProcessBackOfficeBalanceReturn},
      {WM_KROVAN_BACKOFFICE_PROVENTOS_RETURN, &TRoteamentoManager::ProcessBackOfficeProventosReturn},
      {WM_KROVAN_BACKOFFICE_CORRETAGEM_RETURN, &TRoteamentoManager::ProcessBackOfficeCorretagemReturn},
      {WM_KROVAN_BACKOFFICE_BROKER_INFO_RETURN, &TRoteamentoManager::ProcessBackOfficeBrokerInfoReturn},
      {WM_KROVAN_BACKOFFICE_ACCOUNT_EXPOSURE, &TRoteamentoManager::ProcessBackOfficeAccountExposure},
      {WM_KROVAN_BACKOFFICE_TARNIS_EXTRATO, &TRoteamentoManager::ProcessBackOfficeTarnisExtrato},
      {WM_KROVAN_BACKOFFICE_TAGS, &TRoteamentoManager::ProcessBackOfficeTags},
      // History, treasury, challenge and simulator results. Risk and edit-trade result codes and refused subscriber
      // accounts are only released.
      {WM_KROVAN_TRADE_HISTORY_RETURN, &TRoteamentoManager::ProcessTradeHistory},
      {WM_KROVAN_TRADE_CHECKSUM_RETURN, &TRoteamentoManager::ProcessTradeChecksum},
      {WM_KROVAN_EVENT_HISTORY_RETURN, &TRoteamentoManager::ProcessEventHistoryReturn},
      {WM_KROVAN_SUBACCOUNT_RESULT_CODE, &TRoteamentoManager::ProcessSubAccountResult},
      {WM_KROVAN_RISK_RESULT_CODE, &TRoteamentoManager::ProcessReleasedResult},
      {WM_KROVAN_REJECT_SUBSCRIBER_ACCOUNT, &TRoteamentoManager::ProcessReleasedResult},
      {WM_PERFORMANCE_EDIT_TRADE_RESULT, &TRoteamentoManager::ProcessReleasedResult},
      {WM_KROVAN_RISK_LIMITS_RESULT, &TRoteamentoManager::ProcessRiskLimitsResult},
      {WM_TESOURO_LOGIN_RETURN, &TRoteamentoManager::ProcessTesouroLoginReturn},
      {WM_TESOURO_RESULT_RETURN, &TRoteamentoManager::ProcessTesouroResultReturn},
      {WM_TESOURO_USER_TITLES_RETURN, &TRoteamentoManager::ProcessTesouroUserTitles},
      {WM_TESOURO_INFO, &TRoteamentoManager::ProcessTesouroInfo},
      {WM_TESOURO_USERORDER, &TRoteamentoManager::ProcessTesouroUserOrder},
      {WM_TESOURO_USERORDER_LIST, &TRoteamentoManager::ProcessTesouroUserOrderList},
      {WM_TESOURO_CONNECTION_STATE, &TRoteamentoManager::ProcessTesouroState},
      {WM_KROVAN_ACCOUNT_CHALLENGE_RESULT, &TRoteamentoManager::ProcessAccountChallengeResult},
      {WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT, &TRoteamentoManager::ProcessAccountChallengeInfoResult},
      {WM_SIMRESETACCOUNT_RESULT, &TRoteamentoManager::ProcessSimResetAccountResult},
      // The performance report.
      {WM_PERFORMANCE_HISTORY_RESULT, &TRoteamentoManager::ProcessPerformanceHistoryResult},
      {WM_PERFORMANCE_HISTORY_PROGRESS, &TRoteamentoManager::ProcessPerformanceHistoryProgress},
      {WM_PERFORMANCE_HISTORY_CLEAR, &TRoteamentoManager::ProcessPerformanceHistoryClear},
      {WM_PERFORMANCE_REQUEST_FAILED, &TRoteamentoManager::ProcessPerformanceRequestFailed},
      // Real-time money and simulator rules.
      {WM_KROVAN_REALTIME_BALANCE, &TRoteamentoManager::ProcessRealTimeBalance},
      {WM_ROT_UPDATE_FINANCIAL, &TRoteamentoManager::ProcessUpdateFinancialResult},
      {WM_ROT_BROKERAGE_CHANGED, &TRoteamentoManager::ProcessBrokerageChanged},
      {WM_KROVAN_REALTIME_MARGIN, &TRoteamentoManager::ProcessRealTimeMargin},
      {WM_KROVAN_RISK_SIM_UPDATE_RETURN, &TRoteamentoManager::ProcessSimRiskUpdate},
      {WM_KROVAN_ASSET_RULE_UPDATE_RETURN, &TRoteamentoManager::ProcessSimAssetRuleUpdate},
      {WM_KROVAN_ASSET_GROUPS_UPDATE_RETURN, &TRoteamentoManager::ProcessSimAssetGroupsUpdate},
  };
  const auto found = std::ranges::find(c_arHandlers, id, &TEntry::nID);
  return found == std::end(c_arHandlers) ? nullptr : found->Handler;
}

void TRoteamentoManager::ReportBackOfficeAccountMissing(std::string_view strStatistic,
                                                        const std::string& strErrorLine) const {
  SendStatistic(TVelmarStatisticType::stRotAccountNotFound, strStatistic,
                std::to_string(m_BrokerStates.AccountListProcessed()),
                std::to_string(m_BrokerStates.AccountListTotal()));
  AppendLogError(strErrorLine);
}

// Queued answers about accounts.

void TRoteamentoManager::ProcessBackOfficeAccountDesc(TMessage&) {
  TQueueRunReport run;
  DrainQueue(m_HandOver.m_lstBackOfficeAccDesc, run, [&](TBackOfficeAccountDescCell& cell) {
    TCorretora* broker = FindOrCreateBroker(cell.nBrokerID);
    const std::string& id = cell.Account.strAccountID;
    TRoteamentoAccount* account = broker ? broker->GetAccountByID(id, false, "") : nullptr;
    if (!account) {
      ReportBackOfficeAccountMissing(
          "ProcessBackOfficeAccountDesc",
          fmt::format("TRoteamentoManager.ProcessBackOfficeAccountDesc : AccountNotFound : BrokerID={} Conta={}",
                      cell.nBrokerID, id));
      run.strMissing += " AccountID" + id;
      return;
    }
    if (account->UpdateBackOfficeDefinition(cell.Account)) m_Subscribers.NotifyAccountInfoChange(broker, account);
  });
  run.Report(this, "TRoteamentoManager.ProcessBackOfficeAccountDesc : Error=");
}

void TRoteamentoManager::ProcessBackOfficeAccountLeverages(TMessage&) {
  TQueueRunReport run;
  DrainQueue(m_HandOver.m_lstBackOfficeAccLeverage, run, [&](TBrokerCell<BackOfficeAccountLeverage>& cell) {
    const BackOfficeAccountLeverage& leverage = cell.Record;
    TCorretora* broker = FindOrCreateBroker(leverage.nBrokerID);
    TRoteamentoAccount* account = broker ? broker->GetAccountByID(leverage.strAccountID, false, "") : nullptr;
    if (!account) {
      ReportBackOfficeAccountMissing(
          "ProcessBackOfficeAccountLeverages",
          fmt::format("TRoteamentoManager.ProcessBackOfficeAccountLeverages : AccountNotFound : BrokerID={} Conta={}",
                      leverage.nBrokerID, leverage.strAccountID));
      run.strMissing += fmt::format(" AccountID={} BrokerID={}", leverage.strAccountID, leverage.nBrokerID);
      return;
    }
    if (account->UpdateBackOfficeLeverages(&leverage)) m_Subscribers.NotifyPositionChange(broker, nullptr, account);
  });
  run.Report(this, "TRoteamentoManager.ProcessBackOfficeAccountLeverages : Error=");
}

void TRoteamentoManager::ProcessBackOfficeAccountExposure(TMessage&) {
  TQueueRunReport run;
  DrainQueue(m_HandOver.m_lstBackOfficeAccExposure, run, [&](TBrokerCell<TAccountExposure>& cell) {
    const TAccountExposure& exposure = cell.Record;
    TCorretora* broker = FindOrCreateBroker(exposure.nBrokerID);
    TRoteamentoAccount* account = broker ? broker->GetAccountByID(exposure.strAccountID, false, "") : nullptr;
    if (!account) {
      ReportBackOfficeAccountMissing(
          "ProcessBackOfficeAccountExposure",
          fmt::format("TRoteamentoManager.ProcessBackOfficeAccountExposure : AccountNotFound : BrokerID={} Account={}",
                      exposure.nBrokerID, exposure.strAccountID));
      run.strMissing += " AccountID" + exposure.strAccountID;
      return;
    }
    if (exposure.UtilizationType == 0) {
      account->UpdateAccountCredit(&exposure);
    } else if (exposure.UtilizationType == 1) {
      account->UpdateAccountMargin(&exposure);
    } else {
      run.strErrors += fmt::format("Account Utilization Unknown:  BrokerID={} Account={}", exposure.nBrokerID,
                                   exposure.strAccountID);
    }
    m_Subscribers.NotifyTarnisExposureChange(broker, account);
  });
  run.Report(this, "TRoteamentoManager.ProcessBackOfficeAccountExposure : Error=");
}

// The broker and account of an outside statement are those of its first item.
void TRoteamentoManager::ProcessBackOfficeTarnisExtrato(TMessage&) {
  TQueueRunReport run;
  DrainQueue(m_HandOver.m_lstTarnisExtrato, run, [&](TBrokerCell<std::vector<KrovanTarnisExtrato>>& cell) {
    const std::vector<KrovanTarnisExtrato>& items = cell.Record;
    TCorretora* broker = items.empty() ? nullptr : FindOrCreateBroker(items.front().nBrokerID);
    const std::string accountID = items.empty() ? std::string() : items.front().strAccount;
    TRoteamentoAccount* account = broker ? broker->GetAccountByID(accountID, false, "") : nullptr;
    if (!account) {
      ReportBackOfficeAccountMissing(
          "ProcessBackOfficeTarnisExtrato",
          fmt::format("TRoteamentoManager.ProcessBackOfficeTarnisExtrato : AccountNotFound : BrokerID={} Conta={} "
                      "CorretoraIsNil={}",
                      items.empty() ? 0 : items.front().nBrokerID, accountID, BoolToLogText(broker == nullptr)));
      return;
    }
    account->UpdateTarnisExtrato(&items);
    m_Subscribers.NotifyAccountInfoChange(broker, account);
  });
  run.Report(this, "TRoteamentoManager.ProcessBackOfficeTarnisExtrato : Error=");
}

void TRoteamentoManager::ProcessBackOfficeTags(TMessage&) {
  TQueueRunReport run;
  DrainQueue(m_HandOver.m_lstBackOfficeGeneric, run, [&](TBrokerCell<TAccountBackOfficeTags>& cell) {
    const TAccountBackOfficeTags& tags = cell.Record;
    TCorretora* broker = FindOrCreateBroker(tags.nBrokerID);
    TRoteamentoAccount* account = broker ? broker->GetAccountByID(tags.strAccountID, false, "") : nullptr;
    if (!account) {
      ReportBackOfficeAccountMissing(
          "ProcessBackOfficeTags",
          fmt::format("TRoteamentoManager.ProcessBackOfficeTags : AccountNotFound : BrokerID={} Account={}",
                      tags.nBrokerID, tags.strAccountID));
      run.strMissing += " AccountID" + tags.strAccountID;
      return;
    }
    account->UpdateAccountBackOfficeTags(&tags);
    m_Subscribers.NotifyAccountInfoChange(broker, account);
  });
  run.Report(this, "TRoteamentoManager.ProcessBackOfficeTags : Error=");
}

// Position configuration and mode.

void TRoteamentoManager::ProcessAddAccountConfig(TMessage& Message) {
  const auto config = Message.Take<TPositionAccoutConfig>();
  if (config.ResultCode != TMessageResultCode::mrcAccepted) return;
  TCorretora* broker = FindOrCreateBroker(config.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(config.strAccountID, false, "") : nullptr;
  if (!account) {
    AppendLogError("TRoteamentoManager.ProcessAddAccountConfig : AccountNotFound : BrokerID={} Conta={}",
                   config.nBrokerID, config.strAccountID);
    return;
  }
  if (account->UpdateBackOfficeAccountConfig(config)) m_Subscribers.NotifyPositionChange(broker, nullptr, account);
}

void TRoteamentoManager::ProcessAddPositionMode(TMessage& Message) {
  const auto mode = Message.Take<TPositionModeRequest>();
  if (mode.ResultCode != TMessageResultCode::mrcAccepted) return ReportToHost(mode.strMessage);
  TCorretora* broker = FindOrCreateBroker(mode.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(mode.strAccountID, false, "") : nullptr;
  if (!account) {
    AppendLogError("TRoteamentoManager.ProcessAddPositionMode : AccountNotFound : BrokerID={} Conta={}", mode.nBrokerID,
                   mode.strAccountID);
    return;
  }
  if (account->UpdateBackOfficePositionMode(mode)) m_Subscribers.NotifyPositionChange(broker, nullptr, account);
}

// Answers handed over one by one: notes, statements and earnings go to the listeners as they came.

void TRoteamentoManager::ProcessBackOfficeNotasListReturn(TMessage& Message) {
  const auto list = Message.Take<KrovanNotasListReturnRec>();
  TCorretora* broker = FindOrCreateBroker(list.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(list.strAccountID, false, "") : nullptr;
  if (!account) {
    return ReportBackOfficeAccountMissing(
        "ProcessBackOfficeNotasListReturn",
        fmt::format(
            "TRoteamentoManager.ProcessBackOfficeNotasListReturn : Error : AccountNotFound BrokerID={} Conta={}",
            list.nBrokerID, list.strAccountID));
  }
  m_Subscribers.NotifyNotasList(broker, list, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeNotasListReturn : BrokerID={} Conta={} MessageID={}",
                      list.nBrokerID, list.strAccountID, list.nMessageID);
}

void TRoteamentoManager::ProcessBackOfficeExtratoCCReturn(TMessage& Message) {
  const auto statement = Message.Take<TKrovanExtratoCCReturnRec>();
  TCorretora* broker = FindOrCreateBroker(statement.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(statement.strAccountID, false, "") : nullptr;
  if (!account) {
    return ReportBackOfficeAccountMissing(
        "ProcessBackOfficeExtratoCCReturn",
        fmt::format(
            "TRoteamentoManager.ProcessBackOfficeExtratoCCReturn : Error : AccountNotFound BrokerID={} Conta={}",
            statement.nBrokerID, statement.strAccountID));
  }
  m_Subscribers.NotifyExtratoCC(broker, statement, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeExtratoCCReturn : BrokerID={} Conta={} Data={} MessageID={}",
                      statement.nBrokerID, statement.strAccountID, DateToStr(statement.dtDateStart),
                      statement.nMessageID);
}

void TRoteamentoManager::ProcessBackOfficeProventosReturn(TMessage& Message) {
  const auto earnings = Message.Take<KrovanProventosReturnRec>();
  TCorretora* broker = FindOrCreateBroker(earnings.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(earnings.strAccountID, false, "") : nullptr;
  if (!account) {
    return ReportBackOfficeAccountMissing(
        "ProcessBackOfficeProventosReturn",
        fmt::format(
            "TRoteamentoManager.ProcessBackOfficeProventosReturn : Error : AccountNotFound BrokerID={} Conta={}",
            earnings.nBrokerID, earnings.strAccountID));
  }
  m_Subscribers.NotifyProventos(broker, earnings, account);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeProventosReturn : BrokerID={} Conta={} MessageID={}",
                      earnings.nBrokerID, earnings.strAccountID, earnings.nMessageID);
}

// A note answer tells the listeners once per exchange list, futures first, each dated by its first note.
void TRoteamentoManager::ProcessBackOfficeNotasReturn(TMessage& Message) {
  auto notes = Message.Take<KrovanNotasReturnRec>();
  TCorretora* broker = FindOrCreateBroker(notes.nBrokerID);
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(notes.strAccountID, false, "") : nullptr;
  if (!account) {
    return ReportBackOfficeAccountMissing(
        "ProcessBackOfficeNotasReturn",
        fmt::format("TRoteamentoManager.ProcessBackOfficeNotasReturn : Error : AccountNotFound BrokerID={} Conta={}",
                    notes.nBrokerID, notes.strAccountID));
  }
  const auto tell = [&](std::uint8_t nBolsa, TDateTime dtFirst) {
    notes.dtDate = dtFirst;
    notes.nBolsa = nBolsa;
    m_Subscribers.NotifyNotaCorretagem(broker, notes, account);
    AppendLogRoteamento(
        "TRoteamentoManager.ProcessBackOfficeNotasReturn : BrokerID={} Conta={} Bolsa={} Data={} "
        "MessageID={}",
        notes.nBrokerID, notes.strAccountID, BolsaToStr(nBolsa), DateToStr(dtFirst), notes.nMessageID);
  };
  if (!notes.lstBMFNotas.empty()) tell('F', notes.lstBMFNotas.front().dtDate);
  if (!notes.lstBovespaNotas.empty()) tell('B', notes.lstBovespaNotas.front().dtDate);
  if (notes.lstBMFNotas.empty() && notes.lstBovespaNotas.empty()) {
    m_Subscribers.NotifyNotaCorretagem(broker, KrovanNotasReturnRec{}, account);
    AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeNotasReturn : BrokerID={} Conta={} ERROR", notes.nBrokerID,
                        notes.strAccountID);
  }
}

// Balances: a burst is handled in batches, and a balance whose account is missing waits for it.
void TRoteamentoManager::ProcessBackOfficeBalanceReturn(TMessage&) {
  TLockedQueue<KrovanBalanceReturnMsgRec>& queue = m_HandOver.m_lstBackOfficeReturn;
  // Half of the queue, an odd count's half going to the even neighbour, but at least the batch minimum.
  const std::size_t half = queue.Count() / 2;
  std::int64_t budget = static_cast<std::int64_t>(std::max(c_nMinBalanceBatch, half + (half % 2)));
  std::string errors;
  while (std::optional<KrovanBalanceReturnMsgRec> item = queue.Get()) {
    Guarded(
        [&] {
          KrovanBalanceReturnRec& balance = item->Balance;
          TCorretora* broker = FindOrCreateBroker(item->nBrokerID);
          TRoteamentoAccount* account = broker ? broker->GetAccountByID(balance.strClientCode, false, "") : nullptr;
          if (!account) {
            LogStructured(
                "TRoteamentoManager.ProcessBackOfficeBalanceReturn: [AccountNotFound] | BrokerID=%d "
                "AccountID=%s",
                {item->nBrokerID, balance.strClientCode}, {}, TLogLevel::llError);
            const std::uint64_t key = CalcAccountHashKey(item->nBrokerID, balance.strClientCode, 0);
            m_ParkedResults.m_dctPendingFinancialBalance.AddOrSetValue(key, std::move(*item));
            return;
          }
          if (TRoteamentoAccountPosition* position = account->Position()) position->UpdateAccountBalance(balance);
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
          m_Subscribers.NotifyFinancialBalance(broker, balance, account);
        },
        [&](const std::string& error) { errors += " " + error; });
    if (--budget < 0) {
      SafePostMessage(GetHandle(), queue.MessageID());
      break;
    }
  }
  if (!errors.empty()) {
    TExceptionObject::SilentException(this, "TRoteamentoManager.ProcessBackOfficeBalanceReturn : Error=" + errors);
  }
}

// The result of a back-office request: a leverage change that waits for it, the last transfer, or anything else.
void TRoteamentoManager::ProcessBackOfficeMsgResult(TMessage& Message) {
  const auto result = Message.Take<KrovanBackOfficeMsgResultRec>();
  TCorretora* broker = FindOrCreateBroker(result.nBrokerID);
  TRoteamentoAccount* account =
      broker ? broker->GetAccountByID(result.strAccountID, true, "TRoteamentoManager.ProcessBackOfficeMsgResult")
             : nullptr;
  const TLeverageChangeRequest* request =
      broker ? broker->BackOfficeResults().FindLeverageRequest(result.nMessageID) : nullptr;
  if (request) {
    if (result.ResultCode == TMessageResultCode::mrcAccepted) {
      if (!account)
        account = broker->GetAccountByID(request->strAccountID, true, "TRoteamentoManager.ProcessBackOfficeMsgResult");
      if (account) {
        bool changed = StoreRequestedLeverages(*account, *request);
        const TTModeConfigInfo current = account->GetModeTickerConfig(request->AssetID, 0);
        changed = account->AddPositionTickerConfig(request->AssetID, request->mtMargin, true, current.pmPositionMode) ||
                  changed;
        if (changed) m_Subscribers.NotifyPositionChange(broker, nullptr, account);
      }
      broker->BackOfficeResults().RemoveLeverageRequest(result.nMessageID);
    } else if (result.ResultCode == TMessageResultCode::mrcNeedUpdateFromServer) {
      broker->RiskRequests().SendAccountPositionConfigRequest(request->strAccountID, request->AssetID.nBolsa,
                                                              request->AssetID.strTicker);
    } else if (IsRejection(result.ResultCode)) {
      ReportToHost(result.strMessage);
    }
  } else if (broker && result.nMessageID == broker->LastTransferMessage()) {
    if (IsRejection(result.ResultCode)) ReportToHost(result.strMessage);
  } else {
    m_Subscribers.NotifyBackOfficeMsgResult(broker, result, account);
  }
  AppendLogRotOptional("TRoteamentoManager.ProcessBackOfficeMsgResult : BrokerID={} Conta={} Code={} MessageID={}",
                       result.nBrokerID, result.strAccountID, ToString(result.ResultCode), result.nMessageID);
}

// Broker-level answers.

void TRoteamentoManager::ProcessBackOfficeDesc(TMessage& Message) {
  const auto [nBrokerID, desc] = Message.Take<std::int32_t, BackOfficeDesc>();
  if (TCorretora* broker = FindOrCreateBroker(nBrokerID); broker && broker->UpdateBackOfficeDefinition(desc)) {
    m_Subscribers.NotifyBrokerChanged(broker);
  }
  m_BrokerStates.UpdateShowBackoffice();
}

void TRoteamentoManager::ProcessBackOfficeCorretagemReturn(TMessage& Message) {
  const auto report = Message.Take<KrovanCorretagemReturnRec>();
  TCorretora* broker = FindOrCreateBroker(report.nBrokerID);
  m_Subscribers.NotifyRelCorretagem(broker, report);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeCorretagemReturn : BrokerID={} MessageID={}",
                      report.nBrokerID, report.nMessageID);
}

void TRoteamentoManager::ProcessBackOfficeBrokerInfoReturn(TMessage& Message) {
  const auto info = Message.Take<TKrovanBrokerInfoReturnRec>();
  TCorretora* broker = FindOrCreateBroker(info.nBrokerID);
  m_Subscribers.NotifyBrokerInfo(broker, info);
  AppendLogRoteamento("TRoteamentoManager.ProcessBackOfficeBrokerInfoReturn : BrokerID={} MessageID={}", info.nBrokerID,
                      info.nMessageID);
}

// Exchange limits: without the optional API layer the results and values only reach the host as texts.

void TRoteamentoManager::ProcessExchangeLimitReturn(TMessage& Message) {
  ReportToHost(Message.Take<KrovanAccountExchangeLimitResultRec>().strMessage);
}

void TRoteamentoManager::ProcessGetExchangeLimitReturn(TMessage& Message) {
  ReportToHost(Message.Take<TKrovanAccountExchangeLimitValueResult>().strMessage);
}

void TRoteamentoManager::ProcessExchangeLimitSummary(TMessage& Message) {
  [[maybe_unused]] const auto released = Message.Take<TKrovanAccountExchangeLimitSummary>();
}

void TRoteamentoManager::ProcessExchangeLimitTerms(TMessage& Message) {
  [[maybe_unused]] const auto released = Message.Take<TKrovanAccountExchangeLimitTermsResultRec>();
}

}  // namespace velmar
