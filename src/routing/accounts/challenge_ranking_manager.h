// The rankings of trading challenges: per subscribed challenge, the last ranking and the last standing of the user's
// own accounts, handed to that challenge's listeners. One per process, made on first use and kept until the process
// ends; the routing manager hands it the server's updates on the connector thread. It owns every update passed to it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/routing/challenge_records.h"

namespace velmar {

class IChallengeRankingNotifiable {
 public:
  // The update stays the manager's and lives until the next one of its kind.
  virtual void RankingUpdate(const TChallengeRankingUpdateRec& Update) = 0;
  virtual void OwnedAccountsUpdate(const TChampionshipOwnedAccountsUpdateRec& Update) = 0;

 protected:
  virtual ~IChallengeRankingNotifiable() = default;
};

struct TChallengeSubscriptionRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nChallengeID = 0;
  std::int64_t nSubscriptionID = 0;
  std::optional<TChallengeRankingUpdateRec> pCachedData;
  std::optional<TChampionshipOwnedAccountsUpdateRec> pCachedOwnedAccountsData;
  std::vector<IChallengeRankingNotifiable*> lstNotifiables;  // not owned
};

class TChallengeRankingManager {
 public:
  // An update of a challenge that nobody follows is logged and dropped.
  void ProcessUpdate(TChallengeRankingUpdateRec a_pRec);
  void ProcessOwnedAccountsUpdate(TChampionshipOwnedAccountsUpdateRec a_pRec);

  // The library itself follows no challenge; these are for whoever does.
  void AddSubscription(std::int32_t nBrokerID, std::int64_t nChallengeID, std::int64_t nSubscriptionID,
                       IChallengeRankingNotifiable* Listener);
  void RemoveSubscription(std::int64_t nChallengeID, const IChallengeRankingNotifiable* Listener);
  const TChallengeSubscriptionRec* FindSubscription(std::int64_t nChallengeID) const;

 private:
  TChallengeSubscriptionRec* Subscribed(std::int64_t nChallengeID);
  // A subscription whose last listener left while it was being told goes once the telling is over.
  void DropIfUnheard(std::int64_t nChallengeID);

  std::unordered_map<std::int64_t, TChallengeSubscriptionRec> m_dctChallengeById;
  int m_nNotifying = 0;
};

// The manager of the process, made on first use.
TChallengeRankingManager& ChallengeRankingManager();

}  // namespace velmar
