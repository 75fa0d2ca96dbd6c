/*
 * Drives the routing password through its life: a digest is kept, sent to a broker for validation,
 * then confirmed, refused or left unanswered. TRoutingPasswordState is first tested alone; the
 * other tests go through the manager and look at the requests in m_Feed, the notices in
 * m_Listener, the host texts in m_Callbacks and the lines in m_Log. Broker answers are handed
 * straight to AuthPassword or posted to the manager's handle, and posted ones take effect when
 * PumpMessages runs. Time moves by m_Clock, so the validation timer needs no real waiting.
 */
#include <gtest/gtest.h>

#include "core/md5.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "model/routing/account_records.h"
#include "model/routing/krovan_messages.h"
#include "model/routing/position_records.h"
#include "platform/clock.h"
#include "routing/common/routing_listeners.h"
#include "routing/manager/routing_password_state.h"
#include "support/loops.h"
#include "support/quiet_routing_listener.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// A text's digest is told by its fingerprint only while that digest is the one kept: another text, another digest
// kept, or none, and it is not.
TEST(RoutingPasswordState, TellsTheKeptDigestOnlyByTheFingerprintOfItsText) {
  const auto bytes = [](std::string_view text) {
    return TByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const auto abc = TRoutingPasswordState::Fingerprint(bytes("abc"));
  const auto abd = TRoutingPasswordState::Fingerprint(bytes("abd"));
  EXPECT_EQ(TRoutingPasswordState::Fingerprint(bytes("abc")), abc);
  EXPECT_NE(abd, abc);
  const std::string abcDigest = GetMD5Text("abc");
  const std::string abdDigest = GetMD5Text("abd");

  TRoutingPasswordState state;
  // NoteDigestOf pairs a fingerprint with a digest when that digest is the one kept at that
  // moment. Noted too early, the pair is dropped, so the SetPassword that follows does not make
  // the text known and it has to be noted again.
  state.NoteDigestOf(abc, abcDigest);
  EXPECT_EQ(state.DigestOf(abc), std::nullopt) << "nothing is kept yet";
  state.SetPassword(abcDigest);
  EXPECT_EQ(state.DigestOf(abc), std::nullopt) << "the kept digest's text is not known yet";
  state.NoteDigestOf(abd, abdDigest);
  EXPECT_EQ(state.DigestOf(abd), std::nullopt) << "a digest that is not the one kept";
  state.NoteDigestOf(abc, abcDigest);
  EXPECT_EQ(state.DigestOf(abc), abcDigest);
  EXPECT_EQ(state.DigestOf(abd), std::nullopt);
  state.SetPassword(abcDigest);
  EXPECT_EQ(state.DigestOf(abc), abcDigest) << "the same digest again";
  state.SetPassword(abdDigest);
  EXPECT_EQ(state.DigestOf(abc), std::nullopt) << "another digest kept";
  // Keeping abdDigest dropped the pair for abc, and bringing abcDigest back does not restore it;
  // the text must be noted once more.
  state.SetPassword(abcDigest);
  EXPECT_EQ(state.DigestOf(abc), std::nullopt) << "its fingerprint went with it";
  state.NoteDigestOf(abc, abcDigest);
  state.SetPassword({});
  EXPECT_EQ(state.DigestOf(abc), std::nullopt) << "none kept";
}

// Turns each notice into a short text that a test can compare as a whole. Passwords are written as
// their length, so a kept digest reads 32 and a cleared one 0.
class TPasswordListener final : public TQuietRoutingListener, public IRotAuthNotifiable {
 public:
  void OnPasswordChange(TAuthResult LoginResult, bool bSave, const std::string& Text) override {
    lstChanges.push_back(EnumName(LoginResult) + (bSave ? " save " : " forget ") + std::to_string(Text.size()));
  }
  void AuthResult(std::uint8_t Result, const std::string& Password) override {
    lstResults.push_back(std::to_string(Result) + " " + std::to_string(Password.size()));
  }
  std::vector<std::string> lstChanges;
  std::vector<std::string> lstResults;
};

class RoutingPasswordTest : public OrderEntryFixture {
 protected:
  RoutingPasswordTest() {
    m_Manager->Subscribers().AddRoteamentoSubscriber(&m_Listener);
    m_Manager->Subscribers().AddAuthSubscriber(&m_Listener);
  }
  // Both registrations were made with the listener's address, so both end here: this body runs
  // before m_Listener is destroyed and while the base's m_Manager still exists.
  ~RoutingPasswordTest() override {
    m_Manager->Subscribers().RemoveRoteamentoSubscriber(&m_Listener);
    m_Manager->Subscribers().RemoveAuthSubscriber(&m_Listener);
  }

  // An MD5 digest as hex text is 32 characters long, which is where the 32 in the expected notices
  // and in the log line comes from.
  const std::string m_strDigest = GetMD5Text("secret");
  TPasswordListener m_Listener;
};

TEST_F(RoutingPasswordTest, ARequestNeedsADigestOnlyWhereTheBrokerAsksForOne) {
  TCorretora& asking = Broker(10);
  TCorretora& relaxed = Broker(20);
  relaxed.Definition().SetAuthenticatePasswd(false);
  ASSERT_TRUE(asking.Definition().AuthenticatePasswd());
  struct TCase {
    TAccountDescription AccDesc;
    std::string strPassword;
    std::uint8_t nState;
  };
  // Broker 10 asks for a password, broker 20 has been told not to, and broker 30 is not set up by
  // this test, yet is reported as ready without a digest. The empty description with no digest
  // counts as missing, like a broker that asks.
  const TCase cases[] = {
      {TAccountDescription(10, "A1"), m_strDigest, c_nPasswordReady},
      {TAccountDescription(10, "A1"), "", c_nPasswordMissing},
      {TAccountDescription(20, "A1"), "", c_nPasswordReady},
      {TAccountDescription(30, "A1"), "", c_nPasswordReady},
      {TAccountDescription::Empty(), "", c_nPasswordMissing},
      // The digest of an empty text is a digest like any other.
      {TAccountDescription(10, "A1"), GetMD5Text(""), c_nPasswordReady},
  };
  for (const TCase& entry : cases) {
    EXPECT_EQ(m_Manager->RoutingPassword().GetSenhaMD5(nullptr, entry.AccDesc, false, entry.strPassword, 0),
              entry.nState)
        << entry.AccDesc.nCorretoraID << " " << entry.strPassword;
  }
  // Asking changes nothing that the manager remembers.
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), "");
}

TEST_F(RoutingPasswordTest, OnlyASavedPasswordIsRemembered) {
  m_Manager->RoutingPassword().SetPassword(m_strDigest);
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), m_strDigest);
  m_Manager->RoutingPassword().SetSavePassword(false);
  m_Manager->RoutingPassword().SetSavePassword(false);
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), "");
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.SetPassword: ClearingPassword. Previous RoteamentoManager password "
                        "length=32 Stack="),
            1)
      << m_Log.Text();
  // Saving is still off here, so the digest handed in is not kept and the password stays empty.
  m_Manager->RoutingPassword().SetPassword(m_strDigest);
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), "");
  EXPECT_EQ(m_Listener.lstChanges,
            (std::vector<std::string>{"arSuccess save 32", "arPasswordEmpty forget 0", "arPasswordEmpty forget 0"}));
  // The digest itself never reaches a log line.
  EXPECT_FALSE(m_Log.Contains(m_strDigest)) << m_Log.Text();
}

TEST_F(RoutingPasswordTest, AValidationGoesToTheFirstBrokerThatAsks) {
  // The result -1 means that no request went out: here no broker has been set up to ask, and
  // further down the digest is empty.
  EXPECT_EQ(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
  Broker(10).Definition().SetAuthenticatePasswd(false);
  Broker(20);
  EXPECT_EQ(m_Manager->RoutingPassword().ValidatePassword("", true), -1);
  EXPECT_TRUE(m_Feed.Take().empty());

  const std::int64_t nMessageID = m_Manager->RoutingPassword().ValidatePassword(m_strDigest, false);
  EXPECT_NE(nMessageID, -1);
  const auto requests = m_Feed.TakeAll<KrovanPasswordValidateRec>(WM_KROVAN_PASSWORD_VALIDATE);
  ASSERT_EQ(requests.size(), 1u);
  // Broker 10 does not ask for a password, so the search passes over it. The id in the request is
  // the one the caller got back, which ties the two together.
  EXPECT_EQ(requests[0].nBrokerID, 20);
  EXPECT_EQ(requests[0].nMessageID, nMessageID);
  EXPECT_EQ(requests[0].strPassword, m_strDigest);
  EXPECT_TRUE(m_Manager->RoutingPassword().PendingValidatePassword());
  EXPECT_FALSE(m_Manager->RoutingPassword().SavePassword());
  EXPECT_TRUE(m_Settings.Session().ShowLoginMessage());
}

TEST_F(RoutingPasswordTest, ABrokerThatCannotTakeTheValidationIsLogged) {
  // A broker in hcsConnected does not count as able to take a validation: the caller gets -1 and
  // the log names the state.
  Broker(10).ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsConnected, 3);
  EXPECT_EQ(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ValidatePassword: [Error] | BrokerID=10 BrokerState=hcsConnected "
                     "Message=\"No broker connection\""))
      << m_Log.Text();
}

// Two refusals after one order tell the host once; the kind of refusal chooses the text.
TEST_F(RoutingPasswordTest, ARefusedPasswordIsForgottenAndReportedOncePerAction) {
  struct TCase {
    TAuthResult Result;
    std::vector<std::string> lstTexts;
  };
  const TCase cases[] = {
      {TAuthResult::arPasswordInvalid, {"Forgot your password?\r\nTo create a new password, click here."}},
      {TAuthResult::arPasswordEmpty, {"Unknown Error"}},
      {TAuthResult::arUnknown, {"Unknown Error"}},
      {TAuthResult::arLoginInvalid, {}},
      {TAuthResult::arPasswordBlocked, {}},
  };
  TCorretora& broker = Broker(10);
  for (const TCase& entry : cases) {
    m_Manager->RoutingPassword().SetPassword(m_strDigest);
    m_Settings.Session().SetShowLoginMessage(true);  // as a sent order leaves it
    // The first refusal uses up ShowLoginMessage, even for a result without a text; the second
    // finds it down and adds nothing for the host.
    m_Manager->RoutingPassword().AuthPassword(broker, entry.Result);
    m_Manager->RoutingPassword().AuthPassword(broker, entry.Result);
    EXPECT_EQ(std::exchange(m_Callbacks.lstTexts, {}), entry.lstTexts) << EnumName(entry.Result);
    EXPECT_EQ(m_Manager->RoutingPassword().Password(), "") << EnumName(entry.Result);
    EXPECT_FALSE(m_Settings.Session().ShowLoginMessage());
  }
  // Five results answered twice each: the listeners hear of every refusal, while the host gets at
  // most one text per result. The first entry has length 0, so the password was already forgotten
  // when the listener was told.
  EXPECT_EQ(m_Listener.lstResults.size(), 10u);
  EXPECT_EQ(m_Listener.lstResults.front(), "2 0");
}

TEST_F(RoutingPasswordTest, AnAcceptedValidationTellsTheListenersOfTheKeptPassword) {
  TCorretora& broker = Broker(10);
  m_Manager->RoutingPassword().SetPassword(m_strDigest);
  ASSERT_NE(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
  m_Listener.lstChanges.clear();
  m_Manager->RoutingPassword().AuthPassword(broker, TAuthResult::arSuccess);
  EXPECT_EQ(m_Listener.lstChanges, (std::vector<std::string>{"arSuccess save 32"}));
  EXPECT_EQ(m_Listener.lstResults, (std::vector<std::string>{"0 32"}));
  EXPECT_FALSE(m_Manager->RoutingPassword().PendingValidatePassword());
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), m_strDigest);
}

// An unanswered validation stops its timer after 3 s; the warnings count again only once 10 s have passed since the
// last, and an answer starts them again.
TEST_F(RoutingPasswordTest, AnUnansweredValidationRunsOutAfterThreeSeconds) {
  using namespace std::chrono_literals;
  TCorretora& broker = Broker(10);
  TRoutingPasswordState& state = m_Manager->RoutingPassword().State();
  // A failed ASSERT in here leaves the lambda, not the test, so later checks would still run. The
  // clock stops at 2.9 s and at 3.1 s, either side of the limit, and messages are pumped at each
  // stop.
  const auto validateAndWait = [&] {
    ASSERT_NE(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
    ASSERT_TRUE(state.ValidationTimerRunning());
    m_Clock.Advance(2'900ms);
    PumpMessages();
    EXPECT_TRUE(state.ValidationTimerRunning());
    m_Clock.Advance(200ms);
    PumpMessages();
    EXPECT_FALSE(state.ValidationTimerRunning());
  };
  validateAndWait();
  const std::int64_t nFirstWarning = GetNanoTickCount();
  EXPECT_EQ(state.LastValidationWarning(), nFirstWarning);
  // This run ends 3.1 s after the first warning, inside the 10 s, so the recorded time stays. With
  // the 5 s below and another 3.1 s the distance is 11.2 s, and a new time is recorded.
  validateAndWait();
  EXPECT_EQ(state.LastValidationWarning(), nFirstWarning);
  m_Clock.Advance(5s);
  validateAndWait();
  EXPECT_EQ(state.LastValidationWarning(), GetNanoTickCount());

  ASSERT_NE(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
  m_Manager->RoutingPassword().AuthPassword(broker, TAuthResult::arSuccess);
  EXPECT_FALSE(state.ValidationTimerRunning());
  EXPECT_EQ(state.LastValidationWarning(), 0);
  EXPECT_FALSE(m_Manager->RoutingPassword().PendingValidatePassword());
}

TEST_F(RoutingPasswordTest, AnAuthenticationResultOfThePasswordRunsThePasswordStep) {
  Broker(10);
  m_Manager->RoutingPassword().SetPassword(m_strDigest);
  // Posting just queues the result; the manager handles it in PumpMessages, where lkRotPass leads
  // to the password step and the refusal clears what was kept.
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_AUTH_RESULT, std::int32_t{10}, TLoginKind::lkRotPass,
                  TAuthResult::arPasswordInvalid);
  PumpMessages();
  EXPECT_EQ(m_Manager->RoutingPassword().Password(), "");
}

// A successful routing login asks for the broker's positions and, while a validation waits, validates again; the
// password step ends that wait. An authentication of a type that names neither runs the password step, then the login.
TEST_F(RoutingPasswordTest, EachAuthenticationTypeRunsItsStepsAndAnUnknownOneRunsBoth) {
  const struct {
    TLoginKind Type;
    bool bLoginStep;
    bool bPasswordStep;
  } cases[] = {
      {TLoginKind::lkLogin, true, false},
      {TLoginKind::lkRotPass, false, true},
      {TLoginKind::lkCarLogin, false, true},
      {TLoginKind::lkUnknown, true, true},
  };
  TCorretora& broker = Broker(10);
  m_Manager->RoutingPassword().SetPassword(m_strDigest);
  for (const auto& c : cases) {
    SCOPED_TRACE(EnumName(c.Type));
    broker.PositionSubscriptions().SetPositionRequested(false);
    ASSERT_NE(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
    // Throws out the validation request just sent; the counts below are about what the
    // authentication result sends.
    m_Feed.Take();
    SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_AUTH_RESULT, std::int32_t{10}, c.Type, TAuthResult::arSuccess);
    PumpMessages();
    EXPECT_EQ(m_Feed.TakeAll<KrovanPositionRequest>(WM_KROVAN_POSITION_SUBSCRIBE).size(), c.bLoginStep ? 1U : 0U);
    // The login validates again only what the password step has not ended.
    EXPECT_EQ(m_Feed.TakeAll<KrovanPasswordValidateRec>(WM_KROVAN_PASSWORD_VALIDATE).size(),
              c.bLoginStep && !c.bPasswordStep ? 1U : 0U);
    // For lkUnknown the password step comes first and ends the wait, so the login step finds
    // nothing to validate: positions are asked for once, validations not at all.
    EXPECT_EQ(m_Manager->RoutingPassword().PendingValidatePassword(), !c.bPasswordStep);
    // After lkLogin a validation still waits; this answer ends it before the next row starts its
    // own.
    m_Manager->RoutingPassword().AuthPassword(broker, TAuthResult::arSuccess);
  }
}

TEST_F(RoutingPasswordTest, ALoginWhileAValidationWaitsValidatesTheKeptPasswordAgain) {
  Broker(10);
  m_Manager->RoutingPassword().SetPassword(m_strDigest);
  ASSERT_NE(m_Manager->RoutingPassword().ValidatePassword(m_strDigest, true), -1);
  // Taking the first request here leaves the second TakeAll with just the one sent by the login.
  EXPECT_EQ(m_Feed.TakeAll<KrovanPasswordValidateRec>(WM_KROVAN_PASSWORD_VALIDATE).size(), 1u);
  SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_AUTH_RESULT, std::int32_t{10}, TLoginKind::lkLogin,
                  TAuthResult::arSuccess);
  PumpMessages();
  const auto again = m_Feed.TakeAll<KrovanPasswordValidateRec>(WM_KROVAN_PASSWORD_VALIDATE);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].strPassword, m_strDigest);
}

TEST_F(RoutingPasswordTest, APasswordChangeResultIsLoggedByItsCode) {
  struct TCase {
    std::uint8_t nCode;
    std::string_view strText;
  };
  // Code 12 has a name in the log; 5 has none and is written as Unknown. The log grows over both
  // rows, but the code in the text keeps a row from matching the other's line.
  for (const TCase& entry : {TCase{12, "prBlockPassword"}, TCase{5, "Unknown"}}) {
    SafePostMessage(m_Manager->GetHandle(), WM_KROVAN_PASSWORD_CHANGE_RETURN,
                    ChangePasswordResultDesc{10, 77, TPasswordChangeResult{entry.nCode}, "why"});
    PumpMessages();
    EXPECT_TRUE(
        m_Log.Contains(fmt::format("TRoteamentoManager.ProcessChangePasswordResult: MessageID=77 ResultCode={} "
                                   "ResultMessage=\"why\"",
                                   entry.strText)))
        << m_Log.Text();
  }
}

}  // namespace
}  // namespace velmar::test
