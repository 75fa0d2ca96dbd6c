/*
 * Builds, compares, prints and hashes account descriptions. ToKey joins the identifiers with
 * underscores and FromString2 takes them apart in the same order, so the two have to change
 * together. SameAccount compares the fewest fields; operator==, SameAccountAndHolder and
 * TAccountDescComparer build on it. The two Calc functions hash a joined text instead of the
 * separate fields.
 */
#include "model/routing/account_description.h"

#include <fmt/format.h>

#include "core/text_utils.h"
#include "core/translator.h"
#include "model/market/currency.h"
#include "platform/hashes.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// The last part stays in `rest`, so it is also the answer to every further call.
std::string TakeKeyPart(std::string_view& rest) {
  // With "12_ACC" the first call returns "12" and leaves "ACC"; the second finds no separator, so
  // substr takes the whole rest.
  const std::size_t separator = rest.find('_');
  std::string part(rest.substr(0, separator));
  if (separator != std::string_view::npos) rest.remove_prefix(separator + 1);
  return part;
}

// Each UTF-16 unit is added to the key before mixing, so the order of characters counts. An empty
// text gives 0.
std::uint64_t HashKeyOf(std::string_view text) {
  std::uint64_t key = 0;
  ForEachUtf16Unit(text, [&](char16_t unit) { key = Fmix64(key + unit); });
  return key;
}

}  // namespace

// Sets the test flag, unlike the default constructor. Fields missing from the list, such as feed,
// user type and currency number, keep their zero defaults.
TAccountDescription::TAccountDescription(std::int32_t brokerID, std::string accountID, std::string subAccountID,
                                         std::int64_t walletID, std::string groupID)
    : nCorretoraID(brokerID),
      strAccountID(std::move(accountID)),
      strSubAccountID(std::move(subAccountID)),
      nWalletID(walletID),
      bCorretoraIsTest(true),
      strCurrency(CurrencyToStr(0)),
      strGroupID(std::move(groupID)),
      bVisible(true),
      nAgentID(-1),
      nInstanceID(-1) {}

// IsEmpty compares with this value through operator==, so the test flag set by the constructor is
// part of the match.
TAccountDescription TAccountDescription::Empty() { return {-1, ""}; }

// ToKey writes no group, so the group of such a key reads as its currency number. Stored keys rely on both forms.
TAccountDescription TAccountDescription::FromString2(std::string_view key) {
  // Starting from Empty gives fixed values to what the key does not carry, such as the test flag.
  TAccountDescription account = Empty();
  account.nCorretoraID = StrToIntDef(TakeKeyPart(key), -1);
  account.strAccountID = TakeKeyPart(key);
  account.strSubAccountID = TakeKeyPart(key);
  account.nWalletID = StrToInt64Def(TakeKeyPart(key), 0);
  account.pcCurrency = static_cast<TPriceCurrency>(StrToIntDef(TakeKeyPart(key), 0));
  account.strGroupID = TakeKeyPart(key);
  return account;
}

// The parts are not escaped, so the identifiers must hold no underscore if FromString2 is to split
// them back. The plus makes the currency print as a number.
std::string TAccountDescription::ToKey() const {
  return fmt::format("{}_{}_{}_{}_{}", nCorretoraID, strAccountID, strSubAccountID, nWalletID, +pcCurrency);
}

std::string TAccountDescription::ToString() const {
  return fmt::format("BrokerID={} Conta={} SubConta={} WalletID={}", nCorretoraID, strAccountID, strSubAccountID,
                     nWalletID);
}

// Currency appears twice, first as its text and then as its number.
std::string TAccountDescription::ToStringFull() const {
  return fmt::format(
      "{} ftFeedID={} Titular={} SubTitular={} BrokerIsTest={} BrokerIsNewTest={} IsCripto={} Currency={} GroupID={} "
      "Currency={} UserType={} Visible={} AgentID={} DayTrade={}",
      ToString(), Ord(ftFeedID), MaskText(strTitular), strSubTitular, BoolToStr(bCorretoraIsTest),
      BoolToStr(bCorretoraIsNewTest), BoolToStr(bIsCripto), strCurrency, strGroupID, +pcCurrency, Ord(utUserType),
      BoolToStr(bVisible), nAgentID, BoolToStr(bDayTrade));
}

// IsEmpty rests on this, so a field added here also narrows what counts as empty.
bool TAccountDescription::operator==(const TAccountDescription& other) const {
  return SameAccount(*this, other) && nWalletID == other.nWalletID && pcCurrency == other.pcCurrency &&
         bCorretoraIsTest == other.bCorretoraIsTest && utUserType == other.utUserType && strGroupID == other.strGroupID;
}

// Two wallets of one account match here but differ under operator==.
bool SameAccount(const TAccountDescription& a, const TAccountDescription& b) {
  return a.nCorretoraID == b.nCorretoraID && a.ftFeedID == b.ftFeedID && a.strAccountID == b.strAccountID &&
         a.strSubAccountID == b.strSubAccountID;
}

// Unlike operator==, this ignores currency and group.
bool SameAccountAndHolder(const TAccountDescription& a, const TAccountDescription& b) {
  return SameAccount(a, b) && a.nWalletID == b.nWalletID && a.strTitular == b.strTitular &&
         a.strSubTitular == b.strSubTitular && a.bCorretoraIsTest == b.bCorretoraIsTest && a.utUserType == b.utUserType;
}

// The feed is not hashed: the live and replay forms of an account share a hash code, and Equals
// tells them apart. A field may be hashed only if SameAccount compares it.
std::uint32_t TAccountDescComparer::GetHashCode(const TAccountDescription& account) {
  const std::string text =
      Trim(fmt::format("_{}_{}_{}", account.nCorretoraID, account.strAccountID, account.strSubAccountID));
  return static_cast<std::uint32_t>(Lookup3Text(text));
}

std::uint64_t CalcAccountHashKey(std::int32_t brokerID, std::string_view accountID, std::int64_t number) {
  return HashKeyOf(fmt::format("{}_{}_{}", brokerID, accountID, number));
}

// An empty sub-account still leaves its separator: 12, ACC, none and 5 hash "12_ACC__5", while
// CalcAccountHashKey hashes "12_ACC_5".
std::uint64_t CalcSubAccountHashKey(std::int32_t brokerID, std::string_view accountID, std::string_view subAccountID,
                                    std::int64_t number) {
  return HashKeyOf(fmt::format("{}_{}_{}_{}", brokerID, accountID, subAccountID, number));
}

std::string AllAccountsCaption() { return Translate("RoteamentoUtilsU", "AllAccounts"); }

}  // namespace velmar
