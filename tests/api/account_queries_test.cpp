// The exports that read accounts and sub-accounts, against brokers that the test builds on the connector thread.
#include <array>
#include <future>

#include "routing_library.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// A host array whose elements show, once read back, whether the library wrote them.
struct TAccountArray {
  // One more than the three accounts that SetUp adds, so a full read still leaves an element to
  // show that nothing is written past the last.
  static constexpr std::size_t c_nSize = 4;
  std::array<TConnectorTradingAccountOut, c_nSize> Elements{};

  TAccountArray() {
    // No broker of these tests has this number, so an element that still holds it was not written.
    for (auto& element : Elements) element.BrokerID = -7;  // untouched
  }

  // "broker/account/sub-account" for a written element, "-" for one left alone.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& e : Elements) {
      if (e.BrokerID == -7) {
        texts.push_back("-");
        continue;
      }
      // The length given may be greater than the 100 characters that the inline array holds, as in
      // the test of the long identifier, so it is cut before the copy. The copy also gives Narrow
      // a terminated text.
      const auto text = [](const char16_t* chars, std::int32_t length) {
        return Narrow(std::u16string(chars, std::min(length, 100)).c_str());
      };
      texts.push_back(fmt::format("{}/{}/{}", e.BrokerID, text(e.AccountID, e.AccountIDLength),
                                  text(e.SubAccountID, e.SubAccountIDLength)));
    }
    return texts;
  }
};

// Broker 77 has accounts 1001, with sub-accounts A1 and A2, and 1002; broker 66 has none; broker
// 88 has 2001. The counts, offsets and texts expected below follow from this, so a change here
// changes them too.
class AccountQueries : public TRoutingLibrary {
 protected:
  void SetUp() override {
    StartRouting();
    RunOn(g_nConnectorThreadID, [] {
      TCorretora* setenta = AddBroker(77, "Corretora Setenta e Sete");
      TRoteamentoAccount* ana = AddAccount(*setenta, "1001", "Ana Lima");
      // Only A1 sets bHabilitado, which is what sets its flags apart from A2's in the test of
      // details.
      AddSubAccounts(*ana, {{.strSubAccountID = "A1", .strSubTitular = "Alice", .bHabilitado = true},
                            {.strSubAccountID = "A2", .strSubTitular = "Artur"}});
      AddAccount(*setenta, "1002", "Beto Reis");
      // A broker without accounts separates a count of 0 from a broker that is not found.
      AddBroker(66, "Sem Contas");
      AddAccount(*AddBroker(88, "Solar Investimentos"), "2001", "Caio Prado");
    });
  }

  void TearDown() override { DLLFinalize(); }

  // Without a sub-account the identifier names the master account.
  static TConnectorAccountIdentifier Account(std::int32_t broker, const char16_t* id, const char16_t* sub = nullptr) {
    return {.Version = 0, .BrokerID = broker, .AccountID = id, .SubAccountID = sub, .Reserved = 0};
  }
};

TEST_F(AccountQueries, AllAccountsComeInTheOrderOfBrokersAndTheirAccounts) {
  EXPECT_EQ(GetAccountCount(), 3);
  TAccountArray all;
  EXPECT_EQ(GetAccounts(0, 0, 4, all.Elements.data()), 3);
  EXPECT_THAT(all.Texts(), ElementsAre("77/1001/", "77/1002/", "88/2001/", "-"));

  TAccountArray later;
  // The arguments are the first account to read, the first element to write and the count: account
  // 1, which is 1002, goes to element 2 and the elements before it stay alone.
  EXPECT_EQ(GetAccounts(1, 2, 1, later.Elements.data()), 1);
  EXPECT_THAT(later.Texts(), ElementsAre("-", "-", "77/1002/", "-"));

  TAccountArray none;
  // A count of 0 is a valid request that gives 0, not an error.
  EXPECT_EQ(GetAccounts(0, 0, 0, none.Elements.data()), 0);
  EXPECT_THAT(none.Texts(), ElementsAre("-", "-", "-", "-"));
}

TEST_F(AccountQueries, AnArrayRequestThatDoesNotFitWritesNothing) {
  struct TCase {
    const char* strName;
    std::int32_t nOffset, nStart;
    bool bNull = false;
    std::uint8_t nVersion = 0;
    std::int32_t nResult;
  };
  // With three accounts, offset 3 is the first one past the end. The case that combines it with a
  // null array fixes the order of the checks: the array comes before the range.
  const TCase cases[] = {
      {"offset at the end", 3, 0, false, 0, BV_OUT_OF_RANGE},
      {"negative offset", -1, 0, false, 0, BV_OUT_OF_RANGE},
      {"negative start", 0, -1, false, 0, BV_OUT_OF_RANGE},
      {"null array", 0, 0, true, 0, BV_INVALID_ARGS},
      {"null array and the offset at the end", 3, 0, true, 0, BV_INVALID_ARGS},
      {"newer first element", 0, 0, false, 1, BV_VERSION_NOT_SUPPORTED},
  };
  for (const TCase& c : cases) {
    TAccountArray array;
    // The version is read from the array that the library is to fill: 0 is accepted, and 1 is
    // refused before anything is written.
    array.Elements[0].Version = c.nVersion;
    EXPECT_EQ(GetAccounts(c.nOffset, c.nStart, 2, c.bNull ? nullptr : array.Elements.data()), c.nResult) << c.strName;
    EXPECT_THAT(array.Texts(), ElementsAre("-", "-", "-", "-")) << c.strName;
  }
}

TEST_F(AccountQueries, ABrokersAccountsAreCutToThoseLeft) {
  EXPECT_EQ(GetAccountCountByBroker(77), 2);
  EXPECT_EQ(GetAccountCountByBroker(66), 0);
  EXPECT_EQ(GetAccountCountByBroker(55), BV_NOT_FOUND);

  TAccountArray array;
  // Four are asked for from offset 1, but broker 77 has two accounts, so one is written.
  EXPECT_EQ(GetAccountsByBroker(77, 1, 0, 4, array.Elements.data()), 1);
  EXPECT_THAT(array.Texts(), ElementsAre("77/1002/", "-", "-", "-"));

  TAccountArray untouched;
  // An offset equal to the count is already out of range: 2 for broker 77 and even 0 for broker
  // 66, which has no accounts.
  EXPECT_EQ(GetAccountsByBroker(77, 2, 0, 1, untouched.Elements.data()), BV_OUT_OF_RANGE);
  EXPECT_EQ(GetAccountsByBroker(66, 0, 0, 1, untouched.Elements.data()), BV_OUT_OF_RANGE);
  EXPECT_EQ(GetAccountsByBroker(77, 0, -2, 1, untouched.Elements.data()), BV_OUT_OF_RANGE);
  EXPECT_EQ(GetAccountsByBroker(77, 0, 0, 1, nullptr), BV_INVALID_ARGS);
  EXPECT_THAT(untouched.Texts(), ElementsAre("-", "-", "-", "-"));
}

// Of the 120 characters the first 100 are copied, and the length still says 120, so a host can
// tell from a length above 100 that the text was cut.
TEST_F(AccountQueries, ALongAccountIdFillsTheInlineArrayAndGivesItsFullLength) {
  const std::string id(120, '7');
  // The lambda reads the local id by reference, so this relies on RunOn returning after the work
  // is done.
  RunOn(g_nConnectorThreadID, [&] { AddAccount(*AddBroker(99, "Longa"), id, "Longo"); });
  TAccountArray array;
  ASSERT_EQ(GetAccountsByBroker(99, 0, 0, 1, array.Elements.data()), 1);
  EXPECT_EQ(array.Elements[0].AccountIDLength, 120);
  EXPECT_EQ(std::u16string(array.Elements[0].AccountID, 100), std::u16string(100, u'7'));
  EXPECT_EQ(array.Elements[0].SubAccountIDLength, 0);
}

TEST_F(AccountQueries, SubAccountsBelongToTheirMasterOnly) {
  const auto ana = Account(77, u"1001");
  const auto beto = Account(77, u"1002");
  const auto alice = Account(77, u"1001", u"A1");
  EXPECT_EQ(GetSubAccountCount(&ana), 2);
  EXPECT_EQ(GetSubAccountCount(&beto), 0);
  // A sub-account that exists is told apart from an unknown one: it is found but is no master.
  EXPECT_EQ(GetSubAccountCount(&alice), BV_NOT_MASTER_ACCOUNT);
  const auto unknown = Account(77, u"1001", u"ZZ");
  EXPECT_EQ(GetSubAccountCount(&unknown), BV_NOT_FOUND);
  // An account that has never had a sub-account has no list to look in.
  const auto betoSub = Account(77, u"1002", u"A1");
  EXPECT_EQ(GetSubAccountCount(&betoSub), BV_NOT_FOUND);

  TAccountArray array;
  EXPECT_EQ(GetSubAccounts(&ana, 1, 0, 3, array.Elements.data()), 1);
  EXPECT_THAT(array.Texts(), ElementsAre("77/1001/A2", "-", "-", "-"));
  // A master without sub-accounts gives 0 at offset 0, unlike GetAccountsByBroker, which calls the
  // same offset out of range for a broker without accounts.
  EXPECT_EQ(GetSubAccounts(&beto, 0, 0, 3, array.Elements.data()), 0);
  EXPECT_EQ(GetSubAccounts(&ana, 3, 0, 3, array.Elements.data()), BV_OUT_OF_RANGE);
  EXPECT_EQ(GetSubAccounts(&ana, 0, 0, 3, nullptr), BV_INVALID_ARGS);
  EXPECT_EQ(GetSubAccounts(&alice, 0, 0, 3, array.Elements.data()), BV_NOT_MASTER_ACCOUNT);
  EXPECT_EQ(GetSubAccounts(&unknown, 0, 0, 3, array.Elements.data()), BV_NOT_FOUND);
  // A null identifier counts as an account not found, while a null array is an invalid argument.
  EXPECT_EQ(GetSubAccounts(nullptr, 0, 0, 3, array.Elements.data()), BV_NOT_FOUND);
  // The array still holds what the first read put there, so the failed calls wrote nothing to it.
  EXPECT_THAT(array.Texts(), ElementsAre("77/1001/A2", "-", "-", "-"));
}

TEST_F(AccountQueries, DetailsNameTheHoldersAndTellASubAccountsState) {
  std::array<char16_t, 40> broker{}, owner{}, subOwner{};
  // The calls share the three buffers, which are blanked before each, so the texts must be checked
  // before the next call.
  const auto detailOf = [&](const TConnectorAccountIdentifier& id, std::uint8_t version, std::int32_t capacity) {
    TConnectorAccountDetail detail{.Version = version, .AccountID = id};
    detail.BrokerName = broker.data();
    detail.OwnerName = owner.data();
    detail.SubOwnerName = subOwner.data();
    // The lengths go in as the capacity of the buffers and come back as the lengths of the texts.
    detail.BrokerNameLength = detail.OwnerNameLength = detail.SubOwnerNameLength = capacity;
    detail.AccountType = 99;
    broker.fill(0), owner.fill(0), subOwner.fill(0);
    // The pair takes detail by reference and copies it after both arguments are evaluated, so the
    // copy has what the library filled in.
    return std::pair(GetAccountDetails(&detail), detail);
  };

  const auto [result, alice] = detailOf(Account(77, u"1001", u"A1"), 1, 40);
  ASSERT_EQ(result, BV_OK);
  // The detail has only the first five letters of "Corretora Setenta e Sete", though 40 characters
  // would hold it whole; the account callback gives a broker's full name.
  EXPECT_EQ(Narrow(broker.data()), "Corre");
  EXPECT_EQ(Narrow(owner.data()), "Ana Lima");
  EXPECT_EQ(Narrow(subOwner.data()), "Alice");
  // The flags are 3 for A1, 1 for A2 and 0 for the master 1002: the lowest bit goes with being a
  // sub-account and the next with bHabilitado.
  EXPECT_EQ(alice.AccountFlags, 3U);
  EXPECT_EQ(alice.AccountType, 3);  // utSubAccount

  const auto [artur, arturDetail] = detailOf(Account(77, u"1001", u"A2"), 0, 40);
  EXPECT_EQ(arturDetail.AccountFlags, 1U);
  EXPECT_EQ(arturDetail.AccountType, 99) << "version 0 has no account type";

  // A buffer too small gets nothing, and the length that it would need.
  const auto [small, beto] = detailOf(Account(77, u"1002"), 0, 4);
  // "Beto Reis" has nine characters against a capacity of 4.
  EXPECT_EQ(beto.OwnerNameLength, 9);
  EXPECT_EQ(owner[0], 0);
  EXPECT_EQ(beto.SubOwnerNameLength, 0);
  EXPECT_EQ(beto.AccountFlags, 0U);

  EXPECT_EQ(detailOf(Account(77, u"1001"), 2, 40).first, BV_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(detailOf(Account(78, u"1001"), 0, 40).first, BV_NOT_FOUND);
}

// A host built against a later header may pass a longer identifier or detail: each is refused by its version before
// the account that it names is looked for, whether or not the library knows the account.
TEST_F(AccountQueries, AnIdentifierOrDetailOfALaterVersionIsRefusedFirst) {
  // A known master, a broker that does not exist and a known sub-account, which without the later
  // version would have different answers.
  for (const auto& [broker, sub] : {std::pair{77, u""}, std::pair{78, u""}, std::pair{77, u"A1"}}) {
    auto later = Account(broker, u"1001", sub);
    later.Version = 1;
    TAccountArray array;
    EXPECT_EQ(GetSubAccountCount(&later), BV_VERSION_NOT_SUPPORTED) << broker;
    EXPECT_EQ(GetSubAccounts(&later, 0, 0, 3, array.Elements.data()), BV_VERSION_NOT_SUPPORTED) << broker;
    EXPECT_THAT(array.Texts(), ElementsAre("-", "-", "-", "-"));
    // The detail's own version is a valid 0, so the refusal comes from the identifier inside it.
    // The 99 in the flags shows that the detail is left as it was.
    TConnectorAccountDetail detail{.Version = 0, .AccountID = later};
    detail.AccountFlags = 99;
    EXPECT_EQ(GetAccountDetails(&detail), BV_VERSION_NOT_SUPPORTED) << broker;
    EXPECT_EQ(detail.AccountFlags, 99U);
  }
  // Here the identifier is all zeros and the detail's version alone is wrong.
  TConnectorAccountDetail zeroed{};
  zeroed.Version = 200;
  EXPECT_EQ(GetAccountDetails(&zeroed), BV_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(GetAccountDetails(nullptr), BV_NOT_FOUND);
}

TEST_F(AccountQueries, GetAccountCallsTheAccountCallbackOnTheCallersThread) {
  ASSERT_EQ(GetAccount(), BV_OK);
  // The calls are read without waiting, since GetAccount makes them on this thread before it
  // returns.
  const auto calls = host.Calls("account");
  ASSERT_EQ(calls.size(), 3U);
  EXPECT_EQ(calls[2].Text(), "account 88 Solar Investimentos 2001 Caio Prado");
  EXPECT_EQ(calls[0].Thread, std::this_thread::get_id());
}

// The host's account callback may wait for another of its threads that is inside an export, as any callback may; and
// one that throws is logged, and the next account still reported.
TEST_F(AccountQueries, TheAccountCallbackMayWaitForAnExportOnAnotherThread) {
  // Declared outside the callback because the future of std::async waits for its task when
  // destroyed. Inside, that wait would have no time limit and could hang the test instead of
  // failing it.
  std::future<std::int32_t> other;
  bool answered = false;
  host.On("account", [&](const THostCall& call) {
    if (call.Text().ends_with("1001 Ana Lima")) {
      other = std::async(std::launch::async, [] { return GetAccountCount(); });
      // If GetAccount held the engine during the callback, the other thread could not finish, and
      // this would give up after ten seconds with answered still false.
      answered = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    // Thrown at the second of three accounts, so the count of 3 below shows that the last one was
    // still reported.
    if (call.Text().ends_with("1002 Beto Reis")) throw std::runtime_error("host failure");
  });
  ASSERT_EQ(GetAccount(), BV_OK);
  EXPECT_TRUE(answered) << "the other thread waited for the engine";
  EXPECT_EQ(other.get(), 3);
  EXPECT_EQ(host.Count("account"), 3U);
  EXPECT_EQ(Occurrences(FinalLog(), "TConnectorCallbackManager.InvokeAccountCallback: host failure"), 1);
}

class AccountQueriesWithoutAccounts : public TRoutingLibrary {
 protected:
  void TearDown() override { DLLFinalize(); }
};

TEST_F(AccountQueriesWithoutAccounts, AnswerMarketOnlyBeforeTheLoginAndNotFoundWithoutAccounts) {
  // Routing is not started here as in the other fixture, so no login result has come when the
  // first two calls are made.
  Start();
  EXPECT_EQ(GetAccountCount(), BV_MARKET_ONLY);
  EXPECT_EQ(GetAccount(), BV_MARKET_ONLY);
  PostLoginResult(0);
  // Lets the connector thread take in the login result before the broker is added and the exports
  // are asked again.
  Settle(g_nConnectorThreadID);
  RunOn(g_nConnectorThreadID, [] { AddBroker(66, "Sem Contas"); });
  // With a broker but no accounts GetAccount reports not found and calls nothing back, while the
  // count is a plain 0.
  EXPECT_EQ(GetAccount(), BV_NOT_FOUND);
  EXPECT_EQ(host.Count("account"), 0U);
  EXPECT_EQ(GetAccountCount(), 0);
}

}  // namespace
}  // namespace velmar::test
