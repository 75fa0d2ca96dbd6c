// The login, the clock and the choice of a server.

#include "core/time_markers.h"
#include "core/translator.h"
#include "marketdata/zephel_messages.h"
#include "net/custom_client_processor.h"
#include "net/server_list.h"
#include "platform/process.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

using enum TConnectionState;
using ZephelSession = TZephelFixture;

// The client must send its public key first, wait for the certificate, and only then send the
// login under id 107. Any reordering of these steps in the client shows up here as a frame sent
// too early or as a login that the test's keys cannot decrypt.
TEST_F(ZephelSession, LogsInEncryptedOnceTheCertificateHasCome) {
  auto keyRequest = ReadZephelRequest(Connect());
  EXPECT_THAT(keyRequest.Raw(3), ElementsAre(0, 2, Ord(CurrentLanguage())));
  EXPECT_THAT(keyRequest.Text16(), testing::StartsWith("-----BEGIN RSA PUBLIC KEY-----"));
  // Until the certificate comes there is nothing to encrypt with, so no login may have gone out
  // yet.
  EXPECT_THAT(Sent(), IsEmpty());

  m_Peer->Send(m_Keys.CertificateFrame());
  auto login = ReadZephelRequest(m_Keys.DecryptLogin(m_Peer->ExpectId(107)));
  // The reader moves on with each field, so these checks must stay in the order of the layout.
  // AtEnd at the close shows that nothing follows the last known field.
  EXPECT_THAT(login.Raw(4), ElementsAre(1, 0, 0, 1));
  // The name is cut at its first dot, so "desk.lan" is sent as "desk". Without a dot, find gives
  // npos and substr keeps the whole name.
  EXPECT_EQ(login.Text8(), HostName().substr(0, HostName().find('.')));
  // Language, protocol, hard login and the kind of login.
  EXPECT_THAT(login.Raw(4), ElementsAre(Ord(CurrentLanguage()), 23, 0, 0));
  EXPECT_EQ(login.Text16(), "ana@example.com");
  EXPECT_EQ(login.Text16(), "secret");
  EXPECT_EQ(login.Text8(), MacAddress());
  EXPECT_EQ(login.U8(), 0);
  EXPECT_EQ(login.U32(), CurrentProcessId());
  EXPECT_EQ(login.U8(), 0);
  EXPECT_TRUE(login.AtEnd());

  Push({LoginResult()});
  EXPECT_TRUE(m_Client->Logged());
  EXPECT_EQ(m_LoginManager.Last(WM_CONNECTION_STATE).Get<ConnectionStateRec>().csState, csConnectedLogged);
  EXPECT_THAT(m_Recorder.Take<BrivantoServiceType>(), ElementsAre(BrivantoServiceType::nstZephel));
  // The client held the password in the clear before encrypting it, so the whole log is searched
  // for it.
  EXPECT_FALSE(m_Log.Contains("secret"));
}

TEST_F(ZephelSession, ALoginThatFillsItsBufferIsStillEncryptedWholeAndALongerOneIsNotSent) {
  // With the other login fields added, 3850 characters still fit the plain buffer of 4001 bytes
  // that the log line below names, while 4000 characters do not.
  const std::string password(3850, 'p');
  Connect(UserLogin(password));
  m_Peer->Send(m_Keys.CertificateFrame());
  const auto frame = m_Peer->ExpectId(107);
  // The encrypted frame is longer than the plain buffer, so its size must not be bounded by that
  // buffer. The decrypted text below shows that the password was not cut.
  EXPECT_GT(frame.size(), 4001U);
  EXPECT_THAT(std::string(AsChars(m_Keys.DecryptLogin(frame))), testing::HasSubstr(password));

  m_Client.reset();
  Connect(UserLogin(std::string(4000, 'p')));
  Push({m_Keys.CertificateFrame()});
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Log.Contains(") > Buffer (4001)"));
}

// A certificate frame made with 3 makes the client ask for the key again, this time with 1 in byte
// 5, and the next ordinary certificate is answered with login 66 instead of 107.
TEST_F(ZephelSession, TheServerCanLowerTheKeyExchangeToAPlainLogin) {
  Connect();
  m_Peer->Send(m_Keys.CertificateFrame(3));
  EXPECT_EQ(m_Peer->ExpectId(106)[5], 1);
  EXPECT_TRUE(m_Log.Contains("ProcessExchangeCertificate: [Error] | Algorithm=ClientRSA2048ServerRSA2048"));
  m_Peer->Send(m_Keys.CertificateFrame());
  m_Peer->ExpectId(66);

  // The exchange is already at its lowest here. The same answer leads to no third request and no
  // login, but to a hard logout.
  Push({m_Keys.CertificateFrame(3)});
  EXPECT_THAT(Sent(), IsEmpty());
  EXPECT_TRUE(m_Client->HardLogout());
}

// A server that wants the login in the clear asks for it at each connection; no other connection sends it so.
TEST_F(ZephelSession, ALoweredKeyExchangeHoldsOnlyForTheConnectionThatAskedForIt) {
  Connect();
  m_Peer->Send(m_Keys.CertificateFrame(3));
  EXPECT_EQ(m_Peer->ExpectId(106)[5], 1);
  m_Peer->Send(m_Keys.CertificateFrame());
  m_Peer->ExpectId(66);
  Push({LoginResult()});
  ASSERT_TRUE(m_Client->Logged());

  DropConnection();
  // The count is read before Connect. Read afterwards, it could already include the new
  // connection, and the wait below would then look for one more that never comes.
  const int attempts = m_Server.ConnectionCount();
  m_Client->Connect();
  ASSERT_TRUE(WaitUntil([&] { return m_Server.ConnectionCount() > attempts; }));
  m_Peer = m_Server.Accept();
  m_Peer->Ignore({31});
  // Byte 5 is back to 2, the value that the first key request of a client carries, so the lowering
  // was not carried over from the dropped connection.
  EXPECT_EQ(m_Peer->ExpectId(106)[5], 2);
  m_Peer->Send(m_Keys.CertificateFrame());
  EXPECT_THAT(std::string(AsChars(m_Keys.DecryptLogin(m_Peer->ExpectId(107)))), testing::HasSubstr("secret"));
}

TEST_F(ZephelSession, ARefusedLoginAndAHardLogoutReachTheLoginManager) {
  Connect();
  Push({m_Keys.CertificateFrame(), LoginResult(Ord(TLoginResultCode::actExpiredPass))});
  const auto failure = m_LoginManager.Last(WM_LOGIN_FAIL).Get<TLoginResultState>();
  EXPECT_EQ(failure.actResult, TLoginResultCode::actExpiredPass);
  EXPECT_TRUE(failure.bHardLogout);
  EXPECT_FALSE(m_Client->Logged());
  // After a refusal the connection stays up: the client is not logged, yet its processor counts as
  // quasi-logged, and the reported state is connected without a login.
  EXPECT_TRUE(m_Client->Processor().QuasiLogged());
  EXPECT_EQ(m_LoginManager.Last(WM_CONNECTION_STATE).Get<ConnectionStateRec>().csState, csConnectedNotLogged);

  // It ends right after its text, so the end byte must not be taken for the action type.
  Push({HardLogout{.nResult = Ord(TLoginResultCode::actRelogin), .strMessage = "O\xE9"}.Bytes()});
  const auto logout = m_LoginManager.Last(WM_HARD_LOGOUT).Get<THardLogoutRec>();
  EXPECT_EQ(logout.actResult, TLoginResultCode::actRelogin);
  // The single byte E9 of the server's text has to arrive as the character é, so the message is
  // converted from a one-byte code page and not copied as it is.
  EXPECT_EQ(logout.strMessage, "Oé");
  EXPECT_EQ(logout.atActionType, 0);
}

TEST_F(ZephelSession, CountsAndLengthsThatDoNotFitEndTheConnection) {
  // Each frame is well formed up to one count or length that disagrees with the bytes behind it. A
  // parser that trusted that number would read past the frame or reserve room for entries that do
  // not exist.
  const TBytes frames[] = {
      // A search result whose ticker claims more than its record holds, laid out by hand.
      CompressedReply(TReply::TickerList, true, TFields().U8(40).U8('B').U8(200).Raw("PETR4")),
      // Agent summaries and trade histories that count more lines than they hold, or fewer than none.
      CompressedReply(TReply::AgentsSummary, true,
                      AgentsSummaryBlock{.nCount = 1'000'000, .dtDate = c_dtNow, .lstLines = {{.nAgent = 0}}}.Fields()),
      CompressedReply(TReply::AgentTradeHistory, true, AgentTradeHistoryBlock{.nCount = -1, .lstTrades = {}}.Fields()),
      CompressedReply(TReply::AgentTradeHistory, true,
                      AgentTradeHistoryBlock{.nCount = 2,
                                             .lstTrades = {{.dtDate = 0,
                                                            .nNumber = 0,
                                                            .dPrice = 0,
                                                            .nQuantity = 0,
                                                            .dVolume = 0,
                                                            .nBuyAgent = 0,
                                                            .nSellAgent = 0,
                                                            .nTradeType = 0}}}
                          .Fields()),
      // Texts that claim more bytes than are left, laid out by hand.
      Reply(TReply::HardLogout, TFields().U8(0).U8(6).U16(500).Raw("bye")),
      Reply(TReply::ExchangeCertificate, TFields().U8(1).U8(0).Text16("").U16(5000).Raw("key")),
      // Exchange rankings, whole and changed, whose value counts claim more than the frame holds, laid out by hand;
      // then an asset-state list that counts more entries than it has.
      Reply(TReply::ExchangeRankingFull, TFields().U8(1).U16(5).U8('B').U16(65'535).U16(3).Double(1.5)),
      Reply(TReply::ExchangeRankingNew, TFields().U16(5).VarInt(1).U8('B').U16(65'535).U16(3).Double(1.5)),
      AssetStateList{.nState = 1,
                     .nCount = 65'535,
                     .lstEntries = {{.strTicker = "PETR4", .nExchange = 'B', .bAdded = true, .nSecurity = 0}}}
          .Bytes(),
  };
  LogIn();
  for (const auto& frame : frames) {
    m_Peer->Send(frame);
    // The frame is printed in hex because all cases fail at this same place. Each one ends the
    // connection, so the next needs a new login.
    EXPECT_EQ(AwaitCloseReason(), TCloseReasonType::crBufferException) << sandbox::ToHex(frame);
    LogInAgain();
  }
}

TEST_F(ZephelSession, OnlyThePrimaryClientSetsTheLibrarysClock) {
  // The inbox exists before the login, so that a message sent by the client while it is not yet
  // primary would be caught too.
  TInbox clock(g_ClockManagerHandle);
  LogIn();
  const auto signal = ClockSignal(EncodeDateTime(2024, 1, 31, 12, 30, 15, 250));
  Push({ServerTimezone(-120), signal});
  EXPECT_THAT(clock.TakeIDs(), IsEmpty());

  m_Client->SetPrimary(true);
  Push({signal, signal});
  // The offset of -120 came in before the client was primary. It was kept, and is reported once,
  // ahead of the two clock messages.
  EXPECT_EQ(clock.Last(WM_TIMEZONE_SERVER).Get<std::int32_t>(), -120);
  const auto reported = clock.Last(WM_CLOCK).Get<TServerTimeMarker>().ReportedServerTime();
  EXPECT_EQ(std::tie(reported.wHour, reported.wMinute, reported.wMilliseconds), std::tuple(12, 30, 250));
  EXPECT_THAT(clock.TakeIDs(), ElementsAre(WM_TIMEZONE_SERVER, WM_CLOCK, WM_CLOCK));
}

// A reported time that is no date ends the connection before it can stand for the server's clock.
TEST_F(ZephelSession, AClockSignalThatIsNoDateEndsTheConnectionAndKeepsTheLastGoodClock) {
  const TDateTime good = EncodeDateTime(2024, 1, 31, 12, 30, 15, 250);
  LogIn();
  // Two values are no numbers to calculate with, and two are finite but out of range: counted in
  // days from the end of 1899, -1e6 lies more than 2,700 years back, before year 1.
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e6}) {
    // The good time is sent again in each round, so that the comparison below does not depend on
    // what a new login does to the clock.
    Push({ClockSignal(good)});
    m_Peer->Send(ClockSignal(bad));
    EXPECT_EQ(AwaitCloseReason(), TCloseReasonType::crBufferException) << bad;
    EXPECT_EQ(m_Client->Processor().GetServerDateTime(), good) << bad;
    LogInAgain();
  }
}

// A new connection starts the checksums of its exchanges over; a lost one tells the data side which service it was.
TEST_F(ZephelSession, TheDataSideHearsOfEachConnectionAndOfItsEnd) {
  // The connection layer reports its states too, and its loss of the connection with the server's address.
  const auto losses = [&] {
    // Take empties the recorder, so each call sees only the states since the last one. What the
    // filter leaves are disconnections reported without a server address.
    auto states = m_Recorder.Take<ConnectionStateRec>();
    std::erase_if(states, [](const auto& state) {
      return !state.strServer.empty() || state.csState != TConnectionState::csDisconnected;
    });
    return states;
  };
  LogIn();
  EXPECT_THAT(m_Recorder.TakeOne<TChecksumsCleared>().Exchanges, ElementsAre(TServerExchangeRec{'B', 1}));
  // This also clears the states of the login, so the single loss counted below belongs to the
  // drop.
  EXPECT_THAT(losses(), IsEmpty());
  DropConnection();
  const auto lost = losses();
  ASSERT_EQ(lost.size(), 1U);
  EXPECT_EQ(std::tie(lost[0].csState, lost[0].nstClient, lost[0].nClientIndex),
            std::tuple(TConnectionState::csDisconnected, BrivantoServiceType::nstZephel, 0));
  EXPECT_THAT(lost[0].arExchanges, ElementsAre(TServerExchangeRec{'B', 1}));
  EXPECT_EQ(m_Recorder.TakeOne<TPendingQuotesCleared>().nstService, BrivantoServiceType::nstZephel);
  LogInAgain();
  // TakeOne has already removed the report of the first login, so the one found here comes from
  // the second.
  EXPECT_EQ(m_Recorder.Take<TChecksumsCleared>().size(), 1U);
}

// Five minutes after each connection, what it subscribed since is reported once.
TEST_F(ZephelSession, TheSubscriptionsOfAConnectionAreCountedOnceFiveMinutesAfterIt) {
  // Of returns all that was recorded since the start, which is why the later expectations repeat
  // the earlier entries.
  const auto counts = [&] { return m_Statistics.Of(TVelmarStatisticType::stZephelSubscriber); };
  LogIn();
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(PETR4), TFrequencySerieUpdate::fsuRealTime);
  m_Client->SubscribeDataSerie(TDataSerieIdentifier::CreateTradeSerie(VALE3), TFrequencySerieUpdate::fsuRealTime);
  m_Client->SubscribeTinyBook(PETR4);
  // 275 s and 25 s make up the five minutes. The report then names each kind, even the ranking
  // with a count of 0.
  Pass(275s);
  EXPECT_THAT(counts(), IsEmpty());
  Pass(25s);
  EXPECT_THAT(counts(), ElementsAre("DataSeries|2|", "TinyBook|1|", "TrevaneRankAsset|0|"));
  Pass(300s);
  EXPECT_THAT(counts(), ElementsAre("DataSeries|2|", "TinyBook|1|", "TrevaneRankAsset|0|"));

  // A new connection counts afresh, its renewals included.
  DropConnection();
  LogInAgain();
  // No subscribe call was made since the drop: the two series and the tiny book are counted
  // because the login renewed them.
  Pass(300s);
  EXPECT_THAT(counts(), ElementsAre("DataSeries|2|", "TinyBook|1|", "TrevaneRankAsset|0|", "DataSeries|2|",
                                    "TinyBook|1|", "TrevaneRankAsset|0|"));
}

TEST(ZephelMessages, EachIdHasItsOwnLengthRule) {
  // The same four bytes are read in different ways: byte 2 alone gives 1, bytes 2 and 3 give
  // 0x012C = 300 with the high byte first, and 0x2C01 with the low byte first. An id without a
  // rule gives -1.
  const auto start = FromHex("02 00 01 2C");
  const std::pair<std::vector<int>, int> rules[] = {
      {{3}, 11},
      {{4, 5}, 3},
      {{6}, 4},
      {{0, 7, 17, 20, 36, 37, 43, 46, 53, 55, 65, 97}, 1},
      {{8, 15, 23, 31, 40, 44, 45, 82, 90, 99, 107, 108, 110, 114}, 300},
      {{116, 117, 119}, 0x2C01},
      {{49, 57, 88, 115, 118, 120, 255}, -1},
  };
  for (const auto& [ids, size] : rules) {
    for (const int id : ids) EXPECT_EQ(ZephelMessageSize(start, id), size) << id;
  }
}

// The server choice, with the random draw taken out.
class TChoosingClient : public TZephelClient {
 public:
  using TZephelClient::ExpandCriteria;
  using TZephelClient::TZephelClient;

  bool Matches(std::string_view port) {
    // The loop runs on the client's own index, because ServerMatchesExchanges judges the server
    // that this index points to.
    for (m_nServerIndex = 0; m_nServerIndex < ServerManager().TotalCount(); ++m_nServerIndex) {
      if (ServerManager().GetItemPortByIndex(m_nServerIndex) == port) return ServerMatchesExchanges();
    }
    // A port missing from the list throws, so a mistake in a test's server lines is not taken for
    // a server that does not match.
    throw std::runtime_error("No such server");
  }
};

TEST_F(ZephelSession, AClientKeepsToServersWithItsFirstServersExchangesUntilItHasToWiden) {
  StoreServers({ServerLine(1, "66,1,0")});
  TChoosingClient client(m_Parent.Handle(), 0, {'B', 1}, TConnectionMode::cmDefault, m_Ping);
  EXPECT_TRUE(client.MatchExchanges(TServerExchanges{{'B', 1}}));
  EXPECT_FALSE(client.MatchExchanges({}));

  StoreServers({ServerLine(1, "66,1,0"), ServerLine(2, "66,1,0;70,1,0")});
  // The client was built with the earlier list, so the new one has to be loaded before its servers
  // can be tried.
  client.ServerManager().LoadFromFile();
  EXPECT_TRUE(client.Matches("1"));
  // Server 2 offers the first server's exchange and one more, which is too much until the criteria
  // are widened. They can be widened once; the second call returns false.
  EXPECT_FALSE(client.Matches("2"));
  EXPECT_TRUE(client.ExpandCriteria());
  EXPECT_TRUE(client.Matches("2"));
  EXPECT_FALSE(client.ExpandCriteria());
}

TEST_F(ZephelSession, AForcedClientStartsWithTheBuiltInGroupOfItsExchange) {
  // With an empty list, the sizes below can only come from the built-in groups. Both parts of the
  // filter count: B with 1 gives 7 exchanges, B with 3 none.
  StoreServers({});
  const std::pair<TServerExchangeRec, std::size_t> groups[] = {{{'B', 1}, 7},  {{'c', 1}, 20}, {{16, 1}, 21},
                                                               {{'w', 3}, 10}, {{'v', 4}, 11}, {{'B', 3}, 0}};
  for (const auto& [filter, size] : groups) {
    EXPECT_EQ(CreateClient(filter, TConnectionMode::cmForceStaging).Exchanges().size(), size) << filter.ToString();
  }
  EXPECT_TRUE(m_Log.Contains("TZephelClient.Create : ServerCount=0 FilterExchange=B,3,0 Service=Zephel ClientIndex=0"));
}

}  // namespace
}  // namespace velmar::test
