// The key of an account everywhere on the routing side. A plain value, usable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/market/asset_identifier.h"
#include "model/routing/account_enums.h"
#include "model/routing/price_currency.h"

namespace velmar {

struct TAccountDescription {
  std::int32_t nCorretoraID = 0;  // broker
  std::string strAccountID;
  std::string strSubAccountID;  // empty for the main account
  std::int64_t nWalletID = 0;   // -1 or 0 when none
  TFeedType ftFeedID{};         // live or replay
  std::string strTitular;       // holder's name
  std::string strSubTitular;
  std::string strWalletName;
  bool bCorretoraIsTest = false;
  bool bCorretoraIsNewTest = false;
  TUserType utUserType{};
  TPriceCurrency pcCurrency{};
  std::string strCurrency;
  std::string strGroupID;
  bool bIsCripto = false;
  bool bVisible = false;
  std::int32_t nAgentID = 0;  // the broker's code at the exchange
  bool bDayTrade = false;
  std::int64_t nInstanceID = 0;  // copy-trading instance, -1 when none
  std::uint8_t adType = 0;       // kind of description

  // All zero, which is not the same as Empty().
  TAccountDescription() = default;
  // A visible owner's account at a test broker, without agent or instance.
  TAccountDescription(std::int32_t brokerID, std::string accountID, std::string subAccountID = {},
                      std::int64_t walletID = 0, std::string groupID = {});

  static TAccountDescription Empty();
  // Reads what ToKey wrote. Parts that the key lacks repeat its last one.
  static TAccountDescription FromString2(std::string_view key);

  void Clear() { *this = Empty(); }
  bool IsEmpty() const { return *this == Empty(); }
  bool IsBrokerIDMinusTwo() const { return nCorretoraID == -2; }

  // Stored in settings and account groups: "12_ACC__0_1" is broker, account, sub-account, wallet and currency.
  std::string ToKey() const;
  std::string ToString() const;
  // With the holder's name masked.
  std::string ToStringFull() const;

  // Compares the identifiers, feed, currency, test flag, user type and group, but no names.
  bool operator==(const TAccountDescription& other) const;
};

// Broker, account, sub-account and feed agree.
bool SameAccount(const TAccountDescription& a, const TAccountDescription& b);
// The same account, with the same wallet, holders, test flag and user type.
bool SameAccountAndHolder(const TAccountDescription& a, const TAccountDescription& b);

// Serves as both the hash and the equality of a map whose keys are told apart by SameAccount.
struct TAccountDescComparer {
  static bool Equals(const TAccountDescription& a, const TAccountDescription& b) { return SameAccount(a, b); }
  static std::uint32_t GetHashCode(const TAccountDescription& account);

  bool operator()(const TAccountDescription& a, const TAccountDescription& b) const { return Equals(a, b); }
  std::size_t operator()(const TAccountDescription& account) const { return GetHashCode(account); }
};

std::uint64_t CalcAccountHashKey(std::int32_t brokerID, std::string_view accountID, std::int64_t number);
std::uint64_t CalcSubAccountHashKey(std::int32_t brokerID, std::string_view accountID, std::string_view subAccountID,
                                    std::int64_t number);

// The caption of the all-accounts entry of account lists, in the user's current language.
std::string AllAccountsCaption();

}  // namespace velmar
