// An order's executions: those of the server's last report, and their stored form in the account files.
#include "routing/orders/order_executions.h"

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "logging/usage_statistics.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// The usage statistic of a canceled order that reports trades.
constexpr auto c_stCanceledWithTrades = TVelmarStatisticType::stWarnToDeveloper;
// Records up to this version stored the quantity of an execution in 32 bits.
constexpr std::uint8_t c_nLastShortExecutionQtd = 8;

template <class E>
E ReadEnum(TByteReader& Stream) {
  return E{Stream.Byte()};
}

}  // namespace

TDateTime TOrderExecutions::GetLastTradeTime() const {
  return m_lstExecution && !m_lstExecution->empty() ? m_lstExecution->back().dtDate : 0;
}

void TOrderExecutions::TakeExecutions(const KrovanOrderRec& report) {
  if (report.lstTrade.empty()) return;
  m_lstExecution = std::make_unique<std::vector<BrokerOrderTradeRec>>();
  bool bReported = false;
  for (const KrovanTradeRec& trade : report.lstTrade) {
    m_lstExecution->push_back({.dtDate = trade.dtDate,
                               .nQtd = trade.nQtd,
                               .dPrice = trade.dPrice,
                               .TradeType = trade.TradeType,
                               .strExecID = trade.strExecID});
    // A canceled order should carry no trades; the server is told once per report when it does.
    if (!bReported && trade.TradeType == TExecutionType::extTrade && report.Status == TOrderStatus::bstCanceled) {
      SendStatistic(c_stCanceledWithTrades, "Ordem cancelada com trades na lista", report.strClOrdID, m_Order.Conta());
      bReported = true;
    }
  }
}

void TOrderExecutions::ToStreamExecution(TByteWriter& Stream) const {
  Stream.Int32(m_lstExecution ? static_cast<std::int32_t>(m_lstExecution->size()) : 0);
  if (!m_lstExecution) return;
  for (const BrokerOrderTradeRec& execution : *m_lstExecution) {
    Stream.DateTime(execution.dtDate);
    Stream.Int64(execution.nQtd);
    Stream.Double(execution.dPrice);
    Stream.Byte(Ord(execution.TradeType));
    Stream.Text(execution.strExecID, AnsiStr16);
  }
}

void TOrderExecutions::FromFileStreamExecution(TByteReader& Stream, std::uint8_t Version) {
  ReadExecutions(Stream, Version);
}

void TOrderExecutions::ReadExecutions(TByteReader& Stream, std::uint8_t Version) {
  const std::int32_t count = Stream.Int32();
  if (count <= 0) {
    m_lstExecution.reset();
    return;
  }
  const bool bShortQtd = Version <= c_nLastShortExecutionQtd;
  // Date, quantity, price, kind and the length of the id: no execution takes fewer bytes.
  const std::size_t minSize = 8 + (bShortQtd ? 4 : 8) + 8 + 1 + 2;
  const std::size_t checked = Stream.CheckedCount(count, minSize);
  if (!m_lstExecution) m_lstExecution = std::make_unique<std::vector<BrokerOrderTradeRec>>();
  for (std::size_t i = 0; i < checked; ++i) {
    BrokerOrderTradeRec& execution = m_lstExecution->emplace_back();
    execution.dtDate = Stream.DateTime();
    execution.nQtd = bShortQtd ? Stream.Int32() : Stream.Int64();
    execution.dPrice = Stream.Double();
    execution.TradeType = ReadEnum<TExecutionType>(Stream);
    execution.strExecID = Stream.Text(AnsiStr16);
  }
}

std::size_t TOrderExecutions::FromStreamExecution(const std::uint8_t* Buffer, std::size_t BufferLength) {
  TByteReader reader(TByteSpan(Buffer, BufferLength));
  ReadBlockExecutions(reader);
  return reader.Position();
}

// One byte that no reader looks at, a 16-bit count, and ids whose bytes are characters of their own number.
void TOrderExecutions::ReadBlockExecutions(TByteReader& Stream) {
  Stream.Skip(1);
  const std::uint16_t count = Stream.Word();
  if (count == 0) {
    m_lstExecution.reset();
    return;
  }
  const std::size_t checked = Stream.CheckedCount(count, 8 + 8 + 8 + 1 + 2);
  if (!m_lstExecution) m_lstExecution = std::make_unique<std::vector<BrokerOrderTradeRec>>();
  for (std::size_t i = 0; i < checked; ++i) {
    BrokerOrderTradeRec& execution = m_lstExecution->emplace_back();
    execution.dtDate = Stream.DateTime();
    execution.nQtd = Stream.Int64();
    execution.dPrice = Stream.Double();
    execution.TradeType = ReadEnum<TExecutionType>(Stream);
    execution.strExecID = Stream.Text(Str16);
  }
}

}  // namespace velmar
