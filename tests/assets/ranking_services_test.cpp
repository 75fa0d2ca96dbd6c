// The services that keep the rankings of assets and the compositions of indexes for their listeners.

#include <gmock/gmock.h>

#include <functional>

#include "assets/asset_ranking_service.h"
#include "assets/index_composition_service.h"
#include "support/idle_market_data_feed.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const TAssetIdentifier A{"AAAA3", 'B'};
const TAssetIdentifier B{"BBBB3", 'B'};
const TAssetIdentifier C{"CCCC3", 'B'};

// Takes the place of the feed and writes down what the services ask of it, so that a test can
// count requests and see their order without a connection.
class TRankingHub final : public TIdleMarketDataFeed {
 public:
  void UnsubscribeAssetRanking(const std::string& strRanking, std::uint8_t) override {
    lstUnsubscribed.push_back(strRanking);
  }
  void RequestIndexList() override { ++nIndexListRequests; }
  void RequestIndexComposition(const std::string& strIndice) override { lstCompositionRequests.push_back(strIndice); }

  std::vector<std::string> lstUnsubscribed;
  int nIndexListRequests = 0;
  std::vector<std::string> lstCompositionRequests;
};

class TRankingObserver final : public IObservadorDoRankingDeAtivos {
 public:
  void ListaDeRankings(std::uint8_t, const std::vector<const TRanking*>& lstRankings) override {
    nLists = static_cast<int>(lstRankings.size());
  }
  void ListaDeAtivosDeUmRanking(std::uint8_t, const std::string&, const TAssetIDList& lstAtivos) override {
    lstAssets = lstAtivos;
  }
  // The three kinds of change share one counter. A test can tell from it whether a change was
  // passed on or dropped, but not which of the three calls brought it.
  void AtualizacaoDoAtivoDeUmRanking(const TTickerRanking&) override { ++nChanges; }
  void RecebimentoDeUmNovoAtivoDeUmRanking(const TTickerRanking&) override { ++nChanges; }
  void DeleteInsertDoAtivoDeUmRanking(const TTickerRanking&) override { ++nChanges; }

  // Starts at -1 so that a list of no rankings, which gives 0, differs from no call at all.
  int nLists = -1;
  TAssetIDList lstAssets;
  int nChanges = 0;
};

// An observer that runs something of its own when it hears of a change.
class TActingObserver final : public IObservadorDoRankingDeAtivos {
 public:
  void ListaDeRankings(std::uint8_t, const std::vector<const TRanking*>&) override { Act(); }
  void ListaDeAtivosDeUmRanking(std::uint8_t, const std::string&, const TAssetIDList& lstAtivos) override {
    // Copied before Act(), because OnCall may remove observers and with the last one the service
    // lets go of its rankings. The copy holds whatever OnCall does.
    lstAssets = lstAtivos;
    Act();
  }
  void AtualizacaoDoAtivoDeUmRanking(const TTickerRanking&) override { Act(); }
  void RecebimentoDeUmNovoAtivoDeUmRanking(const TTickerRanking&) override { Act(); }
  void DeleteInsertDoAtivoDeUmRanking(const TTickerRanking&) override { Act(); }

  void Act() {
    // Counted before OnCall runs, so a call in which the observer removes itself still counts.
    ++nCalls;
    if (OnCall) OnCall();
  }

  std::function<void()> OnCall;
  int nCalls = 0;
  TAssetIDList lstAssets;
};

class AssetRankingServiceTest : public testing::Test {
 protected:
  // Every test starts with one observer in place, since the service keeps no rankings while nobody
  // observes.
  AssetRankingServiceTest() { Service().AdicionarObservador(&m_Observer); }
  // The service is a single instance shared by all tests, so it is destroyed after each one to let
  // no ranking or observer pass to the next. The body of the destructor runs before m_Observer and
  // m_Hub are destroyed, so both still exist while the service goes.
  ~AssetRankingServiceTest() override { DestroyAssetRankingService(); }

  static TServicoDeConsultaDoRankingDeAtivos& Service() { return TServicoDeConsultaDoRankingDeAtivos::GetInstance(); }

  static TServicoDeConsultaDoRankingDeAtivos::TRankings Rankings(std::initializer_list<std::string> names) {
    TServicoDeConsultaDoRankingDeAtivos::TRankings rankings;
    // The name serves both as the key and as strName, so that Find() and the ranking itself agree.
    for (const auto& name : names) rankings.Add(name, {.strName = name});
    return rankings;
  }

  // The ranking "Rise" of exchange B, with these assets.
  void Rise(TAssetIDList assets) {
    // Announces two rankings but gives assets to one, so the observer counts 2 lists while "Fall"
    // stays without assets.
    Service().HandleRankingList(Rankings({"Rise", "Fall"}), 'B');
    Service().HandleRankingFull({'B', "Rise", std::move(assets)});
  }

  // Call it after Rise() and while an observer is left: neither the ranking nor its lstAtivos is
  // checked, and lstAtivos is unset until the full list has come. The reference points into the
  // service and shows later changes.
  const TAssetIDList& RiseAssets() { return *Service().GetExchangeRanking('B')->Find("Rise")->lstAtivos; }

  // Positions count from zero. A new asset is placed by at and to, which these tests give alike; a
  // move goes from at to to; a replacement takes out the asset at gone and puts the new one at to.
  static TTickerRanking Change(const TAssetIdentifier& asset, std::int32_t at, std::int32_t to, std::int32_t gone = 0) {
    return {.AssetID = asset, .strRanking = "Rise", .nPosicao = at, .nNovaPosicao = to, .nDeletePos = gone};
  }

  TRankingHub m_Hub;
  TRankingObserver m_Observer;
};

TEST_F(AssetRankingServiceTest, NewAssetsAreInsertedWithinTheListOnly) {
  Rise({A, B});
  EXPECT_EQ(m_Observer.nLists, 2);
  EXPECT_THAT(m_Observer.lstAssets, ElementsAre(A, B));
  // Position 2 in a list of two is its end, so this appends C.
  Service().HandleRankingNew(Change(C, 2, 2));
  EXPECT_THAT(RiseAssets(), ElementsAre(A, B, C));
  // The list now has three assets, so 3 would be the last place to insert at. Position 4 would
  // leave a gap: the change is dropped and the observer is not told, which keeps nChanges at 1.
  Service().HandleRankingNew(Change(C, 4, 4));
  EXPECT_EQ(RiseAssets().size(), 3U);
  EXPECT_EQ(m_Observer.nChanges, 1);
}

TEST_F(AssetRankingServiceTest, MovesAndReplacementsStayWithinTheList) {
  Rise({A, B, C});
  // The target counts in the list after A is taken out: [A, B, C] becomes [B, C], and place 2 is
  // then its end.
  Service().HandleRankingUpdate(Change(A, 0, 2));
  EXPECT_THAT(RiseAssets(), ElementsAre(B, C, A));
  // In a list of three a move can end at 2 at most. With 3 the list stays as it was and no change
  // is reported.
  Service().HandleRankingUpdate(Change(A, 0, 3));
  EXPECT_THAT(RiseAssets(), ElementsAre(B, C, A));
  const TAssetIdentifier D{"DDDD3", 'B'};
  // First C leaves place 1 of [B, C, A], then D enters [B, A] at place 2. In the other order place
  // 2 would mean something else. Together with the first move this makes the two changes counted
  // below.
  Service().HandleRankingDelete(Change(D, 0, 2, 1));
  EXPECT_THAT(RiseAssets(), ElementsAre(B, A, D));
  EXPECT_EQ(m_Observer.nChanges, 2);
}

TEST_F(AssetRankingServiceTest, AChangeBeforeTheFullListIsDropped) {
  Service().HandleRankingList(Rankings({"Rise"}), 'B');
  // Position 0 would suit an empty list, but a ranking whose full list has not come has no list at
  // all, so there is nothing to insert into and nobody is told.
  Service().HandleRankingNew(Change(A, 0, 0));
  EXPECT_FALSE(Service().GetExchangeRanking('B')->Find("Rise")->lstAtivos);
  EXPECT_EQ(m_Observer.nChanges, 0);
}

TEST_F(AssetRankingServiceTest, TheLastObserverUnsubscribesTheRankingsWithAssets) {
  // "Volume" gets no assets in this test, so leaving must unsubscribe "Rise" and "Fall" but not
  // it.
  Service().HandleRankingList(Rankings({"Rise", "Fall", "Volume"}), 'B');
  Service().HandleRankingFull({'B', "Rise", {A}});
  Service().HandleRankingFull({'B', "Fall", {B}});
  Service().RemoverObservador(&m_Observer);
  EXPECT_THAT(m_Hub.lstUnsubscribed, ElementsAre("Rise", "Fall"));
  EXPECT_EQ(Service().GetExchangeRanking('B'), nullptr);

  // Without observers a list is not kept.
  Service().HandleRankingList(Rankings({"Rise"}), 'B');
  EXPECT_EQ(Service().GetExchangeRanking('B'), nullptr);
}

// The fault that this mends: the observers were called from a copy of their list, so one taken away during a call
// was still called, after the last one had gone with the rankings and the list of assets that it was handed.
TEST_F(AssetRankingServiceTest, ObserversTakenAwayDuringACallAreNotCalled) {
  TActingObserver first;
  TActingObserver second;
  // The observer of the fixture has to go first, or the service would still have one when both
  // acting observers have left, and would keep its rankings.
  Service().RemoverObservador(&m_Observer);
  Service().AdicionarObservador(&first);
  Service().AdicionarObservador(&second);
  Service().HandleRankingList(Rankings({"Rise"}), 'B');
  // The order of registration matters: first is called before second, so second is gone when its
  // turn would come. Its count stays at the 1 from the list of rankings.
  first.OnCall = [&] { Service().RemoverObservador(&second); };
  Service().HandleRankingFull({'B', "Rise", {A, B}});
  EXPECT_EQ(second.nCalls, 1) << "only the list of rankings";
  EXPECT_THAT(first.lstAssets, ElementsAre(A, B));

  Service().AdicionarObservador(&second);
  // Now the last observer leaves from within its own call. The service has to unsubscribe "Rise"
  // and drop its rankings while it is still walking its observers.
  first.OnCall = [&] {
    Service().RemoverObservador(&second);
    Service().RemoverObservador(&first);
  };
  Service().HandleRankingFull({'B', "Rise", {C}});
  EXPECT_EQ(second.nCalls, 1);
  EXPECT_THAT(m_Hub.lstUnsubscribed, ElementsAre("Rise"));
  EXPECT_EQ(Service().GetExchangeRanking('B'), nullptr);
}

TEST_F(AssetRankingServiceTest, AnObserverMustBeThere) {
  try {
    Service().AdicionarObservador(nullptr);
    FAIL();
  } catch (const EServicoDeConsultaDoRankingDeAtivos& error) {
    EXPECT_STREQ(error.what(), "O observador não pode ser nulo");
  }
}

class TIndexListener final : public IIndexServiceNotifiable {
 public:
  void ListaDeIndices(const std::vector<std::string>& lstIndices) override {
    // Recorded before OnCall, unlike in the two calls below, so a list is kept even when OnCall
    // throws. AListenerThatThrowsIsTakenOut counts on that entry.
    lstLists.push_back(lstIndices);
    if (OnCall) OnCall();
  }
  void ComposicaoDeUmIndice(const std::string& strIndice, const std::vector<TAtivoDeUmIndice>& lstComposicao,
                            double dRedutor) override {
    // Runs before the arguments are read. If OnCall removes the last listener, the name and the
    // composition must still be valid for the next line.
    if (OnCall) OnCall();
    lstCompositions.emplace_back(strIndice, lstComposicao.size(), dRedutor);
  }
  void IndiceSolicitadoInvalido(const std::string& strIndice) override {
    if (OnCall) OnCall();
    lstInvalid.push_back(strIndice);
  }

  std::function<void()> OnCall;  // runs in each call, before the call records what it was given

  std::vector<std::vector<std::string>> lstLists;
  // The name, the number of assets and the reducer; the assets themselves are not kept.
  std::vector<std::tuple<std::string, std::size_t, double>> lstCompositions;
  std::vector<std::string> lstInvalid;
};

class IndexCompositionServiceTest : public testing::Test {
 protected:
  // Destroys the shared service while the hub and the two listeners, which are members, still
  // exist.
  ~IndexCompositionServiceTest() override { DestroyIndexCompositionService(); }
  static TServicoDeConsultaDosIndicesDasBolsas& Service() {
    return TServicoDeConsultaDosIndicesDasBolsas::GetInstance();
  }

  TRankingHub m_Hub;
  TIndexListener m_First;
  TIndexListener m_Second;
};

TEST_F(IndexCompositionServiceTest, TheListIsAskedForUntilItCameAndThenGivenAtOnce) {
  Service().AddNotifiable(&m_First);
  Service().AddNotifiable(&m_Second);
  // Each listener that joins before the list is known causes a request of its own, hence 2.
  EXPECT_EQ(m_Hub.nIndexListRequests, 2);
  // Without a list the service can't tell whether an index exists, so both questions wait. Once
  // the list is there, "IBOV" is passed on to the feed and "NONE" is reported to the listeners as
  // invalid.
  Service().RequestIndexComposition("IBOV");
  Service().RequestIndexComposition("NONE");
  Service().HandleIndexList({"IBXX", "IBOV"});
  EXPECT_THAT(m_First.lstLists, ElementsAre(ElementsAre("IBOV", "IBXX")));
  EXPECT_THAT(m_Hub.lstCompositionRequests, ElementsAre("IBOV"));
  EXPECT_THAT(m_Second.lstInvalid, ElementsAre("NONE"));

  TIndexListener late;
  // The list is known by now, so the newcomer gets it within this call and the feed is not asked
  // again.
  Service().AddNotifiable(&late);
  EXPECT_EQ(late.lstLists.size(), 1U);
  EXPECT_EQ(m_Hub.nIndexListRequests, 2);
}

TEST_F(IndexCompositionServiceTest, AnUnchangedListKeepsItsCompositionsAndAShorterOneDropsThem) {
  Service().AddNotifiable(&m_First);
  Service().HandleIndexList({"IBOV", "IBXX"});
  Service().HandleIndexComposition({"IBOV", 2.5}, {{.AssetID = A}, {.AssetID = B}});
  EXPECT_THAT(m_First.lstCompositions, ElementsAre(std::tuple("IBOV", 2U, 2.5)));
  // The same names in another order count as the same list, since the service sorts them: no
  // second announcement, and the composition stays.
  Service().HandleIndexList({"IBXX", "IBOV"});
  EXPECT_EQ(m_First.lstLists.size(), 1U);
  EXPECT_NE(Service().GetIndexComposition("IBOV"), nullptr);

  Service().HandleIndexList({"IBXX"});
  EXPECT_EQ(m_First.lstLists.size(), 2U);
  EXPECT_EQ(Service().GetIndexComposition("IBOV"), nullptr);
  try {
    // "IBOV" has left the list, so its composition is refused with an exception instead of being
    // stored for an unknown index.
    Service().HandleIndexComposition({"IBOV", 1}, {});
    FAIL();
  } catch (const EServicoDeConsultaDosIndicesDasBolsas& error) {
    EXPECT_STREQ(error.what(), "Indice informado não encontrado");
  }
}

// A listener that takes others away during a call: they are not called after they left, and one that takes the
// last away, and with it the indexes, leaves the others what they are given. The fault that this mends: the
// listeners were called from a copy of the list, so the ones taken away were called all the same, with a name and a
// composition that had been freed.
TEST_F(IndexCompositionServiceTest, ListenersTakenAwayDuringACallAreNotCalled) {
  TIndexListener third;
  for (auto* listener : {&m_First, &m_Second, &third}) Service().AddNotifiable(listener);
  Service().HandleIndexList({"IBOV"});
  m_First.OnCall = [&] { Service().RemoveNotifiable(&m_Second); };
  Service().HandleIndexComposition({"IBOV", 2.5}, {{.AssetID = A}, {.AssetID = B}});
  EXPECT_THAT(m_First.lstCompositions, ElementsAre(std::tuple("IBOV", 2U, 2.5)));
  EXPECT_THAT(m_Second.lstCompositions, IsEmpty());
  EXPECT_THAT(third.lstCompositions, ElementsAre(std::tuple("IBOV", 2U, 2.5)));

  // The last one to stay takes the list and the compositions along, in the middle of a walk.
  Service().AddNotifiable(&m_Second);
  // The listeners now stand as m_First, third, m_Second, because m_Second joined again at the end.
  // m_First removes all of them, itself last, and afterwards still records one asset and 4.0 from
  // its arguments. The other two are not called.
  m_First.OnCall = [&] {
    for (auto* listener : {&third, &m_Second, &m_First}) Service().RemoveNotifiable(listener);
  };
  Service().HandleIndexComposition({"IBOV", 4}, {{.AssetID = A}});
  EXPECT_THAT(m_First.lstCompositions, ElementsAre(std::tuple("IBOV", 2U, 2.5), std::tuple("IBOV", 1U, 4.0)));
  EXPECT_EQ(third.lstCompositions.size(), 1U);
  EXPECT_THAT(m_Second.lstCompositions, IsEmpty());
  EXPECT_TRUE(Service().GetIndexList().empty());
}

// A listener that throws is taken out; the others still hear.
TEST_F(IndexCompositionServiceTest, AListenerThatThrowsIsTakenOut) {
  Service().AddNotifiable(&m_First);
  Service().AddNotifiable(&m_Second);
  // The exception must not leave the service: m_Second hears both lists, while m_First has just
  // the one it recorded before throwing.
  m_First.OnCall = [] { throw Exception("refused"); };
  Service().HandleIndexList({"IBOV"});
  EXPECT_EQ(m_Second.lstLists.size(), 1U);
  Service().HandleIndexList({"IBXX"});
  EXPECT_EQ(m_Second.lstLists.size(), 2U);
  EXPECT_EQ(m_First.lstLists.size(), 1U) << "called once, and then taken out";
}

TEST_F(IndexCompositionServiceTest, TheLastListenerTakesTheListAlong) {
  Service().AddNotifiable(&m_First);
  Service().HandleIndexList({"IBOV"});
  Service().RemoveNotifiable(&m_First);
  Service().AddNotifiable(&m_Second);
  // The list went with the last listener, so m_Second causes a second request and is given nothing
  // when it joins.
  EXPECT_EQ(m_Hub.nIndexListRequests, 2);
  EXPECT_THAT(m_Second.lstLists, IsEmpty());
}

}  // namespace
}  // namespace velmar::test
