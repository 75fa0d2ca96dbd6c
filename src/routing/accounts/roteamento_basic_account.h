// What an account and a sub-account of a broker share: identity and description, the order and trade lists, order
// admission, exposure and back-office values, the trading date. Lives on the connector thread under the engine lock,
// though the broker's loader threads also construct accounts; the broker owns its accounts, an account its
// sub-accounts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/account_records.h"
#include "model/routing/back_office_records.h"
#include "model/routing/exposure_records.h"
#include "model/routing/history_records.h"
#include "model/routing/host_records.h"
#include "model/routing/leverage_records.h"
#include "model/routing/order_enums.h"
#include "model/routing/performance_records.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"
#include "routing/accounts/account_broker_facts.h"
#include "routing/accounts/account_display.h"
#include "routing/accounts/account_exposure_state.h"
#include "routing/accounts/account_identity.h"
#include "routing/accounts/account_leverages.h"
#include "routing/accounts/account_open_brokerage.h"
#include "routing/accounts/account_order_admission.h"
#include "routing/accounts/account_order_queries.h"
#include "routing/accounts/account_performance.h"
#include "routing/accounts/account_position_owner.h"
#include "routing/accounts/account_request_state.h"
#include "routing/accounts/account_trading_dates.h"
#include "routing/orders/order_list.h"
#include "routing/positions/account_broker.h"

namespace velmar {

class IAccountServices;
class TCorretora;
class TRoteamentoAccountPosition;
class TRoteamentoOrder;
struct TKrovanExposureUpdate;

class TRoteamentoBasicAccount {
 public:
  using TOrderList = velmar::TOrderList;

  // The definition gives the account's id, holder, user type, currency, exchanges and account and operation types.
  TRoteamentoBasicAccount(IAccountServices& Services, IAccountBroker& Broker, AccountDesc Definition);
  virtual ~TRoteamentoBasicAccount();
  TRoteamentoBasicAccount(const TRoteamentoBasicAccount&) = delete;
  TRoteamentoBasicAccount& operator=(const TRoteamentoBasicAccount&) = delete;

  // Process-wide: live accounts of user type utPropOffice or utPropManager.
  static std::int64_t OfficeOrManagerCount();

  // The slots that accounts and sub-accounts answer each their way.
  virtual std::string GetMasterTitular() const;
  virtual std::uint8_t GetMasterCurrency() const;
  virtual TRoteamentoBasicAccount* GetMasterAccount() const;
  virtual void FillRequestStatistics(TAccountRec& Account) const;
  virtual void DateChanged();
  virtual void ClearRequests();
  virtual TLeverageInfo GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const;
  virtual void UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato);
  virtual std::int64_t GetQtdOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                         std::int64_t nWalletID) const = 0;
  virtual bool HasOpensOrders(const TAssetIdentifier& AssetID, bool bOCO, std::uint8_t Side,
                              std::int64_t nWalletID) const;
  virtual std::int64_t GetTotalOpensOrders(const TAssetIdentifier& AssetID, std::uint8_t Side,
                                           std::int64_t nWalletID) const = 0;
  virtual void GetTotalAndQtdOpenOrders(const TAssetIdentifier& AssetID, std::int64_t& nTotal, std::int64_t& nQtdBuy,
                                        std::int64_t& nQtdSell, std::int64_t nWalletID) const = 0;
  virtual bool IsSubAccount() const;
  virtual std::string GetSubAccountID() const;
  virtual std::string GetSubAccountTitular() const;
  virtual bool PopulateOpenPositionAPI(TOpenPositionRec& a_Position) const;
  virtual bool PopulateDailyPositionAPI(TDailyPositionRec& a_Position) const;

  // Identity and description.
  // The description, the host's identifier record, the hash keys and the id as a number.
  TAccountIdentity& Identity() { return m_Identity; }
  const TAccountIdentity& Identity() const { return m_Identity; }
  // What every part of the routing side names the account by.
  const TAccountDescription& GetAccountDescription() const { return m_Identity.GetAccountDescription(); }
  std::int32_t GetCorretoraID() const;
  // The broker's feed, taken when the account is built.
  std::uint8_t FeedID() const { return m_ftFeedID; }
  void SetNomeTitular(const std::string& Value);
  void SetAccountCurrency(std::uint8_t Value);
  // For an account, also records whether it is a challenge account.
  void SetAccountType(TAccountOperationType OperationType, TAccountType AccountType);
  // Keeps the process-wide count of office and manager accounts.
  void SetUserType(TUserType Value);
  void SetAllowExchanges(const std::vector<std::uint8_t>& Value);
  bool GetIsChallenge() const { return m_aotAccountOperationType == TAccountOperationType::aotChallenge; }
  TCorretora& Corretora() const { return m_Broker.Corretora(); }
  // What the broker answers the account: its facts, its settings and the requests that it sends for the account.
  IAccountBroker& Broker() const { return m_Broker; }
  // What the routing layer above answers the account.
  IAccountServices& Services() const { return m_Services; }
  // The broker's feed, name, agent, kind, balance and margin, and its routing settings.
  const TAccountBrokerFacts& BrokerFacts() const { return m_BrokerFacts; }
  // The broker's name, agent, test flag and crypto flag, which are the account's own as well.
  std::string GetCorretoraName() const { return m_BrokerFacts.GetCorretoraName(); }
  std::int32_t AgentID() const { return m_BrokerFacts.AgentID(); }
  bool BrokerIsTest() const { return m_BrokerFacts.BrokerIsTest(); }
  bool IsCripto() const { return m_BrokerFacts.IsCripto(); }
  const std::string& AccountID() const { return m_strAccountID; }
  const std::string& NomeTitular() const { return m_strTitular; }
  TUserType UserType() const { return m_utUserType; }
  std::uint8_t AccountCurrency() const { return m_pcCurrency; }
  const std::vector<std::uint8_t>& AllowExchanges() const { return m_lstAllowExchanges; }
  TAccountType AccountType() const { return m_atAccountType; }
  TAccountOperationType OperationType() const { return m_aotAccountOperationType; }
  TAccountDisplay& Display() { return m_Display; }
  const TAccountDisplay& Display() const { return m_Display; }
  std::string AccCurrencyStr() const;
  // Always false; setting it does nothing.
  bool ActiveServerRisk() const { return false; }

  // Request state, read and written by the owners.
  TAccountRequestState& RequestState() { return m_RequestState; }
  const TAccountRequestState& RequestState() const { return m_RequestState; }

  // Orders. Each list stays sorted: closed orders, then open ones, each group by last update.
  TAccountOrderQueries& OrderQueries() { return m_OrderQueries; }
  const TAccountOrderQueries& OrderQueries() const { return m_OrderQueries; }
  TOrderList& GetTodayOrders() { return m_lstOrdersToday; }
  TOrderList& GetReplayOrders() { return m_lstOrdersReplay; }
  const TOrderList& OrdersToday() const { return m_lstOrdersToday; }
  const TOrderList& OrdersHistory() const { return m_lstOrdersHistory; }
  const TOrderList& OrdersReplay() const { return m_lstOrdersReplay; }
  void ClearAllOrders();
  std::uint32_t Checksum() const { return m_nChecksum; }
  std::uint32_t ChecksumReplay() const { return m_nChecksumReplay; }

  // The account's position, which it owns; null when the broker is not a broker of ours.
  TRoteamentoAccountPosition* Position() const { return m_Position.get(); }
  bool HasAnyOpenPosition() const;
  TAccountOpenBrokerage& OpenBrokerage() { return m_OpenBrokerage; }
  const TAccountOpenBrokerage& OpenBrokerage() const { return m_OpenBrokerage; }

  // Trades.
  const TPositionTradeList& AccountTrades() const { return m_lstTrades; }
  TPositionTradeList& GetAccountTrades() { return m_lstTrades; }

  // Order admission.
  const TAccountOrderAdmission& Admission() const { return m_Admission; }

  // Exposure and back office.
  TAccountExposureState& Exposure() { return m_Exposure; }
  const TAccountExposureState& Exposure() const { return m_Exposure; }

  // The performance report. The master account hands the operations of its sub-accounts on to them.
  TAccountPerformance& Performance() { return m_Performance; }
  const TAccountPerformance& Performance() const { return m_Performance; }
  virtual void HistoryResultReportPerformance(KrovanReportPerformance& History);

  // Leverages and position modes.
  TAccountLeverages& Leverages() { return m_Leverages; }
  const TAccountLeverages& Leverages() const { return m_Leverages; }

  // Trading dates.
  const TAccountTradingDates& TradingDates() const { return m_TradingDates; }

 protected:
  friend class TAccountPositionOwner;

  // What a sub-account adds to the identity. The base needs it while it is built, before the sub-account's own part
  // exists.
  struct TSubAccountIdentity {
    std::string strSubAccountID;
    std::string strSubTitular;
  };

  TRoteamentoBasicAccount(IAccountServices& Services, IAccountBroker& Broker, AccountDesc Definition,
                          std::optional<TSubAccountIdentity> SubAccount);

  // Request state.
  TAccountRequestState m_RequestState;
  std::string m_strTitular;

  // Identity.
  std::optional<TSubAccountIdentity> m_SubAccountIdentity;  // none for an account
  IAccountServices& m_Services;                             // not owned
  IAccountBroker& m_Broker;                                 // not owned
  std::string m_strAccountID;
  std::int32_t m_nCorretoraID = -1;
  std::uint8_t m_ftFeedID = 0;
  TUserType m_utUserType{};
  std::uint8_t m_pcCurrency = 0;
  std::vector<std::uint8_t> m_lstAllowExchanges;  // empty means all
  TAccountType m_atAccountType{};
  TAccountOperationType m_aotAccountOperationType{};
  // Built from the ids above.
  TAccountIdentity m_Identity{*this};
  // Built from the broker and its id above.
  TAccountBrokerFacts m_BrokerFacts{*this};

  // What the account answers its position, and a sub-account's answers of its master's; the position of the account,
  // and the brokerage of its open operations.
  TAccountPositionOwner m_PositionOwner{*this};
  std::unique_ptr<TRoteamentoAccountPosition> m_Position;
  TAccountOpenBrokerage m_OpenBrokerage{*this};

  // Orders and trades.
  TOrderList m_lstOrdersToday;
  TOrderList m_lstOrdersHistory;
  TOrderList m_lstOrdersReplay;
  TPositionTradeList m_lstTrades;
  std::uint32_t m_nChecksum = 0;
  std::uint32_t m_nChecksumReplay = 0;
  bool m_bRestoreOrders = false;
  bool m_bRestoreTrades = false;

  // Performance report.
  TAccountPerformance m_Performance{*this};

  // Assets, leverages and position modes.
  std::set<std::string> m_lstAssets;
  TAccountLeverages m_Leverages{*this};

  // Display.
  TAccountDisplay m_Display{*this};

  // Exposure and back office.
  TAccountExposureState m_Exposure;

  // Trading dates.
  TAccountTradingDates m_TradingDates{*this};

  // Order admission.
  TAccountOrderAdmission m_Admission{*this};

  // The lookup of the orders and trades above.
  TAccountOrderQueries m_OrderQueries{*this};
};

}  // namespace velmar
