/*
 * Each test fills a request record, has the wallet decoder write it into a buffer and compares the
 * bytes, as hex, with a frame put together by the support helpers. The first tests call the
 * decoder directly, without a processor, and also read its log. The last ones go through the
 * processor to a test server and then read what was posted to the manager. The expected frames
 * often leave the message, broker and wallet ids and the account unset, so values such as 9, 12, 5
 * and "A" in the records have to agree with the helpers' defaults.
 */
#include "routing/protocol/krovan_fixture.h"
#include "routing/subprotocols/wallet_decoder.h"
#include "support/krovan_request_frames.h"
#include "support/wallet_frames.h"

namespace velmar::test {
namespace {

using sandbox::ToHex;
using wallet::TWalletRequest;
using wallet::WalletRequest;
using wallet::WalletStrategy;

// Keeps only the bytes that the builder reported, since the rest of the buffer is unused or left
// over from a longer request. A refused request has size 0 and gives an empty result. The size
// must not exceed the buffer's.
TBytes Built(std::size_t size, const std::array<std::uint8_t, c_nMaxRequestSize>& buffer) {
  return TBytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

class WalletRequests : public testing::Test {
 protected:
  // The buffer reaches Built by reference, so the bytes that the nested call writes are seen
  // whichever argument is evaluated first. As request is an auto&, a const record stays const,
  // while a builder that takes a mutable record can still be given one.
  TBytes Build(auto build, auto& request) {
    return Built((m_Decoder.*build)(TFrameBuffer(m_Buffer), request), m_Buffer);
  }

  TLogCapture m_Log;
  // There is no processor behind this decoder, which the inversion test below relies on when it
  // expects HasDecoder=False.
  TWalletProtocolDecoder m_Decoder{nullptr};
  std::array<std::uint8_t, c_nMaxRequestSize> m_Buffer{};
};

TEST_F(WalletRequests, OperationReportsOfAReplayWalletGoUnderTheirOwnID) {
  const RequestPerformance history{.nBrokerID = 12,
                                   .nMessageID = 9,
                                   .nIDLast = 44,
                                   .bSubscribe = true,
                                   .dtStart = 1,
                                   .dtEnd = 2,
                                   .nUserID = 123456,
                                   .nWalletID = 0x1'0000'0005,
                                   .wmModel = TWalletModel::wmReplay};
  const TBytes request = Build(&TWalletProtocolDecoder::BuildBrokerRequestHistoryOperationsPacket, history);
  // The literal length is a check apart from the helper: if the builder and the helper changed in
  // the same way, the hex comparison would still pass.
  EXPECT_EQ(request.size(), 51U);
  // The user id travels as decimal text, and the closing true asks for the replay form of the
  // frame, to match wmReplay.
  EXPECT_EQ(ToHex(request), ToHex(WalletRequest(TWalletRequest::HistoryOperations,
                                                wallet::WalletHistoryRequest{.strUserID = "123456"}.Body(), true)));

  // What is not overridden stays as in the history request; so nIDLast 44 turns up in the expected
  // body here, though the history body above does not name it. With wmNormal the replay argument
  // is left out.
  RequestPerformance subscription = history;
  subscription.nUserID = 7;
  subscription.wmModel = TWalletModel::wmNormal;
  const TBytes subscribe = Build(&TWalletProtocolDecoder::BuildBrokerSubscribeTodayOperationsPacket, subscription);
  EXPECT_EQ(subscribe.size(), 40U);
  EXPECT_EQ(ToHex(subscribe),
            ToHex(WalletRequest(TWalletRequest::TodayOperations,
                                wallet::WalletTodayOperationsRequest{.strUserID = "7", .nIDLast = 44}.Body())));
}

TEST_F(WalletRequests, ANewWalletAlwaysCarriesItsStrategyBlock) {
  // The lambda is called on the spot so that the record can be filled field by field and still be
  // const. It sets no strategy name, hence the empty one in the expected block.
  const TNewWallet wallet = [] {
    TNewWallet made;
    made.nMessageID = 9;
    made.nBrokerID = 12;
    made.nWalletID = 5;
    // The accented letters are expected on the wire as one byte each, E7 and ED, which are their
    // Latin-1 codes.
    made.strWalletName = "Açaí";
    made.strAccountID = "A";
    made.wtWallet = TWalletType::wtGeneralWallet;
    made.AssetID.nBolsa = 'F';
    made.AssetID.strTicker = "WINJ26";
    made.itInterval = 2;
    made.nOffset = 1;
    return made;
  }();
  const WalletStrategy chart{
      .nBolsa = 'F', .strTicker = "WINJ26", .itInterval = 2, .nOffset = 1, .strStrategyName = ""};
  // Exchange, the ticker with its length, interval, offset and the two length bytes of the empty name.
  constexpr std::size_t c_nBlock = 1 + 7 + 1 + 4 + 2;
  // That makes 15 bytes, of which the ticker takes 7: one length byte and the six characters of
  // WINJ26.
  ASSERT_EQ(chart.Fields().Size(), c_nBlock);
  // The expected name is split into two literals because a hex escape takes in as many hex digits
  // as follow: unsplit, the "a" after \xE7 would be read as part of the escape. wtGeneralWallet is
  // expected as 4.
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildBrokerNewWalletPacket, wallet)),
            ToHex(WalletRequest(TWalletRequest::NewWallet, wallet::NewWalletRequest{.strWalletName = "A\xE7"
                                                                                                     "a\xED",
                                                                                    .wtWallet = 4,
                                                                                    .Strategy = chart}
                                                               .Body())));
}

TEST_F(WalletRequests, AStatusChangeNamesTheRunState) {
  const TWalletStatusChange change{.nMessageID = 9,
                                   .nWalletID = 5,
                                   .nBrokerID = 12,
                                   .strAccountID = "A",
                                   .strStrategyName = "T",
                                   .AssetID = TAssetIdentifier{.strTicker = "X", .nBolsa = 'B'},
                                   .itInterval = 1,
                                   .nOffset = 3,
                                   .wsStatus = TStrategyRunState::wsRunning,
                                   .wtWallet = TWalletType::wtRobot};
  EXPECT_EQ(
      ToHex(Build(&TWalletProtocolDecoder::BuildBrokerChangeWalletStatus, change)),
      ToHex(WalletRequest(
          TWalletRequest::StatusChange,
          wallet::WalletStatusRequest{
              .Strategy = {.nBolsa = 'B', .strTicker = "X", .itInterval = 1, .nOffset = 3, .strStrategyName = "T"}}
              .Body())));
  // The expected body above is given only the strategy, so it is the log line that spells out the
  // state: wsRunning appears as Running.
  EXPECT_TRUE(m_Log.Contains("WalletStatus=Running"));
}

TEST_F(WalletRequests, ATransferOfAnAssetWithoutExchangeSendsABlank) {
  // The expected frame is a WalletTransferRequest with nothing set, so a value sent from here has
  // to equal the helper's default. The exchange of 0 is the case being tested.
  TransferWalletAssetRec transfer{.nMessageID = 9,
                                  .strAccountID = "A",
                                  .strSenha = "pw",
                                  .AssetID = TAssetIdentifier{.strTicker = "PETR4", .nBolsa = 0},
                                  .dPrice = 10.5,
                                  .nQtd = 100,
                                  .Side = TOrderSide::bosSell,
                                  .nVelmarID = 77,
                                  .nBrokerID = 12,
                                  .nWalletSenderID = 1,
                                  .nWalletReceiverID = -2};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildWalletTransferPacket, transfer)),
            ToHex(RequestBytes(WalletTransferRequest{}, 9)));
}

TEST_F(WalletRequests, AWalletActionCarriesWhatItsKindNeeds) {
  KrovanActionRec action{.AccDesc = {.nBrokerID = 12, .strAccountID = "A", .nWalletID = 5, .nHedge = 0},
                         .nMessageID = 9,
                         .nVelmarID = 77,
                         .AssetID = TAssetIdentifier{.strTicker = "PETR4", .nBolsa = 'B'},
                         .artAction = TActionRequestType::artCancelOrders,
                         .nQtd = -1,
                         .bstDayTrade = TBrokerStrategyType::stDayTrade};
  // No order block is set here although the record has a quantity of -1: a cancellation does not
  // send it. The action is left at the helper's default too.
  OrderActionRequest sent{.Account = {.strSubAccount = ""},
                          .nWalletID = 5,
                          .strSenha = "",
                          .ostOrderSource = 0,
                          .strTicker = "PETR4",
                          .nBolsa = 'B'};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildWalletActionPacket, action)),
            ToHex(WalletRequest(TWalletRequest::Action, sent.Body())));
  // An inversion with a strategy still sends none when there is no processor to write it.
  action.artAction = TActionRequestType::artInvertPosition;
  // An empty strategy is enough to make the log say HasStrategy=True; the expected request still
  // gets none.
  action.pStrategy.emplace();
  action.bReplay = true;
  // artInvertPosition goes out as 3, and now the quantity of -1 is expected in an order block.
  sent.artAction = 3;
  sent.Order = OrderActionOrder{.nQtd = -1};
  EXPECT_EQ(ToHex(Build(&TWalletProtocolDecoder::BuildWalletActionPacket, action)),
            ToHex(WalletRequest(TWalletRequest::Action, sent.Body(), true)));
  EXPECT_TRUE(m_Log.Contains("artAction=artInvertPosition HasOCO=False HasStrategy=True HasDecoder=False"));
}

TEST_F(WalletRequests, ARequestThatItsFrameCannotHoldIsNotBuilt) {
  TNewWallet wallet;
  // 256 is one more than a single length byte can state.
  wallet.strWalletName = std::string(256, 'x');
  EXPECT_EQ(m_Decoder.BuildBrokerNewWalletPacket(m_Buffer, wallet), 0U);
  TNewWallet large;
  // 5000 is well within what the two length bytes of a strategy name can state, so here it is the
  // room in the frame that runs out.
  large.strStrategyName = std::string(5000, 'x');
  EXPECT_EQ(m_Decoder.BuildBrokerNewWalletPacket(m_Buffer, large), 0U);
  // Each refusal returns 0 and writes one error line. The builder is called without Build so that
  // the returned 0 itself is checked.
  EXPECT_EQ(m_Log.Count("TWalletProtocolDecoder.BuildBrokerNewWalletPacket : ERROR="), 2);
}

// Through the processor, against the server.
class WalletRequestsSent : public TKrovanFixture {};

TEST_F(WalletRequestsSent, ANewWalletIsSentAndReported) {
  auto peer = LogIn();
  TNewWallet wallet;
  wallet.nMessageID = 9;
  wallet.nBrokerID = 12;
  wallet.nWalletID = 5;
  SendNewWallet(wallet);
  // An empty chart: a blank exchange, an empty ticker, interval 2 of length 1 and an empty name, 9 bytes.
  peer.Expect(WalletRequest(TWalletRequest::NewWallet, wallet::NewWalletRequest{.strAccountID = ""}.Body()));
  // Settling on the client's thread comes before reading the posted messages; taken earlier, the
  // result might not be there yet.
  Settle(m_Client->ThreadID());
  const auto results = m_Manager.TakePosted<WalletResultRec>(WM_WALLET_MESSAGE_RETURN);
  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(std::tuple(results[0].nMessageID, results[0].nWalletID, results[0].ResultCode),
            std::tuple(9, 5, TMessageResultCode::mrcSentToKrovan));
}

// This test only connects, without the LogIn of the test above. The request is not dropped
// silently: its record comes back in a failure message that still names wallet 5.
TEST_F(WalletRequestsSent, AReportRequestThatCannotGoIsHandedBack) {
  auto peer = Connect();
  peer.SkipTo(6);
  WalletRequestPerformanceReport(12, TWalletType::wtCreatedByUser, TWalletModel::wmNormal, 9, 1, 2, 5, 7);
  Settle(m_Client->ThreadID());
  const auto failed = m_Manager.TakePosted<RequestPerformance>(WM_WALLET_PERFORMANCE_REQUEST_FAILED);
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0].nWalletID, 5);
}

}  // namespace
}  // namespace velmar::test
