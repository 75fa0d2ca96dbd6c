/*
 * Turns an account's ids, holder and broker data into the forms other parts ask for. The number
 * and the wide ids are made once in the constructor, while the description and the wide holder
 * name are built on demand and cached. Each cache has its own signal: a flag that the owner clears
 * for the description, and a change counter for the name. The text key and hash key stay empty and
 * zero until UpdateAccountHashKey has run.
 */
#include "routing/accounts/account_identity.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <utility>

#include "logging/log.h"
#include "model/market/currency.h"
#include "platform/encodings.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

// Keeps the parts of the text key apart. Without it, account 12 at broker 3 and account 1 at
// broker 23 would both begin with 123.
constexpr char c_chGroupSeparator = 29;

// The account id without the thousands separators of the current settings, or 0 when that is no number.
std::int64_t ReadNumericAccountID(std::string_view accountID) {
  // With a dot as separator, 1.234.567 is read as 1234567. A separator of 0 means none is set, and
  // every character is kept.
  const char separator = FormatSettings().ThousandSeparator;
  std::string digits;
  for (const char character : accountID) {
    if (separator == 0 || character != separator) digits += character;
  }
  return TryStrToInt64(digits).value_or(0);
}

}  // namespace

TAccountIdentity::TAccountIdentity(const TRoteamentoBasicAccount& Account)
    : m_Account(Account),
      m_numAccountID(ReadNumericAccountID(Account.AccountID())),
      // The host may keep the pointers of GetAccountID while the account lives, and the ids never change.
      m_wstrAccountID(std::make_shared<const std::u16string>(Utf8ToUtf16(Account.AccountID()))),
      m_wstrSubAccountID(Utf8ToUtf16(Account.GetSubAccountID())) {}

const TAccountDescription& TAccountIdentity::GetAccountDescription() const {
  // Changes to the account, such as a new holder name or visibility, do not show in the
  // description until the flag is cleared.
  if (m_bAccDescriptionCachedValid) return m_acDescriptionCache;
  const std::int32_t brokerID = m_Account.GetCorretoraID();
  const std::string& accountID = m_Account.AccountID();
  IAccountBroker& broker = m_Account.Broker();
  TAccountDescription description(brokerID, accountID);
  description.ftFeedID = static_cast<TFeedType>(m_Account.FeedID());
  description.bCorretoraIsTest = broker.IsTest();
  description.bCorretoraIsNewTest = broker.IsNewTestAccount(accountID);
  description.utUserType = m_Account.UserType();
  description.bIsCripto = IsCriptoBroker(brokerID);
  // A sub-account carries the master's holder name and currency, and its own name goes to the
  // separate sub-account field.
  if (m_Account.IsSubAccount()) {
    description.strSubAccountID = m_Account.GetSubAccountID();
    description.strSubTitular = m_Account.GetSubAccountTitular();
    description.strTitular = m_Account.GetMasterTitular();
    description.pcCurrency = m_Account.GetMasterCurrency();
  } else {
    description.strTitular = m_Account.NomeTitular();
    description.pcCurrency = m_Account.AccountCurrency();
  }
  description.strCurrency = CurrencyToStr(description.pcCurrency);
  description.bVisible = m_Account.Display().Visible();
  description.nAgentID = broker.AgentID();
  description.bDayTrade = broker.IsDayTrade();
  // The cache is replaced only by a complete description, and the flag is set last, so a failure
  // on the way makes the next call build again. Callers hold a reference to this one member, so a
  // rebuild changes what they see.
  m_acDescriptionCache = std::move(description);
  AppendLogRoteamento("TRoteamentoBasicAccount.GetAccountDescription : RoteamentoAccount={}",
                      m_acDescriptionCache.ToStringFull());
  m_bAccDescriptionCachedValid = true;
  return m_acDescriptionCache;
}

TAccountIdentifier TAccountIdentity::GetAccountID() const {
  return MakeAccountIdentifier(m_Account.GetCorretoraID(), m_wstrAccountID->c_str(), m_wstrSubAccountID.c_str(), 0);
}

const std::shared_ptr<const std::u16string>& TAccountIdentity::WideTitular() const {
  // A new string is made instead of changing the old one, so whoever shares the earlier pointer
  // keeps the earlier name. Several name changes between two calls cost one conversion.
  if (!m_wstrTitular || m_nWideTitularAfter != m_nTitularChanges) {
    m_wstrTitular = std::make_shared<const std::u16string>(Utf8ToUtf16(m_Account.NomeTitular()));
    m_nWideTitularAfter = m_nTitularChanges;
  }
  return m_wstrTitular;
}

void TAccountIdentity::UpdateAccountHashKey() {
  const std::int32_t brokerID = m_Account.GetCorretoraID();
  std::string hash = fmt::format("{}{}{}{}{}", m_Account.AccountID(), c_chGroupSeparator, brokerID, c_chGroupSeparator,
                                 m_Account.FeedID());
  if (const auto subAccountID = m_Account.GetSubAccountID(); !subAccountID.empty()) hash += " | " + subAccountID;
  m_strAccountHash = Trim(hash);
  // The numeric key rests on broker and account id alone, whereas the text key also tells feed and
  // sub-account apart.
  m_nAccountHashKey = CalcAccountHashKey(brokerID, m_Account.AccountID(), 0);
}

}  // namespace velmar
