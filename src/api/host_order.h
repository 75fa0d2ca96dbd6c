// An order as the order enumerations hand it to the host: a TConnectorOrder whose texts this object owns. It is
// filled under the engine lock, from one state of the order, and read by the host's callback after the lock is let go.
#pragma once

#include <cstdint>
#include <string>

#include "velmar/velmar.h"

namespace velmar {

class TRoteamentoOrder;

class THostOrder {
 public:
  // Versions above 1 get the identifier, the account and the asset only.
  THostOrder(const TRoteamentoOrder& order, std::uint8_t version);
  THostOrder(const THostOrder&) = delete;
  THostOrder& operator=(const THostOrder&) = delete;

  const TConnectorOrder& Record() const { return m_Record; }

 private:
  std::u16string m_strClOrdID;
  std::u16string m_strAccountID;
  std::u16string m_strSubAccountID;
  std::u16string m_strTicker;
  std::u16string m_strExchange;
  std::u16string m_strTextMessage;
  TConnectorOrder m_Record{};
};

}  // namespace velmar
