// What an order asks of the account that holds it: who the account is, its currency, what it admits, its brokerage
// rules, the snapshot that its history keeps of the order while it rebuilds the day's orders, and the data loader. The
// account makes the one object that answers for all its orders and hands it to each order that it makes. Read where
// the order is: on the connector thread, and for its texts on the host's threads under the orders' data lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/list_map.h"
#include "model/market/asset_types.h"
#include "model/routing/account_enums.h"
#include "model/routing/broker_records.h"
#include "platform/date_time.h"

namespace velmar {

class TBaseDataLoader;
class TUnansweredRequests;

// The quantity, price and queue time of an order being restored, by client order id.
struct TOrderRestoreSnapshot {
  std::int64_t nQtd = 0;
  double dPrice = 0;
  TDateTime dtLastQueueEvent = 0;
};

class IOrderServices {
 public:
  // The account: its broker, the broker's feed and agent, its id and holder, and the holder of one of its
  // sub-accounts, empty when it has no such sub-account.
  virtual std::int32_t BrokerID() const = 0;
  virtual std::uint8_t FeedID() const = 0;
  virtual std::int32_t AgentID() const = 0;
  virtual const std::string& AccountID() const = 0;
  virtual const std::string& Titular() const = 0;
  virtual std::string SubTitular(const std::string& strSubAccountID) const = 0;
  // The account's id and holder as the host's callbacks show them.
  virtual const std::shared_ptr<const std::u16string>& WideAccountID() const = 0;
  virtual const std::shared_ptr<const std::u16string>& WideTitular() const = 0;
  virtual TUserType UserType() const = 0;
  virtual bool BrokerIsTest() const = 0;
  // The account's currency, as its byte and as its code text, and the currency in which its broker shows values.
  virtual std::uint8_t AccountCurrency() const = 0;
  virtual std::string AccountCurrencyText() const = 0;
  virtual std::string CurrencyViewText() const = 0;
  // Whether a stop price may be changed on that exchange, and the protocol version of the account's orders.
  virtual bool CanEditStopPrice(std::uint8_t nBolsa) const = 0;
  virtual std::uint8_t ProtocolVersion() const = 0;
  // The brokerage rules: by kind of asset for Bovespa, Ivrandel and the crypto exchanges, by ticker prefix for BM&F.
  virtual const TListMap<TAtivoType, TBrokerageDesc>& BrokerageBovespa() const = 0;
  virtual const TListMap<TAtivoType, TBrokerageDesc>& BrokerageIVRANDEL() const = 0;
  virtual const TListMap<TAtivoType, TBrokerageDesc>& BrokerageCripto() const = 0;
  virtual const TListMap<std::string, TBrokeragePrefixDesc>& BrokerageBMF() const = 0;
  // Null when the account's history keeps no snapshot of that order.
  virtual const TOrderRestoreSnapshot* FindRestoreSnapshot(const std::string& strClOrdID) const = 0;
  // The data loader, null while the start-up has published none.
  virtual TBaseDataLoader* DataLoader() const = 0;
  // Where the orders count their requests that the routing server has not answered yet, for the orders' life.
  virtual TUnansweredRequests* UnansweredRequests() const = 0;

 protected:
  ~IOrderServices() = default;
};

}  // namespace velmar
