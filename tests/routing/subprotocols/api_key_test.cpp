// The account-linking service: its requests byte for byte, and its answers as frames.
#include <gmock/gmock.h>

#include "core/mailboxes.h"
#include "core/messages.h"
#include "routing/subprotocols/api_key_decoder.h"
#include "sandbox/wire.h"
#include "support/api_key_frames.h"
#include "support/log_capture.h"
#include "support/loops.h"

namespace velmar::test {
namespace {

using sandbox::Frame;
using sandbox::TFields;
using sandbox::ToHex;
using testing::ElementsAre;
using testing::Field;
using namespace api_key;

std::int64_t RequestIDOf(const TBytes& frame) {
  std::int64_t id = 0;
  std::memcpy(&id, frame.data() + 4, sizeof id);
  return id;
}

TFields Broker(std::string_view name, std::string_view rules) {
  return BrokerEntry{.strValue = std::string(name), .strRequestRules = std::string(rules)}.Fields();
}

class ApiKey : public testing::Test {
 protected:
  ApiKey() {
    g_FilesThreadID = TMessageLoop::Current().ThreadID();
    g_AccountManagerHandle = m_AccountManager.Handle();
  }
  ~ApiKey() override {
    g_FilesThreadID = 0;
    g_AccountManagerHandle = NoWindow;
  }

  TBytes Built(auto build) {
    std::array<std::uint8_t, c_nMaxRequestSize> buffer{};
    const std::size_t size = build(TFrameBuffer(buffer));
    return TBytes(buffer.begin(), buffer.begin() + size);
  }

  // What the files thread was sent, by message number.
  template <class Record>
  std::vector<Record> Posted(TMessageID id) {
    PumpMessages([&](TMessage& message) { m_lstThreadMessages.push_back(std::move(message)); });
    std::vector<Record> records;
    for (TMessage& message : m_lstThreadMessages)
      if (message.ID() == id) records.push_back(std::move(message.Get<Record>()));
    std::erase_if(m_lstThreadMessages, [id](const TMessage& message) { return message.ID() == id; });
    return records;
  }

  void Receive(TApiKeyAnswer type, const TFields& body) { m_Decoder.ProcessApiKeyMessage(Answer(type, body)); }

  // First, for the tests count what reaches this thread, which stands for the files thread.
  TLeftoversDropped m_Leftovers;
  TLogCapture m_Log;
  std::vector<TMessage> m_lstThreadMessages;
  TRecordingWindow m_AccountManager;
  TApiKeyProtocolDecoder m_Decoder;
};

TEST_F(ApiKey, RequestsAreWrittenAsTheServerReadsThem) {
  const TApiAddAcount plain{.atAccountType = TApiAccountType::atDefault,
                            .nBroker = 5,
                            .strAccount = "123",
                            .strName = "Ana",
                            .strDocument = "doc",
                            .strKey = "k",
                            .strSecret = "s",
                            .nAlgorithmID = 2,
                            .strDescription = "d",
                            .nEnviromentID = 9,
                            .akKeyType = 1};
  TApiAddAcount cripto = plain;
  cripto.atAccountType = TApiAccountType::atCripto;
  cripto.strPassphrase = "pp";
  const TApiCancelAccount cancel{.strAccount = "123", .nRotBrokerID = 8, .nBrokerID = 5, .nRequestID = 44};
  const struct {
    const char* name;
    std::function<std::size_t(TFrameBuffer)> build;
    TApiKeyRequest innerType;
    std::uint8_t version;
    TFields body;
    std::size_t size;
  } cases[] = {
      {"add", [&](TFrameBuffer b) { return m_Decoder.BuildAddAccountPacket(b, plain); }, TApiKeyRequest::AddAccount, 3,
       AddAccountRequest{}.Body(), 0},
      {"add cripto", [&](TFrameBuffer b) { return m_Decoder.BuildAddAccountPacket(b, cripto); },
       TApiKeyRequest::AddAccount, 3, AddAccountRequest{.atAccountType = 1}.Body(), 0},
      {"update cripto", [&](TFrameBuffer b) { return m_Decoder.BuildUpdateAccountNamePacket(b, cripto); },
       TApiKeyRequest::UpdateAccountName, 3, AddAccountRequest{.atAccountType = 1, .nEnviromentID = 9}.Body(), 0},
      {"cancel active", [&](TFrameBuffer b) { return m_Decoder.BuildCancelActiveAccountPacket(b, cancel); },
       TApiKeyRequest::CancelActiveAccount, 1, CancelActiveAccountRequest{}.Body(), 0},
      {"account list", [&](TFrameBuffer b) { return m_Decoder.BuildGetAccountListPacket(b); },
       TApiKeyRequest::GetAccountList, 1, TFields(), 23},
      {"broker list", [&](TFrameBuffer b) { return m_Decoder.BuildGetBrokerListPacket(b); },
       TApiKeyRequest::GetBrokerList, 3, TFields(), 23},
      {"status", [&](TFrameBuffer b) { return m_Decoder.BuildGetAccountStatusPacket(b, 31); },
       TApiKeyRequest::GetAccountStatus, 2, TFields().I32(31), 27},
      {"cancel request", [&](TFrameBuffer b) { return m_Decoder.BuildCancelRequestPacket(b, cancel); },
       TApiKeyRequest::CancelRequest, 1, CancelLinkRequest{}.Body(), 0},
      {"delete request", [&](TFrameBuffer b) { return m_Decoder.BuildDeleteRequestPacket(b, cancel); },
       TApiKeyRequest::DeleteRequest, 1, TFields().I32(44), 27},
  };
  for (const auto& c : cases) {
    const TBytes frame = Built(c.build);
    ASSERT_GT(frame.size(), 12u) << c.name;
    EXPECT_EQ(ToHex(frame), ToHex(Request(RequestIDOf(frame), c.innerType, c.version, c.body))) << c.name;
    if (c.size != 0) {
      EXPECT_EQ(frame.size(), c.size) << c.name;
    }
  }
  EXPECT_FALSE(m_Log.Contains("k s pp"));
  EXPECT_TRUE(m_Log.Contains("TApiKeyProtocolDecoder.BuildAddAccountPacket Broker = 5 strAccount= 123 Description= d"));

  TApiKeyRSAPending& pending = m_Decoder.GetNewRequestRSA({.nBroker = 5});
  const TBytes rsa = Built([&](TFrameBuffer b) { return m_Decoder.BuildGenerateRSAKeyPacket(b, pending); });
  EXPECT_EQ(ToHex(rsa), ToHex(Request(pending.nRequestID, TApiKeyRequest::GenerateRSAKey, 1, TFields().I32(5))));

  TApiCancelAccount huge = cancel;
  huge.strAccount.assign(70'000, 'a');
  std::array<std::uint8_t, 80'000> big{};
  EXPECT_THROW(m_Decoder.BuildCancelActiveAccountPacket(big, huge), EEncodeOverflow);
}

TEST_F(ApiKey, ABrokerListIsJoinedInTheOrderOfItsChunks) {
  const TBytes request = Built([&](TFrameBuffer b) { return m_Decoder.BuildGetBrokerListPacket(b); });
  const std::int64_t id = RequestIDOf(request);
  TFields all = Broker("First", R"({"account": ["required", "string"]})").Append(Broker("Second", "{}"));
  const TBytes& bytes = all.Bytes();
  const std::size_t cut1 = 10, cut2 = bytes.size() - 3;
  const auto chunk = [&](std::int32_t index, std::size_t from, std::size_t to, bool bLast) {
    const std::string part(bytes.begin() + from, bytes.begin() + to);
    Receive(TApiKeyAnswer::BrokerList,
            BrokerListChunk{.nRequestID = id, .nIndex = index, .strChunk = part, .bLast = bLast}.Body());
  };
  chunk(1, cut1, cut2, false);
  chunk(0, 0, cut1, false);
  chunk(2, cut2, bytes.size(), true);

  std::vector<std::vector<TApiBrokerInfo>> lists;
  for (TMessage& message : m_AccountManager.Messages())
    if (message.ID() == WM_API_ROUTING_BROKER_LIST_RETURN) lists.push_back(message.Get<std::vector<TApiBrokerInfo>>());
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_THAT(lists[0],
              ElementsAre(Field(&TApiBrokerInfo::strValue, "First"), Field(&TApiBrokerInfo::strValue, "Second")));
  EXPECT_EQ(lists[0][0].nKey, 77);
  EXPECT_EQ(lists[0][0].pCriptoAlgorithm->strPublicKey, "KEY");
  ASSERT_TRUE(lists[0][0].dctRequestRules);
  EXPECT_TRUE(lists[0][0].dctRequestRules->at(TApiRuleField::arfAccount).bRequired);
  EXPECT_TRUE(m_Log.Contains("TApiKeyProtocolDecoder.DecodeBrokerList: Brokers=2"));
}

TEST_F(ApiKey, BrokerChunksThatDoNotBelongAreDropped) {
  const std::int64_t id = RequestIDOf(Built([&](TFrameBuffer b) { return m_Decoder.BuildGetBrokerListPacket(b); }));
  const TBytes entry = Broker("Only", "{}").Bytes();
  const std::string head(entry.begin(), entry.begin() + 4), rest(entry.begin() + 4, entry.end());
  // A stale chunk resets the download under way, so its last part finds a chunk missing.
  Receive(TApiKeyAnswer::BrokerList, BrokerListChunk{.nRequestID = id, .strChunk = head, .bLast = false}.Body());
  Receive(TApiKeyAnswer::BrokerList, BrokerListChunk{.nRequestID = id - 1, .strChunk = std::string(1, '\0')}.Body());
  Receive(TApiKeyAnswer::BrokerList, BrokerListChunk{.nRequestID = id, .nIndex = 1, .strChunk = rest}.Body());
  // An index outside the slots, and a size beyond the frame.
  Receive(TApiKeyAnswer::BrokerList,
          BrokerListChunk{.nRequestID = id, .nIndex = 101, .strChunk = std::string(1, '\0')}.Body());
  Receive(TApiKeyAnswer::BrokerList,
          BrokerListChunk{.nRequestID = id, .strChunk = std::string(1, '\0'), .nSize = 500}.Body());
  EXPECT_TRUE(m_AccountManager.TakeIDs().empty());
  EXPECT_TRUE(m_Log.Contains("TApiKeyProtocolDecoder.DecodeBrokerList: chunk 0 of 1 is missing"));
  EXPECT_EQ(m_Log.Count("TApiKeyProtocolDecoder.DecodeBrokerListPacket: bad chunk"), 2);
}

TEST_F(ApiKey, ABrokerListWithRulesThatDoNotParseIsDropped) {
  const std::int64_t id = RequestIDOf(Built([&](TFrameBuffer b) { return m_Decoder.BuildGetBrokerListPacket(b); }));
  const TBytes entry = Broker("Bad", R"({"account": 5})").Bytes();
  Receive(TApiKeyAnswer::BrokerList,
          BrokerListChunk{.nRequestID = id, .strChunk = std::string(entry.begin(), entry.end())}.Body());
  EXPECT_TRUE(m_AccountManager.TakeIDs().empty());
  EXPECT_TRUE(m_Log.Contains("TApiKeyProtocolDecoder.ProcessApiKeyMessage : MsgID=2"));
}

TFields Account(std::int64_t id, std::string_view account, bool bLast) {
  return AccountListEntry{.nRequestID = id, .strAccount = std::string(account), .bLast = bLast}.Body();
}

TEST_F(ApiKey, AnAccountListLeftUnfinishedIsNotDeliveredWithTheNextOne) {
  std::int64_t id = RequestIDOf(Built([&](TFrameBuffer b) { return m_Decoder.BuildGetAccountListPacket(b); }));
  Receive(TApiKeyAnswer::AccountList, Account(id, "lost", false));
  // The connection dropped; the list is asked for again.
  id = RequestIDOf(Built([&](TFrameBuffer b) { return m_Decoder.BuildGetAccountListPacket(b); }));
  Receive(TApiKeyAnswer::AccountList, Account(id, "A1", false));
  Receive(TApiKeyAnswer::AccountList, Account(id - 1, "stale", false));  // and drops what was gathered
  Receive(TApiKeyAnswer::AccountList, Account(id, "A2", false));
  Receive(TApiKeyAnswer::AccountList, Account(id, "A3", true));
  const auto lists = Posted<std::vector<TApiAcountInfo>>(WM_API_ROUTING_ACCOUNT_LIST_RETURN);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_THAT(lists[0],
              ElementsAre(Field(&TApiAcountInfo::strAccount, "A2"), Field(&TApiAcountInfo::strAccount, "A3")));
  EXPECT_EQ(lists[0][0].asStatus, TApiAccountStatus::asActive);
  EXPECT_EQ(lists[0][0].nRequestId, -1);
  EXPECT_EQ(lists[0][0].strBackOffDescription, "bo");
}

TEST_F(ApiKey, AnRSAAnswerEndsItsPendingRequest) {
  const std::int64_t yes = m_Decoder.GetNewRequestRSA({.nBroker = 5}).nRequestID;
  const std::int64_t no = m_Decoder.GetNewRequestRSA({.nBroker = 6}).nRequestID;
  Receive(TApiKeyAnswer::GenerateRSAKey,
          GenerateRSAKeyAnswer{.nRequestID = no, .bStatus = false, .strPublicKey = ""}.Body());
  Receive(TApiKeyAnswer::GenerateRSAKey, GenerateRSAKeyAnswer{.nRequestID = yes}.Body());
  Receive(TApiKeyAnswer::GenerateRSAKey, GenerateRSAKeyAnswer{.nRequestID = yes}.Body());
  const auto results = Posted<TApiKeyRSAResult>(WM_API_ROUTING_RSA_REQUEST_RETURN);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].strPublicKey, "PUB");
  EXPECT_EQ(results[0].akrRequest.nBroker, 5);
  EXPECT_TRUE(
      m_Log.Contains(fmt::format("TApiKeyProtocolDecoder.DecodeGenerateRSAKeyPacket: Request not Found={}", yes)));
  EXPECT_EQ(m_Log.Count("TApiKeyProtocolDecoder.RequestDone: "), 2);
  EXPECT_FALSE(m_Log.Contains("TApiKeyProtocolDecoder.RequestDone: Not Found"));
}

TEST_F(ApiKey, OnlyPositiveAnswersOfCancelDeleteAndUpdateArePosted) {
  for (const TApiKeyAnswer type : {TApiKeyAnswer::CancelRequest, TApiKeyAnswer::DeleteRequest}) {
    Receive(type, CancelResult{.bStatus = false, .strMessage = "no"}.Body());
    Receive(type, CancelResult{}.Body());
  }
  Receive(TApiKeyAnswer::UpdateAccount,
          UpdateAccountResult{.bStatus = false, .strMessage = "no", .nRequestID = 1}.Body());
  Receive(TApiKeyAnswer::UpdateAccount, UpdateAccountResult{}.Body());
  EXPECT_THAT(Posted<TApiAccountResponse>(WM_API_ROUTING_CANCEL_REQUEST_RETURN),
              ElementsAre(Field(&TApiAccountResponse::strMessage, "yes")));
  EXPECT_THAT(Posted<TApiAccountResponse>(WM_API_ROUTING_DELETE_REQUEST_RETURN),
              ElementsAre(Field(&TApiAccountResponse::strMessage, "yes")));
  EXPECT_THAT(Posted<TApiAccountResponse>(WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN),
              ElementsAre(Field(&TApiAccountResponse::nRequestID, 2)));
}

TEST_F(ApiKey, ResultsStatusesAndOnboarding) {
  Receive(TApiKeyAnswer::ResultApiGateway, AddAccountResult{}.Body());
  Receive(TApiKeyAnswer::AccountStatus, AccountStatus{}.Body());
  Receive(TApiKeyAnswer::StatusPemryAccount, StatusPemryAccount{}.Body());
  const auto added = Posted<TApiAccountResponse>(WM_API_ROUTING_ACCOUNT_ADD_RETURN);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].nRequestID, 12);
  EXPECT_EQ(added[0].osOnboardStatus, TOnboardStatus::osUnknown);
  EXPECT_TRUE(
      m_Log.Contains("TApiKeyProtocolDecoder.DecodeResultApiGateway RequestID = 12 strMessage= ok Status= True"));
  const auto statuses = Posted<TApiAccountRequest>(WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_TRUE(statuses[0].bStatus);
  EXPECT_EQ(statuses[0].nRequestID, 12);
  EXPECT_EQ(statuses[0].asrStatus, TApiAccountStatusReq::BackOffice);
  EXPECT_EQ(statuses[0].bsBackOfficeStatus, TApiBackOfficeStatus::AccountNoExist);
  EXPECT_EQ(statuses[0].strBackOfficeDescription, "bod");
  EXPECT_EQ(statuses[0].dtRequestedAt, 1);
  EXPECT_EQ(statuses[0].dtUpdatedAt, 2);
  EXPECT_EQ(statuses[0].dtValidatedAt, 3);
  EXPECT_EQ(statuses[0].strAccountID, "ACC");
  EXPECT_EQ(statuses[0].nInstanciaSoftwareID, 9);
  EXPECT_EQ(statuses[0].strRejectReason, "why");
  // The status names run into the labels that follow them.
  EXPECT_TRUE(
      m_Log.Contains("TApiKeyProtocolDecoder.DecodeAccountStatusPacket RequestID= 12 Status= BackOfficeBackStatus= "
                     "AccountNoExist9 Conta=ACC"));
  const auto onboarding = Posted<TApiAccountResponse>(WM_API_ROUTING_STATUS_PEMRYCRIPTO);
  ASSERT_EQ(onboarding.size(), 1u);
  EXPECT_EQ(onboarding[0].nBrokerID, 5);
  EXPECT_EQ(onboarding[0].strName, "N");
  EXPECT_EQ(onboarding[0].strDescription, "D");
  EXPECT_EQ(onboarding[0].strDocument, "123456789");
  EXPECT_TRUE(
      m_Log.Contains("TApiKeyProtocolDecoder.DecodeStatusPemryAccountPacket Broker= 5 Account= ACC Status= 2 "
                     "Document= 123***789"));
}

TEST_F(ApiKey, DocumentsAreMaskedByTheirLength) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"7", "7"},
      {"12", "1***2"},
      {"1234", "1***4"},
      {"12345", "12***45"},
      {"12345678", "12***78"},
      {"123456789", "123***789"},
  };
  for (const auto& [document, shown] : cases) EXPECT_EQ(MaskDocument(document), shown) << document;
}

TEST_F(ApiKey, AnswersCutShortAreDropped) {
  const TFields bodies[] = {
      AddAccountResult{}.Body(),
      Account(-1, "A", true),
      AccountStatus{.strBackOfficeDescription = "b", .strAccountID = "A", .strRejectReason = "w"}.Body(),
      UpdateAccountResult{}.Body(),
      StatusPemryAccount{.strDocument = "123"}.Body(),
  };
  const TApiKeyAnswer types[] = {TApiKeyAnswer::ResultApiGateway, TApiKeyAnswer::AccountList,
                                 TApiKeyAnswer::AccountStatus, TApiKeyAnswer::UpdateAccount,
                                 TApiKeyAnswer::StatusPemryAccount};
  for (std::size_t n = 0; n < std::size(types); ++n) {
    for (std::size_t size = 0; size < bodies[n].Size(); ++size)
      Receive(types[n], TFields().Raw(TByteSpan(bodies[n].Bytes()).first(size)));
  }
  EXPECT_EQ(PumpMessages(), 0u);
}

}  // namespace
}  // namespace velmar::test
