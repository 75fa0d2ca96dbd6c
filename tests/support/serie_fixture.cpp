/*
 * Sets up a test asset with its own exchange, holiday and session managers and builds the bars,
 * days and trades that tests feed to its series. The constructor first sets the default session
 * rule, then fills the global manager pointers that are still empty, and then creates and
 * describes the asset. Two flags remember which globals this object filled, so the destructor
 * undoes those alone, after the asset is gone. The static builders touch no fixture state.
 */
#include "support/serie_fixture.h"

#include "model/calendar/working_days.h"
#include "model/market/ticker_info.h"

namespace velmar::test {

// Sessions are asked of the owner at each call, so a test that replaces SessionOf changes what the
// asset answers from then on.
class TSerieFixture::TAssetOfSeries : public TCustomAsset {
 public:
  TAssetOfSeries(const TAssetIdentifier& id, TExchangeManager& exchanges, TCustomAfterDateManager& sessions,
                 TSerieFixture& owner)
      : TCustomAsset(id, exchanges, sessions, TAssetThread::Calc), m_Owner(owner) {}
  // Called here because m_Quote and the overrides still exist; in the base destructor, virtual
  // calls would no longer reach this class.
  ~TAssetOfSeries() override { BeginDestroy(); }

  TAssetQuote* GetAssetQuote() const override { return &m_Quote; }
  TMarketSession GetMarketSession(TDateTime dtDate, bool) override { return m_Owner.SessionOf(dtDate); }

 private:
  TSerieFixture& m_Owner;
  mutable TAssetQuote m_Quote{*this};
};

TSerieFixture::TSerieFixture(const TAssetIdentifier& asset, const TSerieAssetInfo& info) {
  // The exchange code is captured by value because the identifier may be a temporary, such as the
  // default argument, while the function lives on. Times are fractions of a day: 18.0 / 24 is
  // 0.75, or 18:00.
  SessionOf = [nBolsa = asset.nBolsa](TDateTime dtDate) {
    const TDateTime day = Trunc(dtDate);
    TMarketSession session = TMarketSession::Create(nBolsa);
    session.dtStartRegular = day + 10.0 / 24;
    session.dtEndRegular = day + 18.0 / 24;
    session.dtMarket = day;
    return session;
  };
  if (!g_ExchangeManager && !g_HolidayManager) {
    CreateExchangeManager();
    CreateHolidayManager();
    m_bCreatedMainManagers = true;
  }
  if (!g_CalcExchangeManager && !g_CalcHolidayManager) {
    g_CalcExchangeManager = &m_ExchangeManager;
    g_CalcHolidayManager = &m_HolidayManager;
    m_bPublishedManagers = true;
  }
  m_Asset = std::make_unique<TAssetOfSeries>(asset, m_ExchangeManager, m_Sessions, *this);
  TNewTickerInfo ticker;
  ticker.AssetID = asset;
  ticker.nDisplayPriceDigits = info.nDigits;
  ticker.dPriceBookInc = info.dPriceBookInc;
  ticker.sMinPriceIncrement = info.dPriceBookInc;
  ticker.strSetor = info.strSetor;
  ticker.dtFirstTrade = info.dtFirstTrade;
  ticker.dtFirstDaily = info.dtFirstDaily;
  ticker.nLote = info.nLote;
  m_Asset->AddDescription(ticker);
}

TSerieFixture::~TSerieFixture() {
  // Members would be destroyed only after this body, with the globals already cleared, so the
  // asset is released first.
  m_Asset.reset();
  if (m_bPublishedManagers) {
    g_CalcExchangeManager = nullptr;
    g_CalcHolidayManager = nullptr;
  }
  if (m_bCreatedMainManagers) {
    DestroyHolidayManager();
    DestroyExchangeManager();
  }
}

IntraSignal TSerieFixture::Trade(TDateTime date, std::uint32_t number, double price, std::int64_t quantity,
                                 TTradeType type) {
  return {.dtDate = date,
          .nTradeNumber = number,
          .dPrice = price,
          .nQtd = quantity,
          .sVol = price * static_cast<double>(quantity),
          .TradeType = type};
}

QuoteRec TSerieFixture::Bar(TDateTime date, double open, double high, double low, double close, double volume,
                            TQuoteType type) {
  QuoteRec bar;
  bar.dtDate = date;
  bar.dOpen = open;
  bar.dMax = high;
  bar.dMin = low;
  bar.dClose = close;
  bar.sVolume = volume;
  bar.nNegocios = 1;
  bar.qtType = type;
  return bar;
}

// Trades of any other type count only in the totals: a buyer's 100 and an untyped 50 add 150 to
// nQtd but 100 to nAgrQtdBuy. Prices and sVolume stay as they were, and nNegocios grows from the 1
// that Bar sets.
void TSerieFixture::AddTrades(QuoteRec& bar, std::span<const IntraSignal> trades) {
  for (const IntraSignal& trade : trades) {
    if (trade.TradeType == TTradeType::ttBuyer) {
      bar.nAgrQtdBuy += trade.nQtd;
      bar.sAgrVolBuy += trade.sVol;
      ++bar.nAgrNegBuy;
    } else if (trade.TradeType == TTradeType::ttSeller) {
      bar.nAgrQtdSell += trade.nQtd;
      bar.sAgrVolSell += trade.sVol;
      ++bar.nAgrNegSell;
    }
    bar.nQtd += trade.nQtd;
    ++bar.nNegocios;
  }
}

DailyQuoteRec TSerieFixture::Day(TDateTime date, double open, double high, double low, double close, double volume) {
  DailyQuoteRec day;
  // Assigning through the base reference fills only the QuoteRec part of the day.
  static_cast<QuoteRec&>(day) = Bar(date, open, high, low, close, volume);
  // Negative infinity marks a missing value, which a 0 could not be told from a price.
  for (double* part : {&day.dOpenPre, &day.dHighPre, &day.dLowPre, &day.dClosePre, &day.dOpenAfter, &day.dHighAfter,
                       &day.dLowAfter, &day.dCloseAfter}) {
    *part = NegInfinity;
  }
  return day;
}

}  // namespace velmar::test
