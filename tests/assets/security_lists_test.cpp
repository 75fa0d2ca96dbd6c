/*
 * Checks how security lists are requested, shared, merged, stored and dropped after a day, and how
 * a search for contract series is answered from them. Answers are posted to the manager's handle
 * and reach the listeners when messages are pumped; requests to the server gather in m_Requests.
 * What a listener hears is written into one string, so a single comparison covers content, order
 * and number of calls. The manager is a global that must exist before a question is put, so the
 * fixture creates it and destroys it around each test.
 */
#include "asset_fixture.h"
#include "assets/contract_series_search.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "support/loops.h"

namespace velmar::test {
namespace {

using enum TSecurityListType;

struct TListener : ISecurityListNotifiable, IContractSeriesNotifiable {
  void SecurityList(const TSecurityAssetIDList* entries, const TSecurityListQuestion& question) override {
    // A null list and an empty one read differently: "[2 none]" against "[2]". A list of A and B
    // gives "[2]AB".
    strHeard += fmt::format("[{}{}]", Ord(question.slType), entries ? "" : " none");
    for (const auto& entry : entries ? *entries : TSecurityAssetIDList()) strHeard += entry.AssetID.strTicker;
  }
  void ContractSeriesResult(std::span<const TSeriesContract> contracts, const TContractSeriesQuery&) override {
    // Each contract is its ticker and the number of its status, such as "Z0Y1".
    for (const auto& [entry, status] : contracts) strHeard += fmt::format("{}{}", entry.AssetID.strTicker, Ord(status));
  }
  // Empties the string as well, so the next check sees just what came after this one.
  std::string Take() { return std::exchange(strHeard, {}); }

  std::string strHeard;
};

class SecurityLists : public TAssetFixture {
 protected:
  SecurityLists() { CreateSecurityListManager(); }
  ~SecurityLists() override { DestroySecurityListManager(); }

  static TSecurityListManager& Manager() { return *g_SecurityListManager; }
  static TSecurityListQuestion Question(TSecurityListType type) { return {"KEY", 'B', type}; }

  // One entry for each letter.
  static void Answer(TSecurityListType type, std::string_view tickers) {
    // Key and exchange are those of Question(), so that the answer fits the question asked.
    TResultSecurityList result{{"KEY", 'B', type, TBrivantoType::btUnknown}, TSecurityAssetIDList()};
    for (const char ticker : tickers) result.AssetList->push_back({{std::string(1, ticker), 'B'}, "ação"});
    SafePostMessage(g_SecurityListManagerHandle, WM_ASSET_SECURITY_LIST, std::move(result));
    PumpMessages();
  }

  TListener m_Listener;
};

TEST_F(SecurityLists, TwoAskersCauseOneRequest) {
  TListener second;
  Manager().AddNotifiable(&m_Listener, Question(slAllTickers));
  Manager().AddNotifiable(&second, Question(slAllTickers));
  // The first call for a name is granted and a repeat is refused until an answer has come in; the
  // last line of the test sees it granted again.
  EXPECT_TRUE(Manager().CandFind('B', "X"));
  EXPECT_FALSE(Manager().CandFind('B', "X"));
  Answer(slAllTickers, "AB");
  // The list is already held, so second gets it again without another request.
  Manager().RequestSecurityList(second, Question(slAllTickers));
  EXPECT_EQ(m_Requests.Take(), TLines{"list 2 KEY"});
  EXPECT_EQ(m_Listener.Take(), "[2]AB");
  EXPECT_EQ(second.Take(), "[2]AB[2]AB");
  EXPECT_TRUE(Manager().CandFind('B', "X"));
}

TEST_F(SecurityLists, CallsAndPutsMergeAndLastForTheDay) {
  Manager().AddNotifiable(&m_Listener, Question(slOptionBuy));
  Answer(slOptionBuy, "AC");
  // The calls are held, so just the puts, kind 12, are requested. When they arrive, AC and DB are
  // joined and sorted into ABCD and announced as kind 20.
  Manager().GetSecurityList(Question(slOptionBuyAndSell));
  Answer(slOptionSell, "DB");
  EXPECT_EQ(m_Listener.Take(), "[11]AC[20]ABCD");
  EXPECT_TRUE(Manager().GetSecurityList(Question(slOptionBuyAndSell)));
  m_Clock.SetLocal(m_dtMonday + 1);
  // A day later neither half counts any more, so the joined kind 20 is requested as a whole.
  EXPECT_FALSE(Manager().GetSecurityList(Question(slOptionBuyAndSell)));
  EXPECT_EQ(m_Requests.Take(), (TLines{"list 11 KEY", "list 12 KEY", "list 20 KEY"}));
}

TEST_F(SecurityLists, AnExchangesTickersAreReadBackOnTheDayTheyWereWritten) {
  const auto afterRestart = [] {
    // A new manager holds nothing in memory, so a list that it returns must have been read back
    // from storage.
    DestroySecurityListManager();
    CreateSecurityListManager();
    return Manager().GetSecurityList(Question(slslExchangeTickers));
  };
  EXPECT_FALSE(afterRestart());
  Answer(slslExchangeTickers, "AB");
  const auto* entries = afterRestart();
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->at(1).AssetID.ToString() + entries->at(1).NiceName, "B_B_0ação");
  m_Clock.SetLocal(m_dtMonday + 1);
  EXPECT_FALSE(afterRestart());
}

TEST_F(SecurityLists, OneListIsBuiltInAndUnknownKindsAreNotKept) {
  const auto* entries = Manager().GetSecurityList({"", 'R', slslExchangeTickers});
  ASSERT_EQ(entries->size(), 39U);
  EXPECT_EQ(entries->back().AssetID, (TAssetIdentifier{"UBER", '\\'}));
  Manager().AddNotifiable(&m_Listener, Question(slGlobalAssetTickers));
  Answer(slGlobalAssetTickers, "A");
  // The answer did carry an asset, but a list of this kind is not kept, so the listener is called
  // with null.
  EXPECT_EQ(m_Listener.Take(), "[27 none]");
}

TEST_F(SecurityLists, AContractSearchMarksFuturesAndSortsOptions) {
  TContractSeriesSearchManager search;
  // The limit of 2 cuts ZYX to Z0Y1. The second search has no limit and adds X3: the first
  // contract gets status 0, the second 1 and the one after them 3. The order of the answer is
  // kept.
  search.OpenSearch({"", "KEY", TContractSeriesOperator::csoFutures, 2}, 'B', &m_Listener);
  Answer(c_slFuturesContracts, "ZYX");
  search.OpenSearch({"", "KEY", TContractSeriesOperator::csoFutures}, 'B', &m_Listener);
  EXPECT_EQ(m_Listener.Take(), "Z0Y1Z0Y1X3");

  const TContractSeriesQuery options{.csOperator = TContractSeriesOperator::csoOptions};
  // For options the order of the answer does not count. A and B share 100 and stand by 5 before 9,
  // and C follows with 200; all have status 3.
  m_Listener.ContractSeriesResult(
      search.BuildSeriesContracts({{{"C"}, "", 200, 1}, {{"B"}, "", 100, 9}, {{"A"}, "", 100, 5}}, options), options);
  EXPECT_EQ(m_Listener.Take(), "A3B3C3");
}

TEST_F(SecurityLists, AContractSearchEndsWithTheFirstAnswerToItsKeyEvenOneWithoutAList) {
  TContractSeriesSearchManager search;
  TListener second;
  search.OpenSearch({"", "KEY", TContractSeriesOperator::csoFutures, 1}, 'B', &m_Listener);
  search.OpenSearch({"", "KEY", TContractSeriesOperator::csoFutures, 3}, 'B', &second);

  const TSecurityAssetIDList entries{{{"X", 'B'}, ""}, {{"Y", 'B'}, ""}};
  // Key and exchange must both match. These two answers leave the searches open and write no log
  // line.
  search.SecurityList(&entries, {"OTHER", 'B', c_slFuturesContracts});
  search.SecurityList(&entries, {"KEY", 'F', c_slFuturesContracts});
  EXPECT_EQ(m_Listener.Take() + second.Take(), "");
  EXPECT_FALSE(m_Log.Contains("TContractSeriesSearchManager.SecurityList"));

  // An answer without a list still ends both searches, so the full one that follows finds nobody
  // waiting.
  search.SecurityList(nullptr, {"KEY", 'B', c_slFuturesContracts});
  EXPECT_TRUE(m_Log.Contains(
      "TContractSeriesSearchManager.SecurityList: [Result] | Prefix=\"KEY\" Exchange=B Returned=0 Subscribers=2"));
  search.SecurityList(&entries, {"KEY", 'B', c_slFuturesContracts});
  EXPECT_EQ(m_Listener.Take() + second.Take(), "");

  // Both share one key, yet each result is cut to its own limit: one contract for the first, both
  // for the second.
  search.OpenSearch({"", "KEY", TContractSeriesOperator::csoFutures, 1}, 'B', &m_Listener);
  search.OpenSearch({"", "KEY", TContractSeriesOperator::csoFutures, 3}, 'B', &second);
  search.SecurityList(&entries, {"KEY", 'B', c_slFuturesContracts});
  EXPECT_EQ(m_Listener.Take() + "|" + second.Take(), "X0|X0Y1");
}

}  // namespace
}  // namespace velmar::test
