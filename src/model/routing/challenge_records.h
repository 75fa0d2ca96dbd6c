// Challenge accounts: an evaluation in phases that leads to a funded account. Plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TChallengeStatus, std::uint8_t, csUnknown, csPhase1, csPhase1_Failed, csPhase1Pending, csPhase2,
            csPhase2_Failed, csPhase2Pending, csFundedAccount, csFundedAccount_Failed);

struct TChallengeAccountKey {
  std::int32_t nCorretoraID = 0;
  std::string strAccountID;

  // Blanks around the account id do not count.
  bool operator==(const TChallengeAccountKey& other) const;
};

// The hasher for tables keyed by challenge account.
struct TChallengeAccountKeyComparer {
  static bool Equals(const TChallengeAccountKey& a, const TChallengeAccountKey& b) { return a == b; }
  static std::int32_t GetHashCode(const TChallengeAccountKey& key);

  std::size_t operator()(const TChallengeAccountKey& key) const { return static_cast<std::uint32_t>(GetHashCode(key)); }
};

struct KrovanAccountChallengeSubscribeRec {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::string strAccount;
  bool bSubscribe = false;
};

// Follows the ranking of a challenge, or ends the subscription that nSubscriptionID names.
struct TChallengeRankingRequest {
  std::int32_t nBrokerID = 0;
  std::int64_t nMessageID = 0;
  std::int64_t nChallengeID = 0;
  std::uint16_t nMaxCount = 0;
  bool bAscending = false;
  std::int64_t nSubscriptionID = 0;
  bool bSubscribe = false;
};

// The published ranking of a challenge, and where the user's own accounts stand in it.
struct TChallengeRankingEntry {
  std::int32_t nPosition = 0;
  std::string strTitular;  // the participant's name
  double dEquity = 0;
};

struct TChallengeRankingUpdateRec {
  std::int64_t nRequestID = 0;
  std::int64_t nChallengeID = 0;
  std::int32_t nTotalCount = 0;  // participants in the ranking
  std::vector<TChallengeRankingEntry> arEntries;
};

struct TChampionshipOwnedAccountEntry {
  std::int32_t nKrovanID = 0;  // the account's id on the routing server
  std::string strConta;
  std::string strTitular;
  std::int32_t nPosition = 0;
  double dEquity = 0;
};

struct TChampionshipOwnedAccountsUpdateRec {
  std::int64_t nRequestID = 0;
  std::int64_t nChallengeID = 0;
  std::vector<TChampionshipOwnedAccountEntry> arEntries;
};

// Where an account stands in its challenge.
struct TChallengeProgress {
  std::int64_t nChallengeID = 0;
  std::string strChallengeName;
  TChallengeStatus Status = TChallengeStatus::csUnknown;
  std::uint8_t nFase = 0;
  std::int64_t nUserChallengeID = 0;  // this user's participation
  bool bActive = false;
};

// The risk profile and the results by which a challenge is judged.
struct TChallengeRisk {
  std::string strRiskName;
  double dInitialBalance = 0;
  double dBalance = 0;
  double dTodayResult = 0;
  double dTotalResult = 0;
  std::int32_t nProfileID = 0;
  bool bIsBlocked = false;
  std::string strBlockedMessage;
};

// The two as the server reports them.

struct KrovanAccountChallengeUpdateRec : TChallengeProgress {
  std::int32_t nVersion = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
};

struct KrovanAccountChallengeInfoRec : TChallengeRisk {
  std::int32_t nVersion = 0;
  std::int32_t nBrokerID = 0;
  std::string strAccount;
};

// The two as an account keeps them.

struct TRoteamentoAccountChallengeData : TChallengeProgress {
  bool bSubscribed = false;
};

struct TRoteamentoAccountChallengeInfo : TChallengeRisk {
  bool bSubscribed = false;
};

}  // namespace velmar
