#include "core/log_text.h"
#include "core/order_send_gate.h"
#include "core/translator.h"
#include "krovan_fixture.h"
#include "model/market/zephel_manager.h"
#include "model/routing/algo_task.h"
#include "model/routing/risk_rules.h"
#include "model/routing/screener_search.h"
#include "model/routing/sub_account_requests.h"
#include "model/routing/treasury_records.h"
#include "model/routing/wallet_records.h"
#include "order_records.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "routing/protocol/krovan_request_table.h"
#include "support/krovan_request_frames.h"
#include "support/map_ticker_store.h"
#include "support/statistic_capture.h"

namespace velmar::test {
namespace {

using enum TMessageResultCode;
using testing::ElementsAre;

KrovanNewOrderRec Order(std::int64_t id) { return PetrLimitBuy(id, c_nBroker); }

// The client closes the connection over the requests left unanswered, which its reason names last.
void ExpectGivenUpOn(sandbox::TScriptedPeer& peer, std::string_view ids) {
  auto reason = sandbox::ReadBody(peer.ExpectId(Code(TToServer::CloseReason)));
  EXPECT_EQ(reason.U8(), 11);
  EXPECT_THAT(reason.Text16(), testing::EndsWith(" MessageIDs = " + std::string(ids)));
}

// The frame of Order(id), at a broker that takes its prices in ten-thousandths or as they are.
TBytes OrderFrame(std::int64_t id, std::optional<std::int64_t> nScaledPrice) {
  return NewOrderRequest{.nMessageID = id, .Terms = {.nScaledPrice = nScaledPrice}}.Bytes();
}

class KrovanClient : public TKrovanFixture {
 protected:
  KrovanClient() { UseLanguage(TVelmarLanguage::EN_US); }

  // A new client in place of the old, whose connection it closes; the frames that it sent, but heartbeats.
  std::vector<TBytes> Restart(sandbox::TScriptedPeer& peer) {
    Settle(m_Client->ThreadID());
    m_Client.reset();
    std::vector<TBytes> frames = peer.ExpectClosed();
    m_Client = std::make_unique<TKrovanClient>(m_Parent.Handle(), m_Ping, TConnectionMode::cmDefault);
    m_lstLoginEvents.clear();
    m_Manager.Discard();
    return frames;
  }

  void ExpectResult(TMessageResultCode code, std::string_view text, std::int64_t nVelmarID = 77) {
    Settle(m_Client->ThreadID());
    const auto results =
        m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].ResultCode, code);
    EXPECT_EQ(results[0].strMessage, text);
    EXPECT_EQ(results[0].nVelmarID, nVelmarID);
  }

  template <class Payload>
  bool LoginManagerHears(const std::function<bool(Payload&)>& isWanted) {
    return PumpUntil([&] {
      return std::ranges::any_of(
          m_lstLoginEvents, [&](TMessage& event) { return event.Find<Payload>() && isWanted(event.Get<Payload>()); });
    });
  }

  // At a connected broker, an order of message id 1,000,000 goes out and its report comes back.
  void SendOrderAndReportIt(sandbox::TScriptedPeer& peer) {
    Receive(BrokerState(TServiceState::BrokerConnected, 3));
    RoteamentoSendOrder(Order(1'000'000));
    peer.ExpectId(Code(TToServer::BrokerRequest));
    Receive(OrderReport{.Tail = OrderReportTail{.nMessageID = 1'000'000}}.Bytes());
  }

  void AskHistory(int n, bool bPriority = false) {
    RoteamentoOrderHistory(c_nBroker, std::to_string(n), "", 100, 101, false, true, n, bPriority);
  }

  static TBytes HistoryFrame(int n) {
    return OrderHistoryRequest{.nMessageID = n, .strAccount = std::to_string(n)}.Bytes();
  }
};

TEST_F(KrovanClient, LogsInAndPassesOnTheGrants) {
  auto peer = Connect();
  peer.Expect(sandbox::FromHex("02 17 07 00 00 01 03"));
  peer.Expect(Login{.nProcessID = CurrentProcessId()}.Bytes());
  peer.Send(AuthResult{.strMessage = "ok", .lstBrokers = {12, 32006}, .lstCopyInstances = std::vector<std::int64_t>{5}}
                .Bytes());

  ASSERT_TRUE(LoginManagerHears<ConnectionStateRec>(
      [](auto& state) { return state.csState == TConnectionState::csConnectedLogged; }));
  EXPECT_THAT(m_Manager.TakePosted<std::vector<std::int32_t>>(WM_LOGIN_BROKER_LIST),
              ElementsAre(ElementsAre(12, 32006)));
  EXPECT_THAT(m_Manager.TakePosted<std::vector<std::int64_t>>(WM_WALLET_INSTANCE_ALLOWED), ElementsAre(ElementsAre(5)));

  peer.Send(HardLogout{}.Bytes());
  EXPECT_TRUE(LoginManagerHears<THardLogoutRec>([](auto& logout) {
    return logout.actResult == TLoginResultCode::actRelogin && logout.strMessage == "bye" && logout.atActionType == 0;
  }));
}

// The login frame, as far as the credentials differ.
TBytes LoginFrame(TLoginType type, std::vector<std::string> lstTexts) {
  return Login{
      .nLoginType = static_cast<std::uint8_t>(type), .lstTexts = std::move(lstTexts), .nProcessID = CurrentProcessId()}
      .Bytes();
}

TEST_F(KrovanClient, LogsInOnlyWithCredentialsThatItCanSend) {
  const TBytes preLogin = sandbox::FromHex("02 17 07 00 00 01 03");
  const auto sentIDs = [&](sandbox::TScriptedPeer& peer) {
    std::vector<std::uint8_t> ids;
    for (const TBytes& frame : Restart(peer)) ids.push_back(frame[1]);
    return ids;
  };
  const auto notLogged = [&] {
    return LoginManagerHears<ConnectionStateRec>(
        [](auto& state) { return state.csState == TConnectionState::csConnectedNotLogged; });
  };
  const auto contains = [](const std::vector<std::uint8_t>& ids, TToServer id) {
    return std::ranges::find(ids, Code(id)) != ids.end();
  };

  // A single sign-on token needs no name, and an application's token stands in for the password.
  {
    auto peer = Connect({.LoginType = TLoginType::nltSSOToken, .strTokenSSO = TEncryptedString("sso")});
    peer.Expect(preLogin);
    peer.Expect(LoginFrame(TLoginType::nltSSOToken, {"sso"}));
    sentIDs(peer);
  }
  {
    auto peer = Connect({.LoginType = TLoginType::nltAppleToken,
                         .strLogin = TEncryptedString("ana@x.com"),
                         .HashedPassword = TEncryptedString("pw"),
                         .SocialToken = TEncryptedString("tk")});
    peer.Expect(preLogin);
    peer.Expect(LoginFrame(TLoginType::nltAppleToken, {"ana@x.com", "tk"}));
    sentIDs(peer);
  }
  // Nothing to log in with, or a token that has expired: not logged in, and not even the pre-login goes.
  const TLoginRec unusable[] = {{.LoginType = TLoginType::nltEmail, .HashedPassword = TEncryptedString("pw")},
                                {.LoginType = TLoginType::nltEmail, .strLogin = TEncryptedString("ana@x.com")},
                                {.LoginType = TLoginType::nltGoogleToken,
                                 .strLogin = TEncryptedString("ana@x.com"),
                                 .HashedPassword = TEncryptedString("pw"),
                                 .SocialToken = TEncryptedString("g"),
                                 .dtExpiration = 45'000}};
  for (const TLoginRec& login : unusable) {
    auto peer = Connect(login);
    EXPECT_TRUE(notLogged()) << login.ToString();
    const auto ids = sentIDs(peer);
    EXPECT_FALSE(contains(ids, TToServer::Login) || contains(ids, TToServer::PreLogin)) << login.ToString();
  }
  // A frame that would not fit, or a name missing where one is needed: the pre-login goes, the login does not.
  const TLoginRec unsendable[] = {{.LoginType = TLoginType::nltEmail,
                                   .strLogin = TEncryptedString(std::string(3980, 'a')),
                                   .HashedPassword = TEncryptedString("pw")},
                                  {.LoginType = TLoginType::nltEmail,
                                   .HashedPassword = TEncryptedString("pw"),
                                   .strTokenSSO = TEncryptedString("sso")}};
  for (const TLoginRec& login : unsendable) {
    auto peer = Connect(login);
    peer.Expect(preLogin);
    EXPECT_FALSE(contains(sentIDs(peer), TToServer::Login)) << login.ToString();
  }
  // The largest frame that fits: 19 bytes, a name of 3,976 characters and a password of 2.
  auto peer = Connect({.LoginType = TLoginType::nltEmail,
                       .strLogin = TEncryptedString(std::string(3976, 'a')),
                       .HashedPassword = TEncryptedString("pw")});
  peer.Expect(preLogin);
  EXPECT_EQ(peer.ExpectId(Code(TToServer::Login)).size(), 4001U);
}

TEST_F(KrovanClient, ReportsARefusedLogin) {
  auto peer = Connect();
  peer.SkipTo(Code(TToServer::Login));
  peer.Send(AuthResult{.nResult = 12, .strMessage = "expired"}.Bytes());
  EXPECT_TRUE(LoginManagerHears<TLoginResultState>([](auto& state) {
    return state.actResult == TLoginResultCode::actExpiredPass && state.strActMsg == "expired" && state.bHardLogout;
  }));
  EXPECT_TRUE(LoginManagerHears<ConnectionStateRec>(
      [](auto& state) { return state.csState == TConnectionState::csConnectedNotLogged; }));
  EXPECT_FALSE(KrovanCanSendMessage());
  // No broker came with it, so no list of brokers is posted.
  EXPECT_TRUE(m_Manager.TakePosted<std::vector<std::int32_t>>(WM_LOGIN_BROKER_LIST).empty());
}

// An invalid or a wrong token is no refusal: the client waits for a new token, and nobody hears of a failed login.
TEST_F(KrovanClient, WaitsForANewTokenAfterAWrongOne) {
  for (const std::uint8_t nResult : {19, 24}) {
    auto peer = Connect();
    peer.SkipTo(Code(TToServer::Login));
    peer.Send(AuthResult{.nResult = nResult, .strMessage = "token"}.Bytes());
    EXPECT_TRUE(LoginManagerHears<ConnectionStateRec>([](auto& state) {
      return state.csState == TConnectionState::csConnectedWaiting;
    })) << int{nResult};
    EXPECT_FALSE(std::ranges::any_of(m_lstLoginEvents, [](TMessage& event) { return event.Find<TLoginResultState>(); }))
        << int{nResult};
    EXPECT_FALSE(KrovanCanSendMessage());
    Restart(peer);
  }
}

// The alive line's server time, delay and traffic are kept for the log writer, which makes the text that the call
// would have made, in the line's place: before the line of what follows it.
TEST_F(KrovanClient, AnAliveLineShowsTheServersTimeAndTheTrafficSinceTheLastOne) {
  const TDateTime dtServer = 25'569.75 + 250.0 / MSecsPerDay;  // 01/01/1970 18:00:00.250
  // On the client's thread, whose messages wait no time by the clock that stands still.
  m_Client->Start();
  Receive(Frame(TFromServer::ImAlive, TFields().Double(dtServer)));
  Receive(Frame(TFromServer::ImAlive, TFields().Double(dtServer)));
  AppendLogTest("after the alives");
  const std::vector<std::string> lines = m_Log.Take();
  const std::string_view alive =
      "TKrovanClientProcessor.ProcessImAlive : 01/01/1970 18:00:00.250 | TimeSpentInQueue=0 | "
      "CanSendMessage=False";
  std::vector<std::string> alives;
  for (const std::string& line : lines) {
    if (const std::size_t start = line.find(alive); start != line.npos) alives.push_back(line.substr(start));
  }
  ASSERT_EQ(alives.size(), 2u) << testing::PrintToString(lines);
  // The first is the one that carries the decoders' histograms, which hold nothing yet.
  EXPECT_EQ(alives[0], std::string(alive) + " HasHistogram ProcessedMessages=0 ProcessedBytes=0");
  EXPECT_EQ(alives[1], std::string(alive) + " ProcessedMessages=0 ProcessedBytes=0");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().ends_with("after the alives"));
}

// The first alive report carries the decoders' histograms; the next ones only once more than 120 s have passed.
TEST_F(KrovanClient, ReportsTheHistogramsOfItsDecodersEveryTwoMinutesAtMost) {
  auto peer = LogIn();
  Pass(peer, 130s);  // alive reports at 0, 10, ... 120 s
  EXPECT_EQ(m_Log.Count(" HasHistogram"), 1);
  Pass(peer, 10s);
  EXPECT_EQ(m_Log.Count(" HasHistogram"), 2);
  // Each alive also gives the routing manager the server's clock.
  std::size_t nClocks = 0;
  EXPECT_TRUE(PumpUntil([&] {
    nClocks += m_Manager.TakePosted<TServerTimeMarker>(WM_KROVAN_ALIVE).size();
    return nClocks == 14;
  }));
}

// The close reason carries the time of the last acknowledgement and a blank before its text, cut to fit its frame.
TEST_F(KrovanClient, CutsTheTextOfACloseReasonToItsFrame) {
  for (const std::size_t nText : {0U, 5000U}) {
    auto peer = LogIn();
    RunOn(m_Client->ThreadID(),
          [&] { m_Client->Protocol().SendCloseReason(TCloseReasonType::crExecute, std::string(nText, 'x')); });
    const TBytes frame = peer.ExpectId(Code(TToServer::CloseReason));
    auto reason = sandbox::ReadBody(frame);
    EXPECT_EQ(reason.U8(), Ord(TCloseReasonType::crExecute));
    const std::string text = reason.Text16();
    if (nText == 0) {
      ASSERT_GE(text.size(), 2U);
      EXPECT_EQ(text.back(), ' ');
      EXPECT_NE(text[text.size() - 2], ' ');
    } else {
      EXPECT_EQ(frame.size(), 4096U);
      EXPECT_EQ(text.back(), 'x');
    }
    Restart(peer);
  }
}

// Before the login nothing goes out: the requests that the logs account for say so there, and a queued trade history
// goes as soon as the login is accepted.
TEST_F(KrovanClient, SaysWhatItCouldNotSendBeforeTheLoginAndSendsTheQueuedHistoryAfterIt) {
  auto peer = Connect();
  peer.SkipTo(Code(TToServer::Login));
  RoteamentoRequestPositions(c_nBroker, true, 7);
  RoteamentoRequestPairPosition(c_nBroker, "A", "", "T", 'F', true, 7);
  RoteamentoBackOfficeSubscribePosition(c_nBroker, 7, "A");
  RoteamentoSubscribeReport(c_nBroker, "A", "S", 5, 7);
  RequestKrovanScreenerSearch({});
  RoteamentoTradeHistory(c_nBroker, "1", 100, 1, 7);
  Settle(m_Client->ThreadID());
  for (const std::string_view line :
       {"TKrovanClientProcessor.SubscribePosition: subscribe de posição descartado, socket não apto a enviar | "
        "BrokerID=12 CanSendMessage=False",
        "TKrovanClientProcessor.SubscribePairPosition: Error | Connected=True | Logged=False",
        "TKrovanClientProcessor.KrovanNewSubscribePosition: subscribe de backoffice descartado, socket não apto a "
        "enviar | BrokerID=12 CanSendMessage=False",
        "TKrovanClientProcessor.KrovanSubscribeTodayOperations : Request failed  SocketConnected=True m_bLogged=False",
        "TKrovanClientProcessor.KrovanScreenerSearch : Message=We are not logged on the server.",
        "TKrovanClientProcessor.RequestNextTradeHistory : Message=We are not logged on the server."}) {
    EXPECT_EQ(m_Log.Count(line), 1) << line;
  }

  peer.Send(AuthResult{}.Bytes());
  peer.Expect(RequestBytes(TradeHistoryRequest{.strAccountID = "1", .dtDate = 100, .nWalletID = 7}, 1));
  ExpectSilence(peer);
}

TEST_F(KrovanClient, WritesThePriceAsTheBrokersProtocolWantsIt) {
  const TStatisticCapture statistics;
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 2));
  RoteamentoSendOrder(Order(1));
  peer.Expect(OrderFrame(1, 100312));
  ExpectResult(mrcSentToKrovanProxy, "Sending order to KrovanProxy");
  EXPECT_THAT(statistics.Of(TVelmarStatisticType::stOrderOrigin), ElementsAre(testing::EndsWith("|PETR4_B_0|Real")));

  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  RoteamentoSendOrder(Order(2));
  peer.Expect(OrderFrame(2, std::nullopt));

  peer.Send(BrokerState(TServiceState::BrokerConnected, 0));
  peer.ExpectClosed();
  EXPECT_EQ(m_Manager.TakePosted<KrovanConnectionStateRec>(WM_KROVAN_CONNECTION_STATE).size(), 2U);
}

// An order that a host's export hands over waits in the client's queue, the client asleep, until the export ends, and
// then goes out as any other.
TEST_F(KrovanClient, AnOrderThatAnExportHandsOverWakesTheClientAsTheExportEnds) {
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 2));
  const std::shared_ptr<TMessageLoop> loop = TMessageLoop::Find(m_Client->ThreadID());
  ASSERT_NE(loop, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return loop->IsSleeping(); }));
  {
    const TMessageEndScope exportScope;
    RoteamentoSendOrder(Order(1));
    EXPECT_EQ(loop->PendingCount(), 1U);
    EXPECT_TRUE(loop->IsSleeping());
  }
  peer.Expect(OrderFrame(1, 100312));
  ExpectResult(mrcSentToKrovanProxy, "Sending order to KrovanProxy");
}

// A market manager that knows the replay asset R1_I as PETR4_B, published for as long as it lives.
struct TReplayTranslation {
  TReplayTranslation() {
    m_Market.AddAssetIDTranslation({"R1", 'I'}, {"PETR4", 'B'}, nullptr, 1);
    g_ZephelManager = &m_Market;
  }
  ~TReplayTranslation() { g_ZephelManager = nullptr; }
  TReplayTranslation(const TReplayTranslation&) = delete;
  TReplayTranslation& operator=(const TReplayTranslation&) = delete;

  TZephelManager m_Market{std::make_unique<TMapStore>()};
};

// An asset read into a record's identifier replaces all of it, its feed too, as a new identifier would, and a
// replay's asset comes in as the library knows it.
TEST(KrovanReader, AnAssetReadInPlaceReplacesTheWholeIdentifier) {
  const TReplayTranslation translation;
  const std::vector<std::uint8_t> bytes = {2, 'R', '1', 'I', 5, 'V', 'A', 'L', 'E', '3', 'B'};
  TKrovanReader in(bytes);
  TAssetIdentifier asset{"WINZ25", 'F', TFeedType::ftReplay};
  in.AssetInto(asset, AnsiStr8);
  EXPECT_EQ(asset, (TAssetIdentifier{"PETR4", 'B'}));
  asset.ftFeed = TFeedType::ftReplay;
  in.AssetInto(asset, AnsiStr8);
  EXPECT_EQ(asset, (TAssetIdentifier{"VALE3", 'B'}));
  EXPECT_EQ(in.Remaining(), 0U);
}

// An order for an asset that the library knows by a replay's translation goes out for the replay's own asset, and
// is logged as it went out, without its feed; a report that names the replay's asset comes in for the library's.
TEST_F(KrovanClient, SendsATranslatedAssetAsTheServerKnowsIt) {
  const TReplayTranslation translation;
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  RoteamentoSendOrder(Order(1));
  NewOrderRequest expected{.nMessageID = 1, .strTicker = "R1", .nExchange = 'I'};
  peer.Expect(expected.Bytes());
  KrovanNewOrderRec order = Order(2);
  order.AssetID = {"VALE3", 'B', TFeedType::ftReplay};
  RoteamentoSendOrder(order);
  expected = {.nMessageID = 2, .strTicker = "VALE3", .nExchange = 'B'};
  peer.Expect(expected.Bytes());
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Log.Count("MessageID=1 VelmarID=77 Ticker=R1_I_0 CallID=-1"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("MessageID=2 VelmarID=77 Ticker=VALE3_B_0 CallID=-1"), 1) << m_Log.Text();

  for (const auto& [ticker, exchange] : {std::pair<std::string, std::uint8_t>{"R1", 'I'}, {"VALE3", 'B'}}) {
    Receive(OrderReport{.strTicker = ticker, .nExchange = exchange, .Tail = OrderReportTail{.nMessageID = 1}}.Bytes());
  }
  const auto reports = m_Manager.Take<KrovanOrderRec>(TRecordingRoutingManager::TOperation::SafeAddFullOrder);
  ASSERT_EQ(reports.size(), 2U);
  EXPECT_EQ(reports[0].AssetID, (TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_EQ(reports[1].AssetID, (TAssetIdentifier{"VALE3", 'B'}));
}

TEST_F(KrovanClient, RefusesOrdersThatItCannotSend) {
  auto peer = Connect();
  peer.SkipTo(Code(TToServer::Login));
  RoteamentoSendOrder(Order(1));
  ExpectResult(mrcNotConnectedServer, "We are not logged on the server.");
  RoteamentoRequestPerformanceReport(c_nBroker, "A", "", 1, 2, 3);
  Settle(m_Client->ThreadID());
  EXPECT_EQ(m_Manager.TakePosted<RequestPerformance>(WM_PERFORMANCE_REQUEST_FAILED).size(), 1U);

  Receive(AuthResult{}.Bytes());
  for (const auto& [field, length] :
       {std::pair(&KrovanNewOrderRec::strMEMO, 256), {&KrovanNewOrderRec::strSubAccountID, 4000}}) {
    KrovanNewOrderRec order = Order(2);
    (order.*field).assign(length, 'x');
    RoteamentoSendOrder(order);
    ExpectResult(mrcNotConnectedServer, "Encode AnsiString Overflow");
  }
  TSimAssetRuleUpdateToKrovan rule;
  rule.lstMultipliers.resize(256);
  RequestAssetRuleUpdate(rule);
  // Nothing went out, and nothing is pending.
  Pass(peer, 70s);
  ExpectSilence(peer);
}

// A request is timed from the thread's reading of the clock at its start to the end of its handling: one that took
// 40 ms gets the thread's performance line alone, one that took 600 ms the client's as well.
TEST_F(KrovanClient, TimesARequestFromTheThreadsStartToTheEndOfItsHandling) {
  auto peer = Connect();
  peer.SkipTo(Code(TToServer::Login));
  m_Manager.WhileHandingOver([&] { m_Clock.Advance(40ms); });
  RoteamentoSendOrder(Order(1));
  ExpectResult(mrcNotConnectedServer, "We are not logged on the server.");
  EXPECT_EQ(m_Log.Count("TCustomClient.Execute: Message=WM_KROVAN_NEW_ORDER"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TKrovanClient.ProcessMessage : WM_KROVAN_NEW_ORDER"), 0);

  m_Manager.WhileHandingOver([&] { m_Clock.Advance(600ms); });
  RoteamentoSendOrder(Order(2));
  ExpectResult(mrcNotConnectedServer, "We are not logged on the server.");
  m_Manager.WhileHandingOver({});
  EXPECT_EQ(m_Log.Count("TCustomClient.Execute: Message=WM_KROVAN_NEW_ORDER"), 2);
  EXPECT_EQ(m_Log.Count("TKrovanClient.ProcessMessage : WM_KROVAN_NEW_ORDER"), 1);
}

// Received data is timed the same way, the base's switch from the same start to the end of the frame's handling: 30 ms
// is slow for the thread alone, 600 ms for the switch as well.
TEST_F(KrovanClient, TimesReceivedDataFromTheThreadsStartToTheEndOfItsHandling) {
  auto peer = LogIn();
  Settle(m_Client->ThreadID());
  const auto receive = [&](std::chrono::milliseconds handling, int lines) {
    m_Manager.WhileHandingOver([&] { m_Clock.Advance(handling); });
    peer.Send(MessageResult{}.Bytes());
    ASSERT_TRUE(m_Log.WaitFor("TCustomClient.Execute: Message=WM_SOCKET_THREAD_RECV", lines)) << m_Log.Text();
    Settle(m_Client->ThreadID());
    m_Manager.WhileHandingOver({});
    EXPECT_EQ(m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult).size(),
              1U);
  };
  receive(30ms, 1);
  EXPECT_EQ(m_Log.Count("TCustomClient.Execute: Message=WM_SOCKET_THREAD_RECV"), 1);
  EXPECT_EQ(m_Log.Count("TCustomClient.ProcessMessage : WM_SOCKET_THREAD_RECV"), 0);
  receive(600ms, 2);
  EXPECT_EQ(m_Log.Count("TCustomClient.Execute: Message=WM_SOCKET_THREAD_RECV"), 2);
  EXPECT_EQ(m_Log.Count("TCustomClient.ProcessMessage : WM_SOCKET_THREAD_RECV"), 1);
}

// An order, a change and a cancel are handled at the reading of their message's start, which their lines show however
// long the handling has taken by then; one handled apart from a message reads the clock.
TEST_F(KrovanClient, AnOrderRequestsLineShowsItsMessagesStart) {
  auto peer = LogIn();
  const KrovanOrderCancelRec cancel{
      .nMessageID = 3, .nBrokerID = c_nBroker, .strAccountID = "A", .strClOrdID = "C1", .strSenha = "pw"};
  std::int64_t start = 0;
  RunOn(m_Client->ThreadID(), [&] {
    auto& entry = m_Client->Protocol().OrderEntry();
    start = GetNanoTickCount();
    const TCustomClientProcessor::TMessageMoment moment(m_Client->Protocol(), start);
    m_Clock.Advance(1s);
    entry.KrovanNewOrder(Order(1));
    entry.KrovanOrderChange(Order(2));
    entry.KrovanOrderCancel(cancel);
  });
  RunOn(m_Client->ThreadID(), [&] { m_Client->Protocol().OrderEntry().KrovanNewOrder(Order(4)); });
  const std::string lines[] = {
      fmt::format("BuildNewOrderPacket : BrokerID={} Conta=A ClOrdID= MessageID=1 VelmarID=77 TimeStamp={}", c_nBroker,
                  start),
      fmt::format("BuildOrderChangePacket : BrokerID={} Conta=A ClOrdID= MessageID=2 VelmarID=77 TimeStamp={}",
                  c_nBroker, start),
      fmt::format("BuildOrderCancelPacket : BrokerID={} Conta=A ClOrdID=C1 MessageID=3 VelmarID= TimeStamp={}",
                  c_nBroker, start),
      fmt::format("BuildNewOrderPacket : BrokerID={} Conta=A ClOrdID= MessageID=4 VelmarID=77 TimeStamp={}", c_nBroker,
                  start + NanosPerSecond),
  };
  for (const std::string& line : lines) EXPECT_TRUE(m_Log.WaitFor(line)) << line << "\n" << m_Log.Text();
}

// Every order, change and cancel tells the routing manager at once what became of it: the local id is the order's,
// none for a cancel.
TEST_F(KrovanClient, GivesEachOrderRequestItsResultAtOnce) {
  const KrovanOrderCancelRec cancel{.nMessageID = 3,
                                    .nBrokerID = c_nBroker,
                                    .strAccountID = "A",
                                    .strClOrdID = "C1",
                                    .strSenha = "pw",
                                    .ostOrigin = TOrderOrigin::ostDLL};
  const auto sendAll = [&] {
    RoteamentoSendOrder(Order(1));
    RoteamentoSendOrderChange(Order(2));
    RoteamentoSendOrderCancel(cancel);
    Settle(m_Client->ThreadID());
  };
  const auto expectResults = [&](TMessageResultCode code, const std::array<std::string_view, 3>& texts) {
    const auto results =
        m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult);
    ASSERT_EQ(results.size(), 3U);
    const std::int64_t velmarIDs[] = {77, 77, 0};
    for (std::size_t n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(results[n].nBrokerID, c_nBroker);
      EXPECT_EQ(results[n].nMessageID, static_cast<std::int64_t>(n + 1));
      EXPECT_EQ(results[n].ResultCode, code);
      EXPECT_EQ(results[n].strMessage, texts[n]);
      EXPECT_EQ(results[n].nVelmarID, velmarIDs[n]);
    }
  };

  m_Client->Start();
  Settle(m_Client->ThreadID());
  sendAll();
  constexpr std::string_view c_strNotConnected = "We are not connected to the server.";
  expectResults(mrcNotConnectedServer, {c_strNotConnected, c_strNotConnected, c_strNotConnected});

  m_Client->Login({.LoginType = TLoginType::nltEmail,
                   .strLogin = TEncryptedString("ana@x.com"),
                   .HashedPassword = TEncryptedString("pw")});
  auto peer = m_Server.Accept();
  peer.Ignore({Code(TToServer::ImAlive), Code(TToServer::AckRequest)});
  peer.SkipTo(Code(TToServer::Login));
  sendAll();
  constexpr std::string_view c_strNotLogged = "We are not logged on the server.";
  expectResults(mrcNotConnectedServer, {c_strNotLogged, c_strNotLogged, c_strNotLogged});

  Receive(AuthResult{}.Bytes());
  sendAll();
  expectResults(mrcSentToKrovanProxy, {"Sending order to KrovanProxy", "Sending modification to KrovanProxy",
                                       "Sending cancel to KrovanProxy"});
  peer.Expect(OrderFrame(1, 100312));
  peer.Expect(OrderChangeRequest{.nMessageID = 2, .Terms = {.nScaledPrice = 100312}}.Bytes());
  peer.Expect(CancelRequest{.nMessageID = 3}.Bytes());
}

// Each request sent restarts the wait for all; the reason given to the server names the unanswered ones, cut to the
// length that it takes, and each of them is reported as possibly live.
TEST_F(KrovanClient, GivesUpOnceNoRequestWasSentOrAnsweredForAMinute) {
  auto peer = LogIn();
  std::string ids;
  const auto send = [&](int from, int to) {
    for (int id = from; id < to; ++id) {
      RoteamentoSendOrder(Order(id));
      peer.ExpectId(Code(TToServer::BrokerRequest));
      ids += fmt::format(" {}(0)", id);
    }
  };
  send(1'000'000, 1'000'025);
  Pass(peer, 50s);
  send(1'000'025, 1'000'050);
  ASSERT_EQ(ids.size(), 550U);
  Pass(peer, 50s);
  ExpectSilence(peer);
  m_Manager.Discard();

  Pass(peer, 10s);
  auto reason = sandbox::ReadBody(peer.ExpectId(Code(TToServer::CloseReason)));
  EXPECT_EQ(reason.U8(), 11);
  EXPECT_THAT(reason.Text16(), testing::EndsWith("MessageIDs = " + ids.substr(0, 497) + "..."));
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.OnMsgEventsProc : TRIGGERED BY TIMER : nPendingCount=50"));
  EXPECT_TRUE(m_Log.Contains(
      "TKrovanClientProcessor.OnMsgEventsProc : Disconnected by timeout - Pending/Total=50/50 - MsgIDs =" + ids));
  Settle(m_Client->ThreadID());
  const auto results = m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult);
  ASSERT_EQ(results.size(), 50U);
  for (std::size_t n = 0; n < results.size(); ++n) {
    EXPECT_EQ(results[n].nMessageID, 1'000'000 + static_cast<std::int64_t>(n));
    EXPECT_EQ(results[n].nBrokerID, c_nBroker);
    EXPECT_EQ(results[n].ResultCode, mrcSentToKrovanProxy);
    EXPECT_EQ(results[n].strMessage, "We are not connected to the server.");
    EXPECT_EQ(results[n].nVelmarID, 0);
  }
  peer.ExpectClosed();
}

// The server's word that a request is on its way keeps it waiting for its answer, and the minute starts again.
TEST_F(KrovanClient, ARequestOnItsWayWaitsAMinuteFromTheServersWord) {
  auto peer = LogIn();
  RoteamentoSendOrder(Order(1'000'000));
  peer.ExpectId(Code(TToServer::BrokerRequest));
  Pass(peer, 50s);
  Receive(RequestResult{.nMessageID = 1'000'000, .nCode = Ord(mrcSentToKrovan)}.Bytes());
  Pass(peer, 50s);
  ExpectSilence(peer);

  Pass(peer, 10s);
  ExpectGivenUpOn(peer, " 1000000(0)");
}

// A report of the order that a request names answers that request: nothing is missing a minute later.
TEST_F(KrovanClient, AReportOfTheRequestsOrderEndsItsWait) {
  auto peer = LogIn();
  SendOrderAndReportIt(peer);
  Pass(peer, 70s);
  ExpectSilence(peer);
}

// A request sent after the answers emptied the map waits a whole minute from its own sending, not from the last one's.
TEST_F(KrovanClient, ARequestAfterAllWereAnsweredWaitsAMinuteOfItsOwn) {
  auto peer = LogIn();
  SendOrderAndReportIt(peer);
  Pass(peer, 50s);
  RoteamentoSendOrder(Order(1'000'001));
  peer.ExpectId(Code(TToServer::BrokerRequest));
  m_Manager.Discard();
  Pass(peer, 50s);
  ExpectSilence(peer);

  Pass(peer, 10s);
  ExpectGivenUpOn(peer, " 1000001(0)");
}

// The treasury, wallet, task and action requests that cannot go tell whoever waits for them why.
TEST_F(KrovanClient, SaysWhyTheOtherOrderRequestsCannotGo) {
  constexpr std::string_view c_strNotLogged = "We are not logged on the server.";
  auto peer = Connect();
  peer.SkipTo(Code(TToServer::Login));

  RoteamentoSendTesouroOrder(TransactionTitleRec{.nMessageID = -2, .nVelmarID = 55, .nBrokerID = c_nBroker});
  TNewWallet wallet;
  wallet.nMessageID = 9;
  wallet.nBrokerID = c_nBroker;
  wallet.nWalletID = 5;
  SendNewWallet(wallet);
  TTaskRec task;
  task.nCorretoraID = c_nBroker;
  task.strAccountID = "A";
  task.nMessageID = 11;
  task.nVelmarID = 41;
  SendDumbarParticipativa(task);
  SendAction({.AccDesc = {c_nBroker}, .nMessageID = 13});
  Settle(m_Client->ThreadID());

  const auto treasury = m_Manager.TakePosted<TesouroUserOrderRec>(WM_TESOURO_USERORDER);
  ASSERT_EQ(treasury.size(), 1U);
  EXPECT_EQ(std::tie(treasury[0].nResultCode, treasury[0].strResult, treasury[0].nMsgID, treasury[0].nVelmarID),
            std::tuple(1, c_strNotLogged, -2, 55));
  const auto wallets = m_Manager.TakePosted<WalletResultRec>(WM_WALLET_MESSAGE_RETURN);
  ASSERT_EQ(wallets.size(), 1U);
  EXPECT_EQ(std::tie(wallets[0].ResultCode, wallets[0].strMessage, wallets[0].nMessageID),
            std::tuple(mrcNotConnectedServer, c_strNotLogged, 9));
  const auto tasks = m_Manager.TakePosted<KrovanDumbarResultRec>(WM_DUMBAR_TASK_MESSAGE_RETURN);
  ASSERT_EQ(tasks.size(), 1U);
  EXPECT_EQ(std::tie(tasks[0].ResultCode, tasks[0].strMessage, tasks[0].nMessageID, tasks[0].nVelmarID),
            std::tuple(mrcNotConnectedServer, c_strNotLogged, 11, 41));
  EXPECT_EQ(m_Log.Count("TKrovanClientProcessor.KrovanAction : BrokerID=12 Conta= WalletID=0 MessageID=13 "), 1)
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" Text=We are not logged on the server."));
  EXPECT_TRUE(m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult).empty());
}

// The end of the library has told the host that the requests still unanswered were not sent: the orders, changes and
// cancels still queued stay, each with a line of its own.
TEST_F(KrovanClient, SendsNoOrderChangeOrCancelOnceTheEndOfTheLibraryClosedTheGate) {
  struct TReopen {
    ~TReopen() { g_OrderSendGate.Open(); }
  } reopen;
  auto peer = LogIn();
  RoteamentoSendOrder(Order(1));
  peer.ExpectId(Code(TToServer::BrokerRequest));
  Settle(m_Client->ThreadID());
  m_Manager.Discard();  // the result of the order that went
  g_OrderSendGate.Close();
  RoteamentoSendOrder(Order(2));
  RoteamentoSendOrderChange(Order(3));
  RoteamentoSendOrderCancel(
      {.nMessageID = 4, .nBrokerID = c_nBroker, .strAccountID = "A", .strClOrdID = "C1", .strSenha = "pw"});
  ExpectSilence(peer);
  EXPECT_EQ(m_Log.Count("TKrovanClientProcessor.KrovanNewOrder : BrokerID="), 1);
  for (const std::string_view line :
       {"TKrovanClientProcessor.KrovanNewOrder : NotSent LibraryFinalizing MessageID=2 VelmarID=77",
        "TKrovanClientProcessor.KrovanOrderChange : NotSent LibraryFinalizing MessageID=3 VelmarID=77",
        "TKrovanClientProcessor.KrovanOrderCancel : NotSent LibraryFinalizing MessageID=4 VelmarID=0"}) {
    EXPECT_EQ(m_Log.Count(line), 1) << line << "\n" << m_Log.Text();
  }
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(m_Manager.Take<KrovanMessageResultRec>(TRecordingRoutingManager::TOperation::SafeAddOrderResult).empty());
}

TEST_F(KrovanClient, GivesUpAConnectionThatLeavesAnOrderUnanswered) {
  auto peer = LogIn();
  for (const int id : {1, 2}) {
    RoteamentoSendOrder(Order(id));
    peer.ExpectId(Code(TToServer::BrokerRequest));
  }
  Pass(peer, 50s);
  Receive(RequestResult{.nMessageID = 1}.Bytes());
  Pass(peer, 50s);
  ExpectSilence(peer);
  m_Manager.Discard();

  Pass(peer, 10s);
  ExpectGivenUpOn(peer, " 2(0)");
  ExpectResult(mrcSentToKrovanProxy, "We are not connected to the server.", 0);
  peer.ExpectClosed();
  peer.Close();
  ASSERT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
  Settle(m_Client->ThreadID());
  m_Clock.Advance(800ms);
  m_Server.Accept().SkipTo(Code(TToServer::Login));
}

TEST_F(KrovanClient, DownloadsTenOrderHistoriesAtATime) {
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::Disconnected, 3));
  AskHistory(1);
  AskHistory(1);
  ExpectSilence(peer);
  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  for (int n = 2; n <= 12; ++n) AskHistory(n, n == 12);
  for (int n = 1; n <= 10; ++n) peer.Expect(HistoryFrame(n));
  ExpectSilence(peer);

  Receive(SeriesEnd("3", TSeries::Orders, 3));
  peer.Expect(HistoryFrame(12));
  EXPECT_TRUE(m_Manager.Take<KrovanOrderHistoryListRec>(TRecordingRoutingManager::TOperation::SafeAddOrderHistory)
                  .at(0)
                  .bHistory);

  // The end of an unknown download must not stop the watch over the others.
  Receive(SeriesEnd("x", TSeries::Orders, 500));
  Pass(peer, 90s);
  peer.Expect(HistoryFrame(11));
  EXPECT_TRUE(m_Log.Contains("will not retry | Broker=12 Conta=1 "));

  // A late end still finds its download among those that timed out.
  m_Manager.Discard();
  Receive(SeriesEnd("1", TSeries::Orders, 1));
  EXPECT_TRUE(m_Manager.Take<KrovanOrderHistoryListRec>(TRecordingRoutingManager::TOperation::SafeAddOrderHistory)
                  .at(0)
                  .bHistory);
}

// Downloads that are dropped, with their connection or their broker, take their time-out with them: the next download,
// of this broker or of another, has its whole 90 s, and another period of its account waits for it all that time.
class KrovanClientHistoryDrop : public KrovanClient {
 protected:
  void ExpectTheWholeTimeOutAfter(const std::function<sandbox::TScriptedPeer(sandbox::TScriptedPeer)>& drop,
                                  std::int32_t nNextBroker) {
    auto first = LogIn();
    Receive(BrokerState(TServiceState::BrokerConnected, 3));
    Receive(BrokerState(TServiceState::BrokerConnected, 3, nNextBroker));
    AskHistory(1);
    first.Expect(HistoryFrame(1));
    Pass(first, 60s);
    auto peer = drop(std::move(first));
    RoteamentoOrderHistory(nNextBroker, "1", "", 100, 101, false, true, 2, false);
    RoteamentoOrderHistory(nNextBroker, "1", "", 102, 103, false, true, 3, false);
    peer.Expect(OrderHistoryRequest{.nMessageID = 2, .strAccount = "1", .nBroker = nNextBroker}.Bytes());
    Pass(peer, 30s);  // past the 90 s of the dropped download
    ExpectSilence(peer);
    Pass(peer, 70s);
    peer.Expect(
        OrderHistoryRequest{.nMessageID = 3, .strAccount = "1", .dtStart = 102, .dtEnd = 103, .nBroker = nNextBroker}
            .Bytes());
  }
};

TEST_F(KrovanClientHistoryDrop, ADownloadOfTheNextConnectionHasItsWholeTimeOut) {
  ExpectTheWholeTimeOutAfter(
      [&](sandbox::TScriptedPeer peer) {
        peer.Close();
        EXPECT_TRUE(m_Log.WaitFor("TCustomClient.ControlLoopReconnection"));
        Settle(m_Client->ThreadID());
        m_Clock.Advance(800ms);
        auto next = m_Server.Accept();
        next.Ignore({Code(TToServer::ImAlive), Code(TToServer::AckRequest)});
        next.SkipTo(Code(TToServer::Login));
        next.Send(AuthResult{}.Bytes());
        EXPECT_TRUE(WaitUntil([&] { return KrovanCanSendMessage(); }));
        return next;
      },
      c_nBroker);
}

TEST_F(KrovanClientHistoryDrop, ADownloadOfAnotherBrokerAfterOneWentHasItsWholeTimeOut) {
  ExpectTheWholeTimeOutAfter(
      [&](sandbox::TScriptedPeer peer) {
        Receive(BrokerState(TServiceState::Disconnected, 3));
        return peer;
      },
      c_nBroker + 1);
}

// An account's queued download can be moved to the front or taken back; taking back one in flight frees its place.
TEST_F(KrovanClient, MovesAndTakesBackQueuedOrderHistories) {
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  for (int n = 1; n <= 14; ++n) AskHistory(n);
  for (int n = 1; n <= 10; ++n) peer.Expect(HistoryFrame(n));
  ExpectSilence(peer);

  RoteamentoIncreaseHistoryPriority(c_nBroker, "13");
  Settle(m_Client->ThreadID());
  RoteamentoRemoveHistoryRequest(c_nBroker, "12");
  RoteamentoRemoveHistoryRequest(c_nBroker, "2");
  peer.Expect(HistoryFrame(13));
  Receive(SeriesEnd("1", TSeries::Orders, 1));
  peer.Expect(HistoryFrame(11));
  Receive(SeriesEnd("3", TSeries::Orders, 3));
  peer.Expect(HistoryFrame(14));
  ExpectSilence(peer);
}

// Another period of an account waits for the download in flight; the same period again is dropped.
TEST_F(KrovanClient, DownloadsOnePeriodOfAnAccountAtATime) {
  auto peer = LogIn();
  Receive(BrokerState(TServiceState::BrokerConnected, 3));
  RoteamentoOrderHistory(c_nBroker, "1", "", 100, 101, false, true, 1, false);
  RoteamentoOrderHistory(c_nBroker, "1", "", 102, 103, false, true, 2, false);
  RoteamentoOrderHistory(c_nBroker, "1", "", 100, 101, false, true, 3, false);
  peer.Expect(HistoryFrame(1));
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.Contains("TryGetNextOrderHistory: [Skip] | Broker=12 Conta=1 MessageID=3 "));

  Receive(SeriesEnd("1", TSeries::Orders, 1));
  peer.Expect(OrderHistoryRequest{.nMessageID = 2, .strAccount = "1", .dtStart = 102, .dtEnd = 103}.Bytes());
  ExpectSilence(peer);
}

TEST_F(KrovanClient, ATradeHistoryAnswerFreesItsSlotAndEndsTheWait) {
  auto peer = LogIn();
  // No trades: an inflated size and a count of 0, and no zlib bytes.
  const auto noTrades = [](std::string account) {
    return BrokerMessage(
        TBrokerMessage::TradeHistory,
        TradeHistoryPart{.strAccount = std::move(account), .Trades = TFields().I32(0).I32(0).U16(0)}.Body());
  };
  for (int n = 1; n <= 4; ++n) RoteamentoTradeHistory(c_nBroker, std::to_string(n), 100, n, 7);
  for (int n = 1; n <= 4; ++n) {
    if (n == 4) ExpectSilence(peer);
    if (n == 4) Receive(noTrades("1"));
    peer.Expect(RequestBytes(TradeHistoryRequest{.strAccountID = std::to_string(n), .dtDate = 100, .nWalletID = 7}, n));
  }
  for (const char* account : {"2", "3", "4"}) Receive(noTrades(account));
  Pass(peer, 70s);
  ExpectSilence(peer);
}

TEST_F(KrovanClient, HoldsChecksumRequestsWhileOneIsUnanswered) {
  auto peer = LogIn();
  RoteamentoRequestOrderChecksum(c_nBroker, "A", 1);
  peer.Expect(RequestBytes(OrderChecksumRequest{}, 1));
  Settle(m_Client->ThreadID());
  RoteamentoRequestOrderChecksum(c_nBroker, "B", 2);
  ExpectSilence(peer);
  Receive(BrokerMessage(TBrokerMessage::OrderChecksum, OrderChecksum{.nChecksum = 5}.Body()));
  EXPECT_EQ(m_Manager.Take<KrovanOrderHistoryChecksumRec>(TRecordingRoutingManager::TOperation::SafeAddOrderChecksum)
                .at(0)
                .nOrderCount,
            -1);
  m_Clock.Advance(600ms);
  peer.Expect(RequestBytes(OrderChecksumRequest{.strAccountID = "B"}, 2));
}

// Whether to wait is decided once a turn: the turn that sends the first request sends all of its thousand.
TEST_F(KrovanClient, SendsChecksumRequestsAThousandATurn) {
  auto peer = LogIn();
  RunOn(m_Client->ThreadID(), [&] {
    for (int n = 1; n <= 1001; ++n) RoteamentoRequestOrderChecksum(c_nBroker, "A", n);
  });
  for (int n = 1; n <= 1000; ++n) peer.Expect(RequestBytes(OrderChecksumRequest{}, n));
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.Contains("TKrovanClient.HandleKrovanRequestOrderChecksum : Count=1 Processed=1000 Waiting=True"));
  m_Clock.Advance(600ms);
  ExpectSilence(peer);
  EXPECT_TRUE(m_Log.WaitFor("TKrovanClient.HandleKrovanRequestOrderChecksum : Count=1 Processed=0 Waiting=True"));

  Receive(BrokerMessage(TBrokerMessage::OrderChecksum, OrderChecksum{.nChecksum = 5}.Body()));
  m_Clock.Advance(600ms);
  peer.Expect(RequestBytes(OrderChecksumRequest{}, 1001));
}

// A checksum request that cannot be written ends its turn, which is logged all the same; the next one still goes.
TEST_F(KrovanClient, LogsAChecksumTurnThatARequestEnded) {
  auto peer = LogIn();
  RunOn(m_Client->ThreadID(), [&] {
    RoteamentoRequestOrderChecksum(c_nBroker, std::string(300, 'x'), 1);
    RoteamentoRequestOrderChecksum(c_nBroker, "A", 2);
  });
  ASSERT_TRUE(m_Log.WaitFor("TKrovanClient.HandleKrovanRequestOrderChecksum : Count=1 Processed=1 Waiting=False"));
  Settle(m_Client->ThreadID());
  m_Clock.Advance(600ms);
  peer.Expect(RequestBytes(OrderChecksumRequest{}, 2));
}

// A request whose handler raises is reported once, and the next one is handled as usual.
TEST_F(KrovanClient, ReportsARequestThatRaisedAndGoesOn) {
  auto peer = LogIn();
  RoteamentoRequestTradeChecksum(c_nBroker, std::string(300, 'x'), 1);
  RoteamentoRequestTradeChecksum(c_nBroker, "A", 2);
  peer.Expect(RequestBytes(TradeChecksumRequest{}, 2));
  EXPECT_EQ(m_Log.Count("#Silent#TKrovanClient.ProcessMessage : WM_KROVAN_TRADE_CHECKSUM "), 1) << m_Log.Text();
}

TEST_F(KrovanClient, NamesMeasuresAndRoutesTheServersFrames) {
  TKrovanClientProcessor& protocol = m_Client->Protocol();
  for (const auto& [id, name] : {std::pair<std::uint8_t, std::string_view>(0, "MsgFromKrovanImAlive"),
                                 {14, "MsgFromKrovanDisableLanguageRobots"},
                                 {21, "WalletInstanceMessageResult"},
                                 {9, "9"},
                                 {23, "23"},
                                 {26, "MsgFromKrovanScreenerMessage"},
                                 {240, "MsgHTTPHeader"}}) {
    EXPECT_EQ(protocol.GetMessageName(id), name);
  }
  const TBytes frame = Frame(TFromServer::Screener, TFields().Zeros(8));
  EXPECT_EQ(protocol.GetMessageSize(frame, 26), 13);
  EXPECT_EQ(protocol.GetMessageSize(frame, 27), -1);

  // Outer ids 2 and 13, and the state of a service that nobody here speaks for, are taken and dropped.
  Receive(Frame(TFromServer::Logout, TFields().Zeros(1)));  // a body that nothing reads
  Receive(Frame(TFromServer::Cotizacao, TFields().Zeros(4)));
  Receive(ServiceState{.nService = 3, .nVersion = 3}.Bytes());
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TEST_F(KrovanClient, SendsNoSecondLoginWhileTheFirstIsUnanswered) {
  auto peer = Connect();
  peer.SkipTo(Code(TToServer::Login));
  RunOn(m_Client->ThreadID(), [&] { m_Client->Protocol().DoLogIn("test"); });
  EXPECT_TRUE(m_Log.Contains("TKrovanClientProcessor.DoLogIn: [Error] Waiting for LoginResult"));
  peer.Send(AuthResult{}.Bytes());
  ASSERT_TRUE(WaitUntil([&] { return KrovanCanSendMessage(); }));
  ExpectSilence(peer);
}

// Of the results of inner type 2, only a rejection by the routing server ends a request.
TEST_F(KrovanClient, OnlyARejectedResultEndsARequest) {
  auto peer = LogIn();
  for (const int id : {1, 2}) {
    RoteamentoSendOrder(Order(id));
    peer.ExpectId(Code(TToServer::BrokerRequest));
  }
  Receive(MessageResult{.nMessageID = 1, .nCode = 5, .strClOrdID = "C1", .strText = "no"}.Bytes());
  Receive(MessageResult{.nMessageID = 2, .nCode = 7, .strClOrdID = "C2", .strText = "no"}.Bytes());
  m_Manager.Discard();
  Pass(peer, 60s);
  ExpectGivenUpOn(peer, " 2(0)");
}

// The server's own result of a request ends it, unless it only says that the request is on its way.
TEST_F(KrovanClient, TheServersResultEndsARequestUnlessItIsOnItsWay) {
  auto peer = LogIn();
  for (const int id : {1, 2, 3}) {
    RoteamentoSendOrder(Order(id));
    peer.ExpectId(Code(TToServer::BrokerRequest));
  }
  Receive(RequestResult{.nMessageID = 1, .nCode = 2}.Bytes());
  Receive(RequestResult{.nMessageID = 2, .nCode = 4}.Bytes());
  Receive(RequestResult{.nMessageID = 3, .nCode = 10}.Bytes());
  m_Manager.Discard();
  Pass(peer, 60s);
  ExpectGivenUpOn(peer, " 1(0) 2(0)");
}

// A success is shown once the account's last request of its kind is answered; every failure is shown.
TEST_F(KrovanClient, ShowsASimulatorAnswerWhenItsKindIsAllAnswered) {
  auto peer = LogIn();
  const auto answer = [&](std::int64_t nRequestID, bool bSuccess) {
    Receive(RiskServiceAnswer(
        TRiskAnswer::SimChangeBalance, 0,
        SimChangeBalanceResult{.nRequestID = nRequestID, .bSuccess = bSuccess, .strMessage = "m"}.Body()));
  };
  const auto popUps = [&] { return m_Log.Count("[EmptyHandle] | Message=WM_NEW_POPUP"); };
  for (const std::int64_t id : {3, 4}) {
    RequestChangeSimBalance({.nRequestId = id, .nBrokerID = c_nBroker, .nMessageID = id, .strAccount = "A"});
    peer.ExpectId(Code(TToServer::RiskService));
  }
  answer(3, true);
  EXPECT_EQ(popUps(), 0);
  answer(4, true);
  EXPECT_EQ(popUps(), 1);
  answer(4, true);  // no longer awaited
  EXPECT_EQ(popUps(), 1);
  answer(9, false);
  EXPECT_EQ(popUps(), 2);
}

TEST_F(KrovanClient, ShiftsServerTimesToTheExchangesZone) {
  TKrovanClientProcessor& protocol = m_Client->Protocol();
  const TDateTime dtServer = 45'000.5;
  const TLogDate server = TLogDate::Of(dtServer);
  EXPECT_EQ(protocol.TimeZones().ServerToExchangeTime('B', dtServer, server), dtServer);
  EXPECT_TRUE(m_Log.Contains("ExchangeTimeZoneOffset=False Found=False Exchange=66 Offset=0"));
  protocol.TimeZones().AddExchangeTimeZoneOffset({.nBolsa = 'B', .nOffset = 180});
  EXPECT_NEAR(protocol.TimeZones().ServerToExchangeTime('B', dtServer, server), 45'000.375, 1e-9);
  EXPECT_EQ(protocol.TimeZones().ServerToExchangeTime('F', dtServer, server), dtServer);
  EXPECT_TRUE(m_Log.Contains("ExchangeTimeZoneOffset=True Found=False Exchange=70 Offset=0"));
}

// The priority queue holds an account once, takes 50 a turn, and is what a closed socket empties.
TEST_F(KrovanClient, QueuesTheHistoryPriorityOfAnAccountOnce) {
  auto peer = LogIn();
  // Queued from the client's own thread, so that no turn starts before all are in.
  RunOn(m_Client->ThreadID(), [&] {
    for (int n = 0; n < 52; ++n) {
      for (int copy = 0; copy < 2; ++copy) RoteamentoIncreaseHistoryPriority(c_nBroker, std::to_string(n));
    }
    RoteamentoIncreaseHistoryPriority(c_nBroker + 1, "0");
  });
  Settle(m_Client->ThreadID());
  peer.Close();
  EXPECT_TRUE(m_Log.WaitFor("TKrovanClient.AfterCloseSocket: Clearing HistoryPriority Count=3"));
}

TEST_F(KrovanClient, ClosesTheConnectionOnAFrameThatIsTooShort) {
  auto peer = LogIn();
  // An order report that ends after its account and one byte.
  peer.Send(BrokerMessage(TBrokerMessage::OrderReport, TFields().Text8("A").U8(200)));
  peer.ExpectClosed();
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TEST_F(KrovanClient, SendsTheFramesOfTheOtherRequests) {
  constexpr std::int32_t B = c_nBroker;
  auto peer = LogIn();
  const StrategyDefinitionRec oco{
      .nStrategyID = 4,
      .strName = "n",
      .lstProfitRules = {{.dQtdRatio = 1, .dPriceDelta = 2.5, .dStopDelta = 1}},
      .lstLossRules = {{.dQtdRatio = 1, .dPriceDelta = 2.5, .dStopDelta = 1, .bUseStopRule = true}}};
  // A gain rule sends its price delta in both slots, a loss rule its stop delta.
  const OcoDefinition ocoExpected{.strName = "n",
                                  .lstGain = {{.dFirstDelta = 2.5, .dSecondDelta = 2.5}},
                                  .lstLoss = {{.dFirstDelta = 1, .dSecondDelta = 1, .Stop = StopRule{}}}};
  const auto expectRequest = [&](const auto& request) { peer.Expect(RequestBytes(request, 7)); };

  RoteamentoSendOrderCancel({7, B, "A", "C1", "pw", "op", TOrderOrigin::ostDLL});
  peer.Expect(CancelRequest{.nMessageID = 7, .strOperator = "op"}.Bytes());
  RoteamentoSendOrderChange(Order(7));
  peer.Expect(OrderChangeRequest{.nMessageID = 7, .Terms = {.nScaledPrice = 100312}}.Bytes());
  RoteamentoSendOrderStrategy(Order(7), oco);
  expectRequest(OrderStrategyRequest{.Strategy = ocoExpected});
  RoteamentoSendPositionStrategy({.nBrokerID = B, .nMessageID = 7, .Strategy = oco}, TOrderValidity::btfGoodTillCancel);
  // A record left empty but for its bracket: empty texts, a blank exchange, and the validity the exchange takes.
  expectRequest(PositionStrategyRequest{.Account = {.strAccount = "", .strSubAccount = ""},
                                        .strPassword = "",
                                        .strTicker = "",
                                        .nBolsa = ' ',
                                        .stStrategy = 0,
                                        .Strategy = ocoExpected,
                                        .Validity = 1,
                                        .ostOrigin = 0});
  SendAction({.AccDesc = {B}, .nMessageID = 7, .pStrategy = oco});
  const OrderActionRequest emptyAction{.Account = {.strAccount = "", .strSubAccount = ""},
                                       .strSenha = "",
                                       .ostOrderSource = 0,
                                       .strTicker = "",
                                       .nBolsa = ' '};
  expectRequest(emptyAction);
  SendAction({.AccDesc = {B}, .nMessageID = 7, .artAction = TActionRequestType::artInvertPosition, .pStrategy = oco});
  OrderActionRequest inversion = emptyAction;
  inversion.artAction = 3;  // invert the position
  inversion.Order = OrderActionOrder{.nVelmarID = 0, .octClosingType = 0, .nQtd = 0, .aemMode = 0, .bstDayTrade = 0};
  inversion.Strategy = ocoExpected;
  expectRequest(inversion);
  RoteamentoBoletaDireta({.nBrokerID = B, .nMessageID = 7});
  expectRequest(DirectTicketRequest{.nVelmarID = 0, .strPassword = "", .strTicker = ""});
  RoteamentoSendOrderConfirmation(B, "A", "R", true, 7);
  expectRequest(ConfirmationAnswerRequest{.strResultID = "R", .bConfirm = true});
  // The open price (0) beside the subscribe flag (1), so that the two cannot change places unseen.
  RoteamentoRequestPositions(B, false, 7);
  expectRequest(SubscribePositionsRequest{.bSubscribed = true, .aptPrice = Ord(TAvgPriceType::aptOpenPrice)});
  RoteamentoRequestPairPosition(B, "A", "", "T", 'F', true, 7);
  expectRequest(PairPositionRequest{.bSubscribed = true, .strTicker = "T", .nBolsa = 'F', .strSubAccountID = ""});
  RoteamentoRiskLimitsSubscribe(B, "A", 0x1'0000'0007, true);
  expectRequest(RiskLimitsSubscribeRequest{.bSubscribe = true});
  RoteamentoSubscribeAccountRequest(B, "A", true, TAvgPriceType::aptAvgPrice, 7);
  expectRequest(SubscribeAccountRequest{.bSubscribe = true, .AvgPriceType = Ord(TAvgPriceType::aptAvgPrice)});
  RoteamentoSubscribeReport(B, "A", "S", 5, 7);
  expectRequest(SubscribeTodayOperationsRequest{.bSubscribe = true, .nIDLast = 5});
  RoteamentoChangePositionMode(B, "A", true, 7, "T", 'F', TPositionMode::pmHedge);
  expectRequest(
      PositionModeChangeRequest{.strTicker = "T", .nBolsa = 'F', .pmPositionMode = Ord(TPositionMode::pmHedge)});
  KrovanRequestReplay(B, 7, {"PETR4", 'B'}, 0);
  expectRequest(ReplayRequest{.nBolsa = 'B', .strTicker = "PETR4"});
  RoteamentoSendSubAccountPlanDesc(
      {.nBrokerID = B, .nMessageID = 7, .strNome = std::string(300, 'p'), .dOperationalLimit = 1234.56789});
  // Nothing is set but the long name and the limit: every limit, rule and block between them is zero.
  expectRequest(PlanDescRequest{
      .strAccountID = "",
      .strNome = std::string(300, 'p'),
      .Limits = {.nProfileID = 0,
                 .nPosicaoMaximaMiniBMF = 0,
                 .curLimitePerdaDiaria = 0,
                 .curLimitePerdaMes = 0,
                 .bHabilitadoBovespa = false,
                 .bHabilitadoBMF = false,
                 .bVendaDescoberto = false,
                 .bHabilitadoFracionario = false,
                 .bHabilitadoOpcoes = false,
                 .bVendaDescobertoOpcoes = false,
                 .nLongCapitalPosition = 0,
                 .nShortCapitalPosition = 0,
                 .nLongCapitalPositionOpcoes = 0,
                 .nShortCapitalPositionOpcoes = 0,
                 .curLimiteDrawdownDiario = 0,
                 .curLimiteDrawdownMensal = 0,
                 .bValid = false},
      .nPosicaoMaximaDIBMF = 0,
      .ZeroingRules = {.bZeragemEnabled = false, .bZeragemBMF = false, .bZeragemBovespa = false, .nZeragemMinutos = 0},
      .Blocks = {.bBloqueiaPrecoMedio = false,
                 .curLimitePerdaTotal = 0,
                 .curLimiteGanhoTotal = 0,
                 .nLimitePerdasConsecutivas = 0,
                 .nLimiteNumeroOperacoes = 0,
                 .dtHorarioBloqueio = 0,
                 .RiskCurrency = 0},
      .nOperationalLimit = 12'345'679,  // 1,234.56789 in ten-thousandths, rounded
      .bAllowedAllAssets = false});
  RoteamentoSendSubAccountPlanAssetList({B, 7, "A", 3, {{"T", 'B', true}}});
  expectRequest(
      PlanAssetListRequest{.nProfileID = 3, .lstAssetsAllowed = {{.strTicker = "T", .nBolsa = 'B', .bEnabled = true}}});
  RoteamentoSendRiskAccountDesc({.nBrokerID = B, .nMessageID = 7});
  // What the record holds before it is filled: no group, ratios and bonds ratio -1.
  expectRequest(RiskAccountEditRequest{
      .strPassword = "",
      .Limits = {.strAccount = "", .nGroupID = -1, .nBalanceLimitRatio = -1, .nPositionLimitRatio = -1},
      .nBondsRatio = -1});
  RoteamentoAccountChallengeSubscribe(B, "A", 7, true);
  expectRequest(ChallengeSubscribeRequest{.strRequestID = "7", .bSubscribe = true});
  RequestChangeSimBalance({3, B, 2, 7, "A", 1.5});
  expectRequest(SimBalanceRequest{.dPrice = 1.5});
  StrategySearchQuery(
      {.nMessageID = 0x1'0000'0009, .bAscending = true, .nIndexStart = 20, .nCount = 10, .strSearchQuery = "q"});
  peer.Expect(
      StrategySearchRequest{.nMessageID = 9, .bAscending = true, .nIndexStart = 20, .nCount = 10, .strQuery = "q"}
          .Bytes());
  RoteamentoChallengeRankingSubscribe(B, 7, 1, 10, true);
  RequestKrovanScreenerSearch({});
  ExpectSilence(peer);
  EXPECT_FALSE(m_Log.Contains("#Silent#")) << m_Log.Text();
}

TEST_F(KrovanClient, SendsTheHistoryChecksumAndPasswordRequestsFieldByField) {
  constexpr std::int32_t B = c_nBroker;
  auto peer = LogIn();
  const auto expectRequest = [&](const auto& request) { peer.Expect(RequestBytes(request, 7)); };
  RoteamentoEventHistory(B, "A", "C1", 7);
  expectRequest(EventHistoryRequest{.strClOrdID = "C1"});
  RoteamentoSendPasswordChange(B, 7, "Old#pw1", "New#pw2");
  expectRequest(PasswordChangeRequest{.strOldPassword = "Old#pw1", .strNewPassword = "New#pw2"});
  RoteamentoSendPasswordValidate(B, 7, "Val#pw3");
  expectRequest(PasswordValidateRequest{.strPassword = "Val#pw3"});
  RoteamentoSendResetPassword({.nBrokerID = B, .nMessageID = 7, .strCPF = "123"});
  expectRequest(ResetPasswordRequest{.strCPF = "123"});
  RoteamentoRequestTradeChecksum(B, "A", 7);
  expectRequest(TradeChecksumRequest{});
  RoteamentoRequestPerformanceReport(B, "A", "S", 1.5, 2.5, 7);
  expectRequest(HistoryOperationsRequest{.dtStart = 1.5, .dtEnd = 2.5});
  RoteamentoSubscribeReport(B, "A", "S", 0x8000'0000'0000'0001ULL, 7);
  expectRequest(SubscribeTodayOperationsRequest{.bSubscribe = true, .nIDLast = 0x8000'0000'0000'0001ULL});
  RoteamentoTradeHistory(B, "A", 3.5, 7, 0x1'0000'0007);
  // The wallet id goes as its low 32 bits.
  expectRequest(TradeHistoryRequest{.dtDate = 3.5, .nWalletID = 7});
  ExpectSilence(peer);
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.BuildPasswordChangePacket Request password change negociação"), 1);
  // The passwords go to the server only.
  for (const std::string_view password : {"Old#pw1", "New#pw2", "Val#pw3"}) EXPECT_FALSE(m_Log.Contains(password));
}

TEST_F(KrovanClient, SendsThePositionAccountQuoteAndSimulatorRequestsFieldByField) {
  constexpr std::int32_t B = c_nBroker;
  // A record that holds its broker in 64 bits sends the low 16 of them.
  constexpr std::int64_t nWideBroker = 0x1'0000'0000LL + B;
  auto peer = LogIn();
  const auto expectRequest = [&](const auto& request) { peer.Expect(RequestBytes(request, 7)); };
  RoteamentoRequestAccountList(B, 2.5, 7);
  expectRequest(AccountListRequest{.dtLastUpdate = 2.5});
  RoteamentoCurrencyPosition(B, "USD", 7);
  expectRequest(ClientCurrencyRequest{.strCurrency = "USD"});
  RoteamentoRequestAccountConfig(B, "A", true, 7, "T", 'F');
  expectRequest(AccountConfigRequest{.strTicker = "T", .nBolsa = 'F'});
  RoteamentoReportSetTradePrice({.nBrokerID = nWideBroker,
                                 .nMessageID = 7,
                                 .strAccount = "A",
                                 .strSubAccount = "S",
                                 .AssetID = {"PETR4", 0},
                                 .bHistory = true,
                                 .nTradeID = -3,
                                 .nOperationID = 0x8000'0000'0000'0002ULL,
                                 .dPrice = 10.5,
                                 .nHedgeID = 4});
  expectRequest(SetTradePriceRequest{.bHistory = true,
                                     .nOperationID = std::numeric_limits<std::int64_t>::min() + 2,
                                     .nTradeID = -3,
                                     .dPrice = 10.5,
                                     .nHedgeID = 4});
  RoteamentoSubAccountCloseSimulated({.nBrokerID = nWideBroker,
                                      .nMessageID = 7,
                                      .strAccount = "A",
                                      .strSubAccount = "S",
                                      .AssetID = {"WDOF27", 'F'},
                                      .dPrice = 5.25,
                                      .nQtd = 3,
                                      .nHedgeID = 2});
  expectRequest(CloseSimulatedRequest{.dPrice = 5.25, .nQuantity = 3, .nHedgeID = 2});
  SimBalanceVariation({.nBrokerID = nWideBroker,
                       .nMessageID = 7,
                       .strAccount = "A",
                       .strSubAccount = "S",
                       .nBolsa = 0,
                       .strTicker = "BTC",
                       .bvOpType = TBVOperationType::otWithdrawal,
                       .nQtd = 9});
  expectRequest(SimBalanceVariationRequest{.nOperation = 1, .nQuantity = 9});
  SimResetAccount({.nBrokerID = nWideBroker, .nMessageID = 7, .strAccount = "A", .strSubAccount = "S"});
  expectRequest(SimResetAccountRequest{});
  RoteamentoVelmarRiskInnerCreate({.nBrokerID = B,
                                   .nMessageID = 7,
                                   .strAccount = "A",
                                   .strSubAccount = "S",
                                   .nWalletID = 6,
                                   .pcCurrency = 2,
                                   .bMarketPriceBaseline = true,
                                   .bEnableMaxLoss = true,
                                   .dMaxLoss = 100,
                                   .dMaxGain = 200,
                                   .bEnableMaxDrawDown = true,
                                   .dMaxDrawDown = 50,
                                   .bEnableMaxConsecutiveLosses = true,
                                   .nMaxConsecutiveLosses = 3,
                                   .nMaxClosedOperations = 10,
                                   .bEnableRejectOrders = true,
                                   .dtRejectOrders = 0.75,
                                   .dtRejectChanges = 0.8,
                                   .bBlockDay = true,
                                   .bNotifyNear = true,
                                   .bEnableBatchQty = true,
                                   .dBatchQty = 5,
                                   .dBatchPos = 8,
                                   .RiskType = TRiskProfileType::prtSwing});
  // The swing kind goes as 2.
  expectRequest(RiskRulesCreateRequest{.Rules = {.nReserved = 0,
                                                 .strAccount = "A",
                                                 .strSubAccount = "S",
                                                 .nWalletID = 6,
                                                 .bMarketPriceBaseline = true,
                                                 .bEnableMaxLoss = true,
                                                 .dMaxLoss = 100,
                                                 .bEnableMaxGain = false,
                                                 .dMaxGain = 200,
                                                 .bEnableMaxDrawDown = true,
                                                 .dMaxDrawDown = 50,
                                                 .bEnableMaxConsecutiveLosses = true,
                                                 .nMaxConsecutiveLosses = 3,
                                                 .bEnableMaxClosedOperations = false,
                                                 .nMaxClosedOperations = 10,
                                                 .bEnableRejectOrders = true,
                                                 .dtRejectOrders = 0.75,
                                                 .bEnableRejectChanges = false,
                                                 .dtRejectChanges = 0.8,
                                                 .bNotifyNear = true,
                                                 .bPlotRisk = false,
                                                 .pcCurrency = 2,
                                                 .bEnableBatchQty = true,
                                                 .dBatchQty = 5,
                                                 .bEnableBatchPos = false,
                                                 .dBatchPos = 8,
                                                 .RiskType = 2,
                                                 .bBlockDay = true}});
  RoteamentoVelmarRiskInnerAction({.nBrokerID = B,
                                   .nMessageID = 7,
                                   .strAccount = "A",
                                   .strSubAccount = "S",
                                   .nWalletID = 6,
                                   .Action = TRiskActionKind::praDelete});
  expectRequest(RiskRulesActionRequest{.nWalletID = 6, .nAction = 1});
  RoteamentoQuoteRequest(
      {.nBrokerID = B, .nMessageID = 7, .nRequestID = 8, .strAccountID = "A", .strSymbol = "BTCUSD", .nOrderQty = 2});
  expectRequest(QuoteRequest{.nRequestID = 8, .strSymbol = "BTCUSD", .nOrderQty = 2});
  RoteamentoRequestSinacorWalletLst(B, 7);
  expectRequest(SinacorWalletsRequest{});
  ExpectSilence(peer);
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.BuildRequestSinacorWalletList : BrokerID=12 MessageID=7"), 1);
}

TEST_F(KrovanClient, SendsTheRiskServiceRequestsFieldByField) {
  constexpr std::int32_t B = c_nBroker;
  auto peer = LogIn();
  const auto expectRequest = [&](const auto& request) { peer.Expect(RequestBytes(request, 7)); };
  // A simulator's head names the instance and the broker by their low 32 bits.
  const TSimRiskUpdateToKrovan rules{.nRequestId = 3,
                                     .nBrokerID = 0x1'0000'0000LL + B,
                                     .nInstanceID = 0x1'0000'0002LL,
                                     .nMessageID = 7,
                                     .strAccount = "A",
                                     .nProfileID = 4,
                                     .dLossRule = 1.5,
                                     .dGainRule = 2.5,
                                     .dStopOutRule = 3.5,
                                     .nLeverage = 10,
                                     .bLoss = true,
                                     .bContractExposure = true,
                                     .bSwap = true,
                                     .dFinancialExposure = 4.5,
                                     .bRiskEnabled = true};
  RequestSimRiskUpdate(rules);
  expectRequest(SimRiskRulesRequest{.Rules = rules});
  TSimAssetRuleUpdateToKrovan rule;
  rule.nRequestId = 3;
  rule.nBrokerID = B;
  rule.nInstanceID = 2;
  rule.nMessageID = 7;
  rule.strAccount = "A";
  rule.nGroupID = 9;
  rule.nExposureQty = 100;
  rule.dBaseCommission = 0.5;
  rule.ctCommissionType = TCommissoinType{1};
  rule.dBuySwap = 1.25;
  rule.dSellSwap = 2.25;
  rule.stSwapType = TSwapType{1};
  // Whether the rule is active is not sent: the byte before the group is always 1.
  RequestAssetRuleUpdate(rule);
  expectRequest(AssetRuleRequest{.Rule = rule});
  rule.lstMultipliers = {1.5, 0.5};
  RequestAssetRuleUpdate(rule);
  expectRequest(AssetRuleRequest{.Rule = rule});
  // More multipliers than the count byte can say are not sent at all.
  rule.lstMultipliers.assign(256, 1.0);
  RequestAssetRuleUpdate(rule);
  RoteamentoSendAccountExchangeLimit(B, "A", 1000, 50, "R1", 7);
  expectRequest(SetExchangeLimitRequest{.dLimit = 1000, .dMaxAcptLoss = 50});
  RoteamentoGetAccountExchangeLimit(B, "A", "R1", 7);
  expectRequest(GetExchangeLimitRequest{});
  // A frame of 300 bytes says so in its bytes 2 and 3.
  const std::string strLongID(268, 'r');
  RoteamentoGetExchangeLimitTerms(B, strLongID, 7);
  const TBytes terms = peer.Receive();
  EXPECT_EQ(terms, RequestBytes(ExchangeLimitTermsRequest{.strRequestID = strLongID}, 7));
  ASSERT_EQ(terms.size(), 300U);
  EXPECT_EQ(terms[2], 0x2C);
  EXPECT_EQ(terms[3], 0x01);
  ExpectSilence(peer);
  EXPECT_EQ(m_Log.Count("TKrovanProtocolDecoder.BuildAccountExchangeLimitRequest : BrokerID=12 Account=A "
                        "RequestID=\"R1\" MessageID=7 Limit=1000 MaxAcptLoss=50"),
            1);
}

// The payload of a request is checked only when it arrives, so every kind makes the trip once.
TEST_F(KrovanClient, EveryRequestFindsItsEncoder) {
  auto peer = LogIn();
  // The inner type and the length of the frame, with every text empty.
  const std::vector<std::tuple<std::function<void()>, std::uint8_t, std::size_t>> requests = {
      {[&] { RoteamentoSendOCOPreviewChange({}); }, Code(TRequest::StrategyChange), 57},
      {[&] { RoteamentoRequestActiveOCOStrategies(1, "", 1); }, Code(TRequest::ActiveStrategies), 25},
      {[&] { RoteamentoQuoteRequest({}); }, Code(TRequest::Quote), 42},
      {[&] { RoteamentoRequestTradeChecksum(1, "", 1); }, Code(TRequest::TradeChecksum), 25},
      {[&] { RoteamentoEventHistory(1, "", "", 1); }, Code(TRequest::EventHistory), 26},
      {[&] { RoteamentoCurrencyPosition(1, "", 1); }, Code(TRequest::ClientCurrency), 25},
      {[&] { RoteamentoRequestAccountList(1, 0, 1); }, Code(TRequest::AccountList), 33},
      {[&] { RoteamentoRequestChangeAccountName({}); }, Code(TRequest::ChangeAccountName), 30},
      {[&] { RoteamentoRequestSinacorWalletLst(1, 1); }, Code(TRequest::SinacorWallets), 24},
      {[&] { RoteamentoRequestAccountConfig(1, "", true, 1, "", 0); }, Code(TRequest::AccountConfig), 31},
      {[&] { RoteamentoSendPasswordChange(1, 1, "", ""); }, Code(TRequest::PasswordChange), 26},
      {[&] { RoteamentoSendPasswordValidate(1, 1, ""); }, Code(TRequest::PasswordValidate), 25},
      {[&] { RoteamentoSendResetPassword({}); }, Code(TRequest::ResetPassword), 25},
      {[&] { RoteamentoRequestSubAccounts(1, "", 1); }, Code(TRequest::SubAccounts), 25},
      {[&] { RoteamentoSendSubAccountDesc({}); }, Code(TRequest::SubAccountDesc), 34},
      {[&] { RoteamentoSendSubAccountLimitReset({}); }, Code(TRequest::SubAccountLimitReset), 27},
      {[&] { RoteamentoSendSubAccountPnlBlock({}); }, Code(TRequest::SubAccountPnlBlock), 90},
      {[&] { RoteamentoSendSubAccountAssetClass({}); }, Code(TRequest::SubAccountAssetClass), 54},
      {[&] { RoteamentoSendSubAccountPlanPrefix({}); }, Code(TRequest::PlanPrefix), 44},
      {[&] { RoteamentoSendSubAccountAssetRisk({}); }, Code(TRequest::SubAccountAssetRisk), 35},
      {[&] { RoteamentoSendSubAccountGroupDesc({}); }, Code(TRequest::SubAccountGroupDesc), 33},
      {[&] { RoteamentoSendSubAccountGroupInsertion({}); }, Code(TRequest::SubAccountGroupInsertion), 31},
      {[&] { RoteamentoSendSubAccountPropEdit({}); }, Code(TRequest::SubAccountPropEdit), 26},
      {[&] { RoteamentoSendSubAccountBrokerage({}); }, Code(TRequest::SubAccountBrokerage), 57},
      {[&] { RoteamentoSendSubAccountBrokeragePrefix({}); }, Code(TRequest::SubAccountBrokeragePrefix), 61},
      {[&] { RoteamentoSendSubAccountCriptoBrokerage({}); }, Code(TRequest::SubAccountCriptoBrokerage), 59},
      {[&] { RoteamentoSendRiskPrefixDesc({}); }, Code(TRequest::RiskPrefixEdit), 63},
      {[&] { RoteamentoSendRiskGroupDesc({}); }, Code(TRequest::RiskGroupEdit), 51},
      {[&] { RoteamentoRequestRiskAllocation(1, 1, "", false); }, Code(TRequest::RiskAllocation), 26},
      {[&] { RoteamentoVelmarRiskInnerCreate({}); }, Code(TRequest::RiskRulesCreate), 116},
      {[&] { RoteamentoVelmarRiskInnerAction({}); }, Code(TRequest::RiskRulesAction), 38},
      {[&] { RoteamentoRequestPerformanceReport(1, "", "", 0, 0, 1); }, Code(TRequest::HistoryOperations), 43},
      {[&] { RoteamentoReportSetTradePrice({}); }, Code(TRequest::SetTradePrice), 53},
      {[&] { RoteamentoSubAccountCloseSimulated({}); }, Code(TRequest::CloseSimulated), 48},
      {[&] { SimBalanceVariation({}); }, Code(TRequest::SimBalanceVariation), 37},
      {[&] { SimResetAccount({}); }, Code(TRequest::SimResetAccount), 26},
      {[&] { RoteamentoSendAccountExchangeLimit(1, "", 0, 0, "", 1); }, Code(TRiskRequest::SetExchangeLimit), 50},
      {[&] { RoteamentoGetAccountExchangeLimit(1, "", "", 1); }, Code(TRiskRequest::GetExchangeLimit), 34},
      {[&] { RoteamentoGetExchangeLimitTerms(1, "", 1); }, Code(TRiskRequest::ExchangeLimitTerms), 32},
      {[&] { RequestSimRiskUpdate({}); }, Code(TRiskRequest::SimRiskRules), 92},
      {[&] { RequestAssetRuleUpdate({}); }, Code(TRiskRequest::AssetRule), 81},
  };
  for (const auto& [send, innerType, size] : requests) {
    send();
    const TBytes frame = peer.Receive();
    EXPECT_EQ(frame.at(frame[1] == Code(TToServer::BrokerRequest) ? 14 : 12), innerType);
    EXPECT_EQ(frame.size(), size) << "inner type " << int{innerType};
  }
}

// The requests' ids run from a new order to the ranking's unsubscription; the ids just beyond them, and one between
// them that is no request, have no handler.
TEST(KrovanRequestTable, FindsTheHandlersAtBothEndsOfItsIdsAndNoneBeyondThem) {
  EXPECT_NE(FindRequestHandler(WM_KROVAN_NEW_ORDER), nullptr);
  EXPECT_NE(FindRequestHandler(WM_KROVAN_BOLETA_DIRETA), nullptr);
  EXPECT_NE(FindRequestHandler(WM_KROVAN_CHALLENGE_RANKING_UNSUBSCRIBE), nullptr);
  EXPECT_NE(FindRequestHandler(WM_KROVAN_NEW_ORDER), FindRequestHandler(WM_KROVAN_BOLETA_DIRETA));
  for (const TMessageID id :
       {0, -1, WM_KROVAN_ACCOUNT_LIST, WM_CHAMPIONSHIP_OWNED_ACCOUNTS_UPDATE, WM_SOCKET_THREAD_RECV})
    EXPECT_EQ(FindRequestHandler(id), nullptr) << id;
}

}  // namespace
}  // namespace velmar::test
