// The order as the account files store it: a versioned record, written at the current version and read at any, in
// the stream form of the account files and the block form of older ones. Connector thread; a view that its callers
// build on the order when they read or write it, holding only the order's reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmar {

class TByteReader;
class TByteWriter;
class TRoteamentoOrder;

class TOrderRecord {
 public:
  // The format version that `ToStream` writes.
  static constexpr std::uint8_t c_nRecordVersion = 15;

  explicit TOrderRecord(TRoteamentoOrder& Order) : m_Order(Order) {}
  TOrderRecord(const TOrderRecord&) = delete;
  TOrderRecord& operator=(const TOrderRecord&) = delete;

  // The stored record, stream form.
  void ToStream(TByteWriter& Stream) const;
  // What ToStream reads of an order lies in pieces of memory of their own, scattered over the day: the order, its
  // longer texts, its list of executions and their records. A writer of many records asks the orders some records
  // ahead to bring one level more of these into the caches at each step, 0 to c_nPrefetchSteps - 1, so that writing a
  // day of orders waits less on memory. Reads nothing that the step before did not bring, and changes nothing.
  static constexpr int c_nPrefetchSteps = 3;
  static void Prefetch(const TRoteamentoOrder& Order, int Step);
  void FromStream(TByteReader& Stream);
  // The stored record, block form of older account files. Reads nothing beyond BufferLength: a record that claims
  // more throws EReadError, as a stream that ends early does.
  void FromStream(const std::uint8_t* Buffer, std::size_t BufferLength);

 private:
  void ReadFields(TByteReader& Stream, bool bBlockForm);
  void AfterRead();

  TRoteamentoOrder& m_Order;
};

}  // namespace velmar
