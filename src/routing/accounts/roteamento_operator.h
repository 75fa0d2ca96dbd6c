// An operator of a broker and the accounts that the operator may trade. Connector thread only; the broker owns it.
#pragma once

#include <set>
#include <string>

#include "model/routing/broker_records.h"

namespace velmar {

class TCorretora;

class TRoteamentoOperator {
 public:
  TRoteamentoOperator(TCorretora& Corretora, const std::string& strOperatorID);

  void Update(const OperatorRec& OperRec);

  TCorretora& Corretora() const { return m_Corretora; }
  bool Valid() const { return m_bValid; }
  void SetValid(bool Value) { m_bValid = Value; }
  const std::string& OperatorID() const { return m_strOperatorID; }
  const std::set<std::string>& AccountItems() const { return m_lstAccount; }

 private:
  TCorretora& m_Corretora;  // not owned
  bool m_bValid = false;
  std::string m_strOperatorID;
  std::set<std::string> m_lstAccount;
};

}  // namespace velmar
