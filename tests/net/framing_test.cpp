#include <fmt/format.h>

#include "core/password_hash.h"
#include "net/client_version.h"
#include "net/test_client.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Feeds a processor by hand, so that the test decides where each block ends.
class Framing : public TClientFixture {
 protected:
  Framing() { StartClient(); }

  void Feed(TByteSpan block) {
    m_Client->Run([&] { m_Client->Protocol().ProcessBuffer(block); });
  }
  std::vector<std::string> Texts() const { return m_Client->Protocol().Texts(); }
};

TEST_F(Framing, AFrameSplitAtAnyByteIsDispatchedOnce) {
  const auto frame = TextFrame(MsgText, "\x02-\x03");
  for (std::size_t cut = 1; cut < frame.size(); ++cut) {
    Feed(TByteSpan(frame).first(cut));
    EXPECT_EQ(Texts().size(), cut - 1);
    Feed(TByteSpan(frame).subspan(cut));
  }
  EXPECT_EQ(Texts(), std::vector<std::string>(frame.size() - 1, "\x02-\x03"));
}

TEST_F(Framing, ABlockLargerThanTheBufferLosesNothing) {
  const std::string largest(8192 - 5, 'x');
  Feed(Concat({TextFrame(MsgText, "a"), TextFrame(MsgText, largest), TextFrame(MsgText, "b")}));
  EXPECT_THAT(Texts(), ElementsAre("a", largest, "b"));
}

struct TGarbage {
  TBytes Bytes;
  const char* strLine;
};

const TGarbage c_Garbage[] = {
    {{'j', 'u', 'n', 'k'}, "PACOTE SEM STX"},
    {{STX, 99, 5, 0, ETX}, "ID FORA DO PROTOCOLO : 99 Count:-1"},
    {{STX, MsgText, 0, 0, ETX}, "ID FORA DO PROTOCOLO : 6 Count:0"},
    {{STX, MsgText, 0x01, 0x20}, "PACOTE MAIOR QUE BUFFER : ID=6 Count:8193 BufferSize:8192"},
    {{STX, MsgText, 5, 0, 'x'}, "PACOTE SEM ETX:6"},
};

TEST_F(Framing, GarbageBehindAGoodFrameIsSkipped) {
  for (const auto& [garbage, line] : c_Garbage) {
    Feed(Concat({TextFrame(MsgText, "a"), garbage, TextFrame(MsgText, "b")}));
    EXPECT_TRUE(m_Log.Contains(line)) << line;
  }
  EXPECT_THAT(Texts(), ElementsAre("a", "b", "a", "b", "a", "b", "a", "b", "a", "b"));
  EXPECT_FALSE(m_Log.Contains("BufferCorrupted"));
}

// The lines that skipped garbage took their time: the frame behind it reads the clock afresh, where one that follows a
// frame at once starts where that one's timing ended.
TEST_F(Framing, AFrameBehindGarbageReadsTheClockAfresh) {
  auto& protocol = m_Client->Protocol();
  std::vector<std::int64_t> moments;
  m_Client->Run([&] {
    protocol.OnText = [&] {
      moments.push_back(protocol.ClockReading());
      m_Clock.Advance(5ms);
    };
    const std::int64_t arrival = GetNanoTickCount();
    protocol.ProcessBuffer(Concat({TextFrame(MsgText, "a"), {'j', 'u', 'n', 'k'}, TextFrame(MsgText, "b")}), arrival);
    protocol.OnText = nullptr;
    EXPECT_THAT(moments, ElementsAre(arrival, arrival + 5'000'000));
  });
  EXPECT_THAT(Texts(), ElementsAre("a", "b"));
}

TEST_F(Framing, LeadingGarbageStopsAllDispatchUntilTheNextConnection) {
  int errors = 0;
  for (const auto& [garbage, line] : c_Garbage) {
    Feed(Concat({garbage, TextFrame(MsgText, "a")}));
    Feed(TextFrame(MsgText, "b"));
    EXPECT_EQ(m_Log.Count("SendCloseReason : BufferCorrupted"), ++errors) << line;
    m_Client->Run([&] { m_Client->Protocol().Connected(); });
  }
  EXPECT_THAT(Texts(), IsEmpty());
}

// A stream of frames of every size, long ones first, as the socket may hand it over in pieces of any length: a piece
// may end inside a frame's head, right behind a whole frame, over bytes that an earlier frame left in the buffer.
TEST_F(Framing, AStreamInPiecesOfAnyLengthGivesEachFrameOnceInItsOrder) {
  const std::string long1(700, 'x'), long2(300, 'y');
  const std::vector<std::string> texts{long1, "a", "", long2, "bc", std::string(8192 - 5, 'z'), "d"};
  TBytes stream;
  for (const std::string& text : texts) {
    const TBytes frame = TextFrame(MsgText, text);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  std::vector<std::string> expected;
  for (const std::size_t piece : {1, 2, 3, 4, 5, 6, 7, 13, 700, 4096, 8191, 8192, 8193, 20000}) {
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      Feed(TByteSpan(stream).subspan(at, std::min(piece, stream.size() - at)));
    }
    expected.insert(expected.end(), texts.begin(), texts.end());
    ASSERT_EQ(Texts().size(), expected.size()) << "pieces of " << piece;
    EXPECT_TRUE(Texts() == expected) << "pieces of " << piece;
  }
  EXPECT_FALSE(m_Log.Contains("MENSAGEM DESCARTADA"));
  EXPECT_FALSE(m_Log.Contains("BufferCorrupted"));
}

// Fewer bytes than any frame's head are kept until more arrive, whatever they are; four are enough to judge them.
TEST_F(Framing, BytesShorterThanAFramesHeadWaitForMore) {
  Feed(AsBytes("HTTP/1.1 200 OK\r\n\r\n"));  // what a proxy's reply leaves behind in the buffer
  const auto frame = TextFrame(MsgText, "a");
  for (const std::size_t head : {1, 2, 3}) {
    Feed(TByteSpan(frame).first(head));
    Feed(TByteSpan(frame).subspan(head));
  }
  EXPECT_THAT(Texts(), ElementsAre("a", "a", "a"));
  Feed(AsBytes("jun"));
  EXPECT_FALSE(m_Log.Contains("PACOTE SEM STX"));
  Feed(AsBytes("k"));
  EXPECT_TRUE(m_Log.Contains("PACOTE SEM STX"));
  EXPECT_EQ(m_Log.Count("SendCloseReason : BufferCorrupted"), 1);
}

// A frame is as long as its length says, and its last byte must be the end byte: one that ends otherwise is dropped,
// even when an end byte follows soon after.
TEST_F(Framing, AFrameWithoutItsEndByteIsDroppedThoughAnEndByteFollows) {
  constexpr std::uint8_t c_nOtherID = ETX;  // an id of the protocol that no handler takes
  Feed(Concat({TextFrame(MsgText, "a"), {STX, MsgText, 5, 0, 'x'}, TextFrame(c_nOtherID), TextFrame(MsgText, "b")}));
  EXPECT_THAT(Texts(), ElementsAre("a", "b"));
  EXPECT_TRUE(m_Log.Contains("PACOTE SEM ETX:6"));
  EXPECT_TRUE(m_Log.Contains("TCustomClientProcessor.ProcessMessage(3) :  ERROR: Unknown Message"));
  // It is judged as soon as its length has arrived, at the end of a block too: nothing that follows can mend it.
  Feed(Concat({TextFrame(MsgText, "c"), {STX, MsgText, 5, 0, 'y'}}));
  EXPECT_EQ(m_Log.Count("PACOTE SEM ETX:6"), 2);
  Feed(TextFrame(MsgText, "d"));
  EXPECT_THAT(Texts(), ElementsAre("a", "b", "c", "d"));
}

// A frame that no handler takes costs no time: the frame behind it is handled at the block's arrival.
TEST_F(Framing, AFrameThatNoHandlerTakesTakesNoTimeFromTheOneBehindIt) {
  auto& protocol = m_Client->Protocol();
  std::vector<std::int64_t> moments;
  m_Client->Run([&] {
    protocol.OnText = [&] { moments.push_back(protocol.ClockReading()); };
    const std::int64_t arrival = GetNanoTickCount();
    protocol.ProcessBuffer(Concat({TextFrame(MsgUnhandled), TextFrame(MsgText, "a")}), arrival);
    protocol.OnText = nullptr;
    EXPECT_THAT(moments, ElementsAre(arrival));
  });
}

// A proxy's reply is traffic of its own in the report.
TEST_F(Framing, TheReportNamesAProxysReply) {
  Feed(AsBytes("HTTP/1.1 407 Who are you\r\n\r\n"));
  m_Client->Run([&] {
    const std::string report = m_Client->Protocol().GetMessageStatistics().Text();
    EXPECT_TRUE(report.starts_with(" ProcessedMessages=1 ProcessedBytes=28\r\nMsgHTTPHeader ")) << report;
  });
}

// The report of a lost stream names the last frame that was read, by its id and size, and shows the bytes.
TEST_F(Framing, ALostStreamIsReportedWithTheLastFrameRead) {
  Feed(Concat({TextFrame(MsgUnhandled, "a"), TextFrame(MsgText, "bc")}));
  Feed(AsBytes("junk"));
  EXPECT_TRUE(m_Log.Contains("Buffer corrompido(0): LastMsg 6 - 7 :  106 117 110 107")) << m_Log.Text();
}

// A length rule that fails ends the walk, and what is asked after it reads the clock afresh.
TEST_F(Framing, ALengthRuleThatFailsEndsTheWalk) {
  m_Client->Run([&] {
    auto& protocol = m_Client->Protocol();
    const std::int64_t arrival = GetNanoTickCount();
    const auto block = Concat({TextFrame(MsgText, "a"), TextFrame(MsgUnsized), TextFrame(MsgText, "b")});
    EXPECT_THROW(protocol.ProcessBuffer(block, arrival), EConvertError);
    m_Clock.Advance(5ms);
    EXPECT_EQ(protocol.ClockReading(), arrival + 5'000'000);
  });
  EXPECT_THAT(Texts(), ElementsAre("a"));
}

TEST_F(Framing, AHandlerThatThrowsEndsTheBlock) {
  Feed(Concat({TextFrame(MsgUnhandled), TextFrame(MsgText, "a"), TextFrame(MsgBroken), TextFrame(MsgText, "b")}));
  EXPECT_THAT(Texts(), ElementsAre("a"));
  EXPECT_TRUE(m_Log.Contains("TCustomClientProcessor.ProcessMessage(9) :  ERROR: Unknown Message"));
  EXPECT_TRUE(m_Log.Contains("ProcessBuffer: MsgID=7 ERROR=EConvertError : no such date"));
  EXPECT_TRUE(m_Log.Contains("SendCloseReason : BufferException"));
}

TEST_F(Framing, OnlyACompleteProxyReplyOf200OpensTheTransport) {
  Feed(AsBytes("HTTP/1.1 407 Who are you\r\n\r\n"));
  Feed(AsBytes("HTTP/1.1 200 OK\r\n"));
  EXPECT_FALSE(m_Client->HTTPTunnel());
  Feed(AsBytes("\r\n"));
  EXPECT_TRUE(m_Client->HTTPTunnel());
  EXPECT_TRUE(m_Log.Contains("TCustomClient.BeginLogin"));
}

TEST_F(Framing, TheReportListsTheTrafficByMessageAndStartsOver) {
  Feed(Concat({TextFrame(MsgText, "a"), TextFrame(MsgText, "bc")}));
  m_Client->Run([&] {
    EXPECT_EQ(m_Client->Protocol().GetMessageStatistics().Text(),
              " ProcessedMessages=2 ProcessedBytes=13\r\n6" + std::string(34, ' ') +
                  " : Total=6          (2     ) Avg=3     Bytes=13        ");
    EXPECT_EQ(m_Client->Protocol().GetMessageStatistics().Text(), " ProcessedMessages=0 ProcessedBytes=0");
  });
}

// The clock is read once a frame: what a frame's handling does takes the frame's reading for its moment, however long
// it takes, and the next frame of the same block starts where that one's timing ended (3 µs, as the test's protocol
// reports it). Outside the frames each question reads the clock.
TEST_F(Framing, AFramesHandlingTakesTheFramesReadingOfTheClock) {
  auto& protocol = m_Client->Protocol();
  std::vector<std::int64_t> moments;
  m_Client->Run([&] {
    protocol.OnText = [&] {
      m_Clock.Advance(5ms);
      moments.push_back(protocol.ClockReading());
    };
    const std::int64_t arrival = GetNanoTickCount();
    protocol.ProcessBuffer(Concat({TextFrame(MsgText, "a"), TextFrame(MsgText, "b")}), arrival);
    protocol.OnText = nullptr;
    EXPECT_THAT(moments, ElementsAre(arrival, arrival + 3'000));
    EXPECT_EQ(protocol.ClockReading(), arrival + 10'000'000);
  });
}

// A request of the client's own thread is handled at the reading of its message's start, as a frame is at its own:
// the clock's moves during the handling do not show, a frame handled meanwhile takes its own reading, and once the
// handling is over each question reads the clock again.
TEST_F(Framing, ARequestsHandlingTakesItsMessagesReadingOfTheClock) {
  auto& protocol = m_Client->Protocol();
  std::vector<std::int64_t> moments;
  m_Client->Run([&] {
    const std::int64_t start = GetNanoTickCount();
    {
      const TCustomClientProcessor::TMessageMoment moment(protocol, start);
      m_Clock.Advance(5ms);
      moments.push_back(protocol.ClockReading());
      protocol.OnText = [&] { moments.push_back(protocol.ClockReading()); };
      protocol.ProcessBuffer(TextFrame(MsgText, "a"));
      protocol.OnText = nullptr;
      moments.push_back(protocol.ClockReading());
    }
    EXPECT_THAT(moments, ElementsAre(start, start + 5'000'000, start));
    EXPECT_EQ(protocol.ClockReading(), start + 5'000'000);
  });
}

// The heartbeat's timer cannot fire while the client thread is busy with received data, so the receipt sends it itself
// once the interval has passed, and re-arms the timer.
TEST_F(Framing, AThreadBusyWithDataStillSendsItsHeartbeat) {
  const auto& protocol = m_Client->Protocol();
  const int before = protocol.ImAlives();
  const auto frame = TextFrame(MsgText, "a");
  m_Client->Run([&] {
    m_Clock.Advance(10s);
    m_Client->Protocol().ProcessBuffer(frame);
    EXPECT_EQ(protocol.ImAlives(), before);
    m_Clock.Advance(1ms);
    m_Client->Protocol().ProcessBuffer(frame);
    EXPECT_EQ(protocol.ImAlives(), before + 1);
  });
  Settle(m_Client->ThreadID());
  EXPECT_EQ(protocol.ImAlives(), before + 1);
  m_Clock.Advance(10s - 1ms);
  Settle(m_Client->ThreadID());
  EXPECT_EQ(protocol.ImAlives(), before + 1);
  m_Clock.Advance(1ms);
  Settle(m_Client->ThreadID());
  EXPECT_EQ(protocol.ImAlives(), before + 2);
}

TEST_F(Framing, AFrameWithoutAConnectionIsDroppedAndLoggedOnceASecond) {
  const auto send = [&] {
    m_Client->Run([&] { EXPECT_FALSE(m_Client->Protocol().SendMessageToServer(TextFrame(MsgText))); });
  };
  send();
  send();
  m_Clock.Advance(1s);
  send();
  EXPECT_EQ(m_Log.Count("Dropped Len=5 Connected=False Logged=False"), 2);
  EXPECT_TRUE(m_Log.Contains("DroppedByMsgID MsgID=6:2"));
}

// A failed key exchange ends the session, and the keys with it, unless an earlier exchange of this connection succeeded
// and none is under way.
TEST_F(Framing, AFailedKeyExchangeLogsOutForGoodUnlessAnEarlierOneHolds) {
  struct TCase {
    bool bSuccess;
    std::int32_t nAttempts;
    bool bEnds;
  };
  for (const auto [bSuccess, nAttempts, bEnds] : {TCase{false, 0, true}, TCase{true, 1, true}, TCase{true, 0, false}}) {
    m_Client->Run([&] {
      auto& protocol = m_Client->Protocol();
      protocol.MarkHardLogout(false);
      protocol.SetKeyExchange(bSuccess, nAttempts);
      protocol.HandleErrorRSAExchange();
      EXPECT_FALSE(protocol.Logged());
      EXPECT_FALSE(protocol.QuasiLogged());
      EXPECT_EQ(protocol.HardLogout(), bEnds) << bSuccess << nAttempts;
      EXPECT_EQ(protocol.HoldsKeys(), !bEnds) << bSuccess << nAttempts;
    });
  }
  EXPECT_EQ(m_Log.Count("TCustomClientProcessor.SetHardLogout: Sender=TCustomClientProcessor.HandleErrorRSAExchange"),
            2);
}

TEST_F(Framing, AServiceWithoutPasswordRequestsRefusesThem) {
  m_Client->Run([&] {
    TChangePasswordRequest change;
    TRecoverPasswordRequest recover;
    try {
      m_Client->Protocol().SendChangePassword(change);
      ADD_FAILURE() << "no refusal";
    } catch (const ENotSupportedException& error) {
      EXPECT_STREQ(error.what(), "Change password not supported on this service");
    }
    try {
      m_Client->Protocol().SendRecoverPassword(recover);
      ADD_FAILURE() << "no refusal";
    } catch (const ENotSupportedException& error) {
      EXPECT_STREQ(error.what(), "Recover password not supported on this service");
    }
  });
}

TEST(ClientVersion, TheAPIProductMaySendAVersionOfItsOwn) {
  const TTempDataFolder folder;
  const TProductProfile api{.bAPIProduct = true};
  const auto versionOf = [&](std::string_view setting, const TProductProfile& profile) {
    folder.WriteConfig("settings.json", fmt::format(R"({{"api": {{"client_version": "{}"}}}})", setting));
    const auto [major, minor, release, build] = ClientVersionOf(profile);
    return std::vector<int>{major, minor, release, build};
  };
  const std::vector<int> library = {c_LibraryVersion.nMajor, c_LibraryVersion.nMinor, c_LibraryVersion.nRelease,
                                    c_LibraryVersion.nBuild};
  EXPECT_EQ(versionOf("5.4.3.2", api), (std::vector<int>{5, 4, 3, 2}));
  EXPECT_EQ(versionOf("0.0.0.255", api), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(versionOf("5.4.3.2", {}), library);
  for (const auto* ignored : {"0.0.0.0", "5.4.3", "5.4.3.2.1", "5.4.256.2", "5.-4.3.2", "5.x.3.2", ""}) {
    EXPECT_EQ(versionOf(ignored, api), library) << ignored;
  }
}

}  // namespace
}  // namespace velmar::test
