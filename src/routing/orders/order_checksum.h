// An order's checksum, which its account adds into its own and compares with the routing server's, and the method of
// the account's protocol version that computes it. Connector thread; the order owns it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmar {

class TRoteamentoOrder;

class TOrderChecksum {
 public:
  // The checksum method of a routing protocol version.
  using TChecksumFunction = std::uint32_t (*)(const TRoteamentoOrder& order);

  explicit TOrderChecksum(TRoteamentoOrder& Order) : m_Order(Order) {}
  TOrderChecksum(const TOrderChecksum&) = delete;
  TOrderChecksum& operator=(const TOrderChecksum&) = delete;

  std::uint32_t Checksum() const { return m_nChecksum; }
  void RefreshChecksum();
  // The terms that the checksum sums, as bytes. A sum can stay the same when terms change, so whether a report
  // changed the order is told by these.
  std::string ChecksumTerms() const;
  // The same into `terms`, which it replaces, so that a caller that compares often can keep the room.
  void ChecksumTermsTo(std::string& terms) const;
  // Whether `terms` are the order's terms as those two write them, found without writing them.
  bool HasChecksumTerms(std::string_view terms) const;
  // The second argument has no effect.
  void UpdateProtocolVersion(std::uint8_t ProtocolVersion, bool UpdateCheckSum);
  // The method of the order's account; an order without one keeps the method it has.
  void SelectChecksumMethod();
  // Below protocol 3 the server sums the prices after a round trip through ten-thousandths in extended precision.
  static std::uint32_t ChecksumBelowProtocol3(const TRoteamentoOrder& order);
  static std::uint32_t ChecksumFromProtocol3(const TRoteamentoOrder& order);

 private:
  TRoteamentoOrder& m_Order;
  std::uint32_t m_nChecksum = 0;
  TChecksumFunction m_CalcChecksum = &ChecksumBelowProtocol3;
};

}  // namespace velmar
