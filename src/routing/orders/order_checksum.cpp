// The order's checksum, which the account adds into its own and compares with the routing server's. The server sums
// the same terms in the same order, so every term and its width must stay as they are.
#include "routing/orders/order_checksum.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/checksums.h"
#include "platform/bytes.h"
#include "platform/numbers.h"
#include "routing/orders/roteamento_order.h"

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

// Every term of the checksum, in the server's order, to `terms`: texts, 8-byte numbers and single values. `price` gives
// the value of a price that the server sums.
template <class Price, class Terms>
void ForEachTerm(const TRoteamentoOrder& order, Price price, Terms& terms) {
  terms.Text(order.AssetID().strTicker);
  terms.Value(order.AssetID().nBolsa);
  terms.Text(order.ClOrdID());
  terms.Text(order.OrderID());
  terms.Text(order.SecondaryOrderID());
  terms.Bytes(price(order.Price()));
  terms.Bytes(order.Qtd());
  terms.Value(Byte(order.m_Entry.m_Validade));
  terms.Bytes(order.ValidityDate());
  terms.Value(Byte(order.m_Entry.m_TipoOrdem));
  terms.Value(Byte(order.m_Entry.m_Side));
  terms.Bytes(order.AvgPrice());
  terms.Bytes(order.TradedQtd());
  terms.Bytes(order.LeavesQtd());
  terms.Value(Byte(order.m_Entry.m_TipoStop));
  terms.Bytes(price(order.StopPrice()));
  terms.Bytes(price(order.StopLossPrice()));
  terms.Bytes(price(order.LossPrice()));
  terms.Bytes(price(order.StopGainPrice()));
  terms.Bytes(price(order.GainPrice()));
  terms.Value(Byte(order.m_Entry.m_StopTriggeredSide));
  terms.Bytes(static_cast<std::uint64_t>(static_cast<std::uint16_t>(order.m_Entry.m_TradeStrategy)));
  terms.Value(Byte(order.Status()));
  terms.Text(order.m_Details.m_strMessage);
  terms.Bytes(order.Date());
  terms.Bytes(order.LastUpdate());
  terms.Bytes(order.CloseDate());
  if (const auto* executions = order.m_Executions.ExecutionList()) {
    for (const BrokerOrderTradeRec& execution : *executions) {
      terms.Bytes(execution.dtDate);
      terms.Bytes(execution.nQtd);
      terms.Bytes(execution.dPrice);
      terms.Value(Byte(execution.TradeType));
      terms.Text(execution.strExecID);
    }
  }
}

// The sum of the terms. Each 8-byte term's bytes are added in a 64-bit lane that holds the sum of them all, and which
// no order's terms can fill; the sum wraps as a sum of 32 bits. An empty text adds nothing.
struct TTermSum {
  void Text(std::string_view text) {
    if (!text.empty()) nSum += CheckSumText(text);
  }
  template <class T>
  void Bytes(T value) {
    Word(std::bit_cast<std::uint64_t>(value));
  }
  void Value(std::uint32_t value) { nSum += value; }
#if defined(__SSE2__) && defined(__x86_64__)
  void Word(std::uint64_t word) {
    const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(word));
    lanes = _mm_add_epi64(lanes, _mm_sad_epu8(bytes, _mm_setzero_si128()));
  }
  std::uint32_t Total() const { return nSum + static_cast<std::uint32_t>(_mm_cvtsi128_si64(lanes)); }
  __m128i lanes = _mm_setzero_si128();
#else
  void Word(std::uint64_t word) { nSum += SumOfBytes(word); }
  std::uint32_t Total() const { return nSum; }
#endif
  std::uint32_t nSum = 0;
};

// The size of the terms' bytes below, so that they are written into room made once.
struct TTermSize {
  void Text(std::string_view text) { nSize += sizeof(std::uint64_t) + text.size(); }
  template <class T>
  void Bytes(T value) {
    nSize += sizeof value;
  }
  void Value(std::uint32_t) { nSize += sizeof(std::uint64_t); }
  std::size_t nSize = 0;
};

// The terms one after the other, each text after its length, so that different terms never give the same bytes.
// Written into the room that TTermSize measured; a term that would pass its end is a fault of the measure.
struct TTermBytes {
  void Text(std::string_view text) {
    Bytes(static_cast<std::uint64_t>(text.size()));
    Write(text.data(), text.size());
  }
  template <class T>
  void Bytes(T value) {
    const TByteSpan bytes = RecordBytes(value);
    Write(bytes.data(), bytes.size());
  }
  void Value(std::uint32_t value) { Bytes(std::uint64_t{value}); }
  void Write(const void* data, std::size_t size) {
    if (size > static_cast<std::size_t>(pEnd - pAt)) throw std::length_error("The order's terms outgrew their room");
    std::memcpy(pAt, data, size);
    pAt += size;
  }
  char* pAt;
  char* pEnd;
};

// The terms compared, in the same form, with bytes that TTermBytes wrote: they match when every term is found in its
// place and nothing is left after the last. Once a term differs the rest are passed over.
struct TTermMatch {
  void Text(std::string_view text) {
    Bytes(static_cast<std::uint64_t>(text.size()));
    Match(text.data(), text.size());
  }
  template <class T>
  void Bytes(T value) {
    const TByteSpan bytes = RecordBytes(value);
    Match(bytes.data(), bytes.size());
  }
  void Value(std::uint32_t value) { Bytes(std::uint64_t{value}); }
  void Match(const void* data, std::size_t size) {
    if (!bSame) return;
    if (size > static_cast<std::size_t>(pEnd - pAt) || (size > 0 && std::memcmp(pAt, data, size) != 0)) {
      bSame = false;
      return;
    }
    pAt += size;
  }
  bool Whole() const { return bSame && pAt == pEnd; }
  const char* pAt;
  const char* pEnd;
  bool bSame = true;
};

template <class Price>
std::uint32_t OrderChecksum(const TRoteamentoOrder& order, Price price) {
  TTermSum sum;
  ForEachTerm(order, price, sum);
  return sum.Total();
}

// The prices as they are stored, and after the older servers' round trip.
struct TAsStored {
  double operator()(double price) const { return price; }
};
struct TScaled {
  double operator()(double price) const { return ScaledPrice(price); }
};

}  // namespace

std::uint32_t TOrderChecksum::ChecksumBelowProtocol3(const TRoteamentoOrder& order) {
  return OrderChecksum(order, TScaled{});
}

std::uint32_t TOrderChecksum::ChecksumFromProtocol3(const TRoteamentoOrder& order) {
  return OrderChecksum(order, TAsStored{});
}

std::string TOrderChecksum::ChecksumTerms() const {
  std::string terms;
  ChecksumTermsTo(terms);
  return terms;
}

void TOrderChecksum::ChecksumTermsTo(std::string& terms) const {
  TTermSize size;
  ForEachTerm(m_Order, TAsStored{}, size);
  terms.resize(size.nSize);
  TTermBytes bytes{terms.data(), terms.data() + terms.size()};
  ForEachTerm(m_Order, TAsStored{}, bytes);
  if (bytes.pAt != bytes.pEnd) throw std::length_error("The order's terms fell short of their room");
}

bool TOrderChecksum::HasChecksumTerms(std::string_view terms) const {
  TTermMatch match{terms.data(), terms.data() + terms.size()};
  ForEachTerm(m_Order, TAsStored{}, match);
  return match.Whole();
}

void TOrderChecksum::RefreshChecksum() { m_nChecksum = m_CalcChecksum(m_Order); }

void TOrderChecksum::UpdateProtocolVersion(std::uint8_t ProtocolVersion, bool) {
  m_CalcChecksum = ProtocolVersion >= c_nProtocolStoredPrices ? &ChecksumFromProtocol3 : &ChecksumBelowProtocol3;
}

void TOrderChecksum::SelectChecksumMethod() { UpdateProtocolVersion(m_Order.Services().ProtocolVersion(), false); }

}  // namespace velmar
