/*
 * Answers an order's questions about its account by forwarding them to the account's own parts,
 * such as its identity, broker facts, admission and brokerage rules. Nothing is cached here, so an
 * answer is what the account gives at the time of the call. Several answers are references or
 * pointers, not copies, and a caller must not keep them longer than the object that owns them.
 * Only the sub-account lookup makes a choice of its own.
 */
#include "routing/accounts/account_order_services.h"

#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_sub_account.h"

namespace velmar {

std::int32_t TAccountOrderServices::BrokerID() const { return m_Account.GetCorretoraID(); }

std::uint8_t TAccountOrderServices::FeedID() const { return m_Account.BrokerFacts().GetCorretoraFeedID(); }

std::int32_t TAccountOrderServices::AgentID() const { return m_Account.AgentID(); }

const std::string& TAccountOrderServices::AccountID() const { return m_Account.AccountID(); }

const std::string& TAccountOrderServices::Titular() const { return m_Account.NomeTitular(); }

// An id that matches no sub-account, which the lookup reports as null, gives an empty text, so the
// caller needs no check of its own. The text is returned by value because the empty one has no
// owner to refer to.
std::string TAccountOrderServices::SubTitular(const std::string& strSubAccountID) const {
  const TRoteamentoSubAccount* subAccount = m_Account.SubAccounts().GetSubAccountByID(strSubAccountID);
  return subAccount ? subAccount->SubTitular() : std::string();
}

// The shared pointer lets an order hold the wide text by copying the pointer, without a second
// copy of the characters.
const std::shared_ptr<const std::u16string>& TAccountOrderServices::WideAccountID() const {
  return m_Account.Identity().WideAccountID();
}

const std::shared_ptr<const std::u16string>& TAccountOrderServices::WideTitular() const {
  return m_Account.Identity().WideTitular();
}

TUserType TAccountOrderServices::UserType() const { return m_Account.UserType(); }

bool TAccountOrderServices::BrokerIsTest() const { return m_Account.BrokerIsTest(); }

std::uint8_t TAccountOrderServices::AccountCurrency() const { return m_Account.AccountCurrency(); }

std::string TAccountOrderServices::AccountCurrencyText() const { return m_Account.AccCurrencyStr(); }

std::string TAccountOrderServices::CurrencyViewText() const { return m_Account.BrokerFacts().CurrencyViewText(); }

bool TAccountOrderServices::CanEditStopPrice(std::uint8_t nBolsa) const {
  return m_Account.Admission().CanEditStopPrice(nBolsa);
}

std::uint8_t TAccountOrderServices::ProtocolVersion() const { return m_Account.Admission().GetProtocolVersion(); }

const TListMap<TAtivoType, TBrokerageDesc>& TAccountOrderServices::BrokerageBovespa() const {
  return m_Account.BrokerageRules().BrokerageBovespa();
}

const TListMap<TAtivoType, TBrokerageDesc>& TAccountOrderServices::BrokerageIVRANDEL() const {
  return m_Account.BrokerageRules().BrokerageIVRANDEL();
}

const TListMap<TAtivoType, TBrokerageDesc>& TAccountOrderServices::BrokerageCripto() const {
  return m_Account.BrokerageRules().BrokerageCripto();
}

const TListMap<std::string, TBrokeragePrefixDesc>& TAccountOrderServices::BrokerageBMF() const {
  return m_Account.BrokerageRules().BrokerageBMF();
}

const TOrderRestoreSnapshot* TAccountOrderServices::FindRestoreSnapshot(const std::string& strClOrdID) const {
  return m_Account.History().RestoreSnapshots().FindRestoreSnapshot(strClOrdID);
}

TBaseDataLoader* TAccountOrderServices::DataLoader() const { return m_Account.Services().DataLoader(); }

// The account gives a reference, so this pointer is not null. It is not const either: an order can
// change the requests through it, although the account itself is held as const.
TUnansweredRequests* TAccountOrderServices::UnansweredRequests() const {
  return &m_Account.Services().UnansweredRequests();
}

}  // namespace velmar
