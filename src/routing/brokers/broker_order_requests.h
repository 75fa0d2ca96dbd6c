// The broker's order entry: a new order, a change, a cancel and an OCO strategy for an open position. Each request
// comes from the routing manager, on the connector thread or inside an export under the order-entry lock, and
// returns at once: nothing here waits for a disk, the registry or a log file. A refusal answers null or -1 with the
// user's text in strMessage, and sends nothing. The order belongs to its account.
#pragma once

#include <cstdint>
#include <string>

#include "model/routing/order_enums.h"

namespace velmar {

class TCorretora;
class TMessage;
class TRoteamentoOrder;
struct CancelOrderRec;
struct ChangeOrderRec;
struct KrovanNewOrderRec;
struct SendOrderRec;
struct StrategyPositionRec;
struct TPriceInfo;

class TBrokerOrderRequests {
 public:
  explicit TBrokerOrderRequests(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerOrderRequests(const TBrokerOrderRequests&) = delete;
  TBrokerOrderRequests& operator=(const TBrokerOrderRequests&) = delete;

  TRoteamentoOrder* SendOrder(const SendOrderRec& OrderRec, std::string& strMessage, const TPriceInfo* pPriceInfo);
  std::int64_t SendOrderChange(const ChangeOrderRec& coOrderRec, std::string& strMessage);
  std::int64_t SendCancel(const CancelOrderRec& coOrderRec, std::string& strMessage);
  std::int64_t SendCancel(const std::string& strAccountID, const std::string& strClOrdID,
                          const std::string& strPassword, TOrderOrigin ostOrderSource, const std::string& strOperatorID,
                          std::int64_t nWalletID, std::string& strMessage);
  // An OCO strategy for the open position that the request names; true when it was sent.
  bool AddOCOToPosition(StrategyPositionRec& OCOPosition, std::string& strMessage);

 private:
  // A new order, after the connection and account checks: the gain and loss of its OCO definition and a wallet's risk
  // rules; its routing log line; and the post to the hub, with its OCO definition when the asset takes one. The
  // record is made inside the message that carries it to the hub, which goes as it is when it has no OCO definition.
  bool PassesNewOrderRules(const SendOrderRec& request, std::string& strMessage) const;
  void LogNewOrder(const SendOrderRec& request, const KrovanNewOrderRec& record, int nDigits, bool bOCOSupport) const;
  void PostNewOrder(const SendOrderRec& request, TRoteamentoOrder& order, TMessage&& message, bool bOCOSupport);

  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
