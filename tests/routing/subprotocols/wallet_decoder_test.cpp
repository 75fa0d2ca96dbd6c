/*
 * Drives the wallet decoder with wallet, copy-trade and sarvell frames and looks at the records it
 * keeps between them: brokers with their accounts, copy-trade instances, open searches and pending
 * copy requests. The central question is what a disconnection does to each. Brokers and searches
 * are dropped, an instance stays but loses its half-received lists, and pending requests and the
 * message counter carry on. Most tests call the decoder directly, while the last fixture sends
 * service states through the whole client.
 */
#include "routing/subprotocols/wallet_decoder.h"
#include "routing/protocol/krovan_fixture.h"
#include "support/copy_trade_frames.h"
#include "support/wallet_frames.h"

namespace velmar::test {
namespace {

using namespace wallet;

// A message of an inner type that no one reads, which still makes the broker's record.
TBytes UnreadMessage(std::int32_t broker, std::uint8_t innerType = 200) {
  return WalletMessage(broker, TWallet{innerType}, {});
}

// A wallet of a list, without a strategy.
TBytes ListedWallet(std::int64_t walletID, bool bFull) {
  // With bFull set, the decoder holds the wallet until a WalletResult ends the full list.
  return WalletMessage(
      c_nBroker, TWallet::WalletList,
      WalletDefinition{
          .strSubAccountID = "S", .nWalletID = walletID, .wtWallet = 0, .strWalletName = "Mine", .bFullList = bFull}
          .Body());
}

// What the decoder keeps is looked at without a connection; it hands its lists to the routing manager.
class WalletDecoder : public testing::Test {
 protected:
  void Receive(const TBytes& frame) { Route(m_Decoder, frame); }

  // Static and given its decoder, so that tests which destroy a decoder of their own can use it
  // too. The second byte of the frame is the outer message type; a type not listed here is ignored
  // without a report, so the test would simply see no effect.
  static void Route(TWalletProtocolDecoder& decoder, const TBytes& frame) {
    switch (frame[1]) {
      case 16: return decoder.ProcessWalletMessage(frame);
      case 19: return decoder.CopyTrade().ProcessCopyTradeMessage(frame);
      case 20: return decoder.ProcessSarvellMessage(frame);
    }
  }

  TLogCapture m_Log;
  TTestClock m_Clock{45'000.5};
  TRecordingRoutingManager m_Manager;
  // Declared last and so destroyed first, while the log that its destructor writes to still
  // exists.
  TWalletProtocolDecoder m_Decoder{nullptr};
};

TEST_F(WalletDecoder, ABrokerRecordIsMadeOnceAtProtocolVersionZero) {
  Receive(UnreadMessage(12));
  // Another inner type from the same broker must find the record made by the frame before, so the
  // creation is logged once only.
  Receive(UnreadMessage(12, 201));
  ASSERT_EQ(m_Decoder.Brokers().size(), 1U);
  EXPECT_EQ(m_Decoder.Brokers()[0]->nBrokerID, 12);
  EXPECT_EQ(m_Decoder.Brokers()[0]->nInstanceID, -1);
  EXPECT_EQ(m_Decoder.Brokers()[0]->nProtocolVersion, 0);
  EXPECT_EQ(m_Log.Count("TWalletProtocolDecoder.GetBrokerDecodingRec : BrokerID=12 nProtocolVersion=0"), 1);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessWalletMessage : nBrokerID=12 nMsgID=201"));
}

TEST_F(WalletDecoder, AnInstanceRecordIsMadeByAFrameOfATypeNoOneReads) {
  Receive(krovan::CopyTradeMessage(900, krovan::TCopyTrade{200}, {}));
  ASSERT_EQ(m_Decoder.CopyTrade().Instances().size(), 1U);
  EXPECT_EQ(m_Decoder.CopyTrade().Instances()[0]->nInstanceID, 900);
  // A copy-trade frame names an instance and no broker, so the broker stays at -1 and no broker
  // record appears below.
  EXPECT_EQ(m_Decoder.CopyTrade().Instances()[0]->nBrokerID, -1);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessCopyTradeMessage : nInstanceID=900 nMsgID=200"));
  EXPECT_TRUE(m_Decoder.Brokers().empty());
}

// Bodies too short for their first field: the handler raises, the report names the inner type, and the next frame
// is read as ever.
TEST_F(WalletDecoder, AHandlerThatRaisesIsReportedUnderItsInnerType) {
  Receive(WalletMessage(12, TWallet::WalletLoginResult, {}));
  Receive(krovan::CopyTradeMessage(900, krovan::TCopyTrade::MessageResult, {}));
  // Comes after both failures on purpose: its log line proves that the decoder still reads frames.
  Receive(UnreadMessage(12));
  EXPECT_EQ(m_Log.Count("#Silent#TWalletProtocolDecoder.ProcessWalletMessage : MsgWallet=0 ERROR="), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("#Silent#TWalletProtocolDecoder.ProcessCopyTradeMessage : MsgCopy=1 ERROR="), 1);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ProcessWalletMessage : nBrokerID=12 nMsgID=200"));
}

TEST_F(WalletDecoder, AccountsAreKeyedByAccountAndWallet) {
  auto& broker = m_Decoder.GetBrokerDecodingRec(5);
  TWalletProtocolDecoder::GetAccountDecodingRec(broker, "", 7);
  TWalletProtocolDecoder::GetAccountDecodingRec(broker, "A", 7);
  TWalletProtocolDecoder::GetAccountDecodingRec(broker, "", 7);
  // The key is the account, an underscore and the wallet ID, so an empty account gives _7.
  // ElementsAre also checks the order, in which A comes before the underscore.
  EXPECT_THAT(broker.dctAccounts, testing::ElementsAre(testing::Key("A_7"), testing::Key("_7")));
  // Three calls make two records. The third finds the one with the empty account, so its creation
  // is logged once.
  EXPECT_EQ(m_Log.Count("TWalletProtocolDecoder.GetAccountDecodingRec : AccountID= WalletID=7"), 1);
}

TEST_F(WalletDecoder, CopyMessageIDsStartAtOneAndOutliveADisconnection) {
  EXPECT_EQ(m_Decoder.CopyTrade().NewPendingMessage().nMessageID, 1);
  // Both calls draw on the same counter, so an ID taken here is not given to a pending message
  // later.
  EXPECT_EQ(m_Decoder.CopyTrade().GetNextCopyMessageID(), 2);
  m_Decoder.Disconnect();
  // The counter is not reset by the disconnection, so a new request cannot be confused with an
  // earlier one that used the same ID.
  PendingCopyMessageRec pending = m_Decoder.CopyTrade().NewPendingMessage();
  EXPECT_EQ(pending.nMessageID, 3);
  EXPECT_EQ(pending.Kind, TCopyRequestKind::CopyKindNotSet);
  // NewPendingMessage only fills in a record, and the caller has to store it. That is why ID 3 is
  // found below and ID 1, which was never stored, is not.
  m_Decoder.CopyTrade().PendingMessages().push_back(std::move(pending));
  EXPECT_NE(m_Decoder.CopyTrade().FindPendingMessage(3), nullptr);
  EXPECT_EQ(m_Decoder.CopyTrade().FindPendingMessage(1), nullptr);
}

TEST_F(WalletDecoder, CopyRequestKindsPrintTheirLogTexts) {
  // Values without a name print their number, as 8, 10 and 42 do, but 255 prints the bare word.
  const std::pair<std::uint8_t, std::string_view> c_arCases[] = {
      {0, "CopyFollowRequest"},
      {5, "CopyChartHistoryRequest"},
      {6, "CopyDeleteSignalWallet"},
      {7, "CopySubAccount"},
      {8, "Unknown=8"},
      {10, "Unknown=10"},
      {255, "Unknown"},
      {42, "Unknown=42"},
  };
  // The unary plus turns the uint8_t into an int, so that a failure prints a number and not a
  // character.
  for (const auto& [value, text] : c_arCases) EXPECT_EQ(CopyRequestKindToStr(TCopyRequestKind{value}), text) << +value;
}

TEST_F(WalletDecoder, WithoutAProcessorNoExchangeIsAReplay) { EXPECT_FALSE(m_Decoder.IsReplayExchange('B')); }

TEST_F(WalletDecoder, DisconnectForgetsTheBrokersAndLogsThem) {
  Receive(UnreadMessage(12));
  Receive(UnreadMessage(34));
  // The version marks this record, so the last check can tell that it was kept with its contents.
  m_Decoder.CopyTrade().GetnInstanceDecodingRec(900).nProtocolVersion = 4;
  m_Decoder.GetSearchDecodingRec(3);
  m_Decoder.Disconnect();
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.Disconnect : nBrokerID=[ 12 34]"));
  EXPECT_TRUE(m_Decoder.Brokers().empty());
  EXPECT_TRUE(m_Decoder.Searches().empty());
  ASSERT_EQ(m_Decoder.CopyTrade().Instances().size(), 1U);
  EXPECT_EQ(m_Decoder.CopyTrade().Instances()[0]->nProtocolVersion, 4);
}

// An instance outlives the connection, but what was half received for it does not.
TEST_F(WalletDecoder, DisconnectDropsWhatAnInstanceHalfReceived) {
  // This reference is used only before the disconnection; afterwards the record is looked up
  // again, so the test does not depend on its address.
  auto& instance = m_Decoder.CopyTrade().GetnInstanceDecodingRec(900);
  instance.nProtocolVersion = 2;
  instance.lstStrategyWallets.emplace_back();
  instance.lstPlans.emplace_back();
  // Naming the key is enough to create an entry with a default value.
  instance.dctPositionResume["1_2_3"];
  m_Decoder.CopyTrade().PendingMessages().push_back(m_Decoder.CopyTrade().NewPendingMessage());
  m_Decoder.Disconnect();
  ASSERT_EQ(m_Decoder.CopyTrade().Instances().size(), 1U);
  const auto& kept = *m_Decoder.CopyTrade().Instances()[0];
  EXPECT_EQ(kept.nProtocolVersion, 2);
  EXPECT_TRUE(kept.lstStrategyWallets.empty());
  EXPECT_TRUE(kept.lstPlans.empty());
  EXPECT_TRUE(kept.dctPositionResume.empty());
  // Unlike the lists above, a pending request is kept, so it can still be found by its ID after a
  // reconnection.
  EXPECT_EQ(m_Decoder.CopyTrade().PendingMessages().size(), 1U);
}

TEST_F(WalletDecoder, AWalletListCutOffByADisconnectionIsNotInTheNextList) {
  // Wallet 1 belongs to a list that never reaches its end. If the disconnection left it behind,
  // the end received below would deliver wallets 1 and 2 together.
  Receive(ListedWallet(1, true));
  m_Decoder.Disconnect();
  Receive(ListedWallet(2, true));
  // The end of the full list, without the fields that newer servers add.
  constexpr std::uint8_t c_nFullWalletList = 12;  // TKrovanResultType
  Receive(
      WalletMessage(c_nBroker, TWallet::WalletResult,
                    WalletResult{.strAccountID = "A", .ResultType = c_nFullWalletList, .nOptionalFields = 0}.Body()));
  const auto lists =
      m_Manager.Take<WalletHistoryListRec>(TRecordingRoutingManager::TOperation::WalletManagerSafeAddWalletHistoryFull);
  ASSERT_EQ(lists.size(), 1U);
  ASSERT_EQ(lists[0].lstWallets.size(), 1U);
  EXPECT_EQ(lists[0].lstWallets[0].nWalletID, 2);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.ClearReceivingWallets : nWalletID=1 strUserID=77"));
}

// Positions of a full list that had not ended are dropped with the broker, each one named in the log.
TEST_F(WalletDecoder, DisconnectNamesTheHalfReceivedPositionsItDrops) {
  Receive(WalletMessage(c_nBroker, TWallet::WalletOpenPosition,
                        WalletOpenPosition{.Head = {.strTicker = "PETR4"},
                                           .Tail = WalletOpenPositionTail{.dtPositionDate = 45'000, .nWalletID = 5}}
                            .Body()));
  Receive(WalletMessage(c_nBroker, TWallet::WalletDailyPosition,
                        WalletDailyPosition{.strSubAccountID = "",
                                            .bFullList = true,
                                            .nIntradayBuyQtd = 1,
                                            .nIntradaySellQtd = 0,
                                            .dIntradayBuyAvgPrice = 10,
                                            .dIntradaySellAvgPrice = 0,
                                            .PriceStatus = 0,
                                            .QtdStatus = 0,
                                            .nConsolBuyQtd = 0,
                                            .nConsolSellQtd = 0,
                                            .dConsolBuyAvgPrice = 0,
                                            .dConsolSellAvgPrice = 0,
                                            .nWalletID = 6}
                            .Body()));
  // The wallet ID is part of the account key, so wallets 5 and 6 have a record each, and the
  // disconnection has to go through both.
  ASSERT_EQ(m_Decoder.Brokers().at(0)->dctAccounts.size(), 2U);
  m_Decoder.Disconnect();
  EXPECT_EQ(m_Log.Count("TWalletProtocolDecoder.ClearReceivingOpenPosition : nWalletID=5 AssetID=PETR4"), 1);
  EXPECT_EQ(m_Log.Count("TWalletProtocolDecoder.ClearReceivingDailyPosition : nWalletID=6 AssetID=PETR4"), 1);
  // Discard returns how many records it threw away, so 0 means that no half-received list was
  // handed over.
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

TEST_F(WalletDecoder, DestroyLogsAPendingRequestWithoutARecord) {
  {
    // The decoder lives in an inner scope so that its destructor has run, and has written its log
    // lines, before the checks.
    TWalletProtocolDecoder decoder(nullptr);
    PendingCopyMessageRec deletion = decoder.CopyTrade().NewPendingMessage();
    // Only the kind is set and Request stays empty, which is what gets this message reported. The
    // follow request below carries its record and is not reported, so the count is 1.
    deletion.Kind = TCopyRequestKind::CopyDeleteSignalWallet;
    decoder.CopyTrade().PendingMessages().push_back(std::move(deletion));
    PendingCopyMessageRec follow = decoder.CopyTrade().NewPendingMessage();
    follow.Kind = TCopyRequestKind::CopyFollowRequest;
    follow.Request = FollowStrategyRequestRec{};
    decoder.CopyTrade().PendingMessages().push_back(std::move(follow));
  }
  EXPECT_EQ(m_Log.Count("TWalletProtocolDecoder.Destroy : type not found : "), 1);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.Destroy : type not found : CopyDeleteSignalWallet"));
}

// Whatever a decoder still held goes with it, as at a disconnection.
TEST_F(WalletDecoder, DestroyingADecoderDisconnectsIt) {
  {
    TWalletProtocolDecoder decoder{nullptr};
    Route(decoder, UnreadMessage(56));
  }
  // The test never calls Disconnect itself, so this line can only come from the destructor.
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.Disconnect : nBrokerID=[ 56]"));
}

TEST_F(WalletDecoder, RemovingASearchThatIsNotOpenChangesNothing) {
  m_Decoder.GetSearchDecodingRec(3);
  m_Decoder.GetSearchDecodingRec(4);
  m_Decoder.RemoveSearchDecodingRec(5);
  ASSERT_EQ(m_Decoder.Searches().size(), 2U);
  // Has to be checked before the next removal, which writes a line with this same text.
  EXPECT_FALSE(m_Log.Contains("TWalletProtocolDecoder.RemoveSearchDecodingRec"));
  m_Decoder.RemoveSearchDecodingRec(3);
  ASSERT_EQ(m_Decoder.Searches().size(), 1U);
  EXPECT_EQ(m_Decoder.Searches()[0].nRequestID, 4);
  EXPECT_TRUE(m_Log.Contains("TWalletProtocolDecoder.RemoveSearchDecodingRec : nRequestID=3"));
}

// A handler's failure drops the frame and nothing else.
TEST_F(WalletDecoder, AWalletMessageCutShortIsDropped) {
  // The wallet is not part of a full list. One that was would be held back until the list's end,
  // and the zero below would prove nothing.
  const TBytes whole = ListedWallet(1, false);
  // Each frame is a prefix plus one closing byte and stays shorter than the whole. For a whole of
  // 40 bytes the prefixes run from 7 to 38 and the frames from 8 to 39 bytes.
  for (std::size_t size = 7; size < whole.size() - 1; ++size) {
    TBytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    cut.push_back(0x03);
    Receive(cut);
  }
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Through the processor: the service states of the three protocols.
class WalletServiceState : public TKrovanFixture {
 protected:
  auto States(TMessageID id) { return m_Manager.TakePosted<std::int32_t, TBrokerConnectionState>(id); }
};

TEST_F(WalletServiceState, EachServicePostsItsState) {
  Receive(ServiceState{.nService = c_nWalletService, .nVersion = 3}.Bytes());
  // The number is 4294967296 + 7. The posted ID is an int32_t and keeps the low 32 bits, 7, while
  // the log line shows the full 4294967303.
  Receive(ServiceState{.nService = c_nCopyTradeService, .nBroker = 0x1'0000'0007, .nVersion = 0}.Bytes());
  Receive(ServiceState{.nService = c_nSarvellService, .nBroker = 99, .state = TServiceState{2}, .nVersion = 0}.Bytes());
  using TPost = std::tuple<std::int32_t, TBrokerConnectionState>;
  EXPECT_THAT(States(WM_WALLET_CONNECTION_STATE),
              testing::ElementsAre(TPost{12, TBrokerConnectionState::hcsBrokerConnected}));
  EXPECT_THAT(States(WM_COPY_CONNECTION_STATE),
              testing::ElementsAre(TPost{7, TBrokerConnectionState::hcsBrokerConnected}));
  // The broker 99 in the frame is not passed on: this service posts 0 with its state. Its version
  // 0 is accepted, as is that of the copy-trade service.
  EXPECT_THAT(States(WM_SARVELL_CONNECTION_STATE), testing::ElementsAre(TPost{0, TBrokerConnectionState{2}}));
  EXPECT_TRUE(
      m_Log.Contains("TWalletProtocolDecoder.ProcessProtocolMessage : BrokerState=hcsBrokerConnected nBrokerID=12 "
                     "nProtocolVersion=3"));
  EXPECT_TRUE(
      m_Log.Contains("TWalletProtocolDecoder.ProcessCopyProtocolMessage : InstanceState=hcsBrokerConnected "
                     "InstanceID=4294967303"));
}

TEST_F(WalletServiceState, AWalletServiceWithoutAVersionForcesOneReconnection) {
  auto peer = LogIn();
  // Sent through the peer and not through Receive, because the close has to be seen at the other
  // end of a real connection.
  peer.Send(ServiceState{.nService = c_nWalletService, .nVersion = 0}.Bytes());
  peer.ExpectClosed();
  // An empty result means something only after the client's thread has settled; before that, a
  // state could still be on its way.
  Settle(m_Client->ThreadID());
  EXPECT_TRUE(States(WM_WALLET_CONNECTION_STATE).empty());
}

}  // namespace
}  // namespace velmar::test
