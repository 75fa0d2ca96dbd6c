// The broker's position actions: zero, reverse, cancel the orders of an asset or of the whole account, cancel then
// zero. The by-order forms record ordinary orders or cancels in the account and send one request each; the by-action
// forms send one action that the server carries out, and a sent action is remembered so that the same one does not go
// twice while its answer is awaited. They answer at once, and a refusal sends nothing and leaves a text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "platform/date_time.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
class TRoteamentoOrder;
struct CancelOrdersRec;
struct ReverseOrderRec;
struct StrategyDefinitionRec;
struct ZeroOrderRec;
struct TAccountDescription;

class TBrokerPositionActions {
 public:
  explicit TBrokerPositionActions(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerPositionActions(const TBrokerPositionActions&) = delete;
  TBrokerPositionActions& operator=(const TBrokerPositionActions&) = delete;

  // A zero takes from its request the account, password, asset, hedge id, origin, strategy, validity, quantity,
  // price, validity date, position type and route; a reverse takes the same from its own, with its saved or given
  // bracket; a cancel then zero by action takes the bracket of the zero's request.
  TRoteamentoOrder* ZeroPositionByOrder(const ZeroOrderRec& Request, std::string& strMessage);
  bool ZeroPositionByAction(const ZeroOrderRec& Request, std::string& strMessage);
  TRoteamentoOrder* ReversePositionByOrder(const ReverseOrderRec& Request, std::string& strMessage);
  bool ReversePositionByAction(const ReverseOrderRec& Request, std::string& strMessage);
  bool CancelThenZeroPositionByAction(const ZeroOrderRec& Request, std::string& strMessage);
  bool CancelOrdersByAction(const CancelOrdersRec& corParam, std::string& strMessage);
  bool CancelOrdersByOrder(const CancelOrdersRec& corParam, std::string& strMessage);
  // True when the last cancel tried was accepted.
  bool CancelAllOrders(const TAccountDescription& AccDesc, const std::string& strPassword, TOrderOrigin ostOrderSource,
                       std::string& strMessage);
  // Whether an action may go now: the same action on the same account and asset waits 10 s for its answer.
  bool CanSendAction(const KrovanActionRec& pAction, std::string& strMessage, TPositionType a_ptPositionType);
  void AddActionMessage(const KrovanActionRec& pAction);
  void RemoveActionMessage(std::int64_t nMessageID);
  // A sent action, remembered until its answer or for 10 s.
  struct TActionControlRec {
    std::int64_t nMessageID = 0;
    TBasicAccDesc AccDesc;
    TAssetIdentifier AssetID;
    std::int64_t nTimeStamp = 0;  // the nanosecond clock when it was sent
  };
  const std::vector<TActionControlRec>& SentActions() const { return m_lstSentActions; }

 private:
  bool SendActionRequest(KrovanActionRec Action, std::string& strMessage, TPositionType ptPositionType);
  TRoteamentoAccount* PositionActionAccount(const TAccountDescription& AccDesc, std::string& strMessage);
  KrovanActionRec NewAction(const TAccountDescription& AccDesc, const std::string& strPassword,
                            const TAssetIdentifier& AssetID, TOrderOrigin ostOrderSource, TActionRequestType Action);
  // The action of a zero or a cancel then zero: the request's account, asset, hedge id, quantity and strategy, closing
  // as a zero of that position type closes.
  KrovanActionRec ZeroAction(const ZeroOrderRec& Request, TActionRequestType Action, TPositionType ptPositionType);
  // What a cancel walk selects, and how it reports.
  struct TCancelWalk;
  bool CancelOrdersWalk(TRoteamentoAccount& Account, const TCancelWalk& Walk, std::string& strMessage);

  TCorretora& m_Corretora;  // the owner
  // The actions sent, oldest first.
  std::vector<TActionControlRec> m_lstSentActions;
};

}  // namespace velmar
