/*
 * Feeds assets and their quotes with hand-made signals and checks the values they report, the
 * events their listeners hear and the requests that reach the recorded hub. Information goes in
 * through Described or AddDescription, prices through the quote's Add methods. The listeners write
 * events in the order of arrival, and Take empties their list, so an expectation covers what
 * happened since the previous Take. Adding or removing a Take therefore shifts the expectations
 * after it. Many tests send the same signal twice, to tell a change from a repetition.
 */
#include "asset_fixture.h"
#include "assets/adjustment_data.h"

namespace velmar::test {
namespace {

// One object listens to information, prices and states, so its single list also shows the order
// between those kinds of event.
struct TListener : IAssetInfoNotifiable, IAssetCotationNotifiable, IAssetStateNotifiable {
  void AssetInfoChange(TCustomAsset&) override { Note("info"); }
  void AssetTinyBookChange(TAssetQuote& quote) override { Note("tiny " + BookSideToStr(quote.LastUpdateSide())); }
  void AssetCotationChange(TAssetQuote&) override { Note("quote"); }
  void AssetTheoreticalChange(TAssetQuote&) override { Note("theoretical"); }
  // The number written is that of the state before the change, not of the new one.
  void AssetStateChange(TCustomAssetQuote&, TTickerState was) override { Note(fmt::format("state {}", Ord(was))); }
  // The event is written before the exception leaves, so a failing listener still shows how often
  // it was called.
  void Note(std::string event) {
    lstEvents.push_back(std::move(event));
    if (bThrows) throw Exception("no");
  }
  TLines Take() { return std::exchange(lstEvents, {}); }

  TLines lstEvents;
  bool bThrows = false;
};

class Asset : public TAssetFixture {
 protected:
  // Builds a new asset and gives it one piece of information, so nothing from an earlier call
  // carries over. The identifier is set before fill runs, which lets a test override it. The
  // fixture keeps the asset, so the reference outlives this call.
  TTestAsset& Described(const TAssetIdentifier& id, const std::function<void(TNewTickerInfo&)>& fill) {
    TNewTickerInfo info;
    info.AssetID = id;
    fill(info);
    auto& asset = NewAsset(id);
    asset.AddDescription(info);
    return asset;
  }

  TListener m_Listener;
};
using Quote = Asset;

TEST_F(Asset, HasDefaultsUntilItsInformationArrives) {
  // The first three tickers get values of their own on exchange F. The last two show that both
  // parts matter: WINZ2 is one character short and WINZ24 stands on another exchange, and each
  // falls back to a lot of 100 and a tick of 0.01.
  const std::tuple<TAssetIdentifier, int, double> cases[] = {{{"DOLZ24", 'F'}, 5, 0.5},
                                                             {{"WINZ24", 'F'}, 1, 5},
                                                             {{"BGIZ24", 'F'}, 1, 0.01},
                                                             {{"WINZ2", 'F'}, 100, 0.01},
                                                             {{"WINZ24", 'B'}, 100, 0.01}};
  for (const auto& [id, lote, tick] : cases) {
    auto& asset = NewAsset(id);
    EXPECT_EQ(std::pair(asset.Lote(), asset.MinPriceIncrement()), std::pair(std::int64_t{lote}, tick)) << id.ToString();
  }
  auto& coin = NewAsset({"BTCUSDT-PERP", 'U'});
  EXPECT_TRUE(coin.IsCriptoFuture());
  // The ticker alone supplies both halves of the pair, since no information has been given to this
  // asset.
  EXPECT_EQ(coin.BaseAsset() + "/" + coin.CurrencyAsset(), "BTC/USDT");
  EXPECT_EQ(coin.QtdRegex(), "0.00########");
  coin.RequestInfoTicker();
  // A second request while the first is unanswered must not reach the hub again; the list below
  // holds a single line.
  coin.RequestInfoTicker();
  EXPECT_EQ(m_Requests.Take(), TLines{"info BTCUSDT-PERP_U_0"});
}

TEST_F(Asset, RealDigitsFollowTheFirstInformation) {
  // The denominator is 4 in each round, so the result comes from the tick: 0.005 needs 3 digits
  // and 0.0005 needs 4, while 0.5 and 0.25 both give 2.
  for (const auto& [tick, digits] : {std::pair{0.5, 2}, {0.25, 2}, {0.005, 3}, {0.0005, 4}}) {
    const auto& asset = Described({"DI1F30", 'F'}, [&, step = tick](TNewTickerInfo& info) {
      info.nTickSizeDenominator = 4;
      info.sMinPriceIncrement = step;
    });
    EXPECT_EQ(asset.RealFloatDigits(), digits) << tick;
  }
}

TEST_F(Asset, RepairsUnusableInformation) {
  // Each number here is unusable and is replaced: a lot of 0 becomes 100, 20 decimals and -1
  // quantity digits both become 2, and a maximum order of -5 becomes 0.
  const auto& asset = Described({"GOLD", 'R'}, [](TNewTickerInfo& info) {
    info.nLote = 0;
    info.nTickSizeDenominator = 20;
    info.nQtdDigits = -1;
    info.nMaxOrderQtd = -5;
    info.strNiceName = "Gold";
  });
  EXPECT_EQ(std::tuple(asset.Lote(), asset.FloatDigits(), asset.QtdDigits(), asset.MaxOrderQtd()),
            std::tuple(100, 2, 2, 0));
  EXPECT_EQ(asset.RotLote(), 100'000'000);
  EXPECT_EQ(asset.Description(), "Gold");
  EXPECT_TRUE(m_Log.Contains("#Silent#TCustomAsset.AddDescription FloatDigits = 20 Asset: GOLD_R_0"));
  const auto synthetic = [](TNewTickerInfo& info) { info.ctCryptoType = TCryptoType::ctSyntetic; };
  EXPECT_EQ(Described({"BTC/BRL", '1'}, synthetic).QtdRotIncrement(), 8.0);
}

// A crypto asset reads from its ticker what its information leaves out.
TEST_F(Asset, ACryptoAssetTakesItsKindAndCurrencyFromItsTicker) {
  // The ticker's form decides the kind. A pair yields the part after the slash or after the base
  // coin, the option keeps its whole ticker as currency, and of the two single currencies USD
  // counts as fiat but USDT does not.
  const std::tuple<TAssetIdentifier, TCryptoType, std::string, bool> cases[] = {
      {{"BTCUSDT-PERP", 'U'}, TCryptoType::ctFutures, "USDT", false},
      {{"ETH/USDT", 'Q'}, TCryptoType::ctSpot, "USDT", false},
      {{"BTC-PERPETUAL", '$'}, TCryptoType::ctFutures, "USD", false},
      {{"BTC-28JUN24-60000-C", '$'}, TCryptoType::ctOptions, "BTC-28JUN24-60000-C", false},
      {{"USD", 'Q'}, TCryptoType::ctSpot, "USD", true},
      {{"USDT", 'Q'}, TCryptoType::ctSpot, "USDT", false}};
  for (const auto& [id, type, currency, fiat] : cases) {
    const auto& asset = NewAsset(id);
    EXPECT_EQ(std::tuple(asset.CryptoType(), asset.CurrencyAsset(), asset.IsFiat()), std::tuple(type, currency, fiat))
        << id.ToString();
  }
  const auto& deribit = NewAsset({"BTC-PERPETUAL", '$'});
  EXPECT_TRUE(deribit.IsCriptoFuture());
  // Holds for an asset that has received no information, so the margin too is derived from the
  // identifier.
  EXPECT_EQ(deribit.MarginAsset(), deribit.BaseAsset()) << "Deribit's futures are margined in their coin";
  EXPECT_TRUE(NewAsset({"BTC-28JUN24-60000-C", '$'}).IsOption());
}

TEST_F(Asset, ACryptoFutureWithoutAnExpiryOrExpiringInTheYear3000IsPerpetual) {
  // The edges of the year are what matter: its first day and noon on its last day still count, the
  // first day of 3001 no longer does. A date of 0 stands for no expiry.
  for (const auto& [validity, perpetual] : {std::pair{TDateTime{0}, true},
                                            {EncodeDate(3000, 1, 1), true},
                                            {EncodeDate(3000, 12, 31) + 0.5, true},
                                            {EncodeDate(3001, 1, 1), false},
                                            {EncodeDate(2025, 6, 27), false}}) {
    const auto& future =
        Described({"BTCUSDT-PERP", 'U'}, [&, date = validity](TNewTickerInfo& info) { info.dtValidity = date; });
    EXPECT_EQ(future.IsCriptoPerpetualFuture(), perpetual) << validity;
  }
  // A missing expiry is not enough by itself; the asset must also be a future.
  const auto& spot = Described({"ETH/USDT", 'Q'}, [](TNewTickerInfo& info) { info.dtValidity = 0; });
  EXPECT_FALSE(spot.IsCriptoPerpetualFuture());
}

// A local information keeps the size that the exchange gives its mini and full contracts; the server's is kept.
TEST_F(Asset, AContractMultiplierThatContradictsTheExchangeIsLoggedAndReplacedUnlessTheServerSentIt) {
  // Two lambdas, one inside the other: the outer takes the values, the inner copies them and fills
  // the information. Copying is needed because the inner one is used after the outer has returned.
  const auto withMultiplier = [](double multiplier, bool fromServer) {
    return [=](TNewTickerInfo& info) {
      info.sContractMultiplier = multiplier;
      info.bFromServer = fromServer;
    };
  };
  // The local value 1 contradicts the 0.2 of this contract, so it is logged and 0.2 stays.
  EXPECT_EQ(Described({"WINZ24", 'F'}, withMultiplier(1, false)).ContractMultiplier(), 0.2);
  EXPECT_TRUE(
      m_Log.Contains("TCustomAsset.ContractMultiplierChanged : ERROR : NewContractMultiplier=1 DefaultMultiplier=0.2 "
                     "AssetID=WINZ24_F_0 bFromServer=False"));
  // The same contradiction from the server is logged as well, but here the 1 is kept.
  EXPECT_EQ(Described({"WINZ24", 'F'}, withMultiplier(1, true)).ContractMultiplier(), 1);
  EXPECT_TRUE(m_Log.Contains("AssetID=WINZ24_F_0 bFromServer=True"));
  // Equal to the exchange's own size, so there is nothing to log.
  EXPECT_EQ(Described({"WINZ24", 'F'}, withMultiplier(0.2, true)).ContractMultiplier(), 0.2);
  EXPECT_EQ(Described({"PETR4", 'B'}, withMultiplier(3, false)).ContractMultiplier(), 3) << "not a contract";
  // A negative multiplier is unusable and gives 1, again without a log line.
  EXPECT_EQ(Described({"PETR4", 'B'}, withMultiplier(-1, false)).ContractMultiplier(), 1);
  // The two lines come from the two WINZ24 cases with a multiplier of 1; the other cases add none.
  EXPECT_EQ(m_Log.Count("TCustomAsset.ContractMultiplierChanged"), 2) << "not for a multiplier that was not given";
}

TEST_F(Asset, TellsItsListenersOnlyOfWhatChanged) {
  auto& asset = NewAsset();
  asset.AddInfoSubscriber(&m_Listener);
  TNewTickerInfo info;
  info.AssetID = asset.AssetID();
  info.sContractMultiplier = 1;
  // The two identical descriptions and the flag set afterwards bring one event between them.
  asset.AddDescription(info);
  asset.AddDescription(info);
  asset.SetIsValid(true);
  EXPECT_EQ(m_Listener.Take(), TLines{"info"});
  // A different underlying is enough to make the information count as changed.
  info.arInfoUnderlying = {{"VALE3"}};
  // The listener throws on the next event and is dropped for it. AddDescription still returns
  // normally, and the change of validity after it finds nobody to tell, so one event is recorded
  // instead of two.
  m_Listener.bThrows = true;
  asset.AddDescription(info);
  asset.SetIsValid(false);
  EXPECT_EQ(m_Listener.Take(), TLines{"info"});
}

TEST_F(Asset, ShowsQuantitiesAndPricesMarketOrders) {
  const auto& stock = NewAsset();
  // Thousands and millions are shortened to two decimals with the sign kept, and anything below a
  // thousand stays as it is.
  for (const auto& [quantity, text] : {std::pair{1'234'567, "1.23M"}, {-2'500, "-2.50k"}, {999, "999"}}) {
    EXPECT_EQ(stock.GetQtdDisplay(quantity, {.bPretty = true}), text);
  }
  // The quantity stands for 1.299 with eight implied decimals. Cutting after two gives 1.29, where
  // rounding would give 1.30.
  EXPECT_EQ(NewAsset({"BTC/BRL", '1'}).GetQtdDisplay(129'900'000, {.nPrecision = 2, .bTruncPrecision = true}), "1.29");
  // The same argument of 10 gives a different increment for a share, an index contract and an
  // interest rate contract.
  EXPECT_DOUBLE_EQ(stock.GetMarketPriceIncrement(10), 1.5);
  EXPECT_DOUBLE_EQ(NewAsset({"WINZ24", 'F'}).GetMarketPriceIncrement(10), 200);
  EXPECT_DOUBLE_EQ(NewAsset({"DI1F30", 'F'}).GetMarketPriceIncrement(10), 0.07);
}

TEST_F(Asset, ValuesThatTheServerLeftUnsetFallBackToTheirExchangesAndPipsToTheCurrency) {
  // A multiplier of 0 counts as not given, so the contract's 0.2 is used. The pip value then
  // scales with it: 0.0001 times 0.2.
  auto& mini = Described({"WINZ24", 'F'}, [](TNewTickerInfo& info) { info.sContractMultiplier = 0; });
  EXPECT_DOUBLE_EQ(mini.ContractMultiplier(), 0.2);
  EXPECT_DOUBLE_EQ(mini.PipValue(), 0.0001 * 0.2);

  // The maximum leverage by exchange when the server gave none, and the server's own when it did.
  for (const auto& [exchange, leverage] :
       {std::pair<std::uint8_t, double>{14, 100}, {'-', 20}, {'S', 20}, {'U', 125}, {'B', 25}, {'F', 25}}) {
    EXPECT_DOUBLE_EQ(NewAsset({"ANY", exchange}).MaxLeverage(), leverage) << int{exchange};
  }
  // Exchange U gives 125 when nothing is set, so the 50 can only come from the information.
  EXPECT_DOUBLE_EQ(Described({"ANY", 'U'}, [](TNewTickerInfo& info) { info.nLeverage = 50; }).MaxLeverage(), 50);

  // Each call describes a new asset from the server, so the pip depends on the currency passed
  // here and not on an earlier pair.
  const auto inCurrency = [&](const char* pair, const char* currency) {
    return Described({pair, 'R'},
                     [&](TNewTickerInfo& info) {
                       info.bFromServer = true;
                       info.strCurrency = currency;
                     })
        .PipDefinition();
  };
  EXPECT_DOUBLE_EQ(inCurrency("USD/JPY", "JPY"), 0.01);
  EXPECT_DOUBLE_EQ(inCurrency("EUR/USD", "USD"), 0.0001);
  // The currency is compared with its case: lower-case "jpy" is not taken for the yen and gets the
  // ordinary pip.
  EXPECT_DOUBLE_EQ(inCurrency("USD/jpy", "jpy"), 0.0001);

  // The format shows at least two decimals: 1 is raised to 2, while 4 is used as given.
  const auto withDecimals = [&](std::int32_t decimals) {
    return Described({"ANY", 'B'}, [&](TNewTickerInfo& info) { info.nTickSizeDenominator = decimals; }).DisplayFormat();
  };
  EXPECT_EQ(withDecimals(1), "#,##0.00");
  EXPECT_EQ(withDecimals(4), "#,##0.0000");
}

TEST_F(Asset, ASettlementPriceThatNobodyListensToIsReleasedOnEachChange) {
  // Nothing subscribes to the data. Four calls lead to two releases, so a call that changes
  // nothing asks the hub for nothing.
  TAdjustmentData data(NewAsset());
  data.NewAdjustmentData(0, true);
  data.NewAdjustmentData(0, false);
  data.NewAdjustmentData(5, false);
  data.NewAdjustmentData(5, false);
  EXPECT_EQ(m_Requests.Take(), TLines(2, "release settlement"));
}

TEST_F(Quote, NotifiesOnlyOfChanges) {
  TAssetQuote& quote = NewAsset().Quote;
  quote.AddCotationSubscriber(&m_Listener);
  quote.AddStateSubscriber(&m_Listener);
  FullQuoteAssetSignal signal{.qidLastSession = {m_dtMonday}, .curClose = 1234.5};
  // The first signal brings the change of state ahead of the quote, and the identical second one
  // brings nothing. 255 is the number of the state the quote had before any signal.
  quote.AddQuote(signal);
  quote.AddQuote(signal);
  EXPECT_EQ(m_Listener.Take(), (TLines{"state 255", "quote"}));
  EXPECT_EQ(quote.CloseString(), "1,234.50");
  // The buyers' volume alone makes the quote count as changed. The state stays the same and is not
  // announced again.
  signal.curVolBuyer = 1;
  quote.AddQuote(signal);
  EXPECT_EQ(m_Listener.Take(), TLines{"quote"});

  // Removing the last listener hands the asset over as a candidate for unsubscribing; it does not
  // unsubscribe at once. Nothing else has been asked of the hub so far.
  quote.RemoveCotationSubscriber(&m_Listener, true);
  EXPECT_EQ(m_Requests.Take(), TLines{"candidate"});
  EXPECT_TRUE(m_Log.Contains("HaslstCotSub=False PETR4_B_0"));
}

TEST_F(Quote, AStaleOneIsAnnouncedOnlyOnAMustNotifyExchange) {
  // On exchange B a session 3 days old, the Friday before this Monday, is still announced and one
  // 4 days old is not. Exchange O announces the 4 days as well.
  for (const auto& [exchange, age, heard] : {std::tuple{'B', 3, 1U}, {'B', 4, 0U}, {'O', 4, 1U}}) {
    TAssetQuote& quote = NewAsset({"X", static_cast<std::uint8_t>(exchange)}).Quote;
    quote.AddCotationSubscriber(&m_Listener);
    quote.AddQuote({.qidLastSession = {m_dtMonday - age}, .curClose = 1});
    EXPECT_EQ(m_Listener.Take().size(), heard) << exchange << age;
  }
}

TEST_F(Quote, DropsAListenerThatThrowsAndStillCallsTheOthers) {
  // The failing listener is added first, so the second one can only be reached if the loop
  // survives the exception.
  TAssetQuote& quote = NewAsset().Quote;
  TListener failing;
  failing.bThrows = true;
  quote.AddCotationSubscriber(&failing);
  quote.AddCotationSubscriber(&m_Listener);
  quote.AddTheoreticalInfo({.sTheoreticalPrice = 10.004});
  // Unlike a quote, a repeated theoretical price is announced again: the healthy listener hears
  // two events, the dropped one heard just the first.
  quote.AddTheoreticalInfo({.sTheoreticalPrice = 10.004});
  EXPECT_EQ(failing.Take().size(), 1U);
  EXPECT_EQ(m_Listener.Take().size(), 2U);
  // The price of 10.004 reaches the price book rounded to 10.
  EXPECT_EQ(quote.Asset().PriceBook().GetTheoricPrice(), 10);
  EXPECT_TRUE(m_Log.Contains("#Silent#TAssetQuote.NotifyTheoreticalChange: Class="));
}

TEST_F(Quote, TheTinyBookNotifiesItsChangesAndAPriceBookUpdate) {
  TAssetQuote& quote = NewAsset().Quote;
  quote.AddCotationSubscriber(&m_Listener);
  // Bids run 10, 11, 11, 13 and asks 20, 19, 19, 17. The third signal repeats the second and is
  // not announced, which leaves three events for four signals.
  for (const double step : {0, 1, 1, 3}) quote.AddTinyBook({{}, 10 + step, 5, true, 20 - step, 5, true});
  // A signal marked as coming from the price book is announced with no side and leaves the prices
  // alone, so the middle is still that of 13 and 17.
  quote.AddTinyBook({.bPriceBook = true});
  EXPECT_EQ(m_Listener.Take(), (TLines{"tiny Both", "tiny Both", "tiny Both", "tiny None"}));
  EXPECT_EQ(quote.MidPrice(), 15);
}

// Each side's signal is by how much its latest change improved the price: new minus old for the bid, old minus new for
// the ask. A side that was empty has no price to measure the first change against.
TEST_F(Quote, TheTinyBookSignalsImprovements) {
  // One signal with the same quantity on both sides, and the two signals expected once it has been
  // applied.
  struct TStep {
    double dBid, dAsk;
    std::int64_t nQtd;
    double dBidSignal, dAskSignal;  // after the step
  };
  struct TCase {
    const char* strName;
    std::vector<TStep> lstSteps;
  };
  // In the third case the bid goes from 10 to 11, repeats, then goes to 13: the signal is 1, stays
  // 1 through the repetition and becomes 2. In the last case the price holds but the quantity
  // changes, which counts as a new change of price 0.
  const TCase cases[] = {
      {"the first real move", {{10, 20, 5, 0, 0}, {11, 19, 5, 1, 1}}},
      {"a move away", {{10, 20, 5, 0, 0}, {9, 21, 5, -1, -1}}},
      {"the same prices again", {{10, 20, 5, 0, 0}, {11, 19, 5, 1, 1}, {11, 19, 5, 1, 1}, {13, 17, 5, 2, 2}}},
      {"the quantity alone", {{10, 20, 5, 0, 0}, {11, 19, 5, 1, 1}, {11, 19, 8, 0, 0}}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.strName);
    // A new quote for each case, so that its first step meets empty sides and gives 0.
    TAssetQuote& quote = NewAsset().Quote;
    for (std::size_t n = 0; n < test.lstSteps.size(); ++n) {
      const TStep& step = test.lstSteps[n];
      quote.AddTinyBook({{}, step.dBid, step.nQtd, true, step.dAsk, step.nQtd, true});
      EXPECT_EQ(std::pair(quote.BuyOfferPriceSignal(), quote.SellOfferPriceSignal()),
                std::pair(step.dBidSignal, step.dAskSignal))
          << "step " << n;
    }
  }
}

TEST_F(Quote, PreviousClosesGiveVariationsAndALaterDayResetsTheQuote) {
  TAssetQuote& quote = NewAsset().Quote;
  // The close of 11 is measured against both previous closes below: 11 against the adjusted 10 is
  // +10%, and 11 against the plain 20 is -45%.
  quote.AddQuote({.dtDate = m_dtMonday + 0.5, .curClose = 11, .nQtd = 300});
  FullLastCloseAssetSignal closes{.dtToday = m_dtMonday, .dLastDayClose = 20, .dAdjustedLastDayClose = 10};
  quote.AddLastClose(closes);
  EXPECT_EQ(quote.AdjustedVariacaoString() + " " + quote.VariacaoString(), "+10.00% -45.00%");
  // The closes now belong to the next day, so Monday's close and quantity are cleared and the
  // quote takes the new date. On the same day they were kept.
  closes.dtToday += 1;
  quote.AddLastClose(closes);
  EXPECT_EQ(std::tuple(quote.Date(), quote.Close(), quote.Qtd(), quote.Variacao()),
            std::tuple(m_dtMonday + 1, 0, 0, 0));
}

// The text holds the values read from the quote at the moment of the call, so it also shows which
// of them were already updated.
struct TQuoteWatcher : IAssetLevelNotifiable, IAssetBandNotifiable, IAssetIVRankNotifiable {
  void AssetLevelChange(TCustomAssetQuote& quote) override {
    lstEvents.push_back(fmt::format("level {}", quote.LocalIncrement()));
  }
  void AssetBandChange(TCustomAssetQuote& quote, TKindBandType kind) override {
    lstEvents.push_back(fmt::format("band {} {}/{}", Ord(kind), quote.MinBand(), quote.MaxBand()));
  }
  void AssetIVRankChange(TAssetQuote&, TIVRankSubscribeType type, TDateTime maturity) override {
    lstEvents.push_back(fmt::format("iv {} {}", Ord(type), maturity));
  }
  TLines Take() { return std::exchange(lstEvents, {}); }

  TLines lstEvents;
};

TEST_F(Quote, TellsOfBandsAndOfTheCloseCrossingOneOnlyWhenTheyChange) {
  TAssetQuote& quote = NewAsset().Quote;
  TQuoteWatcher watcher;
  quote.AddLevelSubscriber(&watcher);
  quote.AddBandSubscriber(&watcher);
  // The maximum is applied and announced before the minimum: the first event still shows a minimum
  // of 0, the second shows both.
  FullQuoteAssetSignal signal{.qidLastSession = {m_dtMonday}, .curClose = 0.5, .dBandaMax = 12, .dBandaMin = 8};
  quote.AddQuote(signal);
  EXPECT_EQ(watcher.Take(), (TLines{"band 1 0/12", "band 0 8/12"}));
  // From 0.5 to 2 the close crosses 1 and the level turns true. From 2 to 3 it stays on the same
  // side, so that quote adds no event.
  signal.curClose = 2;
  quote.AddQuote(signal);
  signal.curClose = 3;
  quote.AddQuote(signal);
  EXPECT_EQ(watcher.Take(), TLines{"level true"});
  // Both things change in one signal. The level is told first, and of the bands just the minimum,
  // because the maximum is still 12.
  signal.dBandaMin = 7;
  signal.curClose = 0.9;
  quote.AddQuote(signal);
  EXPECT_EQ(watcher.Take(), (TLines{"level false", "band 0 7/12"}));
}

TEST_F(Quote, AnImpliedVolatilityIsKeptInPercentAndAnnouncedOnlyWhenItChanges) {
  TAssetQuote& quote = NewAsset().Quote;
  TQuoteWatcher watcher;
  const TDateTime maturity = m_dtMonday + 30;
  quote.AddIVRankSubscriber(&watcher, TIVRankSubscribeType::stTicker, 0);
  quote.AddIVRankSubscriber(&watcher, TIVRankSubscribeType::stMaturity, maturity);
  quote.AddIVRankSubscriber(&watcher, TIVRankSubscribeType::stIVRank, 0);
  // Six signals lead to three events: the repeated 0.25, the maturity that comes without a value
  // and the unknown type 7 stay silent.
  const TIVRankSignal signals[] = {{.stType = TIVRankSubscribeType::stTicker, .dValue = 0.25},
                                   {.stType = TIVRankSubscribeType::stTicker, .dValue = 0.25},
                                   {.stType = TIVRankSubscribeType::stMaturity, .dtMaturity = maturity},
                                   {.stType = TIVRankSubscribeType::stMaturity, .dtMaturity = maturity, .dValue = 0.3},
                                   {.stType = TIVRankSubscribeType::stIVRank, .dValue = 40},
                                   {.stType = TIVRankSubscribeType{7}, .dValue = 1}};
  for (const auto& signal : signals) quote.AddIVRank(signal);
  EXPECT_EQ(watcher.Take(), (TLines{"iv 0 0", fmt::format("iv 1 {}", maturity), "iv 2 0"}));
  // The scales differ. The ticker's 0.25 is kept as 25, while the maturity's 0.3 and the rank's 40
  // are returned as they came.
  EXPECT_EQ(std::tuple(quote.AssetIV(), quote.TryGetMaturityIV(maturity), quote.IVRank()), std::tuple(25, 0.3, 40));
  EXPECT_EQ(quote.AssetIVString() + " " + quote.IVRankString(), "25.00% 40.00%");
}

// A listener that leaves while it is told of a change leaves the collection empty until the next removal.
TEST_F(Quote, ItsCloseReadWithoutListenersKeepsTheAssetSubscribedForGood) {
  // Removes itself from inside the notification, so the collection changes while the quote is
  // walking through it.
  struct TLeaving : IAssetCotationNotifiable {
    void AssetTinyBookChange(TAssetQuote&) override {}
    void AssetCotationChange(TAssetQuote& quote) override { quote.RemoveCotationSubscriber(this); }
    void AssetTheoreticalChange(TAssetQuote&) override {}
  } leaving;
  TAssetQuote& quote = NewAsset().Quote;
  quote.AddCotationSubscriber(&leaving);
  quote.AddQuote({.qidLastSession = {m_dtMonday}, .curClose = 10});
  EXPECT_EQ(quote.CotationSubscriberCount(), 0);
  EXPECT_EQ(quote.GetClose(), 10);
  // Once there is an adjusted close, GetClose returns it in place of the plain close, which is
  // still 10.
  quote.AddQuote({.qidLastSession = {m_dtMonday}, .curClose = 10, .curAdjustedClose = 9.5});
  EXPECT_EQ(quote.GetClose(), 9.5);
  // GetClose was read twice without listeners, but the line is logged once.
  EXPECT_EQ(m_Log.Count("TAssetQuote.GetClose: Disable unsubscribe daily, quote called without subscribers"), 1);

  quote.AddCotationSubscriber(&m_Listener);
  // The last listener leaves, yet no candidate is noted: the earlier reads without listeners
  // turned the daily unsubscribing off for this asset.
  quote.RemoveCotationSubscriber(&m_Listener);
  EXPECT_EQ(quote.CotationSubscriberCount(), 0);
  EXPECT_THAT(m_Requests.Take(), testing::IsEmpty()) << "no unsubscribe candidate";
}

}  // namespace
}  // namespace velmar::test
