// The broker's answers to the routing server's questions, and the validation of the routing password. The password is
// the digest that the routing manager passes, and no line here shows it.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

class TCorretora;

class TBrokerConfirmations {
 public:
  explicit TBrokerConfirmations(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerConfirmations(const TBrokerConfirmations&) = delete;
  TBrokerConfirmations& operator=(const TBrokerConfirmations&) = delete;

  // True when the broker asks for the routing password and the validation went out.
  bool SendPasswordValidate(const std::string& strPassword, std::int64_t& nMessageID, std::string& strMessage);
  // The message id of each answer, or -1.
  std::int64_t SendOrderConfirmation(const std::string& strAccountID, const std::string& strResultID, bool bConfirm,
                                     std::string& strMessage);
  std::int64_t SendRLPConfirmation(const std::string& strAccountID, const std::string& strResultID, bool bConfirm,
                                   std::string& strMessage);

 private:
  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
