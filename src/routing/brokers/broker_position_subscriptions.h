// The broker's position subscriptions. The routing server reports the positions of all the broker's accounts after
// one subscription, which counts for the routing connection that it was sent on. Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/routing/position_enums.h"
#include "platform/date_time.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;

class TBrokerPositionSubscriptions {
 public:
  explicit TBrokerPositionSubscriptions(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerPositionSubscriptions(const TBrokerPositionSubscriptions&) = delete;
  TBrokerPositionSubscriptions& operator=(const TBrokerPositionSubscriptions&) = delete;

  void SubscribePositions();
  bool GetPositionRequested() const;
  bool PositionRequested() const { return GetPositionRequested(); }
  void SetPositionRequested(bool Value) { m_bPositionRequested = Value; }
  // The subscription is forgotten with the connection it was sent on.
  void ForgetPositionRequest() {
    m_bPositionRequested = false;
    m_dtPositionRequestedConn = 0;
  }
  void RequestChangeCurrency(const std::string& strCurrency);
  bool RequestPairPosition(const std::string& strAccountID, const std::string& strSubAccountID,
                           const std::string& strTicker, std::uint8_t nBolsa, bool bSubscribe);
  // An account added while the answers are awaited is awaited too.
  void AwaitAccount(const std::string& strAccountID) {
    if (m_nWaitingPositionStart != -1) {
      if (!m_dctWaitingPosition) m_dctWaitingPosition = std::make_unique<std::unordered_set<std::string>>();
      m_dctWaitingPosition->insert(strAccountID);
    }
  }
  void ReceivedPosition(const std::string& a_strAccountId);
  // Clears the accounts still waiting when the end of all answers arrives; those whose positions changed are
  // appended to Accounts, which is created on the first one. The accounts stay the broker's.
  bool ReceivedAllPositions(TKrovanResultType ResultType, std::unique_ptr<std::vector<TRoteamentoAccount*>>& Accounts);
  void SendPositionStatistic();

 private:
  TCorretora& m_Corretora;  // the owner
  std::unique_ptr<std::unordered_set<std::string>> m_dctWaitingPosition;
  std::int64_t m_nWaitingPositionStart = -1;
  bool m_bPositionRequested = false;
  TDateTime m_dtPositionRequestedConn = 0;
};

}  // namespace velmar
