// An order's executions as the last report of the routing server listed them, and their stored form in the account
// files. Connector thread; the order owns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/routing/order_records.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TRoteamentoOrder;

class TOrderExecutions {
 public:
  explicit TOrderExecutions(TRoteamentoOrder& Order) : m_Order(Order) {}
  TOrderExecutions(const TOrderExecutions&) = delete;
  TOrderExecutions& operator=(const TOrderExecutions&) = delete;

  // Null when there are none.
  const std::vector<BrokerOrderTradeRec>* ExecutionList() const { return m_lstExecution.get(); }
  TDateTime GetLastTradeTime() const;
  // A new report's executions replace the last; a report without any leaves none.
  void ClearExecutions() { m_lstExecution.reset(); }
  void TakeExecutions(const KrovanOrderRec& report);

  // Stored form: the stream form, its reading at a record version, and the block form of older account files.
  void ToStreamExecution(TByteWriter& Stream) const;
  void FromFileStreamExecution(TByteReader& Stream, std::uint8_t Version);
  // Returns the bytes consumed: 3 for an empty block.
  std::size_t FromStreamExecution(const std::uint8_t* Buffer, std::size_t BufferLength);
  void ReadExecutions(TByteReader& Stream, std::uint8_t Version);
  void ReadBlockExecutions(TByteReader& Stream);

 private:
  TRoteamentoOrder& m_Order;
  std::unique_ptr<std::vector<BrokerOrderTradeRec>> m_lstExecution;  // null when there are none
};

}  // namespace velmar
