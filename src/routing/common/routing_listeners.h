// The listeners of the routing manager: how the rest of the platform learns of service states, accounts, orders,
// positions, back-office and risk results. They are called on the connector thread, with the engine lock held; the
// manager does not own them, and each removes itself before it goes. A listener whose call throws is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_enums.h"
#include "model/routing/position_enums.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
class TRoteamentoGroupAccount;
class TRoteamentoOrder;
class TWalletPosition;
struct KrovanAccountExchangeLimitResultRec;
struct KrovanBackOfficeMsgResultRec;
struct KrovanBalanceReturnRec;
struct KrovanCorretagemReturnRec;
struct KrovanNotasListReturnRec;
struct KrovanNotasReturnRec;
struct KrovanOrderEventRec;
struct KrovanProventosReturnRec;
struct KrovanReportPerformance;
struct StrategyResultRec;
struct TKrovanAccountExchangeLimitSummary;
struct TKrovanAccountExchangeLimitTermsResultRec;
struct TKrovanAccountExchangeLimitValueResult;
struct TKrovanBrokerInfoReturnRec;
struct TKrovanExtratoCCReturnRec;
struct TVelmarRiskInner;

// What every listener is, so that one list can hold listeners of several interfaces and ask each what it offers.
class IRoutingListener {
 protected:
  virtual ~IRoutingListener() = default;
};

// The broker may be null where the notification says so; a null account stands for all accounts of the broker.
class IRoteamentoNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnConnectionStateChange(TCorretora* Corretora, TBrokerConnectionState State,
                                       TBrokerConnectionService Service) = 0;
  virtual void OnAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void OnOrderChange(TCorretora* Corretora, TRoteamentoAccount* Account, TOrderUpdateType UpdateType,
                             TRoteamentoOrder* Order) = 0;
  virtual void OnOrderListChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void OnOrderEventListChange(TCorretora* Corretora, TRoteamentoAccount* Account,
                                      const std::vector<KrovanOrderEventRec>& Events, TRoteamentoOrder* Order) = 0;
  virtual void OnPasswordChange(TAuthResult LoginResult, bool bSave, const std::string& Text) = 0;
  virtual void OnGHPInfoChange(TCorretora* Corretora) = 0;
};

class IBrokerManagerNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnBrokerDeleted(TCorretora* Corretora) = 0;
  virtual void OnBrokerAccountListChanged(TCorretora* Corretora, bool bChanged) = 0;
  virtual void OnBrokerChanged(TCorretora* Corretora) = 0;
};

class IAccountManagerNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnAccountTradeHistory(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
};

// What the order-event alarms are besides listeners: order notifications pass them over unless asked not to.
class IRoutingAlarmListener : public virtual IRoutingListener {};

// The copy-trading service.
class ISarvellStateNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnSarvellStateChange(TBrokerConnectionState State) = 0;
};

// Routing-password results. Password is the digest that was checked.
class IRotAuthNotifiable : public virtual IRoutingListener {
 public:
  virtual void AuthResult(std::uint8_t Result, const std::string& Password) = 0;
};

class ISubAccountNotifiable : public virtual IRoutingListener {
 public:
  virtual void SubAccountList(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void SubAccountPlan(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void SubAccountGroup(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void SubAccountBrokerage(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
};

// Asset is the position's asset, or null for all of them.
class IFinancialNotifiable : public virtual IRoutingListener {
 public:
  // frcType says which results changed; bUpdateBrokerage that the brokerage was recomputed with them. Asset is null
  // when every asset of the account may have changed.
  virtual void FinancialResultChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                                     TFinancialResultChangeType frcType, bool bUpdateBrokerage,
                                     const TAssetIdentifier* Asset) = 0;
};

class IBackOfficeNotifiable : public virtual IRoutingListener {
 public:
  virtual void BackOfficeMsgResult(TCorretora* Corretora, TRoteamentoAccount* Account,
                                   const KrovanBackOfficeMsgResultRec& Result) = 0;
  virtual void AccountInfoChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account) = 0;
  // Asset is null when all the account's positions may have changed.
  virtual void PositionChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                              const TAssetIdentifier* Asset) = 0;
  virtual void NotaCorretagem(TCorretora* Corretora, TRoteamentoAccount* Account, const KrovanNotasReturnRec& Note) = 0;
  virtual void NotasList(TCorretora* Corretora, TRoteamentoAccount* Account, const KrovanNotasListReturnRec& List) = 0;
  virtual void ExtratoCC(TCorretora* Corretora, TRoteamentoAccount* Account,
                         const TKrovanExtratoCCReturnRec& Statement) = 0;
  virtual void FinancialBalance(TCorretora* Corretora, TRoteamentoAccount* Account,
                                const KrovanBalanceReturnRec& Balance) = 0;
  virtual void PrevisaoProventos(TCorretora* Corretora, TRoteamentoAccount* Account,
                                 const KrovanProventosReturnRec& Earnings) = 0;
  virtual void RelatorioCorretagem(TCorretora* Corretora, const KrovanCorretagemReturnRec& Report) = 0;
};

class IBackOfficeBrokerInfoNotifiable : public IBackOfficeNotifiable {
 public:
  virtual void BrokerInfo(TCorretora* Corretora, const TKrovanBrokerInfoReturnRec& Info) = 0;
};

class IExchangeLimitNotifiable : public virtual IRoutingListener {
 public:
  virtual void AccountExchangeLimit(TCorretora* Corretora, TRoteamentoAccount* Account,
                                    const KrovanAccountExchangeLimitResultRec& Result) = 0;
  virtual void AccountExchangeLimitValue(TCorretora* Corretora, TRoteamentoAccount* Account,
                                         const TKrovanAccountExchangeLimitValueResult& Result) = 0;
  virtual void ExchangeLimitSummary(TCorretora* Corretora, const TKrovanAccountExchangeLimitSummary& Summary) = 0;
  virtual void ExchangeLimitTerms(TCorretora* Corretora, const TKrovanAccountExchangeLimitTermsResultRec& Terms) = 0;
};

class IGroupNotifiable : public virtual IRoutingListener {
 public:
  // A group was created; the manager does not call it.
  virtual void OnGroupCreated(TRoteamentoGroupAccount* Group) = 0;
  virtual void OnGroupChange(TRoteamentoGroupAccount* Group) = 0;
  virtual void OnGroupListChanged() = 0;
  virtual void OnGroupRenamed(TRoteamentoGroupAccount* Group, const std::string& OldName) = 0;
};

class IOptionsPositionNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnUpdateFull() = 0;
};

class IRiskNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnRiskInfoMargemChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void OnRiskAccountChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void OnRiskGroupChange(TCorretora* Corretora) = 0;
  virtual void OnRiskZeroingMonitorChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
};

class IReportNotifiable : public virtual IRoutingListener {
 public:
  // bCleared: the server dropped the account's reports; OperationID names the operation that changed.
  virtual void OnReportUpdate(TRoteamentoBasicAccount* Account, bool bCleared, std::int64_t OperationID) = 0;
  virtual void OnWalletReportUpdate(TWalletPosition* Position, const KrovanReportPerformance& Report,
                                    std::int64_t Value) = 0;
  virtual void OnReportProgressUpdate(std::int32_t Progress, std::int64_t MessageID) = 0;
};

class IRiskLimitsNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnRiskLimitsUpdate(TRoteamentoAccount* Account) = 0;
};

class IVelmarRiskInnerNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnVelmarRiskInnerInfoChange(TCorretora* Corretora, const TVelmarRiskInner& Info) = 0;
  virtual void OnVelmarRiskInnerSummaryChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
};

class IRoteamentoAccountExposureNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnAccountMarginChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
  virtual void OnAccountBalanceChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
};

class IRoteamentoTarnisExposureNotifiable : public virtual IRoutingListener {
 public:
  virtual void OnTarnisExposureChange(TCorretora* Corretora, TRoteamentoAccount* Account) = 0;
};

class IRoteamentoStrategyNotibiable : public virtual IRoutingListener {
 public:
  virtual void OnOCOStrategyResult(const StrategyResultRec& Result) = 0;
};

}  // namespace velmar
