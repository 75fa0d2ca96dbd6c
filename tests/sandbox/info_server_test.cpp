/*
 * Plays a client of the sandbox's info server over TLS: it logs in, asks for files by the version
 * it has, and sends broken bytes. Each test has its own sandbox and connection. Answers are taken
 * in the order they come, so a frame the server should not have sent stands in the way of the next
 * one awaited and fails the test.
 */
#include <gmock/gmock.h>

#include "sandbox/sandbox.h"
#include "support/info_session_frames.h"
#include "test_client.h"

namespace velmar::sandbox {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;
using namespace test::info;

// The service whose server list the client asks after.
constexpr std::uint8_t kKrovanService = 19;

// The version is four zero bytes, built by count because a literal would end at the first of them.
// The credential is sent as given, so a test can also pass one that is no digest.
TBytes LoginFrame(std::string_view login, std::string_view digest) {
  return InfoLogin{.strVersion = std::string(4, '\0'),
                   .strComputer = "PC",
                   .strLogin = std::string(login),
                   .strCredential = std::string(digest),
                   .strMac = "00-11"}
      .Bytes();
}

class InfoServer : public testing::Test {
 protected:
  InfoServer() { client.Ignore({0}); }

  // Leaves the reader at the result code: 0 when granted, 14 for an unknown login, 9 for a wrong
  // credential.
  TFieldReader LogIn(std::string_view login = "trader@example.com", std::string_view digest = kAbcDigest) {
    client.Send(LoginFrame(login, digest));
    return ReadBody(client.ExpectId(1));
  }

  // Each frame holds a flag for the last one, a 16-bit length and a chunk compressed on its own,
  // so every chunk is inflated before it is joined to the text.
  std::string ReceiveFile(std::uint8_t id) {
    std::string text;
    for (bool last = false; !last;) {
      TFieldReader in = ReadBody(client.ExpectId(id));
      last = in.U8();
      const TBytes chunk = Inflate(in.Raw(in.U16()));
      text.append(chunk.begin(), chunk.end());
    }
    return text;
  }

  // Must stand before the client, which connects to its port.
  TSandbox sandbox{{.User = {.strPassword = "abc"}}};
  TScriptedPeer client = ConnectTls(sandbox.Info().Port());
};

TEST_F(InfoServer, ChecksTheLoginAndGrantsTheExchanges) {
  EXPECT_EQ(LogIn("nobody@example.com").U8(), 14);
  // The password itself in place of its digest is refused. Neither refusal ends the connection:
  // the next login goes over the same one.
  EXPECT_EQ(LogIn("trader@example.com", "abc").U8(), 9);

  TFieldReader result = LogIn();
  EXPECT_EQ(result.U8(), 0);
  result.Skip(8 + 3 + 9 + 2 + 2).Text16();
  const TFields exchanges = TFields()
                                .U16(2)
                                .Append(InfoExchange{.cExchange = 'B', .nFeed = 1}.Fields())
                                .Append(InfoExchange{.cExchange = 'F', .nFeed = 1}.Fields());
  EXPECT_EQ(result.Skip(1).Raw(exchanges.Size()), exchanges.Bytes());
  EXPECT_EQ(result.Remaining(), 8);
  // Of three attempts only the granted one counts.
  EXPECT_EQ(sandbox.Info().LoginCount(), 1);

  sandbox.Info().HardLogout(TLoginCode::lcRelogin, "x");
  // A login elsewhere (6), with neither an action type nor a message type.
  client.Expect(InfoHardLogout(6, "x", 0, 0));
}

TEST_F(InfoServer, SendsOnlyTheFilesThatTheClientLacks) {
  LogIn();
  client.Send(AgentsVersionRequest(0));
  EXPECT_THAT(ReceiveFile(5), StartsWith("//02/01/2024 00:00:00.000\r\n3:Alder Brokerage:Alder:"));

  // The first two requests name versions that need no newer file, and nothing comes back. The
  // third is one day behind the second (45'293 is 2 January 2024) and gets the file.
  client.Send(TimeZoneVersionRequest(1));
  client.Send(HolidayVersionRequest(45'293));
  client.Send(HolidayVersionRequest(45'292));
  EXPECT_THAT(ReceiveFile(9), EndsWith("70:202412250000000:::Christmas\r\n"));

  // The same request is sent twice: before a list is published it is merely acknowledged,
  // afterwards it brings the list.
  const TBytes listRequest = ServerConfigVersionRequest(kKrovanService, 0, "");
  client.Send(listRequest);
  client.Expect(InfoServerConfigAck(kKrovanService, 0, ""));
  sandbox.Info().PublishServerList(TServiceCode::scKrovan, {"a:b:1"});
  client.Send(listRequest);
  TFieldReader list = ReadBody(client.ExpectId(8));
  const TBytes text = Inflate(list.Raw(list.Skip(4).Remaining()));
  EXPECT_THAT(std::string(text.begin(), text.end()), EndsWith("\r\na:b:1"));
}

TEST_F(InfoServer, ReportsMalformedFramesAndCarriesOn) {
  // A login cut short in its first text, which claims 500 bytes.
  client.Send(ToServer(TInfoToServer::Login, TFields().U8(19).U16(500)));
  // The broken login was a complete frame, so the server can report it, pass over it and answer
  // the next one. In the fault's text 13 is the 19 and F4 01 the 500, low byte first.
  EXPECT_EQ(LogIn().U8(), 0);
  // These bytes do not begin a frame, and this time the server closes the connection.
  client.Send(FromHex("AB CD"));
  client.ExpectClosed();
  EXPECT_THAT(sandbox.Faults(), ElementsAre(HasSubstr("02 0D 08 00 13 F4 01 03"), HasSubstr("AB CD")));

  client = ConnectTls(sandbox.Info().Port());
  client.Ignore({0});
  EXPECT_EQ(LogIn().U8(), 0);
  sandbox.Info().DropConnections();
  client.ExpectClosed();
  sandbox.Info().WaitUntilDisconnected();
}

TEST(ServerTime, HasBothWireForms) {
  // The digits run day, month, year, hour, minute, second and millisecond: 25 12 2020 13 45 30
  // 123.
  EXPECT_EQ(ToDateCode(MakeTime(2020, 12, 25, 13, 45, 30, 123)), 25122020134530123);
  // Days are counted from 30 December 1899, so 1 January 1900 is day 2, and 18 of 24 hours are
  // 0.75.
  EXPECT_EQ(ToDateTime(MakeTime(1900, 1, 1, 18)), 2.75);
  EXPECT_EQ(FromDateTime(45'293.5), MakeTime(2024, 1, 2, 12));
}

}  // namespace
}  // namespace velmar::sandbox
