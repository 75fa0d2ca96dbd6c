#include "platform/compression.h"
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"

namespace velmar::test {
namespace {

TFields Operation() {
  return TFields()
      .U8(1)
      .Text8("WINJ26")
      .U8('F')
      .I64(4)
      .Double(1)
      .Double(2)
      .U8(1)
      .I64(1)
      .I64(1)
      .Double(1)
      .Double(1)
      .Double(0)
      .I32(1)
      .I32(7)
      .Text8("C")
      .Text8("WINJ26")
      .I64(1)
      .Double(1)
      .U8(0)
      .U8(0)
      .Double(1)
      .Double(0);
}

TBytes Wallet(std::uint8_t innerType, const TFields& body) {
  return Frame(16, TFields().U16(12).U8(innerType).Append(body));
}

TBytes Copy(std::uint8_t innerType, const TFields& body) {
  return Frame(19, TFields().I64(900).U8(innerType).Append(body));
}

TBytes Sarvell(std::uint8_t innerType, const TFields& body) { return Frame(20, TFields().U8(innerType).Append(body)); }

// One frame of every reply, each as complete as its optional fields allow.
std::vector<TBytes> SampleFrames() {
  const TBytes operations = Deflate(Operation().Bytes());
  TFields strategy;
  strategy.U8(1)
      .U8(5)
      .I32(-1)
      .U8(0)
      .I64(1)
      .I64(2)
      .U8(1)
      .Text16("S")
      .Text16("T")
      .I64(900)
      .I32(12)
      .Text8("A")
      .Text8("")
      .U8(1)
      .U8(1)
      .U8(1)
      .U8(1)
      .U8(1)
      .U8(1)
      .U8(0)
      .I32(3);
  for (int n = 0; n < 6; ++n) strategy.Double(n);
  strategy.I64(5)
      .U8(1)
      .I32(1)
      .Text8("X")
      .U8('B')
      .U8(0)
      .I32(1)
      .I32(12)
      .Double(1)
      .U8(1)
      .I32(4)
      .I32(5)
      .I32(6)
      .Double(1)
      .Double(2)
      .Double(3)
      .U16(1)
      .U8(2);
  TFields details;
  details.U8(2).I64(1).I64(2).I64(3).I32(12).Text8("A").Text8("").Text16("S").Text16("D").U8(1).I64(9).U8(0);
  for (int n = 0; n < 4; ++n) details.Double(n);
  details.I32(1).I32(2).I32(3).I32(4).I32(5).I32(6);
  for (int n = 0; n < 16; ++n) details.Double(n);
  details.I32(1).Text8("X").U8('B').I32(1).Text8("Y").U8('F').U8(1).I32(1).I32(12).I32(4).I32(5).U8(0).U8(1).U16(1).U8(
      2);
  TFields signal;
  signal.U8(0).I64(5).I32(12).I64(77).Text8("A").Text8("").Text16("W").U8(1).U8(0).U8(1);
  for (int n = 0; n < 6; ++n) signal.Double(n);
  signal.U8(1)
      .U8(1)
      .U8(1)
      .U8(1)
      .U8(1)
      .U8(1)
      .I64(3)
      .Double(1)
      .I32(4)
      .Double(1)
      .Double(2)
      .Text16("D")
      .I32(1)
      .Text8("X")
      .U8('B')
      .U8(0)
      .I32(1)
      .I32(12)
      .U8(2)
      .U8(1)
      .Text16("H")
      .U8(1)
      .Double(1)
      .Double(2)
      .U16(1)
      .U8(2);
  TFields plan;
  plan.I64(1).U8(0).I64(44).Text16("P").U8(1).U8(1).Double(1).I32(2).U8(1).Double(1).I32(2).U8(1);
  for (int n = 0; n < 12; ++n) plan.Double(n);
  plan.U8(1).U8(1).U8(1).U8(1);
  return {
      Frame(4, TFields().U8(9).I64(12).U8(5).U8(3)),
      Frame(4, TFields().U8(10).I64(900).U8(5).U8(0)),
      Frame(4, TFields().U8(11).I64(0).U8(2).U8(0)),
      Wallet(0, TFields().U8(2)),
      Wallet(1, TFields().Text8("A").U8(6).Text8("S").I64(8).Text8("77").I32(5)),
      Wallet(2, TFields()
                    .Text8("A")
                    .Text8("")
                    .U8(0)
                    .Text8("PETR4")
                    .U8('B')
                    .U8(1)
                    .U8(1)
                    .U8(1)
                    .U8(0)
                    .U8(0)
                    .U8(1)
                    .I64(1)
                    .Double(1)
                    .U8(1)
                    .I64(1)
                    .Double(1)
                    .U8(1)
                    .I64(1)
                    .Double(1)
                    .Double(1)
                    .I64(1)
                    .I64(1)
                    .U8(1)
                    .I32(5)
                    .I64(9)),
      Wallet(3, TFields().Text8("77").I32(5).U8(0).U8(1).Append(Operation())),
      Wallet(6, TFields()
                    .I64(8)
                    .Text8("77")
                    .I32(5)
                    .I32(1)
                    .U8(0)
                    .I32(static_cast<std::int32_t>(operations.size()))
                    .Raw(operations)),
      Wallet(7, TFields().I64(8).U8(82).I32(5).Text8("W").Text8("M")),
      Wallet(8, TFields()
                    .Text8("A")
                    .Text8("")
                    .U8(0)
                    .Text8("PETR4")
                    .U8('B')
                    .I64(1)
                    .I64(1)
                    .Double(1)
                    .Double(1)
                    .U8(0)
                    .U8(0)
                    .I64(1)
                    .I64(1)
                    .Double(1)
                    .Double(1)
                    .I32(5)
                    .Double(1)),
      Wallet(9, TFields()
                    .I64(77)
                    .I32(12)
                    .Text8("A")
                    .Text16("")
                    .I64(5)
                    .U8(1)
                    .Text8("W")
                    .U8(2)
                    .U8(0)
                    .U8(0)
                    .I32(13)
                    .U8('F')
                    .Text8("X")
                    .U8(1)
                    .I32(1)
                    .Text16("S")),
      Copy(1, TFields().U8(0).I64(1).U8(1).Text16("M")),
      Copy(2, TFields()
                  .U8(2)
                  .I64(1)
                  .I64(2)
                  .I64(3)
                  .I32(12)
                  .Text8("A")
                  .Text8("")
                  .I32(1)
                  .Double(1)
                  .Double(2)
                  .Double(3)
                  .Double(4)
                  .Double(5)
                  .U8(1)),
      Copy(3, TFields()
                  .U8(0)
                  .I64(900)
                  .Text16("I")
                  .U8(1)
                  .U8(3)
                  .I32(1)
                  .Text16("B")
                  .I32(12)
                  .U8(0)
                  .I32(1)
                  .I32(7)
                  .I32(0)
                  .U16(1)
                  .U8(1)
                  .U16(1)
                  .U8(2)),
      Copy(4, details),
      Copy(5, signal),
      Copy(6, TFields().U8(0).U8(12)),
      Copy(8, plan),
      Copy(9, TFields().I64(1).U8(0).U16(1).U16(0).I64(44).Text16("P").U8(0).U8(0).U8(1).U8(1)),
      Copy(10, TFields()
                   .U8(1)
                   .I64(5)
                   .I32(12)
                   .I64(77)
                   .Text8("A")
                   .Text8("")
                   .U8(1)
                   .U16(1)
                   .Text8("X")
                   .U8('B')
                   .Double(1)
                   .U16(1)
                   .Double(1)
                   .I64(1)
                   .U8(1)),
      Frame(21, TFields().I64(900).I64(8).U8(10).Text8("ok")),
      Sarvell(1, strategy),
      Sarvell(2, TFields()
                     .U8(5)
                     .I32(8)
                     .I64(77)
                     .I64(5)
                     .I32(12)
                     .Text8("A")
                     .Text8("")
                     .Text8("X")
                     .U8('B')
                     .U8(1)
                     .I64(1)
                     .Double(1)
                     .I64(1)
                     .I64(1)
                     .Double(1)
                     .Double(1)),
  };
}

void Route(TWalletProtocolDecoder& decoder, TByteSpan frame) {
  switch (frame[1]) {
    case 4:
      switch (frame[4]) {
        case 9: return decoder.ProcessProtocolMessage(frame);
        case 10: return decoder.ProcessCopyProtocolMessage(frame);
        default: return decoder.ProcessSarvellProtocolMessage(frame);
      }
    case 16: return decoder.ProcessWalletMessage(frame);
    case 19: return decoder.ProcessCopyTradeMessage(frame);
    case 20: return decoder.ProcessSarvellMessage(frame);
    default: return decoder.ProcessCopyInstanceMessageResult(frame);
  }
}

// Each frame is cut after every byte and given its end byte there, into a buffer of exactly that size, so that the
// sanitizer sees any read beyond it.
TEST(WalletFrames, AFrameCutShortAnywhereIsReadOnlyWithinItself) {
  TLogCapture log;
  TRecordingRoutingManager manager;
  TWalletProtocolDecoder decoder(nullptr);
  for (const TBytes& whole : SampleFrames()) {
    for (std::size_t size = 5; size <= whole.size(); ++size) {
      auto cut = std::make_unique<std::uint8_t[]>(size);
      std::copy_n(whole.begin(), size - 1, cut.get());
      cut[size - 1] = 0x03;
      try {
        Route(decoder, TByteSpan(cut.get(), size));
      } catch (const std::exception&) {
        // What the Sarvell and instance messages raise closes the connection, which is the processor's part.
      }
    }
  }
  decoder.Disconnect();
  EXPECT_GT(manager.Discard(), 0U);
}

}  // namespace
}  // namespace velmar::test
