// What an account, its sub-accounts and its position ask of the broker that owns the account: its facts (identity,
// kind, what it offers and the state of its connection), its routing settings, and the requests that it sends for the
// account. The broker makes the one object that answers and hands it to each account that it makes; an account hands
// it to its sub-accounts and its position, and a wallet's position, which no broker owns, finds that of its broker
// through its position's services. On the connector thread, under the engine lock; order admission also asks on the
// order-entry thread, and the broker's loader threads build accounts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/order_enums.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "platform/date_time.h"

namespace velmar {

class IPositionAccount;
class IResultDisplaySettings;
class TCorretora;
class TRotConfigManager;
class TRotSessionValues;
class TRoteamentoAccount;
class TRoteamentoBasicAccount;
struct TVelmarRiskInner;

class IAccountBroker {
 public:
  // The broker itself, as the listeners of its accounts' orders and results are told of it.
  virtual TCorretora& Corretora() const = 0;
  // The routing settings; null when the start-up could not make them.
  virtual TRotConfigManager* Settings() const = 0;
  // What the results and values read of those settings; null without them.
  virtual const IResultDisplaySettings* ResultDisplay() const = 0;
  // The values that the routing settings keep for the session; null without settings.
  virtual TRotSessionValues* SessionValues() const = 0;
  // Whether the settings show the trades on the chart; false without settings.
  virtual bool GraphicTrades() const = 0;

  // Identity and kind.
  virtual std::int32_t CorretoraID() const = 0;
  virtual std::uint8_t FeedID() const = 0;
  virtual const std::string& Nome() const = 0;
  virtual const std::string& NomeCompleto() const = 0;
  virtual std::int32_t AgentID() const = 0;
  virtual bool IsTest() const = 0;
  virtual bool IsSimulator() const = 0;
  virtual bool IsMocked() const = 0;
  // The version of the routing connection, which decides how the accounts' order checksums are made.
  virtual std::uint8_t ProtocolVersion() const = 0;
  // Whether the account of that id is one of the broker's new test accounts.
  virtual bool IsNewTestAccount(const std::string& strAccountID) const = 0;
  // The live account or sub-account of that id; null when there is none.
  virtual TRoteamentoBasicAccount* FindAccount(const std::string& strAccountID,
                                               const std::string& strSubAccountID) const = 0;
  // What that live account or sub-account answers its position; null when there is none.
  virtual IPositionAccount* FindPositionAccount(const std::string& strAccountID,
                                                const std::string& strSubAccountID) const = 0;

  // The live account of that id; null when there is none. The look-up of an unknown id is logged with Origin.
  virtual TRoteamentoAccount* LookUpAccount(const std::string& strAccountID, std::string_view strOrigin) = 0;

  // What the broker's definition offers.
  virtual bool HasRealTimeBalance() const = 0;
  virtual bool HasRealTimeMargin() const = 0;
  virtual bool HasSwing() const = 0;
  virtual bool HasOCOSupport() const = 0;
  virtual TMarginType MarginAllowed() const = 0;
  virtual TPositionMode PositionAllowed() const = 0;

  // Its order capabilities on an exchange.
  virtual bool CanSendOrder(std::uint8_t nBolsa, TOrderType OrderType) const = 0;
  virtual std::vector<std::pair<std::string, TOrderType>> OrderTypes(std::uint8_t nBolsa) const = 0;
  virtual std::vector<std::pair<std::string, TOrderValidity>> Validities(std::uint8_t nBolsa) const = 0;
  virtual bool HasMarketOrder(std::uint8_t nBolsa) const = 0;
  virtual bool CanEditStop(std::uint8_t nBolsa) const = 0;
  virtual bool HasDayTrade(std::uint8_t nBolsa) const = 0;
  virtual bool IsDayTrade() const = 0;

  // Whether a wallet's zero order may go now, its position last updated at that tick count, or must wait its turn.
  virtual bool CanSendZeroOrderNow(std::int64_t nLastWalletUpdateTime) const = 0;

  // The state of the routing connection, and the tick count of its last change.
  virtual TBrokerConnectionState ConnectionState() const = 0;
  virtual std::int64_t LastConnectionStateTime() const = 0;
  // Where the last consistent order history began.
  virtual TDateTime LastConsistentRequestOrder() const = 0;

  // A message id for a request of the account or wallet, remembered by the broker.
  virtual std::int64_t NewMessageID(const std::string& strAccountID, std::int64_t nWalletID) = 0;
  // The broker finds the account of an answer by the message id of its request.
  virtual void RememberMessageAccount(std::int64_t nMessageID, const std::string& strAccountID) = 0;
  // Cancels an order of the account; the message id of the request, 0 when it was not sent and Message tells why.
  virtual std::int64_t SendCancel(const std::string& strAccountID, const std::string& strClOrdID,
                                  const std::string& strPassword, TOrderOrigin ostOrderSource,
                                  const std::string& strOperatorID, std::int64_t nWalletID,
                                  std::string& strMessage) = 0;
  // Asks for the position configuration of an asset of the account.
  virtual void SendAccountPositionConfigRequest(const std::string& strAccountID, std::uint8_t nBolsa,
                                                const std::string& strTicker) = 0;
  // The server's risk control of an account: its rules, and an action on them.
  virtual bool SendVelmarRiskInnerCreate(const TVelmarRiskInner& RiskInfo) = 0;
  virtual void SendVelmarRiskInnerAction(const TAccountDescription& AccDesc, std::uint8_t Action) = 0;
  // Subscribes to, or drops, the position of a pair asset.
  virtual bool RequestPairPosition(const std::string& strAccountID, const std::string& strSubAccountID,
                                   const std::string& strTicker, std::uint8_t nBolsa, bool bSubscribe) = 0;
  // The pieces of a sub-account plan; true when sent, Message telling why not.
  virtual bool SendSubAccountPlanPrefix(const std::string& strAccountID, const AssetPrefix& Prefix,
                                        std::string& strMessage) = 0;
  virtual bool SendSubAccountPlanAssetList(const std::string& strAccountID, const SubAccountPlanDesc& Plano,
                                           std::string& strMessage,
                                           std::optional<SubAccountPlanListRequest> pRequest) = 0;
  virtual bool ConfigureAndSendAssetClassPacote(const std::string& strAccountID, const SubAccountPlanDesc& Plano,
                                                const SubAccountAsset& pAssetClass, std::string& strMessage) = 0;

 protected:
  ~IAccountBroker() = default;
};

}  // namespace velmar
