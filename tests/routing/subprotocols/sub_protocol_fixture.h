// A Krovan client whose server speaks one sub-protocol: its frames carry the broker, an inner type and a body.
#pragma once

#include "routing/protocol/krovan_fixture.h"

namespace velmar::test {

template <std::uint8_t OuterID>
class TSubProtocolFixture : public TKrovanFixture {
 protected:
  static TBytes Message(std::uint8_t innerType, const TFields& body) {
    return Frame(OuterID, TFields().U16(c_nBroker).U8(innerType).Append(body));
  }

  using TKrovanFixture::Receive;
  void Receive(std::uint8_t innerType, const TFields& body) { Receive(Message(innerType, body)); }

  // Each sample cut short at every length, so that a read outside the frame shows.
  void ReceiveEveryPrefix(std::span<const std::pair<std::uint8_t, TFields>> samples) {
    for (const auto& [innerType, body] : samples) {
      const TBytes whole = body.Bytes();
      for (std::size_t size = 0; size < whole.size(); ++size) {
        Receive(innerType, TFields().Raw(TByteSpan(whole).first(size)));
      }
    }
    m_Manager.Discard();
  }
};

}  // namespace velmar::test
