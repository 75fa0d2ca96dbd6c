#include "sandbox/scripted_server.h"

#include <gmock/gmock.h>

#include "test_client.h"

namespace velmar::sandbox {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(Wire, BuildsAndReadsFields) {
  const TBytes frame = Frame(9, TFields().U16(258).I32(-2).Text8("ab").U16BigEndian(258).Double(1.0));
  EXPECT_EQ(frame, FromHex("02 09 1800 0201 FEFFFFFF 026162 0102 000000000000F03F 03"));
  TFieldReader in = ReadBody(frame);
  EXPECT_EQ(in.U16(), 258);
  EXPECT_EQ(in.I32(), -2);
  EXPECT_EQ(in.Text8(), "ab");
  EXPECT_EQ(in.U16BigEndian(), 258);
  EXPECT_EQ(in.Double(), 1.0);
  EXPECT_THROW(in.U8(), EWireError);
}

TEST(Wire, FramesOutgrowTheirFirstRoom) {
  EXPECT_EQ(BareFrame(5, TFields().U8(1).I64(-2)), FromHex("02 05 01 FEFFFFFFFFFFFFFF 03"));
  // 300 bytes of body: a length of 305, 0x131, past the room that a frame's fields start with.
  const TBytes frame = Frame(6, TFields().Zeros(296).U32(0x04030201));
  ASSERT_EQ(frame.size(), 305u);
  EXPECT_EQ(ToHex(TByteSpan(frame).first(4)), "02 06 31 01");
  EXPECT_EQ(ToHex(TByteSpan(frame).last(5)), "01 02 03 04 03");
}

TEST(Wire, VariableLengthIntegersCarryTheirSignInTheLastGroup) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "81"}, {-1, "FF"}, {64, "40 80"}, {-64, "C0"}, {300, "2C 82"}, {INT64_MIN, "00 00 00 00 00 00 00 00 00 FF"}};
  for (const auto& [value, hex] : cases) {
    EXPECT_EQ(ToHex(TFields().VarInt(value).Bytes()), hex);
    EXPECT_EQ(TFieldReader(FromHex(hex)).VarInt(), value);
  }
}

TEST(ScriptedServer, ConversesOverTcpAndTls) {
  for (const bool tls : {false, true}) {
    TScriptedServer server(LengthPrefixed, tls ? std::optional(TAuthority().Issue()) : std::nullopt);
    TScriptedPeer client = tls ? ConnectTls(server.Port()) : ConnectTcp(server.Port());
    client.Send(Frame(0));
    client.SendByteByByte(Frame(7, TFields().Text16("hello")));

    TScriptedPeer peer = server.Accept();
    peer.Ignore({0});
    peer.Expect(Frame(7, TFields().Text16("hello")));
    peer.SendSplit(Frame(8), {1, 3});
    peer.Close();
    EXPECT_THAT(client.ExpectClosed(), ElementsAre(Frame(8)));
    client.Drop();
    peer.ExpectClosed();
    peer.Send(Frame(8));
  }
}

TEST(ScriptedServer, FailedExpectationsShowTheBytes) {
  TScriptedServer server;
  TScriptedPeer client = ConnectTcp(server.Port());
  TScriptedPeer peer = server.Accept();

  client.Send(Frame(7, TFields().U8(1)));
  EXPECT_THAT([&] { peer.Expect(Frame(7, TFields().U8(2))); },
              ThrowsMessage<EWireError>(AllOf(HasSubstr("expected: 02 07 06 00 02 03"),
                                              HasSubstr("received: 02 07 06 00 01 03"), HasSubstr("offset 4"))));
  client.Send(FromHex("02 07 05 00 04"));
  EXPECT_THAT([&] { peer.Receive(); }, ThrowsMessage<EWireError>(HasSubstr("No ETX at offset 4 of 02 07 05 00 04")));
}

}  // namespace
}  // namespace velmar::sandbox
