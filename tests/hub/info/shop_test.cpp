// The shop services: account-linking requests as Info frames of type 24, and their answers for the files thread.
#include "core/globals.h"
#include "info/shop_protocol_decoder.h"
#include "info_fixture.h"

namespace velmar::test {
namespace {

constexpr std::uint8_t c_nShop = 24;

// Plays the files thread on the test's own thread.
class InfoShop : public TInfoFixture {
 protected:
  InfoShop() { g_FilesThreadID = GetCurrentThreadID(); }
  ~InfoShop() override { g_FilesThreadID = 0; }

  // The next thread message of that number; the others are kept.
  TMessage AwaitAnswer(TMessageID id) {
    std::optional<TMessage> found;
    const auto keep = [&](TMessage& message) {
      if (!found && message.ID() == id) found = std::move(message);
    };
    if (!PumpUntil([&] { return found.has_value(); }, keep)) throw Exception("Not posted: " + GetWindowMessageName(id));
    return std::move(*found);
  }

  // A request frame: its type, a version of 0, and the request id, which is returned.
  static std::int64_t ExpectRequest(sandbox::TScriptedPeer& peer, std::uint8_t type, const TFields& body = {}) {
    auto in = sandbox::ReadBody(peer.ExpectId(c_nShop));
    EXPECT_EQ(in.U8(), type);
    EXPECT_EQ(in.U8(), 0);
    const std::int64_t id = in.I64();
    EXPECT_EQ(in.Raw(in.Remaining()), body.Bytes());
    return id;
  }

  // An item counts its own two-byte length.
  static TFields Item(const TFields& fields) { return TFields().U16(fields.Size() + 2).Append(fields); }

  static TFields Broker(std::int32_t nCripto, std::string_view name, std::int32_t key) {
    return Item(TFields()
                    .I32(nCripto)
                    .Text8(name)
                    .I32(key)
                    .Text8("^\\d+$")
                    .U8(0)
                    .Text16("Type the account")
                    .Text8("RSA")
                    .Text8("PUB")
                    .U8(1)
                    .U8(2)
                    .U8(1)
                    .U8(0));
  }

  static TBytes ListFrame(std::uint8_t type, std::int64_t id, bool last, int count, const TFields& items) {
    return Frame(c_nShop, TFields()
                              .U8(type)
                              .U8(0)
                              .I64(id)
                              .U8(last)
                              .U16(0)
                              .Text8("")
                              .U16(static_cast<std::uint16_t>(count))
                              .Append(items));
  }
};

TEST_F(InfoShop, ABrokerListInThreeFramesArrivesWholeAndOneRequestWaitsAtATime) {
  auto peer = LogIn();
  m_Client->SendBrokerListRequest();
  const std::int64_t id = ExpectRequest(peer, 14);
  m_Client->SendBrokerListRequest();
  ExpectSilence(peer);

  peer.Send(ListFrame(14, id, false, 1, Broker(0, "Alpha", 1)));
  peer.Send(ListFrame(14, id, false, 0, {}));
  peer.Send(ListFrame(14, id, true, 2, TFields().Append(Broker(3, "Beta", 2)).Append(Broker(0, "Gamma", 3))));
  auto brokers = AwaitAnswer(WM_SHOP_SERVICES_BROKER_LIST_RESPONSE).Take<std::vector<TBrokerListRec>>();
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
  EXPECT_NE(ExpectRequest(peer, 14), id);
}

TEST_F(InfoShop, AListRequestThatCouldNotGoWaitsUntilTheNextConnection) {
  m_Client->Start();
  m_Client->SendAccountListRequest();  // before any connection: kept, not sent
  ASSERT_TRUE(m_Log.WaitFor("SendAccountListRequest: Sent=False"));
  auto peer = LogIn();
  m_Client->SendAccountListRequest();
  ExpectRequest(peer, 15);
}

TEST_F(InfoShop, AccountItemsAreReadToTheLengthTheyClaim) {
  auto peer = LogIn();
  m_Client->SendAccountListRequest();
  const std::int64_t id = ExpectRequest(peer, 15);
  const auto account = [](std::string_view name, std::uint8_t status, std::int32_t request, const TFields& extra) {
    return Item(TFields()
                    .I32(40)
                    .Text8("Broker")
                    .Text8(name)
                    .Text8("Ana")
                    .U8(status)
                    .Double(45'000.5)
                    .U8(1)
                    .Text8("api")
                    .I32(41)
                    .I32(42)
                    .I32(43)
                    .I32(request)
                    .Text8("desc")
                    .I32(2)
                    .Text8("bo")
                    .Append(extra));
  };
  peer.Send(ListFrame(15, id, true, 2,
                      TFields().Append(account("111", 0, 7, TFields().Zeros(5))).Append(account("222", 5, -1, {}))));
  auto accounts = AwaitAnswer(WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE).Take<std::vector<TAccountListRec>>();
  ASSERT_EQ(accounts.size(), 2U);
  EXPECT_EQ(accounts[0].strAccountID, "111");
  EXPECT_EQ(accounts[0].nRequestID, 7);
  EXPECT_EQ(accounts[0].dtLastUpdate, 45'000.5);
  EXPECT_EQ(accounts[1].strAccountID, "222");
  EXPECT_EQ(accounts[1].asStatus, TApiAccountStatus::asProcessing);
  EXPECT_EQ(accounts[1].strBackOffDescription, "bo");
}

TEST_F(InfoShop, SingleAnswersGoToTheFilesThreadAndEndTheirRequest) {
  auto peer = LogIn();
  m_Client->SendAddAccountRequest({.nAccountType = TApiAccountType::atCripto,
                                   .nBroker = 9,
                                   .strAccount = "acc",
                                   .nAlgorithmID = 2,
                                   .strKey = "k",
                                   .strSecret = "s",
                                   .strPassphrase = "p",
                                   .strDescription = "d",
                                   .nKeyType = 1});
  const std::int64_t id = ExpectRequest(
      peer, 16, TFields().U8(1).I32(9).Text8("acc").I32(2).Text8("k").Text8("s").Text8("p").Text8("d").U8(1));

  // A crypto account's answer ends with its onboarding state; a default one's has none.
  peer.Send(
      Frame(c_nShop, TFields().U8(16).U8(0).I64(id).U8(1).I32(9).Text8("acc").I64(77).U8(0).U16(0).Text8("ok").U8(2)));
  const auto added = AwaitAnswer(WM_SHOP_SERVICES_ADD_ACCOUNT_RESPONSE).Take<TAddAccountResponse>();
  EXPECT_EQ(added.nSolicitacaoRoteamentoID, 77);
  EXPECT_EQ(added.strMessage, "ok");
  EXPECT_EQ(added.nOnboardStatus, TOnboardStatus::osAccountWithoutBalance);
  EXPECT_TRUE(m_Log.WaitFor("TShopProtocolDecoder.RequestDone: " + std::to_string(id)));

  m_Client->SendAccountStatusRequest({.nRequestID = 77});
  const std::int64_t statusID = ExpectRequest(peer, 20, TFields().I32(77));
  peer.Send(Frame(c_nShop, TFields()
                               .U8(20)
                               .U8(0)
                               .I64(statusID)
                               .I32(77)
                               .Text8("acc")
                               .U16(0)
                               .Text8("")
                               .U8(5)
                               .U8(1)
                               .Text8("checked")
                               .Double(1)
                               .Double(2)
                               .Double(3)
                               .I32(12)));
  const auto status = AwaitAnswer(WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE).Take<TAccountStatusResponse>();
  EXPECT_EQ(status.asrStatus, TApiAccountStatusReq::BackOffice);
  EXPECT_EQ(status.bsBackOfficeStatus, TApiBackOfficeStatus::SuccessfulConsult);
  EXPECT_EQ(status.dtValidatedAt, 3);
  EXPECT_EQ(status.nInstanciaSoftwareID, 12);
}

TEST_F(InfoShop, AShortTextTooLongForItsLengthIsNotSentNorCut) {
  auto peer = LogIn();
  m_Client->SendCancelActiveAccountRequest({.nEnvironmentID = 3, .strAccountID = std::string(300, 'x')});
  ASSERT_TRUE(m_Log.WaitFor("SendCancelActiveAccountRequest:  Sent=False"));
  ExpectSilence(peer);
  m_Client->SendCancelActiveAccountRequest({.nEnvironmentID = 3, .strAccountID = "ok"});
  ExpectRequest(peer, 17, TFields().I32(3).Text8("ok"));
}

}  // namespace
}  // namespace velmar::test
