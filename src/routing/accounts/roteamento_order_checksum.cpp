// The order's checksum, which the account adds into its own and compares with the routing server's. The server sums
// the same terms in the same order, so every term and its width must stay as they are.
#include "core/checksums.h"
#include "platform/numbers.h"
#include "routing/accounts/roteamento_order.h"

namespace velmar {
namespace {

// Protocol 3 is the first whose server sums prices as they are stored.
constexpr std::uint8_t c_nProtocolStoredPrices = 3;

// The round trip through ten-thousandths in extended precision that older servers make before they sum a price.
double ScaledPrice(double price) {
  const Extended scaled = static_cast<Extended>(price) * 10'000.0L / 10'000.0L;
  return static_cast<double>(scaled);
}

std::uint32_t Byte(std::uint8_t value) { return value; }

template <class E>
std::uint32_t Byte(E value) {
  return static_cast<std::uint8_t>(value);
}

std::uint32_t OrderChecksum(const TRoteamentoOrder& order, double (*price)(double)) {
  std::uint32_t sum = 0;
  sum += CheckSumText(order.AssetID().strTicker) + order.AssetID().nBolsa + CheckSumText(order.ClOrdID()) +
         CheckSumText(order.OrderID()) + CheckSumText(order.SecondaryOrderID());
  sum += CheckSumBytes(price(order.Price())) + CheckSumBytes(order.Qtd()) + Byte(order.Validade()) +
         CheckSumBytes(order.ValidityDate()) + Byte(order.TipoOrdem()) + Byte(order.Side());
  sum += CheckSumBytes(order.AvgPrice()) + CheckSumBytes(order.TradedQtd()) + CheckSumBytes(order.LeavesQtd());
  sum += Byte(order.TipoStop()) + CheckSumBytes(price(order.StopPrice())) +
         CheckSumBytes(price(order.StopLossPrice())) + CheckSumBytes(price(order.LossPrice())) +
         CheckSumBytes(price(order.StopGainPrice())) + CheckSumBytes(price(order.GainPrice()));
  sum += Byte(order.StopTriggeredSide()) +
         CheckSumBytes(static_cast<std::uint64_t>(static_cast<std::uint16_t>(order.TradeStrategy()))) +
         Byte(order.Status()) + CheckSumText(order.Message());
  sum += CheckSumBytes(order.Date()) + CheckSumBytes(order.LastUpdate()) + CheckSumBytes(order.CloseDate());
  if (const auto* executions = order.ExecutionList()) {
    for (const BrokerOrderTradeRec& execution : *executions) {
      sum += CheckSumBytes(execution.dtDate) + CheckSumBytes(execution.nQtd) + CheckSumBytes(execution.dPrice) +
             Byte(execution.TradeType) + CheckSumText(execution.strExecID);
    }
  }
  return sum;
}

double AsStored(double price) { return price; }

}  // namespace

std::uint32_t TRoteamentoOrder::ChecksumBelowProtocol3(const TRoteamentoOrder& order) {
  return OrderChecksum(order, &ScaledPrice);
}

std::uint32_t TRoteamentoOrder::ChecksumFromProtocol3(const TRoteamentoOrder& order) {
  return OrderChecksum(order, &AsStored);
}

void TRoteamentoOrder::RefreshChecksum() { m_nChecksum = m_CalcChecksum(*this); }

void TRoteamentoOrder::UpdateProtocolVersion(std::uint8_t ProtocolVersion, bool) {
  m_CalcChecksum = ProtocolVersion >= c_nProtocolStoredPrices ? &ChecksumFromProtocol3 : &ChecksumBelowProtocol3;
}

}  // namespace velmar
