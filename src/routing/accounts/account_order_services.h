// What the orders of an account ask of it, answered from the account: the account holds the one object, made with it,
// and hands it to every order that it makes. Read where the orders are read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "routing/orders/order_services.h"

namespace velmar {

class TRoteamentoAccount;

class TAccountOrderServices final : public IOrderServices {
 public:
  explicit TAccountOrderServices(const TRoteamentoAccount& Account) : m_Account(Account) {}
  TAccountOrderServices(const TAccountOrderServices&) = delete;
  TAccountOrderServices& operator=(const TAccountOrderServices&) = delete;

  std::int32_t BrokerID() const override;
  std::uint8_t FeedID() const override;
  std::int32_t AgentID() const override;
  const std::string& AccountID() const override;
  const std::string& Titular() const override;
  std::string SubTitular(const std::string& strSubAccountID) const override;
  const std::shared_ptr<const std::u16string>& WideAccountID() const override;
  const std::shared_ptr<const std::u16string>& WideTitular() const override;
  TUserType UserType() const override;
  bool BrokerIsTest() const override;
  std::uint8_t AccountCurrency() const override;
  std::string AccountCurrencyText() const override;
  std::string CurrencyViewText() const override;
  bool CanEditStopPrice(std::uint8_t nBolsa) const override;
  std::uint8_t ProtocolVersion() const override;
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageBovespa() const override;
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageIVRANDEL() const override;
  const TListMap<TAtivoType, TBrokerageDesc>& BrokerageCripto() const override;
  const TListMap<std::string, TBrokeragePrefixDesc>& BrokerageBMF() const override;
  const TOrderRestoreSnapshot* FindRestoreSnapshot(const std::string& strClOrdID) const override;
  TBaseDataLoader* DataLoader() const override;
  TUnansweredRequests* UnansweredRequests() const override;

 private:
  const TRoteamentoAccount& m_Account;
};

}  // namespace velmar
