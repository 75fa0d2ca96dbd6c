// The shop services: account-linking requests as Info frames of type 24, and their answers for the files thread.
#include "core/globals.h"
#include "info/shop_protocol_decoder.h"
#include "info_fixture.h"
#include "support/info_frames.h"

namespace velmar::test {
namespace {

using info::Id;
using info::TInfoToServer;
using info::TShop;

// Plays the files thread on the test's own thread.
class InfoShop : public TInfoFixture {
 protected:
  // Posts to the files thread go to the thread whose id stands in g_FilesThreadID, so naming this
  // thread brings the answers to the queue that AwaitAnswer pumps. The id is global and outlives
  // the fixture, hence the reset to 0, which runs before the base fixture is torn down.
  InfoShop() { g_FilesThreadID = GetCurrentThreadID(); }
  ~InfoShop() override { g_FilesThreadID = 0; }

  // The next thread message of that number; the others are kept.
  TMessage AwaitAnswer(TMessageID id) {
    // Stays empty until a match arrives, which is also what ends the pumping. Once it is filled, a
    // second message of the same number can't replace the first.
    std::optional<TMessage> found;
    const auto keep = [&](TMessage& message) {
      if (!found && message.ID() == id) found = std::move(message);
    };
    // Throwing ends the test here when the pump gives up. There is no message to return in that
    // case, and dereferencing the empty optional below would be undefined.
    if (!PumpUntil([&] { return found.has_value(); }, keep)) throw Exception("Not posted: " + GetWindowMessageName(id));
    return std::move(*found);
  }

  // A request frame: its type, a version of 0, and the request id, which is returned.
  static std::int64_t ExpectRequest(sandbox::TScriptedPeer& peer, TShop type, const TFields& body = {}) {
    // The reads follow the order of the fields in the frame, so they can't be rearranged. The id
    // comes back because the test has to echo it in its answer, which is how the client finds the
    // request.
    auto in = sandbox::ReadBody(peer.ExpectId(Id(TInfoToServer::Shop)));
    // EXPECT and not ASSERT, since the fatal form returns without a value and so can't stand in a
    // function that returns the id.
    EXPECT_EQ(in.U8(), static_cast<std::uint8_t>(type));
    EXPECT_EQ(in.U8(), info::c_nShopVersion);
    const std::int64_t id = in.I64();
    // Takes the whole remainder, so surplus bytes fail as well as missing ones. With the default
    // empty body the frame has to end right after the id.
    EXPECT_EQ(in.Raw(in.Remaining()), body.Bytes());
    return id;
  }

  // A broker item with one rule; the other fields are those of an ordinary broker.
  static TFields Broker(std::int32_t nCripto, std::string_view name, std::int32_t key) {
    // The three parameters are what tells one item from another in a list. The rule's field 2 and
    // its required flag are read back in the broker list test, so a change here has to be made
    // there too.
    return info::ShopBrokerItem({.nCriptoAlgorithmID = nCripto,
                                 .strValue = std::string(name),
                                 .nKey = key,
                                 .strRegExp = "^\\d+$",
                                 .nCriptoByte = 0,
                                 .strInstuctionMsg = "Type the account",
                                 .strAlgo = "RSA",
                                 .strPublicKey = "PUB",
                                 .lstRules = {{.nRuleField = 2, .bRequired = true, .nType = 0}}});
  }

  // The count is that of this one frame, not of the whole list, and it isn't derived from the
  // items: the caller keeps the two in step. It goes out as 16 bits, so it has to lie between 0
  // and 65535.
  static TBytes ListFrame(TShop type, std::int64_t id, bool last, int count, const TFields& items) {
    return info::ShopList{
        .type = type, .nRequestID = id, .bLastPart = last, .nCount = static_cast<std::uint16_t>(count), .items = items}
        .Bytes();
  }
};

// The parts carry 1, 0 and 2 items under one request id, and the client has to hold them back
// until the part marked last, then post a single vector of three in order of arrival.
TEST_F(InfoShop, ABrokerListInThreeFramesArrivesWholeAndOneRequestWaitsAtATime) {
  auto peer = LogIn();
  m_Client->SendBrokerListRequest();
  const std::int64_t id = ExpectRequest(peer, TShop::BrokerList);
  // The first request is still unanswered, so this second one of the same type must not reach the
  // wire.
  m_Client->SendBrokerListRequest();
  ExpectSilence(peer);

  peer.Send(ListFrame(TShop::BrokerList, id, false, 1, Broker(0, "Alpha", 1)));
  // An empty part in the middle: a count of 0 without the last mark neither ends the list nor
  // loses the broker already read.
  peer.Send(ListFrame(TShop::BrokerList, id, false, 0, {}));
  peer.Send(
      ListFrame(TShop::BrokerList, id, true, 2, TFields().Append(Broker(3, "Beta", 2)).Append(Broker(0, "Gamma", 3))));
  auto brokers = AwaitAnswer(WM_SHOP_SERVICES_BROKER_LIST_RESPONSE).Take<std::vector<TBrokerListRec>>();
  // Fatal on purpose, because the lines below index the vector and a shorter one would be read
  // past its end.
  ASSERT_EQ(brokers.size(), 3U);
  EXPECT_EQ(brokers[0].strValue, "Alpha");
  EXPECT_EQ(brokers[1].strValue, "Beta");
  EXPECT_EQ(brokers[1].nCriptoAlgorithmID, 3);
  EXPECT_EQ(brokers[1].strInstuctionMsg, "Type the account");
  EXPECT_EQ(brokers[2].nKey, 3);
  ASSERT_EQ(brokers[2].lstRules.size(), 1U);
  EXPECT_EQ(brokers[2].lstRules[0].nRuleField, 2);
  EXPECT_TRUE(brokers[2].lstRules[0].bRequired);

  // Answered, the list may be asked for again.
  m_Client->SendBrokerListRequest();
  // A different id shows a fresh request and not the answered one sent again.
  EXPECT_NE(ExpectRequest(peer, TShop::BrokerList), id);
}

TEST_F(InfoShop, AListRequestThatCouldNotGoWaitsUntilTheNextConnection) {
  m_Client->Start();
  m_Client->SendAccountListRequest();  // before any connection: kept, not sent
  // Waiting for this line settles the order: the attempt is over and has failed before a peer
  // exists. Without it the request might still go out over the connection made next.
  ASSERT_TRUE(m_Log.WaitFor("SendAccountListRequest: Sent=False"));
  auto peer = LogIn();
  // Unlike a request that is on its way, one that could not be sent must not silence its type:
  // after the login an account list request has to reach the peer.
  m_Client->SendAccountListRequest();
  ExpectRequest(peer, TShop::AccountList);
}

TEST_F(InfoShop, AccountItemsAreReadToTheLengthTheyClaim) {
  auto peer = LogIn();
  m_Client->SendAccountListRequest();
  const std::int64_t id = ExpectRequest(peer, TShop::AccountList);
  // The first item carries five bytes that a newer server adds, which are skipped.
  const auto account = [](std::string_view name, TApiAccountStatus status, std::int32_t request, std::size_t newer) {
    // The last argument adds that many bytes behind the known fields and within the item's claimed
    // length. It is 5 for the first account and 0 for the second.
    return info::ShopAccountItem({.nBrokerID = 40,
                                  .strBrokerName = "Broker",
                                  .strAccountID = std::string(name),
                                  .strAccountName = "Ana",
                                  .asStatus = status,
                                  .dtLastUpdate = 45'000.5,
                                  .bSimulator = true,
                                  .strApiID = "api",
                                  .nRotBrokerID = 41,
                                  .nEnvironmentID = 42,
                                  .nInstanceID = 43,
                                  .nRequestID = request,
                                  .strDescription = "desc",
                                  .nBackOffStatus = 2,
                                  .strBackOffDescription = "bo"},
                                 newer);
  };
  // The longer item comes first on purpose. A decoder that went by the known fields alone would
  // take its five extra bytes for the start of the second account, so the checks on "222" are the
  // ones that prove the skip.
  peer.Send(ListFrame(TShop::AccountList, id, true, 2,
                      TFields()
                          .Append(account("111", TApiAccountStatus::asApproving, 7, 5))
                          .Append(account("222", TApiAccountStatus::asProcessing, -1, 0))));
  auto accounts = AwaitAnswer(WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE).Take<std::vector<TAccountListRec>>();
  ASSERT_EQ(accounts.size(), 2U);
  EXPECT_EQ(accounts[0].strAccountID, "111");
  EXPECT_EQ(accounts[0].nRequestID, 7);
  // Exact comparison of doubles holds here because 45000.5 has an exact binary form; a fraction
  // such as .1 would be less sure.
  EXPECT_EQ(accounts[0].dtLastUpdate, 45'000.5);
  EXPECT_EQ(accounts[1].strAccountID, "222");
  EXPECT_EQ(accounts[1].asStatus, TApiAccountStatus::asProcessing);
  EXPECT_EQ(accounts[1].strBackOffDescription, "bo");
}

TEST_F(InfoShop, SingleAnswersGoToTheFilesThreadAndEndTheirRequest) {
  auto peer = LogIn();
  const TAddAccountRequest request{.nAccountType = TApiAccountType::atCripto,
                                   .nBroker = 9,
                                   .strAccount = "acc",
                                   .nAlgorithmID = 2,
                                   .strKey = "k",
                                   .strSecret = "s",
                                   .strPassphrase = "p",
                                   .strDescription = "d",
                                   .nKeyType = 1};
  m_Client->SendAddAccountRequest(request);
  // The expected body comes from the same request record that was sent, so each field given above
  // is compared through its bytes.
  const std::int64_t id = ExpectRequest(peer, TShop::AddAccount, info::ShopAddAccountBody(request));

  // A crypto account's answer ends with its onboarding state; a default one's has none.
  peer.Send(info::ShopAddAccountAnswer(id, {.nSolicitacaoRoteamentoID = 77,
                                            .nAccountType = TApiAccountType::atCripto,
                                            .nBroker = 9,
                                            .strAccount = "acc",
                                            .asStatus = TApiAccountStatus::asApproving,
                                            .strMessage = "ok",
                                            .nOnboardStatus = TOnboardStatus::osAccountWithoutBalance}));
  const auto added = AwaitAnswer(WM_SHOP_SERVICES_ADD_ACCOUNT_RESPONSE).Take<TAddAccountResponse>();
  EXPECT_EQ(added.nSolicitacaoRoteamentoID, 77);
  EXPECT_EQ(added.strMessage, "ok");
  EXPECT_EQ(added.nOnboardStatus, TOnboardStatus::osAccountWithoutBalance);
  // Posting the answer and ending the request are two separate effects, so both are checked. The
  // log line is waited for, as it may come after the message.
  EXPECT_TRUE(m_Log.WaitFor("TShopProtocolDecoder.RequestDone: " + std::to_string(id)));

  // Two ids are in play: 77 is the number the server gave in the answer above and travels in the
  // body, while statusID names this request and is the one its answer has to carry.
  m_Client->SendAccountStatusRequest({.nRequestID = 77});
  const std::int64_t statusID =
      ExpectRequest(peer, TShop::AccountStatus, info::ShopAccountStatusBody({.nRequestID = 77}));
  // The three dates differ, so a decoder that swapped them would show: the validated date must
  // come out as 3, not 1 or 2.
  peer.Send(info::ShopAccountStatusAnswer(statusID, {.nRequestID = 77,
                                                     .strAccountID = "acc",
                                                     .asrStatus = TApiAccountStatusReq::BackOffice,
                                                     .bsBackOfficeStatus = TApiBackOfficeStatus::SuccessfulConsult,
                                                     .strBackOfficeDescription = "checked",
                                                     .dtRequestedAt = 1,
                                                     .dtUpdatedAt = 2,
                                                     .dtValidatedAt = 3,
                                                     .nInstanciaSoftwareID = 12}));
  const auto status = AwaitAnswer(WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE).Take<TAccountStatusResponse>();
  EXPECT_EQ(status.asrStatus, TApiAccountStatusReq::BackOffice);
  EXPECT_EQ(status.bsBackOfficeStatus, TApiBackOfficeStatus::SuccessfulConsult);
  EXPECT_EQ(status.dtValidatedAt, 3);
  EXPECT_EQ(status.nInstanciaSoftwareID, 12);
}

TEST_F(InfoShop, AShortTextTooLongForItsLengthIsNotSentNorCut) {
  auto peer = LogIn();
  // 300 characters are more than a one-byte length can state, which ends at 255. Keeping just the
  // low byte would announce 300 - 256 = 44 and shift whatever follows.
  m_Client->SendCancelActiveAccountRequest({.nEnvironmentID = 3, .strAccountID = std::string(300, 'x')});
  // The refusal is awaited before the silence is checked, so that the silence isn't merely that of
  // a request not yet handled.
  ASSERT_TRUE(m_Log.WaitFor("SendCancelActiveAccountRequest:  Sent=False"));
  ExpectSilence(peer);
  m_Client->SendCancelActiveAccountRequest({.nEnvironmentID = 3, .strAccountID = "ok"});
  // The next shop frame the peer sees holds "ok", so the refused request neither blocks a later
  // one nor goes out after it.
  ExpectRequest(peer, TShop::CancelActiveAccount,
                info::ShopCancelActiveAccountBody({.nEnvironmentID = 3, .strAccountID = "ok"}));
}

}  // namespace
}  // namespace velmar::test
